/*
 * Draws a label: Create stores the text and the text, background and border colours, clears the
 * flags and padding, creates the child window, and registers an accessible description whose name
 * is read from m_text when it is asked for. OnPaint draws only from those members. It fills a
 * one-pixel border and the background, or the background alone with FlagNoBorder. It then draws
 * the text with the bold or normal font, vertically centred through CKVSystemFont. The flags and
 * padding are reset by each Create, so an owner that wants them sets them after Create.
 */
#include "controls/KVStatic.h"

#include "platform/ui/PaintDC.h"
#include "platform/ui/WndAccessible.h"

namespace
{
// The label as a screen reader hears it: a static text named by the text it draws, which its
// owner changes at will.
class CKVStaticAccessible : public CWndAccessible
{
public:
    static QAccessibleInterface* Create(QWidget* widget) { return new CKVStaticAccessible(widget); }
    explicit CKVStaticAccessible(QWidget* widget) : CWndAccessible(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        // Only the name comes from the label; every other kind of text is answered by the base
        // class.
        if (kind != QAccessible::Name)
            return CWndAccessible::text(kind);
        // The cast holds because Create registers this interface only on CKVStatic windows. A null
        // window gives an empty name, and simplified() collapses line breaks and runs of spaces
        // into single spaces.
        const auto* label = static_cast<const CKVStatic*>(Wnd());
        return label ? label->m_text.simplified() : QString();
    }
};
} // namespace

const MessageMap* CKVStatic::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_PAINT, &CKVStatic::OnPaint),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CKVStatic::CKVStatic() = default;

CKVStatic::~CKVStatic()
{
    DestroyWindow();
}

bool CKVStatic::Create(const QString& text, CWnd* parent, UINT id, COLORREF textColor,
                       COLORREF backgroundColor, COLORREF borderColor)
{
    m_text = text;
    m_textColor = textColor;
    m_backgroundColor = backgroundColor;
    m_borderColor = borderColor;
    // These two are zeroed here, so any value set before Create is lost.
    m_flags = 0;
    m_padding = 0;
    // The window is made 1 by 1 pixel with no window text; what is drawn always comes from m_text.
    if (!CWnd::Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), parent, id))
        return false;
    WndAccessible::SetDescription(*this, &CKVStaticAccessible::Create);
    return true;
}

LRESULT CKVStatic::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    // The saved state is restored at the end, so the background mode and text colour set below do
    // not outlive this paint.
    const int saved = dc.SaveDC();
    CRect rect;
    GetClientRect(&rect);
    if (m_flags & FlagNoBorder)
    {
        dc.FillSolidRect(rect, m_backgroundColor);
    }
    else
    {
        dc.FillSolidRect(rect, m_borderColor);
        // The inner fill leaves a one-pixel border. For example, a 100 by 20 client gets border
        // colour everywhere and background colour over (1,1)-(99,19).
        dc.FillSolidRect(CRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1),
                         m_backgroundColor);
    }
    // Padding narrows the text only at the sides. For example, padding 4 on a width of 100 leaves
    // the text between 4 and 96.
    rect.left += m_padding;
    rect.right -= m_padding;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_textColor);
    // Both fonts are members and are created and measured on their first draw.
    CKVSystemFont& font = (m_flags & FlagBold) ? m_boldFont : m_normalFont;
    // Not a single line: line breaks in the text start new lines.
    font.DrawTextCentered(&dc, rect, m_text, DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.RestoreDC(saved);
    return 0;
}
