#include "x2/SharedPicturePaths.h"
#include "ndb/NdbNewsletter.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace
{
void AddPicture(ndb::CNdbNewsletter& newsletter, const QString& id, const QString& path)
{
    auto resource = std::make_unique<ndb::CNdbResource>();
    resource->SetField(ndb::ResourceId, ndb::CNdbFieldValue(id));
    resource->SetPayload(id.toUtf8());
    // Stored so by an older version: the path as it was, taken or not.
    newsletter.Layout()
        .AddResource(std::move(resource))
        ->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(path));
}
} // namespace

// Three pictures stored under one path: the second and third get paths of their own, and each
// element naming one of them follows it, in its source with its effect, in a background
// attribute and in the url() of its style. What names no picture, or the first, keeps its
// address, and a text that only mentions the path is text.
TEST(SharedPicturePaths, ElementsFollowThePictureTheyName)
{
    ndb::CNdbNewsletter newsletter;
    AddPicture(newsletter, "{A}", "img/logo.png");
    AddPicture(newsletter, "{B}", "img/logo.png");
    AddPicture(newsletter, "{C}", "img/Logo.png");
    const QString before = QStringLiteral(
        "<p>See img/logo.png <img src=\"img/logo.png\" name=\"src_ResID:{A};\" alt=\"first\" /></p>"
        "<p><img src=\"img/logo.png?pid={P1}\" name=\"src_ResID:{B};\" style=\"border:none\" /></p>"
        "<div class=\"sys_div\" name=\"background-color:F{#FFFFFFFF};src_ResID:{C};\" "
        "style=\"width: 80%; background-image: url(img/logo.png?pid={P2}); padding: 1em\">Box</div>"
        "<table><tbody><tr><td background=\"img/Logo.png\" name=\"src_ResID: {B} ;\">Cell</td>"
        "<td><img src=\"img/logo.png\" alt=\"pasted\" /><img src=\"img/logo.png.old\" "
        "name=\"src_ResID:{B};\" />"
        "</td></tr></tbody></table>");
    newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(before));

    EXPECT_TRUE(SeparateSharedPicturePaths(newsletter));
    QStringList paths;
    for (const auto& resource : newsletter.Layout().Resources())
        paths << resource->GetString(ndb::ResourcePath);
    EXPECT_EQ(paths, (QStringList{"img/logo.png", "img/logo-2.png", "img/Logo-3.png"}));
    QString expected = before;
    expected.replace("img/logo.png?pid={P1}", "img/logo-2.png?pid={P1}")
        .replace("url(img/logo.png?pid={P2})", "url(img/Logo-3.png?pid={P2})")
        .replace("background=\"img/Logo.png\"", "background=\"img/logo-2.png\"");
    EXPECT_EQ(newsletter.Layout().GetString(ndb::LayoutHtml).toStdString(), expected.toStdString());

    // Opened again, nothing is shared any more.
    EXPECT_FALSE(SeparateSharedPicturePaths(newsletter));
    EXPECT_EQ(newsletter.Layout().GetString(ndb::LayoutHtml).toStdString(), expected.toStdString());
}

// A name a server gives a picture, decoded, never leads out of the newsletter's folder nor holds
// what an address or a file system reads otherwise.
TEST(SharedPicturePaths, AStoredNameIsAPlainRelativePath)
{
    const struct
    {
        QString decoded;
        const char* plain;
    } cases[] = {
        {"img/../../../etc/passwd", "etc/passwd"},
        {"..\\..\\win.ini", "win.ini"},
        {"pics/./a b.png ", "pics/a b.png"},
        {QStringLiteral("bad") + QChar(0) + "name\r\n.png", "badname.png"},
        {"what?v=1#top.png", "whatv=1top.png"},
        {"100%.png", "100.png"},
        {"caf\u00e9/\u65e5.png", "caf\u00e9/\u65e5.png"},
        {"../..", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainPicturePath(c.decoded), QString::fromUtf8(c.plain)) << c.decoded.toStdString();
}

namespace
{
QByteArray Encoded(const char* format)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format));
    return bytes;
}

