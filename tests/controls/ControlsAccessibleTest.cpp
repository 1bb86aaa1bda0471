// What assistive technology reads of the controls the program draws itself, through Qt's
// accessibility interfaces: the parts a person sees (toolbar buttons, tabs, cells, tree rows) with
// their names and states, and the actions that do what a click does.
#include "ToolbarTestSupport.h"
#include "TreeOwner.h"
#include "controls/CommandIds.h"
#include "controls/KVList.h"
#include "controls/KVTabButtonList.h"
#include "controls/KVTreeCtrl.h"
#include "controls/ToolbarHelp.h"
#include "support/EventLoopWait.h"

#include <QAccessible>

namespace
{
QAccessibleInterface* Describe(CWnd& wnd)
{
    return QAccessible::queryAccessibleInterface(wnd.GetSafeHwnd());
}

QStringList ChildNames(QAccessibleInterface* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(QAccessible::Name);
    return names;
}

void Press(QAccessibleInterface* item)
{
    ASSERT_NE(item->actionInterface(), nullptr);
    EXPECT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

class AccessibleToolbar : public ToolbarFixture
{
};
} // namespace

// An icon button or a colour swatch has no text: it is heard by the tooltip a person reads over
// it, pressed while it shows checked, and its action sends its command only while it is enabled; a
// swatch tells its colour.
TEST_F(AccessibleToolbar, IconButtonsAreNamedByTheirTooltipsAndActAsAClick)
{
    CToolbarHelp help;
    ASSERT_TRUE(CreateToolbar(help, 700, 25));
    CWnd* back = Item(help, ID_HELP_BACK);
    CWnd* forward = Item(help, ID_HELP_FORWARD);
    ASSERT_TRUE(back && forward);
    back->EnableWindow(false);
    forward->SendMessage(BM_SETCHECK, BST_CHECKED);

    EXPECT_EQ(Describe(help)->role(), QAccessible::ToolBar);
    QAccessibleInterface* backItem = Describe(*back);
    QAccessibleInterface* forwardItem = Describe(*forward);
    EXPECT_EQ(backItem->role(), QAccessible::Button);
    EXPECT_EQ(backItem->text(QAccessible::Name), QStringLiteral("Back"));
    EXPECT_EQ(forwardItem->text(QAccessible::Name), QStringLiteral("Forward"));
    EXPECT_TRUE(backItem->state().disabled);
    EXPECT_FALSE(backItem->state().pressed);
    EXPECT_TRUE(forwardItem->state().pressed);
    EXPECT_FALSE(forwardItem->state().disabled);

    Press(backItem);
    Press(forwardItem);
    EXPECT_EQ(mainWnd.CommandIds(), (std::vector<UINT>{ID_HELP_FORWARD}));

    CKVImageButton* swatch = help.AddSwatchButton(162, ID_FORMAT_PALETTE);
    swatch->m_swatchColor = RGB(0xC0, 0x20, 0x20);
    QAccessibleInterface* swatchItem = Describe(*swatch);
    EXPECT_FALSE(swatchItem->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(swatchItem->text(QAccessible::Name), TipOf(swatch));
    EXPECT_EQ(swatchItem->text(QAccessible::Description), QStringLiteral("#c02020"))
        << "a swatch tells its colour";

    help.ShowWindow(SW_HIDE);
    EXPECT_EQ(forwardItem->text(QAccessible::Name), QStringLiteral("Forward"))
        << "a toolbar on a page not shown yet is heard as it will show";
}

// The tabs of the strip are its children: named by their texts, described by their tooltips,
// the current one selected; a tab's action makes it current and sends its command, as a click.
TEST(AccessibleTabStrip, TabsAreChildrenNamedByTheirTextsAndChosenByTheirAction)
{
    CCommandRecorder parent;
    ASSERT_TRUE(parent.CreateShown(420, 80));
    CKVTabButtonList strip;
    ASSERT_TRUE(
        strip.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 28), &parent, 4711));
    ASSERT_TRUE(strip.m_tabImage.LoadFromResource(275));
    strip.m_notifyWnd = &parent;
    strip.m_currentTab = strip.AddTab(QStringLiteral("Layout"), ID_VIEW_EMAIL);
    strip.AddTab(QStringLiteral("Recipients"), ID_VIEW_SUBSCRIBERS);
    strip.AddTab(QStringLiteral("Reports"), ID_VIEW_STATISTICS);

