/*
 * Shows a horizontal strip of tabs. AddTab appends records owned by m_tabs and lays all of them
 * out again from left to right. OnPaint builds each tab from three columns of m_tabImage, drawing
 * the current tab last. A click, the arrow keys, Home and End, and the accessible press action all
 * end in ChooseTab. ChooseTab sets m_currentTab, repaints at once and sends the tab's command.
 * m_currentTab points into m_tabs, and SelectTab changes it without sending anything.
 */
#include "controls/KVTabButtonList.h"

#include "controls/KVTabButtonListAccessible.h"
#include "controls/ToolbarBase.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/Notify.h"
#include "platform/ui/PaintDC.h"

#include <QPalette>

#include <algorithm>

namespace
{
// A tab is its text width plus 40 pixels wide, but the next tab starts only 30 pixels on, so
// neighbours overlap by 10.
constexpr int TabPadding = 40;
constexpr int TabAdvance = 30;
constexpr int TextShift = 5;
constexpr int FocusMarkWidth = 2;
} // namespace

const MessageMap* CKVTabButtonList::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CKVTabButtonList::OnCreate),
        OnMessage(WM_PAINT, &CKVTabButtonList::OnPaint),
        OnMessage(WM_LBUTTONDOWN, &CKVTabButtonList::OnLButtonDown),
        OnMessage(WM_KEYDOWN, &CKVTabButtonList::OnKeyDown),
        OnMessage(WM_SETFOCUS, &CKVTabButtonList::OnFocusChange),
        OnMessage(WM_KILLFOCUS, &CKVTabButtonList::OnFocusChange),
        OnNotify(TTN_NEEDTEXTA, &CKVTabButtonList::OnToolTipText),
        OnNotify(TTN_NEEDTEXTW, &CKVTabButtonList::OnToolTipText),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CKVTabButtonList::CKVTabButtonList() = default;

CKVTabButtonList::~CKVTabButtonList()
{
    DestroyWindow();
}

CKVTabButtonList::TabRecord* CKVTabButtonList::AddTab(const QString& text, UINT commandId)
{
    // Each record is heap-allocated, so the returned pointer and m_currentTab stay valid when the
    // vector grows.
    auto tab = std::make_unique<TabRecord>();
    tab->text = text;
    tab->commandId = commandId;
    m_tabs.push_back(std::move(tab));
    // The layout takes its height from m_tabImage as it is now. Tabs added before the image is set
    // get height 0 and keep it until the next AddTab.
    RecalcTabs();
    return m_tabs.back().get();
}

void CKVTabButtonList::RecalcTabs()
{
    const int height = GetTabHeight();
    int x = 0;
    for (const auto& tab : m_tabs)
    {
        const int w = m_font.GetTextExtent(tab->text).cx;
        tab->textWidth = w;
        tab->rect = CRect(x, 0, x + w + TabPadding, height);
        // For example, text 50 wide gives a tab at 0..90, and the next tab starts at 80.
        x += w + TabAdvance;
    }
}

void CKVTabButtonList::SelectTab(UINT commandId)
{
    for (const auto& tab : m_tabs)
    {
        if (tab->commandId == commandId)
        {
            // Unlike ChooseTab, this sends no command.
            m_currentTab = tab.get();
            Invalidate(true);
            return;
        }
    }
}

LRESULT CKVTabButtonList::OnCreate(WPARAM, LPARAM)
{
    // -1 from the default creation means the window failed to be made; the failure is passed on.
    if (Default() == -1)
        return -1;
    WndAccessible::SetDescription(*this, &CKVTabButtonListAccessible::Create);
    // Tab reaches the strip as one stop; the arrows then choose the tab. A click leaves the focus
    // where it was.
    GetSafeHwnd()->setFocusPolicy(Qt::TabFocus);
    return 0;
}

int CKVTabButtonList::GetTabHeight() const
{
    // The image stacks four frames vertically, so a tab is a quarter of its height; with no image
    // the height is 0.
    return m_tabImage.HasImage() ? m_tabImage.GetHeight() / 4 : 0;
}

