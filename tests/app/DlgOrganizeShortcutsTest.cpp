/*
 * Tests the shortcut-organizing dialog by running it modally over a small in-memory store of
 * folders and links, and driving it with simulated mouse and key input from a zero-delay timer.
 * MakeStore builds the store. The two Describe overloads flatten the store and the tree widget
 * into one-line strings that can be compared with literals. Organizer wraps the running dialog
 * with helpers for finding rows, clicking, dragging and dropping. RunOrganizer posts a test's
 * actions into the modal loop and ends the dialog if they left it open. Most tests check both what
 * the tree shows and what the store holds once DoModal has returned.
 */
#include "app/DlgOrganizeShortcuts.h"
#include "ShellTestSupport.h"
#include "app/DlgMessageBox.h"
#include "controls/CommandIds.h"
#include "controls/ControlTestSupport.h"
#include "ndb/NdbFolder.h"
#include "ndb/NdbShortcutLink.h"
#include "res/dialogs/MessageBox.h"
#include "res/dialogs/OrganizeShortcuts.h"
#include "support/EventLoopWait.h"
#include "support/HelpRecorder.h"
#include "support/WindowWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using ndb::CNdbBase;
using ndb::CNdbFolder;
using ndb::CNdbShortcutLink;
using ShellTest::StillOpen;

namespace
{
// Id sent with WM_TIMER in the scrolling test; each such message is expected to make the dialog
// scroll one step, with no need to wait for a real timer.
constexpr UINT ScrollTimer = 4711;

// The path is built from the name inside a fixed home directory with the ".kvnl" extension. Type
// defaults to 1, which the first test expects to show with image 0.
std::unique_ptr<CNdbShortcutLink> LinkInHome(const QString& name, int type = 1)
{
    return std::make_unique<CNdbShortcutLink>(
        name, QStringLiteral("/home/ann/") + name + QStringLiteral(".kvnl"), type);
}

// Spring, Summer, Archive [Old, Deep [Older]], Members (a mailing list).
std::unique_ptr<CNdbFolder> MakeStore()
{
    auto root = std::make_unique<CNdbFolder>(QStringLiteral("Newsletters"));
    root->AddItem(LinkInHome(QStringLiteral("Spring")));
    root->AddItem(LinkInHome(QStringLiteral("Summer")));
    auto archive = std::make_unique<CNdbFolder>(QStringLiteral("Archive"));
    archive->AddItem(LinkInHome(QStringLiteral("Old")));
    auto deep = std::make_unique<CNdbFolder>(QStringLiteral("Deep"));
    deep->AddItem(LinkInHome(QStringLiteral("Older")));
    // Deep is filled before it is moved into Archive, and Archive before it goes into root,
    // because after std::move the local pointers are empty.
    archive->AddItem(std::move(deep));
    root->AddItem(std::move(archive));
    // Members is the only link of type 7, and the first test expects image 3 for it, so it stands
    // apart from the other links.
    root->AddItem(LinkInHome(QStringLiteral("Members"), 7));
    return root;
}

// The store's tree in one line, e.g. "Spring,Archive[Old]"; empty folders show "[]".
std::string Describe(const CNdbFolder& folder)
{
    QStringList parts;
    for (const auto& item : folder.GetItems())
    {
        // Folders recurse and everything else prints its name only, so Archive gives
        // "Archive[Old,Deep[Older]]" and an empty folder gives "Name[]".
        const auto* sub = dynamic_cast<const CNdbFolder*>(item.get());
        parts << (sub ? item->GetName() + u'[' + QString::fromStdString(Describe(*sub)) + u']'
                      : item->GetName());
    }
    // The result has no spaces after commas, to match the literals the tests compare with.
    return parts.join(u',').toStdString();
}

// The tree the same way, but items without children show no brackets; expanded items carry a "+".
QString Describe(const QTreeWidgetItem* parent)
{
    QStringList parts;
    // Only the children of the given item are walked, never the item itself, so passing the
    // invisible root yields exactly the top-level rows.
    for (int i = 0; i < parent->childCount(); ++i)
    {
        const QTreeWidgetItem* item = parent->child(i);
        // The "+" sits between the text and the brackets, e.g. "Archive+[Old,Deep+[Older]]". The
        // drop test erases every "+" before comparing with store strings.
        QString part = item->text(0) + (item->isExpanded() ? QStringLiteral("+") : QString());
        // The choice rests on the child count and not on kind, so an empty folder row prints no
        // brackets here, unlike in the store's Describe.
        if (item->childCount() > 0)
            part += u'[' + Describe(item) + u']';
        parts << part;
    }
    return parts.join(u',');
}

// The dialog as a test drives it: its tree, its buttons and the pointer.
struct Organizer
{
    // A reference to the dialog on RunOrganizer's stack; an Organizer lives only inside the timer
    // callback while DoModal runs.
    CDlgOrganizeShortcuts& dialog;

