#include "support/PngPicture.h"
#include "support/ScriptedHttpServer.h"

#include "ndb/NdbLayout.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "platform/net/LocalServer.h"
#include "webimport/PageLoadMessages.h"
#include "webimport/WebPageImport.h"

#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// A picture of its own for every number, so that each stored file tells which one it is.
QByteArray NumberedPicture(int number, const char* format = "PNG")
{
    QImage image(number, 1, QImage::Format_RGB32);
    image.fill(QColor(number * 10, 0, 0));
    return EncodedPicture(image, format);
}

// Qt writes no GIF: the smallest one there is.
const QByteArray Gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

// Every way a page shows a picture, as the page names it, what its server is asked for, and the
// name the newsletter stores it under and its body names it by.
struct PictureCase
{
    const char* requested;
    const char* stored;
    QByteArray bytes;
};

const PictureCase ShownPictures[] = {
    {"/news/img/plain.png", "img/plain.png", NumberedPicture(1)},
    {"/news/img/table.png", "img/table.png", NumberedPicture(2)},
    {"/news/img/cell.jpg", "img/cell.jpg", NumberedPicture(3, "JPEG")},
    {"/news/img/inline.png", "img/inline.png", NumberedPicture(4)},
    {"/news/img/embedded.png", "img/embedded.png", NumberedPicture(5)},
    {"/news/img/from%20sheet.png", "img/from sheet.png", NumberedPicture(6)},
    {"/news/img/with%20space.png", "img/with space.png", NumberedPicture(7)},
    {"/news/img/escaped%20name.png", "img/escaped name.png", NumberedPicture(8)},
    {"/news/img/caf%C3%A9.png", "img/café.png", NumberedPicture(9)},
    {"/news/img/up.gif", "img/up.gif", Gif},
    {"/news/img/vml.png", "img/vml.png", NumberedPicture(10)},
    {"/news/img/mso-cell.png", "img/mso-cell.png", NumberedPicture(11)},
    {"/elsewhere/far.png", "img/far.png", NumberedPicture(12)},
};

const char* const PicturesPage = R"html(<html><head>
<link rel="stylesheet" type="text/css" href="css/sheet.css">
<style type="text/css">.boxed { background-image: url('img/embedded.png') }</style>
</head><body>
<table background="img/table.png"><tr><td background="img/cell.jpg">cells</td></tr></table>
<img src="img/plain.png" alt="plain">
<div style="background: url(img/inline.png) no-repeat">inline</div>
<div class="boxed">embedded sheet</div>
<div class="linked">linked sheet</div>
<img src="img/with space.png"><img src="img/escaped%20name.png"><img src="img/café.png">
<img src="../news/img/up.gif"><img src="/elsewhere/../../elsewhere/far.png">
<!--[if mso]><v:rect><v:fill src="img/vml.png" type="frame"/></v:rect>
<table background="img/mso-cell.png"><tr><td>Outlook</td></tr></table><![endif]-->
<img src="img/page.png" alt="an HTML answer"><img src="img/drawing.svg" alt="a drawing">
</body></html>)html";

class ImportedPictures : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const PictureCase& picture : ShownPictures)
            Serve(picture.requested, picture.bytes, "image/png");
        Serve("/news/css/sheet.css", ".linked { background-image: url(../img/from%20sheet.png) }",
              "text/css");
        Serve("/news/img/page.png", "<html><body>Not found, but a page</body></html>", "image/png");
        Serve("/news/img/drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect/></svg>",
              "image/svg+xml");
    }

    void Serve(const QString& path, const QByteArray& bytes, const QString& type)
    {
        const QString file = m_files.filePath(QString::number(m_served++));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        ScriptedHttpServer::Route route;
        route.file = file;
        route.type = type;
        m_server.SetRoute(path, route);
    }

    QString Base() const { return m_server.Url("/news/"); }

    QTemporaryDir m_files;
    int m_served{0};
    ScriptedHttpServer m_server;
};
} // namespace

