/*
 * Exercises the toolbar base class through a test toolbar whose items a callback adds during
 * WM_CREATE. The toolbar sits inside a shown 600-by-200 main window that answers command updates
 * from a table and records the commands it receives. Each test calls CreateToolbar, which stores
 * the fill callback before Create so that OnCreate can run it and then lay out the current set.
 * The test then checks item places, visibility, focus, tooltips, recorded commands and update
 * requests. Button pictures are strips drawn at run time and registered, together with a
 * tab-separated string table, in the resource module that SetUp loads.
 */
#include "controls/ToolbarBase.h"
#include "ControlTestSupport.h"
#include "controls/CommandIds.h"
#include "controls/ToolbarLabel.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ComboBox.h"
#include "support/CaseBound.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/WindowWait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace
{
// Image resource ids for the drawn strips; the trailing figures are each strip's width by height
// in pixels, and a button laid out from one is as wide as its strip and 24 high.
constexpr UINT Narrow = 901; // 12 x 96
constexpr UINT Square = 902; // 24 x 96
constexpr UINT Wide = 903;   // 36 x 96
constexpr UINT IconId = 904; // 20 x 96
// The real command ids, so the string table and the main window's update handlers can match them.
constexpr UINT CutId = ID_EDIT_CUT;
constexpr UINT CopyId = ID_EDIT_COPY;
constexpr UINT HelpId = ID_LAYOUT_HELP;
// LongTipId has a 100-character string in the table and NoTipId has none, which lets the tooltip
// tests check both the cut and the empty case.
constexpr UINT LongTipId = 32790;
constexpr UINT NoTipId = 32791;

// A picture strip in the look of the program's buttons: a face per state with a glyph on it.
QImage MakeButtonStrip(int width, const QString& glyph)
{
    // Frame index picks the face and border; the tests read faces[2] back as the checked look and
    // faces[3] as the disabled look.
    static const QColor faces[4] = {QColor(0xDD, 0xE3, 0xEA), QColor(0xC6, 0xDE, 0xF6),
                                    QColor(0xBF, 0xD3, 0xE8), QColor(0xF2, 0xF2, 0xF2)};
    static const QColor borders[4] = {QColor(0x8E, 0x9B, 0xAA), QColor(0x3A, 0x7D, 0xB5),
                                      QColor(0x28, 0x5F, 0x8F), QColor(0xC4, 0xC4, 0xC4)};
    // Four 24-pixel frames stacked vertically give the 96-pixel height; frame n covers rows 24n to
    // 24n+23, so the frame for a state is found by its index alone.
    QImage strip(width, 96, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int frame = 0; frame < 4; ++frame)
    {
        const QRect r(0, frame * 24, width, 24);
        // The face is inset by one pixel so the border drawn next stays visible around it; pixel
        // (3, 12) of a grabbed button therefore lands on the face colour.
        painter.fillRect(r.adjusted(1, 1, -1, -1), faces[frame]);
        painter.setPen(borders[frame]);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        // Only the last frame gets the grey glyph, matching its grey face and border.
        painter.setPen(frame == 3 ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x20, 0x30, 0x40));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(r, Qt::AlignCenter, glyph);
    }
    return strip;
}

// A main window whose update handlers answer from a table and that records its commands.
class CMainWindow : public CCommandRecorder
{
public:
    // Update state for one command id; a missing id reads as enabled and unchecked because
    // operator[] inserts a default State.
    struct State
    {
        bool enabled = true;
        int checked = 0;
    };
    // Keyed by command id and filled by each test before it sends UM_IDLE.
    std::map<UINT, State> states;
    // Each id in the order the update handler was asked for it, so a test can check both which
    // buttons took part in an update and in what order.
    std::vector<UINT> updates;

protected:
    // Only CutId and CopyId get update handlers; other ids fall through to the base map, so their
    // buttons are never told to change state.
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnUpdateCommand(CutId, &CMainWindow::OnUpdate),
            OnUpdateCommand(CopyId, &CMainWindow::OnUpdate),
        };
        static const MessageMap map{CWnd::GetMessageMap(), entries};
        return &map;
    }
    void OnUpdate(CCmdUI* cmdUI)
    {
        updates.push_back(cmdUI->m_nID);
        // The state is copied out before Enable and SetCheck so the handler's answer depends only
        // on the table at this moment.
        const State state = states[cmdUI->m_nID];
        cmdUI->Enable(state.enabled);
        cmdUI->SetCheck(state.checked);
    }
};