    QWidget* Window() const { return dialog.GetSafeHwnd(); }
    CTreeCtrl& Tree() const { return *dynamic_cast<CTreeCtrl*>(dialog.GetDlgItem(IDC_TREE)); }
    // Item returns a QTreeWidgetItem pointer as an HTREEITEM, so the CTreeCtrl calls and the
    // QTreeWidget calls address the same rows.
    QTreeWidget* TreeWidget() const { return static_cast<QTreeWidget*>(Tree().GetSafeHwnd()); }
    std::string TreeText() const { return Describe(TreeWidget()->invisibleRootItem()).toStdString(); }
    HTREEITEM Item(const QString& text) const
    {
        // Searches every level, so each label must be unique. When it is not unique or is absent,
        // the expectation fails and value(0) yields the first match or null.
        const auto found = TreeWidget()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0);
    }
    void Click(int buttonId) const
    {
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(buttonId)->GetSafeHwnd()),
                          Qt::LeftButton);
    }
    void Select(const QString& text) const
    {
        // Expands the ancestors and scrolls first, so the row has an on-screen rectangle before
        // Centre measures it.
        Tree().EnsureVisible(Item(text));
        QTest::mouseClick(TreeWidget()->viewport(), Qt::LeftButton, {}, ViewportPoint(Centre(text)));
    }

    enum Spot
    {
        Upper,
        Middle,
        Lower
    };
    // A point of the item's row, in the tree's coordinates.
    QPoint At(const QString& text, Spot spot) const
    {
        CRect row;
        Tree().GetItemRect(Item(text), &row, false);
        // Upper is the row's first pixel line, and Lower its last, because the bottom is
        // exclusive. Middle is halfway. A row from 40 to 60 gives 40, 59 and 50.
        const int y = spot == Upper ? row.top : (spot == Lower ? row.bottom - 1 : (row.top + row.bottom) / 2);
        // x is a fixed 40 pixels right of the row's left edge, so only y depends on the spot.
        return {row.left + 40, y};
    }
    QPoint Centre(const QString& text) const { return At(text, Middle); }
    // Item rectangles are in tree coordinates, but mouse events go to the viewport, which is
    // offset inside the tree. Subtracting the viewport's position converts between them.
    QPoint ViewportPoint(QPoint treePoint) const { return treePoint - TreeWidget()->viewport()->pos(); }
    // Converts to dialog coordinates, for events sent to the dialog window while it holds the
    // capture.
    QPoint DialogPoint(QPoint treePoint) const { return TreeWidget()->mapTo(Window(), treePoint); }

    // Presses on the item and moves the pointer far enough for the tree to start a drag.
    void BeginDrag(const QString& text) const
    {
        const QPoint start = ViewportPoint(Centre(text));
        QTest::mousePress(TreeWidget()->viewport(), Qt::LeftButton, {}, start);
        // Moves straight down by two pixels more than the application's drag distance, so the tree
        // sees a move past its threshold and starts a drag instead of treating the press as a
        // click.
        QTest::mouseMove(TreeWidget()->viewport(), start + QPoint(0, QApplication::startDragDistance() + 2));
    }
    // The dialog holds the capture during a drag: the pointer's messages go to it.
    void DragTo(QPoint treePoint) const { QTest::mouseMove(Window(), DialogPoint(treePoint)); }
    void Drop(QPoint treePoint) const
    {
        DragTo(treePoint);
        // The pointer moves to the point before the release, so the dialog judges the drop at the
        // same place the cursor check saw.
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, DialogPoint(treePoint));
    }
    bool Shows(const char* cursorName) const
    {
        // Compares the cursor pictures as images, so the check depends only on what the dialog's
        // current cursor looks like.
        return Window()->cursor().pixmap().toImage() ==
               LoadCursorResource(QLatin1String(cursorName)).pixmap().toImage();
    }
    // Null when no label edit is open. The tests use this to see whether an edit has begun or
    // ended.
    QLineEdit* Editor() const { return Tree().GetEditControl(); }
};

