#include "app/DlgIntroMenu.h"

#include "app/KVContext.h"
#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "controls/KVImageButton.h"
#include "controls/OnlinePage.h"
#include "controls/ToolbarBase.h"
#include "ndb/NdbShortcutLink.h"
#include "ndb/NdbShortcuts.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/GdiplusGraphics.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/Notify.h"
#include "platform/ui/PaintDC.h"
#include "res/dialogs/IntroMenu.h"

#include <QApplication>
#include <QWheelEvent>

#include <algorithm>

namespace
{
constexpr COLORREF ButtonBackground = RGB(192, 192, 192);
constexpr UINT RecentRowImage = 269;
constexpr UINT NewsletterIcon = 268;
constexpr UINT MailingListIcon = 267;
constexpr DWORD RecentButtonStyle = 0x21;
constexpr int RecentLeft = 49;
constexpr int RecentTop = 309;
constexpr int VisitCommand = 1;
// How far one notch of the mouse wheel scrolls the picture.
constexpr int WheelStep = 40;

struct FixedButton
{
    UINT command;
    UINT image;
    int x;
    int y;
};

constexpr FixedButton FixedButtons[] = {
    {ID_FILE_CREATE_NEWSLETTER, 266, 48, 156},
    {ID_FILE_OPEN, 264, 48, 222},
    {ID_HELP_INTRO_MOVIE, 263, 438, 156},
    {ID_HELP_TUTORIAL, 265, 438, 254},
    {ID_HELP_VISIT, 261, 438, 352},
    {IDCANCEL, 262, 597, 504},
};

// The window's wheel, over its picture or its buttons, which pass it on, scrolls the menu.
class CWheelScroll : public QObject
{
public:
    explicit CWheelScroll(CDlgIntroMenu& menu) : QObject(menu.GetSafeHwnd()), m_menu(menu) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const QPoint notches = static_cast<QWheelEvent*>(event)->angleDelta() / 120;
        m_menu.ScrollBy(-notches.x() * WheelStep, -notches.y() * WheelStep);
        return true;
    }

private:
    CDlgIntroMenu& m_menu;
};

CPoint ScreenPoint(CWnd& window, LPARAM lParam)
{
    CPoint point = MessagePoint(lParam);
    window.ClientToScreen(&point);
    return point;
}
} // namespace

const MessageMap* CDlgIntroMenu::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_FIRST + MaxRecentButtons - 1,
                       &CDlgIntroMenu::OnEndWithCommand),
        OnMessage(WM_ERASEBKGND, &CDlgIntroMenu::OnEraseBackground),
        OnMessage(WM_PAINT, &CDlgIntroMenu::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CDlgIntroMenu::OnLButtonDown),
        OnMessage(WM_MOUSEMOVE, &CDlgIntroMenu::OnMouseMove),
        OnMessage(WM_LBUTTONUP, &CDlgIntroMenu::OnLButtonUp),
        OnMessage(WM_CAPTURECHANGED, &CDlgIntroMenu::OnCaptureLost),
        OnMessage(WM_CANCELMODE, &CDlgIntroMenu::OnCaptureLost),
        OnCommand(ID_FILE_CREATE_NEWSLETTER, &CDlgIntroMenu::OnEndWithCommand),
        OnCommand(ID_FILE_OPEN, &CDlgIntroMenu::OnEndWithCommand),
        OnCommand(ID_HELP_VISIT, &CDlgIntroMenu::OnVisit),
        OnNotify(TTN_NEEDTEXTW, &CDlgIntroMenu::OnToolTipText),
        OnNotify(TTN_NEEDTEXTA, &CDlgIntroMenu::OnToolTipText),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgIntroMenu::CDlgIntroMenu(CKVContext* context, CWnd* parent)
    : CDialog(IDD_INTRO_MENU, parent), m_context(context)
{
    m_background.LoadFromResource(BackgroundImage);
}

