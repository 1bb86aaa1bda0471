/*
 * Drives the intro menu through its modal loop and checks four things: what each button ends it
 * with, how recent documents are laid out and reached by keys, dragging and tooltips, and the main
 * window's use of the menu. SetUp creates a CommandRecorder owner, and TearDown destroys it. Each
 * test fills the context's recent list as it needs. RunMenu then builds the menu under that owner
 * and runs the steps scripted through WhenModal while DoModal spins. A command the menu passes on,
 * instead of ending with it, lands in the owner's list, so a test can tell the two apart.
 */
#include "CreateDialogSupport.h"

#include "app/DlgIntroMenu.h"
#include "controls/CommandIds.h"
#include "controls/KVImageButton.h"
#include "ndb/NdbFolder.h"
#include "ndb/NdbShortcutLink.h"
#include "platform/ui/Notify.h"
#include "platform/ui/WndClass.h"
#include "support/CaseWait.h"

#include <QToolTip>

using namespace ShellTest;

namespace
{
// A window that opens the menu and keeps the commands that reach it.
class CommandRecorder : public CWnd
{
public:
    // Command ids in arrival order; only WM_COMMAND adds to it.
    std::vector<UINT> commands;

    // Takes the id from the low word of wParam, then hands every message to the base class so the
    // owner still behaves as a normal window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

CKVImageButton* Button(CDlgIntroMenu& menu, UINT id)
{
    // Null when the id has no child or the child is not a CKVImageButton; callers assert on that.
    return dynamic_cast<CKVImageButton*>(menu.GetDlgItem(int(id)));
}

void ClickMenuButton(CDlgIntroMenu& menu, UINT id)
{
    CKVImageButton* button = Button(menu, id);
    // A failed assertion returns only from this helper; the caller's steps carry on.
    ASSERT_NE(button, nullptr) << id;
    // Clicks a point just inside the button's top-left corner, which lies on the button itself.
    QTest::mouseClick(button->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(5, 5));
}

// Asks the menu for a tooltip as the tooltip control would: TTF_IDISHWND marks idFrom as carrying
// the button rather than a numeric id. It then reads back what the handler wrote into szText.
QString ToolTipOf(CDlgIntroMenu& menu, UINT id)
{
    // szText holds 80 wide characters, so the longest answer is 79 characters plus the terminator;
    // the tooltip test relies on this.
    TOOLTIPTEXTW request;
    request.hdr = {&menu, UINT_PTR(menu.GetDlgItem(int(id))), TTN_NEEDTEXTW};
    request.uFlags = TTF_IDISHWND;
    menu.SendMessage(WM_NOTIFY, 0, LPARAM(&request));
    return QString::fromUtf16(request.szText);
}

class DlgIntroMenuTest : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        // The 800 by 700 owner is larger than the 674 by 582 menu and is the parent every menu in
        // the fixture is given.
        m_window.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 700),
                          nullptr, 0);
    }
    void TearDown() override
    {
        m_window.DestroyWindow();
        ShellProgram::TearDown();
    }

    // The recent list: a newsletter, a folder, a mailing list, a link without a type, two more
    // newsletters (the last beyond the five shown).
    void FillRecent()
    {
        ndb::CNdbFolder& recent = m_context.GetShortcuts().Recent();
        recent.AddItem(
            std::make_unique<ndb::CNdbShortcutLink>("Spring News", Document("Spring News.kvnl"), 1));
        recent.AddItem(std::make_unique<ndb::CNdbFolder>());
        recent.AddItem(std::make_unique<ndb::CNdbShortcutLink>("Club Members", Document("Members.kvmg"), 7));
        recent.AddItem(std::make_unique<ndb::CNdbShortcutLink>("Untyped", Document("x.kvnl"), 0));
        recent.AddItem(std::make_unique<ndb::CNdbShortcutLink>(
            QString::fromUtf8(
                "Café Autumn Letter with a name far longer than any tooltip shows in one go, cut"),
            Document("Autumn.kvnl"), 1));
        recent.AddItem(std::make_unique<ndb::CNdbShortcutLink>("Sixth", Document("Sixth.kvnl"), 1));
    }

    // Runs the menu, the steps acting inside its loop; a menu left open fails the test.
    INT_PTR RunMenu(std::function<void(CDlgIntroMenu&)> steps)
    {
        // The driver has to exist before DoModal starts, because its steps run only once the menu
        // is modal; it stays alive until RunMenu returns.
        const auto driver = WhenModal<CDlgIntroMenu>(std::move(steps));
        CDlgIntroMenu menu(&m_context, &m_window);
        return menu.DoModal();
    }

    CKVContext m_context;
    CommandRecorder m_window;
};
} // namespace

