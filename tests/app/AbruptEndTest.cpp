#include "ProgramSend.h"
#include "app/DocumentLock.h"
#include "ndb/NdbSendJournal.h"
#include "peers/DnsmasqServer.h"
#include "peers/HoldingSmtpServer.h"
#include "peers/SmtpSinkServer.h"
#include "support/CaseWait.h"
#include "support/FreeLoopbackPort.h"
#include "support/OwnXServer.h"
#include "support/ProcessWait.h"

#include <set>

using namespace ProgramSend;

namespace
{
enum class Ending
{
    Crash,     // kill -9
    HangUp,    // SIGHUP: the terminal or the session that started the program went
    Terminate, // SIGTERM: the desktop's session ends
    NoDisplay, // the X server ended under the program
};

std::string EndingName(const testing::TestParamInfo<Ending>& ending)
{
    switch (ending.param)
    {
    case Ending::Crash:
        return "Crash";
    case Ending::HangUp:
        return "HangUp";
    case Ending::Terminate:
        return "Terminate";
    case Ending::NoDisplay:
        return "NoDisplay";
    }
    return {};
}

// The processes started meanwhile find their windows on the display; the test's own windows stay
// where they are.
class DisplayOfNewProcesses
{
public:
    explicit DisplayOfNewProcesses(const QString& display) : m_previous(qgetenv("DISPLAY"))
    {
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~DisplayOfNewProcesses() { qputenv("DISPLAY", m_previous); }
    DisplayOfNewProcesses(const DisplayOfNewProcesses&) = delete;
    DisplayOfNewProcesses& operator=(const DisplayOfNewProcesses&) = delete;

private:
    QByteArray m_previous;
};

testing::AssertionResult EndsAsAsked(QProcess& program, Ending ending, OwnXServer* display)
{
    bool asked = false;
    if (ending == Ending::Crash)
        asked = ::kill(pid_t(program.processId()), SIGKILL) == 0;
    else if (ending == Ending::HangUp || ending == Ending::Terminate)
        asked = ::kill(pid_t(program.processId()), ending == Ending::HangUp ? SIGHUP : SIGTERM) == 0;
    else
        asked = display->End();
    if (!asked)
        return testing::AssertionFailure() << "the end could not be brought about";
    if (!WaitForEnd(program))
        return testing::AssertionFailure() << "the program did not end";
    // Only the crash ends it where it stood; the others end it as the program chose.
    if (ending != Ending::Crash && program.exitStatus() != QProcess::NormalExit)
        return testing::AssertionFailure() << "the program ended where the end found it";
    return testing::AssertionSuccess();
}
} // namespace

class RelayedSendEnded : public ProgramCase, public testing::WithParamInterface<Ending>
{
};

// The relay has taken one recipient's message in full and keeps the answer back when the program
// ends: by a crash, a hang-up, the end of the desktop's session or the loss of its display.
// Nobody knows whether that recipient has the newsletter. Started again, the program asks before
// it mails them again; after No the rest are mailed and nobody reaches the server twice. A
// hang-up, a session's end and a lost display stop the send as Abort does and save what it did;
// a crash leaves the journal, which the open takes in.
TEST_P(RelayedSendEnded, TheNextSendAsksAboutTheRecipientInDoubtAndMailsNobodyTwice)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    constexpr int Recipients = 40;
    constexpr int Held = 12;
    // The relay holds its answer, not the program's pause: the end finds the send where it stands.
    PauseBeforeEachRecipient(1);
    HoldingSmtpServer relay(AddressOf(Held));
    ASSERT_TRUE(relay.IsRunning());
    const QString path = Document(QStringLiteral("Spring.kvnl"));
    ASSERT_TRUE(WriteRelayedNewsletter(path, relay.Port(), Recipients));
    WindowManager manager;
    ASSERT_TRUE(manager.Start());

    {
        // The display that ends is the program's own, with a window manager of its own.
        std::optional<OwnXServer> ownDisplay;
        std::optional<DisplayOfNewProcesses> onOwnDisplay;
        std::optional<WindowManager> ownManager;
        if (GetParam() == Ending::NoDisplay)
        {
            ownDisplay.emplace();
            ASSERT_FALSE(ownDisplay->Display().isEmpty()) << "no X server of the case's own";
            onOwnDisplay.emplace(ownDisplay->Display());
            ownManager.emplace();
            ASSERT_TRUE(ownManager->Start());
        }
        QProcess program;
        PeerGroupGuard group;
        ASSERT_TRUE(StartSending(program, group, path));
        ASSERT_TRUE(relay.WaitUntilHeld()) << "the message to hold never came";
        ASSERT_TRUE(EndsAsAsked(program, GetParam(), ownDisplay ? &*ownDisplay : nullptr));
    }
    const std::map<QString, int> before = CopiesOn({&relay});
    ASSERT_EQ(before.size(), size_t(Held + 1));
    if (GetParam() != Ending::Crash)
    {
        // The newsletter file itself holds what the stopped send did, and nobody holds it any more.
        EXPECT_FALSE(QFileInfo::exists(CDocumentLock::LockPathOf(path))) << "the lock file is left behind";
        ndb::CNdbNewsletter saved;
        ASSERT_TRUE(saved.Load(path));
        for (int i = 0; i < Held; ++i)
            EXPECT_EQ(StatusIn(saved, AddressOf(i)), ndb::NdbSendSent) << AddressOf(i).toStdString();
        EXPECT_EQ(StatusIn(saved, AddressOf(Held)), ndb::NdbSendUnknown);
    }

