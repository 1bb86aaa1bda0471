#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <vector>

// Tells assistive technology what changed among the parts a window draws itself (the children of
// its accessible interface that have no widget of their own): a new name, a new value. A window
// that repaints many times a second would flood a screen reader, so the changes go out at most
// once a second, and at once when the window says so (at the end of a job). A part in the
// notification role is announced whenever its name changes: a screen reader speaks a
// notification as it shows.
class CPartsSpeaker
{
public:
    explicit CPartsSpeaker(QWidget* window);

    // Something may have changed: told now, or at the end of the current second.
    void Changed();
    // Tells what changed without waiting.
    void TellNow();

private:
    struct Told
    {
        QString name;
        QVariant value;
    };
    static constexpr int IntervalMs = 1000;

    void Tell();

    // Gone before the speaker when the window is destroyed ahead of its object.
    QPointer<QWidget> m_window;
    std::vector<Told> m_told;
    QElapsedTimer m_sinceTold;
    QTimer m_pending;
};
