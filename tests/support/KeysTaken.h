#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

// Counts the keys the program took off the X keyboard while it lives. A key's release comes after
// its press, whose work (Tab's move of the focus) is done by then: a case waits for the count to
// grow instead of giving a key a time of its own.
class KeysTaken : public QObject
{
public:
    KeysTaken() { QCoreApplication::instance()->installEventFilter(this); }
    ~KeysTaken() override { QCoreApplication::instance()->removeEventFilter(this); }
    KeysTaken(const KeysTaken&) = delete;
    KeysTaken& operator=(const KeysTaken&) = delete;

    // Grows by at least one with every key released (by one for each window and widget the
    // release is handed to).
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};
