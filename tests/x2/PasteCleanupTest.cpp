/*
 * Pasted HTML fragments are parsed into a CX2Validator, cleaned by CleanPastedHtml against a
 * PasteContext, written back, and compared with expected markup and with the resources the
 * cleaning stored in a newsletter's layout. The Paste helper ties one newsletter to one context,
 * so every Clean on the same Paste adds to the same resource list, and Named swaps each generated
 * resource id for a stable "{RESn}" tag. Pictures come from file addresses in a temporary copy of
 * the test data, from a local folder HTTP server, or from a scripted TLS server. ExpectPage and
 * ExpectResources compare results, and a failing page is written to the artifact folder.
 */
#include "x2/PasteCleanup.h"

#include "ndb/NdbImageResource.h"
#include "ndb/NdbNewsletter.h"
#include "x2/X2Validator.h"

#include "gre/FolderHttpServer.h"
#include "support/ActiveContentOracle.h"
#include "support/Html5Text.h"
#include "support/ScriptedHttpServer.h"
#include "x2/X2TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The paste's test data where a program of this machine leaves the pictures it copied, in the
// temporary folder: a fragment without a page address reads its pictures from there only.
QString CopiedToTemporaryFolder(const QString& folder)
{
    // Being static, the directory is made once per process and lives until exit, so every test
    // reads the same copy; it is only created through the one initialisation of DataFolder below.
    static QTemporaryDir copy;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
    {
        const QString file = files.next();
        // The path below the source folder is kept: with folder "/d/paste" and file
        // "/d/paste/images/a.png", the target becomes the copy's path plus "/images/a.png".
        const QString target = copy.path() + file.mid(folder.size());
        // QFile::copy creates no directories, so each subfolder of the target is made first.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
    return copy.path();
}

// Initialised at namespace scope before any test runs, so every test and expected page reads
// pictures from the temporary copy and never from the source tree.
const QString DataFolder = CopiedToTemporaryFolder(QStringLiteral(KV_TEST_DATA_DIR "/paste"));

// Decoded as UTF-8 for markup; a failed open is recorded and an empty string comes back, so the
// later comparison fails too.
QString ReadText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Raw bytes, for comparing a resource's payload with the file it came from.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A newsletter that receives pasted images, and the clean-up run on fragments for it.
class Paste
{
public:
    // The context points at this object's own newsletter, so resources added while cleaning land
    // in the layout that Resources() reads.
    Paste() { context.newsletter = &newsletter; }

    QString Clean(const QString& html, const QString& base = QString())
    {
        // A fresh document for each call, while context and newsletter stay the same, so resources
        // pile up across calls on one Paste.
        CX2Validator document;
        document.ParseHtml(html);
        // A false result is recorded as a failure, but the written text is still returned so the
        // page comparison can show what came out.
        EXPECT_TRUE(CleanPastedHtml(base, document, context));
        QString written;
        document.WriteHtml(written);
        return written;
    }

    // The written page with each resource identifier replaced by "{RES1}", "{RES2}"... in the
    // order of the layout's list, so that expectations do not depend on new GUIDs.
    QString Named(QString html) const
    {
        // Numbering follows the layout's list and starts at one: the second resource becomes
        // "{RES2}", wherever its id appears.
        for (size_t i = 0; i < Resources().size(); ++i)
            html.replace(Resources()[i]->GetString(ndb::ResourceId), QStringLiteral("{RES%1}").arg(i + 1));
        return html;
    }

    QString CleanNamed(const QString& html, const QString& base = QString())
    {
        return Named(Clean(html, base));
    }

    // A live reference, so it reflects every resource added since the Paste was made.
    const ndb::CNdbLayout::ResourceList& Resources() const { return newsletter.Layout().Resources(); }

    ndb::CNdbNewsletter newsletter;
    PasteContext context;
};

// An img referring to a picture of the test data.
QString Image(const QString& attributes)
{
    return QStringLiteral("<img src=\"file://%1/images/clip_image002.png\" %2>").arg(DataFolder, attributes);
}

// The expected values for one resource, in layout order; file is relative to DataFolder and source
// is the address as the page named it.
struct ResourceRow
{
    QString path;
    QString fileName;
    QString mime;
    QString file; // the test data file whose bytes it holds
    QString source;
};

// The size is asserted first so that the indexing below stays in range; the assertion ends this
// helper on a mismatch.
void ExpectResources(const Paste& paste, const std::vector<ResourceRow>& rows)
{
    ASSERT_EQ(paste.Resources().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i].path.toStdString());
        const ndb::CNdbResource& resource = *paste.Resources()[i];
        EXPECT_EQ(resource.GetString(ndb::ResourcePath), rows[i].path);
        EXPECT_EQ(resource.GetString(ndb::ResourceFileName), rows[i].fileName);
        EXPECT_EQ(resource.GetString(ndb::ResourceMimeType), rows[i].mime);
        EXPECT_EQ(resource.GetString(ndb::ResourceSource), rows[i].source);
        EXPECT_EQ(resource.GetPayload(), ReadBytes(DataFolder + QLatin1Char('/') + rows[i].file));
        // The stored size must match the payload actually held, not any size the page declared.
        EXPECT_EQ(resource.GetInt(ndb::ResourceSize), resource.GetPayload().size());
    }
}

