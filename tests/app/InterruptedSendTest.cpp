#include "ShellTestSupport.h"
#include "mail/SendTestSupport.h"
#include "peers/AiosmtpdServer.h"
#include "support/EventLoopWait.h"
#include "support/PeerGroups.h"
#include "support/WindowManager.h"

#include "ndb/NdbLogEntry.h"
#include "ndb/NdbSendJournal.h"

#include <csignal>
#include <map>

using namespace ShellTest;

namespace
{
constexpr int Recipients = 30;

QString AddressOf(int index)
{
    return QStringLiteral("r%1@one.test").arg(index, 2, 10, QLatin1Char('0'));
}

// A newsletter ready to go through the relay to the recipients.
bool WriteRelayedNewsletter(const QString& path, int relayPort)
{
    ndb::CNdbNewsletter newsletter(QStringLiteral("Spring"));
    newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    newsletter.Layout().SetField(ndb::LayoutHtml,
                                 ndb::CNdbFieldValue(QStringLiteral("<p>%1</p>").arg(LetterText)));
    ndb::CNdbSender& sender = newsletter.Sender();
    sender.SetField(ndb::SenderFromAddress, ndb::CNdbFieldValue(QStringLiteral("news@sender.test")));
    sender.SetField(ndb::SenderDelivery, ndb::CNdbFieldValue(ndb::NdbValueSenderKind, 1));
    sender.SetField(ndb::SenderRelayServer, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
    sender.SetField(ndb::SenderRelayPort, ndb::CNdbFieldValue(ndb::NdbValueInt, relayPort));
    for (int i = 0; i < Recipients; ++i)
    {
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(AddressOf(i)));
        newsletter.Users().AddUser(std::move(user));
    }
    return newsletter.Save(path, QStringLiteral("Kelvora"), 2007, 1);
}

std::optional<WindowManager::Window> WindowTitled(qint64 pid, const QString& title)
{
    for (const WindowManager::Window& window : WindowManager::WindowsOf(pid))
        if (window.title == title)
            return window;
    return std::nullopt;
}

// Tools > Send..., the menu's first item, by its keys, then the Send button of the summary by its
// letter.
testing::AssertionResult StartSend(qint64 pid, const QString& mainId)
{
    if (!WindowManager::Activate(mainId) || !WindowManager::Key(QStringLiteral("alt+t")) ||
        !WindowManager::Key(QStringLiteral("Return")))
        return testing::AssertionFailure() << "the keys did not reach the main window";
    std::optional<WindowManager::Window> send;
    if (!QTest::qWaitFor([&] { return (send = WindowTitled(pid, QStringLiteral("Send"))).has_value(); },
                         30000))
        return testing::AssertionFailure() << "no Send window";
    if (!WindowManager::TypeInto(send->id, QStringLiteral("alt+s")))
        return testing::AssertionFailure() << "the key did not reach the Send window";
    if (!QTest::qWaitFor([&] { return WindowTitled(pid, QStringLiteral("Send Status")).has_value(); }, 30000))
        return testing::AssertionFailure() << "no Send Status window";
    return testing::AssertionSuccess();
}

std::map<QString, int> CopiesOn(const AiosmtpdServer& relay)
{
    std::map<QString, int> copies;
    for (const QByteArray& message : relay.Messages())
        ++copies[SendTest::ReadCopy(message).to];
    return copies;
}

int StatusIn(const ndb::CNdbNewsletter& newsletter, const QString& address)
{
    const ndb::CNdbLogEntry* entry = newsletter.Log().FindEntry(address);
    return entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
}
} // namespace

class InterruptedSend : public ShellTest::ShellProgram
{
protected:
    // The program on the newsletter, its main window shown; false when it did not come up.
    testing::AssertionResult Start(QProcess& program, PeerGroupGuard& group, const QString& path,
                                   QString& mainId)
    {
        if (!StartProgramProcess(program, group, Path("program"), {path}))
            return testing::AssertionFailure() << "the program did not start";
        const qint64 pid = program.processId();
        std::optional<WindowManager::Window> main;
        if (!QTest::qWaitFor(
                [&]
                {
                    for (const WindowManager::Window& window : WindowManager::WindowsOf(pid))
                        if (window.title.startsWith(QLatin1String("Spring.kvnl")))
                            main = window;
                    return main.has_value();
                },
                60000))
            return testing::AssertionFailure() << "no main window with the newsletter";
        mainId = main->id;
        return testing::AssertionSuccess();
    }

    static testing::AssertionResult EndBySignal(QProcess& program)
    {
        if (::kill(pid_t(program.processId()), SIGTERM) != 0)
            return testing::AssertionFailure() << "no signal sent";
        if (!program.waitForFinished(60000))
            return testing::AssertionFailure() << "the program did not end";
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
            return testing::AssertionFailure() << "the signal ended the program where it stood";
        return testing::AssertionSuccess();
    }
};

// A desktop that ends its session sends SIGTERM while a send runs. The program stops the send as
// Abort does and saves the newsletter with the statuses of every recipient mailed so far, so that
// the Send after the next start mails only the rest: nobody gets the newsletter twice.
TEST_F(InterruptedSend, SigtermDuringARelayedSendMailsNobodyTwice)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    const QString path = Document(QStringLiteral("Spring.kvnl"));
    ASSERT_TRUE(WriteRelayedNewsletter(path, relay.Port()));

    QStringList mailedBefore;
    {
        QProcess program;
        PeerGroupGuard group;
        QString mainId;
        ASSERT_TRUE(Start(program, group, path, mainId));
        ASSERT_TRUE(StartSend(program.processId(), mainId));
        ASSERT_TRUE(QTest::qWaitFor([&] { return relay.Messages().size() >= 10; }, 60000));
        ASSERT_TRUE(EndBySignal(program));
        for (const auto& [address, count] : CopiesOn(relay))
            mailedBefore << address;
        ASSERT_LT(mailedBefore.size(), Recipients) << "the send ended before the signal";
    }
    {
        ndb::CNdbNewsletter saved;
        ASSERT_TRUE(saved.Load(path));
        for (const QString& address : mailedBefore)
            EXPECT_EQ(StatusIn(saved, address), ndb::NdbSendSent) << address.toStdString();
    }

    // Started again, Send mails the rest; the signal ends the program once they are mailed.
    {
        QProcess program;
        PeerGroupGuard group;
        QString mainId;
        ASSERT_TRUE(Start(program, group, path, mainId));
        ASSERT_TRUE(StartSend(program.processId(), mainId));
        ASSERT_TRUE(QTest::qWaitFor([&] { return CopiesOn(relay).size() == size_t(Recipients); }, 120000));
        ASSERT_TRUE(EndBySignal(program));
    }
    const std::map<QString, int> copies = CopiesOn(relay);
    EXPECT_EQ(copies.size(), size_t(Recipients));
    for (const auto& [address, count] : copies)
        EXPECT_EQ(count, 1) << address.toStdString() << " got the newsletter more than once";
    ndb::CNdbNewsletter saved;
    ASSERT_TRUE(saved.Load(path));
    for (int i = 0; i < Recipients; ++i)
        EXPECT_EQ(StatusIn(saved, AddressOf(i)), ndb::NdbSendSent) << AddressOf(i).toStdString();
}
