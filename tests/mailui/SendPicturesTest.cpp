#include "SendDialogSupport.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "ndb/NdbResource.h"
#include "peers/AiosmtpdServer.h"
#include "peers/ParsedMail.h"
#include "peers/StrictMailCheck.h"
#include "res/dialogs/SendStatus.h"
#include "support/PngPicture.h"
#include "support/ScriptedHttpServer.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace
{
// The layout names its pictures in every way a layout spells them: an image, a style attribute's
// url() quoted, bare, with character references and with CSS escapes, a style sheet, a named
// style's background, and one picture by several of these at once. The stand-in for the local
// server serves them all, and the remote one as well.
class SendPictures : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_relay.IsRunning());
        for (const char* name : {"logo", "bare", "escaped", "sheet", "bg", "outlook"})
            m_server.SetRoute(
                QStringLiteral("/img/%1.png").arg(QLatin1String(name)),
                {200, QStringLiteral("PICTURE %1").arg(QLatin1String(name)), QStringLiteral("image/png")});
        // A picture the newsletter keeps by its web address goes inside the mail only as a picture.
        ScriptedHttpServer::Route remote;
        remote.type = QStringLiteral("image/png");
        remote.file = m_files.filePath(QStringLiteral("remote.png"));
        QFile remoteFile(remote.file);
        ASSERT_TRUE(remoteFile.open(QIODevice::WriteOnly));
        remoteFile.write(RemotePicture());
        remoteFile.close();
        m_server.SetRoute(QStringLiteral("/img/remote.png"), remote);
        m_newsletter = SendTest::MakeNewsletter(1, {QStringLiteral("one.test")});
        SendTest::UseRelay(*m_newsletter, m_relay.Port());

        auto background = std::make_unique<ndb::CNdbResource>();
        background->SetField(ndb::ResourceId, ndb::CNdbFieldValue(QStringLiteral("{RES-BG}")));
        background->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(QStringLiteral("img/bg.png")));
        background->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(QStringLiteral("bg.png")));
        background->SetPayload("PICTURE bg");
        m_newsletter->Layout().AddResource(std::move(background));
        auto boxed = std::make_unique<ndb::CNdbStyle>();
        boxed->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(QStringLiteral("boxed")));
        boxed->SetField(ndb::StyleBackgroundImage, ndb::CNdbFieldValue(QStringLiteral("{RES-BG}")));
        m_newsletter->SetStyle(QStringLiteral("{S-BOXED}"), std::move(boxed));
        // A named style whose picture the layout never uses.
        auto unused = std::make_unique<ndb::CNdbStyle>();
        unused->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(QStringLiteral("unused")));
        unused->SetField(ndb::StyleBackgroundImage, ndb::CNdbFieldValue(QStringLiteral("{RES-BG}")));
        m_newsletter->SetStyle(QStringLiteral("{S-UNUSED}"), std::move(unused));

        const QString layout =
            QStringLiteral("<p class=\"boxed\">Named style</p>"
                           "<table><tr><td style=\"background:url('%1') no-repeat\">quoted remote</td>"
                           "<td style=\"background-image:url(img/bare.png);padding:4px\">bare</td>"
                           "<td style=\"background:url(&quot;img/logo.png&quot;)\">references</td>"
                           "<td style=\"background:u\\72l(img/esc\\61 ped.png)\">escapes</td></tr></table>"
                           "<p><img src=\"img/logo.png\" style=\"width:50%\" alt=\"logo\" />"
                           "<img src=\"img/logo.png\" alt=\"logo again\" /></p>"
                           "<style>.sheet { background:url(\"img/sheet.png\") }</style>"
                           "<p class=\"sheet\">sheet</p>"
                           "<!--[if mso]><table role=\"presentation\"><tr><td><img src=\"img/outlook.png\" />"
                           "</td></tr></table><![endif]-->")
                .arg(m_server.Url(QStringLiteral("/img/remote.png")));
        m_newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
        m_context.newsletter = m_newsletter.get();
        m_context.port = m_server.Port();
    }

    static QByteArray RemotePicture() { return PngBytes(2, 3, Qt::magenta); }

    QTemporaryDir m_files;
    AiosmtpdServer m_relay;
    ScriptedHttpServer m_server;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    CTestContext m_context;
};

TEST_F(SendPictures, TestSendCarriesEachPictureOnceAsAPartTheHtmlNames)
{
    AnsweringApp app{IDYES};
    const std::vector<ndb::CNdbUser*> recipient{SendTest::AllUsers(*m_newsletter).front()};
    CKVSmtpServer::SetTakePauseForTesting(1);
    {
        CDlgSendStatus dialog(&m_context, &recipient, true);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        EXPECT_TRUE(WaitFor(
            [&]
            { return dialog.GetCurrentLine() == QLatin1String("Finished...") || !app.messages.isEmpty(); }));
        EXPECT_TRUE(app.messages.isEmpty()) << app.messages.join(u'|').toStdString();
    }
    CKVSmtpServer::SetTakePauseForTesting(500);
    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(StrictMailFaults(messages), QStringList());

    const QString html = SendTest::ReadCopy(messages.front()).html;
    ASSERT_FALSE(html.isEmpty()) << messages.front().toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("img/"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("/remote.png"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("width=\"50\""))) << html.toStdString();
    std::set<QString> named;
    static const QRegularExpression reference(QStringLiteral("cid:([^\"')\\s>]+)"));
    for (QRegularExpressionMatchIterator it = reference.globalMatch(html); it.hasNext();)
        named.insert(it.next().captured(1));

    const QJsonObject parsed = ParseStoredMail(messages.front());
    ASSERT_FALSE(parsed.isEmpty());
    EXPECT_TRUE(parsed.value(QStringLiteral("defects")).toArray().isEmpty());
    std::set<QString> parts;
    std::set<QString> pictures;
    for (const QJsonValue& value : parsed.value(QStringLiteral("parts")).toArray())
    {
        const QJsonObject part = value.toObject();
        QString contentId = part.value(QStringLiteral("content_id")).toString();
        if (contentId.isEmpty())
            continue;
        contentId = contentId.mid(1, contentId.size() - 2);
        EXPECT_TRUE(parts.insert(contentId).second) << contentId.toStdString();
        EXPECT_TRUE(named.count(contentId)) << contentId.toStdString() << " is named by no picture";
        const QByteArray bytes =
            QByteArray::fromBase64(part.value(QStringLiteral("payload")).toString().toLatin1());
        EXPECT_TRUE(pictures.insert(QString::fromLatin1(bytes)).second)
            << bytes.toStdString() << " travels twice";
    }
    EXPECT_EQ(parts, named);
    EXPECT_EQ(pictures,
              (std::set<QString>{"PICTURE bare", "PICTURE bg", "PICTURE escaped", "PICTURE logo",
                                 "PICTURE outlook", QString::fromLatin1(RemotePicture()), "PICTURE sheet"}));
}
} // namespace
