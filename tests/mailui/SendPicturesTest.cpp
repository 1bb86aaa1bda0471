/*
 * Drives whole sends through the send-status dialog and inspects what the local SMTP relay
 * receives. The first fixture builds a layout that references pictures in many spellings, served
 * by a scripted HTTP server. Its test checks that each picture travels exactly once as a
 * Content-ID part the HTML refers to. The second fixture points the context's server port at a
 * font server and adds a page sheet with web fonts. Its tests check that fonts are never fetched,
 * that a slow picture fetch leaves the event loop turning, and that Abort during a fetch that
 * never completes ends the send with nothing mailed.
 */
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
#include "support/SilentPeer.h"
#include "support/WindowThreadWatch.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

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
        // Each route answers with "PICTURE" plus its name, typed image/png, so a part's decoded
        // payload tells which reference it came from.
        for (const char* name : {"logo", "bare", "escaped", "sheet", "bg", "outlook"})
            m_server.SetRoute(
                QStringLiteral("/img/%1.png").arg(QLatin1String(name)),
                {200, QStringLiteral("PICTURE %1").arg(QLatin1String(name)), QStringLiteral("image/png")});
        // A picture the newsletter keeps by its web address goes inside the mail only as a picture.
        ScriptedHttpServer::Route remote;
        remote.type = QStringLiteral("image/png");
        // The remote picture is served from a real PNG file in the temporary directory, and
        // RemotePicture() supplies the same bytes to the expected set.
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
        // The payload equals what the bg route serves, so however the picture is obtained,
        // "PICTURE bg" is expected just once.
        background->SetPayload("PICTURE bg");
        m_newsletter->Layout().AddResource(std::move(background));
        auto boxed = std::make_unique<ndb::CNdbStyle>();
        boxed->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(QStringLiteral("boxed")));
        // The style names its background by resource id, not by path, so reaching the picture for
        // class "boxed" needs {RES-BG} resolved through the layout's resources.
        boxed->SetField(ndb::StyleBackgroundImage, ndb::CNdbFieldValue(QStringLiteral("{RES-BG}")));
        m_newsletter->SetStyle(QStringLiteral("{S-BOXED}"), std::move(boxed));
        // A named style whose picture the layout never uses.
        auto unused = std::make_unique<ndb::CNdbStyle>();
        unused->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(QStringLiteral("unused")));
        // This style points at the same resource; since every payload must be unique, a second
        // part for it would fail the test.
        unused->SetField(ndb::StyleBackgroundImage, ndb::CNdbFieldValue(QStringLiteral("{RES-BG}")));
        m_newsletter->SetStyle(QStringLiteral("{S-UNUSED}"), std::move(unused));

        // In order: a quoted url() to the remote server, a bare url(), one inside &quot; character
        // references, one spelled with CSS escapes in both the function name and the path, two img
        // tags for the same logo, a rule in a style element, and an img inside an [if mso]
        // conditional comment. Logo is named three ways and must still travel once.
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
        // The local-server port is this scripted server, so relative img/ paths are fetched from
        // its routes.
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
    // The relay pause is shortened to 1 for this send and set back to 500 once the dialog is gone,
    // so later tests see the usual value.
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
    // The width:50% in the logo's style must not become a width attribute of 50.
    EXPECT_FALSE(html.contains(QLatin1String("width=\"50\""))) << html.toStdString();
    std::set<QString> named;
    // Captures the token after cid: up to a quote, parenthesis, whitespace or >, so ids in src
    // attributes and in url() both count.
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
        // The stored id is wrapped in angle brackets; mid(1, size - 2) strips them, so "<a@b>"
        // becomes "a@b", the form cid: references use.
        contentId = contentId.mid(1, contentId.size() - 2);
        // A repeated id would mean two parts claim the same name.
        EXPECT_TRUE(parts.insert(contentId).second) << contentId.toStdString();
        EXPECT_TRUE(named.count(contentId)) << contentId.toStdString() << " is named by no picture";
        const QByteArray bytes =
            QByteArray::fromBase64(part.value(QStringLiteral("payload")).toString().toLatin1());
        EXPECT_TRUE(pictures.insert(QString::fromLatin1(bytes)).second)
            << bytes.toStdString() << " travels twice";
    }
    // With the per-part check above this makes the sets equal: every part is named by the HTML,
    // and every cid: the HTML names has a part.
    EXPECT_EQ(parts, named);
    // Seven distinct payloads: one per route, with bg reached through the style and the remote
    // file through its URL; logo's three references collapse into one part.
    EXPECT_EQ(pictures,
              (std::set<QString>{"PICTURE bare", "PICTURE bg", "PICTURE escaped", "PICTURE logo",
                                 "PICTURE outlook", QString::fromLatin1(RemotePicture()), "PICTURE sheet"}));
}

// A newsletter whose picture is kept by its web address, and whose page's sheet in the head names
// web fonts, as an imported page's does.
class SendWebPictures : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_relay.IsRunning());
        m_newsletter = SendTest::MakeNewsletter(1, {QStringLiteral("one.test")});
        SendTest::UseRelay(*m_newsletter, m_relay.Port());
        m_context.newsletter = m_newsletter.get();
        // The context's server port goes to the font server, so any request the send made there
        // would show up in m_fonts.Requests().
        m_context.port = m_fonts.Port();
        // SetUp shortens the relay pause and TearDown restores 500, so each test here runs quickly
        // without changing the value for others.
        CKVSmtpServer::SetTakePauseForTesting(1);
    }
    void TearDown() override { CKVSmtpServer::SetTakePauseForTesting(500); }

    // Sets an HTML with one absolute img and a "brand" paragraph, plus a page sheet whose
    // @font-face names two font URLs on the font server, one bare and one quoted.
    void UsePicture(const QString& address)
    {
        m_newsletter->Layout().SetField(
            ndb::LayoutHtml,
            ndb::CNdbFieldValue(
                QStringLiteral("<p><img src=\"%1\" alt=\"hero\" /></p><p class=\"brand\">Hi</p>")
                    .arg(address)));
        m_newsletter->Layout().SetField(
            ndb::LayoutPageSheet,
            ndb::CNdbFieldValue(QStringLiteral("@font-face{font-family:Brand;src:url(%1) format(\"woff2\"),"
                                               "url('%2')}.brand{font-family:Brand;color:#333}")
                                    .arg(m_fonts.Url(QStringLiteral("/brand.woff2")),
                                         m_fonts.Url(QStringLiteral("/brand.ttf")))));
    }

    AnsweringApp m_app{IDYES};
    AiosmtpdServer m_relay;
    ScriptedHttpServer m_fonts;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    CTestContext m_context;
};