// Compares with the expected page; on a difference the written page lands in the artifact
// folder for a look.
void ExpectPage(const QString& written, const QString& expectedName)
{
    // Expected pages are read from the copied data, under "expected/".
    const QString expected = ReadText(DataFolder + QStringLiteral("/expected/") + expectedName);
    if (written != expected)
    {
        // The written page goes to "paste-" plus the expected page's name, and only when it
        // differs; if the file cannot be opened, the comparison below still reports the
        // difference.
        QFile actual(QStringLiteral(KV_ARTIFACT_DIR "/paste-") + expectedName);
        if (actual.open(QIODevice::WriteOnly))
            actual.write(written.toUtf8());
    }
    EXPECT_EQ(written, expected);
}
} // namespace

TEST(PasteCleanup, WordProcessorFragment)
{
    Paste paste;
    const QString data = DataFolder.mid(1); // the fixture writes "file:///@DATA@/..."
    const QString html =
        ReadText(DataFolder + QStringLiteral("/word.html")).replace(QStringLiteral("@DATA@"), data);
    // With an empty base, only absolute file addresses can give pictures.
    const QString written = paste.CleanNamed(html, QString());
    ExpectPage(written, QStringLiteral("word.html"));
    // The picture inside the conditional comment is never read; the missing one is dropped.
    const QString prefix = QStringLiteral("file:///") + data + QStringLiteral("/images/");
    // Two resources in order of use; the picture inside the conditional comment and the missing
    // one add none.
    ExpectResources(paste, {
                               {"img/clip_image002.png", "clip_image002.png", "image/png",
                                "images/clip_image002.png", prefix + "clip_image002.png"},
                               {"img/clip_image004.jpg", "clip_image004.jpg", "image/jpeg",
                                "images/clip_image004.jpg", prefix + "clip_image004.jpg"},
                           });
}

TEST(PasteCleanup, WebPageFragmentWithImagesOverHttp)
{
    // The server serves the copied data; a port of zero means it did not start, and the test stops
    // there.
    const FolderHttpServer server(DataFolder);
    ASSERT_NE(server.Port(), 0);
    const QString port = QString::number(server.Port());
    Paste paste;
    const QString html =
        ReadText(DataFolder + QStringLiteral("/webpage.html")).replace(QStringLiteral("@PORT@"), port);
    // Relative addresses resolve against the "site/" folder of the server; the port is put back to
    // its placeholder so the expected page does not depend on which port was free.
    const QString written =
        paste.CleanNamed(html, server.Url(QStringLiteral("site/"))).replace(port, QStringLiteral("@PORT@"));
    ExpectPage(written, QStringLiteral("webpage.html"));

    const QString site = server.Url(QStringLiteral("site/images/"));
    // Source keeps each address as the page wrote it (relative, root-relative, or absolute with a
    // query), while file names the served bytes behind it.
    ExpectResources(paste,
                    {
                        {"img/logo.png", "logo.png", "image/png", "site/images/logo.png", "images/logo.png"},
                        {"img/banner.gif", "banner.gif", "image/gif", "site/images/banner.gif",
                         "/site/images/banner.gif"},
                        {"img/photo.jpg", "photo.jpg", "image/jpeg", "site/images/photo.jpg",
                         site + "photo.jpg?size=small"},
                        {"img/bg.gif", "bg.gif", "image/gif", "site/images/bg.gif", "images/bg.gif"},
                    });
    // Nothing inside deleted content is fetched, nor the address in a background shorthand, and
    // every other image exactly once, the background of a cell and a box alike.
    EXPECT_EQ(
        server.RequestedPaths(),
        QStringList({"/site/images/logo.png", "/site/images/banner.gif", "/site/images/photo.jpg?size=small",
                     "/site/images/missing.png", "/site/images/fake.png", "/site/images/bg.gif"}));
}

