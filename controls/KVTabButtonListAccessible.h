#pragma once

#include "platform/ui/WndAccessible.h"

class CKVTabButtonList;

// The strip of image tabs as a tab list whose tabs are its children: each named by its text,
// described by its tooltip, selected while it is the current tab, and chosen by its action as by
// a click.
class CKVTabButtonListAccessible : public CWndAccessible
{
public:
    static QAccessibleInterface* Create(QWidget* widget);
    explicit CKVTabButtonListAccessible(QWidget* widget);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    CKVTabButtonList& Strip() const;

private:
    mutable CWndParts m_tabs;
};
