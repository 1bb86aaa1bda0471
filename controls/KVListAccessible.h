#pragma once

#include "platform/ui/WndAccessible.h"

class CKVList;

// The multi-column list as a table: a row of column headers, then a cell for every column of
// every row in the order shown. A marked row's cells are selected; a cell of the check-box column
// is checkable and checked where the box is drawn ticked. The current row is heard focused
// through the cell of its name (else its first cell with a text), with the owner's description
// after it. Cells are read from the list as it is now, so a sort or a filter needs nothing to be
// rebuilt.
class CKVListAccessible : public CWndPartsAccessible, public QAccessibleTableInterface
{
public:
    static QAccessibleInterface* Create(QWidget* widget);
    explicit CKVListAccessible(QWidget* widget);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // The cell that speaks for the current row while the list has the keys.
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    int selectedCellCount() const override { return selectedCells().size(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedRows().size(); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    CKVList& List() const;

protected:
    int PartCount() const override;
    QAccessibleInterface* MakePart(int index) override;
};