// A picture of a page served only over TLS comes over TLS and is kept, once its certificate
// is trusted; a certificate nobody vouches for keeps it out.
TEST(PasteCleanup, PictureOverHttpsComesOverTls)
{
    // The certificate and key come from the source tree; the server presents this certificate,
    // which nothing trusts by default.
    const QString certificate = QStringLiteral(KV_SOURCE_DIR "/tests/support/tls/certificate.pem");
    ScriptedHttpServer server(certificate, QStringLiteral(KV_SOURCE_DIR "/tests/support/tls/key.pem"));
    ScriptedHttpServer::Route picture;
    picture.type = QStringLiteral("image/png");
    picture.file = DataFolder + QStringLiteral("/site/images/logo.png");
    // Only the logo has a route; the request list below shows whether the paste reached it.
    server.SetRoute(QStringLiteral("/images/logo.png"), picture);
    const QString address = QStringLiteral("https://127.0.0.1:%1/images/logo.png").arg(server.Port());
    const QString pasted = QStringLiteral("<p><img src=\"%1\"></p>").arg(address);

    // The caller's SSL_CERT_FILE is saved, and the guard restores it on every exit, assertions
    // included, so later tests see the environment as it was; a value that was set but empty comes
    // back unset.
    const QByteArray trusted = qgetenv("SSL_CERT_FILE");
    const auto restore = qScopeGuard(
        [&] { trusted.isEmpty() ? qunsetenv("SSL_CERT_FILE") : qputenv("SSL_CERT_FILE", trusted); });
    // With no certificate file named, the picture is dropped, nothing is stored, and the server
    // logs no request.
    qunsetenv("SSL_CERT_FILE");
    Paste untrusted;
    EXPECT_EQ(untrusted.CleanNamed(pasted), QStringLiteral("<p></p>"));
    EXPECT_TRUE(untrusted.Resources().empty());
    EXPECT_TRUE(server.Requests().isEmpty()) << "no request goes out before the server is trusted";

    // The test relies on the TLS backend reading SSL_CERT_FILE, so naming the server's own
    // certificate makes it trusted.
    qputenv("SSL_CERT_FILE", certificate.toLocal8Bit());
    // A new Paste, so the stored picture is "{RES1}" and the resource list starts empty.
    Paste paste;
    EXPECT_EQ(
        paste.CleanNamed(pasted),
        QStringLiteral(
            "<p><img src=\"img/logo.png\" alt=\"\" style=\"border:none\" name=\"src_ResID:{RES1};\" /></p>"));
    ExpectResources(paste, {{"img/logo.png", "logo.png", "image/png", "site/images/logo.png", address}});
    // Exactly one request, for the single picture.
    EXPECT_EQ(server.Requests(), QStringList({QStringLiteral("/images/logo.png")}));
}