    QAccessibleInterface* tabs = Describe(strip);
    EXPECT_EQ(tabs->role(), QAccessible::PageTabList);
    EXPECT_EQ(ChildNames(tabs), (QStringList{"Layout", "Recipients", "Reports"}));
    QAccessibleInterface* reports = tabs->child(2);
    EXPECT_EQ(reports->role(), QAccessible::PageTab);
    EXPECT_EQ(reports->parent(), tabs);
    EXPECT_EQ(tabs->indexOfChild(reports), 2);
    EXPECT_EQ(reports->text(QAccessible::Description), LoadAppString(ID_VIEW_STATISTICS));
    EXPECT_TRUE(tabs->child(0)->state().selected);
    EXPECT_FALSE(reports->state().selected);
    EXPECT_EQ(tabs->childAt(reports->rect().center().x() + 10, reports->rect().center().y()), reports);

    Press(reports);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].first, WPARAM(ID_VIEW_STATISTICS));
    EXPECT_TRUE(reports->state().selected);
    EXPECT_FALSE(tabs->child(0)->state().selected);
    Press(reports);
    EXPECT_EQ(parent.commands.size(), 1u) << "the current tab sends nothing";
}

namespace
{
// A list shaped as the recipients' one, in a shown window: the colour and the disabled mark as
// pictures, then the two text columns, and check boxes.
bool CreateRecipientsList(CCommandRecorder& parent, CKVList& list,
                          const std::pair<const char*, const char*>& texts)
{
    if (!parent.CreateShown(500, 300) || !list.Create(CRect(0, 0, 480, 220), &parent))
        return false;
    list.AddPictureColumn(QStringLiteral("Color"), 19);
    list.AddPictureColumn(QStringLiteral("Disabled"), 19);
    list.AddColumn(QLatin1String(texts.first), 120);
    list.AddColumn(QLatin1String(texts.second), 220);
    list.EnableCheckBoxes();
    return true;
}
} // namespace

// The recipients' list is a table: a row of headers, then a cell per column of every row in the
// order shown. Sorting, marking and filtering are heard as the list shows them.
TEST(AccessibleList, RowsAndCellsAreHeardAsTheListShowsThem)
{
    CCommandRecorder parent;
    CKVList list;
    ASSERT_TRUE(CreateRecipientsList(parent, list, {"Name", "E-mail address"}));
    const char* people[][3] = {{"", "Zimmer", "zimmer@example.org"},
                               {"1", "Abbott", "abbott@example.org"},
                               {"", "Miller", "miller@example.org"}};
    for (const auto& person : people)
    {
        auto* row = new CKVListRow;
        row->m_cells[1] = QString::fromLatin1(person[0]);
        row->m_cells[2] = QString::fromLatin1(person[1]);
        row->m_cells[3] = QString::fromLatin1(person[2]);
        list.m_rows.push_back(row);
    }
    list.SetFilter(QString());
    list.SortByColumn(2, true);
    list.UpdateScrollBars(true);

    QAccessibleInterface* item = Describe(list);
    QAccessibleTableInterface* table = item->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(item->role(), QAccessible::Table);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 4);
    EXPECT_EQ(item->childCount(), 16);
    EXPECT_EQ(item->child(3)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(item->child(3)->text(QAccessible::Name), QStringLiteral("E-mail address"));
    // The headers of pictures show no text: they are heard, and read over them, by their names.
    EXPECT_EQ(ChildNames(item).mid(0, 2), (QStringList{"Color", "Disabled"}));
    EXPECT_EQ(table->columnDescription(1), QStringLiteral("Disabled"));
    EXPECT_EQ(ToolTipAt(list.GetSafeHwnd(), QPoint(25, 5)), QStringLiteral("Disabled"));
    const auto cell = [&](int row, int column) { return table->cellAt(row, column); };
    EXPECT_EQ(cell(0, 2)->text(QAccessible::Name), QStringLiteral("Abbott"));
    EXPECT_EQ(cell(2, 3)->text(QAccessible::Name), QStringLiteral("zimmer@example.org"));
    EXPECT_EQ(cell(2, 3)->role(), QAccessible::Cell);
    EXPECT_EQ(item->indexOfChild(cell(2, 3)), 15);
    EXPECT_EQ(cell(2, 3)->tableCellInterface()->rowIndex(), 2);
    EXPECT_TRUE(cell(0, 1)->state().checkable);
    EXPECT_TRUE(cell(0, 1)->state().checked) << "Abbott's box is drawn ticked";
    EXPECT_EQ(cell(0, 1)->text(QAccessible::Name), QStringLiteral("Disabled"));
    EXPECT_FALSE(cell(1, 1)->state().checked);

    const QRect millerCell = cell(1, 3)->rect();
    EXPECT_EQ(item->childAt(millerCell.center().x(), millerCell.center().y()), cell(1, 3));
    QTest::mouseClick(list.GetSafeHwnd(), Qt::LeftButton, {},
                      list.GetSafeHwnd()->mapFromGlobal(millerCell.center()));
    EXPECT_EQ(table->selectedRows(), (QList<int>{1}));
    EXPECT_TRUE(cell(1, 2)->state().selected);
    EXPECT_FALSE(cell(0, 2)->state().selected);

    list.SortByColumn(2, false);
    EXPECT_EQ(cell(0, 2)->text(QAccessible::Name), QStringLiteral("Zimmer"));
    list.SetFilter(QStringLiteral("Miller"));
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(item->childCount(), 8);
    EXPECT_EQ(cell(0, 3)->text(QAccessible::Name), QStringLiteral("miller@example.org"));
    list.DeleteAllRows();
}

