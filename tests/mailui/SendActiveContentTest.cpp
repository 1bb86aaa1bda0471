#include "SendDialogSupport.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "peers/AiosmtpdServer.h"
#include "support/ActiveContentOracle.h"
#include "support/HostileContent.h"
#include "support/PngPicture.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitForServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
// A newsletter whose layout holds the whole hostile table is sent through a real SMTP peer. The
// stand-in for the local server is also the listener the cases report to: the send may fetch
// the layout's pictures from it, and nothing else.
TEST(SendActiveContent, TheSentMailCarriesNothingActiveAndFetchesOnlyPictures)
{
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    ScriptedHttpServer server;
    ScriptedHttpServer::Route picture;
    picture.status = 200;
    picture.body = QStringLiteral("PICTURE");
    picture.type = QStringLiteral("image/png");
    server.SetRoute(QStringLiteral("*"), picture);
    // The picture the layout keeps by its web address goes inside the mail as the picture it is.
    QTemporaryDir files;
    ScriptedHttpServer::Route remote;
    remote.type = QStringLiteral("image/png");
    remote.file = files.filePath(QStringLiteral("remote.png"));
    QFile remoteFile(remote.file);
    ASSERT_TRUE(remoteFile.open(QIODevice::WriteOnly));
    remoteFile.write(PngBytes(3, 2, Qt::blue));
    remoteFile.close();
    server.SetRoute(QStringLiteral("/pictures/remote.png"), remote);
    const QString listener = server.Url(QStringLiteral("/hostile"));

    QString layout = QStringLiteral("<p>Hi <img src=\"") +
                     server.Url(QStringLiteral("/pictures/remote.png")) +
                     QStringLiteral("\" alt=\"remote\" /></p>");
    for (const HostileCase& hostile : HostileCases)
    {
        // The style element that never ends would take the rest with it; its own row shows it.
        if (std::string_view(hostile.name) != "StyleElementEndHidden")
            layout +=
                QStringLiteral("<p>before</p>") + QString::fromUtf8(hostile.html).replace("{L}", listener);
    }
    // The recipient's values are merged into the body after it was cleaned: they go as text.
    const QString merged = server.Url(QStringLiteral("/merged"));
    layout += QStringLiteral("<p>Dear <span name=\"fc_130\">first</span> <span name=\"fc_150\">last</span>, "
                             "<a href=\"http://example.com/\"><span name=\"fc_130\">first</span></a></p>");
    std::unique_ptr<ndb::CNdbNewsletter> newsletter =
        SendTest::MakeNewsletter(1, {QStringLiteral("one.test")});
    ndb::CNdbUser& recipient = *newsletter->Users().GetUserAt(0);
    recipient.SetField(
        ndb::UserFirstName,
        ndb::CNdbFieldValue(QStringLiteral("<img src=x onerror=\"fetch('%1')\">").arg(merged)));
    recipient.SetField(ndb::UserLastName,
                       ndb::CNdbFieldValue(QStringLiteral("\"><script>fetch('%1')</script>").arg(merged)));
    SendTest::UseRelay(*newsletter, relay.Port());
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
    CTestContext context;
    context.newsletter = newsletter.get();
    context.port = server.Port();

    CKVSmtpServer::SetTakePauseForTesting(1);
    CDlgSendStatus dialog(&context, nullptr, false);
    dialog.SetPlanForTesting(CSendPlan::Prepare(*newsletter, SendTest::AllUsers(*newsletter), false));
    ASSERT_TRUE(dialog.PrepareMessageAndStart(false));
    WaitFor([&] { return !dialog.IsFetchingPictures() && !dialog.IsWorkingBeside(); });
    WaitForState([&] { return dialog.GetEngine().GetRunningWorkers() == 0; });
    CKVSmtpServer::SetTakePauseForTesting(500);
    ASSERT_EQ(dialog.GetEngine().GetRunningWorkers(), 0);

    const QByteArrayList messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    const QString html = SendTest::ReadCopy(messages.front()).html;
    ASSERT_FALSE(html.isEmpty()) << messages.front().toStdString();
    EXPECT_THAT(ActiveContentOracle::Findings(ActiveContentOracle::BodyOf(html)), testing::IsEmpty())
        << html.toStdString();
    EXPECT_FALSE(html.contains(listener)) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral(">before<")), qsizetype(std::size(HostileCases)) - 1);
    // The remote picture travels inside the mail; nothing of the hostile cases was fetched.
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"cid:"))) << html.toStdString();
    EXPECT_THAT(server.Requests(), testing::Contains(QStringLiteral("/pictures/remote.png")));
    EXPECT_THAT(server.Requests().filter(QStringLiteral("/hostile")), testing::IsEmpty());
    EXPECT_EQ(html.count(QStringLiteral("&lt;img src=x onerror=")), 2) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;"))) << html.toStdString();
}
} // namespace