TEST_F(ImportedPictures, EveryPictureIsStoredOnceUnderItsDecodedNameAndTheBodyNamesIt)
{
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(QString::fromUtf8(PicturesPage), Base(), result));
    const QString& body = result.body;
    for (const PictureCase& picture : ShownPictures)
    {
        const auto stored =
            std::find_if(result.resources.begin(), result.resources.end(),
                         [&](const auto& resource) { return resource->GetPayload() == picture.bytes; });
        ASSERT_NE(stored, result.resources.end()) << picture.requested;
        const QString path = (*stored)->GetString(ndb::ResourcePath);
        EXPECT_EQ(path, QString::fromUtf8(picture.stored)) << picture.requested;
        EXPECT_EQ((*stored)->GetString(ndb::ResourceFileName), path.section(u'/', -1));
        EXPECT_TRUE(body.contains(path.toHtmlEscaped())) << picture.stored << "\n" << body.toStdString();
        EXPECT_EQ(m_server.Requests().count(picture.requested), 1) << picture.requested;
    }
    EXPECT_EQ(result.resources.size(), std::size(ShownPictures)) << "an HTML or SVG answer is no picture";
    EXPECT_TRUE(body.contains("src=\"" + m_server.Url("/news/img/page.png") + "\""))
        << "a reference that gave no picture keeps its whole address";
    for (const char* gone : {"%20", "../", "url(img/from"})
        EXPECT_FALSE(body.contains(gone)) << gone;
    // The elements the editor shows a picture of are tied to their files, backgrounds too.
    EXPECT_EQ(body.count("src_ResID:"), 11) << body.toStdString();
}

// Most pages name their pictures and sheets on https sites: they come over TLS from a server the
// machine trusts, and from none other.
TEST_F(ImportedPictures, PicturesAndSheetsOfHttpsSitesComeOverTls)
{
    const QString certificate = QStringLiteral(KV_SOURCE_DIR "/tests/support/tls/certificate.pem");
    ScriptedHttpServer secure(certificate, QStringLiteral(KV_SOURCE_DIR "/tests/support/tls/key.pem"));
    const QByteArray picture = NumberedPicture(13);
    const QString file = m_files.filePath(QStringLiteral("secure.png"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size());
    out.close();
    ScriptedHttpServer::Route route;
    route.file = file;
    route.type = QStringLiteral("image/png");
    secure.SetRoute(QStringLiteral("/img/hero.png"), route);
    route.file = m_files.filePath(QStringLiteral("secure.css"));
    QFile sheet(route.file);
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly) && sheet.write("p { color: #123456 }") > 0);
    sheet.close();
    route.type = QStringLiteral("text/css");
    secure.SetRoute(QStringLiteral("/sheet.css"), route);
    const QString site = QStringLiteral("https://127.0.0.1:%1").arg(secure.Port());
    const QString page = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1/sheet.css\"></head>"
                                        "<body><p>Hello</p><img src=\"%1/img/hero.png\"></body></html>")
                             .arg(site);

    const QByteArray trusted = qgetenv("SSL_CERT_FILE");
    const auto restore = qScopeGuard(
        [&] { trusted.isEmpty() ? qunsetenv("SSL_CERT_FILE") : qputenv("SSL_CERT_FILE", trusted); });
    qunsetenv("SSL_CERT_FILE");
    WebPageImportResult untrusted;
    ASSERT_TRUE(ConvertWebPage(page, Base(), untrusted));
    EXPECT_TRUE(untrusted.resources.empty());
    ASSERT_EQ(untrusted.untakenPictures.size(), 1u);
    EXPECT_EQ(untrusted.untakenPictures[0].address, site + QStringLiteral("/img/hero.png"));
    EXPECT_TRUE(secure.Requests().isEmpty()) << "nothing goes to a server the machine does not trust";

    qputenv("SSL_CERT_FILE", certificate.toLocal8Bit());
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(page, Base(), result));
    ASSERT_EQ(result.resources.size(), 1u);
    EXPECT_EQ(result.resources[0]->GetPayload(), picture);
    EXPECT_TRUE(result.untakenPictures.empty());
    EXPECT_TRUE(result.pageSheet.contains(QStringLiteral("p { color:#123456; }")))
        << result.pageSheet.toStdString();
    EXPECT_EQ(secure.Requests(),
              QStringList({QStringLiteral("/sheet.css"), QStringLiteral("/img/hero.png")}));
}

