/*
 * Exercises CKVList, a list control with a header row: filtering, sorting, marking rows with mouse
 * and keys, scrolling, column resizing, painting, tool tips and accessibility. The List fixture
 * opens a visible CListOwner window and puts in it a list with four columns: an icon column, a
 * check column, a name and an e-mail address. AddPeople and AddNumbered push CKVListRow objects
 * straight into m_rows, then call SetFilter and UpdateScrollBars so the visible rows and the bars
 * catch up. CListOwner records the notifications the list sends its parent, so tests can count
 * them. The helpers assume a 20-pixel header strip and 20-pixel rows, offset by the vertical
 * scroll position.
 */
#include "controls/KVList.h"
#include "ControlArtifacts.h"
#include "platform/ui/ScrollBars.h"
#include "support/WindowWait.h"

#include <QAccessible>
#include <QKeySequence>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{
// The recipient window's part: records what the list tells its parent.
class CListOwner : public CWnd
{
public:
    // One received notification with its parameters, so tests can check the row index in wParam
    // and the row pointer in lParam.
    struct Note
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Note> notes;

    int Count(UINT message) const
    {
        return int(
            std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return n.message == message; }));
    }
    // Messages whose ids lie from NotifyDoubleClick to NotifyMarking are recorded and consumed;
    // every other message goes to CWnd's default handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= CKVList::NotifyDoubleClick && message <= CKVList::NotifyMarking)
        {
            notes.push_back({message, wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Source data for one row: the row's m_data points back at its entry, so Names() can identify rows
// in any order.
struct Person
{
    const char* name;
    const char* mail;
    const char* icon;
    const char* check;
};

// The two Millers test stable sorting, and "abbott" beside "Abend" tests letter case; icon "9" and
// check "" are values that draw no frame.
const Person People[] = {
    {"Miller", "anna.miller@example.com", "1", "1"},  {"abbott", "ben@abbott.example", "0", "0"},
    {"Zimmer", "carla.zimmer@example.org", "2", "1"}, {"Miller", "dora@example.net", "3", ""},
    {"Keller", "emil.keller@example.com", "9", "1"},  {"Abend", "AbendPost@example.com", "4", "0"},
};

class List : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The owner must be exposed before the list is created inside it.
        ASSERT_TRUE(owner.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 500, 300), nullptr, 0));
        ASSERT_TRUE(WaitForExposed(owner.GetSafeHwnd()));
        // Height 20 + 10 * 20 is a 20-pixel header plus room for ten 20-pixel rows.
        ASSERT_TRUE(list.Create(CRect(0, 0, 480, 20 + 10 * 20), &owner));
        list.AddColumn(QString(), 19);
        list.AddColumn(QString(), 19);
        list.AddColumn(QStringLiteral("Name"), 120);
        list.AddColumn(QStringLiteral("E-mail address"), 220);
        // Column 0 draws 19-pixel-wide frames from picture 307, picked by the cell's number;
        // RowsPaintTheirMarkingCellsAndFrames shows a "1" drawing frame 1.
        list.m_iconColumn = 0;
        ASSERT_TRUE(list.m_iconImage.LoadFromResource(307));
        list.m_iconFrameWidth = 19;
        list.EnableCheckBoxes();
        list.UpdateScrollBars(true);
    }

    void AddPeople()
    {
        for (const Person& person : People)
        {
            // Rows go straight into m_rows; the visible rows only change once SetFilter runs
            // below.
            auto* row = new CKVListRow;
            row->m_cells[0] = QString::fromLatin1(person.icon);
            row->m_cells[1] = QString::fromLatin1(person.check);
            row->m_cells[2] = QString::fromLatin1(person.name);
            row->m_cells[3] = QString::fromLatin1(person.mail);
            row->m_data = const_cast<Person*>(&person);
            list.m_rows.push_back(row);
        }
        // Reapplying the current filter rebuilds the visible, sorted rows from m_rows and sends
        // one NotifyMarking, which the counts in later tests include.
        list.SetFilter(list.GetFilterText());
        list.UpdateScrollBars(true);
    }
    void AddNumbered(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto* row = new CKVListRow;
            // Six-digit zero padding makes text order equal numeric order: i = 42 gives "r000042".
            row->m_cells[2] = QStringLiteral("r%1").arg(i, 6, 10, QLatin1Char('0'));
            list.m_rows.push_back(row);
        }
        list.SetFilter(QString());
        list.UpdateScrollBars(true);
    }
    // The visible rows by the owner's record, as the names in display order.
    QStringList Names()
    {
        QStringList names;
        for (int i = 0; i < list.GetRowCount(); ++i)
            names << QString::fromLatin1(static_cast<const Person*>(list.GetRow(i)->m_data)->mail).left(4);
        return names;
    }
    // Indexes of the visible rows whose m_checked is set, in display order.
    std::vector<int> Marked()
    {
        std::vector<int> rows;
        for (int i = 0; i < list.GetRowCount(); ++i)
        {
            if (list.GetRow(i)->m_checked)
                rows.push_back(i);
        }
        return rows;
    }
    QWidget* Widget() { return list.GetSafeHwnd(); }
    // Middle of a row in widget coordinates: row 2 unscrolled is y = 20 + 40 + 10 = 70. x = 200
    // falls in the e-mail column, which spans 158..378.
    QPoint RowPoint(int row)
    {
        return QPoint(200, 20 + 20 * row + 10 - list.ScrollBars().GetScrollPos(SB_VERT));
    }
    void Click(int row, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Widget(), button, keys, RowPoint(row));
    }
    // The header buttons are child widgets. Adding 8 to the widths on the left hits a button just
    // inside its left edge, away from the border a press would drag; column 2 gives x = 38 + 8 =
    // 46.
    void ClickHeader(int column)
    {
        int x = 0;
        for (int i = 0; i < column; ++i)
            x += list.GetColumnWidth(i);
        QWidget* header = Widget()->childAt(x + 8, 10);
        ASSERT_NE(header, nullptr);
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(8, 10));
    }
    // A vertical wheel event over row 1, sent straight to the widget: -120 scrolls one row down
    // and 120 one row up.
    void Wheel(int delta)
    {
        const QPointF at(RowPoint(1));
        QWheelEvent wheel(at, Widget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Widget(), &wheel);
    }
    // Current vertical scroll position in pixels.
    int V() { return list.ScrollBars().GetScrollPos(SB_VERT); }

    CListOwner owner;
    CKVList list;
};
} // namespace

