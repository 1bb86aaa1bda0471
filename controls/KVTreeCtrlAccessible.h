#pragma once

#include "platform/ui/WndAccessible.h"

class CKVTreeCtrl;

// The navigation tree as a tree named by its window text, which it never draws (the caption of
// its pane), whose items are the rows it shows, in order: each named by its text, expandable when
// it has children, expanded while they show, and selected while it is the tree's selection; a
// row's action (expand, collapse, or press to open) is a click on it. Rows are read from the tree
// as it is now.
class CKVTreeCtrlAccessible : public CWndPartsAccessible
{
public:
    static QAccessibleInterface* Create(QWidget* widget);
    explicit CKVTreeCtrlAccessible(QWidget* widget);

    QAccessibleInterface* childAt(int x, int y) const override;

    CKVTreeCtrl& Tree() const;

protected:
    int PartCount() const override;
    QAccessibleInterface* MakePart(int index) override;
};
