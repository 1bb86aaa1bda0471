/*
 * Starts a web server on a context and checks that it records its port there, gives the same port
 * on a second Start, serves a stored page to curl, and refuses connections after Stop.
 */
#include "app/KVWebServer.h"
#include "app/KVContext.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace
{
int CurlExitCode(const QString& url)
{
    QProcess curl;
    curl.start(SystemProgram("curl"),
               {"--silent", "--output", "/dev/null", "--max-time", SecondsLeftOfBound(), url});
    WaitForEnd(curl);
    // The exit code only counts when curl ended normally; a crash gives -1, so it can never pass
    // as 0 or 7.
    return curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1;
}
} // namespace

TEST(KVWebServer, StartRecordsThePortInTheContextAndStopEndsServing)
{
    CKVContext context;
    context.PutPageInWebStore("about.htm", "<p>About</p>");
    CKVWebServer server(&context);
    const int port = server.Start();
    ASSERT_NE(port, 0);
    EXPECT_EQ(context.GetServerPort(), port);
    // A second Start while serving gives back the same port.
    EXPECT_EQ(server.Start(), port);

    const QString url = context.MakeServerUrl("webstore/about.htm");
    EXPECT_EQ(CurlExitCode(url), 0);
    EXPECT_TRUE(server.Stop());
    // 7: the connection was refused.
    EXPECT_EQ(CurlExitCode(url), 7);
}
