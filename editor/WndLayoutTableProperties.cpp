// Table Properties and Table Cell Properties of the layout editor: the element's style,
// attributes and metadata read into a style record, the dialog, and the record written back as
// one named unit.
#include "dialogs/DlgHtmlTableCellProperties.h"
#include "dialogs/DlgHtmlTableProperties.h"
#include "editor/ElementApply.h"
#include "editor/ElementMetadata.h"
#include "editor/LayoutContext.h"
#include "editor/TableStyle.h"
#include "editor/WndLayout.h"
#include "ndb/NdbNewsletter.h"
#include "platform/ui/HtmlDocument.h"
#include "platform/ui/UndoUnitScope.h"

using namespace ndb;

// Returns without a dialog unless editing is on, a newsletter is current and the element is a
// <table>. The padding and spacing are not part of the style record: ReadTableStyle fills them
// straight into the dialog's two int members.
void CWndLayout::EditTableProperties(const std::optional<CHtmlElement>& table)
{
    CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!IsEditing() || !newsletter || !table || table->GetTagName() != QLatin1String("table"))
        return;
    const ElementReading reading =
        ReadElementValues(*table, TableStyleNames(), TableAttributeNames(), TablePairNames());
    CNdbStyle record;
    CDlgHtmlTableProperties dialog(m_context, &record, this);
    ReadTableStyle(reading.style, reading.attributes, reading.pairs, record, dialog.m_cellPadding,
                   dialog.m_cellSpacing);
    // Copies of the record and the two spacing values from before the dialog runs. They go through
    // the same TableStyleChanges call as the edited values, so ChangesBetween compares lists built
    // the same way.
    const CNdbStyle read = record;
    const int readPadding = dialog.m_cellPadding;
    const int readSpacing = dialog.m_cellSpacing;
    if (dialog.DoModal() != IDOK)
        return;
    const CNdbPalette* palette = &newsletter->Palette();
    // Each side has its own cell border: the cells take the one of the values written.
    QString readBorder;
    QString cellBorder;
    const ElementChanges before =
        TableStyleChanges(read, palette, &newsletter->Layout(), readPadding, readSpacing, readBorder);
    const ElementChanges after = TableStyleChanges(record, palette, &newsletter->Layout(),
                                                   dialog.m_cellPadding, dialog.m_cellSpacing, cellBorder);
    // An empty result means the dialog changed nothing that reaches the element, and no undo unit
    // is opened.
    const ElementChanges changes = ChangesBetween(before, after);
    std::unique_ptr<CHtmlDocument> document;
    if (changes.empty() || !m_browser.GetDHtmlDocument(document))
        return;
    // The scope lives to the end of the method, so the element writes and the tableCellBorders
    // script call below form the one undo step named here.
    const CUndoUnitScope unit(*document, QStringLiteral("Table Properties"));
    CHtmlElement element = *table;
    ApplyElementChanges(element, changes);
    // The cells carry the frame: they change with the border and the spacing only.
    if (std::none_of(changes.begin(), changes.end(),
                     [](const ElementChange& change) {
                         return change.name == QLatin1String("src_border") ||
                                change.name == QLatin1String("cellspacing");
                     }))
        return;
    QVariant result;
    // The page script gets the table, the cell border built from the edited record and the new
    // spacing; its result is ignored.
    CIEBrowser::CallLibrary(m_browser, QStringLiteral("tableCellBorders"),
                            {element.GetRef(), cellBorder, dialog.m_cellSpacing}, result);
}

// Works like EditTableProperties, but there is no tag check on the element and no separate pass
// over other elements.
void CWndLayout::EditTableCellProperties(const std::optional<CHtmlElement>& cell)
{
    CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!IsEditing() || !newsletter || !cell)
        return;
    const ElementReading reading =
        ReadElementValues(*cell, CellStyleNames(), CellAttributeNames(), CellPairNames());
    CNdbStyle record;
    // The padding choice as read from the element. The before list is built with it and the after
    // list with the dialog's checkbox, so toggling the box alone yields changes.
    bool useDefaultPadding = true;
    ReadCellStyle(reading.style, reading.attributes, reading.pairs, record, useDefaultPadding);
    const CNdbStyle read = record;
    CDlgHtmlTableCellProperties dialog(m_context, &record, this);
    // The dialog keeps the flag as an int, 1 or 0, and it is read back as != 0 below.
    dialog.m_useDefaultPadding = useDefaultPadding ? 1 : 0;
    if (dialog.DoModal() != IDOK)
        return;
    const CNdbPalette* palette = &newsletter->Palette();
    const ElementChanges changes = ChangesBetween(
        CellStyleChanges(read, palette, &newsletter->Layout(), useDefaultPadding),
        CellStyleChanges(record, palette, &newsletter->Layout(), dialog.m_useDefaultPadding != 0));
    std::unique_ptr<CHtmlDocument> document;
    if (changes.empty() || !m_browser.GetDHtmlDocument(document))
        return;
    // All changes are written inside this scope so that one undo reverts them together.
    const CUndoUnitScope unit(*document, QStringLiteral("Table Cell Properties"));
    CHtmlElement element = *cell;
    ApplyElementChanges(element, changes);
}
