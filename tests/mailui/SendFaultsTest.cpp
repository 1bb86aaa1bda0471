/*
 * Drives the send status dialog the way the program runs it, against scripted SMTP servers, a port
 * where nothing listens, a name server that never answers and a local DNS naming one dead
 * exchanger. For each fault it checks every recipient's status and reason in the send log, the
 * dialog's four counters, the message boxes, the journal beside the newsletter file, and which
 * recipients the next send takes. The SendFaults fixture shortens the SMTP engine's pause for each
 * test and puts it back afterwards. SendThroughDialog runs one send to its end and reads the
 * counters off the dialog before the dialog goes. AnsweringApp keeps the text of each message box
 * and answers it with a set button, which the tests switch to steer the dialog's questions.
 */
#include "PanelPicture.h"
#include "ReadOnlyFolder.h"
#include "SendDialogSupport.h"
#include "base/AppSettings.h"
#include "controls/ReasonText.h"
#include "mail/MailTestSupport.h"
#include "mail/ScriptedSmtp.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "ndb/NdbSendJournal.h"
#include "peers/AiosmtpdServer.h"
#include "peers/DnsmasqServer.h"
#include "peers/SmtpSinkServer.h"
#include "platform/net/DnsQuery.h"
#include "res/dialogs/SendStatus.h"
#include "support/FreeLoopbackPort.h"
#include "support/OtherAccount.h"
#include "support/WindowThreadWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <optional>

// The send status dialog as the program runs it, against SMTP servers with scripted faults: what
// each recipient's status, the send log, the dialog's counters and the next send make of them.
namespace
{
using namespace SendTest;

// Short names for the log statuses the cases expect. A status of 0, from StatusOf, means the
// recipient has no log entry at all.
constexpr int Sent = ndb::NdbSendSent;
constexpr int Failed = ndb::NdbSendFailedPermanently;
constexpr int Deferred = ndb::NdbSendPending;
constexpr int Unknown = ndb::NdbSendUnknown;

// Finds the user's log entry by e-mail address; returns 0 when the send never came to that
// recipient and so left no entry.
int StatusOf(const ndb::CNdbNewsletter& newsletter, const ndb::CNdbUser* user)
{
    const ndb::CNdbLogEntry* entry = newsletter.Log().FindEntry(user->GetString(ndb::UserEmail));
    return entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
}

// Builds a default set of replies with one field changed through a pointer to member. For example,
// With(&SmtpReplies::rcpt, "550 no such user\r\n") refuses every RCPT and keeps every other
// default.
SmtpReplies With(QByteArray SmtpReplies::*field, const char* reply)
{
    SmtpReplies replies;
    replies.*field = reply;
    return replies;
}

class SendFaults : public testing::Test
{
protected:
    // A short pause between the engine's takes keeps the cases fast; TearDown puts back 500 so
    // later tests see the usual value.
    void SetUp() override { CKVSmtpServer::SetTakePauseForTesting(1); }
    void TearDown() override { CKVSmtpServer::SetTakePauseForTesting(500); }

    // Runs the send through the dialog and closes it with its button once it has finished (or it
    // closed itself); false when it never got there.
    bool SendThroughDialog(ndb::CNdbNewsletter& newsletter)
    {
        // Cleared first, so after the wait an empty list means the send reached Finished, and a
        // non-empty one means the dialog showed a box and closes itself.
        m_app.messages.clear();
        CTestContext context;
        context.newsletter = &newsletter;
        CDlgSendStatus dialog(&context, nullptr, false);
        // Create starts the send; a Create that fails is reported as no send at all.
        if (!dialog.Create(IDD_SEND_STATUS))
            return false;
        // Done at Finished... or at the first message box, because a send refused by its peer
        // shows a box and closes the window without ever reaching Finished.
        const auto done = [&]
        { return dialog.GetCurrentLine() == QLatin1String("Finished...") || !m_app.messages.isEmpty(); };
        if (!WaitFor(done))
            return false;
        // Only a dialog that finished needs its button clicked; one that showed a box is already
        // closing.
        if (m_app.messages.isEmpty())
            QTest::mouseClick(AbortButton(dialog), Qt::LeftButton);
        // The window goes once the log is written.
        if (!WaitFor([&] { return !dialog.IsWindowVisible(); }))
            return false;
        // Read while the dialog still exists, in the order of the Counts fields, so the defaulted
        // comparison matches member by member.
        counts = {dialog.GetSentCount(), dialog.GetFailedCount(), dialog.GetDeferredCount(),
                  dialog.GetUnknownCount()};
        // True only when the log got entries, so a send that recorded nobody counts as not run.
        return !newsletter.Log().GetEntries().empty();
    }

