/*
 * Drives the navigation pane's two tree groups, newsletters and mailing lists, through a running
 * program and a shortcut store written to disk before it starts. The cases click rows, open the
 * context menu, drag rows, and open the organiser from the File menu or the group's button. Each
 * click lands at a point worked out from the row height, so the cases depend on rows being shown
 * in the order of the store. Saves are checked by loading the store again from disk, not by
 * looking at the program's copy.
 */
#include "ShellTestSupport.h"

#include "app/ShortcutStore.h"
#include "controls/KVTreeTabCtrl.h"
#include "ndb/NdbShortcuts.h"
#include "support/CaseWait.h"

#include <QFileInfo>
#include <QTreeWidget>

using namespace ShellTest;

namespace
{
std::unique_ptr<ndb::CNdbShortcutLink> Link(const QString& name, const QString& target, int type)
{
    return std::make_unique<ndb::CNdbShortcutLink>(name, target, type);
}

// The point lies inside the row: were RowHeight 20, row 2 would be at y 50. A row past the last
// one shown lands below the items.
QPoint RowCenter(int row)
{
    return {60, row * CKVTreeCtrl::RowHeight + CKVTreeCtrl::RowHeight / 2};
}

// Only the rows shown count, so opening a folder adds its items to the list.
QStringList RowTexts(const CKVTreeCtrl& tree)
{
    QStringList texts;
    for (int row = 0; row < tree.CountRows(); ++row)
        texts << tree.ItemAtRow(row)->m_text;
    return texts;
}

// The newsletter group shows June, the folder Archive (May and April) and a mailing list that
// was put among the newsletters; the mailing-list group an empty folder Clubs and Members.
class NavigationPane : public ShellProgram
{
protected:
    // The documents are written before the store that points at them; Members has a shortcut in
    // both groups.
    void SetUp() override
    {
        ShellProgram::SetUp();
        for (const char* name : {"June", "May", "April"})
            ASSERT_TRUE(WriteNewsletter(Document(QString(name) + ".kvnl"), name));
        ASSERT_TRUE(WriteMailingList(Document("Members.kvmg"), "Members", {"ann@example.org"}));
        ndb::CNdbShortcuts store;
        store.Newsletters().AddItem(Link("June", Document("June.kvnl"), 1));
        auto archive = std::make_unique<ndb::CNdbFolder>("Archive");
        archive->AddItem(Link("May", Document("May.kvnl"), 1));
        archive->AddItem(Link("April", Document("April.kvnl"), 1));
        store.Newsletters().AddItem(std::move(archive));
        store.Newsletters().AddItem(Link("Members", Document("Members.kvmg"), 7));
        store.MailingLists().AddItem(std::make_unique<ndb::CNdbFolder>("Clubs"));
        store.MailingLists().AddItem(Link("Members", Document("Members.kvmg"), 7));
        ASSERT_TRUE(store.Save(StorePath(), "Kelvora"));
    }

    QString StorePath() const { return Path("store/newsletter.kvsc"); }
    CKVTreeCtrl& Tree(CMainWnd& window, UINT group)
    {
        return window.GetNavigationView().FindTreeTab(group)->GetTree();
    }
    // The store as it is on disk.
    QStringList SavedNewsletterNames()
    {
        ndb::CNdbShortcuts store;
        EXPECT_TRUE(store.Load(StorePath()));
        QStringList names;
        std::function<void(const ndb::CNdbFolder&, const QString&)> walk =
            [&](const ndb::CNdbFolder& folder, const QString& prefix)
        {
            for (const auto& item : folder.GetItems())
            {
                names << prefix + item->GetName();
                if (auto* sub = dynamic_cast<const ndb::CNdbFolder*>(item.get()))
                    walk(*sub, prefix + item->GetName() + "/");
            }
        };
        walk(store.Newsletters(), {});
        return names;
    }
};
} // namespace