TEST_F(ImportedPictures, OwnServerAndItsKeyAreReachedOnlyFromTheProgramsOwnPages)
{
    ScriptedHttpServer own;
    ScriptedHttpServer::Route route;
    route.file = m_files.filePath(QStringLiteral("own.png"));
    QFile out(route.file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(NumberedPicture(20));
    out.close();
    route.type = QStringLiteral("image/png");
    own.SetRoute(QStringLiteral("/own.png"), route);
    // The program's own server listens there: a page from elsewhere names it.
    LocalServer::AddPort(own.Port());
    const auto forget = qScopeGuard([&] { LocalServer::RemovePort(own.Port()); });
    const QString page =
        QStringLiteral("<html><body><img src=\"%1\"></body></html>").arg(own.Url("/own.png"));

    // A page from elsewhere does not reach it at all, however it spells this machine.
    for (const char* host : {"127.0.0.1", "0", "[::ffff:127.0.0.1]", "2130706433"})
    {
        const QString elsewhere =
            QStringLiteral("<html><body><img src=\"http://%1:%2/own.png\"></body></html>")
                .arg(QLatin1String(host))
                .arg(own.Port());
        WebPageImportResult foreign;
        ASSERT_TRUE(ConvertWebPage(elsewhere, Base(), foreign));
        EXPECT_TRUE(foreign.resources.empty()) << host;
        EXPECT_EQ(foreign.untakenPictures.size(), 1u) << host;
    }
    EXPECT_TRUE(own.ReceivedRequests().isEmpty());

    // A page of the program's own server may show its pictures.
    LocalServer::AddPort(m_server.Port());
    const auto forgetPage = qScopeGuard([&] { LocalServer::RemovePort(m_server.Port()); });
    WebPageImportResult ownPage;
    ASSERT_TRUE(ConvertWebPage(page, Base(), ownPage));
    ASSERT_EQ(own.ReceivedRequests().size(), 1);
    EXPECT_EQ(own.ReceivedRequests().last().Header(LocalServer::KeyHeader()), LocalServer::Key());
    EXPECT_EQ(ownPage.resources.size(), 1u);
}

// A page the server sends on twice: its pictures come from where the browser ended, a
// root-relative one from the server's root, a protocol-relative one with the page's scheme, and an
// escaped "../" never climbs out of the stored name. What cannot be taken keeps its whole address
// and is named with why; no picture of the body is left to a stored name that does not exist.
TEST_F(ImportedPictures, PicturesComeFromWhereTheBrowserTookThemAndTheUntakenAreNamed)
{
    ScriptedHttpServer::Route first;
    first.raw = "HTTP/1.0 302 Found\r\nLocation: /moved/on\r\n\r\n";
    m_server.SetRoute("/start", first);
    ScriptedHttpServer::Route second;
    second.raw = "HTTP/1.0 301 Moved\r\nLocation: /letters/spring/issue.html\r\n\r\n";
    m_server.SetRoute("/moved/on", second);
    const QString page =
        QStringLiteral("<html><body><img src=\"pic/near.png\"><img src=\"/root/abs.png\">"
                       "<div style=\"background:url(//127.0.0.1:%1/proto/far.png)\">protocol-relative</div>"
                       "<img src=\"pic/..%2F..%2F..%2Fescaped.png\"><img src=\"pic/missing.png\">"
                       "<img src=\"pic/page.png\"><img src=\"{{logo_url}}\"></body></html>")
            .arg(m_server.Port());
    Serve("/letters/spring/issue.html", page.toUtf8(), "text/html");
    Serve("/letters/spring/pic/near.png", NumberedPicture(1), "image/png");
    Serve("/root/abs.png", NumberedPicture(2), "image/png");
    Serve("/proto/far.png", NumberedPicture(3), "image/png");
    Serve("/letters/spring/pic/..%2F..%2F..%2Fescaped.png", NumberedPicture(4), "image/png");
    Serve("/letters/spring/pic/page.png", "<html><body>a page</body></html>", "image/png");

    WebPageImportResult result;
    ASSERT_EQ(ImportWebPage(nullptr, m_server.Url("/start"), result), WebPageImportOutcome::Imported);
    EXPECT_EQ(result.load.pageAddress, m_server.Url("/letters/spring/issue.html"));
    const struct
    {
        int number;
        const char* stored;
    } taken[] = {{1, "pic/near.png"}, {2, "img/abs.png"}, {3, "img/far.png"}, {4, "escaped.png"}};
    ASSERT_EQ(result.resources.size(), std::size(taken)) << result.body.toStdString();
    for (const auto& picture : taken)
    {
        const auto stored = std::find_if(
            result.resources.begin(), result.resources.end(),
            [&](const auto& resource) { return resource->GetPayload() == NumberedPicture(picture.number); });
        ASSERT_NE(stored, result.resources.end()) << picture.stored;
        EXPECT_EQ((*stored)->GetString(ndb::ResourcePath), picture.stored);
        EXPECT_TRUE(result.body.contains(picture.stored)) << picture.stored << "\n"
                                                          << result.body.toStdString();
    }

    const QString missing = m_server.Url("/letters/spring/pic/missing.png");
    const QString notAPicture = m_server.Url("/letters/spring/pic/page.png");
    using Reason = UntakenPicture::Reason;
    const std::vector<std::pair<QString, Reason>> untaken{{"pic/missing.png", Reason::NotFound},
                                                          {"pic/page.png", Reason::NotAPicture},
                                                          {"{{logo_url}}", Reason::Placeholder}};
    ASSERT_EQ(result.untakenPictures.size(), untaken.size());
    for (size_t i = 0; i < untaken.size(); ++i)
    {
        EXPECT_EQ(result.untakenPictures[i].address, untaken[i].first);
        EXPECT_EQ(result.untakenPictures[i].reason, untaken[i].second) << untaken[i].first.toStdString();
    }
    EXPECT_TRUE(result.body.contains("src=\"" + missing + "\"")) << result.body.toStdString();
    EXPECT_TRUE(result.body.contains("src=\"" + notAPicture + "\""));
    EXPECT_TRUE(result.body.contains(m_server.Url("/letters/spring/%7B%7Blogo_url%7D%7D")));
    EXPECT_FALSE(result.body.contains("..")) << result.body.toStdString();

    const QString note = ImportedPageNote(result, WebPageImportLimits());
    for (const QString& line :
         {QStringLiteral("pic/missing.png: not found"), QStringLiteral("pic/page.png: not a picture"),
          QStringLiteral("{{logo_url}}: a template's field")})
        EXPECT_TRUE(note.contains(line)) << note.toStdString();
}

// The bound of pictures per page is met: the pictures after it keep their web address, and the
// note says so.
TEST_F(ImportedPictures, PicturesOverTheBoundAreNamedAndTheNoteSaysTheBoundWasMet)
{
    WebPageImportLimits limits;
    limits.maxImages = 1;
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral("<html><body><img src=\"img/plain.png\"><img src=\"img/table.png\"></body></html>"),
        Base(), result, limits));
    ASSERT_EQ(result.resources.size(), 1u);
    ASSERT_EQ(result.untakenPictures.size(), 1u);
    EXPECT_EQ(result.untakenPictures[0].reason, UntakenPicture::Reason::OverBound);
    EXPECT_TRUE(result.pictureBoundMet);
    EXPECT_TRUE(result.body.contains(m_server.Url("/news/img/table.png")));
    EXPECT_TRUE(ImportedPageNote(result, limits).contains("more than 1 pictures"))
        << ImportedPageNote(result, limits).toStdString();
    EXPECT_GE(WebPageImportLimits().maxImages, 1000);
}