TEST_F(DlgIntroMenuTest, ButtonsEndWithTheirCommandsAndTheOthersActForTheOwner)
{
    FillRecent();
    // Each of these buttons ends the menu with its own id as the DoModal result.
    const std::pair<UINT, INT_PTR> cases[] = {
        {ID_FILE_CREATE_NEWSLETTER, ID_FILE_CREATE_NEWSLETTER},
        {ID_FILE_OPEN, ID_FILE_OPEN},
        {IDCANCEL, IDCANCEL},
        {ID_FILE_MRU_FIRST, ID_FILE_MRU_FIRST},
        {ID_FILE_MRU_FIRST + 2, ID_FILE_MRU_FIRST + 2},
        {ID_FILE_MRU_LAST, ID_FILE_MRU_LAST},
    };
    // A fresh menu per case, since each click ends the loop.
    for (const auto& [button, result] : cases)
        EXPECT_EQ(RunMenu([id = button](CDlgIntroMenu& menu) { ClickMenuButton(menu, id); }), result)
            << button;

    // The tutorial goes to the window that opened the menu, which stays open.
    bool stillOpen = false;
    // The tutorial button does not end the loop, so Cancel is clicked afterwards to close the
    // menu.
    EXPECT_EQ(RunMenu(
                  [&](CDlgIntroMenu& menu)
                  {
                      ClickMenuButton(menu, ID_HELP_TUTORIAL);
                      stillOpen = menu.GetSafeHwnd()->isVisible();
                      ClickMenuButton(menu, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_TRUE(stillOpen);
    // Only the tutorial command reached the owner; the buttons that end the menu report through
    // DoModal instead.
    EXPECT_EQ(m_window.commands, std::vector<UINT>{ID_HELP_TUTORIAL});
}

TEST_F(DlgIntroMenuTest, RecentButtonsKeepTheirPositionsAndStackWithoutGaps)
{
    RunMenu(
        [](CDlgIntroMenu& menu)
        {
            EXPECT_EQ(menu.GetButtons().size(), 6u) << "an empty recent list: only the fixed buttons";
            menu.EndDialog(IDCANCEL);
        });

    FillRecent();
    RunMenu(
        [](CDlgIntroMenu& menu)
        {
            // Six fixed buttons plus three recent ones: Spring News, Club Members and the long
            // Café name. The folder, the untyped link and the sixth entry get no button.
            EXPECT_EQ(menu.GetButtons().size(), 9u);
            const struct
            {
                UINT id;
                QString text;
                int top;
            } rows[] = {{ID_FILE_MRU_FIRST, "Spring News", 309},
                        {ID_FILE_MRU_FIRST + 2, "Club Members", 336},
                        {ID_FILE_MRU_LAST, "", 363}};
            for (const auto& row : rows)
            {
                CKVImageButton* button = Button(menu, row.id);
                ASSERT_NE(button, nullptr) << row.id;
                const QRect geometry = button->GetSafeHwnd()->geometry();
                EXPECT_EQ(geometry.topLeft(), QPoint(49, row.top)) << row.id;
                EXPECT_EQ(geometry.size(), QSize(360, 26));
                // The last row holds the long Café name, which the tooltip test checks instead.
                if (!row.text.isEmpty())
                {
                    EXPECT_EQ(button->GetText(), row.text);
                }
            }
            // Neither of these ids may have a child control.
            for (const UINT skipped : {32931u, 32933u})
                EXPECT_EQ(Button(menu, skipped), nullptr) << skipped;
            // Create sits at 48,156, one pixel left of the recent column at 49.
            EXPECT_EQ(Button(menu, ID_FILE_CREATE_NEWSLETTER)->GetSafeHwnd()->geometry().topLeft(),
                      QPoint(48, 156));
            EXPECT_EQ(menu.GetSafeHwnd()->size(), QSize(674, 582));
            EXPECT_TRUE(menu.GetSafeHwnd()->testAttribute(Qt::WA_TranslucentBackground));
            EXPECT_TRUE(menu.GetSafeHwnd()->windowFlags() & Qt::FramelessWindowHint);
            SavePicture(menu, "DlgIntroMenu-recent.png");
            menu.EndDialog(IDCANCEL);
        });
}

// The keys move the focus in reading order, the left column downwards with the recent documents,
// then the right one, round from either end; Space and Enter press the button they reached. The
// menu opens with the focus on Create.
TEST_F(DlgIntroMenuTest, SpaceAndEnterPressTheButtonTheKeysReached)
{
    FillRecent();
    const struct
    {
        std::vector<Qt::Key> moves;
        Qt::Key press;
        INT_PTR result;
    } cases[] = {
        {{}, Qt::Key_Return, ID_FILE_CREATE_NEWSLETTER},
        {{Qt::Key_Tab}, Qt::Key_Space, ID_FILE_OPEN},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}, Qt::Key_Return, ID_FILE_MRU_FIRST + 2},
        {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}, Qt::Key_Space, ID_FILE_MRU_LAST},
        {{Qt::Key_Up}, Qt::Key_Return, IDCANCEL},
        {{Qt::Key_Backtab}, Qt::Key_Space, IDCANCEL},
    };
    for (const auto& c : cases)
    {
        const INT_PTR result = RunMenu(
            [&](CDlgIntroMenu& menu)
            {
                QWidget* create = Button(menu, ID_FILE_CREATE_NEWSLETTER)->GetSafeHwnd();
                // Focus arrives only after the menu is shown; keys sent earlier would go
                // elsewhere.
                ASSERT_TRUE(WaitFor([&] { return create->hasFocus(); }))
                    << "the menu opens with Create under Enter";
                for (const Qt::Key key : c.moves)
                    QTest::keyClick(QApplication::focusWidget(), key);
                QTest::keyClick(QApplication::focusWidget(), c.press);
                // A press that ended nothing leaves the menu up. StillOpen then ends it with a
                // value no case expects, so the case fails rather than hangs.
                if (menu.GetSafeHwnd()->isVisible())
                    menu.EndDialog(StillOpen);
            });
        EXPECT_EQ(result, c.result) << c.moves.size() << " moves, then " << c.press;
    }
}

TEST_F(DlgIntroMenuTest, DraggingMovesTheMenuAndALostCaptureTakesItBack)
{
    RunMenu(
        [](CDlgIntroMenu& menu)
        {
            QWidget* widget = menu.GetSafeHwnd();
            const QPoint start = widget->pos();
            // Pressing on the menu's surface starts a drag.
            QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(300, 40));
            EXPECT_TRUE(menu.IsDragging());
            QTest::mouseMove(widget, QPoint(350, 90));
            // The pointer moved 50 right and 50 down, and the window moved by the same 50,50.
            EXPECT_EQ(widget->pos(), start + QPoint(50, 50));
            QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(300, 40)); // the menu moved along
            EXPECT_FALSE(menu.IsDragging());
            EXPECT_EQ(widget->pos(), start + QPoint(50, 50)) << "dropped where it was dragged to";

            const QPoint dropped = widget->pos();
            QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(300, 40));
            QTest::mouseMove(widget, QPoint(200, 20));
            // Second drag from 300,40 to 200,20: an offset of -100,-20 from where the first drag
            // dropped it.
            EXPECT_EQ(widget->pos(), dropped + QPoint(-100, -20));
            // Losing the capture mid-drag ends the drag and puts the menu back at the start of
            // this drag, not the first one.
            CWnd::ReleaseCapture();
            EXPECT_FALSE(menu.IsDragging());
            EXPECT_EQ(widget->pos(), dropped) << "back where the drag began";
            menu.EndDialog(IDCANCEL);
        });
}

