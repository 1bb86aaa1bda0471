#pragma once

#include "servicesui/ServicesUiSupport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

// The list control of a dialog or page.
inline QTreeWidget* TreeList(const CWnd& window, int id)
{
    return qobject_cast<QTreeWidget*>(ServicesUi::Item(window, id));
}

// Clicks the row as the user does; twice follows the click with the double click that opens it.
inline void ClickRow(QTreeWidget* list, int row, bool twice = false)
{
    const QPoint point = list->visualItemRect(list->topLevelItem(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QCoreApplication::processEvents();
}

// Each row as the texts of its first columns, joined by "|".
inline QStringList Rows(QTreeWidget* list, int columns)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
    {
        QStringList texts;
        for (int column = 0; column < columns; ++column)
            texts << list->topLevelItem(i)->text(column);
        rows << texts.join(u'|');
    }
    return rows;
}