TEST_F(NavigationPane, AClickOpensAShortcutOrOpensAndClosesAFolder)
{
    CMainWnd& window = StartProgram();
    CKVTreeCtrl& tree = Tree(window, CViewNav::NewsletterGroupId);
    QWidget* widget = tree.GetSafeHwnd();
    ASSERT_EQ(RowTexts(tree), QStringList({"June", "Archive", "Members"}));
    // The expected images tell a mailing list's shortcut and a folder apart from June's.
    EXPECT_EQ(tree.ItemAtRow(2)->m_image, 3) << "a mailing list among the newsletters";
    EXPECT_EQ(tree.ItemAtRow(1)->m_image, 2);

    // Each click on the folder's row opens it or closes it again.
    QTest::mouseClick(widget, Qt::LeftButton, {}, RowCenter(1));
    EXPECT_EQ(RowTexts(tree), QStringList({"June", "Archive", "May", "April", "Members"}));
    QTest::mouseClick(widget, Qt::LeftButton, {}, RowCenter(1));
    EXPECT_EQ(RowTexts(tree), QStringList({"June", "Archive", "Members"}));
    EXPECT_EQ(m_app->GetContext()->GetCurrentDocument(), nullptr) << "a folder opens no document";

    QTest::mouseClick(widget, Qt::LeftButton, {}, RowCenter(0));
    ASSERT_NE(m_app->GetContext()->GetCurrentNewsletter(), nullptr);
    EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter()->GetPath(), Document("June.kvnl"));
    EXPECT_EQ(tree.m_selected, tree.ItemAtRow(0)) << "the open document's shortcut is current";
    {
        // Clicking the current shortcut does nothing: no question that the document is in use.
        QTest::mouseClick(widget, Qt::LeftButton, {}, RowCenter(0));
        AwaitQueuedEvents();
    }

    // A mailing list's shortcut is looked for among the mailing lists, whichever was clicked.
    QTest::mouseClick(widget, Qt::LeftButton, {}, RowCenter(2));
    ASSERT_NE(m_app->GetContext()->GetOpenMailingList(), nullptr);
    CKVTreeCtrl& lists = Tree(window, CViewNav::MailingListGroupId);
    ASSERT_NE(lists.m_selected, nullptr);
    EXPECT_EQ(lists.m_selected->m_text, "Members");
    EXPECT_EQ(tree.m_selected, nullptr);
}

TEST_F(NavigationPane, TheContextMenuDeletesWithOneQuestionAndTheStoreIsSaved)
{
    CMainWnd& window = StartProgram();
    CKVTreeCtrl& tree = Tree(window, CViewNav::NewsletterGroupId);
    {
        ModalScript answers;
        answers.Menu("&Delete").Box("Yes").Start();
        // Row 1 is the Archive folder, holding two shortcuts.
        QTest::mouseClick(tree.GetSafeHwnd(), Qt::RightButton, {}, RowCenter(1));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        EXPECT_EQ(answers.boxTexts, QStringList{"Do you want to delete Archive?"});
    }
    EXPECT_EQ(RowTexts(tree), QStringList({"June", "Members"}));
    EXPECT_EQ(SavedNewsletterNames(), QStringList({"June", "Members"}))
        << "the folder went with its shortcuts";
    {
        ModalScript answers;
        answers.Menu("&Delete").Box("No").Start();
        QTest::mouseClick(tree.GetSafeHwnd(), Qt::RightButton, {}, RowCenter(0));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
    }
    EXPECT_EQ(SavedNewsletterNames(), QStringList({"June", "Members"}));
    {
        // Below the items Open and Delete are grayed; Organize still works, and the store is saved
        // after it.
        QFile::remove(StorePath());
        ModalScript answers;
        answers.Menu("O&rganize...").Escape().Start();
        // Row 8 is below every row shown, so the menu is for no item.
        QTest::mouseClick(tree.GetSafeHwnd(), Qt::RightButton, {}, RowCenter(8));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        ASSERT_EQ(answers.popupItems.size(), 3u);
        EXPECT_FALSE(answers.popupItems[0].enabled) << "&Open";
        EXPECT_FALSE(answers.popupItems[1].enabled) << "&Delete";
        EXPECT_TRUE(answers.popupItems[2].enabled) << "O&rganize...";
        EXPECT_TRUE(WaitFor([&] { return QFile::exists(StorePath()); }));
    }
}