// A toolbar filled in WM_CREATE, as every derived toolbar is.
class CTestToolbar : public CToolbarBase
{
public:
    // Runs inside OnCreate, so items added here exist before the first layout; an empty function
    // leaves the toolbar without items.
    std::function<void(CTestToolbar&)> fill;
    // Puts an already built item straight into the item table, for spacers, text fields and combo
    // boxes that have no Add helper.
    void Append(CToolbarItem item) { m_items.push_back(std::move(item)); }

protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnMessage(WM_CREATE, &CTestToolbar::OnCreate),
        };
        static const MessageMap map{CToolbarBase::GetMessageMap(), entries};
        return &map;
    }
    // Filling then showing in this order matters: ShowCurrentSet positions only items already in
    // m_items.
    LRESULT OnCreate(WPARAM, LPARAM)
    {
        if (fill)
            fill(*this);
        ShowCurrentSet();
        return 0;
    }
};

// Each test gets a fresh resource module, main window and toolbar, because the fixture is rebuilt
// for every TEST_F.
class Toolbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A built-in image from the Qt resource system is copied into the test module so the
        // toolbar can find it under the same relative path.
        QFile builtIn(QStringLiteral(":/images/139.png"));
        ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
        resources.AddFile(QStringLiteral("images/139.png"), builtIn.readAll());
        resources.AddImage(Narrow, MakeButtonStrip(12, QStringLiteral("|")), "PNG");
        resources.AddImage(Square, MakeButtonStrip(24, QStringLiteral("B")), "PNG");
        resources.AddImage(Wide, MakeButtonStrip(36, QStringLiteral("?")), "PNG");
        resources.AddImage(IconId, MakeButtonStrip(20, QStringLiteral("@")), "PNG");
        // Each line is an id, a tab and a text; the %1 entry becomes 100 'x' characters, longer
        // than any tooltip buffer.
        resources.AddFile(QStringLiteral("strings/toolbar.txt"),
                          QStringLiteral("32786\tBold\n32783\tHelp\n57634\tCopy\n32790\t%1\n")
                              .arg(QString(100, QLatin1Char('x')))
                              .toUtf8());
        // Load must follow every Add call; a test that adds more entries later has to call Load
        // again.
        ASSERT_TRUE(resources.Load());
        // The main window is created shown before any toolbar so that children laid out inside it
        // have real screen geometry.
        ASSERT_TRUE(mainWnd.CreateShown(600, 200));
        // Commands and updates from the toolbar reach the main window through this pointer;
        // TearDown clears it so that no later test can reach a destroyed window.
        AfxSetMainWnd(&mainWnd);
    }
    void TearDown() override { AfxSetMainWnd(nullptr); }

    // The callback is stored first because Create sends WM_CREATE synchronously, and OnCreate
    // reads fill then.
    void CreateToolbar(int width, std::function<void(CTestToolbar&)> fill)
    {
        toolbar.fill = std::move(fill);
        // Every toolbar here is 56 pixels high, enough for two rows, and has control id 100.
        ASSERT_TRUE(toolbar.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                   CRect(0, 0, width, 56), &mainWnd, 100));
    }
    // Window rects are in screen coordinates, so converting to the toolbar's client space makes
    // expected places independent of where the main window appears.
    CRect PlaceOf(std::size_t index) const
    {
        CRect rect;
        toolbar.GetItems()[index].window->GetWindowRect(&rect);
        toolbar.ScreenToClient(&rect);
        return rect;
    }
    bool Shown(std::size_t index) const { return toolbar.GetItems()[index].window->IsWindowVisible(); }
    // Opens the "More" menu, chooses its entry by the keys and answers the texts it offered.
    QStringList ChooseFromMoreMenu(int entry)
    {
        // Filled by the timer callback and returned after Click, so its contents are complete only
        // if Click does not return before the menu has been handled.
        QStringList offered;
        // The zero-delay timer is queued before the click so that it fires from the event loop
        // running while the menu is open, polls for the popup and then answers it by keyboard.
        QTimer::singleShot(
            0,
            [&]
            {
                QMenu* menu = nullptr;
                EXPECT_TRUE(WaitFor(
                    [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
                if (!menu)
                    return;
                for (QAction* action : menu->actions())
                    offered << action->text();
                // An entry index past the end gives a null action, so Return then picks nothing.
                menu->setActiveAction(menu->actions().value(entry));
                QTest::keyClick(menu, Qt::Key_Return);
            });
        // Click is the last step; the lambda captures offered by reference, so it must have run
        // before this function returns.
        toolbar.GetMoreButton()->Click();
        return offered;
    }

    // Declared in this order so the toolbar is destroyed first, then its parent window, then the
    // resources both of them used.
    ScopedResourceModule resources;
    CMainWindow mainWnd;
    CTestToolbar toolbar;
};
} // namespace

// With the toolbar 400 wide and a 5-pixel margin on each side, row 0 runs from x 5 to 395 and from
// y 1 to 25, and row 1 starts at y 32.
TEST_F(Toolbar, RowsPlaceLeftItemsFromTheLeftAndRightItemsAgainstTheRightEdge)
{
    CWnd* field = nullptr;
    CreateToolbar(400,
                  [&](CTestToolbar& t)
                  {
                      // As these tests use AddButton, the numbers after the command id are the
                      // set, the row, whether idle updates reach the button, and whether it
                      // belongs to the right-hand group.
                      t.AddButton(Square, CutId, 0, 0, 0, 0);
                      // An item without a window acts as a gap: the next button starts at 42, 13
                      // pixels after the first ends at 29.
                      t.Append(CToolbarItem{0, 0, 0, nullptr, 0, 0, 0, 0});
                      t.AddButton(Narrow, CopyId, 0, 0, 0, 0);
                      t.Append(CToolbarItem{0, 1, 0, nullptr, 0, 0, 0, 0});
                      t.AddButton(Narrow, 0, 0, 0, 0, 1);
                      t.AddButton(Wide, HelpId, 0, 0, 0, 1);
                      // A field in row 1 stretched to the right margin, two pixels down.
                      auto edit = std::make_unique<CWnd>();
                      // Created 200 by 120, but the layout gives it the row's full width and a
                      // height of 20, so the test checks that the toolbar sets the size.
                      edit->Create(QString(), QString(), WS_CHILD, CRect(0, 0, 200, 120), &t, 50000);
                      field = edit.get();
                      t.Append(CToolbarItem{0, 0, 1, std::move(edit), 0, 20, 0, 2});
                  });
    struct Case
    {
        std::size_t index;
        CRect place;
    };
    // Indices 1 and 3 are windowless items with nothing to place, so only the five windows are
    // checked.
    const Case cases[] = {
        {0, CRect(5, 1, 29, 25)},
        {2, CRect(42, 1, 54, 25)},
        // Right group: separator 10, then 12 and 36 with a gap before each: 64 wide.
        {4, CRect(341, 1, 353, 25)},
        {5, CRect(356, 1, 392, 25)},
        {6, CRect(5, 34, 395, 54)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(PlaceOf(c.index), c.place);
        EXPECT_TRUE(Shown(c.index));
    }
    // A row-1 item makes the height cover both rows, 56, the same as the window.
    EXPECT_EQ(toolbar.CalcHeight(), 56);
    EXPECT_NE(field, nullptr);
}

// Items that do not fit hide, in the order they stand, behind the "More" button at the end of the
// first row that is too short; its menu presses the button chosen, and the toolbar shows whole
// again when it is wide enough.
TEST_F(Toolbar, ItemsThatDoNotFitGoBehindTheMoreButton)
{
    // Kept only so the fill callback's returned pointers have somewhere to go; the checks below go
    // through the item table.
    std::vector<CKVImageButton*> buttons;
    CreateToolbar(100,
                  [&](CTestToolbar& t)
                  {
                      buttons.push_back(t.AddButton(Wide, CutId, 0, 0, 0, 0));
                      buttons.push_back(t.AddButton(Wide, CopyId, 0, 0, 0, 0));
                      buttons.push_back(t.AddButton(Wide, HelpId, 0, 0, 0, 1));
                      buttons.push_back(t.AddButton(Square, 0, 0, 0, 0, 1));
                  });
    CKVImageButton* more = toolbar.GetMoreButton();
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->IsWindowVisible());
    CRect place;
    more->GetWindowRect(&place);
    toolbar.ScreenToClient(&place);
    // The first wide button covers 5 to 41, and the More button is pushed against the right margin
    // at 100 minus 5, not placed after the last visible item.
    EXPECT_EQ(place.right, 95) << "at the right margin";
    EXPECT_TRUE(Shown(0));
    const std::vector<CToolbarItem*>& hidden = toolbar.GetHiddenItems();
    ASSERT_EQ(hidden.size(), 3u);
    // Pointer identity checks that the hidden list points into the item table itself, in table
    // order, rather than at copies.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(hidden[i], &toolbar.GetItems()[i + 1]) << "in the order they stand";
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_FALSE(Shown(i)) << i;

    // The menu offers the hidden commands, the divider left out, and the choice is pressed.
    const QStringList offered = ChooseFromMoreMenu(1);
    // The id-0 narrow button is hidden but has no entry, so entry 1 is Help and choosing it must
    // record HelpId with lParam 0.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Copy"), QStringLiteral("Help")}));
    ASSERT_FALSE(mainWnd.commands.empty());
    EXPECT_EQ(mainWnd.commands.back(), (std::pair<WPARAM, LPARAM>(HelpId, 0)));

    // Widening to 400 reruns the layout; all four buttons fit, so the hidden list empties and the
    // More button goes away.
    toolbar.MoveWindow(0, 0, 400, 56);
    EXPECT_TRUE(toolbar.GetHiddenItems().empty());
    EXPECT_FALSE(more->IsWindowVisible());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Shown(i)) << i;
}

