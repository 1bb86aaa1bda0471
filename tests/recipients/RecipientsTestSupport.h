/*
 * Shared pieces for tests of the recipient window. FakeUsersContext holds the open document,
 * RecordingMainWnd records the WM_COMMAND ids it receives, and UsersWindowFixture creates the main
 * window, opens a newsletter or mailing list into a context and builds CWndUsers over it. The
 * fixture's AnsweringApp answers message boxes. MakeUser builds users, and ImportSummary builds
 * the text an import is expected to show.
 */
#pragma once

#include "dialogs/DialogTestSupport.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbNewsletter.h"
#include "platform/ui/WinApp.h"
#include "recipients/UsersContext.h"
#include "recipients/WndUsers.h"
#include "support/AnsweringApp.h"

#include <QCoreApplication>
#include <QTest>

#include <deque>
#include <memory>

// The open document of the recipient window's tests.
class FakeUsersContext : public IUsersContext
{
public:
    ndb::CNdbBase* GetCurrentDocument() const override { return document.get(); }
    ndb::CNdbNewsletter* GetCurrentNewsletter() const override
    {
        // A newsletter pointer only when the document's kind says so; a mailing list or no
        // document gives null.
        return document && document->GetKind() == ndb::NdbKindNewsletter
                   ? static_cast<ndb::CNdbNewsletter*>(document.get())
                   : nullptr;
    }
    // Locks the shared mutex exclusively; the document stays locked until the returned lock is
    // destroyed.
    std::unique_lock<std::shared_mutex> WriteDocument() override { return std::unique_lock(mutex); }

    // Owned by the context; the Open helpers replace it, destroying the previous document.
    std::unique_ptr<ndb::CNdbBase> document;
    std::shared_mutex mutex;
};

// The main window: records the commands it is sent.
class RecordingMainWnd : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The command id travels in wParam, and it is recorded before default handling runs so the
        // window still behaves as usual.
        if (message == WM_COMMAND)
            commands.push_back(UINT(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
};

// The summary of an import without the disable option, as a person reads it.
inline QString ImportSummary(int added, int duplicates, int invalid)
{
    // For example, ImportSummary(1, 2, 0) gives "1 recipient added", a blank line, "2 recipients
    // were duplicates (not added)" and "0 failed (invalid email format)".
    return QStringLiteral("%1 %2 added\n\n%3 %4\n%5 failed (invalid email format)")
        .arg(added)
        .arg(added == 1 ? QStringLiteral("recipient") : QStringLiteral("recipients"))
        .arg(duplicates)
        .arg(duplicates == 1 ? QStringLiteral("recipient was a duplicate (not added)")
                             : QStringLiteral("recipients were duplicates (not added)"))
        .arg(invalid);
}

inline std::unique_ptr<ndb::CNdbUser> MakeUser(const QString& address, const QString& firstName = {})
{
    auto user = std::make_unique<ndb::CNdbUser>();
    user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
    if (!firstName.isEmpty())
        user->SetField(ndb::UserFirstName, ndb::CNdbFieldValue(firstName));
    return user;
}

// A recipient window over a newsletter or a mailing list, shown in a main window.
class UsersWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window is created visible at 900 by 400 and made the application's main window, so
        // the recipient windows have a parent to be created in.
        ASSERT_TRUE(main.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 900, 400), nullptr, 0));
        AfxSetMainWnd(&main);
    }
    void TearDown() override
    {
        // The recipient windows are destroyed first, while their parent and the main-window
        // setting still exist.
        windows.clear();
        AfxSetMainWnd(nullptr);
    }

    ndb::CNdbNewsletter& OpenNewsletter(FakeUsersContext& context)
    {
        context.document = std::make_unique<ndb::CNdbNewsletter>();
        return *static_cast<ndb::CNdbNewsletter*>(context.document.get());
    }
    ndb::CNdbMailGroup& OpenMailingList(FakeUsersContext& context, bool dynamic = false)
    {
        auto list = std::make_unique<ndb::CNdbMailGroup>();
        // A dynamic list is marked only through its kind field.
        if (dynamic)
            list->SetField(ndb::MailGroupKind, ndb::CNdbFieldValue(ndb::NdbValueMailGroupKind, 1));
        context.document = std::move(list);
        return *static_cast<ndb::CNdbMailGroup*>(context.document.get());
    }
    CWndUsers& MakeWindow(FakeUsersContext& context, BYTE mailingList,
                          const CRect& place = CRect(0, 0, 900, 400))
    {
        // Each window is held by the fixture until TearDown. The returned reference stays valid
        // when the vector grows, because only the unique_ptr moves.
        windows.push_back(std::make_unique<CWndUsers>(&context, mailingList));
        CWndUsers& window = *windows.back();
        EXPECT_TRUE(window.Create(&main));
        window.MoveWindow(place.left, place.top, place.Width(), place.Height());
        window.ShowWindow(SW_SHOW);
        // Rows are reloaded and pending events processed so the list shows the document before the
        // test reads it.
        window.ReloadRows();
        QCoreApplication::processEvents();
        return window;
    }
    // The cells of the visible rows, in their order, for one column.
    static QStringList Column(CWndUsers& window, int column)
    {
        QStringList cells;
        for (int i = 0; i < window.GetList().GetRowCount(); ++i)
            cells << window.GetList().GetRow(i)->GetCellText(column);
        return cells;
    }
    // SendMessage runs the command synchronously, so its effects are visible when the call
    // returns.
    void Command(CWndUsers& window, UINT id) { window.SendMessage(WM_COMMAND, id, 0); }

    // Records every message box and answers from a queue (IDYES when it is empty).
    AnsweringApp app{IDYES};
    // Members are destroyed in reverse order: the windows, then the main window, then the
    // answering app.
    RecordingMainWnd main;
    std::vector<std::unique_ptr<CWndUsers>> windows;
};
