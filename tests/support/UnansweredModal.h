#pragma once

#include "support/CaseBound.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A modal window runs a loop of its own above the case's steps, which cannot go on before it
// closes. One that comes while nothing of the case waits for a modal window fails the case as it
// shows, with its title and text, and is closed, so that the blocked step returns and the case
// ends at its next step: the failure is fatal, and every wait of the case after it ends at once
// instead of waiting out the bound for what the window kept from coming. One that something
// waited for but nobody answered fails the case, and closes, when the case's bound is up.
namespace UnansweredModal
{
// The text of a message box as the person reads it: Qt's box holds it in a label, the program's
// own box paints it and hands it to a screen reader as its description.
inline QString BoxText(QWidget* box)
{
    if (auto* qtBox = qobject_cast<QMessageBox*>(box))
        return qtBox->text();
    return box->accessibleDescription();
}

// The window's description to a screen reader, and its shown labels.
inline QString ShownText(QWidget* window)
{
    QStringList texts;
    if (!window->accessibleDescription().isEmpty())
        texts << window->accessibleDescription();
    for (QLabel* label : window->findChildren<QLabel*>())
    {
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    }
    return texts.join(u' ');
}

inline void Close(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

inline void FailAndClose(QWidget* window, const char* what)
{
    const std::string title = window->windowTitle().toStdString();
    const std::string text = ShownText(window).toStdString();
    Close(window);
    FAIL() << what << ": \"" << title << "\": " << text;
}

// A step on a modal window that failed fatally returned where it failed and left the window open
// above the case, whose own step cannot return before the window closes: the window closes, with
// any opened above it, so that the case ends at once at its next step.
inline void CloseAfterFatalFailure(QWidget* step)
{
    constexpr int MostWindowsAbove = 16;
    const QPointer<QWidget> window = step;
    for (int i = 0; testing::Test::HasFatalFailure() && window && window->isVisible() && i < MostWindowsAbove;
         ++i)
    {
        QWidget* top = QApplication::activeModalWidget();
        Close(top ? top : window.data());
    }
}

// Something of the running case that waits, while it tells so, for a modal window to come, to
// answer it: while one waits, a modal window that shows is the case's own business.
class Expectation
{
public:
    explicit Expectation(std::function<bool()> awaitsWindow) : m_awaitsWindow(std::move(awaitsWindow))
    {
        Expectations().push_back(this);
    }
    ~Expectation() { std::erase(Expectations(), this); }
    Expectation(const Expectation&) = delete;
    Expectation& operator=(const Expectation&) = delete;

    // Whether this is the one thing of the case that answers modal windows.
    bool IsSole() const { return Expectations().size() == 1 && Expectations().front() == this; }

    static bool AnyAwaits()
    {
        return std::any_of(Expectations().begin(), Expectations().end(),
                           [](const Expectation* expectation) { return expectation->m_awaitsWindow(); });
    }

private:
    static std::vector<Expectation*>& Expectations()
    {
        static std::vector<Expectation*> expectations;
        return expectations;
    }

    const std::function<bool()> m_awaitsWindow;
};

// A step of the case that waits, for as long as it lives, for the next modal window.
class Awaiting : public Expectation
{
public:
    Awaiting() : Expectation([] { return true; }) {}
};

// The windows that a step of the case took: they stay the case's own while they are open.
inline QList<QPointer<QWidget>>& Answered()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

inline void Take(QWidget* window)
{
    Answered().removeAll(nullptr);
    if (!Answered().contains(window))
        Answered().append(window);
}

// A window that shows the progress of work ends by itself when the work does: a person waits.
inline bool EndsByItself(QWidget* window)
{
    const QList<QProgressBar*> bars = window->findChildren<QProgressBar*>();
    return std::any_of(bars.begin(), bars.end(),
                       [](QProgressBar* bar) { return bar->isVisibleTo(bar->window()); });
}

inline bool Expected(QWidget* window)
{
    return Answered().contains(window) || Expectation::AnyAwaits() || EndsByItself(window);
}

// Judges a modal window as it shows, once its own loop runs with no step of the case under way:
// a step that was to run as the window came (one posted before it) may still be waiting for the
// window in a loop of its own, to answer it; the window is judged again once that step returned.
class ShowWatch : public QObject
{
public:
    explicit ShowWatch(QObject* parent) : QObject(parent)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ShowWatch::JudgeShown);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(object);
        if (!window->isWindow() || !window->isModal() ||
            !testing::UnitTest::GetInstance()->current_test_info())
            return false;
        // The window's own loop starts once it shows.
        m_shown.push_back({window, QThread::currentThread()->loopLevel() + 1});
        QMetaObject::invokeMethod(this, &ShowWatch::JudgeShown, Qt::QueuedConnection);
        return false;
    }

private:
    struct Shown
    {
        QPointer<QWidget> window;
        int ownLoopLevel;
    };

    void JudgeShown()
    {
        const int level = QThread::currentThread()->loopLevel();
        std::vector<Shown> waiting;
        for (const Shown& shown : std::exchange(m_shown, {}))
        {
            // A window judged outside the loop it would run shows without one: it blocks nothing.
            if (!shown.window || !shown.window->isVisible() || level < shown.ownLoopLevel)
                continue;
            if (level > shown.ownLoopLevel)
                waiting.push_back(shown);
            else if (CaseBound::RemainingMs() == 0)
                FailAndClose(shown.window, "a modal window came after the case's bound");
            else if (!Expected(shown.window))
                FailAndClose(shown.window, "a modal window the case did not expect came");
        }
        m_shown.insert(m_shown.end(), waiting.begin(), waiting.end());
        if (m_shown.empty())
            m_timer.stop();
        else if (!m_timer.isActive())
            m_timer.start();
    }

    std::vector<Shown> m_shown;
    QTimer m_timer;
};

// When a wait's time is up: a modal window still open above it. Before the case's bound, a window
// that a step took or awaits is still being answered (slowly, on a busy machine): the wait that ran
// out reports its own failure once that window closes. At the bound nothing is spared, but a step
// on the window is given a moment first: a wait of its own ends at the bound too and names the
// step, whose failure then closes the window.
inline void FailAndCloseAtTheBound()
{
    constexpr int StepMomentMs = 1000;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    const bool expected = Expected(modal);
    if (CaseBound::RemainingMs() > 0 && expected)
        return;
    if (!expected)
    {
        FailAndClose(modal, "a modal window nobody answered was open");
        return;
    }
    QTimer::singleShot(StepMomentMs, modal,
                       [window = QPointer<QWidget>(modal)]
                       {
                           if (window && window->isVisible())
                               FailAndClose(window, "a modal window nobody answered was open");
                       });
}

// Installed once by every program that shows windows, before its cases run.
inline void Install()
{
    qApp->installEventFilter(new ShowWatch(qApp));
    CaseBound::TimeUpCheck() = &FailAndCloseAtTheBound;
}
} // namespace UnansweredModal