// The pictures that the phone's and the opposite rules of the head name come in with the page
// as the body's do: stored, named in the sheet by their files, and where they could not be taken
// by their whole web address, "//host" ones with the page's scheme, each named in the note. A
// picture of both the body and the head is fetched once.
TEST_F(ImportedPictures, PicturesOfTheRulesKeptForTheHeadComeInWithThePage)
{
    const QString page =
        QStringLiteral(
            "<html><head><style>.hero { background:url(img/plain.png) }"
            "@media (max-width:600px) { .hero { background:url(pic/small.png) !important }"
            " .logo { background-image:url(//127.0.0.1:%1/far/logo.png) }"
            " .gone { background-image:url('pic/missing.png') } }"
            "@media (min-width:480px) { .col { background-image:url(\"img/wide%20one.png\") !important } }"
            "</style></head><body><div class=\"hero\">Hero</div>"
            "<div class=\"col\" style=\"background-image:url(img/narrow.png)\">Column</div></body></html>")
            .arg(m_server.Port());
    Serve("/news/pic/small.png", NumberedPicture(21), "image/png");
    Serve("/news/img/wide%20one.png", NumberedPicture(22), "image/png");
    Serve("/news/img/narrow.png", NumberedPicture(23), "image/png");
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(page, Base(), result));
    QStringList stored;
    for (const auto& resource : result.resources)
        stored << resource->GetString(ndb::ResourcePath);
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"img/narrow.png", "img/plain.png", "img/wide one.png", "pic/small.png"}));
    EXPECT_EQ(
        result.pageSheet,
        QStringLiteral(
            "@media not all and (min-width:480px) { .col { background-image:url(img/narrow.png) !important; "
            "} }\n"
            "@media (max-width:600px) { .hero { background:url(pic/small.png) !important; } }\n"
            "@media (max-width:600px) { .logo { background-image:url(http://127.0.0.1:%1/far/logo.png); } }\n"
            "@media (max-width:600px) { .gone { background-image:url(%2); } }\n")
            .arg(m_server.Port())
            .arg(m_server.Url("/news/pic/missing.png")));
    EXPECT_EQ(m_server.Requests().count("/news/img/plain.png"), 1);
    const QString note = ImportedPageNote(result, WebPageImportLimits());
    for (const QString& line : {QStringLiteral("//127.0.0.1:%1/far/logo.png: not found").arg(m_server.Port()),
                                QStringLiteral("pic/missing.png: not found")})
        EXPECT_TRUE(note.contains(line)) << note.toStdString();
}

