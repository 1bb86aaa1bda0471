/*
 * Drives the running program's main window through its menu bar, keyboard shortcuts and
 * command-update route. The tests check menu texts, which commands are enabled for each kind of
 * open document, the update and account hooks, the Open Recent list, page switching in the
 * newsletter view, the navigation pane and the help window's lifetime. Each test starts the
 * program through the ShellProgram fixture, often after writing its documents with helpers. It
 * then asks the window either through Update, which runs a recording command-UI object along the
 * command route, or through the real menus. RecentItems opens File and its Open Recent submenu
 * with keys, so the submenu fills itself as it would for a user.
 */
#include "ShellTestSupport.h"

#include "app/ShortcutStore.h"
#include "base/ArchiveFile.h"
#include "controls/CommandIds.h"
#include "editor/LayoutCommandIds.h"
#include "ndb/NdbShortcuts.h"
#include "platform/ui/CmdUI.h"
#include "support/CaseWait.h"
#include "support/WindowWait.h"

#include <QFile>
#include <QFileInfo>

using namespace ShellTest;

namespace
{
// Records what the command route decides about one command.
class RecordingCmdUI : public CCmdUI
{
public:
    // Besides keeping the answer, it sets m_bEnableChanged, the base flag that marks that a
    // handler answered; enabled stays empty when no handler on the route calls this.
    void Enable(bool on = true) override
    {
        enabled = on;
        m_bEnableChanged = true;
    }
    void SetCheck(int check = 1) override { checked = check; }

    // Empty means no handler touched the command, which lets tests tell an unhandled command from
    // a disabled one.
    std::optional<bool> enabled;
    std::optional<int> checked;
};

// Runs one update pass for id along the window's command route without a real menu item; the false
// argument keeps a command with no handler from being disabled, so its state stays empty.
RecordingCmdUI Update(CMainWnd& window, UINT id)
{
    RecordingCmdUI cmdUI;
    cmdUI.m_nID = id;
    cmdUI.DoUpdate(&window, false);
    return cmdUI;
}

// The list is named after the file's base name; when kind is empty the MailGroupKind field is
// never set, so tests can see how a list without a type is treated. Returns whether Save
// succeeded.
bool WriteTypedMailingList(const QString& path, std::optional<int> kind)
{
    ndb::CNdbMailGroup list(QFileInfo(path).baseName());
    if (kind)
        list.SetField(ndb::MailGroupKind, ndb::CNdbFieldValue(ndb::NdbValueMailGroupKind, *kind));
    return list.Save(path, QStringLiteral("Kelvora"), 2007, 1);
}

// The Open Recent items of the files, newest first, each with its number as its letter.
QStringList Numbered(const QStringList& paths)
{
    QStringList items;
    for (const QString& path : paths)
        items << QStringLiteral("&%1 %2").arg(items.size() + 1).arg(QString(path).replace(u'&', "&&"));
    return items;
}

// Returns the texts of the Open Recent submenu, or an empty list when File has no such item; it
// leaves File closed afterward.
QStringList RecentItems(CMainWnd& window)
{
    QStringList items;
    auto* bar = window.GetSafeHwnd()->findChild<QMenuBar*>();
    // The first menu-bar action is File, matching the title order checked in the first test.
    QMenu* file = bar->actions().first()->menu();
    // Pops File up under the bar's bottom-left corner, where a click on its title would open it.
    file->popup(bar->mapToGlobal(QPoint(0, bar->height())));
    EXPECT_TRUE(WaitForExposed(file));
    for (QAction* action : file->actions())
    {
        if (action->text() != "Open &Recent")
            continue;
        // The pop-up is filled as it is about to show; an empty one does not open.
        bool filled = false;
        // Removed after the wait so the lambda, which holds a reference to the local flag, does
        // not outlive it.
        const QMetaObject::Connection connection =
            QObject::connect(action->menu(), &QMenu::aboutToShow, [&] { filled = true; });
        file->setActiveAction(action);
        // Selecting the item and pressing Right opens its submenu the way the keyboard does, which
        // triggers aboutToShow.
        QTest::keyClick(file, Qt::Key_Right);
        EXPECT_TRUE(WaitFor([&] { return filled; })) << "the recent files were never asked for";
        QObject::disconnect(connection);
        for (QAction* item : action->menu()->actions())
            items << item->text();
    }
    // Closing File lets the next call or menu choice start from closed menus.
    file->close();
    return items;
}
} // namespace

class MainWindow : public ShellTest::ShellProgram
{
};