// The keys reach every button: Left and Right go along the toolbar and round its ends, Home and
// End to the first and last, Space presses the button with the focus, and a click leaves the
// focus where it was.
TEST_F(Toolbar, ArrowsGoAlongTheButtonsAndSpacePressesOne)
{
    std::vector<CKVImageButton*> buttons;
    CreateToolbar(400,
                  [&](CTestToolbar& t)
                  {
                      buttons.push_back(t.AddButton(Square, CutId, 0, 0, 0, 0));
                      t.AddButton(Narrow, 0, 0, 0, 0, 0);
                      buttons.push_back(t.AddButton(Square, CopyId, 0, 0, 0, 0));
                      buttons.push_back(t.AddButton(Wide, HelpId, 0, 0, 0, 1));
                  });
    // Key clicks go to the focus widget, which only tracks focus while the main window is active.
    mainWnd.GetSafeHwnd()->activateWindow();
    ASSERT_TRUE(WaitForActive(mainWnd.GetSafeHwnd()));
    // The divider between Cut and Copy is not kept in buttons, so the expected indices below show
    // that the arrows skip it.
    buttons[0]->GetSafeHwnd()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return buttons[0]->GetSafeHwnd()->hasFocus(); }));
    struct Step
    {
        Qt::Key key;
        std::size_t lands;
    };
    // From the Cut button: Right reaches Copy, then Help in the right group, then wraps to Cut;
    // Left from Cut wraps back to Help.
    const Step steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 0},
                          {Qt::Key_Left, 2},  {Qt::Key_Home, 0},  {Qt::Key_End, 2}};
    for (const Step& step : steps)
    {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_TRUE(buttons[step.lands]->GetSafeHwnd()->hasFocus()) << step.key << " to " << step.lands;
    }
    const std::size_t before = mainWnd.commands.size();
    // Focus is on Help after End, so Space must add exactly one command, HelpId.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(mainWnd.commands.size(), before + 1);
    EXPECT_EQ(mainWnd.commands.back(), (std::pair<WPARAM, LPARAM>(HelpId, 0)));

    // Clicking the Cut button while Help has the focus must not move the focus, because the
    // buttons take no click focus.
    QTest::mouseClick(buttons[0]->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(buttons[2]->GetSafeHwnd()->hasFocus()) << "the click took the focus";
    EXPECT_EQ(buttons[0]->GetSafeHwnd()->focusPolicy() & Qt::ClickFocus, 0);
}