TEST(PasteCleanup, ElementsAndAttributesOutsideTheEditorsSetGo)
{
    struct Case
    {
        const char* pasted;
        const char* written;
    };
    // Each case pairs a pasted fragment with the exact markup written back; none of them may store
    // a resource.
    const Case cases[] = {
        {"<script>alert(1)</script><!-- note -->", ""},
        {"<center><b>a</b></center><form action=\"x\"><p>b<input name=\"q\"></p></form>",
         "<div style=\"text-align:center\" class=\"sys_div\"><b>a</b></div><p>b</p>"},
        // Blocks stay blocks, looks stay as styles, table headings stay cells.
        {"<blockquote>q1</blockquote><blockquote>q2</blockquote><small>q3</small><code>q4</code>",
         "<div style=\"margin:1em 40px\" class=\"sys_div\">q1</div><div style=\"margin:1em 40px\" "
         "class=\"sys_div\">q2</div><span style=\"font-size:smaller\">q3</span><span "
         "style=\"font-family:monospace\">q4</span>"},
        {"<table><tr><th colspan=\"2\">q5</th></tr></table>",
         "<table class=\"sys_table\"><tr><td colspan=\"2\" "
         "style=\"font-weight:bold;text-align:center;\">q5</td>"
         "</tr></table>"},
        // Outlook's layout and what screen readers read pass the content filter's judgement.
        {"<!--[if mso]><table role=\"presentation\"><tr><td><![endif]--><p role=\"note\" aria-label=\"L\" "
         "aria-x:y=\"z\">r</p><!--[if mso]></td></tr></table><![endif]-->",
         "<!--[if mso]><table role=\"presentation\"><tr><td><![endif]--><p role=\"note\" "
         "aria-label=\"L\">r</p><!--[if mso]></td></tr></table><![endif]-->"},
        {"<table><tbody><tr><td>c</td></tr></tbody></table>",
         "<table class=\"sys_table\"><tr><td>c</td></tr></table>"},
        {"<select><option>one</option></select>d<textarea>e</textarea>", "de"},
        {"<x-a><x-b><i>f</i></x-b>g</x-a>", "<i>f</i>g"},
        {"<iframe src=\"v\"></iframe><object><embed "
         "src=\"m\"></object><noscript>h</noscript><style>p{}</style>",
         ""},
        {"<!DOCTYPE html><?xml version=\"1.0\"?><?php echo 1; ?><% x %>k", "k"},
        {"<td class=\"c\" width=\"5\">l</td>", "<td width=\"5\">l</td>"},
        {"<p style=\"color:red\" id=\"i\" name=\"n\" class=\"c\" align=\"center\">m</p>",
         "<p class=\"c\">m</p>"},
        {"<font face=\"Arial\" color=\"red\" size=\"2\">n</font>", "<font color=\"red\" size=\"2\">n</font>"},
        {"<a href=\"http://example.com/\" title=\"t\" target=\"_blank\" onclick=\"x()\">o</a>",
         "<a href=\"http://example.com/\" title=\"t\">o</a>"},
        {"<span STYLE=\"color:red\" Data-X=\"1\">p</span>", "<span style=\"color:red\">p</span>"},
        {"<a href=\" JavaScript:alert(1)\">q</a><a href=\"java\tscript:x\">r</a><a href=\"vbscript:x\">s</a>",
         "<a>q</a><a>r</a><a>s</a>"},
        {"<h2 id=\"x\" class=\"big\" style=\"color:red\">t</h2><h6>u</h6>",
         "<h2 class=\"h2\">t</h2><h6 class=\"h6\">u</h6>"},
        {"<div>v</div><div style=\"color:red\" class=\"box\" id=\"d\">w</div>",
         "<p>v</p><div style=\"color:red\" id=\"d\" class=\"sys_div\">w</div>"},
        {"<table border=\"1\" class=\"t\" style=\"border:1px solid;color:red\" width=\"9\"><tr><td "
         "style=\"border-top:1px solid;border-left:0;padding:2px\">x</td></tr></table>",
         "<table style=\"color:red;\" width=\"9\" class=\"sys_table\"><tr><td "
         "style=\"padding:2px;\">x</td></tr>"
         "</table>"},
        {"<ul><li>y</li></ul><ol><li>z</li></ol><hr noshade><br>",
         "<ul><li>y</li></ul><ol><li>z</li></ol><hr /><br />"},
    };
    // A fresh Paste per case keeps one case's resources and state out of the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pasted);
        Paste paste;
        EXPECT_EQ(paste.Clean(QString::fromUtf8(c.pasted)), QString::fromUtf8(c.written));
        // Addresses in dropped elements such as iframe or embed must not become resources either.
        EXPECT_TRUE(paste.Resources().empty());
    }
}

// A browser reads what a text field holds as text, references and all; the paste keeps it as
// the same text, never as markup.
TEST(PasteCleanup, ATextFieldsContentStaysText)
{
    Paste paste;
    const QString written = paste.Clean(
        QStringLiteral("<p>a</p><textarea><b>bold</b> &amp; <img src=\"x.png\"></textarea><p>b</p>"));
    // In the written form each "<" of the field's text becomes "&lt;" and the existing "&amp;"
    // stays, so nothing inside is read back as markup.
    EXPECT_EQ(written, QStringLiteral("<p>a</p>&lt;b>bold&lt;/b> &amp; &lt;img src=\"x.png\"><p>b</p>"));
    EXPECT_TRUE(paste.Resources().empty());
    // Read as a browser reads it, the written page shows the field's original text between "a" and
    // "b".
    EXPECT_EQ(Html5Text::VisibleTexts({written}),
              QStringList{QStringLiteral("a<b>bold</b> & <img src=\"x.png\">b")});
}