    // The dialog's four counters, compared with the same figures counted from the log.
    struct Counts
    {
        int sent{0};
        int failed{0};
        int deferred{0};
        int unknown{0};
        bool operator==(const Counts&) const = default;
    } counts;
    // Answers every box with Yes unless a test sets usualAnswer, and keeps each box's text in
    // messages.
    AnsweringApp m_app{IDYES};
};

TEST_F(SendFaults, EachFaultGivesEveryRecipientATruthfulStatus)
{
    // Held for the whole loop. The late case below delays its reply 2000 ms and still expects
    // Sent, so that delay must fall past the byte wait yet before the client gives up on the
    // end-of-data answer.
    const ShortMailWaits waits(1000, 4000);
    // How each case's peer is set up: a scripted server, one that never greets, no listener at
    // all, or lookups sent to a name server port where nothing answers.
    enum Peer
    {
        Scripted,
        SilentGreeting,
        NothingListening,
        UnansweredNameServer
    };
    // cut drops the connection while the body is still going over, which can only happen when the
    // body is large enough (see MakeMessageLarge below).
    SmtpReplies late;
    late.endOfDataDelayMs = 2000;
    SmtpReplies cut;
    cut.cutDuringData = true;
    // After the whole message only an answer says whether it arrived.
    const auto unanswered = [](SmtpReplies::Unanswered how)
    {
        SmtpReplies replies;
        replies.endOfDataUnanswered = how;
        return replies;
    };
    // Both AUTH mechanisms get the same reply, so whichever one the client tries first meets it.
    SmtpReplies auth454;
    auth454.authPlain = auth454.authLogin = "454 try again later\r\n";
    SmtpReplies auth535;
    auth535.authPlain = auth535.authLogin = "535 authentication failed\r\n";
    // Each row holds the fault, the statuses expected for the two recipients in list order,
    // whether every connection must end with QUIT, and the one box expected, or an empty string
    // for none.
    const struct
    {
        const char* name;
        Peer peer;
        SmtpReplies replies;
        bool authenticate;
        std::vector<int> statuses;
        // The client ends every connection that got a refusal with QUIT.
        bool quits;
        const char* box;
    } cases[] = {
        {"421 greeting",
         Scripted,
         With(&SmtpReplies::greeting, "421 busy\r\n"),
         false,
         {Deferred, Deferred},
         true,
         ""},
        {"silent greeting", SilentGreeting, {}, false, {Deferred, Deferred}, false, ""},
        {"refused connection", NothingListening, {}, false, {Deferred, Deferred}, false, ""},
        {"name server that does not answer",
         UnansweredNameServer,
         {},
         false,
         {Deferred, Deferred},
         false,
         ""},
        {"452 at RCPT",
         Scripted,
         With(&SmtpReplies::rcpt, "452 too many\r\n"),
         false,
         {Deferred, Deferred},
         true,
         ""},
        {"550 at RCPT",
         Scripted,
         With(&SmtpReplies::rcpt, "550 no such user\r\n"),
         false,
         {Failed, Failed},
         true,
         ""},
        {"451 at end of data",
         Scripted,
         With(&SmtpReplies::endOfData, "451 local error\r\n"),
         false,
         {Deferred, Deferred},
         true,
         ""},
        {"552 at end of data",
         Scripted,
         With(&SmtpReplies::endOfData, "552 too big\r\n"),
         false,
         {Failed, Failed},
         true,
         ""},
        {"cut during DATA", Scripted, cut, false, {Deferred, Deferred}, false, ""},
        {"closed after the whole message",
         Scripted,
         unanswered(SmtpReplies::Unanswered::Close),
         false,
         {Unknown, Unknown},
         false,
         ""},
        {"reset after the whole message",
         Scripted,
         unanswered(SmtpReplies::Unanswered::Reset),
         false,
         {Unknown, Unknown},
         false,
         ""},
        {"silent past the reply wait after the whole message",
         Scripted,
         unanswered(SmtpReplies::Unanswered::Silence),
         false,
         {Unknown, Unknown},
         false,
         ""},
        {"words without a reply code after the whole message",
         Scripted,
         With(&SmtpReplies::endOfData, "hello there\r\n"),
         false,
         {Unknown, Unknown},
         true,
         ""},
        {"end-of-data reply later than the byte wait", Scripted, late, false, {Sent, Sent}, false, ""},
        {"454 at AUTH", Scripted, auth454, true, {Deferred, Deferred}, true, ""},
        // The job ends at the first refusal: the second recipient is left as it was.
        {"535 at AUTH",
         Scripted,
         auth535,
         true,
         {Deferred, 0},
         true,
         "The mail server refused the user name or password (reply 535). Nothing more was sent; the "
         "recipients wait for the next send."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stays null for the refused-connection and name-server cases, which then send to a free
        // loopback port where nothing listens.
        std::unique_ptr<ScriptedMailServer> server;
        if (c.peer == Scripted)
            server = std::make_unique<ScriptedMailServer>(SmtpScript(c.replies));
        else if (c.peer == SilentGreeting)
            server = std::make_unique<ScriptedMailServer>([](ScriptedConnection& connection)
                                                          { connection.WaitForClose(); });
        // Two recipients per case, so a fault that ends the whole job shows up as a second status
        // of 0.
        auto newsletter = MakeRelayed(2, server ? server->Port() : FreeLoopbackPort());
        // A large body gives the server time to cut the connection before the whole message has
        // gone.
        if (c.replies.cutDuringData)
            MakeMessageLarge(*newsletter);
        if (c.peer == UnansweredNameServer)
        {
            // The sender's delivery setting is changed and name lookups go to a free loopback port
            // with no name server behind it, so the exchanger's name never resolves.
            SetSender(*newsletter, ndb::SenderDelivery, ndb::CNdbFieldValue(ndb::NdbValueSenderKind, 0));
            DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), FreeLoopbackPort(), 1, 1);
        }
        if (c.authenticate)
        {
            // Credentials for the AUTH reply of the case, which either refuses them or puts them
            // off.
            SetSender(*newsletter, ndb::SenderRelayAuth, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
            SetSender(*newsletter, ndb::SenderRelayUser, ndb::CNdbFieldValue(QStringLiteral("user")));
            SetSender(*newsletter, ndb::SenderRelayPassword, ndb::CNdbFieldValue(QStringLiteral("wrong")));
        }
        const bool sent = SendThroughDialog(*newsletter);
        // The name server is put back before the ASSERT, so a failing case does not leave later
        // cases resolving through a dead port.
        DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
        ASSERT_TRUE(sent);
        // Stopped before Received is read, so the lines counted below are complete.
        if (server)
            server->Stop();

        const auto users = AllUsers(*newsletter);
        std::vector<int> statuses;
        // The same four figures the dialog shows, counted from the log. A status of 0 adds to none
        // of them.
        Counts logged;
        for (const ndb::CNdbUser* user : users)
        {
            statuses.push_back(StatusOf(*newsletter, user));
            logged.sent += statuses.back() == Sent;
            logged.failed += statuses.back() == Failed;
            // One in doubt is neither deferred nor failed: a figure of its own.
            logged.deferred += statuses.back() == Deferred;
            logged.unknown += statuses.back() == Unknown;
        }
        EXPECT_EQ(statuses, c.statuses);
        // Every recipient that did not get the message keeps why: the reply or the network error.
        for (const ndb::CNdbUser* user : users)
        {
            const ndb::CNdbLogEntry* entry = newsletter->Log().FindEntry(user->GetString(ndb::UserEmail));
            // Recipients without an entry (status 0) are skipped; every other recipient that was
            // not Sent must carry a non-empty reason.
            const int status = entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
            if (status == Failed || status == Deferred || status == Unknown)
            {
                EXPECT_FALSE(entry->GetString(ndb::LogEntryReason).isEmpty())
                    << user->GetString(ndb::UserEmail).toStdString();
            }
        }
        EXPECT_EQ(counts, logged) << "the dialog's counters are those of the list";
        // A try counts as an attempt only where it reached a server, one that greeted; a recipient
        // never come to counts none.
        const bool reachable = c.peer == Scripted;
        // With the scripted peer, each recipient that got an entry counts exactly one attempt; 535
        // at AUTH, for example, gives {1, 0}. The silent, refused and name-server peers leave 0
        // for both recipients.
        for (size_t i = 0; i < users.size(); ++i)
        {
            const ndb::CNdbLogEntry* entry = newsletter->Log().FindEntry(users[i]->GetString(ndb::UserEmail));
            EXPECT_EQ(entry ? entry->GetAttempts() : 0, reachable && c.statuses[i] != 0 ? 1 : 0) << i;
        }
        // Boxes are joined with |, so a case that expects no box compares with the empty string.
        EXPECT_EQ(m_app.messages.join(u'|'), QString::fromUtf8(c.box));
        if (server && c.quits)
        {
            // QUIT must appear once for each connection the server accepted.
            EXPECT_EQ(server->Received().count("QUIT"), server->Connections());
        }
        // Only the 535 case expects a box. Its server must have seen exactly two AUTH lines over
        // the whole job.
        if (c.box[0])
        {
            const QList<QByteArray> received = server->Received();
            EXPECT_EQ(std::count_if(received.begin(), received.end(),
                                    [](const QByteArray& line) { return line.startsWith("AUTH"); }),
                      2)
                << "PLAIN and LOGIN once, not again for every recipient";
        }

        // The next send takes again exactly those that were not mailed and not refused for good.
        std::vector<ndb::CNdbUser*> retried;
        // Recipients with status 0 or Deferred are retried, while Failed, Sent and Unknown ones
        // are not. 535 at AUTH expects both recipients back; 550 at RCPT expects neither.
        for (size_t i = 0; i < users.size(); ++i)
            if (c.statuses[i] == Deferred || c.statuses[i] == 0)
                retried.push_back(users[i]);
        EXPECT_EQ(SendTest::NextSendMails(*newsletter), retried);
    }
}

TEST_F(SendFaults, AbortWaitsForTheLateAnswerWithoutBlockingAndNobodyIsMailedTwice)
{
    const ShortMailWaits waits(1000, 10000);
    // Saved as a file of its own, so the send has a journal beside it and the log can be saved and
    // loaded back below.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Spring news.kvnl"));
    SmtpReplies slow;
    slow.endOfDataDelayMs = 3000;
    // The server holds back its end-of-data reply for 3000 ms, so only the first recipient is in
    // flight when Abort comes.
    ScriptedMailServer slowServer(SmtpScript(slow));
    auto newsletter = MakeRelayed(4, slowServer.Port());
    ASSERT_TRUE(SaveAsItsFile(*newsletter, path));

    CTestContext context;
    context.newsletter = newsletter.get();
    CDlgSendStatus dialog(&context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    // The first message is on the server, its answer not yet back: the server reads nothing more
    // until it has answered.
    ASSERT_TRUE(WaitFor([&] { return slowServer.Received().contains("."); }));
    const WindowThreadWatch::Clock::time_point messageEnded = WindowThreadWatch::Clock::now();
    // From the moment the dot arrived, and for as long as the server's last received line is still
    // the final dot, the watch checks that the window thread keeps answering.
    WindowThreadWatch watch({[messageEnded] { return messageEnded; },
                             [&](WindowThreadWatch::Clock::time_point)
                             { return slowServer.Received().constLast() == "."; }});
    // Abort asks the stop question, which the fixture answers Yes. The status line then names the
    // one recipient whose reply is pending, and the button is disabled.
    QTest::mouseClick(AbortButton(dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.GetCurrentLine(),
              QStringLiteral("Stopping: waiting for the server's answer about r0000@one.test (1 under way)"));
    EXPECT_FALSE(AbortButton(dialog)->isEnabled());
    // Keeps a picture of the panel in its stopping state.
    SavePanel(dialog, QStringLiteral("stopping"));
    EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent())
        << "the dialog keeps answering while the answer is awaited";
    // Both boxes, the question and the closing Aborted!, must have appeared and the window must be
    // gone before the log is read.
    ASSERT_TRUE(WaitFor([&] { return m_app.messages.size() >= 2 && !dialog.IsWindowVisible(); }));
    EXPECT_EQ(m_app.messages, (QStringList{StopQuestion, "Aborted!"}));
    EXPECT_EQ(StatusOf(*newsletter, newsletter->Users().GetUserAt(0)), Sent)
        << "the answer that came after Abort is in the log";
    slowServer.Stop();

    // Saved and loaded back as after a restart, then pointed at a fresh relay, so the resend can
    // be told apart from the first send.
    ASSERT_TRUE(newsletter->Save(path, QStringLiteral("test"), 1, 0));
    ndb::CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    reopened.SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(path));
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    UseRelay(reopened, relay.Port());
    ASSERT_TRUE(SendThroughDialog(reopened));

    // Recipients gathered from both servers: the sorted list must hold each of the four exactly
    // once, which catches a repeat as well as a gap.
    QStringList mailed;
    for (const QByteArray& line : slowServer.Received())
        if (line.startsWith("RCPT TO:"))
            mailed << QString::fromLatin1(line);
    for (const QByteArray& message : relay.Messages())
        mailed << QStringLiteral("RCPT TO:<%1>").arg(ReadCopy(message).to);
    mailed.sort();
    EXPECT_EQ(mailed, (QStringList{"RCPT TO:<r0000@one.test>", "RCPT TO:<r0001@one.test>",
                                   "RCPT TO:<r0002@one.test>", "RCPT TO:<r0003@one.test>"}));
}

TEST_F(SendFaults, TheDialogJournalsEveryResultBeforeItsLogIsWritten)
{
    const ShortMailWaits waits(1000, 20000);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    // The first recipient is mailed at once; the second's answer keeps the send going.
    std::atomic<int> connections{0};
    SmtpReplies quick;
    SmtpReplies hanging;
    hanging.endOfDataDelayMs = 4000;
    // The first connection gets prompt replies and every later one holds its end-of-data reply for
    // 4000 ms; connections++ counts sessions across the server's threads.
    ScriptedMailServer server([&](ScriptedConnection& connection)
                              { SmtpScript(connections++ == 0 ? quick : hanging)(connection); });
    auto newsletter = MakeRelayed(2, server.Port());
    ASSERT_TRUE(SaveAsItsFile(*newsletter, path));

    CTestContext context;
    context.newsletter = newsletter.get();
    auto dialog = std::make_unique<CDlgSendStatus>(&context, nullptr, false);
    ASSERT_TRUE(dialog->Create(IDD_SEND_STATUS));
    // Two final dots have arrived: the first message was answered, and the second is on the server
    // waiting for its reply.
    ASSERT_TRUE(WaitFor([&] { return server.Received().count(".") == 2; }));
    // Taken once both messages are over, so the journaled first attempt must lie no later than
    // this and within 30 seconds before it.
    const QDateTime beforeCrash = QDateTime::currentDateTime();

    // The program dies here: its log was never written, the document never saved.
    ndb::CNdbNewsletter reopened;
    // Nothing has saved the document since the send began, so the entries found here come from the
    // journal beside the file.
    ASSERT_TRUE(reopened.Load(path));
    const ndb::CNdbLogEntry* first = reopened.Log().FindEntry(QStringLiteral("r0000@one.test"));
    ASSERT_NE(first, nullptr) << "nothing journaled";
    EXPECT_EQ(first->GetInt(ndb::LogEntryStatus), Sent);
    EXPECT_EQ(first->GetAttempts(), 1);
    ndb::CNdbFieldValue time;
    ASSERT_TRUE(first->GetField(ndb::LogEntryFirstAttempt, time));
    EXPECT_LE(time.GetTime(), beforeCrash);
    EXPECT_GE(time.GetTime(), beforeCrash.addSecs(-30));
    // The message in flight went over in full: nobody knows whether it arrived, so it is not
    // mailed again unasked.
    const ndb::CNdbLogEntry* second = reopened.Log().FindEntry(QStringLiteral("r0001@one.test"));
    ASSERT_NE(second, nullptr) << "the hand-over was not journaled";
    EXPECT_EQ(second->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown);
    EXPECT_EQ(second->GetAttempts(), 1);
    // Sent and Unknown both stay out of the next send, so it has nobody to mail.
    EXPECT_TRUE(SendTest::NextSendMails(reopened).empty());

    // The dialog runs on in the meantime; once the held reply has come, the window is closed with
    // its button.
    ASSERT_TRUE(WaitFor([&] { return dialog->GetCurrentLine() == QLatin1String("Finished..."); }));
    QTest::mouseClick(AbortButton(*dialog), Qt::LeftButton);
    server.Stop();
}
// No send without its journal: where the journal cannot be written (a folder that may not be
// written, a link or a file of another account in its place) the send is refused before anyone is
// mailed, with why and where the newsletter could be saved instead, and nothing is written
// through a link.
TEST_F(SendFaults, AJournalThatCannotBeWrittenRefusesTheSendAndSaysWhyAndWhereToSave)
{
    // The second half of every refusal box; %1 is the documents folder that the box suggests.
    const QString advice =
        QStringLiteral(
            "\n\nA send notes each message in the journal beside the newsletter as it goes, so that "
            "nobody is mailed twice after a crash. Make room on the disk, or let the folder be written, "
            "and send again; or move the newsletter file, together with its journal if it has one, to a "
            "folder you may write, for example %1, open it there and send it.")
            .arg(GetMyDocumentsFolder());
    enum Obstacle
    {
        ReadOnly,
        Link,
        OtherAccountsFile,
    };
    const struct
    {
        const char* name;
        Obstacle obstacle;
        const char* why;
    } cases[] = {
        {"read-only folder", ReadOnly, "could not be written: you may not write in its folder"},
        {"link", Link, "is a symbolic link"},
        {"another account's file", OtherAccountsFile, "is a file of another account"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so one obstacle cannot carry over into the next.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("news.kvnl"));
        SmtpReplies replies;
        // An ordinary server: if the refusal did not happen, the recipients would be mailed and
        // Received would show it.
        ScriptedMailServer server([&](ScriptedConnection& connection) { SmtpScript(replies)(connection); });
        auto newsletter = MakeRelayed(2, server.Port());
        ASSERT_TRUE(SaveAsItsFile(*newsletter, path));
        // The journal's path is derived from the newsletter's path, so each obstacle sits exactly
        // where the send would write.
        const QString journal = ndb::CNdbSendJournal::PathFor(path);
        const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
        // The folder stays read-only, and the thread stays without its override, until readOnly is
        // destroyed at the end of the iteration.
        std::optional<ReadOnlyFolder> readOnly;
        if (c.obstacle == ReadOnly)
        {
            readOnly.emplace(folder.path());
            ASSERT_TRUE(readOnly->IsReadOnly());
        }
        else if (c.obstacle == Link)
        {
            // An empty file elsewhere, with the journal path as a symbolic link to it. Its size
            // stays 0 only if nothing was written through the link.
            ASSERT_TRUE(QFile(elsewhere).open(QIODevice::WriteOnly));
            ASSERT_TRUE(QFile::link(elsewhere, journal));
        }
        else
        {
            // Fails rather than skips when no other account is available, with the reason the
            // helper gives.
            if (const QString why = OtherAccount::Unavailable(); !why.isEmpty())
                FAIL() << why.toStdString();
            ASSERT_TRUE(OtherAccount::ShareFolder(folder.path()));
            // An empty file owned by the other account sits where the journal goes, in a folder
            // shared with that account.
            ASSERT_TRUE(OtherAccount::PlantFile(journal, ""));
        }

        m_app.messages.clear();
        CTestContext context;
        context.newsletter = newsletter.get();
        CDlgSendStatus dialog(&context, nullptr, false);
        // The result of Create is not asserted: the refusal comes as a box, and the window closes
        // by itself.
        dialog.Create(IDD_SEND_STATUS);
        ASSERT_TRUE(WaitFor([&] { return !m_app.messages.isEmpty(); }));
        EXPECT_EQ(
            m_app.messages,
            QStringList{QStringLiteral("Nothing was sent: the send journal %1 %2.").arg(journal, c.why) +
                        advice});
        EXPECT_TRUE(WaitFor([&] { return !dialog.IsWindowVisible(); }));
        server.Stop();
        // Stopped first, so an empty Received means no connection ever reached the server.
        EXPECT_TRUE(server.Received().isEmpty()) << "nobody is mailed";
        // In the read-only folder no journal may have been made; through the link nothing may have
        // been appended.
        if (c.obstacle == ReadOnly)
            EXPECT_FALSE(QFile::exists(journal));
        if (c.obstacle == Link)
            EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
    }
}

// A journal that stops taking lines in the middle of a send (here the file has reached the size
// this process may write) stops it as Abort does: the message whose hand-over it could not take is
// held back before its final dot, the window says why and where to save, and the log keeps why.
TEST_F(SendFaults, AJournalThatFailsDuringTheSendStopsItAsAbortDoes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    // The second session waits at DATA until the journal can take no more.
    std::promise<void> journalFull;
    // Shared so the server's handler thread can wait on it. The first session passes at once; the
    // second stops before its script until the limit is set.
    const std::shared_future<void> full = journalFull.get_future().share();
    std::atomic<int> sessions{0};
    ScriptedMailServer server(
        [&](ScriptedConnection& connection)
        {
            // sessions++ == 1 holds only for the second connection, counting from 0.
            if (sessions++ == 1)
                full.wait();
            SmtpScript({})(connection);
        });
    auto newsletter = MakeRelayed(3, server.Port());
    ASSERT_TRUE(SaveAsItsFile(*newsletter, path));
    const QString journal = ndb::CNdbSendJournal::PathFor(path);

    m_app.messages.clear();
    CTestContext context;
    context.newsletter = newsletter.get();
    auto dialog = std::make_unique<CDlgSendStatus>(&context, nullptr, false);
    ASSERT_TRUE(dialog->Create(IDD_SEND_STATUS));
    // Two sessions have started: the first recipient's lines are in the journal and the second
    // session is held, so the journal's size is settled.
    ASSERT_TRUE(WaitFor([&] { return sessions == 2; }));
    // The usual limit is kept so it can be put back afterwards.
    rlimit usual{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of ending
    // the process, so the program can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit reached = usual;
    // The limit is set to the journal's present size, so the next line written to it fails.
    reached.rlim_cur = rlim_t(QFileInfo(journal).size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &reached), 0);
    // Only now does the second session go on, so its hand-over is the line the journal cannot
    // take.
    journalFull.set_value();
    // The result is asserted only after the limit and the handler are back, so a timeout does not
    // leave them in force for later tests.
    const bool closed = WaitFor([&] { return !dialog->IsWindowVisible(); });
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(closed);
    // The dialog is destroyed before the server stops and before the log is checked.
    dialog.reset();
    server.Stop();

    const QString why =
        QStringLiteral("the send journal %1 could not be written: the file is larger than this "
                       "account may write")
            .arg(journal);
    EXPECT_EQ(m_app.messages,
              QStringList{QStringLiteral("Sending stopped: %1.\nThe send log keeps who was mailed, and the "
                                         "recipients not mailed yet stay pending. To send the rest, make "
                                         "room on the disk, or let the folder be written, then save the "
                                         "newsletter (File > Save) and send again; or close the newsletter "
                                         "without saving it, move the file together with its journal to a "
                                         "folder you may write, for example %2, open it there and send "
                                         "again.")
                              .arg(why, GetMyDocumentsFolder())});
    // Only the first message reached its final dot; the second was held back before it.
    EXPECT_EQ(server.Received().count("."), 1) << "the second message is held back before its end";
    const auto users = AllUsers(*newsletter);
    // The three recipients end as Sent, then Deferred with the journal's reason, then no entry at
    // all for the one never come to.
    EXPECT_EQ(StatusOf(*newsletter, users[0]), Sent);
    EXPECT_EQ(StatusOf(*newsletter, users[1]), Deferred);
    EXPECT_EQ(
        StoredReasonText(
            newsletter->Log().FindEntry(users[1]->GetString(ndb::UserEmail))->GetString(ndb::LogEntryReason)),
        why);
    EXPECT_EQ(StatusOf(*newsletter, users[2]), 0);
}

TEST_F(SendFaults, RelayThatRefusesConnectionsStopsTheJobAndTheRecipientsWaitForTheNextSend)
{
    // A free loopback port with nothing listening, so every connection is refused.
    const int port = FreeLoopbackPort();
    // Six recipients, so the job stops before it reaches all of them: three are deferred and three
    // are never tried.
    auto newsletter = MakeRelayed(6, port);
    ASSERT_TRUE(SendThroughDialog(*newsletter));
    // Exactly one box, naming the relay, why it failed, and how many times in a row it could not
    // be reached.
    ASSERT_EQ(m_app.messages.size(), 1);
    const QString box = m_app.messages.front();
    EXPECT_TRUE(box.startsWith(
        QStringLiteral("The mail server 127.0.0.1:%1 (the server refused the connection)").arg(port)))
        << box.toStdString();
    EXPECT_TRUE(box.contains(
        QStringLiteral("could not be reached %1 times in a row").arg(CKVSmtpServer::RelayFailureLimit)))
        << box.toStdString();
    const auto users = AllUsers(*newsletter);
    std::vector<int> statuses;
    for (const ndb::CNdbUser* user : users)
        statuses.push_back(StatusOf(*newsletter, user));
    EXPECT_EQ(statuses, (std::vector<int>{Deferred, Deferred, Deferred, 0, 0, 0}));
    const ndb::CNdbLogEntry* first = newsletter->Log().FindEntry(users.front()->GetString(ndb::UserEmail));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StoredReasonText(first->GetString(ndb::LogEntryReason)),
              QStringLiteral("the server refused the connection"));
    // No server was reached, so nobody was tried: the refused ones and those never come to
    // alike count no attempt.
    for (const ndb::CNdbUser* user : users)
    {
        const ndb::CNdbLogEntry* entry = newsletter->Log().FindEntry(user->GetString(ndb::UserEmail));
        EXPECT_EQ(entry ? entry->GetAttempts() : 0, 0) << user->GetString(ndb::UserEmail).toStdString();
    }