// Left and Right go along the toolbar from its text field as from its buttons, until the person
// types into the field: then they move the caret, until Escape or Enter ends the typing or the
// focus leaves the field.
TEST_F(Toolbar, ArrowsGoPastATextFieldUntilItIsTypedIn)
{
    std::vector<CKVImageButton*> buttons;
    QLineEdit* field = nullptr;
    CreateToolbar(400,
                  [&](CTestToolbar& t)
                  {
                      buttons.push_back(t.AddButton(Square, CutId, 0, 0, 0, 0));
                      CToolbarItem item =
                          CToolbarLabel::MakeField(&t, 4711, nullptr, 120, 0, QStringLiteral("Find"));
                      field = qobject_cast<QLineEdit*>(item.window->GetSafeHwnd());
                      t.Append(std::move(item));
                      buttons.push_back(t.AddButton(Square, CopyId, 0, 0, 0, 0));
                  });
    ASSERT_NE(field, nullptr);
    mainWnd.GetSafeHwnd()->activateWindow();
    ASSERT_TRUE(WaitForActive(mainWnd.GetSafeHwnd()));
    buttons[0]->GetSafeHwnd()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return buttons[0]->GetSafeHwnd()->hasFocus(); }));
    // Sends each key to whatever has the focus now, so a step that moves the focus wrongly shows
    // up in the checks that follow.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    press(Qt::Key_Right);
    ASSERT_TRUE(field->hasFocus()) << "Right from the button to the field";
    press(Qt::Key_Right);
    EXPECT_TRUE(buttons[1]->GetSafeHwnd()->hasFocus()) << "Right past the field nobody typed in";
    press(Qt::Key_Left);
    ASSERT_TRUE(field->hasFocus());

    // Typing marks the field as being edited; from then on the arrows belong to the text.
    QTest::keyClicks(field, QStringLiteral("abc"));
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_TRUE(field->hasFocus()) << "the arrows are the text's while it is typed";
    // After typing "abc" the caret sits at 3, and two Left presses bring it to 1.
    EXPECT_EQ(field->cursorPosition(), 1);
    // Escape ends the editing state but keeps the text, so the next Left leaves the field.
    press(Qt::Key_Escape);
    press(Qt::Key_Left);
    EXPECT_TRUE(buttons[0]->GetSafeHwnd()->hasFocus()) << "Escape ended the typing";

    press(Qt::Key_Right);
    ASSERT_TRUE(field->hasFocus());
    // Reaching the field again with the arrow finds text already there, yet Right still passes
    // through it: only typing since the focus arrived counts.
    EXPECT_EQ(field->text(), QStringLiteral("abc")) << "a text the field holds is no typing";
    press(Qt::Key_Right);
    EXPECT_TRUE(buttons[1]->GetSafeHwnd()->hasFocus());
}