TEST(PasteCleanup, StylesAreWrittenOnlyAsTheyWereRead)
{
    struct Case
    {
        const char* pasted;
        const char* written;
    };
    // A piece between ";" that is no declaration (part of a string, a block) goes back as it was
    // read when a border declaration is taken out: a colon added to it would make a declaration
    // that nobody wrote, and change what a reader's tokenizer sees.
    const Case cases[] = {
        {"<table><tr><td style=\"'nurl('b(c{x};\">x</td></tr></table>",
         "<table class=\"sys_table\"><tr><td style=\"'nurl('b(c{x};\">x</td></tr></table>"},
        {"<table style=\"font-family:'a;b';border:0\"><tr><td>y</td></tr></table>",
         "<table style=\"font-family:'a;b';\" class=\"sys_table\"><tr><td>y</td></tr></table>"},
    };
    // Three checks per case: the exact written text, no findings from the active-content oracle,
    // and a second cleaning that changes nothing.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pasted);
        Paste paste;
        const QString written = paste.Clean(QString::fromUtf8(c.pasted));
        EXPECT_EQ(written, QString::fromUtf8(c.written));
        EXPECT_TRUE(ActiveContentOracle::Findings(written).isEmpty());
        // Cleaning the written page again on the same Paste must give the same text.
        EXPECT_EQ(paste.Clean(written), written);
    }
}

TEST(PasteCleanup, ImagePresentationBecomesStyleAndBorderMetadata)
{
    struct Case
    {
        QString attributes;
        // Only the tail after the src attribute is compared, since every case uses the same
        // picture.
        QString written; // the img after "<img src=\"img/clip_image002.png\" "
    };
    // Presentation attributes and margins become one style; when a border's colour can be read, it
    // is also recorded in the name attribute, as the cases show for "Red" and "#0f0" but not for
    // an rgb() value or an unknown word.
    const Case cases[] = {
        {"width=\"120\" border=\"1\"", "alt=\"\" style=\"width:120px;border:solid 1px #000000\" "
                                       "name=\"src_border:solid 1px F{#000000FF};src_ResID:{RES1};\" />"},
        {"style=\"margin: 3px 9px\" alt=\"a\" title=\"t\"",
         "alt=\"a\" style=\"margin-top:3px;margin-bottom:3px;margin-left:3px;margin-right:3px;border:none\" "
         "name=\"src_ResID:{RES1};\" />"},
        {"style=\"MARGIN:1px 2px 3px 4px;margin-top:9px\" title=\"t\"",
         "alt=\"t\" style=\"margin-top:1px;margin-bottom:3px;margin-left:4px;margin-right:2px;border:none\" "
         "name=\"src_ResID:{RES1};\" />"},
        {"style=\"margin:1px 2px 3px 4px 5px;margin-left:7px\" hspace=\"4\" vspace=\"2\"",
         "alt=\"\" style=\"margin-top:2px;margin-bottom:2px;margin-left:7px;margin-right:4px;border:none\" "
         "name=\"src_ResID:{RES1};\" />"},
        {"width=\"50%\" height=\"2em\" align=\"left\" style=\"float:right;display:block;height:30px\"",
         "alt=\"\" style=\"width:50%;height:30px;text-align:left;float:right;display:block;border:none\" "
         "name=\"src_ResID:{RES1};\" />"},
        {"border=\"0\" style=\"border-left: THIN Dotted #00FF00\"",
         "alt=\"\" style=\"border:THIN Dotted #00FF00\" name=\"src_border:dotted thin "
         "F{#00ff00FF};src_ResID:{RES1};\" "
         "/>"},
        {"style=\"border:1px solid rgb(0, 0, 0)\"",
         "alt=\"\" style=\"border:1px solid rgb(0, 0, 0)\" name=\"src_ResID:{RES1};\" />"},
        {"style=\"border:2px dashed Red\"",
         "alt=\"\" style=\"border:2px dashed Red\" name=\"src_border:dashed 2px "
         "F{#ff0000FF};src_ResID:{RES1};\" />"},
        {"style=\"border:2px dashed #0f0\"",
         "alt=\"\" style=\"border:2px dashed #0f0\" name=\"src_border:dashed 2px "
         "F{#00ff00FF};src_ResID:{RES1};\" />"},
        {"style=\"border:2px dashed nocolour\"",
         "alt=\"\" style=\"border:2px dashed nocolour\" name=\"src_ResID:{RES1};\" />"},
        {"style=\"border:2px 3px red\" id=\"i\" onload=\"x()\" name=\"old\"",
         "alt=\"\" style=\"border:2px 3px red\" name=\"src_ResID:{RES1};\" />"},
    };
    // A fresh Paste per case, so the picture is always "{RES1}" and exactly one resource exists.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes.toStdString());
        Paste paste;
        EXPECT_EQ(paste.CleanNamed(Image(c.attributes)), "<img src=\"img/clip_image002.png\" " + c.written);
        EXPECT_EQ(paste.Resources().size(), 1u);
    }
}