TEST(ListRow, CellsAndFilterMatch)
{
    CKVListRow row;
    EXPECT_FALSE(row.MatchesFilter(QString())) << "a row without cells matches nothing";
    // Cells are keyed by column, so setting only cell 3 leaves the row with one cell.
    row.m_cells[3] = QStringLiteral("Abend");
    EXPECT_TRUE(row.GetCellText(1).isEmpty());
    EXPECT_EQ(row.m_cells.size(), 1u) << "reading a missing cell inserts none";
    EXPECT_TRUE(row.MatchesFilter(QStringLiteral("Ab")));
    EXPECT_TRUE(row.MatchesFilter(QStringLiteral("aB"))) << "letter case does not count";
    // The filter is a substring search: "end" is in "Abend", but "Abd" is not.
    EXPECT_FALSE(row.MatchesFilter(QStringLiteral("Abd")));
    EXPECT_TRUE(row.MatchesFilter(QStringLiteral("end")));
}

TEST_F(List, FilterKeepsMatchingRowsSortedAndTheMarking)
{
    AddPeople();
    // A new list sorts by column 0 (the icon numbers) ascending.
    EXPECT_EQ(Names(), QStringList({"ben@", "anna", "carl", "dora", "Aben", "emil"}));
    EXPECT_EQ(owner.Count(CKVList::NotifyMarking), 1);

    // Sorted by icon number, rows 0, 1 and 4 are ben, anna and Abend.
    list.GetRow(0)->m_checked = true; // ben
    list.GetRow(1)->m_checked = true; // anna
    list.GetRow(4)->m_checked = true; // Abend
    // "Ab" matches abbott's name and Abend; anna is hidden but keeps her mark, so the count
    // returns to 3 once the filter is cleared.
    list.SetFilter(QStringLiteral("Ab"));
    EXPECT_EQ(Names(), QStringList({"ben@", "Aben"})) << "ben@abbott matches in another letter case";
    EXPECT_EQ(list.GetCheckedCount(), 2) << "hidden rows keep their mark but are not counted";
    EXPECT_EQ(list.GetFilterText(), QStringLiteral("Ab"));
    EXPECT_EQ(owner.Count(CKVList::NotifyMarking), 2);

    list.SetFilter(QStringLiteral("nothing like it"));
    EXPECT_EQ(list.GetRowCount(), 0);
    list.SetFilter(QString());
    EXPECT_EQ(list.GetRowCount(), 6);
    EXPECT_EQ(list.GetCheckedCount(), 3);
}

