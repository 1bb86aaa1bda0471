#include "PanelPicture.h"
#include "SendDialogSupport.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/SendContext.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "peers/AiosmtpdServer.h"
#include "peers/HoldingSmtpServer.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/SendStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace
{
class SendStatusWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_relay.IsRunning());
        m_newsletter = SendTest::MakeNewsletter(10, {QStringLiteral("one.test")});
        SendTest::UseRelay(*m_newsletter, m_relay.Port());
        m_newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
        m_context.newsletter = m_newsletter.get();
    }

    void TearDown() override { CKVSmtpServer::SetTakePauseForTesting(500); }

    int LoggedWith(int status) const
    {
        int count = 0;
        for (const auto& [address, entry] : m_newsletter->Log().GetEntries())
            count += entry && entry->GetInt(ndb::LogEntryStatus) == status;
        return count;
    }

    AnsweringApp m_app{IDYES};
    AiosmtpdServer m_relay;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    CTestContext m_context;
};

TEST_F(SendStatusWindow, SendsEveryoneShowsFinishedAndWritesTheLogWhenFinished)
{
    CKVSmtpServer::SetTakePauseForTesting(1);
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 490);
    EXPECT_EQ(client.Height(), 236);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }));
    EXPECT_EQ(dialog.GetPanelTitle(), QStringLiteral("Status"));
    EXPECT_EQ(dialog.GetDlgItem(IDCANCEL)->GetSafeHwnd()->property("text").toString(),
              QStringLiteral("&Close"));
    SendTest::SavePanel(dialog, QStringLiteral("finished"));
    EXPECT_EQ(LoggedWith(ndb::NdbSendSent), 10);
    dialog.SendMessage(WM_SENDPAUSE, 1, 23);
    EXPECT_EQ(dialog.GetCurrentLine(), QStringLiteral("Paused..."));
    SendTest::SavePanel(dialog, QStringLiteral("paused"));

    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_relay.Messages().size(), 10);
    EXPECT_EQ(LoggedWith(ndb::NdbSendSent), 10);
    EXPECT_TRUE(m_app.messages.isEmpty()) << m_app.messages.join(u'|').toStdString();
    for (const auto& [address, entry] : m_newsletter->Log().GetEntries())
        EXPECT_EQ(entry->GetAttempts(), 1);
}

// The relay holds its answer to the fourth recipient's message, so the Abort comes while exactly
// three are done and one is under way, whatever the machine's speed.
TEST_F(SendStatusWindow, AbortStopsTheSendAndLogsWhatWasDone)
{
    CKVSmtpServer::SetTakePauseForTesting(1);
    HoldingSmtpServer relay(QStringLiteral("r0003@one.test"));
    ASSERT_TRUE(relay.IsRunning());
    SendTest::UseRelay(*m_newsletter, relay.Port());
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    // The relay keeps each message before it holds its answer; the window's own loop runs the send
    // and shows its figures.
    ASSERT_TRUE(WaitFor([&] { return relay.Messages().size() == 4 && dialog.GetSentCount() == 3; }))
        << "the fourth message never came";
    SendTest::SavePanel(dialog, QStringLiteral("sending"));
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !m_app.messages.isEmpty(); }));
    // The window closes once the delivery under way has its answer.
    relay.Release();
    ASSERT_TRUE(WaitFor([&] { return m_app.messages.size() >= 2 && !dialog.IsWindowVisible(); }));
    EXPECT_EQ(m_app.messages,
              (QStringList{"Stop sending? The recipients not mailed yet stay pending for the next Send.",
                           "Aborted!"}));
    EXPECT_EQ(relay.Messages().size(), 4);
    EXPECT_EQ(LoggedWith(ndb::NdbSendSent), 4);
    // Only the addresses that were tried count an attempt; those never taken leave no trace.
    EXPECT_EQ(int(m_newsletter->Log().GetEntries().size()), 4);
    for (const auto& [logged, entry] : m_newsletter->Log().GetEntries())
        EXPECT_EQ(entry->GetAttempts(), 1);

    // The next send takes exactly the rest.
    EXPECT_EQ(int(SendTest::NextSendMails(*m_newsletter).size()), 6);
}

