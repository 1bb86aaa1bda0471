/*
 * Shows the start-up picture as a layered, topmost pop-up and ends it once two flags are both set:
 * m_elapsed by the timer message and m_ready by SetReady. Create premultiplies the picture,
 * centres the window on the screen and hands the pixels to the layered window. EndWhenDue runs
 * from either flag's setter, so it does not matter whether the owner gets ready first or the timer
 * fires first.
 */
#include "app/WndSplash.h"

#include "controls/KVImage.h"
#include "platform/ui/LayeredWindow.h"
#include "platform/ui/SystemParameters.h"

namespace
{
// Shared by every splash: a value set by SetElapseForTesting holds for all later GetElapse calls.
UINT s_elapseMs = 4000;

// Colour times alpha over 255, truncated, as the layered window expects its pixels.
QImage Premultiplied(const QImage& picture)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage buffer(source.size(), QImage::Format_ARGB32_Premultiplied);
    // The size is read once: asked for on every pixel, it was a good part of the splash's start.
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y)
    {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(buffer.scanLine(y));
        for (int x = 0; x < width; ++x)
        {
            // For example, red 200 at alpha 128 gives 200*128/255 = 100.39, stored as 100. Alpha
            // 255 leaves the colours as they are, and alpha 0 turns them to 0.
            const int alpha = qAlpha(in[x]);
            out[x] = qRgba(qRed(in[x]) * alpha / 255, qGreen(in[x]) * alpha / 255, qBlue(in[x]) * alpha / 255,
                           alpha);
        }
    }
    return buffer;
}
} // namespace

const MessageMap* CWndSplash::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_TIMER, &CWndSplash::OnTimer),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

UINT CWndSplash::GetElapse()
{
    return s_elapseMs;
}

void CWndSplash::SetElapseForTesting(UINT milliseconds)
{
    s_elapseMs = milliseconds;
}

CWndSplash::~CWndSplash()
{
    m_picture = QImage();
    DestroyWindow();
}

bool CWndSplash::Create(CWnd* owner)
{
    CKVImage image;
    image.LoadFromResource(PictureId);
    // Without a picture, the window is made with zero size at the screen's centre.
    m_picture = image.HasImage() ? Premultiplied(image.GetBitmap()->Image()) : QImage();
    const int width = m_picture.width();
    const int height = m_picture.height();
    // For example, a screen 1920 pixels wide and a picture 600 wide put the left edge at 660.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOPMOST, QString(), QStringLiteral("Splash"),
                  WS_POPUP | WS_VISIBLE | WS_BORDER, CRect(left, top, left + width, top + height), owner, 0))
        return false;
    GetSafeHwnd()->raise();
    const CPoint position(left, top);
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = 255;
    // The pixels' own alpha drives the blend, and a constant alpha of 255 adds no further fading,
    // so the picture must already be premultiplied.
    blend.AlphaFormat = AC_SRC_ALPHA;
    UpdateLayeredWindow(this, &position, CSize(width, height), m_picture, CPoint(0, 0), blend, ULW_ALPHA);
    SetFocus();
    GetSafeHwnd()->raise();
    Invalidate();
    UpdateWindow();
    return true;
}

void CWndSplash::SetEndCommand(CWnd* owner, int command)
{
    m_owner = owner;
    m_endCommand = command;
}

void CWndSplash::SetReady()
{
    m_ready = 1;
    EndWhenDue();
}

LRESULT CWndSplash::OnTimer(WPARAM, LPARAM)
{
    m_elapsed = 1;
    EndWhenDue();
    return 0;
}

void CWndSplash::EndWhenDue()
{
    if (!m_ready || !m_elapsed || m_ended)
        return;
    // Set before the window goes and the command is posted, so a later timer message or SetReady
    // call finds the splash ended and posts nothing again.
    m_ended = true;
    KillTimer(TimerId);
    DestroyWindow();
    if (m_owner)
        m_owner->PostMessage(WM_COMMAND, MAKEWPARAM(UINT(m_endCommand), 0), 0);
}