int RunOrganizer(CNdbFolder& root, const std::function<void(Organizer&)>& act)
{
    CDlgOrganizeShortcuts dialog(&root);
    // A zero-delay single shot fires once DoModal's loop is running, so the actions run while
    // DoModal blocks. The captures by reference stay valid for that whole time.
    QTimer::singleShot(0,
                       [&]
                       {
                           EXPECT_TRUE(WaitForExposed(dialog.GetSafeHwnd()));
                           Organizer organizer{dialog};
                           act(organizer);
                           // A dialog still showing is ended with StillOpen. This lets the return
                           // value tell whether the test's own input closed it; for example, the
                           // label test expects IDCANCEL after Esc.
                           if (dialog.IsWindowVisible())
                               dialog.EndDialog(StillOpen);
                       });
    return int(dialog.DoModal());
}

// Answers the next message box with the button of that id once it shows, and hands over its text.
std::unique_ptr<ModalScript> AnswerMessageBox(int buttonId, QString* text)
{
    // The script is returned so the caller keeps it alive until the box shows. The delete test
    // reassigns its holder to replace one script with the next.
    auto script = std::make_unique<ModalScript>();
    script
        ->Then(ModalWindows::IsMessageBox,
               [=](QWidget* modal)
               {
                   auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(modal));
                   // An ASSERT in this void lambda returns from the lambda only, leaving the text
                   // unchanged and the box unanswered.
                   ASSERT_TRUE(box);
                   *text = box->m_text;
                   QTest::mouseClick(qobject_cast<QPushButton*>(box->GetDlgItem(buttonId)->GetSafeHwnd()),
                                     Qt::LeftButton);
               })
        .Start();
    return script;
}
} // namespace

TEST(DlgOrganizeShortcuts, ShowsTheFolderTreeCollapsedWithAnImagePerKind)
{
    auto root = MakeStore();
    // Adds a bare base record that is neither folder nor link, to check that the tree skips it.
    root->AddItem(std::make_unique<CNdbBase>());
    RunOrganizer(*root,
                 [](Organizer& o)
                 {
                     EXPECT_EQ(o.TreeText(), "Spring,Summer,Archive[Old,Deep[Older]],Members")
                         << "a record that is neither folder nor link is left out";
                     const std::pair<const char*, int> images[] = {
                         {"Spring", 0}, {"Archive", 2}, {"Deep", 2}, {"Members", 3}};
                     for (const auto& [text, expected] : images)
                     {
                         int image = -1;
                         int selected = -1;
                         o.Tree().GetItemImage(o.Item(QLatin1String(text)), image, selected);
                         EXPECT_EQ(image, expected) << text;
                         EXPECT_EQ(selected, expected) << text;
                     }
                     // Checks that the images themselves are attached to the rows, beyond their
                     // indexes.
                     EXPECT_FALSE(o.TreeWidget()->topLevelItem(0)->icon(0).isNull());
                 });
}