// The log is written beside the window. Another thread holds the document (as the local server's
// threads may, and as a million outcomes keep the writer busy) when the last answer comes: the
// window says that it writes the log, and still takes Escape; it closes once the log holds every
// outcome, and only then.
TEST_F(SendStatusWindow, TheLogIsWrittenBesideTheWindowWhichSaysSoAndClosesOnceItIsWritten)
{
    CKVSmtpServer::SetTakePauseForTesting(1);
    HoldingSmtpServer relay(QStringLiteral("r0009@one.test"));
    ASSERT_TRUE(relay.IsRunning());
    SendTest::UseRelay(*m_newsletter, relay.Port());
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return relay.Messages().size() == 10 && dialog.GetSentCount() == 9; }))
        << "the last message never came";
    std::promise<void> letGo;
    std::promise<void> held;
    std::thread holder(
        [&]
        {
            const auto lock = m_context.WriteDocument();
            held.set_value();
            // Let go at the case's bound at the latest, so that a window that waits for the lock
            // fails the case at its step instead of hanging it.
            letGo.get_future().wait_for(std::chrono::milliseconds(CaseBound::RemainingMs()));
        });
    held.get_future().wait();
    relay.Release();
    const bool saidSo =
        WaitFor([&] { return dialog.GetPanelTitle() == QLatin1String("Writing the send log..."); });
    QTest::keyClick(dialog.GetSafeHwnd(), Qt::Key_Escape);
    const bool stayedOpen = dialog.IsWindowVisible() && LoggedWith(ndb::NdbSendSent) == 0;
    letGo.set_value();
    holder.join();
    ASSERT_TRUE(saidSo) << "the window did not say that it writes the log while the writer waited";
    EXPECT_TRUE(stayedOpen) << "Escape closed the window before the log was written";
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsWindowVisible(); })) << "Escape did not close the window";
    EXPECT_EQ(LoggedWith(ndb::NdbSendSent), 10);
    EXPECT_EQ(dialog.GetCurrentLine(), QStringLiteral("Finished..."));
}

// Reading the record of the issue's sends, which takes seconds for a large issue, is held here
// until the test lets it go.
class HeldRecordReading
{
public:
    HeldRecordReading()
    {
        CSendPlan::SetBeforeReadingForTesting(
            [this]
            {
                m_reading = true;
                m_release.wait();
            });
    }
    ~HeldRecordReading()
    {
        Release();
        CSendPlan::SetBeforeReadingForTesting(nullptr);
    }
    bool IsReading() const { return m_reading; }
    void Release()
    {
        if (!m_released.exchange(true))
            m_go.set_value();
    }

private:
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_released{false};
    std::promise<void> m_go;
    std::shared_future<void> m_release{m_go.get_future().share()};
};

// Another copy of the newsletter mailed the first three recipients: the issue's record says so,
// among the lines of many other addresses.
class SendStatusWithRecord : public SendStatusWindow
{
protected:
    void SetUp() override
    {
        SendStatusWindow::SetUp();
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_folder.path() + QStringLiteral("/state")));
        ndb::CNdbSendJournal::SetDataSyncForTesting([](int) { return 0; });
        ndb::CNdbSendJournal journal(m_copy, SendTest::NewsletterId);
        ASSERT_TRUE(journal.Open());
        for (int i = 0; i < 20000; ++i)
        {
            const QString address = i < 3 ? QStringLiteral("r%1@one.test").arg(i, 4, 10, QLatin1Char('0'))
                                          : QStringLiteral("other%1@two.test").arg(i);
            ASSERT_TRUE(journal.HandOver(address));
            ASSERT_TRUE(journal.Append(ndb::NdbSendSent, address));
        }
    }
    void TearDown() override
    {
        ndb::CNdbSendJournal::SetDataSyncForTesting(nullptr);
        qunsetenv("XDG_STATE_HOME");
        SendStatusWindow::TearDown();
    }

    QTemporaryDir m_folder;
    QString m_copy{m_folder.path() + QStringLiteral("/Spring backup.kvnl")};
};

// While the record is read the window is up, says so and answers; the question about the copy
// comes once the reading is done, and the rest are mailed.
TEST_F(SendStatusWithRecord, TheWindowShowsAndAnswersWhileTheRecordIsRead)
{
    CKVSmtpServer::SetTakePauseForTesting(1);
    HeldRecordReading reading;
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return reading.IsReading() && dialog.GetSafeHwnd()->isVisible(); }));
    EXPECT_EQ(dialog.GetPanelTitle(), QStringLiteral("Reading what was already sent..."));
    CWnd* abort = dialog.GetDlgItem(IDCANCEL);
    EXPECT_TRUE(abort->GetSafeHwnd()->isVisible() && abort->GetSafeHwnd()->isEnabled());
    // The window's thread takes its events while the reading goes on.
    bool answered = false;
    QTimer::singleShot(0, dialog.GetSafeHwnd(), [&] { answered = true; });
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    EXPECT_TRUE(m_app.messages.isEmpty());
    SendTest::SavePanel(dialog, QStringLiteral("reading"));

    reading.Release();
    ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }));
    ASSERT_EQ(m_app.messages.size(), 1);
    EXPECT_TRUE(m_app.messages.front().startsWith(
        QStringLiteral("3 recipients were already mailed from another copy of this newsletter (%1) on")
            .arg(m_copy)))
        << m_app.messages.front().toStdString();
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_relay.Messages().size(), 7);
    EXPECT_EQ(LoggedWith(ndb::NdbSendSent), 10);
}