// A "view in browser" page of a mailer names its files from its <base>: the first one, resolved
// against where the browser ended, leads every picture, sheet and link, as in the browser; a link
// to another page of the site is written whole, so that it leads there from a mailbox too.
TEST_F(ImportedPictures, TheFirstBaseLeadsEveryPictureSheetAndLink)
{
    const QString page = QStringLiteral(
        "<html><head><base href=\"../news/\"><base href=\"/elsewhere/\">"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/sheet.css\"></head><body>"
        "<img src=\"img/plain.png\"><div style=\"background:url(img/inline.png)\">inline</div>"
        "<div class=\"linked\">linked sheet</div>"
        "<a href=\"archive.html?issue=7&amp;from=mail\">archive</a><a href=\"/shop\">shop</a>"
        "<a href=\"#top\">top</a><a href=\"mailto:editor@example.org\">write</a>"
        "<a href=\"{{unsubscribe_url}}\">unsubscribe</a><a href=\"http://example.org/x\">far</a>"
        "</body></html>");
    Serve("/view/letter", page.toUtf8(), "text/html");

    WebPageImportResult result;
    ASSERT_EQ(ImportWebPage(nullptr, m_server.Url("/view/letter?id=7"), result),
              WebPageImportOutcome::Imported);
    EXPECT_TRUE(result.untakenPictures.empty())
        << ImportedPageNote(result, WebPageImportLimits()).toStdString();
    for (const char* stored : {"img/plain.png", "img/inline.png", "img/from sheet.png"})
    {
        EXPECT_TRUE(std::any_of(result.resources.begin(), result.resources.end(),
                                [&](const auto& resource)
                                { return resource->GetString(ndb::ResourcePath) == QLatin1String(stored); }))
            << stored;
        EXPECT_TRUE(result.body.contains(QString::fromUtf8(stored).toHtmlEscaped())) << stored;
    }
    const QString links[] = {m_server.Url("/news/archive.html?issue=7&amp;from=mail"),
                             m_server.Url("/shop"),
                             QStringLiteral("#top"),
                             QStringLiteral("mailto:editor@example.org"),
                             QStringLiteral("{{unsubscribe_url}}"),
                             QStringLiteral("http://example.org/x")};
    for (const QString& link : links)
        EXPECT_TRUE(result.body.contains("href=\"" + link + "\"")) << link.toStdString() << "\n"
                                                                   << result.body.toStdString();
}

// A base that is no web address leads no picture anywhere a browser would fetch it: the page's
// own address leads its pictures, which come in with the page.
TEST_F(ImportedPictures, ABaseThatIsNoWebAddressLeavesThePagesOwnAddress)
{
    Serve("/view/img/plain.png", NumberedPicture(31), "image/png");
    for (const char* base : {"ftp://127.0.0.1/pub/", "file:///var/www/", "file://host/share/"})
    {
        const QString page =
            QStringLiteral(
                "<html><head><base href=\"%1\"></head><body><img src=\"img/plain.png\"></body></html>")
                .arg(QLatin1String(base));
        Serve("/view/letter", page.toUtf8(), "text/html");
        WebPageImportResult result;
        ASSERT_EQ(ImportWebPage(nullptr, m_server.Url("/view/letter"), result),
                  WebPageImportOutcome::Imported)
            << base;
        EXPECT_TRUE(result.untakenPictures.empty())
            << base << "\n"
            << ImportedPageNote(result, WebPageImportLimits()).toStdString();
        ASSERT_EQ(result.resources.size(), 1u) << base;
        EXPECT_EQ(result.resources.front()->GetString(ndb::ResourcePath), QStringLiteral("img/plain.png"));
    }
}

// The body's old background attribute gives the page's picture as its style would.
TEST_F(ImportedPictures, TheBodysBackgroundAttributeIsThePagesPicture)
{
    WebPageImportResult result;
    ASSERT_TRUE(
        ConvertWebPage(QStringLiteral("<html><body background=\"img/plain.png\"><p>Text</p></body></html>"),
                       Base(), result));
    ASSERT_EQ(result.resources.size(), 1u);
    EXPECT_EQ(result.bodyLook.pictureId, result.resources.front()->GetString(ndb::ResourceId));
}

// A browser paints the page behind the body with the root's background where the body has none:
// the newsletter's page takes it, colour and picture; a body's own background stays the page's.
TEST_F(ImportedPictures, TheRootsBackgroundIsThePagesWhereTheBodyHasNone)
{
    const struct
    {
        const char* html;
        const char* body;
        const char* colour;
        const char* picture;
    } cases[] = {
        {"<html><head><style>html { background:#123456 url(img/plain.png) }</style></head>", "<body>",
         "background-color:#123456", "img/plain.png"},
        {"<html style=\"background-image:url(img/inline.png)\">", "<body>", "", "img/inline.png"},
        {"<html><head><style>html { background:#123456 url(img/plain.png) }</style></head>",
         "<body bgcolor=\"#654321\">", "background-color:#654321", ""},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(QLatin1String(c.html) + QLatin1String(c.body) +
                                       QLatin1String("<p>Text</p></body></html>"),
                                   Base(), result));
        EXPECT_TRUE(result.bodyLook.css.contains(QLatin1String(c.colour)))
            << result.bodyLook.css.toStdString();
        EXPECT_EQ(result.bodyLook.css.contains(QLatin1String("#123456")),
                  c.colour == QLatin1String("background-color:#123456"));
        QString picture;
        for (const auto& resource : result.resources)
            if (resource->GetString(ndb::ResourceId) == result.bodyLook.pictureId)
                picture = resource->GetString(ndb::ResourcePath);
        EXPECT_EQ(picture, QLatin1String(c.picture)) << c.html << c.body;
    }
}

