#pragma once

#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// A window's push buttons, counted, as a person on the screen finds them: each one shown is whole within
// the screen's free area and within its window, and nothing of the dialog's body shows on the
// line through the middle of its bottom row, where a scrolled body would run beneath the row.
inline int ExpectButtonsShownWhole(QWidget* window, const QRect& screen, const std::string& name)
{
    const QRect inside(window->mapToGlobal(QPoint()), window->size());
    int buttons = 0;
    int rowMiddle = -1;
    for (QPushButton* button : window->findChildren<QPushButton*>())
    {
        if (!button->isVisibleTo(window))
            continue;
        ++buttons;
        const QRect at(button->mapToGlobal(QPoint()), button->size());
        EXPECT_TRUE(screen.contains(at) && inside.contains(at))
            << name << ": \"" << button->text().toStdString() << "\" at " << at.x() << ", " << at.y()
            << " in a window at " << inside.x() << ", " << inside.y() << " of " << inside.width() << " x "
            << inside.height();
        if (button->parentWidget() == window)
            rowMiddle = std::max(rowMiddle, button->geometry().center().y());
    }
    for (int x = 0; rowMiddle >= 0 && x < window->width(); x += 4)
    {
        // The row's own buttons, or the plain backdrop that hides a scrolled body behind them.
        QWidget* under = window->childAt(x, rowMiddle);
        EXPECT_TRUE(!under || qobject_cast<QPushButton*>(under) ||
                    under->metaObject() == &QWidget::staticMetaObject)
            << name << ": a " << under->metaObject()->className() << " \""
            << under->accessibleName().toStdString() << "\" shows in the button row at " << x << ", "
            << rowMiddle;
    }
    return buttons;
}