TEST(PasteCleanup, ImageOfTheNewsletterIsKeptAsItIs)
{
    Paste paste;
    // The first cleaning stores the picture; its id is then written into markup that looks copied
    // from the newsletter itself.
    paste.Clean(Image(QString()));
    ASSERT_EQ(paste.Resources().size(), 1u);
    const QString id = paste.Resources()[0]->GetString(ndb::ResourceId);
    const QString copied =
        QStringLiteral("<img src=\"img/clip_image002.png\" style=\"width:5px\" onclick=\"x()\" "
                       "name=\"src_pipelineid:p;src_ResID:%1;\" data-a=\"1\">")
            .arg(id);
    // Markup naming a resource this newsletter already holds keeps its src, style and name;
    // onclick and data-a go, no alt is added, and no second resource is made.
    EXPECT_EQ(paste.Clean(copied), QStringLiteral("<img src=\"img/clip_image002.png\" style=\"width:5px\" "
                                                  "name=\"src_pipelineid:p;src_ResID:%1;\" />")
                                       .arg(id));
    EXPECT_EQ(paste.Resources().size(), 1u);

    // A name that points at a resource of another newsletter is taken in anew.
    const QString foreign = QStringLiteral("<img src=\"file://%1/images/clip_image004.jpg\" "
                                           "name=\"src_ResID:{00000000-0000-0000-0000-000000000001};\">")
                                .arg(DataFolder);
    // An id this newsletter does not hold makes a new resource, numbered after the first.
    EXPECT_EQ(paste.CleanNamed(foreign),
              QStringLiteral("<img src=\"img/clip_image004.jpg\" alt=\"\" "
                             "style=\"border:none\" name=\"src_ResID:{RES2};\" />"));
}

TEST(PasteCleanup, SameFileNameTwiceGetsAPathOfItsOwn)
{
    Paste paste;
    // Three separate cleanings of the same file on one Paste store three resources; the reuse
    // shown in the single-fragment test does not carry across calls.
    paste.Clean(Image(QString()));
    paste.Clean(Image(QString()));
    paste.Clean(Image(QString()));
    ASSERT_EQ(paste.Resources().size(), 3u);
    // Paths get "-2" and "-3" before the extension, while the file name stays the one the page
    // used.
    EXPECT_EQ(paste.Resources()[0]->GetString(ndb::ResourcePath), QStringLiteral("img/clip_image002.png"));
    EXPECT_EQ(paste.Resources()[1]->GetString(ndb::ResourcePath), QStringLiteral("img/clip_image002-2.png"));
    EXPECT_EQ(paste.Resources()[2]->GetString(ndb::ResourcePath), QStringLiteral("img/clip_image002-3.png"));
    for (const auto& resource : paste.Resources())
        EXPECT_EQ(resource->GetString(ndb::ResourceFileName), QStringLiteral("clip_image002.png"));
}

// A fragment that names one picture five times, Outlook's half in a conditional comment among
// them, stores it once, and every use names that one file.
TEST(PasteCleanup, APictureIsStoredOncePerAddress)
{
    const FolderHttpServer server(DataFolder);
    ASSERT_NE(server.Port(), 0);
    Paste paste;
    const QString written = paste.CleanNamed(
        "<img src=\"images/bg.gif\"><img src=\"images/bg.gif\" alt=\"again\">"
        "<table style=\"background-image:url(images/bg.gif)\"><tr><td>t</td></tr></table>"
        "<div style=\"background-image:url('images/bg.gif')\">d</div>"
        "<!--[if mso]><v:rect><v:fill src=\"images/bg.gif\" type=\"tile\"/></v:rect><![endif]-->",
        server.Url(QStringLiteral("site/")));
    // Five uses of one address make one resource and one request to the server.
    ASSERT_EQ(paste.Resources().size(), 1u);
    EXPECT_EQ(server.RequestedPaths(), QStringList({"/site/images/bg.gif"}));
    // Every use is rewritten to the stored path; four of the five carry the resource tag in the
    // written markup.
    EXPECT_EQ(written.count("img/bg.gif"), 5) << written.toStdString();
    EXPECT_EQ(written.count("{RES1}"), 4) << written.toStdString();
    // No use keeps the address as it was pasted.
    EXPECT_FALSE(written.contains("images/bg.gif\"")) << written.toStdString();
}