TEST_F(NavigationPane, AShortcutIsDraggedIntoAFolderOfItsOwnGroup)
{
    CMainWnd& window = StartProgram();
    CKVTreeCtrl& tree = Tree(window, CViewNav::NewsletterGroupId);
    QWidget* widget = tree.GetSafeHwnd();
    // The first short move starts the drag before the move to the target. The target is mapped
    // into the source widget's coordinates, so one drag can end over the other tree.
    auto drag = [&](QWidget* from, int fromRow, QWidget* to, int toRow)
    {
        QTest::mousePress(from, Qt::LeftButton, {}, RowCenter(fromRow));
        QTest::mouseMove(from, RowCenter(fromRow) + QPoint(0, 8));
        const QPoint target = from->mapFromGlobal(to->mapToGlobal(RowCenter(toRow)));
        QTest::mouseMove(from, target);
        QTest::mouseRelease(from, Qt::LeftButton, {}, target);
    };

    drag(widget, 2, widget, 0);
    EXPECT_EQ(SavedNewsletterNames(),
              QStringList({"June", "Archive", "Archive/May", "Archive/April", "Members"}))
        << "a drop on a shortcut moves nothing";
    // A folder dropped on itself only opens, leaving five rows shown.
    drag(widget, 1, widget, 1);
    EXPECT_EQ(RowTexts(tree).size(), 5) << "the drag of a folder opened it, and moved nothing";

    // Row 1 is still Archive, now open; June goes in after April.
    drag(widget, 0, widget, 1);
    EXPECT_EQ(SavedNewsletterNames(),
              QStringList({"Archive", "Archive/May", "Archive/April", "Archive/June", "Members"}));
    EXPECT_EQ(tree.m_selected ? tree.m_selected->m_text : QString(), "June")
        << "the moved shortcut is current";

    // A shortcut of the mailing lists dropped on a folder of the newsletters stays where it was.
    CKVTreeCtrl& lists = Tree(window, CViewNav::MailingListGroupId);
    ASSERT_EQ(RowTexts(lists), QStringList({"Clubs", "Members"}));
    // After June's move, row 0 of the newsletter group is the Archive folder.
    drag(lists.GetSafeHwnd(), 1, widget, 0);
    EXPECT_EQ(RowTexts(lists), QStringList({"Clubs", "Members"}));
    // The rows look the same, but the store's top level now holds one item: Members is in Clubs,
    // which is shown open.
    drag(lists.GetSafeHwnd(), 1, lists.GetSafeHwnd(), 0);
    EXPECT_EQ(RowTexts(lists), QStringList({"Clubs", "Members"}));
    ASSERT_EQ(m_app->GetContext()->GetShortcuts().MailingLists().GetCount(), 1);
}

TEST_F(NavigationPane, EachGroupIsOrganisedFromTheFileMenuOrItsButtonAndTheStoreIsSaved)
{
    CMainWnd& window = StartProgram();
    // A way to open the organiser, its group, a document to open from that group, and the names
    // the organiser should list at its top level.
    struct Case
    {
        const char* menuItem;
        UINT group;
        QString document;
        QStringList shown;
    };
    const Case cases[] = {
        {"Or&ganize Newsletters...",
         CViewNav::NewsletterGroupId,
         "June.kvnl",
         {"June", "Archive", "Members"}},
        {"Organi&ze Mailing Lists...", CViewNav::MailingListGroupId, "Members.kvmg", {"Clubs", "Members"}},
    };
    for (const Case& c : cases)
    {
        for (const bool byButton : {false, true})
        {
            SCOPED_TRACE(std::string(c.menuItem) + (byButton ? " by the group's button" : " from the menu"));
            CKVTreeTabCtrl& group = *window.GetNavigationView().FindTreeTab(c.group);
            CKVTreeCtrl& tree = group.GetTree();
            // The row is found by the document's base name, as June for June.kvnl.
            const int row = RowTexts(tree).indexOf(QFileInfo(c.document).completeBaseName());
            // Closed first, so that the click opens the document again rather than finding its
            // shortcut already current.
            window.CloseDocument();
            QTest::mouseClick(tree.GetSafeHwnd(), Qt::LeftButton, {}, RowCenter(row));
            ASSERT_NE(tree.m_selected, nullptr) << "the opened document's shortcut is current";
            QFile::remove(StorePath());

            // The organiser shows the group's folder; the user closes it with Escape.
            QStringList shown;
            ModalScript organizerShown;
            organizerShown
                .Then([](QWidget* modal) { return modal->findChild<QTreeWidget*>() != nullptr; },
                      [&](QWidget* modal)
                      {
                          auto* organizer = modal->findChild<QTreeWidget*>();
                          for (int i = 0; i < organizer->topLevelItemCount(); ++i)
                              shown << organizer->topLevelItem(i)->text(0);
                          QTest::keyClick(organizer, Qt::Key_Escape);
                      })
                .Start();
            if (byButton)
            {
                // Button 1 is the group's button that opens the organiser.
                QWidget* organize = group.GetButton(1)->GetSafeHwnd();
                QTest::mouseClick(organize, Qt::LeftButton, {}, organize->rect().center());
            }
            else
            {
                ASSERT_TRUE(ChooseMenuItem(window, {"&File", c.menuItem}));
            }
            // Waits until the organiser has been read and has closed.
            EXPECT_TRUE(WaitFor([&] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }));
            EXPECT_EQ(shown, c.shown);
            EXPECT_TRUE(QFile::exists(StorePath())) << "the store is saved whatever the organiser returned";
            EXPECT_EQ(tree.m_selected, nullptr) << "the group is shown again without a selection";
        }
    }
}
