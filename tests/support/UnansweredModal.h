#pragma once

#include "support/CaseBound.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

// A modal window that no step of the case answered runs a loop of its own above the case's waits:
// when time is up with one open, the case fails with its title and text and the window closes,
// so that the case goes on to its end instead of blocking until ctest kills it.
namespace UnansweredModal
{
// The window's labels, and the description it gives a screen reader: a message box paints its
// text itself.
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

inline void FailAndClose()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    ADD_FAILURE() << "a modal window nobody answered was open: \"" << modal->windowTitle().toStdString()
                  << "\": " << ShownText(modal).toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

// Installed once by every program that shows windows, before its cases run.
inline void Install()
{
    CaseBound::TimeUpCheck() = &FailAndClose;
}
} // namespace UnansweredModal
