/*
 * Drives the whole program in this process through its menus, keys and modal dialogs, checking the
 * window title, the shown page, the lock file and the recent files as a newsletter or mailing list
 * is opened, changed, saved, closed and reopened. Each case writes its documents into the
 * fixture's temporary folder before StartProgram builds the main window. Dialogs are answered by a
 * ModalScript that is started before the command raising them, and WaitFor gives it time to
 * finish. Changes are made on the document objects directly, and ID_CURBASE_CHANGED then tells the
 * window, which marks its title with "*".
 */
#include "ShellTestSupport.h"

#include "app/KVContext.h"
#include "controls/KVTreeTabCtrl.h"
#include "support/CaseWait.h"

#include <QFileInfo>

using namespace ShellTest;

namespace
{
const QString Title = QStringLiteral("Kelvora - Talvecor");
} // namespace

TEST_F(ShellProgram, OpensShowsSavesClosesAndReopensANewsletter)
{
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
    CMainWnd& window = StartProgram();
    CKVContext& context = *m_app->GetContext();
    EXPECT_EQ(window.GetWindowText(), Title);
    EXPECT_NE(context.GetServerPort(), 0);

    {
        ModalScript answers;
        // Started before the menu item, because Open... runs a modal file dialog that only the
        // script can answer, here with the path.
        answers.File(path).Start();
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Open..."}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
    }
    ASSERT_NE(context.GetCurrentNewsletter(), nullptr);
    EXPECT_EQ(window.GetWindowText(), "June.kvnl - " + Title);
    EXPECT_TRUE(ShownPageText(window).contains(LetterText));
    EXPECT_EQ(window.GetNewsletterView().GetLayout().GetPageUrl(),
              QStringLiteral("http://127.0.0.1:%1/June.kvnl").arg(context.GetServerPort()));
    // The "~" file beside the document is its lock while it is open; closing must remove it again,
    // as checked after Close.
    EXPECT_TRUE(QFileInfo::exists(path + "~"));
    const CKVTreeCtrl& tree = window.GetNavigationView().FindTreeTab(CViewNav::NewsletterGroupId)->GetTree();
    ASSERT_EQ(tree.CountRows(), 1);
    EXPECT_EQ(tree.ItemAtRow(0)->m_text, "June") << "the shortcut carries the newsletter's name";
    EXPECT_EQ(tree.m_selected, tree.ItemAtRow(0));

    // A change, marked in the title, then saved with the key.
    context.GetCurrentNewsletter()->SetField(ndb::NewsletterName,
                                             ndb::CNdbFieldValue(QStringLiteral("June, revised")));
    // Setting the field alone does not change the title; this command makes the window notice the
    // changed document, so the "*" appears.
    window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
    EXPECT_EQ(window.GetWindowText(), "June.kvnl* - " + Title);
    PressKey(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.GetWindowText(), "June.kvnl - " + Title);
    EXPECT_FALSE(context.GetCurrentNewsletter()->IsModified());
    // Although WriteNewsletter saved the file with a creator and a version, a save from the
    // program leaves the creator empty and its major version at 0.
    const ArchiveFileHeader saved = HeaderOf(path);
    EXPECT_EQ(saved.creator, QString()) << "Save writes no creator";
    EXPECT_EQ(saved.creatorMajor, 0);

    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "C&lose"}));
    EXPECT_EQ(context.GetCurrentDocument(), nullptr);
    EXPECT_EQ(window.GetWindowText(), Title);
    EXPECT_FALSE(QFileInfo::exists(path + "~")) << "closing removes the lock file";

    // "&1 " is the first recent entry, which is June since it is the only document opened so far.
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Open &Recent", "&1 " + path}));
    ASSERT_NE(context.GetCurrentNewsletter(), nullptr);
    EXPECT_EQ(context.GetCurrentNewsletter()->GetString(ndb::NewsletterName), "June, revised");
    EXPECT_TRUE(ShownPageText(window).contains(LetterText));
}