// After a send the recipients' list shows a status before the address: the current row is still
// heard by its address, with the status after it, and every row's check box by what it marks.
TEST(AccessibleList, TheCurrentRowIsHeardByItsNameWithItsStatusAfterIt)
{
    CCommandRecorder parent;
    CKVList list;
    ASSERT_TRUE(CreateRecipientsList(parent, list, {"Status", "Email"}));
    list.m_nameColumn = 3;
    list.m_descriptionColumn = 2;
    list.m_checkName = QStringLiteral("Disabled recipient");
    const char* people[][2] = {{"Sent", "ann@example.org"}, {"", "bob@example.org"}, {"Sent", ""}};
    for (const auto& person : people)
    {
        auto* row = new CKVListRow;
        row->m_cells[2] = QString::fromLatin1(person[0]);
        row->m_cells[3] = QString::fromLatin1(person[1]);
        list.m_rows.push_back(row);
    }
    list.SetFilter(QString());
    list.UpdateScrollBars(true);
    QAccessibleTableInterface* table = Describe(list)->tableInterface();
    ASSERT_NE(table, nullptr);

    const struct
    {
        int row;
        int speaking;
        const char* name;
        const char* description;
    } rows[] = {{0, 3, "ann@example.org", "Sent"}, {1, 3, "bob@example.org", ""}, {2, 2, "Sent", ""}};
    for (const auto& expected : rows)
    {
        SCOPED_TRACE(expected.row);
        list.SetCurrentRow(expected.row);
        QAccessibleInterface* speaking = table->cellAt(expected.row, expected.speaking);
        EXPECT_TRUE(speaking->state().focusable);
        EXPECT_EQ(speaking->text(QAccessible::Name), QLatin1String(expected.name));
        EXPECT_EQ(speaking->text(QAccessible::Description), QLatin1String(expected.description));
        EXPECT_FALSE(table->cellAt(expected.row, 5 - expected.speaking)->state().focusable);
        EXPECT_EQ(table->cellAt(expected.row, 1)->text(QAccessible::Name),
                  QStringLiteral("Disabled recipient"));
    }
    list.SetCurrentRow(-1);
    EXPECT_EQ(table->cellAt(-1, 1)->text(QAccessible::Name), QStringLiteral("Disabled"))
        << "the header keeps the column's title";
    EXPECT_TRUE(table->cellAt(-1, 3)->text(QAccessible::Description).isEmpty()) << "no row current";
    list.DeleteAllRows();
}