TEST(DlgOrganizeShortcuts, DropPlacesByTheQuarterOfTheRow)
{
    struct Case
    {
        const char* dragged;
        const char* target;
        Organizer::Spot spot;
        bool allowed;
        const char* store;
    };
    const char* unchanged = "Spring,Summer,Archive[Old,Deep[Older]],Members";
    // For example, Spring dropped on the lower edge of Members, the last row, goes after it and so
    // to the end. Old dropped on Spring's upper edge leaves Archive for the top level.
    const Case cases[] = {
        {"Members", "Spring", Organizer::Upper, true, "Members,Spring,Summer,Archive[Old,Deep[Older]]"},
        {"Members", "Spring", Organizer::Lower, true, "Spring,Members,Summer,Archive[Old,Deep[Older]]"},
        {"Spring", "Members", Organizer::Lower, true, "Summer,Archive[Old,Deep[Older]],Members,Spring"},
        {"Members", "Archive", Organizer::Middle, true, "Spring,Summer,Archive[Old,Deep[Older],Members]"},
        {"Old", "Spring", Organizer::Upper, true, "Old,Spring,Summer,Archive[Deep[Older]],Members"},
        {"Deep", "Summer", Organizer::Lower, true, "Spring,Summer,Deep[Older],Archive[Old],Members"},
        // The middle of a shortcut is no place to drop.
        {"Spring", "Summer", Organizer::Middle, false, unchanged},
        // A drop on the dragged item itself leaves everything where it is.
        {"Summer", "Summer", Organizer::Upper, false, unchanged},
        {"Summer", "Summer", Organizer::Lower, false, unchanged},
        {"Archive", "Archive", Organizer::Middle, false, unchanged},
        // A folder cannot go into itself or any folder below it.
        {"Archive", "Deep", Organizer::Middle, false, unchanged},
        {"Archive", "Old", Organizer::Upper, false, unchanged},
        {"Archive", "Older", Organizer::Lower, false, unchanged},
    };
    for (const Case& c : cases)
    {
        // Labels each case in failure output; the spot prints as its enum number, 0 to 2.
        SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target + " " + std::to_string(c.spot));
        auto root = MakeStore();
        RunOrganizer(*root,
                     [&](Organizer& o)
                     {
                         // Expands Archive and Deep, so Old, Deep and Older have rows on screen to
                         // drag or aim at.
                         o.Tree().EnsureVisible(o.Item(QStringLiteral("Older")));
                         o.BeginDrag(QLatin1String(c.dragged));
                         // Without the capture, later moves would not reach the dialog, so the
                         // case is abandoned with an ASSERT.
                         ASSERT_EQ(CWnd::GetCapture(), &o.dialog);
                         const QPoint target = o.At(QLatin1String(c.target), c.spot);
                         o.DragTo(target);
                         // The cursor is checked while hovering, before the drop, and shows the
                         // refusal for every disallowed case.
                         EXPECT_TRUE(o.Shows(c.allowed ? "IDC_DRAGMOVE" : "IDC_DRAGNODROP"));
                         o.Drop(target);
                         EXPECT_EQ(CWnd::GetCapture(), nullptr);
                         // Even a refused drop leaves the dragged item selected.
                         EXPECT_EQ(o.Tree().GetSelectedItem(), o.Item(QLatin1String(c.dragged)))
                             << "the dragged item ends selected";
                         std::string tree = o.TreeText();
                         // Expansion markers are dropped, because the store strings carry none.
                         std::erase(tree, '+');
                         EXPECT_EQ(tree, c.store) << "the tree mirrors the store";
                     });
        // The store is checked again after DoModal returns, so the change outlives the dialog.
        EXPECT_EQ(Describe(*root), c.store);
    }
}

