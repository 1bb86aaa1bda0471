#include "ProgramSend.h"
#include "peers/AiosmtpdServer.h"
#include "support/CaseWait.h"

using namespace ProgramSend;

namespace
{
constexpr int Recipients = 30;
} // namespace

class InterruptedSend : public ProgramCase
{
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
    // Two seconds of pauses still to come when the signal follows the tenth message: the send is
    // in the middle when it ends.
    PauseBeforeEachRecipient(100);
    const QString path = Document(QStringLiteral("Spring.kvnl"));
    ASSERT_TRUE(WriteRelayedNewsletter(path, relay.Port(), Recipients));

    QStringList mailedBefore;
    {
        QProcess program;
        PeerGroupGuard group;
        ASSERT_TRUE(StartSending(program, group, path));
        ASSERT_TRUE(WaitFor([&] { return relay.Messages().size() >= 10; }, 60000));
        ASSERT_TRUE(EndBySignal(program));
        for (const auto& [address, count] : CopiesOn({&relay}))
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
        ASSERT_TRUE(StartSending(program, group, path));
        ASSERT_TRUE(WaitFor([&] { return CopiesOn({&relay}).size() == size_t(Recipients); }, 120000));
        ASSERT_TRUE(EndBySignal(program));
    }
    const std::map<QString, int> copies = CopiesOn({&relay});
    EXPECT_EQ(copies.size(), size_t(Recipients));
    for (const auto& [address, count] : copies)
        EXPECT_EQ(count, 1) << address.toStdString() << " got the newsletter more than once";
    ndb::CNdbNewsletter saved;
    ASSERT_TRUE(saved.Load(path));
    for (int i = 0; i < Recipients; ++i)
        EXPECT_EQ(StatusIn(saved, AddressOf(i)), ndb::NdbSendSent) << AddressOf(i).toStdString();
}