CDlgIntroMenu::~CDlgIntroMenu()
{
    // The buttons go before the window that holds them.
    m_buttons.clear();
    DestroyWindow();
}

UINT CDlgIntroMenu::Run(CKVContext* context, CWnd* parent)
{
    CDlgIntroMenu menu(context, parent);
    return UINT(menu.DoModal());
}

bool CDlgIntroMenu::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_background.GetWidth() > 0)
    {
        MoveWindow(0, 0, m_background.GetWidth(), m_background.GetHeight());
        CenterWindow();
        BringWindowToTop();
    }
    // Layered: only what the menu paints shows; the rounded corners and the shadow let the
    // windows behind it through, without a copy of the screen.
    ModifyStyleEx(0, WS_EX_LAYERED);
    AddFixedButtons();
    AddRecentButtons();
    EnableToolTips(true);
    QWidget* window = GetSafeHwnd();
    window->installEventFilter(new CWheelScroll(*this));
    QObject::connect(qApp, &QApplication::focusChanged, window,
                     [this](QWidget*, QWidget* now)
                     {
                         for (std::size_t i = 0; i < m_buttons.size(); ++i)
                         {
                             if (m_buttons[i]->GetSafeHwnd() == now)
                                 ScrollToShow(m_places[i]);
                         }
                     });
    return true;
}

void CDlgIntroMenu::AddButton(std::unique_ptr<CKVImageButton> button, const CRect& place)
{
    m_buttons.push_back(std::move(button));
    m_places.push_back(place);
    PlaceButton(m_buttons.size() - 1);
}

void CDlgIntroMenu::PlaceButton(std::size_t index)
{
    CRect shown = m_places[index];
    shown.OffsetRect(-m_scroll.x, -m_scroll.y);
    m_buttons[index]->MoveWindow(shown);
}

void CDlgIntroMenu::ScrollBy(int dx, int dy)
{
    ScrollTo(CPoint(m_scroll.x + dx, m_scroll.y + dy));
}

void CDlgIntroMenu::ScrollToShow(const CRect& part)
{
    CRect client;
    GetClientRect(&client);
    CPoint scroll = m_scroll;
    scroll.x = std::min(std::max(scroll.x, part.right - client.Width()), part.left);
    scroll.y = std::min(std::max(scroll.y, part.bottom - client.Height()), part.top);
    ScrollTo(scroll);
}

void CDlgIntroMenu::ScrollTo(CPoint scroll)
{
    CRect client;
    GetClientRect(&client);
    scroll.x = std::clamp(scroll.x, 0, std::max(0, m_background.GetWidth() - client.Width()));
    scroll.y = std::clamp(scroll.y, 0, std::max(0, m_background.GetHeight() - client.Height()));
    if (scroll == m_scroll)
        return;
    m_scroll = scroll;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        PlaceButton(i);
    Invalidate();
}

void CDlgIntroMenu::AddFixedButtons()
{
    for (const FixedButton& fixed : FixedButtons)
    {
        auto button = std::make_unique<CKVImageButton>(fixed.image, this, fixed.command);
        const CSize size = button->GetPreferredSize();
        AddButton(std::move(button), CRect(fixed.x, fixed.y, fixed.x + size.cx, fixed.y + size.cy));
    }
}

void CDlgIntroMenu::AddRecentButtons()
{
    const ndb::CNdbFolder& recent = m_context->GetShortcuts().Recent();
    int top = RecentTop;
    CKVImage row;
    row.LoadFromResource(RecentRowImage);
    for (int position = 0; position < std::min(recent.GetCount(), MaxRecentButtons); ++position)
    {
        const ndb::CNdbBase* entry = recent.GetItemAt(position);
        ndb::CNdbFieldValue type;
        if (!entry || entry->GetKind() != ndb::NdbKindShortcutLink ||
            !static_cast<const ndb::CNdbShortcutLink*>(entry)->GetField(ndb::ShortcutLinkType, type))
            continue;
        auto button = std::make_unique<CKVImageButton>();
        const UINT icon = type.GetInt() == ndb::NdbKindNewsletter ? NewsletterIcon : MailingListIcon;
        const CRect rect(RecentLeft, top, RecentLeft + row.GetWidth(), top + row.GetHeight() / 4);
        button->Create(RecentRowImage, icon, entry->GetName(), RecentButtonStyle, rect, this,
                       ID_FILE_MRU_FIRST + UINT(position), this, ButtonBackground);
        button->m_textOffset = CPoint(0, -1);
        top = rect.bottom + 1;
        AddButton(std::move(button), rect);
    }
}

