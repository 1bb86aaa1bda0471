#pragma once

#include "platform/ui/KeyMarks.h"

#include <QAbstractButton>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>

// Buttons found as a person finds them: by the caption they show, without the "&" of their key.

// The shown button of the window whose caption reads as the text; null when there is none.
inline QAbstractButton* ButtonCaptioned(QWidget* window, const QString& caption)
{
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    const auto found =
        std::find_if(buttons.begin(), buttons.end(),
                     [&](QAbstractButton* button)
                     { return button->isVisible() && WithoutKeyMarks(button->text()) == caption; });
    return found == buttons.end() ? nullptr : *found;
}

// Clicks the middle of the shown button of the window whose caption reads as the text; false
// when there is none.
inline bool ClickButton(QWidget* window, const QString& caption)
{
    QAbstractButton* button = ButtonCaptioned(window, caption);
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    return button != nullptr;
}

// Clicks a radio button or check box near its left end, on its mark: such a button takes clicks
// only on its mark and its text, not on the empty rest of its rectangle. False when the window
// shows no button of the caption.
inline bool ClickButtonMark(QWidget* window, const QString& caption)
{
    QAbstractButton* button = ButtonCaptioned(window, caption);
    if (button)
        QTest::mouseClick(button, Qt::LeftButton, {},
                          QPoint(std::min(8, button->width() / 2), button->height() / 2));
    return button != nullptr;
}