TEST_F(DlgIntroMenuTest, TooltipsNameTheButtonOrTheRecentDocument)
{
    FillRecent();
    RunMenu(
        [](CDlgIntroMenu& menu)
        {
            // A fixed button answers with its caption, a recent one with its document's name.
            EXPECT_EQ(ToolTipOf(menu, ID_FILE_CREATE_NEWSLETTER), "Create Newsletter");
            EXPECT_EQ(ToolTipOf(menu, ID_FILE_MRU_FIRST + 2), "Club Members");
            const QString longName = Button(menu, ID_FILE_MRU_LAST)->GetText();
            EXPECT_EQ(ToolTipOf(menu, ID_FILE_MRU_LAST), longName.left(79)) << "cut to the request's buffer";

            // The ANSI request reaches the same handler and gets the name in the ANSI code page,
            // where é is a single byte.
            TOOLTIPTEXTA ansi;
            ansi.hdr = {&menu, UINT_PTR(menu.GetDlgItem(ID_FILE_MRU_LAST)), TTN_NEEDTEXTA};
            ansi.uFlags = TTF_IDISHWND;
            menu.SendMessage(WM_NOTIFY, 0, LPARAM(&ansi));
            EXPECT_EQ(QByteArray(ansi.szText).left(5), QByteArray("Caf\xe9 ")) << "in the ANSI code page";

            // As a user sees it: the pointer rests on the Create button.
            QWidget* widget = menu.GetSafeHwnd();
            const QPoint over(60, 170);
            // A ToolTip help event at 60,170, inside Create, which starts at 48,156, goes through
            // the same path a resting pointer would.
            QHelpEvent rest(QEvent::ToolTip, over, widget->mapToGlobal(over));
            QApplication::sendEvent(widget, &rest);
            EXPECT_EQ(QToolTip::text(), "Create Newsletter");
            menu.EndDialog(IDCANCEL);
        });
}

