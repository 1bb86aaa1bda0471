/*
 * Builds a font from the desktop's menu font, changing its height or weight only when asked, and
 * measures its ascent and descent. Measured() does both on the first call and caches the result in
 * m_measured. GetFont, the metric getters, DrawTextCentered and GetTextExtent all go through it,
 * so whichever is called first pays for the creation.
 */
#include "controls/KVSystemFont.h"

#include "platform/ui/ClientDC.h"
#include "platform/ui/SystemParameters.h"

CKVSystemFont::CKVSystemFont(int height, int bold) : m_height(height), m_bold(bold) {}

CKVSystemFont::~CKVSystemFont() = default;

CKVSystemFont::Font& CKVSystemFont::Measured() const
{
    // m_measured is mutable so that the const getters can fill the cache.
    if (m_measured)
        return *m_measured;
    m_measured = std::make_unique<Font>();
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONT description = metrics.lfMenuFont;
    if (m_height != 0)
        description.lfHeight = m_height;
    // Only exactly 1 makes the font bold; 2 or -1 keep the system weight.
    if (m_bold == 1)
        description.lfWeight = 700;
    m_measured->font.CreateFontIndirect(&description);

    // Measurement uses a screen context; the font is selected only long enough to read its
    // metrics, and the previous font is put back.
    CClientDC dc(nullptr);
    CFont* previous = dc.SelectObject(&m_measured->font);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    m_measured->ascent = tm.tmAscent;
    m_measured->descent = tm.tmDescent;
    dc.SelectObject(previous);
    return *m_measured;
}

void CKVSystemFont::DrawTextCentered(CDC* dc, const CRect& rect, const QString& text, UINT format)
{
    // Empty text returns before Measured(), so drawing nothing never creates the font.
    if (text.isEmpty())
        return;
    Font& measured = Measured();
    // Only the top moves. For example, a rect 20 high with ascent 11 and descent 3 starts the text
    // (20-14)/2 = 3 pixels down, with the bottom left in place.
    CRect textRect(rect.left, rect.top + (rect.Height() - measured.ascent - measured.descent) / 2, rect.right,
                   rect.bottom);
    CFont* previous = dc->SelectObject(&measured.font);
    dc->DrawText(text, &textRect, format);
    dc->SelectObject(previous);
}

CSize CKVSystemFont::GetTextExtent(const QString& text)
{
    CClientDC dc(nullptr);
    CFont* previous = dc.SelectObject(&Measured().font);
    const CSize size = dc.GetTextExtent(text);
    dc.SelectObject(previous);
    return size;
}