TEST_F(ShellProgram, OpensSavesClosesAndReopensAMailingList)
{
    const QString path = Document(QStringLiteral("Members.kvmg"));
    ASSERT_TRUE(WriteMailingList(path, QStringLiteral("Members"), {"ann@example.org", "bo@example.org"}));
    CMainWnd& window = StartProgram();
    CKVContext& context = *m_app->GetContext();
    {
        ModalScript answers;
        answers.File(path).Start();
        ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Open..."}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
    }
    ndb::CNdbMailGroup* list = context.GetOpenMailingList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(window.GetMailGroupView().IsWindowVisible());
    EXPECT_FALSE(window.GetNewsletterView().IsWindowVisible());
    // The splitter's second pane is swapped to the mailing-list view while a list is open.
    EXPECT_EQ(window.GetSplitter().m_secondPane, &window.GetMailGroupView());

    auto user = std::make_unique<ndb::CNdbUser>();
    user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("cy@example.org")));
    list->Users().AddUser(std::move(user));
    window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
    EXPECT_EQ(window.GetWindowText(), "Members.kvmg* - " + Title);
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Save"}));
    EXPECT_EQ(window.GetWindowText(), "Members.kvmg - " + Title);

    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "C&lose"}));
    EXPECT_EQ(context.GetCurrentDocument(), nullptr);
    EXPECT_TRUE(window.GetNewsletterView().IsWindowVisible())
        << "with nothing open the newsletter view shows";

    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Open &Recent", "&1 " + path}));
    list = context.GetOpenMailingList();
    ASSERT_NE(list, nullptr);
    // Two addresses were written and one added, so the reopened list holds 3, the added one last
    // at index 2.
    ASSERT_EQ(list->Users().GetCount(), 3);
    EXPECT_EQ(list->Users().GetUserAt(2)->GetString(ndb::UserEmail), "cy@example.org");
}

TEST_F(ShellProgram, CancelInTheSaveQuestionKeepsTheDocumentAndTheProgram)
{
    const QString june = Document(QStringLiteral("June.kvnl"));
    const QString july = Document(QStringLiteral("July.kvnl"));
    ASSERT_TRUE(WriteNewsletter(june, QStringLiteral("June")));
    ASSERT_TRUE(WriteNewsletter(july, QStringLiteral("July")));
    CMainWnd& window = StartProgram();
    CKVContext& context = *m_app->GetContext();
    ASSERT_TRUE(window.OpenNewsletter(june));
    window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);

    ModalScript answers;
    // Answers in order of asking: Cancel for Close's save question, Cancel for Exit's, July as the
    // file Open picks, then Cancel for the save question Open asks before replacing June; the
    // three questions are therefore the same text.
    answers.Box("Cancel").Box("Cancel").File(july).Box("Cancel").Start();
    ChooseMenuItem(window, {"&File", "C&lose"});
    ChooseMenuItem(window, {"&File", "&Exit"});
    // Exit asks once the window has its close.
    EXPECT_TRUE(WaitFor([&] { return answers.boxTexts.size() == 2; }));
    ChooseMenuItem(window, {"&File", "&Open..."});
    EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
    EXPECT_EQ(answers.boxTexts,
              QStringList(3, QStringLiteral("Do you want to save changes to newsletter \"June\"?")));
    EXPECT_TRUE(window.IsWindowVisible());
    ASSERT_NE(context.GetCurrentNewsletter(), nullptr);
    EXPECT_EQ(context.GetCurrentNewsletter()->GetPath(), june);
    EXPECT_TRUE(context.GetCurrentNewsletter()->IsModified());
    // Every Cancel kept June open, so its lock is still held.
    EXPECT_TRUE(window.GetDocumentLock().IsHeld());
}

TEST_F(ShellProgram, TheSessionMayNotEndWhileTheDocumentIsModified)
{
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
    CMainWnd& window = StartProgram();
    // QueryEndSession refuses only while the open document has unsaved changes; saving with Ctrl+S
    // allows the session to end again.
    EXPECT_TRUE(m_app->QueryEndSession()) << "nothing open";
    ASSERT_TRUE(window.OpenNewsletter(path));
    EXPECT_TRUE(m_app->QueryEndSession()) << "no changes";
    window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
    EXPECT_FALSE(m_app->QueryEndSession()) << "unsaved changes";
    PressKey(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_app->QueryEndSession()) << "saved";
}