// A picture written into the page as a data: address is stored as a fetched one is, once for all
// the places that show it, so that the mail carries it as a part of its own; one whose bytes are
// no picture is named and not stored.
TEST_F(ImportedPictures, PicturesWrittenIntoThePageAreStoredAsFetchedOnes)
{
    const QString picture = QStringLiteral("data:image/png;base64,") + NumberedPicture(3).toBase64();
    const QString page = QStringLiteral("data:image/png;base64,") +
                         QByteArray("<html><body>no picture</body></html>").toBase64();
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(QStringLiteral("<html><body><img src=\"%1\"><div style=\"background-image:"
                                              "url(%1)\">Box</div><img src=\"%2\"></body></html>")
                                   .arg(picture, page),
                               Base(), result));
    ASSERT_EQ(result.resources.size(), 1u);
    EXPECT_EQ(result.resources.front()->GetPayload(), NumberedPicture(3));
    const QString path = result.resources.front()->GetString(ndb::ResourcePath);
    EXPECT_EQ(result.body.count(path), 2) << result.body.toStdString();
    EXPECT_FALSE(result.body.contains(picture)) << result.body.toStdString();
    ASSERT_EQ(result.untakenPictures.size(), 1u);
    EXPECT_TRUE(page.startsWith(result.untakenPictures.front().address.chopped(1)));
    EXPECT_EQ(result.untakenPictures.front().reason, UntakenPicture::Reason::NotAPicture);
}

// A picture the page gives only as a set of candidates, or as the address a lazy-loading script
// would set, is taken from the one the newsletter shows: by width the widest that fits its 600 px,
// else the narrowest; by density the plain screen's, else the lowest; a <picture>'s first source
// that a desktop window meets and the program reads before the image's own set and src, which then
// shows where that source's media does not hold. No set goes into the newsletter.
TEST_F(ImportedPictures, APictureGivenOnlyByCandidatesIsTakenFromTheOneTheNewsletterShows)
{
    const char* const served[] = {"w300", "w600",  "w700",   "w1200", "x1",   "x1.5",           "x2",
                                  "lazy", "given", "source", "own",   "wide", "w_300,h_200/cut"};
    for (int i = 0; i < int(std::size(served)); ++i)
        Serve(QStringLiteral("/news/r/%1.png").arg(QLatin1String(served[i])), NumberedPicture(30 + i),
              "image/png");
    const auto numberOf = [&](const char* name)
    {
        return 30 + int(std::find(std::begin(served), std::end(served), std::string_view(name)) -
                        std::begin(served));
    };
    const struct
    {
        const char* markup;
        const char* taken;
        // The source of a phone or a dark scheme, taken beside it.
        const char* swapped{nullptr};
    } cases[] = {
        {R"m(<img srcset="r/w300.png 300w, r/w1200.png 1200w, r/w600.png 600w" sizes="100vw">)m", "w600"},
        {R"m(<img srcset="r/w1200.png 1200w,r/w700.png 700w">)m", "w700"},
        {R"m(<img srcset="r/x2.png 2x, r/x1.png 1x">)m", "x1"},
        {R"m(<img srcset="r/x2.png 2x, r/x1.5.png 1.5x">)m", "x1.5"},
        {R"m(<img srcset="r/x1.png, r/x2.png 2x">)m", "x1"},
        {R"m(<img srcset="r/w_300,h_200/cut.png 300w, r/w1200.png 1200w">)m", "w_300,h_200/cut"},
        {R"m(<img srcset="r/w300.png 300w 2x, r/x2.png 2x">)m", "x2"},
        {R"m(<img data-src=" r/lazy.png " data-srcset="r/w600.png 600w">)m", "lazy"},
        {R"m(<img class="lazy" data-srcset="r/w300.png 300w, r/w600.png 600w">)m", "w600"},
        {R"m(<img src="r/given.png" srcset="r/w600.png 600w" data-src="r/lazy.png">)m", "given"},
        {R"m(<picture><source media="(max-width: 600px)" srcset="r/w300.png">)m"
         R"m(<source type="image/avif" srcset="r/w700.avif"><source type="image/webp" srcset="">)m"
         R"m(<source media="screen and (min-width: 480px)" type="image/png" srcset="r/source.png 1x, r/x2.png 2x">)m"
         R"m(<img srcset="r/own.png" alt="picture"></picture>)m",
         "source", "w300"},
        {R"m(<picture><source media="(prefers-color-scheme: dark)" srcset="r/x2.png">)m"
         R"m(<img srcset="r/own.png"></picture>)m",
         "own", "x2"},
        {R"m(<picture><img srcset="r/own.png"><source srcset="r/x2.png"></picture>)m", "own"},
        {R"m(<picture><source srcset="r/wide.png"><img src="r/given.png"></picture>)m", "wide"},
        // A source of another format is no choice of the window: the image keeps its own picture.
        {R"m(<picture><source type="image/webp" srcset="r/x2.png"><img src="r/given.png"></picture>)m",
         "given"},
        {R"m(<picture><source type="image/webp" srcset="r/x2.png"><source media="(max-width: 600px)" )m"
         R"m(srcset="r/w300.png"><img src="r/given.png"></picture>)m",
         "given", "w300"},
        {R"m(<picture><source media="(min-width: 600px)" srcset="r/wide.png"><img src="r/given.png"></picture>)m",
         "wide", "given"},
    };
    for (const auto& c : cases)
    {
        const qsizetype asked = m_server.Requests().size();
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(
            QStringLiteral("<html><body>%1</body></html>").arg(QLatin1String(c.markup)), Base(), result));
        const std::size_t taken = c.swapped ? 2 : 1;
        ASSERT_EQ(result.resources.size(), taken) << c.markup << "\n" << result.body.toStdString();
        EXPECT_EQ(result.resources.front()->GetPayload(), NumberedPicture(numberOf(c.taken))) << c.markup;
        EXPECT_EQ(m_server.Requests().size(), asked + taken) << "only the one shown is fetched: " << c.markup;
        for (const char* name : {c.taken, c.swapped})
        {
            if (!name)
                continue;
            const QString stored = QStringLiteral("r/%1.png").arg(QLatin1String(name));
            EXPECT_EQ(result.resources[name == c.taken ? 0 : 1]->GetString(ndb::ResourcePath), stored);
            EXPECT_TRUE(result.body.contains(QStringLiteral("src=\"%1\"").arg(stored)))
                << result.body.toStdString();
        }
        for (const char* gone : {"srcset", "data-src", "<source"})
            EXPECT_FALSE(result.body.contains(QLatin1String(gone))) << gone << "\n"
                                                                    << result.body.toStdString();
    }
}