// Tab reaches the toolbar as one stop, as it does a tab strip: it lands on the first button, the
// arrows move along, and Tab from there and back again lands on the button the arrows reached. A
// button greyed meanwhile hands the stop on.
TEST_F(Toolbar, TabReachesTheToolbarOnceAtTheLastButtonUsed)
{
    // Parented to the main window, so Qt owns these two fields and deletes them with it.
    auto* before = new QLineEdit(mainWnd.GetSafeHwnd());
    std::vector<CKVImageButton*> buttons;
    CreateToolbar(400,
                  [&](CTestToolbar& t)
                  {
                      // Cut and Copy take idle updates, so the later UM_IDLE can grey Copy through
                      // the state table.
                      buttons.push_back(t.AddButton(Square, CutId, 0, 0, 1, 0));
                      buttons.push_back(t.AddButton(Square, CopyId, 0, 0, 1, 0));
                      buttons.push_back(t.AddButton(Wide, HelpId, 0, 0, 0, 1));
                  });
    auto* after = new QLineEdit(mainWnd.GetSafeHwnd());
    before->setGeometry(0, 100, 80, 20);
    after->setGeometry(100, 100, 80, 20);
    before->show();
    after->show();
    mainWnd.GetSafeHwnd()->activateWindow();
    ASSERT_TRUE(WaitForActive(mainWnd.GetSafeHwnd()));
    before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return before->hasFocus(); }));
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    { QTest::keyClick(QApplication::focusWidget(), key, modifiers); };
    const auto focused = [&](QWidget* widget) { return QApplication::focusWidget() == widget; };

    press(Qt::Key_Tab);
    EXPECT_TRUE(focused(buttons[0]->GetSafeHwnd())) << "the first button";
    press(Qt::Key_Right);
    EXPECT_TRUE(focused(buttons[1]->GetSafeHwnd()));
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused(after)) << "one stop for the whole toolbar";
    // Shift+Tab from the field after the toolbar returns to Copy, the button the arrows last
    // reached, rather than to the first button.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(focused(buttons[1]->GetSafeHwnd())) << "back on the button last used";
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(focused(before));

    mainWnd.states[CopyId].enabled = false;
    // lParam 0 is the first pass of an idle period, the only one that updates, so Copy is greyed
    // before the next Tab.
    toolbar.SendMessage(UM_IDLE, 0, 0);
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused(buttons[0]->GetSafeHwnd())) << "a greyed button is no stop";
}

// A box the width leaves out is one entry of the "More" menu, which opens the box's own list; an
// entry chosen there is the box's choice.
TEST_F(Toolbar, TheMoreMenuOpensAHiddenBox)
{
    // With the toolbar 100 wide only the wide Cut button fits, so the combo box becomes the single
    // hidden item.
    CComboBox* box = nullptr;
    CreateToolbar(100,
                  [&](CTestToolbar& t)
                  {
                      t.AddButton(Wide, CutId, 0, 0, 0, 0);
                      auto list = std::make_unique<CComboBox>();
                      // Its control id is ID_EDIT_COPY, so the menu names the box with the string
                      // table's text for that id.
                      list->Create(QString(), QString(), WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 120, 200),
                                   &t, ID_EDIT_COPY);
                      for (const char* entry : {"Arial", "Georgia", "Verdana"})
                          list->AddString(QLatin1String(entry));
                      list->SetCurSel(0);
                      box = list.get();
                      t.Append(CToolbarItem{0, 0, 0, std::move(list), 120, 20, 0, 0});
                  });
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(toolbar.GetHiddenItems().size(), 1u);
    auto* combo = qobject_cast<QComboBox*>(box->GetSafeHwnd());
    ASSERT_NE(combo, nullptr);
    // Choosing the box's entry opens the box's own drop-down list instead of sending a command.
    EXPECT_EQ(ChooseFromMoreMenu(0), QStringList{QStringLiteral("Copy")}) << "one entry, named as the box";
    ASSERT_TRUE(WaitFor([&] { return combo->view()->isVisible(); })) << "the box's list";
    // The list starts at entry 0; Down then Return picks entry 1, which the box must report as its
    // selection.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return !combo->view()->isVisible(); }));
    EXPECT_EQ(box->GetCurSel(), 1);
}