// Abort while the record is read: the reading stops among the record's lines instead of reading
// on to its end, and the window goes once it has, having mailed nobody and asked nothing.
TEST_F(SendStatusWithRecord, AbortWhileTheRecordIsReadStopsTheReadingAndMailsNobody)
{
    HeldRecordReading reading;
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return reading.IsReading() && dialog.GetSafeHwnd()->isVisible(); }));
    QTest::mouseClick(AbortButton(dialog), Qt::LeftButton);
    EXPECT_TRUE(dialog.GetSafeHwnd()->isVisible());
    EXPECT_FALSE(AbortButton(dialog)->isEnabled()) << "Abort was not taken";
    reading.Release();
    // A send that went on after the Abort asks, mails or ends, with the window still up.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            return !dialog.GetSafeHwnd()->isVisible() || !m_app.messages.isEmpty() ||
                   !m_relay.Messages().isEmpty() || dialog.GetCurrentLine() == QLatin1String("Finished...");
        }));
    EXPECT_FALSE(dialog.GetSafeHwnd()->isVisible())
        << "the send went on after Abort: " << dialog.GetCurrentLine().toStdString();
    // Read to its end, the record would have left the seven others of the list to mail.
    EXPECT_TRUE(dialog.GetRecipients().empty()) << "the reading went on to the record's end";
    EXPECT_TRUE(m_app.messages.isEmpty()) << m_app.messages.join(u'|').toStdString();
    EXPECT_TRUE(m_relay.Messages().isEmpty());
    EXPECT_TRUE(m_newsletter->Log().GetEntries().empty());
}

// One recipient mailed elsewhere is one recipient in the question's words.
TEST_F(SendStatusWindow, OneRecipientMailedFromACopyIsNamedInTheSingular)
{
    QTemporaryDir folder;
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder.path() + QStringLiteral("/state")));
    const QString copy = folder.path() + QStringLiteral("/Spring backup.kvnl");
    {
        ndb::CNdbSendJournal journal(copy, SendTest::NewsletterId);
        ASSERT_TRUE(journal.Open());
        ASSERT_TRUE(journal.HandOver(QStringLiteral("r0000@one.test")));
        ASSERT_TRUE(journal.Append(ndb::NdbSendSent, QStringLiteral("r0000@one.test")));
    }
    CKVSmtpServer::SetTakePauseForTesting(1);
    {
        CDlgSendStatus dialog(&m_context, nullptr, false);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }));
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    qunsetenv("XDG_STATE_HOME");
    ASSERT_EQ(m_app.messages.size(), 1);
    EXPECT_TRUE(m_app.messages.front().startsWith(
        QStringLiteral("One recipient was already mailed from another copy of this newsletter (%1) on ")
            .arg(copy)))
        << m_app.messages.front().toStdString();
    EXPECT_TRUE(m_app.messages.front().contains(QStringLiteral("Leave that recipient out?")));
    EXPECT_EQ(m_relay.Messages().size(), 9);
}

