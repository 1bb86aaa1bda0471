/*
 * Builds one panel of the navigation pane and lays it out top to bottom: header image, the command
 * buttons stacked at full width, the tree in the remaining space, then the footer holding the
 * grip. Create makes the window, loads the images, creates the tree with the panel's id and points
 * the tree's notifications at the parent; PlaceChildren repeats the layout on every WM_SIZE.
 * Painting goes through a back buffer the size of the client area. A press on the grip records its
 * screen point and then sends NotifyGripPressed to the parent so the group can start a resize.
 */
#include "controls/KVTreeTabCtrl.h"

#include "controls/ToolbarBase.h"
#include "platform/ui/MessagePoint.h"
#include "platform/ui/Notify.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WndClass.h"

namespace
{
constexpr DWORD ButtonStyle = 0x31;
} // namespace

const MessageMap* CKVTreeTabCtrl::GetMessageMap() const
{
    // Both the ANSI and the wide tooltip requests go to the same handler.
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CKVTreeTabCtrl::OnCreate),
        OnMessage(WM_PAINT, &CKVTreeTabCtrl::OnPaint),
        OnMessage(WM_SIZE, &CKVTreeTabCtrl::OnSize),
        OnMessage(WM_MOUSEMOVE, &CKVTreeTabCtrl::OnMouseMove),
        OnMessage(WM_LBUTTONDOWN, &CKVTreeTabCtrl::OnLButtonDown),
        OnNotify(TTN_NEEDTEXTA, &CKVTreeTabCtrl::OnToolTipText),
        OnNotify(TTN_NEEDTEXTW, &CKVTreeTabCtrl::OnToolTipText),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CKVTreeTabCtrl::CKVTreeTabCtrl() = default;

CKVTreeTabCtrl::~CKVTreeTabCtrl()
{
    // The window is destroyed while the tree and buttons, held as members, still exist, since
    // members are destroyed only after this body.
    DestroyWindow();
}

bool CKVTreeTabCtrl::Create(const CRect& rect, UINT id, CWnd* parent, UINT headerImageId,
                            const QString& caption)
{
    // WS_CLIPCHILDREN keeps the panel's painting off the buttons and the tree.
    if (!CWnd::Create(AfxRegisterWndClass(0), QString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect,
                      parent, id))
        return false;
    m_notifyWnd = parent;
    m_id = id;
    LoadImages(headerImageId);
    // The 1x1 rectangle is a placeholder; PlaceChildren gives the tree its real place.
    m_tree.Create(CRect(0, 0, 1, 1), this, id);
    m_tree.SetWindowText(caption);
    m_tree.LoadIcons();
    // The tree reports straight to the parent, not to the panel; without a parent it keeps its
    // default null notify window.
    if (parent)
        m_tree.m_notifyWnd = parent;
    // The first WM_SIZE came before the images and the tree.
    PlaceChildren(GetSafeHwnd()->width(), GetSafeHwnd()->height());
    return true;
}

void CKVTreeTabCtrl::LoadImages(UINT headerImageId)
{
    m_headerImage.LoadFromResource(headerImageId);
    m_footerImage.LoadFromResource(FooterImage);
    m_gripImage.LoadFromResource(GripImage);
    // Also called later to swap the header; before the window exists there is nothing to repaint.
    if (IsWindow())
        Invalidate();
}

void CKVTreeTabCtrl::AddTabButton(UINT commandId, UINT iconImageId, const QString& text, CWnd* notifyWnd)
{
    auto button = std::make_unique<CKVImageButton>();
    // The button keeps its placeholder rectangle until PlaceChildren runs again, on the next
    // WM_SIZE; Invalidate alone does not move it.
    button->Create(ButtonImage, iconImageId, text, ButtonStyle, CRect(0, 0, 1, 1), this, commandId, notifyWnd,
                   0xC0C0C0);
    button->m_textColors[0] = button->m_textColors[1] = button->m_textColors[2] = 0xFFFFFF;
    button->m_textColors[3] = 0x606060;
    button->TakeFocusByKeys();
    m_buttons.push_back(std::move(button));
    Invalidate();
}

int CKVTreeTabCtrl::GetMinHeight() const
{
    int height = m_headerImage.GetHeight();
    for (const auto& button : m_buttons)
        height += button->GetImageSize().cy + 1;
    // Each button adds its height plus the 1-pixel gap PlaceChildren leaves; at this height the
    // tree gets 2*19+1 = 39 pixels. With a 30-pixel header, two 24-pixel buttons and a 20-pixel
    // footer: 30+25+25+38+3+20 = 141.
    return height + 2 * CKVTreeCtrl::RowHeight + 1 + 2 + m_footerImage.GetHeight();
}

CRect CKVTreeTabCtrl::GetGripRect() const
{
    CRect client;
    GetClientRect(&client);
    const int gripWidth = m_gripImage.GetWidth();
    const int gripHeight = m_gripImage.GetHeight();
    // Width 200 with a 20-pixel grip gives left (200-20)/2-2 = 88; footer 20 and grip 6 give top =
    // height - 11 - 4, i.e. height - 15.
    const int left = (client.Width() - gripWidth) / 2 - 2;
    const int top = client.Height() - (m_footerImage.GetHeight() + gripHeight - 4) / 2 - 4;
    return {left, top, left + gripWidth, top + gripHeight};
}