TEST(DlgOrganizeShortcuts, MovedFolderKeepsItsContentAndExpansion)
{
    auto root = MakeStore();
    RunOrganizer(*root,
                 [](Organizer& o)
                 {
                     o.Tree().EnsureVisible(o.Item(QStringLiteral("Older")));
                     // Archive and Deep are expanded before the move; after it they still show
                     // "+", so the moved subtree keeps its children and its expansion.
                     ASSERT_EQ(o.TreeText(), "Spring,Summer,Archive+[Old,Deep+[Older]],Members");
                     o.BeginDrag(QStringLiteral("Archive"));
                     o.Drop(o.At(QStringLiteral("Members"), Organizer::Lower));
                     EXPECT_EQ(o.TreeText(), "Spring,Summer,Members,Archive+[Old,Deep+[Older]]");
                 });
    EXPECT_EQ(Describe(*root), "Spring,Summer,Members,Archive[Old,Deep[Older]]");
}

TEST(DlgOrganizeShortcuts, CancelledDragMovesNothing)
{
    auto root = MakeStore();
    RunOrganizer(*root,
                 [](Organizer& o)
                 {
                     o.BeginDrag(QStringLiteral("Members"));
                     o.DragTo(o.At(QStringLiteral("Spring"), Organizer::Upper));
                     // The message that takes the pointer away mid-drag; the dialog is expected to
                     // release the capture and clear the drop highlight.
                     o.dialog.SendMessage(WM_CANCELMODE);
                     EXPECT_EQ(CWnd::GetCapture(), nullptr);
                     EXPECT_EQ(o.Tree().GetDropHilightItem(), nullptr);
                     // A release still arrives at a drop point after the cancel, and the store
                     // check below shows that it moves nothing.
                     QTest::mouseRelease(o.Window(), Qt::LeftButton, {},
                                         o.DialogPoint(o.At(QStringLiteral("Spring"), Organizer::Upper)));
                 });
    EXPECT_EQ(Describe(*root), "Spring,Summer,Archive[Old,Deep[Older]],Members");
}

TEST(DlgOrganizeShortcuts, HoldingADragBeyondTheTreeScrollsItALine)
{
    CNdbFolder root(QStringLiteral("Newsletters"));
    // Sixty rows make the list taller than the viewport, so the scroll bar has a range to test in
    // both directions.
    for (int i = 0; i < 60; ++i)
        root.AddItem(LinkInHome(QStringLiteral("Issue %1").arg(i)));
    RunOrganizer(root,
                 [](Organizer& o)
                 {
                     QScrollBar* bar = o.TreeWidget()->verticalScrollBar();
                     ASSERT_GT(bar->maximum(), 2);
                     // Starting at 1 leaves room to scroll up as well as down.
                     bar->setValue(1);
                     o.BeginDrag(QStringLiteral("Issue 3"));
                     const QRect viewport = o.TreeWidget()->viewport()->geometry();
                     // Each pair is a pointer y in tree coordinates and the scroll value expected
                     // after one timer tick. Below the viewport the value goes 1 to 2 to 3, inside
                     // it stays at 3, and above it goes back to 2.
                     const std::pair<int, int> holds[] = {{viewport.bottom() + 4, 2},
                                                          {viewport.bottom() + 4, 3},
                                                          {viewport.center().y(), 3},
                                                          {viewport.top() - 4, 2}};
                     for (const auto& [y, value] : holds)
                     {
                         // The scroll step is driven by the current pointer position, so it is set
                         // globally here and not sent as a mouse event.
                         QCursor::setPos(o.TreeWidget()->mapToGlobal(QPoint(viewport.center().x(), y)));
                         o.dialog.SendMessage(WM_TIMER, ScrollTimer);
                         EXPECT_EQ(bar->value(), value) << "held at " << y;
                     }
                     // Ends the drag so the capture is released before RunOrganizer closes the
                     // dialog.
                     o.dialog.SendMessage(WM_CANCELMODE);
                 });
}