bool CDlgIntroMenu::OnCmdMsg(UINT id, UINT code)
{
    if (CDialog::OnCmdMsg(id, code))
        return true;
    CWnd* parent = GetParent();
    if (code != 0 || !parent)
        return false;
    parent->SendMessage(WM_COMMAND, id);
    return true;
}

LRESULT CDlgIntroMenu::OnEraseBackground(WPARAM, LPARAM)
{
    return 1;
}

LRESULT CDlgIntroMenu::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    Gdiplus::Graphics graphics(&dc);
    const CRect whole(0, 0, m_background.GetWidth(), m_background.GetHeight());
    CRect shown = whole;
    shown.OffsetRect(-m_scroll.x, -m_scroll.y);
    m_background.DrawStretched(graphics, shown, whole);
    return 0;
}

LRESULT CDlgIntroMenu::OnLButtonDown(WPARAM, LPARAM point)
{
    if (m_movable)
    {
        GetWindowRect(&m_dragStartRect);
        m_dragStartCursor = ScreenPoint(*this, point);
        SetCapture();
        SetCursor(QCursor(Qt::SizeAllCursor));
        m_dragging = true;
    }
    return Default();
}

LRESULT CDlgIntroMenu::OnMouseMove(WPARAM, LPARAM point)
{
    if (m_dragging)
        MoveWithCursor(ScreenPoint(*this, point));
    return Default();
}

LRESULT CDlgIntroMenu::OnLButtonUp(WPARAM, LPARAM point)
{
    if (m_dragging)
    {
        // Cleared first: giving up the capture reports a capture change, which is no loss here.
        // Without the capture every window shows its own cursor again.
        m_dragging = false;
        const CPoint cursor = ScreenPoint(*this, point);
        ReleaseCapture();
        MoveWithCursor(cursor);
    }
    return Default();
}

LRESULT CDlgIntroMenu::OnCaptureLost(WPARAM, LPARAM)
{
    if (m_dragging)
    {
        m_dragging = false;
        MoveWindow(m_dragStartRect);
    }
    return Default();
}

void CDlgIntroMenu::MoveWithCursor(const CPoint& cursor)
{
    CRect moved = m_dragStartRect;
    moved.OffsetRect(cursor.x - m_dragStartCursor.x, cursor.y - m_dragStartCursor.y);
    MoveWindow(moved);
    UpdateWindow();
}

LRESULT CDlgIntroMenu::OnEndWithCommand(WPARAM id, LPARAM)
{
    EndDialog(int(LOWORD(id)));
    return 0;
}

LRESULT CDlgIntroMenu::OnVisit(WPARAM, LPARAM)
{
    OpenOnlinePageOrSay(VisitCommand);
    return 0;
}

LRESULT CDlgIntroMenu::OnToolTipText(WPARAM, LPARAM lParam)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    const UINT id = UINT(CToolbarBase::ToolTipToolId(header));
    QString text = LoadAppString(id);
    if (id >= ID_FILE_MRU_FIRST && id < ID_FILE_MRU_FIRST + MaxRecentButtons)
    {
        if (const CWnd* button = GetDlgItem(int(id)))
            text = static_cast<const CKVImageButton*>(button)->GetText();
    }
    CToolbarBase::WriteToolTipText(header, text);
    return 0;
}
