// A send through the status window in a process that is killed half-way: what it delivered
// reaches the log through the journal, and the next send mails exactly the rest.
#include "FullServer.h"
#include "SendDialogSupport.h"
#include "mail/ScriptedMailServer.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbSendJournal.h"
#include "peers/HoldingSmtpServer.h"
#include "res/dialogs/SendStatus.h"
#include "support/CaseWait.h"
#include "support/PeerGroups.h"
#include "support/ProcessWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <optional>

namespace
{
const char* const PathVariable = "KV_KILLED_SEND_NEWSLETTER";

// Starts the program of the case below that sends the newsletter at the path until it is killed.
bool StartSending(QProcess& sender, PeerGroupGuard& group, const QString& path)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(PathVariable), path);
    sender.setProcessEnvironment(environment);
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    PeerGroups::StartInOwnGroup(sender);
    sender.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=KilledSend.DISABLED_SendsThroughTheWindowUntilKilled")});
    if (!WaitForStart(sender))
        return false;
    group.Guard(sender);
    return true;
}

int LoggedSent(const ndb::CNdbNewsletter& newsletter)
{
    int sent = 0;
    for (const auto& [address, entry] : newsletter.Log().GetEntries())
        sent += entry && entry->GetInt(ndb::LogEntryStatus) == ndb::NdbSendSent;
    return sent;
}
} // namespace