TEST(DlgOrganizeShortcuts, NewFolderTakesTheFirstFreeNameInTheSelectedPlace)
{
    auto root = MakeStore();
    // Fills the names a new folder might take: a root folder "New Folder", a lower-case "new
    // folder 2" inside Deep, and a root link "New Folder 3".
    root->AddItem(std::make_unique<CNdbFolder>(QStringLiteral("New Folder")));
    auto* archive = dynamic_cast<CNdbFolder*>(root->GetItemAt(2));
    dynamic_cast<CNdbFolder*>(archive->GetItemAt(1))
        ->AddItem(std::make_unique<CNdbFolder>(QStringLiteral("new folder 2")));
    root->AddItem(LinkInHome(QStringLiteral("New Folder 3")));
    RunOrganizer(*root,
                 [](Organizer& o)
                 {
                     // With a link selected, the new folder is expected in that link's folder,
                     // appended after Archive's other items.
                     o.Select(QStringLiteral("Old"));
                     o.Click(IDC_NEW_FOLDER);
                     ASSERT_TRUE(o.Editor()) << "the new folder's label is being edited";
                     // The expected name shows what counts as taken: folder names anywhere in the
                     // store, matched regardless of case, while the link of the same name does not
                     // block it.
                     EXPECT_EQ(o.Editor()->text(), QStringLiteral("New Folder 3"));
                     // Escape cancels only the label edit; the folder stays with its proposed
                     // name, as the store check below shows.
                     QTest::keyClick(o.Editor(), Qt::Key_Escape);
                     EXPECT_EQ(o.Editor(), nullptr);
                     EXPECT_TRUE(o.dialog.IsWindowVisible());
                 });
    EXPECT_EQ(Describe(*root), "Spring,Summer,Archive[Old,Deep[Older,new folder 2[]],New Folder "
                               "3[]],Members,New Folder[],New Folder 3");

    CNdbFolder empty(QStringLiteral("Newsletters"));
    RunOrganizer(
        empty,
        [](Organizer& o)
        {
            o.Click(IDC_NEW_FOLDER);
            QTest::keyClick(o.Editor(), Qt::Key_Return);
            // Polls, because the label edit ends only after further event processing.
            EXPECT_TRUE(Eventually([&] { return o.Editor() == nullptr; }, "the end of the label edit"));
            // The first new folder is left selected, so clearing the selection makes the second
            // one go to the top level and not inside the first.
            o.Tree().SelectItem(nullptr);
            o.Click(IDC_NEW_FOLDER);
            QTest::keyClick(o.Editor(), Qt::Key_Return);
            EXPECT_TRUE(Eventually([&] { return o.Editor() == nullptr; }, "the end of the label edit"));
            EXPECT_EQ(o.TreeText(), "New Folder,New Folder 2");
        });
    EXPECT_EQ(Describe(empty), "New Folder[],New Folder 2[]");
}

