// Stopping a send: by Abort, by Close, and by a window that goes without its Close. Only a
// recipient whose message went over in full without an answer may have it and reads "unknown";
// every other one stays pending with why, and the next send mails nobody twice.
#include "FullServer.h"
#include "PanelPicture.h"
#include "SendDialogSupport.h"
#include "controls/ReasonText.h"
#include "mail/MailTestSupport.h"
#include "mail/ScriptedSmtp.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "ndb/NdbSendJournal.h"
#include "peers/AiosmtpdServer.h"
#include "peers/HoldingSmtpServer.h"
#include "peers/SmtpSinkServer.h"
#include "res/dialogs/SendStatus.h"
#include "support/FreeLoopbackPort.h"
#include "support/SilentPeer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <future>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using namespace SendTest;

const ndb::CNdbLogEntry* EntryOf(const ndb::CNdbNewsletter& newsletter, int index)
{
    return newsletter.Log().FindEntry(newsletter.Users().GetUserAt(index)->GetString(ndb::UserEmail));
}

// A relay that answers every step up to the one named and then keeps silent until let go; let
// go, it goes on answering, so that a client that still has something to say can say it.
ScriptedMailServer::Script SilentAt(QByteArray step, std::shared_future<void> letGo)
{
    return [step, letGo](ScriptedConnection& connection)
    {
        connection.Send("220 relay ESMTP\r\n");
        while (const auto line = connection.ReadLine(30000))
        {
            const QByteArray command = line->toUpper();
            if (command.startsWith(step))
                letGo.wait_for(std::chrono::seconds(30));
            if (command.startsWith("DATA"))
            {
                connection.Send("354 go ahead\r\n");
                if (!connection.ReadData(30000))
                    return;
                if (step == ".")
                    letGo.wait_for(std::chrono::seconds(30));
                connection.Send("250 queued\r\n");
            }
            else if (command.startsWith("QUIT"))
            {
                connection.Send("221 bye\r\n");
                return;
            }
            else
                connection.Send("250 ok\r\n");
        }
    };
}

class SendStop : public testing::Test
{
protected:
    void SetUp() override { CKVSmtpServer::SetTakePauseForTesting(1); }
    void TearDown() override { CKVSmtpServer::SetTakePauseForTesting(500); }

    AnsweringApp m_app{IDYES};
};
} // namespace