TEST_F(Toolbar, TextButtonIsAsWideAsIconTextAndAQuarterOfItsBackground)
{
    CKVImageButton* button = nullptr;
    CreateToolbar(400, [&](CTestToolbar& t) { button = t.AddTextButton(IconId, HelpId, "Send", 0, 0, 0); });
    CKVSystemFont font(0, 0);
    // Expected width is the icon strip's 20 pixels, plus the text extent in the system font, plus
    // 28/4 = 7; for example, an extent of 30 gives 57 and a place from 5 to 62.
    const int expected = 20 + font.GetTextExtent(QStringLiteral("Send")).cx + 28 / 4;
    EXPECT_EQ(PlaceOf(0), CRect(5, 1, 5 + expected, 25));
    EXPECT_EQ(button->GetText(), QStringLiteral("Send"));
}

TEST_F(Toolbar, ShowingASetHidesTheOtherAndResizeKeepsItHidden)
{
    CreateToolbar(400,
                  [](CTestToolbar& t)
                  {
                      t.AddButton(Square, CutId, 0, 0, 0, 0);
                      // The swatch button is not in set 0: the checks show it hidden until
                      // SetEditMode.
                      t.AddSwatchButton(Square, CopyId);
                      t.AddButton(Square, HelpId, 1, 1, 0, 1);
                  });
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(Shown(2));
    // The set shown at creation has only row-0 items, so one 24-pixel row plus the top pixel gives
    // 25.
    EXPECT_EQ(toolbar.CalcHeight(), 25);

    toolbar.SetEditMode();
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_EQ(PlaceOf(1), CRect(5, 1, 29, 25));
    // The Help button is in set 1, row 1 and the right group: y 32 to 56, and right edge 395, 5
    // pixels in from 400.
    EXPECT_EQ(PlaceOf(2), CRect(371, 32, 395, 56));
    EXPECT_EQ(toolbar.CalcHeight(), 56) << "a set with a row-1 item counts two rows";

    toolbar.MoveWindow(0, 0, 300, 56);
    EXPECT_FALSE(Shown(0)) << "resizing lays out the current set only";
    // At width 300 the right group follows the new edge to 295, while the set-0 button stays
    // hidden.
    EXPECT_EQ(PlaceOf(2), CRect(271, 32, 295, 56));

    // Setting m_currentSet directly and calling ShowCurrentSet switches back without the edit-mode
    // call.
    toolbar.m_currentSet = 0;
    toolbar.ShowCurrentSet();
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(Shown(2));
}

TEST_F(Toolbar, IdleUpdateRunsOnTheFirstPassOnlyAndReachesTheButtons)
{
    CKVImageButton* cut = nullptr;
    CKVImageButton* copy = nullptr;
    CKVImageButton* hiddenCut = nullptr;
    CKVImageButton* help = nullptr;
    CreateToolbar(400,
                  [&](CTestToolbar& t)
                  {
                      cut = t.AddButton(Square, CutId, 0, 0, 1, 0);
                      copy = t.AddButton(Square, CopyId, 0, 0, 1, 0);
                      // Same command as cut but in set 1, which is not shown, so it must get no
                      // update.
                      hiddenCut = t.AddButton(Square, CutId, 1, 0, 1, 0);
                      help = t.AddButton(Square, HelpId, 0, 0, 0, 0);
                  });
    mainWnd.states[CutId] = {true, 1};
    mainWnd.states[CopyId] = {false, 0};

    // lParam 1 is a later pass of the same idle period; the toolbar must not ask for updates, so
    // Copy stays enabled.
    mainWnd.SendMessageToDescendants(UM_IDLE, 0, 1);
    EXPECT_TRUE(mainWnd.updates.empty()) << "later passes of an idle period change nothing";
    EXPECT_TRUE(copy->IsWindowEnabled());

    mainWnd.SendMessageToDescendants(UM_IDLE, 0, 0);
    // Only shown buttons that take idle updates are asked, in table order: Cut and Copy, not
    // hiddenCut and not Help.
    EXPECT_EQ(mainWnd.updates, (std::vector<UINT>{CutId, CopyId}))
        << "hidden and unmarked items are left out";
    EXPECT_FALSE(copy->IsWindowEnabled());
    EXPECT_TRUE(cut->IsWindowEnabled());
    EXPECT_TRUE(help->IsWindowEnabled());
    // Pixel (3, 12) lies on the face of a 24-pixel frame, so it tells which strip frame the button
    // drew.
    EXPECT_EQ(Grab(*cut).pixel(3, 12), qRgb(0xBF, 0xD3, 0xE8)) << "checked draws the pressed frame";
    EXPECT_EQ(Grab(*copy).pixel(3, 12), qRgb(0xF2, 0xF2, 0xF2)) << "disabled draws the disabled frame";
    EXPECT_TRUE(hiddenCut->IsWindowEnabled());

    mainWnd.states[CopyId] = {true, 0};
    mainWnd.updates.clear();
    // A click between idle periods makes the next first pass update again; the two ids asked show
    // the toolbar did not stay quiet after its first update.
    QTest::mouseClick(cut->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(5, 5));
    mainWnd.SendMessageToDescendants(UM_IDLE, 0, 0);
    EXPECT_EQ(mainWnd.updates.size(), 2u);
    EXPECT_TRUE(copy->IsWindowEnabled());
}