TEST(DlgOrganizeShortcuts, LabelKeysEditWithoutClosingTheDialog)
{
    auto root = MakeStore();
    const int result = RunOrganizer(
        *root,
        [](Organizer& o)
        {
            o.Select(QStringLiteral("Spring"));
            // F2 on the tree starts editing the selected row's label.
            QTest::keyClick(o.TreeWidget(), Qt::Key_F2);
            ASSERT_TRUE(o.Editor());
            o.Editor()->selectAll();
            QTest::keyClicks(o.Editor(), QStringLiteral("Spring 2025"));
            QTest::keyClick(o.Editor(), Qt::Key_Return);
            EXPECT_TRUE(Eventually([&] { return o.Editor() == nullptr; }, "the end of the label edit"));
            EXPECT_TRUE(o.dialog.IsWindowVisible()) << "Enter ends the edit only";

            // F2 works wherever the focus is in the dialog; Esc then cancels the edit only.
            o.dialog.GetDlgItem(IDC_DELETE)->SetFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            ASSERT_TRUE(o.Editor());
            EXPECT_EQ(o.Editor()->text(), QStringLiteral("Spring 2025"));
            QTest::keyClicks(o.Editor(), QStringLiteral("X"));
            // Escape discards the typed "X", so the label keeps the name given before.
            QTest::keyClick(o.Editor(), Qt::Key_Escape);
            EXPECT_EQ(o.Editor(), nullptr);
            EXPECT_TRUE(o.dialog.IsWindowVisible());
            EXPECT_EQ(o.Tree().GetItemText(o.Tree().GetSelectedItem()), QStringLiteral("Spring 2025"));

            // Rename, then an empty name is a name too.
            o.Select(QStringLiteral("Archive"));
            o.Click(IDC_RENAME);
            ASSERT_TRUE(o.Editor());
            // An emptied label is accepted as a name; the store shows Archive as
            // "[Old,Deep[Older]]".
            o.Editor()->clear();
            QTest::keyClick(o.Editor(), Qt::Key_Return);
            EXPECT_TRUE(Eventually([&] { return o.Editor() == nullptr; }, "the end of the label edit"));

            QTest::keyClick(o.TreeWidget(), Qt::Key_Return);
            EXPECT_TRUE(o.dialog.IsWindowVisible()) << "Enter never closes the dialog";
            QTest::keyClick(o.TreeWidget(), Qt::Key_Escape);
            EXPECT_FALSE(o.dialog.IsWindowVisible()) << "Esc outside an edit closes it";
        });
    // Esc closed the dialog itself, so RunOrganizer never substitutes StillOpen.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Describe(*root), "Spring 2025,Summer,[Old,Deep[Older]],Members");
    // Renaming changes only the name; the path still holds the name the link was made with.
    EXPECT_EQ(root->GetItemAt(0)->GetPath(), QStringLiteral("/home/ann/Spring.kvnl"));
}

TEST(DlgOrganizeShortcuts, DeleteAsksAndRemovesFromStoreAndTree)
{
    auto root = MakeStore();
    RunOrganizer(
        *root,
        [](Organizer& o)
        {
            QString question;
            o.Select(QStringLiteral("Archive"));
            // IDC_BUTTON1 is the answer that keeps the item; IDC_BUTTON2 confirms the delete.
            auto answer = AnswerMessageBox(IDC_BUTTON1, &question);
            o.Click(IDC_DELETE);
            EXPECT_EQ(question,
                      QStringLiteral("Do you want to delete folder \"Archive\" and all its children?"));
            EXPECT_EQ(o.TreeText(), "Spring,Summer,Archive[Old,Deep[Older]],Members") << "No keeps it";

            // Reassigning replaces the earlier script, keeping the new one alive through the next
            // click.
            answer = AnswerMessageBox(IDC_BUTTON2, &question);
            o.Click(IDC_DELETE);
            o.Select(QStringLiteral("Members"));
            answer = AnswerMessageBox(IDC_BUTTON2, &question);
            o.Click(IDC_DELETE);
            EXPECT_EQ(question, QStringLiteral("Do you want to delete the shortcut to \"Members\"?"));
            EXPECT_EQ(o.TreeText(), "Spring,Summer");

            o.Tree().SelectItem(nullptr);
            o.Click(IDC_DELETE);
            // No message box appeared, so the dialog is still the active modal window.
            EXPECT_EQ(QApplication::activeModalWidget(), o.Window()) << "nothing selected, nothing asked";
        });
    EXPECT_EQ(Describe(*root), "Spring,Summer");
}