    // Started again: Send asks about the recipient in doubt, No leaves them out and says so, and
    // the rest are mailed.
    {
        QProcess program;
        PeerGroupGuard group;
        ASSERT_TRUE(StartSending(program, group, path));
        ASSERT_TRUE(LeaveOutThoseInDoubt(program.processId(), 1));
        ASSERT_TRUE(WaitFor([&] { return CopiesOn({&relay}).size() == size_t(Recipients); }));
        ASSERT_TRUE(EndBySignal(program));
    }
    const std::map<QString, int> copies = CopiesOn({&relay});
    EXPECT_EQ(copies.size(), size_t(Recipients));
    for (const auto& [address, count] : copies)
        EXPECT_EQ(count, 1) << address.toStdString() << " reached the server more than once";
    ndb::CNdbNewsletter saved;
    ASSERT_TRUE(saved.Load(path));
    saved.TellRecipients(ndb::CNdbSendJournal::Replay(saved.Log(), path));
    for (int i = 0; i < Recipients; ++i)
        EXPECT_EQ(StatusIn(saved, AddressOf(i)), i == Held ? ndb::NdbSendUnknown : ndb::NdbSendSent)
            << AddressOf(i).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, RelayedSendEnded,
                         testing::Values(Ending::Crash, Ending::HangUp, Ending::Terminate, Ending::NoDisplay),
                         EndingName);

class DirectSendCrashed : public ProgramCase
{
};

// Two thousand recipients straight to their domains' exchangers, fifty connections at a time; the
// program is killed in the middle, while one exchanger keeps back its answer about a message it
// has and other deliveries stand at every step. Started again, Send asks about every recipient in
// doubt; after No nobody has the newsletter twice, and everyone else has it once.
TEST_F(DirectSendCrashed, TheNextSendMailsNobodyTwice)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    constexpr int Recipients = 2000;
    QStringList addresses;
    for (int i = 0; i < Recipients; ++i)
        addresses << AddressOf(i, i % 2 ? QStringLiteral("two.test") : QStringLiteral("one.test"));
    const QString held = addresses[Recipients / 2 + 1];
    const int port = FreeLoopbackPort();
    SmtpSinkServer one(QStringLiteral("127.0.0.5"), port);
    HoldingSmtpServer two(held, QStringLiteral("127.0.0.6"), port);
    DnsmasqServer dns({QStringLiteral("local=/test/"), QStringLiteral("mx-host=one.test,mx.one.test,10"),
                       QStringLiteral("host-record=mx.one.test,127.0.0.5"),
                       QStringLiteral("mx-host=two.test,mx.two.test,10"),
                       QStringLiteral("host-record=mx.two.test,127.0.0.6")});
    ASSERT_TRUE(one.IsRunning() && two.IsRunning());
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    qputenv("KV_TEST_NAME_SERVER_PORT", QByteArray::number(dns.Port()));
    qputenv("KV_TEST_MAIL_PORT", QByteArray::number(port));
    // Short enough that the pauses do not make the case's time, long enough that the half not
    // yet mailed stays behind the kill that follows the held answer.
    PauseBeforeEachRecipient(50);
    const QString path = Document(QStringLiteral("Spring.kvnl"));
    ASSERT_TRUE(WriteNewsletter(
        path, addresses,
        [](ndb::CNdbSender& sender)
        {
            sender.SetField(ndb::SenderDelivery, ndb::CNdbFieldValue(ndb::NdbValueSenderKind, 0));
            sender.SetField(ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 50));
        }));
    const auto copies = [&] { return CopiesOn({&one, &two}); };

    {
        WindowManager manager;
        ASSERT_TRUE(manager.Start());
        QProcess program;
        PeerGroupGuard group;
        ASSERT_TRUE(StartSending(program, group, path));
        ASSERT_TRUE(two.WaitUntilHeld()) << "the message to hold never came";
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
        ASSERT_TRUE(WaitForEnd(program));
    }
    const std::map<QString, int> before = copies();
    ASSERT_LT(before.size(), size_t(Recipients)) << "the send ended before the kill";
    ASSERT_TRUE(before.count(held));
    // Who is in doubt, as the next open finds it: they are asked about, and after No a recipient
    // in doubt whose message never arrived has none.
    std::set<QString> inDoubt;
    {
        ndb::CNdbNewsletter saved;
        ASSERT_TRUE(saved.Load(path));
        saved.TellRecipients(ndb::CNdbSendJournal::Replay(saved.Log(), path));
        for (const QString& address : addresses)
            if (StatusIn(saved, address) == ndb::NdbSendUnknown)
                inDoubt.insert(address);
    }
    ASSERT_TRUE(inDoubt.count(held)) << "the held recipient is not in doubt";
    size_t neverArrived = 0;
    for (const QString& address : inDoubt)
        neverArrived += before.count(address) == 0;
    std::cout << inDoubt.size() << " recipients in doubt after the kill, " << neverArrived
              << " of them without the newsletter\n";

    {
        WindowManager manager;
        ASSERT_TRUE(manager.Start());
        QProcess program;
        PeerGroupGuard group;
        ASSERT_TRUE(StartSending(program, group, path));
        ASSERT_TRUE(LeaveOutThoseInDoubt(program.processId(), int(inDoubt.size())));
        ASSERT_TRUE(WaitFor([&] { return copies().size() == Recipients - neverArrived; }));
        ASSERT_TRUE(EndBySignal(program));
    }
    const std::map<QString, int> after = copies();
    EXPECT_EQ(after.size(), Recipients - neverArrived);
    for (const auto& [address, count] : after)
        EXPECT_EQ(count, 1) << address.toStdString() << " reached its exchanger more than once";
    for (const QString& address : addresses)
        EXPECT_TRUE(after.count(address) || inDoubt.count(address))
            << address.toStdString() << " was not mailed";
}