// While one window sends an issue, a second Send of it (another window, another copy) mails
// nobody and says which file is sending; once the first has ended, the next mails the rest.
TEST_F(SendStatusWindow, ASecondSendOfTheSameIssueSaysWhichFileSendsAndMailsNobody)
{
    CKVSmtpServer::SetTakePauseForTesting(1);
    HoldingSmtpServer relay(QStringLiteral("r0003@one.test"));
    ASSERT_TRUE(relay.IsRunning());
    SendTest::UseRelay(*m_newsletter, relay.Port());
    {
        CDlgSendStatus first(&m_context, nullptr, false);
        ASSERT_TRUE(first.Create(IDD_SEND_STATUS));
        ASSERT_TRUE(WaitFor([&] { return relay.Messages().size() == 4 && first.GetSentCount() == 3; }));
        {
            // Not looked at again: the first still sends.
            m_app.answers = {IDNO};
            CDlgSendStatus second(&m_context, nullptr, false);
            ASSERT_TRUE(second.Create(IDD_SEND_STATUS));
            ASSERT_TRUE(WaitFor([&] { return !m_app.messages.isEmpty(); }));
        }
        EXPECT_EQ(
            m_app.messages,
            QStringList{
                QStringLiteral(
                    "Nothing was sent: this newsletter is being sent from %1 at this moment. One send of a "
                    "newsletter runs at a time, whichever copy or window it comes from, so that nobody is "
                    "mailed twice: that send holds the lock %2. It last showed a sign of life less than a "
                    "minute ago.\n\nIf that send is still going, wait until it has ended. If its window "
                    "does not answer any more, close that window or end its program: the lock goes with "
                    "it.\n\nLook again now? Answer Yes once that send has ended: this send then goes on, "
                    "and those it mailed are left out.")
                    .arg(m_newsletter->GetPath(),
                         ndb::CNdbIssueLock::PathFor(m_newsletter->GetString(ndb::NewsletterId)))});
        EXPECT_EQ(m_app.types, QList<UINT>{MB_YESNO | MB_ICONEXCLAMATION});
        EXPECT_EQ(relay.Messages().size(), 4);
        m_app.messages.clear();
        relay.Release();
        ASSERT_TRUE(WaitFor([&] { return first.GetCurrentLine() == QLatin1String("Finished..."); }));
        // Ended, the send frees the issue though its window is still open, once the record is
        // compacted beside the window.
        ndb::CNdbIssueLock next;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                return next.Take(m_newsletter->GetString(ndb::NewsletterId), m_newsletter->GetPath()) ==
                       ndb::CNdbIssueLock::Outcome::Taken;
            }));
        next.Release();
        first.SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    EXPECT_EQ(relay.Messages().size(), 10);
    EXPECT_EQ(LoggedWith(ndb::NdbSendSent), 10);
    EXPECT_TRUE(SendTest::NextSendMails(*m_newsletter).empty());
}

// A record of the issue's sends that cannot be kept stops the send before anyone is mailed, and the
// box names the record, its folder, what stands in the way and what helps; a link in the folder's
// place is not followed.
TEST_F(SendStatusWindow, ARecordThatCannotBeKeptIsNamedWithItsCause)
{
    const QString folder = ndb::CNdbSendRecord::Folder();
    const QString record = ndb::CNdbSendRecord::PathFor(m_newsletter->GetString(ndb::NewsletterId));
    QTemporaryDir elsewhere;
    const struct
    {
        const char* name;
        std::function<bool()> plant;
        QString cause;
    } cases[] = {
        {"a link", [&] { return QFile::link(elsewhere.path(), folder); },
         folder + QStringLiteral(" is a link, which is not followed. Remove the link")},
        {"a file",
         [&]
         {
             QFile file(folder);
             return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
         },
         QStringLiteral("something that is not a folder stands at ") + folder},
        {"a folder as the record", [&] { return QDir().mkpath(record); },
         record + QStringLiteral(" is a folder, not a record of this program")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
        ASSERT_TRUE(c.plant());
        m_app.messages.clear();
        {
            CDlgSendStatus dialog(&m_context, nullptr, false);
            ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
            ASSERT_TRUE(WaitFor([&] { return !m_app.messages.isEmpty(); }));
        }
        ASSERT_EQ(m_app.messages.size(), 1);
        const QString& box = m_app.messages.front();
        EXPECT_TRUE(
            box.startsWith(QStringLiteral("Nothing was sent: the record of this newsletter's sends, ") +
                           record + QStringLiteral(", cannot be kept in the folder ") + folder))
            << box.toStdString();
        EXPECT_TRUE(box.contains(c.cause)) << box.toStdString();
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "the link was followed";
    }
    QDir(folder).removeRecursively();
    QFile::remove(folder);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
}

TEST_F(SendStatusWindow, NothingToSendSaysSo)
{
    for (const auto& user : m_newsletter->Users().GetUsers())
        m_newsletter->Log().SetStatus(ndb::NdbSendSent, user->GetString(ndb::UserEmail));
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return !m_app.messages.isEmpty(); }));
    // Everyone on the list was mailed already: the window says so, as the Send command does.
    ASSERT_EQ(m_app.messages.size(), 1);
    EXPECT_TRUE(m_app.messages.front().startsWith(
        QStringLiteral("This newsletter has already been sent to all recipients.")))
        << m_app.messages.front().toStdString();
    EXPECT_TRUE(m_relay.Messages().isEmpty());
}

TEST_F(SendStatusWindow, TestSendWritesNoLog)
{
    CKVSmtpServer::SetTakePauseForTesting(1);
    const std::vector<ndb::CNdbUser*> one{m_newsletter->Users().GetUserAt(0)};
    m_newsletter->Log().SetStatus(ndb::NdbSendSent, one.front()->GetString(ndb::UserEmail));
    CDlgSendStatus dialog(&m_context, &one, true);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }));
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(m_relay.Messages().size(), 1);
    const ndb::CNdbLogEntry* entry = m_newsletter->Log().FindEntry(one.front()->GetString(ndb::UserEmail));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAttempts(), 0);
}
} // namespace
