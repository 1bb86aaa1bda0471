#include "app/Kelvora.h"
#include "app/ProgramMain.h"
#include "app/WndSplash.h"
#include "mail/KVSmtpServer.h"
#include "mail/MailSocket.h"
#include "platform/net/DnsQuery.h"

#include <QtGlobal>

#include <sys/prctl.h>

// The program whole, for cases that must end it as a process (kill -9, a signal, the loss of its
// display) while it sends, straight to the recipients' exchangers on the test's own servers or
// through a relay: it asks the name server on 127.0.0.1 at port KV_TEST_NAME_SERVER_PORT for them
// and reaches them at port KV_TEST_MAIL_PORT, as the direct sends of the cases inside the test
// programs do. KV_TEST_REPLY_WAIT_MS shortens the wait for a server's answer, so that a case meets
// a silent server within its time; KV_TEST_TAKE_PAUSE_MS shortens the pause before each recipient,
// as the cases inside the test programs shorten it. The start-up picture shows only as long as the
// main window takes to build: the cases wait for the program, not for the picture.
CKelvora theApp;

int main(int argc, char* argv[])
{
    // A case that waits for the program at its bound prints the program's stacks, through a tool
    // that is no ancestor of the program: a restricted ptrace scope lets it attach only when asked.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    DnsQuery::SetNameServerForTesting(
        QStringLiteral("127.0.0.1"),
        static_cast<unsigned short>(qEnvironmentVariableIntValue("KV_TEST_NAME_SERVER_PORT")), 1, 1);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(qEnvironmentVariableIntValue("KV_TEST_MAIL_PORT"));
    if (const int replyWait = qEnvironmentVariableIntValue("KV_TEST_REPLY_WAIT_MS"); replyWait > 0)
        CMailSocket::SetWaits(std::chrono::milliseconds(replyWait), std::chrono::milliseconds(replyWait));
    if (const int takePause = qEnvironmentVariableIntValue("KV_TEST_TAKE_PAUSE_MS"); takePause > 0)
        CKVSmtpServer::SetTakePauseForTesting(takePause);
    CWndSplash::SetElapseForTesting(1);
    return RunProgram(theApp, argc, argv);
}