TEST_F(Toolbar, ClicksGoToTheMainWindowWithTheCommandId)
{
    CKVImageButton* help = nullptr;
    CKVImageButton* divider = nullptr;
    CreateToolbar(400,
                  [&](CTestToolbar& t)
                  {
                      help = t.AddButton(Wide, HelpId, 0, 0, 0, 1);
                      divider = t.AddButton(Narrow, 0, 0, 0, 0, 1);
                  });
    QTest::mouseClick(help->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(divider->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(3, 10));
    ASSERT_EQ(mainWnd.commands.size(), 2u);
    EXPECT_EQ(mainWnd.commands[0], (std::pair<WPARAM, LPARAM>(HelpId, 0)));
    EXPECT_EQ(mainWnd.commands[1], (std::pair<WPARAM, LPARAM>(0, 0))) << "the divider sends command 0";
}

TEST_F(Toolbar, TooltipsAreTheStringsOfTheCommandIds)
{
    std::vector<CKVImageButton*> buttons;
    CreateToolbar(400,
                  [&](CTestToolbar& t)
                  {
                      // Id 0 is a divider and NoTipId has no string, so both should give an empty
                      // tip.
                      for (UINT id : {HelpId, LongTipId, NoTipId, UINT(0)})
                          buttons.push_back(t.AddButton(Square, id, 0, 0, 0, 0));
                  });
    struct Case
    {
        std::size_t button;
        QString tip;
    };
    // The 100-character string for LongTipId comes back cut to 79 characters.
    const Case cases[] = {
        {0, QStringLiteral("Help")},
        {1, QString(79, QLatin1Char('x'))},
        {2, QString()},
        {3, QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(ToolTipAt(buttons[c.button]->GetSafeHwnd(), QPoint(5, 5)), c.tip);
    }
}

TEST_F(Toolbar, RendersBothRowsOfTheEditSet)
{
    CreateToolbar(520,
                  [](CTestToolbar& t)
                  {
                      t.AddTextButton(IconId, ID_FILE_SAVE, QStringLiteral("Save"), 1, 0, 0);
                      t.AddTextButton(IconId, ID_FILE_CLOSE, QStringLiteral("Cancel"), 1, 0, 0);
                      t.AddButton(Square, CutId, 1, 0, 1, 0);
                      t.AddButton(Square, CopyId, 1, 0, 1, 0);
                      CKVImageButton* swatch = t.AddSwatchButton(Square, ID_FORMAT_PALETTE);
                      swatch->m_swatchColor = RGB(0xC0, 0x20, 0x20);
                      t.AddTextButton(IconId, ID_TEST_SEND, QStringLiteral("Spam Check"), 1, 1, 0);
                      t.AddButton(Narrow, 0, 1, 0, 0, 1);
                      t.AddButton(Wide, HelpId, 1, 0, 0, 1);
                      t.AddButton(Square, ID_FORMAT_STYLES, 1, 1, 0, 0);
                      t.AddButton(Square, ID_EDIT_UNDO, 1, 1, 0, 0);
                      t.AddButton(Square, ID_EDIT_REDO, 1, 1, 0, 0);
                  });
    toolbar.SetEditMode();
    // CalcHeight is 56 because the edit set has row-1 items, so the grab covers both rows.
    toolbar.MoveWindow(0, 0, 520, toolbar.CalcHeight());
    mainWnd.states[CutId] = {true, 1};
    mainWnd.states[CopyId] = {false, 0};
    mainWnd.SendMessageToDescendants(UM_IDLE, 0, 0);
    const QImage image = Grab(toolbar);
    EXPECT_EQ(image.size(), QSize(520, 56));
    // Row 0 ends at y 25 and row 1 starts at 32, so the line between them is drawn at y 28 and the
    // background shows just below it.
    EXPECT_EQ(image.pixel(200, 29), qRgb(0xE1, 0xE3, 0xE6)) << "background";
    EXPECT_EQ(image.pixel(200, 28), qRgb(0xA9, 0xAA, 0xAD)) << "the line under the first row";
    // At the last column, x 519, the background shows through, so the line stops one pixel short
    // of the right edge.
    EXPECT_EQ(image.pixel(519, 28), qRgb(0xE1, 0xE3, 0xE6)) << "the line leaves out its end point";
    // The picture is saved as an artifact for people to look at; no check depends on it.
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    image.save(QStringLiteral(KV_ARTIFACT_DIR "/toolbar-edit-set.png"));
}

TEST_F(Toolbar, AnsiTooltipTextIsInTheAnsiCodePageCutTo79Bytes)
{
    // A second strings file is added after SetUp's Load, so Load runs again to pick it up.
    resources.AddFile(QStringLiteral("strings/more.txt"),
                      QStringLiteral("32792\tCaf\u00e9 %1\n").arg(QString(100, QLatin1Char('y'))).toUtf8());
    ASSERT_TRUE(resources.Load());
    CKVImageButton* button = nullptr;
    CreateToolbar(400, [&](CTestToolbar& t) { button = t.AddButton(Square, 32792, 0, 0, 0, 0); });
    TOOLTIPTEXTA byWindow;
    // idFrom carries the button's window and TTF_IDISHWND says so; the toolbar must look up the
    // button's command id from it.
    byWindow.hdr = {&toolbar, UINT_PTR(button), TTN_NEEDTEXTA};
    byWindow.uFlags = TTF_IDISHWND;
    toolbar.SendMessage(WM_NOTIFY, 0, LPARAM(&byWindow));
    const QByteArray text(byWindow.szText);
    // The text is measured in bytes in the ANSI code page: "Café " takes 5 bytes there, and the
    // y's fill the rest up to 79.
    EXPECT_EQ(text.size(), 79);
    EXPECT_TRUE(text.startsWith("Caf\xE9 yyy"));

    TOOLTIPTEXTA byId;
    // Here idFrom is the command id itself, so the text comes straight from the string table.
    byId.hdr = {&toolbar, HelpId, TTN_NEEDTEXTA};
    toolbar.SendMessage(WM_NOTIFY, 0, LPARAM(&byId));
    EXPECT_EQ(QByteArray(byId.szText), QByteArray("Help"));
}

TEST_F(Toolbar, RealIdlePassesAfterAClickUpdateOnceThenRest)
{
    CKVImageButton* cut = nullptr;
    CKVImageButton* copy = nullptr;
    CreateToolbar(400,
                  [&](CTestToolbar& t)
                  {
                      cut = t.AddButton(Square, CutId, 0, 0, 1, 0);
                      copy = t.AddButton(Square, CopyId, 0, 0, 1, 0);
                  });
    mainWnd.states[CutId] = {true, 1};
    mainWnd.states[CopyId] = {false, 0};
    QEventLoop loop;
    std::vector<std::size_t> updatesPerPass;
    // Each idle pass records how many update requests it caused and stops the event loop once
    // SendIdleToWindows asks for no more passes.
    CIdleLoop idle(
        [&](long count)
        {
            const std::size_t before = mainWnd.updates.size();
            // count is the pass number within the idle period; the toolbar updates only when it is
            // 0.
            const bool more = CIdleLoop::SendIdleToWindows(count);
            updatesPerPass.push_back(mainWnd.updates.size() - before);
            if (!more)
                loop.quit();
            return more;
        });
    auto runIdle = [&]
    {
        // The timer bounds each run by the time the test case has left, in case the idle loop
        // never reports that it is done.
        QTimer::singleShot(CaseBound::RemainingMs(), &loop, &QEventLoop::quit);
        loop.exec();
    };
    runIdle();
    // Two updates on pass 0 and none on pass 1, after which the loop stops asking.
    EXPECT_EQ(updatesPerPass, (std::vector<std::size_t>{2, 0})) << "the first pass updates, the second rests";
    EXPECT_FALSE(copy->IsWindowEnabled());

    // The click clears the check; the next idle period puts it back.
    mainWnd.states[CopyId] = {true, 0};
    // A click between idle periods must lead the next period to update Cut and Copy again, giving
    // the second 2, 0.
    QTest::mouseClick(cut->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(mainWnd.commands.size(), 1u);
    runIdle();
    EXPECT_EQ(updatesPerPass, (std::vector<std::size_t>{2, 0, 2, 0}));
    EXPECT_TRUE(copy->IsWindowEnabled());
    // Moving the pointer off the button stops the hover look from covering the frame that is
    // checked next.
    QTest::mouseMove(mainWnd.GetSafeHwnd(), QPoint(500, 150));
    EXPECT_TRUE(Eventually([&] { return Grab(*cut).pixel(3, 12) == qRgb(0xBF, 0xD3, 0xE8); },
                           "the checked face of the button"));
}