TEST_F(DlgIntroMenuTest, MainWindowShowsTheMenuAfterTheSplashAndRunsTheChosenRecentDocument)
{
    const QString path = Document("Spring News.kvnl");
    ASSERT_TRUE(WriteNewsletter(path, "Spring News"));
    // The hook adds the written newsletter to the recent list before running the real menu, so
    // MRU_FIRST names it.
    ShellHooks::Get().runIntroMenu = [path](CKVContext* context, CWnd* parent)
    {
        context->GetShortcuts().Recent().AddItem(
            std::make_unique<ndb::CNdbShortcutLink>("Spring News", path, 1));
        return CDlgIntroMenu::Run(context, parent);
    };
    bool shown = false;
    // Set up before the program starts, so it catches the menu when the main window opens it after
    // the splash.
    const auto driver = WhenModal<CDlgIntroMenu>(
        [&](CDlgIntroMenu& menu)
        {
            shown = true;
            ClickMenuButton(menu, ID_FILE_MRU_FIRST);
        });
    MakeProgram();
    StartProgram();
    // The document opens only after the menu has ended, so this waits for it.
    EXPECT_TRUE(WaitFor([&] { return m_app->GetContext()->GetCurrentNewsletter() != nullptr; }));
    EXPECT_TRUE(shown);
    ASSERT_NE(m_app->GetContext()->GetCurrentNewsletter(), nullptr);
    EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter()->GetPath(), path);
}