// However far a delivery has come when the person stops the send, the log says what is known:
// a message that did not go over in full has not arrived, one that did may have.
TEST_F(SendStop, AbortAndCloseAtEachStageOfADelivery)
{
    // Long enough that no wait of the client ends before the test stops the send.
    constexpr int ReplyWaitMs = 30000;
    const ShortMailWaits waits(15000, ReplyWaitMs);
    enum Peer
    {
        NoConnection,
        Refused,
        NoGreeting,
        SilentAfterRcpt,
        SilentAfterFinalDot,
    };
    const struct
    {
        const char* name;
        Peer peer;
        int status;
        QString reason;
        QStringList boxes;
    } cases[] = {
        {"no connection",
         NoConnection,
         ndb::NdbSendPending,
         "the send stopped before a connection to the mail server stood",
         {StopQuestion, "Aborted!"}},
        {"connection refused", Refused, ndb::NdbSendPending, "the server refused the connection", {}},
        {"no greeting",
         NoGreeting,
         ndb::NdbSendPending,
         "the mail server 127.0.0.1 had not greeted when the send stopped",
         {StopQuestion, "Aborted!"}},
        {"silence after RCPT",
         SilentAfterRcpt,
         ndb::NdbSendPending,
         "the send stopped before the message went over in full",
         {StopQuestion, "Aborted!"}},
        {"silence after the final dot", SilentAfterFinalDot, ndb::NdbSendUnknown, "", {StopQuestion}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_app.messages.clear();
        std::promise<void> letGo;
        const std::shared_future<void> released = letGo.get_future().share();
        std::unique_ptr<FullServer> full;
        std::unique_ptr<SilentPeer> silent;
        std::unique_ptr<ScriptedMailServer> scripted;
        int port = 0;
        if (c.peer == NoConnection)
            port = (full = std::make_unique<FullServer>())->Port();
        else if (c.peer == Refused)
            port = FreeLoopbackPort();
        else if (c.peer == NoGreeting)
            port = (silent = std::make_unique<SilentPeer>())->Port();
        else
            port = (scripted = std::make_unique<ScriptedMailServer>(
                        SilentAt(c.peer == SilentAfterRcpt ? "DATA" : ".", released)))
                       ->Port();
        ASSERT_NE(port, 0);
        auto newsletter = MakeRelayed(1, port);
        CTestContext context;
        context.newsletter = newsletter.get();
        auto dialog = std::make_unique<CDlgSendStatus>(&context, nullptr, false);
        ASSERT_TRUE(dialog->Create(IDD_SEND_STATUS));
        const std::shared_ptr<CKVSmtpServer> engine = dialog->GetEngine().shared_from_this();

        // The delivery comes to its stage.
        const auto reached = [&]
        {
            switch (c.peer)
            {
            case NoConnection:
                return engine->GetLongestWait().has_value();
            case Refused:
                return dialog->GetCurrentLine() == QLatin1String("Finished...");
            case NoGreeting:
                // The panel says what the send waits for.
                return dialog->GetCurrentLine().startsWith(QLatin1String("Waiting for 127.0.0.1 to greet, "));
            case SilentAfterRcpt:
                return scripted->Received().contains("DATA");
            case SilentAfterFinalDot:
                return scripted->Received().contains(".");
            }
            return false;
        };
        ASSERT_TRUE(WaitFor(reached));
        if (c.peer == NoGreeting)
            SavePanel(*dialog, QStringLiteral("waiting-for-greeting"));

        QTest::mouseClick(AbortButton(*dialog), Qt::LeftButton);
        if (c.status == ndb::NdbSendUnknown)
        {
            // Only its answer is awaited; after a few seconds the window offers to close.
            ASSERT_TRUE(WaitFor([&] { return AbortButton(*dialog)->isEnabled(); }));
            EXPECT_EQ(AbortButton(*dialog)->property("text").toString(), QStringLiteral("&Close"));
            QTest::mouseClick(AbortButton(*dialog), Qt::LeftButton);
        }
        // Well before the client's wait for a reply would end, however busy the machine.
        EXPECT_TRUE(WaitFor([&] { return !dialog->IsWindowVisible(); }, ReplyWaitMs / 2))
            << "the window waits only for the answer about a message that went over";
        EXPECT_EQ(m_app.messages, c.boxes);
        const ndb::CNdbLogEntry* entry = EntryOf(*newsletter, 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), c.status);
        EXPECT_EQ(StoredReasonText(entry->GetString(ndb::LogEntryReason)), c.reason);
        dialog.reset();

        // Let go, the server hears nothing more of a message that had not gone over.
        letGo.set_value();
        full.reset();
        silent.reset();
        ASSERT_TRUE(WaitFor([&] { return engine->GetRunningWorkers() == 0; }));
        if (scripted)
        {
            scripted->Stop();
            EXPECT_EQ(scripted->Received().count("."), c.peer == SilentAfterFinalDot ? 1 : 0);
        }
    }
}