LRESULT CKVTabButtonList::OnPaint(WPARAM, LPARAM)
{
    // The window layer paints into an image of its own and shows it whole, so the tabs never
    // flicker over the background.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, m_background);
    if (!m_tabImage.HasImage())
        return 0;
    Gdiplus::Graphics graphics(&dc);
    // Each tab lies above the tabs after it; the current tab lies above all.
    for (auto it = m_tabs.rbegin(); it != m_tabs.rend(); ++it)
    {
        // The current tab is skipped in the loop and drawn once more afterwards, above everything.
        if (it->get() != m_currentTab)
            DrawTab(graphics, dc, **it);
    }
    if (m_currentTab)
        DrawTab(graphics, dc, *m_currentTab);
    if (m_currentTab && ShowsFocus())
    {
        // The focus mark uses the palette's highlight colour, converted to a COLORREF.
        const QColor mark = GetSafeHwnd()->palette().color(QPalette::Highlight);
        const COLORREF color = RGB(mark.red(), mark.green(), mark.blue());
        const CRect& r = m_currentTab->rect;
        // The mark is four bands, each FocusMarkWidth pixels thick, along the inside edges of the
        // current tab.
        dc.FillSolidRect(CRect(r.left, r.top, r.right, r.top + FocusMarkWidth), color);
        dc.FillSolidRect(CRect(r.left, r.bottom - FocusMarkWidth, r.right, r.bottom), color);
        dc.FillSolidRect(CRect(r.left, r.top, r.left + FocusMarkWidth, r.bottom), color);
        dc.FillSolidRect(CRect(r.right - FocusMarkWidth, r.top, r.right, r.bottom), color);
    }
    return 0;
}

bool CKVTabButtonList::ShowsFocus() const
{
    const QWidget* widget = GetSafeHwnd();
    // Qt sets WA_KeyboardFocusChange on the window when focus moves by the keyboard, so focus
    // gained by the mouse shows no mark.
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

LRESULT CKVTabButtonList::OnFocusChange(WPARAM, LPARAM)
{
    // The repaint adds or removes the focus mark.
    Invalidate(true);
    return Default();
}

LRESULT CKVTabButtonList::OnKeyDown(WPARAM key, LPARAM)
{
    const int count = GetTabCount();
    // With no current tab, IndexOf returns the tab count. For example, with 3 tabs, Left then
    // chooses tab 2 and Right does nothing.
    const int current = IndexOf(m_currentTab);
    int next = -1;
    if (key == VK_LEFT && current > 0)
        next = current - 1;
    else if (key == VK_RIGHT && current + 1 < count)
        next = current + 1;
    else if (key == VK_HOME && count > 0)
        next = 0;
    else if (key == VK_END && count > 0)
        next = count - 1;
    // Keys not handled here, and moves past either end, go to the default handling.
    if (next < 0)
        return Default();
    ChooseTab(next);
    return 0;
}

void CKVTabButtonList::DrawTab(Gdiplus::Graphics& graphics, CDC& dc, const TabRecord& tab)
{
    // The image has three columns: a left cap, a middle piece and a right cap. Rows are frames,
    // with frame 0 for other tabs and frame 2 for the current tab.
    const int sw = m_tabImage.GetWidth() / 3;
    const int fh = m_tabImage.GetHeight() / 4;
    const int y0 = &tab == m_currentTab ? 2 * fh : 0;
    const CRect& r = tab.rect;
    m_tabImage.DrawStretched(graphics, CRect(r.left, r.top, r.left + sw, r.top + fh),
                             CRect(0, y0, sw, y0 + fh));
    m_tabImage.DrawStretched(graphics, CRect(r.right - sw, r.top, r.right, r.top + fh),
                             CRect(2 * sw, y0, 3 * sw, y0 + fh));
    // When the image is under 3 pixels wide there is no middle piece, and this also keeps the
    // division below from being by zero.
    if (sw > 0)
    {
        const CRect middle(sw, y0, 2 * sw, y0 + fh);
        // The middle is tiled. For example, with sw 10 and a tab 95 wide, m is 75, giving 7 whole
        // tiles from left+10 to left+80. The last 5 pixels get the middle piece drawn into a
        // 5-pixel rect, before the right cap at left+85.
        const int m = r.Width() - 2 * sw;
        const int n = m / sw;
        const int rest = m % sw;
        for (int i = 0; i < n; ++i)
        {
            const int x = r.left + sw + i * sw;
            m_tabImage.DrawStretched(graphics, CRect(x, r.top, x + sw, r.top + fh), middle);
        }
        if (rest > 0)
        {
            const int x = r.left + (n + 1) * sw;
            m_tabImage.DrawStretched(graphics, CRect(x, r.top, x + rest, r.top + fh), middle);
        }
    }
    // The text's top is centred by the font's ascent and descent, its middle 5 pixels left of the
    // tab's middle.
    const int centre = r.left + r.Width() / 2 - TextShift;
    const int top = r.top + (r.Height() - m_font.GetAscent() - m_font.GetDescent()) / 2;
    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0x000000);
    CFont* previous = dc.SelectObject(m_font.GetFont());
    // The rect spans twice the text width around centre, so DT_CENTER puts the text's middle at
    // centre. For example, a tab at 0..90 centres its text at 40.
    CRect textRect(centre - tab.textWidth, top, centre + tab.textWidth, r.bottom);
    dc.DrawText(tab.text, &textRect, DT_CENTER | DT_NOPREFIX | DT_SINGLELINE);
    dc.SelectObject(previous);
    dc.RestoreDC(saved);
}