TEST(PasteCleanup, BackgroundImagesBecomeResourcesOrGo)
{
    // Relative background addresses resolve against the copied site's images folder through this
    // file address.
    const QString base = QStringLiteral("file://") + DataFolder + QStringLiteral("/site/images/");
    struct Case
    {
        const char* pasted;
        const char* written;
        size_t resources;
    };
    // Each case gives the pasted cell or box, its written form and how many resources it stores.
    const Case cases[] = {
        {"<td style=\"background-image:url(bg.gif);background-repeat:no-repeat;background-position:center\" "
         "name=\"src_ResID:{00000000-0000-0000-0000-000000000001};k:v;\">a</td>",
         "<td "
         "style=\"background-image:url(img/bg.gif);background-repeat:no-repeat;background-position:center;\" "
         "name=\"background-position:center;background-repeat:no-repeat;src_ResID:{RES1};k:v;\">a</td>",
         1},
        {"<div background=\"url( 'bg.gif' )\">b</div>",
         "<div background=\"url( 'bg.gif' )\" style=\"background-image:url(img/bg.gif);\" "
         "name=\"src_ResID:{RES1};\" class=\"sys_div\">b</div>",
         1},
        {"<table style=\"color:red;background-image:url('bg.gif')\"><tr><td>c</td></tr></table>",
         "<table style=\"color:red;background-image:url(img/bg.gif);\" name=\"src_ResID:{RES1};\" "
         "class=\"sys_table\"><tr><td>c</td></tr></table>",
         1},
        // Not imported: a bare address stays as it is; an address that cannot be loaded takes every
        // background declaration but the colour with it; a colour alone stays.
        {"<td background=\"bg.gif\" style=\"background-position:top\">d</td>",
         "<td background=\"bg.gif\" style=\"background-position:top;\">d</td>", 0},
        {"<td style=\"background:url(missing.png) "
         "no-repeat;background-color:#eee;background-attachment:fixed;"
         "background-repeat:x;background-position:top;color:red\">e</td>",
         "<td style=\"background-color:#eee;color:red;\">e</td>", 0},
        {"<td style=\"background-image:url(fake.png);background-color:#eee\">f</td>",
         "<td style=\"background-color:#eee;\">f</td>", 0},
        {"<td style=\"background:#ffcc00;background-repeat:no-repeat\">g</td>",
         "<td style=\"background:#ffcc00;background-repeat:no-repeat;\">g</td>", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pasted);
        Paste paste;
        EXPECT_EQ(paste.CleanNamed(QString::fromUtf8(c.pasted), base), QString::fromUtf8(c.written));
        EXPECT_EQ(paste.Resources().size(), c.resources);
    }
}

TEST(PasteCleanup, ImagesAreDroppedWhenNoneMayBeFetched)
{
    const QString pasted =
        Image(QStringLiteral("alt=\"a\"")) + QStringLiteral("<b>x</b>") + Image(QStringLiteral("alt=\"b\"")) +
        QStringLiteral("<td style=\"background-image:url(file://") + DataFolder +
        QStringLiteral("/site/images/bg.gif);color:red\">y</td>") + Image(QStringLiteral("alt=\"c\""));

    // The picture named three times is fetched once; the background would be a second fetch.
    Paste limited;
    // A budget of one fetch: the picture named three times costs one, so the background, which
    // would need a second, is dropped with its declaration while color stays.
    limited.context.imageFetchesLeft = 1;
    EXPECT_EQ(
        limited.CleanNamed(pasted),
        "<img src=\"img/clip_image002.png\" alt=\"a\" style=\"border:none\" name=\"src_ResID:{RES1};\" />"
        "<b>x</b>"
        "<img src=\"img/clip_image002.png\" alt=\"b\" style=\"border:none\" name=\"src_ResID:{RES1};\" />"
        "<td style=\"color:red;\">y</td>"
        "<img src=\"img/clip_image002.png\" alt=\"c\" style=\"border:none\" name=\"src_ResID:{RES1};\" />");
    // The one allowed fetch is spent, and the count stops at zero.
    EXPECT_EQ(limited.context.imageFetchesLeft, 0);

    Paste off;
    // With no fetches allowed, every picture is dropped and nothing is stored.
    off.context.imageFetchesLeft = 0;
    EXPECT_EQ(off.Clean(pasted), QStringLiteral("<b>x</b><td style=\"color:red;\">y</td>"));
    EXPECT_TRUE(off.Resources().empty());

    // A context with no newsletter drops pictures without spending any of its fetch budget, which
    // stays at the default.
    PasteContext noNewsletter;
    CX2Validator document;
    document.ParseHtml(pasted);
    EXPECT_TRUE(CleanPastedHtml(QString(), document, noNewsletter));
    QString written;
    document.WriteHtml(written);
    EXPECT_EQ(written, QStringLiteral("<b>x</b><td style=\"color:red;\">y</td>"));
    EXPECT_EQ(noNewsletter.imageFetchesLeft, PasteContext::DefaultMaxImageFetches);
}