TEST(DlgOrganizeShortcuts, HelpAsksTheMainWindowForItsPage)
{
    CHelpRecorder mainWnd;
    ASSERT_TRUE(mainWnd.Create(QString(), QString(), 0, CRect(0, 0, 10, 10), nullptr, 0));
    // The recording window stands in as the application's main window, so the dialog's help
    // request reaches it.
    AfxSetMainWnd(&mainWnd);
    auto root = MakeStore();
    RunOrganizer(*root, [](Organizer& o) { o.Click(IDC_HELP_BUTTON); });
    // Lets a help request still queued after the dialog closed be delivered before the recorder is
    // read.
    QCoreApplication::processEvents();
    // Cleared before mainWnd leaves scope, so no dangling main window is left behind.
    AfxSetMainWnd(nullptr);
    // Exactly one request, carrying the dialog's own resource id.
    EXPECT_EQ(mainWnd.topics, std::vector<WPARAM>{IDD_ORGANIZE_SHORTCUTS});
}

// What the dialog shows during a drag: a line at the top of the row the item would go before, and
// the folder it would go into marked as the drop target, with no line.
TEST(DlgOrganizeShortcuts, PictureDuringADrag)
{
    auto root = MakeStore();
    RunOrganizer(*root,
                 [](Organizer& o)
                 {
                     // The black pixels of the picture in the tree, in the rows [top, bottom).
                     const auto blackIn = [&](const QImage& picture, int top, int bottom)
                     {
                         int count = 0;
                         // The tree's rectangle in dialog coordinates; rows outside it are clamped
                         // away, so only tree pixels are counted.
                         const QRect tree(o.DialogPoint(QPoint()), o.TreeWidget()->size());
                         for (int y = std::max(top, tree.top()); y < std::min(bottom, tree.bottom()); ++y)
                         {
                             for (int x = tree.left(); x < tree.right(); ++x)
                                 count += picture.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
                         }
                         return count;
                     };
                     const auto rowOf = [&](const QString& text)
                     {
                         CRect row;
                         o.Tree().GetItemRect(o.Item(text), &row, false);
                         return QRect(o.DialogPoint(QPoint(row.left, row.top)),
                                      QSize(row.Width(), row.Height()));
                     };
                     o.Tree().EnsureVisible(o.Item(QStringLiteral("Old")));
                     o.BeginDrag(QStringLiteral("Members"));
                     o.DragTo(o.At(QStringLiteral("Old"), Organizer::Upper));
                     // Pictures are saved to the artifact directory, to be inspected when an
                     // expectation fails.
                     QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
                     const QImage before = o.Window()->grab().toImage();
                     before.save(QStringLiteral(KV_ARTIFACT_DIR "/organize-shortcuts-drag.png"));
                     const QRect old = rowOf(QStringLiteral("Old"));
                     // The insert line must blacken at least half the row's width within the four
                     // pixel rows around the top of Old.
                     EXPECT_GE(blackIn(before, old.top() - 2, old.top() + 2), old.width() / 2)
                         << "a line at the top of Old";

                     o.DragTo(o.At(QStringLiteral("Archive"), Organizer::Middle));
                     const QImage into = o.Window()->grab().toImage();
                     into.save(QStringLiteral(KV_ARTIFACT_DIR "/organize-shortcuts-drop-into.png"));
                     // Hovering the middle of a folder means dropping into it, so the band at
                     // Old's top must be nearly free of black.
                     EXPECT_LT(blackIn(into, old.top() - 2, old.top() + 2), 10)
                         << "no line when the item would go into the folder";
                     const QRect archive = rowOf(QStringLiteral("Archive"));
                     const QRect spring = rowOf(QStringLiteral("Spring"));
                     // Right of the texts, the marked row has the highlight's colour, another row the tree's.
                     const int x = archive.right() - 3;
                     EXPECT_NE(into.pixel(x, archive.center().y()), into.pixel(x, spring.center().y()))
                         << "Archive is marked as the drop target";
                     EXPECT_EQ(before.pixel(x, archive.center().y()), before.pixel(x, spring.center().y()))
                         << "and was not before";
                     // Cancels the drag so the capture is released before the dialog closes.
                     o.dialog.SendMessage(WM_CANCELMODE);
                 });
}
