// What a screen reader hears of the Send Status window while a send runs and once it has ended:
// the painted panel's bar, lines and counters as parts of the window, and the progress announced.
#include "PanelPicture.h"
#include "SendDialogSupport.h"
#include "mail/ScriptedMailServer.h"
#include "support/ProcessWait.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
constexpr const char* FailingRecipient = "r0002@";
constexpr const char* DeferredRecipient = "r0004@";
constexpr const char* HeldRecipient = "r0001@";
constexpr const char* UnansweredRecipient = "r0005@";
const QString Finished = QStringLiteral("Finished: 4 sent, 1 failed, 1 deferred, 1 unknown");
const QString LastReason =
    QStringLiteral("r0005@one.test: the connection closed after the whole message went "
                   "over, before the server answered: it may have arrived");

// A relay that refuses one recipient for good and one for now, closes without an answer after
// another's message, and keeps its answer about the held recipient's message while it is told to
// hold (at most half a minute).
struct Relay
{
    // Whether the answer is to be held; the relay waits on it until the test lets go.
    class Gate
    {
    public:
        void Hold(bool hold)
        {
            {
                const std::lock_guard lock(m_mutex);
                m_held = hold;
            }
            m_changed.notify_all();
        }
        bool IsHeld()
        {
            const std::lock_guard lock(m_mutex);
            return m_held;
        }
        void WaitUntilLetGo()
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return !m_held; });
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_held{false};
    };

    std::shared_ptr<Gate> gate{std::make_shared<Gate>()};
    std::shared_ptr<std::atomic<bool>> holding{std::make_shared<std::atomic<bool>>(false)};
    ScriptedMailServer server{Script(gate, holding)};

    static ScriptedMailServer::Script Script(std::shared_ptr<Gate> gate,
                                             std::shared_ptr<std::atomic<bool>> holding)
    {
        return [gate, holding](ScriptedConnection& connection)
        {
            connection.Send("220 relay ESMTP\r\n");
            QByteArray recipient;
            while (const auto line = connection.ReadLine())
            {
                const QByteArray command = line->toUpper();
                if (command.startsWith("EHLO") || command.startsWith("MAIL"))
                    connection.Send("250 ok\r\n");
                else if (command.startsWith("RCPT"))
                {
                    recipient = *line;
                    connection.Send(recipient.contains(FailingRecipient)    ? "550 5.1.1 no such mailbox\r\n"
                                    : recipient.contains(DeferredRecipient) ? "451 4.3.0 try again later\r\n"
                                                                            : "250 ok\r\n");
                }
                else if (command.startsWith("DATA"))
                {
                    connection.Send("354 go ahead\r\n");
                    if (!connection.ReadData() || recipient.contains(UnansweredRecipient))
                        return;
                    if (recipient.contains(HeldRecipient) && gate->IsHeld())
                    {
                        *holding = true;
                        gate->WaitUntilLetGo();
                        *holding = false;
                    }
                    connection.Send("250 queued\r\n");
                }
                else if (command.startsWith("QUIT"))
                {
                    connection.Send("221 bye\r\n");
                    return;
                }
                else
                    connection.Send("500 unknown command\r\n");
            }
        };
    }
};

// One line per child of the window: role "name" = value of maximum, invisible ones marked.
QStringList Parts(QWidget* window)
{
    QStringList lines;
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(window);
    for (int i = 0; i < dialog->childCount(); ++i)
    {
        QAccessibleInterface* part = dialog->child(i);
        QString line = QStringLiteral("%1 \"%2\"")
                           .arg(qAccessibleRoleString(part->role()), part->text(QAccessible::Name));
        if (const QAccessibleValueInterface* value = part->valueInterface())
            line += QStringLiteral(" = %1 of %2")
                        .arg(value->currentValue().toInt())
                        .arg(value->maximumValue().toInt());
        if (part->state().invisible)
            line += QStringLiteral(" (invisible)");
        lines << line;
    }
    return lines;
}

