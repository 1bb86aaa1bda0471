#pragma once

#include "platform/ui/WndAccessible.h"

#include <QAccessibleWidget>

class QTabBar;

// A row of tabs as assistive technology hears it: a page tab list named by its purpose, its tabs
// by their texts without the blanks around them. The tab shown is the selected one; it is the
// focused item only while the row has the keys, so that a screen reader hears one focused item:
// the field that has them.
class CTabBarAccessible : public QAccessibleWidget
{
public:
    explicit CTabBarAccessible(QTabBar* bar);

    // The tabs, then the row's scroll buttons.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QTabBar* Bar() const;

private:
    int TabCount() const;

    mutable CAccessibleParts m_tabs;
};