TEST(PasteCleanup, DocumentLockIsTakenOnlyToAddAnImage)
{
    std::shared_mutex mutex;
    int locks = 0;
    int fetches = 0;
    Paste paste;
    // Each call is counted and returns an exclusive lock on the shared mutex.
    paste.context.lockDocument = [&]
    {
        ++locks;
        return std::unique_lock(mutex);
    };
    // During a download no exclusive lock may be held: a shared lock must be obtainable, or the
    // local server's readers would block.
    paste.context.fetchImage = [&](const QString& reference, const QString& base)
    {
        ++fetches;
        // The local server's threads must be able to read the document during a download.
        EXPECT_TRUE(mutex.try_lock_shared());
        mutex.unlock_shared();
        return ndb::FetchImageResource(reference, base);
    };
    // Two uses of one file and one missing file: two fetches, since the repeat is fetched once and
    // the missing one is tried, but only one lock, for the single resource added.
    paste.Clean(Image(QString()) + QStringLiteral("<img src=\"file:///nowhere/x.png\">") + Image(QString()));
    EXPECT_EQ(paste.Resources().size(), 1u);
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(locks, 1);
    // After cleaning no lock is left held, so an exclusive lock succeeds.
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(PasteCleanup, LargeAndDeepFragmentsFinish)
{
    // Many siblings to unwrap or delete and a tag with many attributes to filter: done one by
    // one, each would shift the rest of its list.
    QString wide;
    // Each "<o:p>" is unwrapped to its "a" and each empty comment is removed.
    for (int i = 0; i < 200000; ++i)
        wide += QStringLiteral("<o:p>a</o:p><!---->");
    wide += QStringLiteral("<span");
    for (int i = 0; i < 100000; ++i)
        wide += QStringLiteral(" id=\"1\" x=\"2\"");
    wide += QStringLiteral(">b</span>");
    Paste paste;
    const QString written = paste.Clean(wide);
    // 200000 kept letters, plus 100000 copies of ' id="1"' at 7 characters each, since x="2" is
    // dropped, plus 14 for "<span" and ">b</span>".
    EXPECT_EQ(written.size(), 200000 + 100000 * 7 + 14);
    EXPECT_TRUE(written.startsWith(QStringLiteral("aaa")));

    // As deep as the parser goes, and deeper by hand: what lies beyond the parser's limit is cut.
    QString deep;
    // The x elements are unwrapped and the 490 nested b elements stay around the text.
    for (int i = 0; i < 490; ++i)
        deep += QStringLiteral("<x><b>");
    Paste parsed;
    EXPECT_EQ(parsed.Clean(deep + QStringLiteral("c")), QStringLiteral("<b>").repeated(490) +
                                                            QStringLiteral("c") +
                                                            QStringLiteral("</b>").repeated(490));

    // The chain is built by hand, 5000 deep and past what the parser reaches, with even levels
    // named "unknown" and odd ones "i".
    CX2Validator document;
    CX2Element* node = &document.GetRoot();
    for (int i = 0; i < 5000; ++i)
        node = node->AppendChild(std::make_unique<CX2Element>(QString::fromLatin1(i % 2 ? "i" : "unknown")));
    node->AppendChild(std::make_unique<CX2Element>(CX2Element::Text, QStringLiteral("d")));
    PasteContext context;
    // Cleaning still succeeds; the text at the bottom is cut, and the unwrapped "unknown" levels
    // leave the written page starting with nested i elements.
    EXPECT_TRUE(CleanPastedHtml(QString(), document, context));
    QString cut;
    document.WriteHtml(cut);
    EXPECT_FALSE(cut.contains(QLatin1Char('d')));
    EXPECT_TRUE(cut.startsWith(QStringLiteral("<i><i>")));
}