TEST_F(List, HeaderClicksSortStablyByColumn)
{
    AddPeople();
    struct Step
    {
        int header;
        int sortColumn;
        bool ascending;
        QStringList names;
    };
    // Each step gives the header to click, then the sort column, direction and order expected
    // afterwards; a second click on the same header reverses the direction.
    const Step steps[] = {
        // The two Millers keep their stored order in both directions.
        {2, 2, true, {"Aben", "emil", "anna", "dora", "carl", "ben@"}},
        {2, 2, false, {"ben@", "carl", "anna", "dora", "emil", "Aben"}},
        {3, 3, true, {"Aben", "anna", "ben@", "carl", "dora", "emil"}},
        {3, 3, false, {"emil", "dora", "carl", "ben@", "anna", "Aben"}},
    };
    for (const Step& step : steps)
    {
        ClickHeader(step.header);
        EXPECT_EQ(list.GetSortColumn(), step.sortColumn);
        EXPECT_EQ(list.IsSortAscending(), step.ascending);
        EXPECT_EQ(Names(), step.names) << "after a click on column " << step.header;
    }
    // The sort column and direction hold across a filter.
    list.SetFilter(QStringLiteral("example.com"));
    // "example.com" keeps anna, emil and AbendPost, still in the descending e-mail order of the
    // last step.
    EXPECT_EQ(Names(), QStringList({"emil", "anna", "Aben"}));
    EXPECT_EQ(owner.Count(CKVList::NotifyMarking), 2) << "header clicks send nothing";
}

TEST_F(List, MouseMarkingFollowsTheModifierKeys)
{
    AddPeople();
    // Only the notifications sent by the clicks below are counted.
    owner.notes.clear();
    Click(2);
    EXPECT_EQ(Marked(), std::vector<int>({2}));
    Click(2);
    EXPECT_TRUE(Marked().empty()) << "a plain click on the only marked row unmarks it";
    Click(1);
    Click(3, Qt::ControlModifier);
    Click(4, Qt::ControlModifier);
    EXPECT_EQ(Marked(), std::vector<int>({1, 3, 4}));
    Click(3, Qt::ControlModifier);
    EXPECT_EQ(Marked(), std::vector<int>({1, 4}));
    Click(4);
    EXPECT_EQ(Marked(), std::vector<int>({4})) << "a plain click on one of several leaves just that one";
    Click(1, Qt::ShiftModifier);
    // Row 4 is the anchor from the last plain click, so Shift on row 1 marks 1..4.
    EXPECT_EQ(Marked(), std::vector<int>({1, 2, 3, 4})) << "shift marks from the anchor";

    Click(2, {}, Qt::RightButton);
    EXPECT_EQ(Marked(), std::vector<int>({1, 2, 3, 4})) << "a right click on a marked row keeps the marking";
    Click(5, {}, Qt::RightButton);
    EXPECT_EQ(Marked(), std::vector<int>({5}));
    EXPECT_EQ(owner.Count(CKVList::NotifyRightClick), 2);

    // y = 20 + 20 * 8 = 180 is in row 8, below the six rows.
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, QPoint(200, 20 + 20 * 8));
    EXPECT_TRUE(Marked().empty()) << "a click below the last row unmarks everything";
    Click(3, Qt::ShiftModifier);
    EXPECT_EQ(Marked(), std::vector<int>({0, 1, 2, 3})) << "shift after a click on no row starts at row 0";
    // Eight left clicks down to row 1 with Shift, two right clicks and two more left clicks make
    // 12 notifications.
    EXPECT_EQ(owner.Count(CKVList::NotifyMarking), 12) << "every mouse marking is reported";

    const auto right = std::find_if(owner.notes.begin(), owner.notes.end(),
                                    [](const auto& n) { return n.message == CKVList::NotifyRightClick; });
    // The right-click notification carries wParam 0, not a row index.
    EXPECT_EQ(right->wParam, 0u);
}

