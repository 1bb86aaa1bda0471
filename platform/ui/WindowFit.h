#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <vector>

class QWidget;

// Keeps every top-level window and dialog within the free area of the screen it opens on, its
// frame included. A window is moved in, and shrunk where it is larger, as it is shown, counting
// the frame the window manager drew around the last window; and again once the window manager
// reports the window's own frame, which it knows only after the window is shown. The window's
// least size gives way to the screen. A window the person moves afterwards stays where it is put.
// One for the application, installed with the first window.
class CWindowFit : public QObject, public QAbstractNativeEventFilter
{
public:
    static void Install();
    // The room a window that opens over the point has within its frame: the free area of the
    // screen less the frame the window manager is expected to draw.
    static QSize RoomAt(const QPoint& point);
    // The frame the window manager drew around the window, as it told the window; Qt's own
    // frameGeometry() where no manager tells it.
    static QMargins FrameOf(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void FitWithItsFrame(QWidget* window);
    static void Fit(QWidget* window, const QMargins& frame);

    // Shown windows whose frame the window manager has not reported yet.
    std::vector<QPointer<QWidget>> m_waiting;
    static inline quint32 s_frameExtentsAtom = 0;
    static inline QMargins s_lastFrame;
};