TEST_F(MainWindow, MenuBarHoldsTheCommandsWithTheirTexts)
{
    CMainWnd& window = StartProgram();
    auto* bar = window.GetSafeHwnd()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    // Action texts are compared raw, so the "&" mnemonic markers are part of each expected title.
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Help"}));

    // Each command id is paired with its expected item text; a tab separates the shortcut shown at
    // the right.
    const std::pair<UINT, const char*> items[] = {
        {ID_FILE_CREATE_NEWSLETTER, "&Create Newsletter..."},
        {ID_FILE_CREATE_EMPTY_NEWSLETTER, "Create Empty &Newsletter..."},
        {ID_FILE_ORGANIZE_NEWSLETTERS, "Or&ganize Newsletters..."},
        {ID_FILE_CREATE_MAILING_LIST, "Create &Mailing List..."},
        {ID_FILE_ORGANIZE_MAILING_LISTS, "Organi&ze Mailing Lists..."},
        {ID_FILE_INTRO_MENU, "&Intro Menu..."},
        {ID_FILE_OPEN, "&Open..."},
        {ID_FILE_CLOSE, "C&lose"},
        {ID_FILE_SAVE, "&Save"},
        {ID_FILE_SAVE_AS, "Save &As..."},
        {ID_APP_EXIT, "&Exit"},
        {ID_FILE_PRINT, "&Print..."},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view..."},
        {ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
        {ID_EDIT_REDO, "&Redo\tCtrl+Y"},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X"},
        {ID_EDIT_COPY, "&Copy\tCtrl+C"},
        {ID_EDIT_PASTE, "&Paste\tCtrl+V"},
        {ID_PASTE_AS_TEXT, "Paste as te&xt\tCtrl+Shift+V"},
        {ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A"},
        {ID_LAYOUT_EDIT, "&Edit"},
        {ID_LAYOUT_SAVE, "&Save"},
        {ID_LAYOUT_CANCEL, "&Cancel"},
        {ID_EMAIL_SETTINGS, "E&mail Settings..."},
        {ID_RECIPIENTS_ADD, "&Add Recipient"},
        {ID_RECIPIENTS_PROPERTIES, "&Edit Recipient(s)"},
        {ID_RECIPIENTS_DELETE, "&Delete Recipient(s)"},
        {ID_RECIPIENTS_IMPORT, "&Import Recipients"},
        {ID_MAILING_LIST_SETTINGS, "&Mailing List Settings..."},
        {ID_MAILING_LIST_UPDATE, "&Update Dynamic Mailing List"},
        {ID_VIEW_EMAIL, "&Email"},
        {ID_VIEW_SUBSCRIBERS, "&Subscribers"},
        {ID_VIEW_REPORT_OVERVIEW, "&Overview"},
        {ID_VIEW_REPORT_TRACKING, "&Tracking"},
        {ID_VIEW_NAVIGATION_PANE, "Show &Navigation Pane"},
        {ID_MERGE_EMAIL, "&Email"},
        {ID_MERGE_MIDDLE_NAME, "&Middle Name"},
        {ID_MERGE_MOBILE_PHONE, "Phone (M&obile)"},
        {ID_MERGE_URL, "U&rl"},
        {ID_MERGE_FIELD_4, "Field &4"},
        {ID_INSERT_IMAGE, "&Image..."},
        {ID_INSERT_RULE, "&Horizontal Line"},
        {ID_INSERT_BOOKMARK, "Boo&kmark..."},
        {ID_BOLD, "&Bold\tCtrl+B"},
        {ID_FILL_COLOR, "&Fill Color"},
        {ID_ALIGN_FULL, "Align &Full"},
        {ID_FORMAT_STYLES, "&Styles..."},
        {ID_FORMAT_PALETTE, "Color &Palette..."},
        {ID_SPAM_CHECK, "Spa&m Check..."},
        {ID_REMOVE_FORMAT, "&Reset Format"},
        {ID_SEND, "&Send..."},
        {ID_TEST_SEND, "&Test Send..."},
        {ID_TEST_SEND_SETTINGS, "Settings &for Test Send..."},
        {ID_TOOLS_SITE_ACCOUNTS, "Manage &Quorvane..."},
        {ID_TOOLS_CHECK_UPDATES, "Check for &Updates"},
        {ID_TOOLS_AUTO_UPDATE, "&Automatically Check for Updates"},
        {ID_HELP_CONTENTS, "&Contents...\tF1"},
        {ID_HELP_TUTORIAL, "View &Tutorial..."},
        {ID_HELP_INTRO_MOVIE, "View Intro &Movie..."},
        {ID_HELP_VISIT, "&Visit Us Online..."},
        {ID_HELP_SUPPORT, "Online &Support..."},
        {ID_HELP_ABOUT, "&About Kelvora..."},
    };
    CMenu* menu = window.GetMenu();
    ASSERT_NE(menu, nullptr);
    for (const auto& [id, text] : items)
        EXPECT_EQ(menu->GetMenuString(id, MF_BYCOMMAND), QString::fromUtf8(text)) << id;
}

TEST_F(MainWindow, TheUpdateHandlerEnablesCommandsByWhatIsOpenAndShown)
{
    const QString letter = Document("June.kvnl");
    ASSERT_TRUE(WriteNewsletter(letter, "June"));
    // Kinds 0 and 1 are written explicitly; the untyped list omits the field, and the cases below
    // expect it to behave like the kind 0 list.
    ASSERT_TRUE(WriteTypedMailingList(Document("Static.kvmg"), 0));
    ASSERT_TRUE(WriteTypedMailingList(Document("Untyped.kvmg"), {}));
    ASSERT_TRUE(WriteTypedMailingList(Document("Dynamic.kvmg"), 1));
    CMainWnd& window = StartProgram();

    // The columns of each case's enabled vector follow this order.
    const UINT ids[] = {
        ID_FILE_OPEN,           ID_FILE_CLOSE,         ID_FILE_SAVE_AS, ID_LAYOUT_EDIT,
        ID_LAYOUT_SAVE,         ID_RECIPIENTS_ADD,     ID_EDIT_CUT,     ID_MAILING_LIST_SETTINGS,
        ID_MAILING_LIST_UPDATE, ID_TOOLS_CHECK_UPDATES};
    struct Case
    {
        const char* name;
        std::function<void()> open;
        std::vector<bool> enabled;
    };
    // Cases run in order and build on the state the previous one left: the recipients-page case
    // presses Ctrl+2 with the newsletter still open. In the "newsletter" row, {1,1,1,1,0,...}
    // means Open, Close, Save As and Layout Edit are enabled and the rest are disabled.
    const Case cases[] = {
        {"nothing open", [&] { window.CloseDocument(); }, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"newsletter", [&] { window.OpenNewsletter(letter); }, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"its recipients page (Ctrl+2)",
         [&] { PressKey(window, Qt::Key_2, Qt::ControlModifier); },
         {1, 1, 1, 0, 0, 1, 1, 0, 0, 0}},
        {"static mailing list",
         [&] { window.OpenMailingList(Document("Static.kvmg")); },
         {1, 1, 0, 0, 0, 1, 1, 1, 0, 0}},
        {"mailing list without a type",
         [&] { window.OpenMailingList(Document("Untyped.kvmg")); },
         {1, 1, 0, 0, 0, 1, 1, 1, 0, 0}},
        {"dynamic mailing list",
         [&] { window.OpenMailingList(Document("Dynamic.kvmg")); },
         {1, 1, 0, 0, 0, 0, 0, 1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.open();
        for (std::size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(Update(window, ids[i]).enabled, std::optional<bool>(c.enabled[i])) << ids[i];
    }
    EXPECT_EQ(Update(window, ID_TEXT_COLOR).enabled, std::nullopt)
        << "a command the table does not name keeps its state";

    // The same in the menu the user opens.
    window.CloseDocument();
    // These read the real File menu, so they check that the route's decisions reach what the user
    // sees.
    EXPECT_FALSE(FindMenuItem(window, "&File", "C&lose").enabled);
    EXPECT_TRUE(FindMenuItem(window, "&File", "&Open...").enabled);
}

TEST_F(MainWindow, AutomaticUpdateIsCheckedAndToggledInTheSettings)
{
    CMainWnd& window = StartProgram();
    // No UpdateOnStart value has been stored at the first start, yet the command is shown checked.
    EXPECT_EQ(Update(window, ID_TOOLS_AUTO_UPDATE).checked, 1) << "absent counts as on";
    ASSERT_TRUE(ChooseMenuItem(window, {"&Tools", "&Automatically Check for Updates"}));
    // Starting at 1 makes a passing check prove that the read stored 0.
    quint32 value = 1;
    ASSERT_TRUE(ReadAppSettingDword(HKEY_LOCAL_MACHINE, "UpdateOnStart", value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Update(window, ID_TOOLS_AUTO_UPDATE).checked, 0);
}

TEST_F(MainWindow, TheToolsMenuRunsItsDialogsAndAnUpdateMayEndTheProgram)
{
    CMainWnd& window = StartProgram();
    std::vector<CWnd*> updates;
    bool endProgram = false;
    // Replaces the real update check: it records the parent passed and returns endProgram, and a
    // true return makes the program end.
    ShellHooks::Get().runUpdate = [&](CWnd* parent)
    {
        updates.push_back(parent);
        return endProgram;
    };
    CWnd* accountsParent = nullptr;
    ShellHooks::Get().runSiteAccounts = [&](CWnd* parent) { accountsParent = parent; };

    ASSERT_TRUE(ChooseMenuItem(window, {"&Tools", "Manage &Quorvane..."}));
    EXPECT_EQ(accountsParent, &window);

    ASSERT_TRUE(ChooseMenuItem(window, {"&Tools", "Check for &Updates"}));
    // Lets queued events run, so any queued shutdown would already have happened before the window
    // is checked.
    AwaitQueuedEvents();
    EXPECT_TRUE(window.IsWindow()) << "an update that needs no end keeps the program";
    endProgram = true;
    ASSERT_TRUE(ChooseMenuItem(window, {"&Tools", "Check for &Updates"}));
    // Asks through m_app because window may already be destroyed here.
    EXPECT_TRUE(WaitFor([&] { return !m_app->GetMainWnd()->IsWindow(); })) << "the update ends the program";
    // Two checks were run, each parented to the main window.
    const std::vector<CWnd*> manual(2, &window);
    EXPECT_EQ(updates, manual) << "a manual check with the main window as parent";
}

TEST_F(MainWindow, OpenRecentListsTheFiveNewestFilesNewestFirst)
{
    QStringList paths;
    // Six files for a list of five; the fourth name has an "&" to check escaping.
    for (int i = 1; i <= 6; ++i)
    {
        // An "&" in a name is shown, not taken for the item's letter.
        paths << Document(
            (i == 4 ? QStringLiteral("Fish & Chips %1.kvnl") : QStringLiteral("Letter%1.kvnl")).arg(i));
        ASSERT_TRUE(WriteNewsletter(paths.last(), QStringLiteral("Letter %1").arg(i)));
    }
    CMainWnd& window = StartProgram();
    EXPECT_TRUE(RecentItems(window).isEmpty());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(window.OpenNewsletter(paths[i]));
    EXPECT_EQ(RecentItems(window), Numbered({paths[2], paths[1], paths[0]}));
    for (int i = 3; i < 6; ++i)
        ASSERT_TRUE(window.OpenNewsletter(paths[i]));
    // Opening the sixth file pushed out the first, leaving the five newest.
    const QStringList newest = Numbered({paths[5], paths[4], paths[3], paths[2], paths[1]});
    EXPECT_EQ(RecentItems(window), newest);

    // Choosing the third newest moves it to the top without a second entry.
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Open &Recent", newest[2]}));
    EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter()->GetPath(), paths[3]);
    EXPECT_EQ(RecentItems(window), Numbered({paths[3], paths[5], paths[4], paths[2], paths[1]}));
    // Six documents were opened, giving six shortcuts, although the list shows five; reopening
    // from the list adds none.
    EXPECT_EQ(m_app->GetContext()->GetShortcuts().Newsletters().GetCount(), 6) << "one shortcut per document";

    // A file deleted on disk is gone at the next start, from the list and from the folders.
    window.CloseDocument();
    // The program is stopped before the file is deleted, so the next start finds it missing.
    StopProgram();
    ASSERT_TRUE(QFile::remove(paths[4]));
    CMainWnd& again = StartProgram();
    // With paths[4] gone the list shrinks to four; paths[0], which still had a shortcut, does not
    // come back.
    EXPECT_EQ(RecentItems(again), Numbered({paths[3], paths[5], paths[2], paths[1]}));
    EXPECT_EQ(
        ndb::CNdbShortcuts::FindLinkByTarget(paths[4], m_app->GetContext()->GetShortcuts().Newsletters()),
        nullptr);
}

TEST_F(MainWindow, CommandsReachTheDocumentViewBeforeTheMainWindow)
{
    const QString letter = Document("June.kvnl");
    ASSERT_TRUE(WriteNewsletter(letter, "June"));
    CMainWnd& window = StartProgram();
    CViewNewsletter& view = window.GetNewsletterView();
    // Page 0 is shown while no document is open, and opening a newsletter shows page 1.
    EXPECT_EQ(view.GetVisiblePage(), 0);
    ASSERT_TRUE(window.OpenNewsletter(letter));
    EXPECT_EQ(view.GetVisiblePage(), 1);
    PressKey(window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(view.GetVisiblePage(), 3);
    // Page 3 hides the layout; going back to page 1 shows it again.
    EXPECT_TRUE(view.GetLayout().GetSafeHwnd()->isHidden());
    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(view.GetVisiblePage(), 2);
    EXPECT_EQ(view.GetTabStrip().m_currentTab->commandId, ID_VIEW_SUBSCRIBERS);
    PressKey(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(view.GetVisiblePage(), 1);
    EXPECT_FALSE(view.GetLayout().GetSafeHwnd()->isHidden());
    EXPECT_EQ(view.GetTabStrip().m_currentTab->commandId, ID_VIEW_EMAIL);
    // Starts on page 3 so that the menu choice below has to change the page.
    PressKey(window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(ChooseMenuItem(window, {"&View", "&Subscribers"}));
    EXPECT_EQ(view.GetVisiblePage(), 2);
    EXPECT_EQ(view.GetTabStrip().m_currentTab->commandId, ID_VIEW_SUBSCRIBERS);
    // A click on a tab sends its command the same way.
    const CKVTabButtonList& strip = view.GetTabStrip();
    // Clicks the center of tab 0, which leads to the same result as Ctrl+1.
    QTest::mouseClick(strip.GetSafeHwnd(), Qt::LeftButton, {}, strip.GetTab(0)->rect.ToQRect().center());
    EXPECT_EQ(view.GetVisiblePage(), 1);
    EXPECT_FALSE(view.GetLayout().GetSafeHwnd()->isHidden());

    // A document change shows the first page again.
    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    window.CloseDocument();
    ASSERT_TRUE(window.OpenNewsletter(letter));
    EXPECT_EQ(view.GetVisiblePage(), 1);
    EXPECT_EQ(view.GetTabStrip().m_currentTab->commandId, ID_VIEW_EMAIL);
}

TEST_F(MainWindow, NavigationPaneIsCollapsedAndShownAgainAtLeastFiftyWide)
{
    CMainWnd& window = StartProgram();
    CHorizontalSplitterWnd& splitter = window.GetSplitter();
    EXPECT_TRUE(FindMenuItem(window, "&View", "Show &Navigation Pane").checked);
    ASSERT_TRUE(ChooseMenuItem(window, {"&View", "Show &Navigation Pane"}));
    EXPECT_TRUE(splitter.IsCollapsed());
    EXPECT_EQ(window.GetNavigationView().GetSafeHwnd()->width(), 0);
    EXPECT_FALSE(FindMenuItem(window, "&View", "Show &Navigation Pane").checked);

    // 20 is below the 50 minimum, so showing the pane again widens it to 50.
    splitter.SetSplitPosition(20);
    ASSERT_TRUE(ChooseMenuItem(window, {"&View", "Show &Navigation Pane"}));
    EXPECT_FALSE(splitter.IsCollapsed());
    EXPECT_EQ(splitter.GetSplitPosition(), 50);
    EXPECT_EQ(window.GetNavigationView().GetSafeHwnd()->width(), 50);
}

TEST_F(MainWindow, HelpOpensOnF1AndJoinsTheCommandRouteWhileItIsOpen)
{
    CMainWnd& window = StartProgram();
    EXPECT_EQ(window.GetHelpWindow(), nullptr);
    // No handler answers yet, so the state stays empty rather than disabled.
    EXPECT_EQ(Update(window, ID_HELP_BACK).enabled, std::nullopt) << "no window handles the help's Back yet";

    PressKey(window, Qt::Key_F1);
    CWndHelp* help = window.GetHelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->IsWindow());
    EXPECT_TRUE(WaitForExposed(help->GetSafeHwnd()));
    EXPECT_EQ(help->GetWindowText(), "Kelvora Help");
    // False, not empty, shows that the open help window has joined the route and answers for Back.
    EXPECT_EQ(Update(window, ID_HELP_BACK).enabled, std::optional<bool>(false))
        << "the help window cannot go back yet";

    // Closing it destroys only the window; the next request makes a new one.
    help->SendMessage(WM_CLOSE);
    ASSERT_TRUE(WaitFor([&] { return !help->IsWindow(); }));
    // Once destroyed, the help window no longer answers on the route.
    EXPECT_EQ(Update(window, ID_HELP_BACK).enabled, std::nullopt);
    // The tutorial command needs a help window again, and one is created anew.
    ASSERT_TRUE(ChooseMenuItem(window, {"&Help", "View Tutorial..."}));
    ASSERT_NE(window.GetHelpWindow(), nullptr);
    EXPECT_TRUE(window.GetHelpWindow()->IsWindow());
}