TEST_F(List, SweepingMarksTheRowsBetweenPressAndPointer)
{
    AddPeople();
    QTest::mousePress(Widget(), Qt::LeftButton, {}, RowPoint(1));
    QTest::mouseMove(Widget(), RowPoint(4));
    EXPECT_EQ(Marked(), std::vector<int>({1, 2, 3, 4}));
    QTest::mouseMove(Widget(), RowPoint(2));
    EXPECT_EQ(Marked(), std::vector<int>({1, 2})) << "moving back unmarks what the sweep left";
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, RowPoint(2));
    QTest::mouseMove(Widget(), RowPoint(5));
    EXPECT_EQ(Marked(), std::vector<int>({1, 2})) << "the sweep ends with the button";
}

TEST_F(List, DoubleClickAndCtrlAReachTheParent)
{
    AddPeople();
    owner.notes.clear();
    QTest::mouseDClick(Widget(), Qt::LeftButton, {}, RowPoint(3));
    ASSERT_EQ(owner.Count(CKVList::NotifyDoubleClick), 1);
    const auto it = std::find_if(owner.notes.begin(), owner.notes.end(),
                                 [](const auto& n) { return n.message == CKVList::NotifyDoubleClick; });
    // wParam is the visible row index and lParam the row itself.
    EXPECT_EQ(it->wParam, 3u);
    EXPECT_EQ(reinterpret_cast<CKVListRow*>(it->lParam), list.GetRow(3));

    owner.notes.clear();
    QTest::keyClick(Widget(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A marks all six rows with a single NotifyMarking.
    EXPECT_EQ(list.GetCheckedCount(), 6);
    EXPECT_EQ(owner.Count(CKVList::NotifyMarking), 1);
    list.SetAllChecked(false);
    QTest::keyClick(Widget(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(list.GetCheckedCount(), 0);
}

TEST_F(List, KeysWheelAndBarsScrollByRowsAndPages)
{
    AddNumbered(100);
    ASSERT_TRUE(list.ScrollBars().IsShown(SB_VERT));
    // The area is the client height less the 20-pixel header.
    const int area = list.GetListClientRect().Height() - 20;
    ASSERT_EQ(area / 20, 10) << "ten whole rows in view";
    Widget()->setFocus();
    // The view follows the current row: the first key makes the first row current, and a page
    // moves by the rows in view less one.
    QTest::keyClick(Widget(), Qt::Key_PageDown);
    EXPECT_EQ(list.GetCurrentRow(), 0);
    QTest::keyClick(Widget(), Qt::Key_PageDown);
    QTest::keyClick(Widget(), Qt::Key_PageDown);
    // Pages move by 10 - 1 = 9 rows: 0, then 9, then 18.
    EXPECT_EQ(list.GetCurrentRow(), 18);
    // Row 18's bottom edge is at 19 * 20 = 380 pixels, so the view scrolls until that edge meets
    // the bottom of the area.
    EXPECT_EQ(V(), 19 * 20 - area);
    QTest::keyClick(Widget(), Qt::Key_Up);
    EXPECT_EQ(V(), 19 * 20 - area) << "a row in view scrolls nothing";
    Wheel(-120);
    // One notch down scrolls one 20-pixel row; two notches up then end one row above the key
    // position.
    EXPECT_EQ(V(), 19 * 20 - area + 20);
    Wheel(120);
    Wheel(120);
    EXPECT_EQ(V(), 19 * 20 - area - 20);
    QTest::keyClick(Widget(), Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End scrolls until the bottom edge of row 99, at 2000 pixels, meets the bottom of the
    // area.
    EXPECT_EQ(V(), 100 * 20 - area);
    EXPECT_EQ(list.RowAtPoint(CPoint(RowPoint(99))), 99);
    QTest::keyClick(Widget(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(V(), 0);

    // The bar's own arrow reaches the list as SB_LINEDOWN.
    list.ScrollBars().Bar(SB_VERT)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One line step scrolls one 20-pixel row.
    EXPECT_EQ(V(), 20);

    // With two whole rows in view a page is one row.
    list.MoveWindow(0, 0, 480, 20 + 2 * 20 + 5);
    QTest::keyClick(Widget(), Qt::Key_Home);
    QTest::keyClick(Widget(), Qt::Key_PageDown);
    EXPECT_EQ(list.GetCurrentRow(), 1);
}

// The rows answer to the keys as a list of the desktop does: the arrows, Home, End and the page
// keys move the current row and mark it alone, Shift stretches the marking from the anchor,
// Ctrl moves without marking and Ctrl+Space marks or unmarks; Enter opens the current row as a
// double click does, and a screen reader hears the current row focused by its first text.
TEST_F(List, KeysMoveTheCurrentRowAndMarkAsAListDoes)
{
    AddPeople();
    ASSERT_EQ(Names(), QStringList({"ben@", "anna", "carl", "dora", "Aben", "emil"}));
    Widget()->setFocus();
    ASSERT_TRUE(Widget()->hasFocus());
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int current;
        std::vector<int> marked;
    };
    // Three Downs make row 2 current and the anchor. The Shift steps then mark 2..3, 2, and 1..2
    // from it, Ctrl steps move without changing the marks, and Shift+PageUp from row 5 marks 0..5.
    const Step steps[] = {
        {Qt::Key_Down, {}, 0, {0}},
        {Qt::Key_Down, {}, 1, {1}},
        {Qt::Key_Down, {}, 2, {2}},
        {Qt::Key_Down, Qt::ShiftModifier, 3, {2, 3}},
        {Qt::Key_Up, Qt::ShiftModifier, 2, {2}},
        {Qt::Key_Up, Qt::ShiftModifier, 1, {1, 2}},
        {Qt::Key_Down, Qt::ControlModifier, 2, {1, 2}},
        {Qt::Key_Down, Qt::ControlModifier, 3, {1, 2}},
        {Qt::Key_Space, Qt::ControlModifier, 3, {1, 2, 3}},
        {Qt::Key_Space, Qt::ControlModifier, 3, {1, 2}},
        {Qt::Key_End, {}, 5, {5}},
        {Qt::Key_Up, {}, 4, {4}},
        {Qt::Key_Home, {}, 0, {0}},
        {Qt::Key_Up, {}, 0, {0}},
        {Qt::Key_PageDown, {}, 5, {5}},
        {Qt::Key_PageUp, Qt::ShiftModifier, 0, {0, 1, 2, 3, 4, 5}},
        {Qt::Key_Down, {}, 1, {1}},
    };
    for (const Step& step : steps)
    {
        QTest::keyClick(Widget(), step.key, step.modifiers);
        SCOPED_TRACE(QKeySequence(int(step.key) | int(step.modifiers)).toString().toStdString());
        EXPECT_EQ(list.GetCurrentRow(), step.current);
        EXPECT_EQ(Marked(), step.marked);
    }

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Widget());
    QAccessibleInterface* focused = table->focusChild();
    ASSERT_NE(focused, nullptr);
    // Row 1 is anna, whose name is Miller.
    EXPECT_EQ(focused->text(QAccessible::Name), "Miller") << "the current row by its first text";
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().selected);
    EXPECT_EQ(focused->tableCellInterface()->rowIndex(), 1);

    owner.notes.clear();
    QTest::keyClick(Widget(), Qt::Key_Return);
    ASSERT_EQ(owner.Count(CKVList::NotifyDoubleClick), 1);
    // Return reports the current row, 1, as a double click does.
    EXPECT_EQ(owner.notes.front().wParam, 1u);
    EXPECT_EQ(reinterpret_cast<CKVListRow*>(owner.notes.front().lParam), list.GetRow(1));

    // A click makes its row current, and the keys go on from there.
    Click(4);
    QTest::keyClick(Widget(), Qt::Key_Up);
    EXPECT_EQ(list.GetCurrentRow(), 3);
    EXPECT_EQ(Marked(), std::vector<int>({3}));
}

// Rows sort as the person's language sorts, a capital beside its small letter.
TEST_F(List, RowsSortAsThePersonsLanguageSorts)
{
    const struct
    {
        const char* locale;
        QStringList names;
    } cases[] = {
        {"en_GB", {"abbott", "Abend", "Åsa", "Miller", "Zoe"}},
        {"sv_SE", {"abbott", "Abend", "Miller", "Zoe", "Åsa"}},
    };
    // The default locale is saved and restored after the loop so later tests sort as before.
    const QLocale before;
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.locale);
        QLocale::setDefault(QLocale(QLatin1String(test.locale)));
        // Each case refills the list from scratch under its own locale.
        list.DeleteAllRows();
        for (const QString& name : QStringList{"Zoe", "Åsa", "Miller", "Abend", "abbott"})
        {
            auto* row = new CKVListRow;
            row->m_cells[2] = name;
            list.m_rows.push_back(row);
        }
        list.SetFilter(QString());
        list.SortByColumn(2, true);
        QStringList names;
        for (int i = 0; i < list.GetRowCount(); ++i)
            names << list.GetRow(i)->CellText(2);
        // en_GB puts Åsa among the A names; sv_SE puts it after Zoe.
        EXPECT_EQ(names, test.names);
    }
    QLocale::setDefault(before);
}

TEST_F(List, ColumnBordersDragWithinLimits)
{
    AddPeople();
    const int nameRight = 19 + 19 + 120;
    // Pressing at x = 159, just right of the name column's border at 158, and dragging 30 pixels
    // widens the column from 120 to 150.
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(nameRight + 1, 30));
    QTest::mouseMove(Widget(), QPoint(nameRight + 31, 30));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(nameRight + 31, 30));
    EXPECT_EQ(list.GetColumnWidth(2), 150);
    EXPECT_TRUE(Marked().empty()) << "a border drag marks nothing";

    // The border is now at 38 + 150 = 188; dragging it far left stops at a width of 20.
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(nameRight + 30, 30));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(nameRight - 200, 30));
    EXPECT_EQ(list.GetColumnWidth(2), 20);

    // The icon and check columns keep their width: a press there marks a row instead.
    QTest::mousePress(Widget(), Qt::LeftButton, {}, QPoint(19, 30));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_EQ(list.GetColumnWidth(0), 19);
    EXPECT_EQ(list.GetColumnWidth(1), 19);
    EXPECT_EQ(Marked(), std::vector<int>({0}));
}