// Fonts are no pictures: the send fetches none and says nothing of them. The one picture comes
// from a slow server beside the window, which keeps turning its event loop and shows the step.
TEST_F(SendWebPictures, FontsStayWhereTheyAreAndASlowPictureLeavesTheWindowFree)
{
    ScriptedHttpServer pictures;
    ScriptedHttpServer::Route slow;
    slow.type = QStringLiteral("image/png");
    // The raw answer is sent as written; with HTTP/1.0 and no Content-Length the body ends when
    // the connection closes, and delay 2 holds the answer back.
    slow.raw = QByteArray("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n\r\n") + PngBytes(4, 3, Qt::red);
    slow.delay = 2;
    pictures.SetRoute(QStringLiteral("/hero.png"), slow);
    for (const char* font : {"/brand.woff2", "/brand.ttf"})
        m_fonts.SetRoute(QLatin1String(font), {200, QStringLiteral("wOF2"), QStringLiteral("font/woff2")});
    UsePicture(pictures.Url(QStringLiteral("/hero.png")));

    int turns = 0;
    QTimer ticker;
    // The ticker counts event-loop turns every 10 ms while the dialog works.
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(10);
    CDlgSendStatus dialog(&m_context, nullptr, true);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return dialog.IsFetchingPictures(); }));
    EXPECT_EQ(dialog.GetPanelTitle(), QStringLiteral("Fetching the pictures of the mail..."));
    EXPECT_EQ(dialog.GetCurrentLine(), QStringLiteral("Picture 1 of 1"));
    const int turnsAtStart = turns;
    // The wait ends after more than five further ticks or when fetching stops; the next check
    // requires the former, showing timers fired while the slow picture was pending.
    EXPECT_TRUE(WaitFor([&] { return turns > turnsAtStart + 5 || !dialog.IsFetchingPictures(); }));
    EXPECT_TRUE(dialog.IsFetchingPictures()) << "the event loop turned while the picture was awaited";
    ASSERT_TRUE(WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }));

    EXPECT_TRUE(m_app.messages.isEmpty()) << m_app.messages.join(u'|').toStdString();
    EXPECT_TRUE(m_fonts.Requests().isEmpty()) << m_fonts.Requests().join(u' ').toStdString();
    // Exactly one request means the picture was fetched once and nothing else was asked of that
    // server.
    EXPECT_EQ(pictures.Requests(), QStringList({QStringLiteral("/hero.png")}));
    EXPECT_TRUE(dialog.GetPictureNotes().isEmpty()) << dialog.GetPictureNotes().join(u'|').toStdString();
    EXPECT_TRUE(dialog.GetReasonLine().isEmpty()) << dialog.GetReasonLine().toStdString();
    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    const QString html = SendTest::ReadCopy(messages.front()).html;
    // The font URLs stay in the mail as they were, while the picture's address is replaced by a
    // cid: reference.
    EXPECT_TRUE(html.contains(m_fonts.Url(QStringLiteral("/brand.woff2")))) << html.toStdString();
    EXPECT_TRUE(html.contains(m_fonts.Url(QStringLiteral("/brand.ttf")))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"cid:"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("/hero.png"))) << html.toStdString();
}

// A picture server that never answers holds neither the window nor the person: Abort, pressed
// while the picture is awaited, ends the send before anyone is mailed.
TEST_F(SendWebPictures, AbortStopsTheSendWhileAPictureIsAwaited)
{
    const SilentPeer silent;
    // The picture's address points at the silent peer, so the fetch cannot finish on its own.
    UsePicture(QStringLiteral("http://127.0.0.1:%1/hero.png").arg(silent.Port()));
    // The watch records whether the window still answers while the peer keeps silent.
    WindowThreadWatch watch(silent);
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor([&] { return dialog.IsFetchingPictures(); }));
    EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the window keeps answering";
    QWidget* abort = dialog.GetDlgItem(IDCANCEL)->GetSafeHwnd();
    ASSERT_TRUE(abort->isVisible() && abort->isEnabled());
    // Clicking Abort raises a confirmation that AnsweringApp answers with yes, so the send stops
    // and the dialog must hide within the 5000 timeout.
    QTest::mouseClick(abort, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsWindowVisible(); }, 5000));
    EXPECT_EQ(m_app.messages,
              QStringList{"Stop sending? The recipients not mailed yet stay pending for the next Send."});
    EXPECT_FALSE(dialog.IsFetchingPictures());
    // No worker still runs, the relay got nothing, the log has no entry and the fonts were never
    // requested.
    EXPECT_EQ(dialog.GetEngine().GetRunningWorkers(), 0);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
    EXPECT_TRUE(m_newsletter->Log().GetEntries().empty()) << "nobody was mailed";
    EXPECT_TRUE(m_fonts.Requests().isEmpty());
}
} // namespace
