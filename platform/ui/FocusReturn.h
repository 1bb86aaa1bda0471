#pragma once

#include <QPointer>
#include <QWidget>

// The control that had the keys when a modal window opened. When the window ends, the keys go
// back there and its window is made the active one again, unless it holds the keys already: a
// window manager may activate no window of ours once a chain of dialogs has closed, and a person
// without a mouse would be left with keys that reach nothing.
class CFocusReturn
{
public:
    // Takes the focused control, or else the fallback's window's last focused control.
    explicit CFocusReturn(QWidget* fallback);
    CFocusReturn(const CFocusReturn&) = delete;
    CFocusReturn& operator=(const CFocusReturn&) = delete;
    // Gives the keys back, unless the control is gone or hidden, or another modal window that
    // does not hold it has opened meanwhile.
    void Return() const;

private:
    QPointer<QWidget> m_control;
};