CRect CKVTreeTabCtrl::GetGripHitRect() const
{
    CRect rect = GetGripRect();
    // Half the height difference goes above and below, so footer 20 and grip 6 give grow 7 and a
    // hit rectangle 6+14 = 20 high; an odd difference loses a pixel.
    const int grow = (m_footerImage.GetHeight() - m_gripImage.GetHeight()) / 2;
    rect.top -= grow;
    rect.bottom += grow;
    return rect;
}

LRESULT CKVTreeTabCtrl::OnCreate(WPARAM, LPARAM)
{
    if (Default() == -1)
        return -1;
    // Mouse tracking delivers moves without a button held, which the grip cursor in OnMouseMove
    // needs.
    GetSafeHwnd()->setMouseTracking(true);
    EnableToolTips(true);
    return 0;
}

LRESULT CKVTreeTabCtrl::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // An empty client area draws nothing and creates no zero-sized buffer.
    if (client.IsRectEmpty())
        return 0;
    // The buffer is rebuilt only when the client size changed; otherwise it is reused and painted
    // over completely.
    if (m_backBuffer.GetWidth() != client.Width() || m_backBuffer.GetHeight() != client.Height())
        m_backBuffer.CreateBlank(client.Width(), client.Height());
    // If creating the buffer failed, nothing is painted.
    if (!m_backBuffer.HasImage())
        return 0;
    {
        Gdiplus::Graphics buffer(m_backBuffer.GetBitmap());
        const Gdiplus::SolidBrush body{Gdiplus::Color(m_bodyColor)};
        const Gdiplus::SolidBrush inner{Gdiplus::Color(m_innerColor)};
        buffer.FillRectangle(&body, 0, 0, client.Width(), client.Height());
        const int header = m_headerImage.GetHeight();
        const int footer = m_footerImage.GetHeight();
        // Body colour fills everything, then the inner colour fills the band between header and
        // footer; the header and footer are widened by repeating their last column.
        buffer.FillRectangle(&inner, 0, header, client.Width(), client.Height() - header - footer);
        m_headerImage.DrawWithRepeatedLastColumn(buffer, 0, 0, client.Width());
        m_footerImage.DrawWithRepeatedLastColumn(buffer, 0, client.Height() - footer, client.Width());
        const CRect grip = GetGripRect();
        m_gripImage.Draw(buffer, grip.left, grip.top);
    }
    // The buffer's Graphics has ended in the scope above before the finished bitmap is copied to
    // the window in a single draw.
    Gdiplus::Graphics graphics(&dc);
    m_backBuffer.Draw(graphics, 0, 0);
    return 0;
}

void CKVTreeTabCtrl::PlaceChildren(int width, int height)
{
    int y = m_headerImage.GetHeight();
    for (const auto& button : m_buttons)
    {
        // Buttons without a window are skipped and take no space.
        if (!button->IsWindow())
            continue;
        const int buttonHeight = button->GetImageSize().cy;
        // Each button is indented by m_innerMargin on the left and reaches the right edge, 1 pixel
        // below the one above.
        button->MoveWindow(m_innerMargin, y + 1, width - m_innerMargin, buttonHeight);
        y += buttonHeight + 1;
    }
    if (m_tree.IsWindow())
    {
        // Height 300, footer 20 and y 80 put the tree at 81 with a height of 300-20-80-2 = 198.
        m_tree.MoveWindow(m_innerMargin, y + 1, width - m_innerMargin,
                          height - m_footerImage.GetHeight() - y - 2);
        // Repaints the tree at once in its new place.
        m_tree.UpdateWindow();
    }
}

LRESULT CKVTreeTabCtrl::OnSize(WPARAM, LPARAM lParam)
{
    Default();
    // The new client width and height come from the low and high words of lParam.
    PlaceChildren(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

LRESULT CKVTreeTabCtrl::OnMouseMove(WPARAM, LPARAM lParam)
{
    const bool onGrip = GetGripHitRect().PtInRect(MessagePoint(lParam));
    // The resize cursor is set on every move over the grip's hit rectangle and the arrow anywhere
    // else.
    GetSafeHwnd()->setCursor(onGrip ? Qt::SizeVerCursor : Qt::ArrowCursor);
    Default();
    return 0;
}

LRESULT CKVTreeTabCtrl::OnLButtonDown(WPARAM, LPARAM lParam)
{
    const CPoint point = MessagePoint(lParam);
    if (GetGripHitRect().PtInRect(point) && m_notifyWnd)
    {
        // The screen point is stored before the message is sent, so the group can read it through
        // GetGripPressPoint while it handles the message; wParam carries the id and lParam the
        // panel.
        m_gripPressPoint = point;
        ClientToScreen(&m_gripPressPoint);
        m_notifyWnd->SendMessage(NotifyGripPressed, m_id, LPARAM(this));
    }
    Default();
    return 0;
}

LRESULT CKVTreeTabCtrl::OnToolTipText(WPARAM, LPARAM header)
{
    return CToolbarBase::FillToolTipText(reinterpret_cast<NMHDR*>(header));
}