void AddFile(ndb::CNdbNewsletter& newsletter, const QString& path, const QByteArray& bytes)
{
    auto resource = std::make_unique<ndb::CNdbResource>();
    resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(path));
    resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(path.section(u'/', -1)));
    resource->SetPayload(bytes);
    newsletter.Layout().AddResource(std::move(resource));
}
} // namespace

// A newsletter of an older version holds pictures under names a web server runs: each takes the
// name of its format, away from the names taken, and every address of the layout and of its kept
// page sheet that names it follows, its effect and all. Files that are no picture, and pictures
// named by their format already, keep their names.
TEST(NamePicturesByFormat, PicturesOfOlderFilesTakeTheirFormatsNames)
{
    ndb::CNdbNewsletter newsletter;
    AddFile(newsletter, "img/shell.php", Encoded("PNG"));
    AddFile(newsletter, "img/shell.png", Encoded("PNG"));
    AddFile(newsletter, "img/x.svg", Encoded("BMP"));
    AddFile(newsletter, "img/.htaccess", Encoded("PNG"));
    AddFile(newsletter, "img/a b.aspx", Encoded("JPEG"));
    AddFile(newsletter, "files/notes.php", "<?php echo 1; ?>");
    newsletter.Layout().SetField(
        ndb::LayoutHtml,
        ndb::CNdbFieldValue(QStringLiteral(
            "<p><img src=\"img/shell.php?pid=7\" /><img src=\"img/shell.png\" />"
            "<span style=\"background:url('img/x.svg')\">x</span><img src=\"img/a%20b.aspx\" /></p>"
            "<table background=\"img/.htaccess\"><tr><td>t</td></tr></table>"
            "<!--[if mso]><v:image src=\"img/x.svg\" /><![endif]--><p>img/shell.php as text</p>"
            "<a href=\"files/notes.php\">notes</a>")));
    newsletter.Layout().SetField(
        ndb::LayoutPageSheet,
        ndb::CNdbFieldValue(QStringLiteral("@media (max-width:600px){.a{background:url(img/x.svg)}}")));

    ASSERT_TRUE(NamePicturesByFormat(newsletter));
    QStringList paths;
    QStringList names;
    for (const auto& resource : newsletter.Layout().Resources())
    {
        paths << resource->GetString(ndb::ResourcePath);
        names << resource->GetString(ndb::ResourceFileName);
    }
    EXPECT_EQ(paths, (QStringList{"img/shell_2.png", "img/shell.png", "img/x.bmp", "img/htaccess.png",
                                  "img/a b.jpg", "files/notes.php"}));
    EXPECT_EQ(names,
              (QStringList{"shell_2.png", "shell.png", "x.bmp", "htaccess.png", "a b.jpg", "notes.php"}));
    EXPECT_EQ(
        newsletter.Layout().GetString(ndb::LayoutHtml),
        QStringLiteral("<p><img src=\"img/shell_2.png?pid=7\" /><img src=\"img/shell.png\" />"
                       "<span style=\"background:url(img/x.bmp)\">x</span><img src=\"img/a%20b.jpg\" /></p>"
                       "<table background=\"img/htaccess.png\"><tr><td>t</td></tr></table>"
                       "<!--[if mso]><v:image src=\"img/x.bmp\" /><![endif]--><p>img/shell.php as text</p>"
                       "<a href=\"files/notes.php\">notes</a>"));
    EXPECT_EQ(newsletter.Layout().GetString(ndb::LayoutPageSheet),
              QStringLiteral("@media (max-width:600px){.a{background:url(img/x.bmp)}}"));
    EXPECT_FALSE(NamePicturesByFormat(newsletter)) << "named once for all";
}