int CKVTabButtonList::IndexOf(const TabRecord* tab) const
{
    const auto found =
        std::find_if(m_tabs.begin(), m_tabs.end(), [tab](const auto& record) { return record.get() == tab; });
    // A pointer that is not in the list, including null, gives the tab count.
    return int(found - m_tabs.begin());
}

CKVTabButtonList::TabRecord* CKVTabButtonList::TabAt(CPoint point) const
{
    // The tab drawn on top at the point: the current tab, else the first tab in order.
    if (m_currentTab && m_currentTab->rect.PtInRect(point))
        return m_currentTab;
    for (const auto& tab : m_tabs)
    {
        if (tab->rect.PtInRect(point))
            return tab.get();
    }
    return nullptr;
}

LRESULT CKVTabButtonList::OnLButtonDown(WPARAM, LPARAM lParam)
{
    if (TabRecord* tab = TabAt(MessagePoint(lParam)))
        ChooseTab(IndexOf(tab));
    // The press is passed to the default handling after the tab has been chosen.
    return Default();
}

void CKVTabButtonList::ChooseTab(int index)
{
    // at() throws std::out_of_range for a bad index.
    TabRecord* tab = m_tabs.at(std::size_t(index)).get();
    // Choosing the current tab again sends no command.
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    Invalidate(true);
    // The strip is painted before the command goes out, so it already shows the new tab while the
    // receiver handles it.
    UpdateWindow();
    if (m_notifyWnd)
        m_notifyWnd->SendMessage(WM_COMMAND, MAKEWPARAM(tab->commandId, 0), 0);
}

INT_PTR CKVTabButtonList::OnToolHitTest(CPoint point, TOOLINFO* info) const
{
    // This walks the tabs in list order only, so where tabs overlap the earlier tab gives the
    // tooltip, even when TabAt would pick the current tab.
    for (const auto& tab : m_tabs)
    {
        if (!tab->rect.PtInRect(point))
            continue;
        info->hwnd = const_cast<CKVTabButtonList*>(this);
        info->uId = tab->commandId;
        info->rect = tab->rect;
        info->uFlags |= TTF_CENTERTIP | TTF_NOTBUTTON;
        info->text = LoadAppString(tab->commandId);
        // The command id is both the tool id and the key of the tooltip string.
        return INT_PTR(tab->commandId);
    }
    return -1;
}

LRESULT CKVTabButtonList::OnToolTipText(WPARAM, LPARAM header)
{
    // Tooltip text requests are answered through CToolbarBase.
    return CToolbarBase::FillToolTipText(reinterpret_cast<NMHDR*>(header));
}