void SaveArtifact(const QString& name, const QStringList& lines)
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    QFile file(QStringLiteral(KV_ARTIFACT_DIR "/") + name);
    if (file.open(QIODevice::WriteOnly))
        file.write((lines.join(u'\n') + u'\n').toUtf8());
}

// The screen reader's side: a second process on the accessibility bus that hears the program's
// events and reads the window's tree when asked.
class Listener
{
public:
    explicit Listener(const QString& title)
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(KV_SOURCE_DIR "/tests/mailui/send_status_heard.py"),
                         QString::number(QCoreApplication::applicationPid()), title});
    }
    ~Listener()
    {
        m_process.closeWriteChannel();
        if (!WaitForEnd(m_process))
            m_process.kill();
    }

    testing::AssertionResult Ready()
    {
        if (WaitFor([&] { return Came(QStringLiteral("ready")); }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the listener never got ready: " << m_process.readAllStandardError().toStdString();
    }

    QStringList Tree()
    {
        m_tree.clear();
        m_came.remove(QStringLiteral("tree"));
        m_process.write("tree\n");
        EXPECT_TRUE(WaitFor([&] { return Came(QStringLiteral("tree")); })) << "the window's tree";
        return m_tree;
    }

    // Waits for the event that the test accepts.
    bool Hears(const std::function<bool(const QJsonObject&)>& accepts)
    {
        return WaitFor(
            [&]
            {
                Read();
                return std::any_of(m_events.begin(), m_events.end(), accepts);
            });
    }

    const std::vector<QJsonObject>& Events() const { return m_events; }

private:
    // Whether an answer with the key has come.
    bool Came(const QString& key)
    {
        Read();
        return m_came.contains(key);
    }

    void Read()
    {
        while (m_process.canReadLine())
        {
            const QJsonObject answer = QJsonDocument::fromJson(m_process.readLine()).object();
            if (answer.contains(QLatin1String("event")))
                m_events.push_back(answer);
            for (const QJsonValue& line : answer.value(QLatin1String("tree")).toArray())
                m_tree << line.toString();
            for (const QString& key : answer.keys())
                m_came.insert(key);
        }
    }

    QProcess m_process;
    std::vector<QJsonObject> m_events;
    QStringList m_tree;
    QSet<QString> m_came;
};

bool IsAnnouncement(const QJsonObject& event)
{
    return event.value(QLatin1String("event")).toString() == QLatin1String("object:state-changed:showing") &&
           event.value(QLatin1String("role")).toString() == QLatin1String("notification") &&
           event.value(QLatin1String("detail")).toInt() == 1;
}

class SendStatusHeard : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(m_relay.server.Port(), 0);
        m_newsletter = MakeRelayed(7, m_relay.server.Port());
        m_context.newsletter = m_newsletter.get();
    }
    void TearDown() override
    {
        m_relay.gate->Hold(false);
        CKVSmtpServer::SetTakePauseForTesting(500);
    }

    AnsweringApp m_app{IDYES};
    Relay m_relay;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    CTestContext m_context;
};

TEST_F(SendStatusHeard, ThePanelsBarLinesAndCountersArePartsWithNamesAndValues)
{
    CKVSmtpServer::SetTakePauseForTesting(1);
    m_relay.gate->Hold(true);
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return *m_relay.holding && dialog.GetSentCount() == 1; }));
    EXPECT_EQ(Parts(dialog.GetSafeHwnd()),
              (QStringList{"ProgressBar \"Status\" = 1 of 7", "StatusBar \"r0001@one.test\"",
                           "StaticText \"Emails sent: 1\" = 1 of 7", "StaticText \"Successful: 1\" = 1 of 7",
                           "StaticText \"Failed: 0\" = 0 of 7", "StaticText \"Deferred: 0\" = 0 of 7",
                           "StaticText \"Unknown: 0\" = 0 of 7", "StaticText \"\" (invisible)",
                           "Notification \"1 of 7 done: 1 sent, 0 failed, 0 deferred, 0 unknown\"",
                           "Button \"Abort\""}));

    m_relay.gate->Hold(false);
    ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }));
    EXPECT_EQ(Parts(dialog.GetSafeHwnd()),
              (QStringList{"ProgressBar \"Status\" = 7 of 7", "StatusBar \"Finished...\"",
                           "StaticText \"Emails sent: 5\" = 5 of 7", "StaticText \"Successful: 4\" = 4 of 7",
                           "StaticText \"Failed: 1\" = 1 of 7", "StaticText \"Deferred: 1\" = 1 of 7",
                           "StaticText \"Unknown: 1\" = 1 of 7", "StaticText \"" + LastReason + "\"",
                           "Notification \"" + Finished + "\"", "Button \"Close\""}));
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
}