// The sending program of the case below, started by it as a process of its own and killed there.
TEST(KilledSend, DISABLED_SendsThroughTheWindowUntilKilled)
{
    const QString path = qEnvironmentVariable(PathVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "started by KilledSend.JournalOfTheWindowBringsBackWhatWasSent";
    AnsweringApp app{IDYES};
    CKVSmtpServer::SetTakePauseForTesting(30);
    ndb::CNdbNewsletter newsletter;
    ASSERT_TRUE(newsletter.Load(path));
    CTestContext context;
    context.newsletter = &newsletter;
    CDlgSendStatus dialog(&context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    QEventLoop().exec();
}

// The relay holds its answer to the sixteenth recipient's message when the program is killed:
// fifteen are sent and one is in doubt, whatever the machine's speed. The next send asks about
// that one, and after No mails exactly the rest.
TEST(KilledSend, JournalOfTheWindowBringsBackWhatWasSent)
{
    constexpr int Recipients = 60;
    constexpr int Held = 15;
    const QString held = QStringLiteral("r%1@one.test").arg(Held, 4, 10, QLatin1Char('0'));
    HoldingSmtpServer server(held);
    ASSERT_TRUE(server.IsRunning());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Spring news.kvnl"));
    {
        auto newsletter = SendTest::MakeNewsletter(Recipients, {QStringLiteral("one.test")});
        SendTest::UseRelay(*newsletter, server.Port());
        newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
        newsletter->SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(path));
        ASSERT_TRUE(newsletter->Save(path, QStringLiteral("test"), 1, 0));
    }

    QProcess sender;
    PeerGroupGuard senderGroup;
    ASSERT_TRUE(StartSending(sender, senderGroup, path));
    const bool underWay = server.WaitUntilHeld();
    sender.kill();
    ASSERT_TRUE(WaitForEnd(sender));
    ASSERT_TRUE(underWay) << "the message to hold never came";
    ASSERT_EQ(server.Messages().size(), Held + 1);

    CKVSmtpServer::SetTakePauseForTesting(1);
    ndb::CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    EXPECT_EQ(LoggedSent(reopened), Held);
    const ndb::CNdbLogEntry* inDoubt = reopened.Log().FindEntry(held);
    EXPECT_EQ(inDoubt ? inDoubt->GetInt(ndb::LogEntryStatus) : 0, ndb::NdbSendUnknown);
    AnsweringApp app{IDOK};
    app.answers = {IDNO};
    ASSERT_TRUE(SendThroughTheWindow(reopened));
    EXPECT_FALSE(app.messages.isEmpty()) << "nobody was asked about the recipient in doubt";
    CKVSmtpServer::SetTakePauseForTesting(500);

    std::map<QString, int> copies;
    for (const QByteArray& message : server.Messages())
        ++copies[SendTest::ReadCopy(message).to];
    EXPECT_EQ(copies.size(), size_t(Recipients)) << "nobody is lost";
    for (const auto& [address, count] : copies)
        EXPECT_EQ(count, 1) << address.toStdString() << " was mailed twice";
    EXPECT_EQ(LoggedSent(reopened), Recipients - 1);
}

namespace
{
// Where in the delivery of the first recipient's message the program is killed.
enum class Stage
{
    BeforeConnecting,
    AfterGreeting,
    AfterMailFrom,
    AfterRcptTo,
    InsideData,
    AfterFinalDot,
    AfterAnswer,
};

// A relay that holds the first session at the stage (it says so through held) until let go; after
// the answer it holds the second session before its greeting. Inside the data it reads the first
// line and then nothing while held, and reads the rest once let go, telling whether the final dot
// ever came. It takes little into its buffer, so a client with a large message waits inside DATA.
ScriptedMailServer::Script HoldAt(Stage stage, std::shared_future<void> letGo, std::atomic<int>& held,
                                  std::atomic<bool>& finalDot)
{
    return
        [stage, letGo, &held, &finalDot, sessions = std::make_shared<int>(0)](ScriptedConnection& connection)
    {
        const auto hold = [&]
        {
            ++held;
            letGo.wait();
        };
        connection.LimitReceiveBuffer(16 * 1024);
        if ((*sessions)++ == 1)
            return hold();
        connection.Send("220 relay ESMTP\r\n");
        while (const auto line = connection.ReadLine(30000))
        {
            const QByteArray command = line->toUpper();
            if ((stage == Stage::AfterGreeting && command.startsWith("EHLO")) ||
                (stage == Stage::AfterMailFrom && command.startsWith("MAIL")) ||
                (stage == Stage::AfterRcptTo && command.startsWith("RCPT")))
                return hold();
            if (command.startsWith("QUIT"))
                return (void)connection.Send("221 bye\r\n");
            if (!command.startsWith("DATA"))
            {
                connection.Send("250 ok\r\n");
                continue;
            }
            connection.Send("354 go ahead\r\n");
            if (stage == Stage::InsideData && connection.ReadLine(30000))
                hold();
            // Line by line: a line of a lone dot ends the data (a dot that starts a line of the
            // message is doubled).
            while (const auto data = connection.ReadLine(30000))
                if (*data == ".")
                {
                    finalDot = true;
                    break;
                }
            if (!finalDot)
                return;
            if (stage == Stage::AfterFinalDot)
                return hold();
            connection.Send("250 queued\r\n");
        }
    };
}
} // namespace

// The program ends (here killed) at each stage of a delivery; the journal then tells what the
// next Send may do. Only a message whose final dot may have gone without a journalled answer is
// unknown, asked about before it is mailed again; one that did not go over in full is still to
// be sent, and counts an attempt only once a server answered about it.
TEST(KilledSend, AtEachStageOfADeliveryTheJournalKnowsWhatMayHaveArrived)
{
    const struct
    {
        const char* name;
        Stage stage;
        int status;
        int attempts;
    } cases[] = {
        {"before connecting", Stage::BeforeConnecting, 0, 0},
        {"after the greeting", Stage::AfterGreeting, 0, 0},
        {"after MAIL FROM", Stage::AfterMailFrom, 0, 0},
        {"after RCPT TO", Stage::AfterRcptTo, 0, 0},
        {"inside the data", Stage::InsideData, 0, 0},
        {"after the final dot, before the answer", Stage::AfterFinalDot, ndb::NdbSendUnknown, 1},
        {"after the answer", Stage::AfterAnswer, ndb::NdbSendSent, 1},
    };
    // More than the client's buffer and the relay's together take, so the message is still being
    // written when the relay stops reading.
    QByteArray attachment(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < attachment.size(); ++i)
        attachment[i] = char(i * 7919 % 251);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::promise<void> release;
        const std::shared_future<void> letGo = release.get_future().share();
        std::atomic<int> held{0};
        std::atomic<bool> finalDot{false};
        // Before connecting, the program waits for a relay that never takes the connection.
        std::optional<ScriptedMailServer> relay;
        std::optional<FullServer> full;
        int port = 0;
        if (c.stage == Stage::BeforeConnecting)
            port = full.emplace().Port();
        else
            port = relay.emplace(HoldAt(c.stage, letGo, held, finalDot)).Port();
        ASSERT_NE(port, 0);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Spring news.kvnl"));
        {
            auto newsletter = MakeRelayed(2, port);
            if (c.stage == Stage::InsideData)
            {
                auto file = std::make_unique<ndb::CNdbResource>();
                file->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(QStringLiteral("catalogue.bin")));
                file->SetField(ndb::ResourceMimeType,
                               ndb::CNdbFieldValue(QStringLiteral("application/octet-stream")));
                file->SetPayload(attachment);
                newsletter->Layout().Attachments().push_back(std::move(file));
            }
            ASSERT_TRUE(SaveAsItsFile(*newsletter, path));
        }

        QProcess sender;
        PeerGroupGuard senderGroup;
        ASSERT_TRUE(StartSending(sender, senderGroup, path));
        const QString journal = ndb::CNdbSendJournal::PathFor(path);
        const bool reached = WaitFor(
            [&] { return c.stage == Stage::BeforeConnecting ? QFileInfo(journal).size() > 0 : held == 1; });
        sender.kill();
        ASSERT_TRUE(WaitForEnd(sender));
        release.set_value();
        ASSERT_TRUE(reached) << "the delivery never came to its stage";
        if (relay)
            relay->Stop();
        if (c.stage == Stage::InsideData)
            EXPECT_FALSE(finalDot) << "the message went over in full";

        ndb::CNdbNewsletter reopened;
        ASSERT_TRUE(reopened.Load(path));
        const ndb::CNdbLogEntry* first = reopened.Log().FindEntry(QStringLiteral("r0000@one.test"));
        EXPECT_EQ(first ? first->GetInt(ndb::LogEntryStatus) : 0, c.status);
        EXPECT_EQ(first ? first->GetAttempts() : 0, c.attempts);
        EXPECT_EQ(reopened.Log().FindEntry(QStringLiteral("r0001@one.test")), nullptr);
        // The next send takes the first recipient only when nothing of its message may have
        // arrived; an unknown one is asked about first.
        EXPECT_EQ(SendTest::NextSendMails(reopened).size(), c.status == 0 ? 2u : 1u);
    }
}