// A <picture>'s sources for a dark scheme or a phone, before the one it shows, come as pictures
// of their own beside it, hidden by their own style, with rules for the head that swap each in
// where its media holds: the earlier source wins where two hold, as in a browser. Each keeps the
// image's look but not its id, and takes its source's size; a source whose media the head cannot
// carry as it stands swaps nothing in. A source a desktop window meets is the one shown, and the
// image's own src shows where that source's media does not hold.
TEST_F(ImportedPictures, APicturesSourcesForOtherWindowsAreSwappedInByTheirMedia)
{
    for (const char* name : {"logo", "dark", "phone", "wide"})
        Serve(QStringLiteral("/news/p/%1.png").arg(QLatin1String(name)),
              NumberedPicture(int(qHash(name) % 20) + 1), "image/png");
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral(
            "<html><head><style>.logo { display:block }</style></head><body><picture>"
            "<source media=\"(prefers-color-scheme: dark)\" srcset=\"p/dark.png\">"
            "<source media=\"(max-width: 480px)\" srcset=\"p/phone.png\" width=\"150\" height=\"45\">"
            "<source media=\"(max-width: 400px) { } body { color:red\" srcset=\"p/wide.png\">"
            "<source media=\"(min-width: 700px)\" srcset=\"p/wide.png\">"
            "<img id=\"brand\" class=\"logo\" src=\"p/logo.png\" width=\"200\" height=\"60\" alt=\"Brand\">"
            "</picture></body></html>"),
        Base(), result));
    EXPECT_EQ(result.resources.size(), 4u) << "the desktop's picture and the three it swaps";
    EXPECT_EQ(result.body.count(QLatin1String("<img")), 4) << result.body.toStdString();
    EXPECT_TRUE(result.body.contains(
        QLatin1String("<img id=\"brand\" class=\"logo kv-picture-1\" src=\"p/wide.png\"")))
        << result.body.toStdString();
    for (const char* classes :
         {"class=\"logo kv-picture-1\"", "class=\"logo kv-picture-1 kv-picture-1-1\"",
          "class=\"logo kv-picture-1 kv-picture-1-2\"", "class=\"logo kv-picture-1 kv-picture-1-3\""})
        EXPECT_EQ(result.body.count(QLatin1String(classes)), 1) << classes << "\n"
                                                                << result.body.toStdString();
    EXPECT_EQ(result.body.count(QLatin1String("style=\"display:none;\"")), 3) << result.body.toStdString();
    EXPECT_EQ(result.body.count(QLatin1String("id=\"brand\"")), 1);
    EXPECT_TRUE(result.body.contains(QLatin1String("width=\"150\" height=\"45\"")));
    EXPECT_TRUE(result.pageSheet.endsWith(QStringLiteral(
        "@media not all and (min-width: 700px) { .kv-picture-1 { display:none !important; } .kv-picture-1-3 "
        "{ display:block !important; } }\n"
        "@media (max-width: 480px) { .kv-picture-1 { display:none !important; } .kv-picture-1-2 "
        "{ display:block !important; } }\n"
        "@media (prefers-color-scheme: dark) { .kv-picture-1 { display:none !important; } "
        ".kv-picture-1-1 { display:block !important; } }\n")))
        << result.pageSheet.toStdString();
    EXPECT_FALSE(result.pageSheet.contains(QLatin1String("color:red")));
}