// On X, with the program on an accessibility bus of its own.
TEST_F(SendStatusHeard, AScreenReaderFollowsTheSendAndHearsItsOutcome)
{
    Listener listener(QStringLiteral("Send Status"));
    ASSERT_TRUE(listener.Ready());
    ASSERT_TRUE(WaitFor([] { return QAccessible::isActive(); })) << "the program on the accessibility bus";
    // Slow enough that the counts change several times a second.
    CKVSmtpServer::SetTakePauseForTesting(250);
    m_relay.gate->Hold(true);
    CDlgSendStatus dialog(&m_context, nullptr, false);
    QElapsedTimer sending;
    sending.start();
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return *m_relay.holding && dialog.GetSentCount() == 1; }));

    const QStringList during = listener.Tree();
    SaveArtifact(QStringLiteral("send-status-heard-during.txt"), during);
    for (const char* item :
         {"progress bar \"Status\" = 1", "status bar \"r0001@one.test\"", "label \"Successful: 1\" = 1",
          "label \"Failed: 0\" = 0", "label \"Unknown: 0\" = 0",
          "notification \"1 of 7 done: 1 sent, 0 failed, 0 deferred, 0 unknown\"", "push button \"Abort\""})
        EXPECT_TRUE(during.join(u'\n').contains(QString::fromUtf8(item))) << item << " in\n"
                                                                          << during.join(u'\n').toStdString();

    m_relay.gate->Hold(false);
    ASSERT_TRUE(listener.Hears(
        [](const QJsonObject& event)
        { return IsAnnouncement(event) && event.value(QLatin1String("name")).toString() == Finished; }));
    const qint64 sentFor = sending.elapsed();
    const QStringList after = listener.Tree();
    SaveArtifact(QStringLiteral("send-status-heard-after.txt"), after);
    for (const QString& item :
         {QStringLiteral("progress bar \"Status\" = 7"), QStringLiteral("status bar \"Finished...\""),
          QStringLiteral("label \"Successful: 4\" = 4"), QStringLiteral("label \"Failed: 1\" = 1"),
          QStringLiteral("label \"Deferred: 1\" = 1"), QStringLiteral("label \"Unknown: 1\" = 1"),
          "label \"" + LastReason + "\"", "notification \"" + Finished + "\"",
          QStringLiteral("push button \"Close\"")})
        EXPECT_TRUE(after.join(u'\n').contains(item)) << item.toStdString() << " in\n"
                                                      << after.join(u'\n').toStdString();
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    dialog.GetSafeHwnd()->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/send-status-heard.png"));
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);

    QStringList heard;
    std::vector<QJsonObject> announced;
    for (const QJsonObject& event : listener.Events())
    {
        heard << QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
        if (IsAnnouncement(event))
            announced.push_back(event);
    }
    SaveArtifact(QStringLiteral("send-status-heard-events.txt"), heard);
    ASSERT_GE(announced.size(), 2u) << "the progress while sending, and the end";
    EXPECT_EQ(announced.back().value(QLatin1String("name")).toString(), Finished);
    // The listener reads a part's name when it handles the event, so on a busy machine a progress
    // told just before the end may be read with the end's words: what is counted is how often the
    // notification showed. What comes before the end is told at most once a second: however slowly the
    // machine sent, no more often than that over the send's whole time. Unbounded, each of the seven results
    // would be told.
    EXPECT_LE(qint64(announced.size()) - 1, sentFor / 1000 + 1) << heard.join(u'\n').toStdString();
}
} // namespace
