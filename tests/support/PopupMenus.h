#pragma once

#include "support/CaseBound.h"
#include "support/CaseWait.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

// The texts of the popup menu that the step opens ("-" for a separator): a key or a click of the
// X keyboard and mouse. The action runs while the menu shows, inside its own loop, and closes it
// by the keys or the mouse.
inline QStringList PopupMenuOpenedBy(const std::function<bool()>& open,
                                     const std::function<void(QMenu*)>& whileOpen)
{
    QStringList texts;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (!menu || !menu->isVisible() || seen)
                             return;
                         seen = true;
                         for (const QAction* action : menu->actions())
                             texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
                         whileOpen(menu);
                     });
    poll.start(50);
    EXPECT_TRUE(open());
    EXPECT_TRUE(WaitFor([&] { return seen && !QApplication::activePopupWidget(); }))
        << "no menu opened, or it stayed open";
    return texts;
}