// The window goes while its job runs (the program was told to end, its owner went): the log is
// written as Close writes it before anything saves the newsletter, and the next send mails the
// rest, each once. The relay keeps back its answer to the eleventh recipient, so that the window
// goes while no message is on its way without an answer, however slow the machine: the program
// waits for such an answer only so long, and one that comes later leaves its recipient in doubt.
TEST_F(SendStop, WindowGoneWithoutItsCloseWritesTheLogAndTheNextSendMailsOnlyTheRest)
{
    constexpr int Recipients = 60;
    constexpr int Mailed = 10;
    auto newsletter = MakeRelayed(Recipients, 0);
    const QString held = newsletter->Users().GetUserAt(Mailed)->GetString(ndb::UserEmail);
    HoldingSmtpServer relay(held, QStringLiteral("127.0.0.1"), 0, HoldingSmtpServer::Holds::TheRecipient);
    ASSERT_TRUE(relay.IsRunning());
    UseRelay(*newsletter, relay.Port());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    ASSERT_TRUE(SaveAsItsFile(*newsletter, path));

    CTestContext context;
    context.newsletter = newsletter.get();
    auto dialog = std::make_unique<CDlgSendStatus>(&context, nullptr, false);
    ASSERT_TRUE(dialog->Create(IDD_SEND_STATUS));
    // The window runs its send from the case's events: the relay's word is looked for between them.
    ASSERT_TRUE(WaitFor([&] { return relay.WaitUntilHeld(0); }))
        << "the send never reached " << held.toStdString();
    dialog.reset();
    relay.Release();
    ASSERT_EQ(relay.Messages().size(), qsizetype(Mailed));

    QStringList onRelay;
    for (const QByteArray& message : relay.Messages())
        onRelay << ReadCopy(message).to;
    onRelay.sort();
    QStringList loggedSent;
    // A recipient whose session had reached the relay when the window went counts that attempt,
    // and its next send one more; a recipient mailed counts its one attempt and is not tried again.
    std::map<QString, int> attemptsBefore;
    for (const auto& [address, entry] : newsletter->Log().GetEntries())
    {
        ASSERT_NE(entry->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown)
            << "no message was on its way when the window went: " << address.ToString().toStdString();
        attemptsBefore[address.ToString()] = entry->GetAttempts();
        if (entry->GetInt(ndb::LogEntryStatus) == ndb::NdbSendSent)
            loggedSent << address.ToString();
    }
    loggedSent.sort();
    EXPECT_EQ(loggedSent, onRelay);
    EXPECT_TRUE(newsletter->IsModified());

    // Saved, the newsletter holds what the journal held, and the journal goes.
    ASSERT_TRUE(newsletter->Save(path, QStringLiteral("test"), 1, 0));
    EXPECT_FALSE(QFile::exists(ndb::CNdbSendJournal::PathFor(path)));
    ndb::CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    reopened.SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(path));
    ASSERT_TRUE(SendThroughTheWindow(reopened));
    std::map<QString, int> copies;
    for (const QByteArray& message : relay.Messages())
        ++copies[ReadCopy(message).to];
    EXPECT_EQ(copies.size(), size_t(Recipients));
    for (const auto& [address, count] : copies)
        EXPECT_EQ(count, 1) << address.toStdString();
    for (const auto& [address, entry] : reopened.Log().GetEntries())
    {
        EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), ndb::NdbSendSent) << address.ToString().toStdString();
        const bool sentBefore = loggedSent.contains(address.ToString());
        const int before = attemptsBefore[address.ToString()];
        EXPECT_LE(before, 1) << address.ToString().toStdString();
        EXPECT_EQ(entry->GetAttempts(), sentBefore ? 1 : before + 1) << address.ToString().toStdString();
    }
}