// A source's media is read as a browser reads it, ranges too, and an image shown by an important
// display keeps it where its source is swapped in; the rules are written from their read form.
TEST_F(ImportedPictures, ASourceOfARangeMediaIsSwappedInWithTheImagesOwnDisplay)
{
    for (const char* name : {"logo", "phone"})
        Serve(QStringLiteral("/news/p/%1.png").arg(QLatin1String(name)),
              NumberedPicture(int(qHash(name) % 20) + 1), "image/png");
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral("<html><body><picture>"
                       "<source media=\"(width < 600px)\" srcset=\"p/phone.png\">"
                       "<img src=\"p/logo.png\" style=\"display:block !important\" alt=\"Brand\">"
                       "</picture></body></html>"),
        Base(), result));
    EXPECT_EQ(result.body.count(QLatin1String("<img")), 2) << result.body.toStdString();
    EXPECT_TRUE(result.pageSheet.endsWith(
        QStringLiteral("@media (600px > width) { .kv-picture-1 { display:none !important; } .kv-picture-1-1 "
                       "{ display:block !important; } }\n")))
        << result.pageSheet.toStdString();
}

// A candidate that cannot be taken is named as every other picture is, and keeps its whole
// address; a set with no candidate a browser reads leaves the picture as it was.
TEST_F(ImportedPictures, ACandidateThatCannotBeTakenIsNamed)
{
    WebPageImportResult result;
    ASSERT_TRUE(
        ConvertWebPage(QStringLiteral("<html><body><img srcset=\"r/missing.png 500w, r/w1200.png 1200w\">"
                                      "<img srcset=\"r/bad.png 600q, r/worse.png 2x 1x\"></body></html>"),
                       Base(), result));
    EXPECT_TRUE(result.resources.empty());
    ASSERT_EQ(result.untakenPictures.size(), 1u);
    EXPECT_EQ(result.untakenPictures[0].address, QStringLiteral("r/missing.png"));
    EXPECT_EQ(result.untakenPictures[0].reason, UntakenPicture::Reason::NotFound);
    EXPECT_TRUE(result.body.contains("src=\"" + m_server.Url("/news/r/missing.png") + "\""))
        << result.body.toStdString();
    EXPECT_TRUE(ImportedPageNote(result, WebPageImportLimits()).contains("r/missing.png: not found"));
    EXPECT_EQ(result.body.count("src="), 1) << result.body.toStdString();
}

// A page may name a picture and its folder in hundreds of characters, which no file system holds:
// the picture is stored under a path each of whose parts one holds, which the body names, and
// which a newsletter's layout takes as it stands.
TEST_F(ImportedPictures, ALongNameIsStoredAsAFileSystemHoldsItAndTheBodyNamesThat)
{
    const QString longPart = QString(300, u'a');
    Serve("/news/" + longPart + "/" + longPart + ".png", NumberedPicture(14), "image/png");
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        "<html><body><img src=\"" + longPart + "/" + longPart + ".png\"></body></html>", Base(), result));
    ASSERT_EQ(result.resources.size(), 1u);
    const QString path = result.resources[0]->GetString(ndb::ResourcePath);
    EXPECT_TRUE(path.endsWith(QStringLiteral(".png"))) << path.toStdString();
    for (const QString& part : path.split(u'/'))
        EXPECT_LE(part.toUtf8().size(), 255) << part.toStdString();
    EXPECT_TRUE(result.body.contains("src=\"" + path + "\"")) << result.body.toStdString();
    ndb::CNdbLayout layout;
    EXPECT_EQ(layout.AddResource(std::move(result.resources[0]))->GetString(ndb::ResourcePath), path);
}
