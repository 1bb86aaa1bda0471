#pragma once

#include "support/CaseBound.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

// A modal window runs a loop of its own above the case's steps, which cannot go on before it
// closes. One that nobody answered fails the case, with its title and text, and closes when the
// case's bound is up, so that the case goes on to its end instead of blocking until ctest kills it.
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

inline void FailAndClose(QWidget* window, const char* what)
{
    ADD_FAILURE() << what << ": \"" << window->windowTitle().toStdString()
                  << "\": " << ShownText(window).toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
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

// At the case's bound: a modal window still open that something waited for.
inline void FailAndCloseAtTheBound()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible())
        FailAndClose(modal, "a modal window nobody answered was open");
}

// Installed once by every program that shows windows, before its cases run.
inline void Install()
{
    CaseBound::TimeUpCheck() = &FailAndCloseAtTheBound;
}
} // namespace UnansweredModal