    // The relay is back: the next send mails exactly the six, each once.
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    UseRelay(*newsletter, relay.Port());
    // The same newsletter, log and all: the three deferred and the three without an entry are all
    // due again.
    ASSERT_TRUE(SendThroughDialog(*newsletter));
    EXPECT_TRUE(m_app.messages.isEmpty()) << m_app.messages.join(u'|').toStdString();
    QStringList mailed;
    for (const QByteArray& message : relay.Messages())
        mailed << ReadCopy(message).to;
    mailed.sort();
    QStringList expected;
    for (const ndb::CNdbUser* user : users)
        expected << user->GetString(ndb::UserEmail);
    // The relay's sorted addresses must equal the whole list, each address once.
    EXPECT_EQ(mailed, expected);
    for (const ndb::CNdbUser* user : users)
    {
        // Each entry becomes Sent, and the reason kept from the refused send is cleared.
        EXPECT_EQ(StatusOf(*newsletter, user), Sent);
        EXPECT_TRUE(newsletter->Log()
                        .FindEntry(user->GetString(ndb::UserEmail))
                        ->GetString(ndb::LogEntryReason)
                        .isEmpty());
    }
}

TEST_F(SendFaults, AbortWhileTheServerKeepsTheFinalDotUnansweredClosesAndAsksBeforeMailingAgain)
{
    // The client gives up on the end-of-data reply only after many seconds.
    const ShortMailWaits waits(1000, 15000);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    // The relay takes the message and never answers its final dot; it drops the connection when
    // the test lets it go.
    std::promise<void> letGo;
    // The server greets, answers EHLO and every other command with 250, and takes the message
    // after DATA. It then says nothing until letGo is set or 30 seconds pass, and returns.
    ScriptedMailServer silent(
        [wait = letGo.get_future().share()](ScriptedConnection& connection)
        {
            connection.Send("220 silent ESMTP\r\n");
            while (const auto line = connection.ReadLine())
            {
                // Commands are matched in upper case, so the case the client uses does not matter.
                const QByteArray command = line->toUpper();
                if (command.startsWith("EHLO"))
                    connection.Send("250 silent\r\n");
                else if (command.startsWith("DATA"))
                {
                    connection.Send("354 go ahead\r\n");
                    connection.ReadData();
                    wait.wait_for(std::chrono::seconds(30));
                    return;
                }
                else
                    connection.Send("250 ok\r\n");
            }
        });
    // Four recipients; only r0000 reaches this server before the stop.
    auto newsletter = MakeRelayed(4, silent.Port());
    ASSERT_TRUE(SaveAsItsFile(*newsletter, path));

    CTestContext context;
    context.newsletter = newsletter.get();
    auto dialog = std::make_unique<CDlgSendStatus>(&context, nullptr, false);
    ASSERT_TRUE(dialog->Create(IDD_SEND_STATUS));
    // The first message's final dot has arrived and gets no answer.
    ASSERT_TRUE(WaitFor([&] { return silent.Received().contains("."); }));

    // Escape asks first; No goes on sending.
    m_app.usualAnswer = IDNO;
    // With No as the answer, Escape only shows the stop question: the window stays and Abort stays
    // enabled.
    QTest::keyClick(dialog->GetSafeHwnd(), Qt::Key_Escape);
    EXPECT_EQ(m_app.messages, QStringList{StopQuestion});
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_TRUE(AbortButton(*dialog)->isEnabled());

    m_app.usualAnswer = IDYES;
    QTest::mouseClick(AbortButton(*dialog), Qt::LeftButton);
    // After Yes the button is disabled at once, while the reply is still awaited.
    EXPECT_FALSE(AbortButton(*dialog)->isEnabled());
    // Close is offered after a few seconds of the window's own, long before the client gives up on
    // the answer: a window that waited for the delivery to end would offer it only after that.
    ASSERT_TRUE(WaitFor([&] { return AbortButton(*dialog)->isEnabled(); }));
    // Shared ownership of the engine lets it and its worker be checked after the dialog is
    // destroyed.
    const std::shared_ptr<CKVSmtpServer> engine = dialog->GetEngine().shared_from_this();
    EXPECT_EQ(engine->GetRunningWorkers(), 1) << "Close is offered while the answer is still awaited";
    // The same button now reads Close, with its mnemonic.
    EXPECT_EQ(AbortButton(*dialog)->property("text").toString(), QStringLiteral("&Close"));
    SavePanel(*dialog, QStringLiteral("close-offered"));
    QTest::mouseClick(AbortButton(*dialog), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !dialog->IsWindowVisible(); }));
    // The worker outlives its window, still waiting for the answer.
    dialog.reset();
    // One worker is still running: closing the window did not wait for the delivery to end.
    ASSERT_EQ(engine->GetRunningWorkers(), 1);

    const QString first = QStringLiteral("r0000@one.test");
    // The recipient whose message went over but was never answered is already Unknown in the log.
    ASSERT_NE(newsletter->Log().FindEntry(first), nullptr);
    EXPECT_EQ(newsletter->Log().FindEntry(first)->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown);

    // The relay drops the connection: the abandoned worker's word about the recipient comes too
    // late to say anything.
    letGo.set_value();
    // Waits until the worker has ended, so anything it would write is in the journal before the
    // journal is read.
    ASSERT_TRUE(WaitFor([&] { return engine->GetRunningWorkers() == 0; }));
    QFile journal(ndb::CNdbSendJournal::PathFor(path));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QList<QByteArray> linesOfFirst;
    // Each line whose tab-delimited fields hold the first address, percent-encoded, contributes
    // its first field, the text before the first tab.
    for (const QByteArray& line : journal.readAll().split('\n'))
        if (line.contains("\tr0000%40one.test\t"))
            linesOfFirst << line.left(line.indexOf('\t'));
    EXPECT_EQ(linesOfFirst, QList<QByteArray>{"50"}) << "the journal holds nothing newer than the unknown";

    // The program was closed without saving; opened again, the newsletter still does not know.
    ndb::CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    ASSERT_NE(reopened.Log().FindEntry(first), nullptr);
    EXPECT_EQ(reopened.Log().FindEntry(first)->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown);

    // The next send asks about the one whose end nobody knows; No mails only the others.
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    UseRelay(reopened, relay.Port());
    // No to the question about the recipient in doubt: that recipient is left out, and only the
    // other three are mailed.
    m_app.usualAnswer = IDNO;
    m_app.messages.clear();
    CTestContext reopenedContext;
    reopenedContext.newsletter = &reopened;
    {
        // The block destroys the dialog once it is closed, before the boxes are counted.
        CDlgSendStatus next(&reopenedContext, nullptr, false);
        ASSERT_TRUE(next.Create(IDD_SEND_STATUS));
        ASSERT_TRUE(WaitFor([&] { return next.GetCurrentLine() == QLatin1String("Finished..."); }));
        QTest::mouseClick(AbortButton(next), Qt::LeftButton);
    }
    const QString leftOut = QStringLiteral(
        "Recipients left out: 1. Their status stays \"unknown\" in the send log. To mail them later, "
        "right-click them in the recipient list, choose Clear Send Status and send again.");
    // Two boxes: the question about the earlier stopped send, then the note on those left out.
    ASSERT_EQ(m_app.messages.size(), 2);
    EXPECT_TRUE(m_app.messages.front().startsWith(
        QStringLiteral("An earlier send was stopped while it was mailing. Recipients who may have received "
                       "the newsletter already: 1.")))
        << m_app.messages.front().toStdString();
    EXPECT_EQ(m_app.messages.back(), leftOut);
    QStringList mailed;
    for (const QByteArray& message : relay.Messages())
        mailed << ReadCopy(message).to;
    mailed.sort();
    EXPECT_EQ(mailed, (QStringList{"r0001@one.test", "r0002@one.test", "r0003@one.test"}));
    // Leaving the recipient out keeps the status Unknown; nothing cleared it.
    EXPECT_EQ(reopened.Log().FindEntry(first)->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown);

    // Only the one in doubt is left: No says so again, and the window ends without mailing.
    m_app.messages.clear();
    {
        // With only the Unknown recipient left, both boxes must come and the window must close by
        // itself without reaching Finished.
        CDlgSendStatus last(&reopenedContext, nullptr, false);
        ASSERT_TRUE(last.Create(IDD_SEND_STATUS));
        ASSERT_TRUE(WaitFor([&] { return m_app.messages.size() >= 2 && !last.IsWindowVisible(); }));
    }
    ASSERT_EQ(m_app.messages.size(), 2);
    EXPECT_EQ(m_app.messages.back(), leftOut);
    // Still three messages: this send mailed nobody.
    EXPECT_EQ(relay.Messages().size(), 3);
    silent.Stop();
    // Over the whole test the silent server saw a single RCPT, so no other recipient ever reached
    // it.
    const QList<QByteArray> received = silent.Received();
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [](const QByteArray& line) { return line.startsWith("RCPT TO:"); }),
              1);
}
// Direct delivery over three domains whose exchangers a local name server names, one of them
// dead: its recipients are deferred with the network error, everyone else is delivered.
TEST_F(SendFaults, DeadExchangerDefersItsOwnRecipientsOnly)
{
    // One port for both sinks, told apart by loopback address; nothing listens at the dead
    // domain's address.
    const int port = FreeLoopbackPort();
    const SmtpSinkServer first(QStringLiteral("127.0.0.5"), port);
    const SmtpSinkServer second(QStringLiteral("127.0.0.6"), port);
    // While exchangers lives, each domain's exchanger name resolves through the local name server,
    // and direct delivery goes to this port.
    const LocalMailExchangers exchangers(
        port, {{"one.test", "127.0.0.5"}, {"two.test", "127.0.0.6"}, {"dead.test", "127.0.0.7"}});
    ASSERT_TRUE(first.IsRunning() && second.IsRunning());
    ASSERT_TRUE(exchangers.Dns().IsRunning()) << exchangers.Dns().Log().toStdString();
    // The counts asserted at the end expect 7 of the twenty recipients at dead.test and 13 at the
    // other two domains.
    auto newsletter = MakeNewsletter(
        20, {QStringLiteral("one.test"), QStringLiteral("dead.test"), QStringLiteral("two.test")});
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
    // Five send threads, so the dead domain's failures run beside the other domains' deliveries.
    SetSender(*newsletter, ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 5));
    CTestContext context;
    context.newsletter = newsletter.get();
    {
        CDlgSendStatus dialog(&context, nullptr, false);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }));
        // The panel names the last recipient that was not reached, and why.
        EXPECT_TRUE(
            dialog.GetReasonLine().endsWith(QStringLiteral("@dead.test: the server refused the connection")))
            << dialog.GetReasonLine().toStdString();
        EXPECT_EQ(dialog.GetSafeHwnd()->toolTip(), dialog.GetReasonLine())
            << "the whole line, also where it is cut";
        SavePanel(dialog, QStringLiteral("finished-with-reason"));
        // Read while the dialog still exists, before its button closes it.
        counts = {dialog.GetSentCount(), dialog.GetFailedCount(), dialog.GetDeferredCount(),
                  dialog.GetUnknownCount()};
        QTest::mouseClick(AbortButton(dialog), Qt::LeftButton);
    }
    EXPECT_TRUE(m_app.messages.isEmpty()) << m_app.messages.join(u'|').toStdString();
    int deferred = 0;
    for (const ndb::CNdbUser* user : AllUsers(*newsletter))
    {
        const QString address = user->GetString(ndb::UserEmail);
        const ndb::CNdbLogEntry* entry = newsletter->Log().FindEntry(address);
        // Every recipient must have an entry: nobody is left untried.
        ASSERT_NE(entry, nullptr) << address.toStdString();
        if (address.endsWith(QLatin1String("@dead.test")))
        {
            ++deferred;
            EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), Deferred) << address.toStdString();
            EXPECT_EQ(StoredReasonText(entry->GetString(ndb::LogEntryReason)),
                      QStringLiteral("the server refused the connection"));
        }
        else
            EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), Sent) << address.toStdString();
    }
    EXPECT_EQ(deferred, 7);
    EXPECT_EQ(first.Messages().size() + second.Messages().size(), 13);
    // Counts{13, 0, 7} leaves unknown at its default of 0: 13 sent, none failed, 7 deferred.
    EXPECT_EQ(counts, (Counts{13, 0, 7}));
}
} // namespace