// The navigation tree's items are the rows it shows, with their texts, folders expandable and
// expanded as drawn, and the selection.
TEST(AccessibleTree, ItemsAreTheRowsShownWithTheirFoldersAndSelection)
{
    CWnd owner;
    ASSERT_TRUE(owner.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 260, 300), nullptr, 0));
    CKVTreeCtrl tree;
    ASSERT_TRUE(tree.Create(CRect(0, 0, 240, 200), &owner, 1));
    ASSERT_TRUE(tree.LoadIcons());
    const auto add = [](CKVTreeItem* parent, const char* text)
    {
        auto* item = new CKVTreeItem(QString::fromLatin1(text), 1, 0, 0);
        parent->m_children.push_back(item);
        return item;
    };
    CKVTreeItem* letters = add(&tree.m_root, "Newsletters");
    CKVTreeItem* spring = add(letters, "Spring offers");
    add(&tree.m_root, "Mailing lists");
    tree.UpdateScrollRange();

    QAccessibleInterface* item = Describe(tree);
    EXPECT_EQ(item->role(), QAccessible::Tree);
    EXPECT_EQ(ChildNames(item), (QStringList{"Newsletters", "Mailing lists"}));
    EXPECT_EQ(item->child(0)->role(), QAccessible::TreeItem);
    EXPECT_TRUE(item->child(0)->state().expandable);
    EXPECT_TRUE(item->child(0)->state().collapsed);
    EXPECT_FALSE(item->child(1)->state().expandable);

    letters->m_expanded = true;
    tree.m_selected = spring;
    tree.UpdateScrollRange();
    EXPECT_EQ(ChildNames(item), (QStringList{"Newsletters", "Spring offers", "Mailing lists"}));
    EXPECT_TRUE(item->child(0)->state().expanded);
    EXPECT_TRUE(item->child(1)->state().selected);
    EXPECT_FALSE(item->child(2)->state().selected);
    const QRect springRow = item->child(1)->rect();
    EXPECT_EQ(item->childAt(springRow.center().x(), springRow.center().y()), item->child(1));
}

// The tree is named as its pane's caption reads; a folder's row expands or collapses and a
// newsletter's row opens, each by its action as by a click, and the selected row asks nothing.
TEST(AccessibleTree, RowsActAsAClickOnThem)
{
    CTreeOwner owner;
    ASSERT_TRUE(owner.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 260, 300), nullptr, 0));
    CKVTreeCtrl tree;
    ASSERT_TRUE(tree.Create(CRect(0, 0, 240, 200), &owner, 1));
    tree.SetWindowText(QStringLiteral("Newsletters"));
    tree.m_notifyWnd = &owner;
    int records[3] = {};
    const auto add = [&](CKVTreeItem* parent, const char* text, int record)
    {
        auto* item = new CKVTreeItem(QString::fromLatin1(text), 1, 0, 0);
        item->m_data = &records[record];
        parent->m_children.push_back(item);
        return item;
    };
    CKVTreeItem* folder = add(&tree.m_root, "Archive", 0);
    add(folder, "Winter", 1);
    CKVTreeItem* spring = add(&tree.m_root, "Spring offers", 2);
    tree.UpdateScrollRange();

    QAccessibleInterface* item = Describe(tree);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Newsletters"));
    const auto actions = [&](int row) { return item->child(row)->actionInterface()->actionNames(); };
    ASSERT_NE(item->child(0)->actionInterface(), nullptr);
    EXPECT_EQ(actions(0), QStringList{"Expand"});
    EXPECT_EQ(actions(1), QStringList{QAccessibleActionInterface::pressAction()});
    item->child(0)->actionInterface()->doAction(QStringLiteral("Expand"));
    ASSERT_TRUE(Eventually([&] { return !owner.PressedRows().empty(); }, "the click on the folder"));
    EXPECT_EQ(owner.PressedRows(), std::vector<CKVTreeItem*>{folder});

    folder->m_expanded = true;
    tree.UpdateScrollRange();
    EXPECT_EQ(actions(0), QStringList{"Collapse"});
    item->child(2)->actionInterface()->doAction(QStringLiteral("Expand"));
    Press(item->child(2));
    ASSERT_TRUE(Eventually([&] { return owner.PressedRows().size() == 2; }, "the click on the newsletter"));
    EXPECT_EQ(owner.PressedRows().back(), spring) << "an action the row does not offer does nothing";

    tree.m_selected = spring;
    Press(item->child(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.PressedRows().size(), 2u) << "the open newsletter is not opened again";
}