// The border is dragged where a person takes it: in the header row, whose buttons otherwise take
// a press as a click that sorts.
TEST_F(List, ColumnBordersDragInTheHeaderRowWithoutSorting)
{
    AddPeople();
    const int sortColumn = list.GetSortColumn();
    ASSERT_NE(sortColumn, 2);
    const int nameRight = 19 + 19 + 120;
    QWidget* nameHeader = Widget()->childAt(QPoint(nameRight - 10, 10));
    ASSERT_NE(nameHeader, nullptr);
    ASSERT_NE(nameHeader, Widget());
    // One pixel inside the name header's right edge, at x = 157 in the list.
    const QPoint edge = nameHeader->mapFrom(Widget(), QPoint(nameRight - 1, 10));
    QTest::mouseMove(nameHeader, edge);
    EXPECT_EQ(nameHeader->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(nameHeader, Qt::LeftButton, {}, edge);
    // Dragging from 157 to 237 adds 80 pixels, so the width becomes 120 + 80 = 200.
    QTest::mouseMove(Widget(), QPoint(nameRight + 79, 10));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(nameRight + 79, 10));
    EXPECT_EQ(list.GetColumnWidth(2), 200);
    EXPECT_EQ(list.GetSortColumn(), sortColumn) << "a border drag sorts nothing";

    // Away from the edge the header is a button that sorts.
    const QPoint middle = nameHeader->mapFrom(Widget(), QPoint(60, 10));
    QTest::mouseMove(nameHeader, middle);
    EXPECT_EQ(nameHeader->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(nameHeader, Qt::LeftButton, {}, middle);
    EXPECT_EQ(list.GetColumnWidth(2), 200);
    EXPECT_EQ(list.GetSortColumn(), 2);
}

TEST_F(List, RowsPaintTheirMarkingCellsAndFrames)
{
    AddPeople();
    // Sorted by name, row 0 is Abend, row 1 Keller and row 2 anna.
    ClickHeader(2);
    list.GetRow(1)->m_checked = true;
    // Focus is cleared first to get the colors of a list without focus.
    Widget()->clearFocus();
    QImage image = Grab(list);
    // Row 1 (Keller, odd, marked, no focus) in the sort column and outside it.
    EXPECT_EQ(image.pixel(300, RowPoint(1).y()), QRgb(0xFFB4BFD0));
    EXPECT_EQ(image.pixel(40 + 110, RowPoint(1).y() + 8), QRgb(0xFFA2AEC1));
    EXPECT_EQ(image.pixel(300, RowPoint(2).y()), QRgb(0xFFFFFFFF));
    EXPECT_EQ(image.pixel(300, RowPoint(9).y()), QRgb(0xFFF1F3F6)) << "stripes go on below the rows";
    // Check column: Abend's "0" shows no box, anna's "1" the ticked frame.
    const QImage check(QStringLiteral(":/images/308.png"));
    // x = 28 is the middle of the 19-pixel check column and matches frame 1 of picture 308.
    EXPECT_EQ(image.pixel(19 + 9, RowPoint(2).y()), check.pixel(19 + 9, 10));
    EXPECT_EQ(image.pixel(19 + 9, RowPoint(0).y()), QRgb(0xFFFFFFFF));
    // Icon column: Keller's "9" draws nothing, anna's "1" draws frame 1.
    EXPECT_EQ(image.pixel(9, RowPoint(1).y()), QRgb(0xFFB4BFD0));
    const QImage icons(QStringLiteral(":/images/307.png"));
    EXPECT_EQ(image.pixel(9, RowPoint(2).y()), icons.pixel(19 + 9, 10));

    Widget()->setFocus();
    image = Grab(list);
    EXPECT_EQ(image.pixel(300, RowPoint(1).y()), QRgb(0xFF828D9E)) << "marked rows darken with the focus";
    SaveControlArtifact(list, "list.png");
}

TEST_F(List, ToolTipsShowTheCellUnderThePoint)
{
    AddPeople();
    // A text the cell cuts shows whole; only one longer than any screen is cut.
    const QString reason =
        QStringLiteral("Failed: Returned by the receiving server: 550 5.1.1 <ann@one.test>: "
                       "Recipient address rejected: User unknown in local recipient table");
    list.GetRow(0)->m_cells[3] = reason;
    CRect rect;
    const INT_PTR id = list.OnToolHitTest(CPoint(200, 30), &rect);
    ASSERT_NE(id, -1);
    // Point 200,30 is row 0 in the e-mail column, whose cell spans x 158..378 and y 20..40.
    EXPECT_EQ(rect, CRect(158, 20, 378, 40));
    EXPECT_EQ(list.GetToolTipText(id), reason);
    list.GetRow(0)->m_cells[3] = QString(1000, QLatin1Char('m'));
    // The tip text is capped at 300 characters.
    EXPECT_EQ(list.GetToolTipText(id), QString(300, QLatin1Char('m')));
    EXPECT_EQ(list.OnToolHitTest(CPoint(200, 10), &rect), -1) << "the header strip";
    // The columns end at 19 + 19 + 120 + 220 = 378.
    EXPECT_EQ(list.OnToolHitTest(CPoint(460, 30), &rect), -1) << "right of the last column";
    // The six rows end at y = 140; y = 160 is below them.
    EXPECT_EQ(list.OnToolHitTest(CPoint(200, 20 + 20 * 7), &rect), -1) << "below the last row";
}

TEST_F(List, HundredThousandRowsKeepOrderAndMarkingThroughSortAndFilter)
{
    AddNumbered(100000);
    // Every thousandth row is marked: 100 rows, from r000000 to r099000.
    for (int i = 0; i < list.GetRowCount(); i += 1000)
        list.GetRow(i)->m_checked = true;
    ClickHeader(2);
    // The second click on the same header reverses the order, so r099999 comes first.
    ClickHeader(2);
    ASSERT_EQ(list.GetRowCount(), 100000);
    EXPECT_EQ(list.GetRow(0)->GetCellText(2), QStringLiteral("r099999"));
    EXPECT_EQ(list.GetCheckedCount(), 100);
    list.SetFilter(QStringLiteral("r099"));
    // "r099" keeps r099000..r099999, and in descending order r099000 is last; it is the only
    // marked row among them.
    EXPECT_EQ(list.GetRowCount(), 1000);
    EXPECT_EQ(list.GetRow(999)->GetCellText(2), QStringLiteral("r099000"));
    EXPECT_TRUE(list.GetRow(999)->m_checked);
    EXPECT_EQ(list.GetCheckedCount(), 1);
    list.SetFilter(QString());
    list.UpdateScrollBars(true);
    QTest::keyClick(Widget(), Qt::Key_End, Qt::ControlModifier);
    // Rows span 2,000,000 pixels, so positions must go beyond 65535.
    EXPECT_EQ(V(), 100000 * 20 - (list.GetListClientRect().Height() - 20)) << "beyond 16 bits of position";
    EXPECT_EQ(list.RowAtPoint(CPoint(RowPoint(99999))), 99999);
    list.ScrollBars().Bar(SB_VERT)->setSliderPosition(1500000);
    EXPECT_EQ(V(), 1500000) << "dragging the thumb past 65535 pixels";
    EXPECT_FALSE(Grab(list).isNull());
}

TEST_F(List, LeftAndRightScrollTheColumnsWithTheirHeaders)
{
    // The extra 300-pixel column makes the columns 678 pixels wide, wider than the client area.
    list.AddColumn(QStringLiteral("City"), 300);
    AddPeople();
    ASSERT_TRUE(list.ScrollBars().IsShown(SB_HORZ));
    const int width = list.GetListClientRect().Width();
    Widget()->setFocus();
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(Widget(), Qt::Key_Right);
    // Twenty Right presses reach the end of the scroll range, 678 less the client width.
    EXPECT_EQ(list.ScrollBars().GetScrollPos(SB_HORZ), 678 - width);
    EXPECT_EQ(V(), 0) << "the rows in view stay";
    QWidget* last = Widget()->childAt(width - 10, 10);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->geometry().right() + 1, width) << "the last header ends at the right edge";
    CRect rect;
    EXPECT_NE(list.OnToolHitTest(CPoint(width - 10, 30), &rect), -1);
    // The hit rectangle of the last column is cut at the client's right edge.
    EXPECT_EQ(rect.right, width);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(Widget(), Qt::Key_Left);
    EXPECT_EQ(list.ScrollBars().GetScrollPos(SB_HORZ), 0);
    // Scrolled back to 0, the first header starts at x = 0 again.
    EXPECT_EQ(Widget()->childAt(5, 10)->geometry().left(), 0);
}