// The same straight to the recipients' exchangers, which a local name server names, with fifty
// connections at a time: the window goes in the middle of the list, and the next send mails the
// rest, each once. The exchanger of one recipient, the first, keeps its answer to the final dot,
// so that recipient's message is always on its way without an answer: it is asked about, and No
// leaves it out.
TEST_F(SendStop, DirectSendCutShortByTheWindowMailsNobodyTwice)
{
    const int port = FreeLoopbackPort();
    const SmtpSinkServer first(QStringLiteral("127.0.0.5"), port);
    const SmtpSinkServer second(QStringLiteral("127.0.0.6"), port);
    std::promise<void> answer;
    ScriptedMailServer holding(SilentAt(".", answer.get_future().share()), "127.0.0.7", port);
    const LocalMailExchangers exchangers(
        port, {{"one.test", "127.0.0.5"}, {"two.test", "127.0.0.6"}, {"three.test", "127.0.0.7"}});
    ASSERT_TRUE(first.IsRunning() && second.IsRunning());
    ASSERT_EQ(holding.Port(), port);
    ASSERT_TRUE(exchangers.Dns().IsRunning()) << exchangers.Dns().Log().toStdString();
    const auto copies = [&]
    {
        std::map<QString, int> byAddress;
        for (const SmtpSinkServer* sink : {&first, &second})
            for (const QByteArray& message : sink->Messages())
                ++byAddress[ReadCopy(message).to];
        return byAddress;
    };
    constexpr int Recipients = 2000;
    const QString held = QStringLiteral("held@three.test");
    auto newsletter = MakeNewsletter(Recipients, {QStringLiteral("one.test"), QStringLiteral("two.test")});
    {
        // First in the list, so that it is taken before the window goes.
        ndb::CNdbUserList::UserVector rest = newsletter->Users().DetachAll();
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(held));
        newsletter->Users().AddUser(std::move(user));
        for (auto& recipient : rest)
            newsletter->Users().AddUser(std::move(recipient));
    }
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
    SetSender(*newsletter, ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 50));
    CTestContext context;
    context.newsletter = newsletter.get();
    auto dialog = std::make_unique<CDlgSendStatus>(&context, nullptr, false);
    ASSERT_TRUE(dialog->Create(IDD_SEND_STATUS));
    const bool underWay = WaitFor(
        [&] {
            return holding.Received().contains(".") &&
                   first.Messages().size() + second.Messages().size() >= 300;
        });
    dialog.reset();
    answer.set_value();
    ASSERT_TRUE(underWay);
    const std::map<QString, int> before = copies();
    ASSERT_LT(before.size(), size_t(Recipients));
    for (const auto& [address, count] : before)
    {
        const ndb::CNdbLogEntry* entry = newsletter->Log().FindEntry(address);
        ASSERT_NE(entry, nullptr) << address.toStdString();
        const int status = entry->GetInt(ndb::LogEntryStatus);
        EXPECT_TRUE(status == ndb::NdbSendSent || status == ndb::NdbSendUnknown) << address.toStdString();
    }
    const ndb::CNdbLogEntry* heldEntry = newsletter->Log().FindEntry(held);
    ASSERT_NE(heldEntry, nullptr);
    ASSERT_EQ(heldEntry->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown);

    m_app.usualAnswer = IDNO;
    m_app.messages.clear();
    ASSERT_TRUE(SendThroughTheWindow(*newsletter));
    ASSERT_EQ(m_app.messages.size(), 2);
    EXPECT_TRUE(m_app.messages.front().startsWith(
        QLatin1String("An earlier send was stopped while it was mailing. Recipients who may have received")));
    const std::map<QString, int> after = copies();
    EXPECT_EQ(after.size(), size_t(Recipients));
    for (const auto& [address, count] : after)
        EXPECT_EQ(count, 1) << address.toStdString();
    holding.Stop();
    EXPECT_EQ(holding.Received().count("."), 1) << "No leaves the unknown recipient out";
    EXPECT_EQ(newsletter->Log().FindEntry(held)->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown);
}

// The panel looks every second for a server that keeps the send waiting; a throttle pause keeps
// its own line all the same.
TEST_F(SendStop, ThrottlePauseKeepsItsLine)
{
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    auto newsletter = MakeRelayed(2, relay.Port());
    SetSender(*newsletter, ndb::SenderPauseEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    SetSender(*newsletter, ndb::SenderPauseAfter, ndb::CNdbFieldValue(ndb::NdbValueInt, 1));
    SetSender(*newsletter, ndb::SenderPauseSeconds, ndb::CNdbFieldValue(ndb::NdbValueInt, 2));
    CTestContext context;
    context.newsletter = newsletter.get();
    CDlgSendStatus dialog(&context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine().startsWith(QLatin1String("Paused")); }));
    // Three dots are 1.5 s into the pause, past a look of the panel.
    QStringList lines;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            lines << dialog.GetCurrentLine();
            return dialog.GetCurrentLine() == QLatin1String("Paused...");
        }));
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QLatin1String("Paused"))) << line.toStdString();
    ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }));
    QTest::mouseClick(AbortButton(dialog), Qt::LeftButton);
}
