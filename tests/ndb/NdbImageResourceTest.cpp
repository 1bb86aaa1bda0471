#include "ndb/NdbImageResource.h"

#include "base/INetFile.h"
#include "gre/GreImage.h"

#include "gre/FolderHttpServer.h"
#include "support/GuardedFifo.h"
#include "support/PngPicture.h"
#include "support/SilentPeer.h"
#include "support/TemporaryFolderApart.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include <unistd.h>

using ndb::FetchImageResource;
using ndb::LoadImageResource;

namespace
{
QByteArray Encoded(const char* format)
{
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format));
    return bytes;
}

QByteArray GifBytes()
{
    gre::CGreImage picture;
    EXPECT_TRUE(picture.Create(5, 3));
    QByteArray bytes;
    EXPECT_TRUE(picture.SaveToBytes(QStringLiteral("image/gif"), bytes));
    return bytes;
}

// A folder of pictures and of files that only look like pictures by their names.
class ImageFolder
{
public:
    ImageFolder()
    {
        Write("a.png", Png());
        Write("A-UPPER.PNG", Png());
        Write("with blank.png", Png());
        Write("photo.jpeg", Jpeg());
        Write("photo.jpg", Jpeg());
        Write("anim.gif", Gif());
        Write("sub/b.png", Png());
        Write("png-inside.gif", Png());
        Write("picture.txt", Png());
        Write("fake.png", "<html><body>not a picture</body></html>");
        Write("bitmap.png", Encoded("BMP"));
        Write("truncated.png", Png().left(40));
        Write("empty.png", QByteArray());
        Write("photo.JPG", Jpeg());
        Write("notes.txt", "a note");
        Write("a.b/readme", "read me");
        Write("report.pdf", "%PDF-1.4");
        Write("letter.Doc", "document");
        Write("sheet.xls", "table");
        Write("archive.tar.gz", "packed");
        QDir(Path()).mkpath(QStringLiteral("folder.png"));
        m_fifo.emplace(Path("fifo.png"));
        symlink(Path("a.png").toLocal8Bit().constData(), Path("link.png").toLocal8Bit().constData());
    }

    static QByteArray Png()
    {
        static const QByteArray bytes = Encoded("PNG");
        return bytes;
    }
    static QByteArray Jpeg()
    {
        static const QByteArray bytes = Encoded("JPEG");
        return bytes;
    }
    static QByteArray Gif()
    {
        static const QByteArray bytes = GifBytes();
        return bytes;
    }

    QString Path(const QString& name = QString()) const { return m_dir.path() + QLatin1Char('/') + name; }
    // A "file:///..." address of a file in the folder.
    QString FileUrl(const QString& name = QString()) const { return QLatin1String("file://") + Path(name); }

private:
    void Write(const QString& name, const QByteArray& bytes)
    {
        QDir(Path()).mkpath(QFileInfo(Path(name)).path());
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    std::optional<GuardedFifo> m_fifo;
};
} // namespace

TEST(LoadImageResource, TypeAndPathFollowTheExtensionAndPicturesGetTheirSize)
{
    const ImageFolder folder;
    struct Case
    {
        QString name;
        QString path; // field 2; empty when no record results
        QString mime;
        QSize size; // empty when the record holds none
    };
    const Case cases[] = {
        {"a.png", "img/a.png", "image/png", {6, 4}},
        {"photo.JPG", "img/photo.JPG", "image/jpeg", {6, 4}},
        {"photo.jpeg", "img/photo.jpeg", "image/jpeg", {6, 4}},
        {"anim.gif", "img/anim.gif", "image/gif", {5, 3}},
        // Bytes that are no picture are a file, whatever the name says.
        {"truncated.png", "files/truncated.png", "application/octet-stream", {}},
        {"fake.png", "files/fake.png", "application/octet-stream", {}},
        {"png-inside.gif", "img/png-inside.png", "image/png", {6, 4}},
        {"notes.txt", "files/notes.txt", "application/octet-stream", {}},
        {"a.b/readme", "files/readme", "application/octet-stream", {}},
        {"report.pdf", "files/report.pdf", "application/pdf", {}},
        {"letter.Doc", "files/letter.Doc", "application/msword", {}},
        {"sheet.xls", "files/sheet.xls", "application/vnd.ms-excel", {}},
        {"archive.tar.gz", "files/archive.tar.gz", "application/octet-stream", {}},
        {"empty.png", {}, {}, {}},
        {"missing.png", {}, {}, {}},
        {"folder.png", {}, {}, {}},
        {"fifo.png", {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = folder.Path(c.name);
        const auto resource = LoadImageResource(path);
        if (c.path.isEmpty())
        {
            EXPECT_FALSE(resource);
            continue;
        }
        ASSERT_TRUE(resource);
        EXPECT_EQ(resource->GetString(ndb::ResourcePath), c.path);
        EXPECT_EQ(resource->GetString(ndb::ResourceFileName), c.path.section('/', 1));
        EXPECT_EQ(resource->GetString(ndb::ResourceMimeType), c.mime);
        EXPECT_EQ(resource->GetString(ndb::ResourceSource), path);
        EXPECT_EQ(resource->GetInt(ndb::ResourceSize), QFileInfo(path).size());
        EXPECT_EQ(resource->GetPayload().size(), QFileInfo(path).size());
        EXPECT_EQ(resource->GetString(ndb::ResourceId).size(), 38);
        ndb::CNdbFieldValue value;
        EXPECT_EQ(resource->GetField(ndb::ResourceWidth, value), !c.size.isEmpty());
        EXPECT_EQ(QSize(resource->GetInt(ndb::ResourceWidth), resource->GetInt(ndb::ResourceHeight)),
                  c.size.isEmpty() ? QSize(0, 0) : c.size);
    }
}

TEST(FetchImageResource, ResourceHoldsTheBytesAndTheFieldsOfTheReference)
{
    const ImageFolder folder;
    const FolderHttpServer server(folder.Path());
    const QString reference = server.Url(QStringLiteral("a.png"));
    const auto resource = FetchImageResource(reference, QString());
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetPayload(), ImageFolder::Png());
    EXPECT_EQ(resource->GetString(ndb::ResourceId).size(), 38);
    EXPECT_EQ(resource->GetString(ndb::ResourcePath), QStringLiteral("img/a.png"));
    EXPECT_EQ(resource->GetString(ndb::ResourceFileName), QStringLiteral("a.png"));
    EXPECT_EQ(resource->GetString(ndb::ResourceMimeType), QStringLiteral("image/png"));
    EXPECT_EQ(resource->GetInt(ndb::ResourceSize), ImageFolder::Png().size());
    EXPECT_EQ(resource->GetString(ndb::ResourceSource), reference);
    EXPECT_NE(FetchImageResource(reference, QString())->GetString(ndb::ResourceId),
              resource->GetString(ndb::ResourceId));
}

// A fragment of this machine, a word processor's or one copied from a page in a folder, takes
// the pictures it names from disk.
TEST(FetchImageResource, ReadsTheFileTheReferenceNames)
{
    const ImageFolder folder;
    struct Case
    {
        QString reference;
        QString base;
        QString fileName; // of the resource; empty when none results
        QString mime;
    };
    const QString root = folder.Path();
    const Case cases[] = {
        {folder.FileUrl("A-UPPER.PNG"), {}, "A-UPPER.PNG", "image/png"},
        {"file://localhost" + root + "a.png", {}, "a.png", "image/png"},
        {"file:" + root + "a.png", {}, "a.png", "image/png"},
        {folder.FileUrl("with%20blank.png"), {}, "with%20blank.png", "image/png"},
        {folder.FileUrl("a.png?v=2"), {}, "a.png", "image/png"},
        {QString(folder.FileUrl("sub/b.png")).replace('/', '\\'), {}, "b.png", "image/png"},
        {folder.FileUrl("photo.jpeg"), {}, "photo.jpeg", "image/jpeg"},
        {folder.FileUrl("photo.jpg"), {}, "photo.jpg", "image/jpeg"},
        {folder.FileUrl("anim.gif"), {}, "anim.gif", "image/gif"},
        // The type is that of the content, whatever the name says.
        {folder.FileUrl("png-inside.gif"), {}, "png-inside.gif", "image/png"},
        {folder.FileUrl("link.png"), {}, "link.png", "image/png"},
        // Relative references are joined to the base, the folder of the pasted page.
        {"a.png", folder.FileUrl(), "a.png", "image/png"},
        {"sub/b.png", folder.FileUrl(), "b.png", "image/png"},
        {"sub\\b.png", QString(folder.FileUrl()).replace('/', '\\'), "b.png", "image/png"},
        {"sub/../a.png", folder.FileUrl(), "a.png", "image/png"},
        // Refused: names without a picture ending, files that are not GIF, JPEG or PNG, what is
        // not a regular file, addresses that name no local file.
        {folder.FileUrl("picture.txt"), {}, {}, {}},
        {folder.FileUrl("a.png.txt"), {}, {}, {}},
        {folder.FileUrl("a.png#x"), {}, {}, {}},
        {folder.FileUrl("missing.png"), {}, {}, {}},
        {folder.FileUrl("fake.png"), {}, {}, {}},
        {folder.FileUrl("bitmap.png"), {}, {}, {}},
        {folder.FileUrl("truncated.png"), {}, {}, {}},
        {folder.FileUrl("empty.png"), {}, {}, {}},
        {folder.FileUrl("folder.png"), {}, {}, {}},
        {folder.FileUrl("fifo.png"), {}, {}, {}},
        {"file://otherhost" + root + "a.png", {}, {}, {}},
        // A fragment of a page in a folder reads only below that folder.
        {root + "a.png", "file:///elsewhere/page/", {}, {}},
        {"../a.png", folder.FileUrl("sub/"), {}, {}},
        {folder.FileUrl("a.png"), folder.FileUrl("sub/"), {}, {}},
        {"file:a.png", folder.FileUrl(), {}, {}},
        {"a.png", {}, {}, {}},
        {root + "a.png", {}, {}, {}},
        {"ftp://127.0.0.1/a.png", folder.FileUrl(), {}, {}},
        {"gopher://127.0.0.1/a.png", {}, {}, {}},
        {{}, folder.FileUrl("a.png"), {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reference.toStdString() + " on " + c.base.toStdString());
        const auto resource = FetchImageResource(c.reference, c.base);
        if (c.fileName.isEmpty())
        {
            EXPECT_FALSE(resource);
            continue;
        }
        ASSERT_TRUE(resource);
        EXPECT_EQ(resource->GetString(ndb::ResourceFileName), c.fileName);
        EXPECT_EQ(resource->GetString(ndb::ResourcePath), "img/" + c.fileName);
        EXPECT_EQ(resource->GetString(ndb::ResourceMimeType), c.mime);
        EXPECT_EQ(resource->GetString(ndb::ResourceSource), c.reference);
        EXPECT_EQ(resource->GetInt(ndb::ResourceSize), resource->GetPayload().size());
    }
}

// A fragment copied from the web reads nothing of the person's disk into the newsletter,
// whatever it names.
TEST(FetchImageResource, FragmentFromTheWebReadsNothingFromDisk)
{
    const ImageFolder folder;
    const QString root = folder.Path();
    for (const QString& base :
         {QStringLiteral("http://news.example/page/"), QStringLiteral("https://news.example/")})
        for (const QString& reference :
             {folder.FileUrl("a.png"), "file://localhost" + root + "a.png", "file:" + root + "a.png",
              "FILE://" + root + "a.png", QString(folder.FileUrl("sub/b.png")).replace('/', '\\')})
            EXPECT_FALSE(FetchImageResource(reference, base))
                << reference.toStdString() << " on " << base.toStdString();
}

// A fragment with no page address comes from a program of this machine, which leaves the pictures
// it copied in this account's temporary folder: a picture it names anywhere else (the person's
// documents, beside the program) is not read, nor one there that leads elsewhere or that another
// account left.
TEST(FetchImageResource, AFragmentOfThisMachineReadsOnlyThePicturesLeftInTheTemporaryFolder)
{
    const TemporaryFolderApart folders;
    const ImageFolder inTemporaryFolder;
    const QString secret = QDir(folders.Documents()).filePath(QStringLiteral("secret.png"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(ImageFolder::Png()) > 0);
    file.close();
    const QString leadsOut = inTemporaryFolder.Path(QStringLiteral("leads-out.png"));
    ASSERT_TRUE(QFile::link(secret, leadsOut));
    const QString others = inTemporaryFolder.Path(QStringLiteral("others.png"));
    ASSERT_TRUE(QFile::copy(inTemporaryFolder.Path(QStringLiteral("a.png")), others));
    const bool otherOwner = ::geteuid() == 0 && ::chown(others.toLocal8Bit().constData(), 65534, 65534) == 0;
    const struct
    {
        QString path;
        bool read;
    } cases[] = {
        {inTemporaryFolder.Path(QStringLiteral("a.png")), true},
        {secret, false},
        {leadsOut, false},
        {others, !otherOwner},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FetchImageResource(QStringLiteral("file://") + c.path, QString()) != nullptr, c.read)
            << c.path.toStdString();
}

TEST(FetchImageResource, DownloadsWithOneGetAndAcceptsOnlyStatus200)
{
    const ImageFolder folder;
    const FolderHttpServer server(folder.Path());
    ASSERT_NE(server.Port(), 0);
    const QString port = QString::number(server.Port());
    struct Case
    {
        QString reference;
        QString base;
        QString requested; // the one request the server saw
        QString fileName;  // of the resource; empty when none results
        QString mime;
    };
    const QString site = server.Url(QStringLiteral("sub/"));
    const Case cases[] = {
        {server.Url("a.png"), {}, "/a.png", "a.png", "image/png"},
        {"HTTP://127.0.0.1:" + port + "/photo.jpg", {}, "/photo.jpg", "photo.jpg", "image/jpeg"},
        {server.Url("anim.gif?size=small#top"), {}, "/anim.gif?size=small", "anim.gif", "image/gif"},
        {"b.png", site, "/sub/b.png", "b.png", "image/png"},
        {"../a.png", site, "/a.png", "a.png", "image/png"},
        {"/a.png", site, "/a.png", "a.png", "image/png"},
        {"//127.0.0.1:" + port + "/photo.jpeg", site, "/photo.jpeg", "photo.jpeg", "image/jpeg"},
        {server.Url("missing.png"), {}, "/missing.png", {}, {}},
        {server.Url("fake.png"), {}, "/fake.png", {}, {}},
        {server.Url("bitmap.png"), {}, "/bitmap.png", {}, {}},
    };
    qsizetype seen = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reference.toStdString());
        const auto resource = FetchImageResource(c.reference, c.base);
        const QStringList requests = server.RequestedPaths();
        ASSERT_EQ(requests.size(), seen + 1);
        EXPECT_EQ(requests.last(), c.requested);
        seen = requests.size();
        if (c.fileName.isEmpty())
        {
            EXPECT_FALSE(resource);
            continue;
        }
        ASSERT_TRUE(resource);
        EXPECT_EQ(resource->GetString(ndb::ResourcePath), "img/" + c.fileName);
        EXPECT_EQ(resource->GetString(ndb::ResourceMimeType), c.mime);
        EXPECT_EQ(resource->GetString(ndb::ResourceSource), c.reference);
        QFile file(folder.Path(c.requested.mid(1).section('?', 0, 0)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(resource->GetPayload(), file.readAll());
    }

    // Refused before anything is sent: no picture ending, a port out of range, a user name in
    // the host part (which must not turn into another destination).
    for (const QString& reference :
         {server.Url("picture.txt"), server.Url("index.html"), QStringLiteral("http://127.0.0.1:99999/a.png"),
          "http://user@127.0.0.1:" + port + "/a.png", QStringLiteral("http:///a.png")})
    {
        SCOPED_TRACE(reference.toStdString());
        EXPECT_FALSE(FetchImageResource(reference, QString()));
    }
    EXPECT_EQ(server.RequestedPaths().size(), seen);
}

TEST(FetchImageResource, ServerThatNeverAnswersEndsWithTheClientTimeout)
{
    const SilentPeer silent;
    const int timeout = CINetFile::GetTimeout();
    CINetFile::SetTimeout(300);
    const auto resource =
        FetchImageResource(QStringLiteral("http://127.0.0.1:%1/a.png").arg(silent.Port()), QString());
    CINetFile::SetTimeout(timeout);
    EXPECT_FALSE(resource);
    EXPECT_FALSE(silent.Connections().empty()) << "the request reached the silent server";
}

TEST(FetchImageResource, WaitCursorIsTakenDownAgain)
{
    ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    const ImageFolder folder;
    const FolderHttpServer server(folder.Path());
    EXPECT_TRUE(FetchImageResource(server.Url(QStringLiteral("a.png")), QString()));
    EXPECT_FALSE(FetchImageResource(server.Url(QStringLiteral("fake.png")), QString()));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

namespace
{
// A GIF head and an image descriptor of the size, and no picture data.
QByteArray ClaimingGif(quint16 width, quint16 height)
{
    QByteArray bytes("GIF89a");
    for (int screen = 0; screen < 2; ++screen)
    {
        if (screen == 1)
            bytes += QByteArray("\x00\x00\x00\x2c\x00\x00\x00\x00", 8);
        bytes += char(width & 0xff);
        bytes += char(width >> 8);
        bytes += char(height & 0xff);
        bytes += char(height >> 8);
    }
    bytes += '\0';
    return bytes;
}

// The one reader of picture bytes takes the raster formats a mail program shows, and nothing a
// server could call a picture: a page, JSON, a drawing with a script, a cut picture.
TEST(PictureFormat, ReadFromTheBytesAlone)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* mime;
        const char* extension;
    };
    const QByteArray png = Encoded("PNG");
    const Case cases[] = {
        {"png", png, "image/png", "png"},
        {"gif", GifBytes(), "image/gif", "gif"},
        {"jpeg", Encoded("JPEG"), "image/jpeg", "jpg"},
        {"webp", Encoded("WEBP"), "image/webp", "webp"},
        {"bmp", Encoded("BMP"), "image/bmp", "bmp"},
        {"ico", Encoded("ICO"), "image/x-icon", "ico"},
        {"json", "{\"secret\": \"internal\"}", "", ""},
        {"html", "<html><body><?php echo 1; ?></body></html>", "", ""},
        {"svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><script>alert(1)</script></svg>",
         "", ""},
        {"png cut short", png.left(png.size() / 2), "", ""},
        // A head may claim any size: a picture whose bytes cannot hold it is refused from its head,
        // before room is made for it.
        {"gif of 23 bytes claiming 3583x6666", ClaimingGif(3583, 6666), "", ""},
        {"gif of 23 bytes claiming 0x0", ClaimingGif(0, 0), "", ""},
        // A real picture of many pixels in few bytes, as a plain banner is, is one.
        {"large plain png", PngBytes(2000, 1500, Qt::white), "image/png", "png"},
        {"png header alone", png.left(8), "", ""},
        {"nothing", QByteArray(), "", ""},
    };
    for (const Case& c : cases)
    {
        const std::optional<ndb::PictureFormat> format = ndb::ReadPictureFormat(c.bytes);
        EXPECT_EQ(format ? format->mimeType : QString(), QLatin1String(c.mime)) << c.what;
        EXPECT_EQ(format ? format->extension : QString(), QLatin1String(c.extension)) << c.what;
        EXPECT_EQ(ndb::PictureMimeType(c.bytes), QLatin1String(c.mime)) << c.what;
    }
}

// A picture is named by its format whatever the page called it, and nothing before its extension
// is one a server runs.
TEST(PictureFormat, PictureNamesEndInTheirFormat)
{
    const ndb::PictureFormat png{QStringLiteral("image/png"), QStringLiteral("png")};
    const ndb::PictureFormat jpeg{QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    const std::tuple<const char*, ndb::PictureFormat, const char*> cases[] = {
        {"logo.png", png, "logo.png"},
        {"Logo.PNG", png, "Logo.PNG"},
        {"photo.jpeg", jpeg, "photo.jpeg"},
        {"shell.php", png, "shell.png"},
        {"shell.PHP.png", png, "shell_PHP.png"},
        {"x.phtml", png, "x.png"},
        {"x.aspx", png, "x.png"},
        {"index.html", png, "index.png"},
        {".htaccess", png, "htaccess.png"},
        {"x.svg", png, "x.png"},
        {"picture", png, "picture.png"},
        {"", png, "picture.png"},
        {"a.b.cgi.gif", png, "a.b_cgi.png"},
        {"banner.old.gif", png, "banner.old.png"},
        {"logo..png", png, "logo..png"},
        // A server that cuts the name at ";" or ":" would run the part before it.
        {"x.asp;.png", png, "x.asp_.png"},
        {"x.asp;.jpg", jpeg, "x.asp_.jpg"},
        {"x.php:.png", png, "x.php_.png"},
    };
    for (const auto& [name, format, named] : cases)
    {
        EXPECT_EQ(ndb::PictureFileName(QString::fromUtf8(name), format), QString::fromUtf8(named)) << name;
        EXPECT_FALSE(ndb::IsServerFileName(ndb::PictureFileName(QString::fromUtf8(name), format))) << name;
    }
    EXPECT_EQ(ndb::PicturePath(QStringLiteral("pic/sub/shell.php"), png),
              QStringLiteral("pic/sub/shell.png"));
    // A name or folder of hundreds of characters, which no file system holds, is cut, and the
    // name keeps its format's ending.
    const QString longPart = QString(120, QChar(0x00E9)) + QString(100, u'a');
    const QString path = ndb::PicturePath(longPart + u'/' + longPart + QStringLiteral(".php"), png);
    EXPECT_TRUE(path.endsWith(QStringLiteral(".png"))) << path.toStdString();
    for (const QString& part : path.split(u'/'))
    {
        EXPECT_LE(part.toUtf8().size(), 255) << part.toStdString();
        EXPECT_TRUE(longPart.startsWith(part.section(u'.', 0, 0))) << part.toStdString();
    }
    // A cut that ends the stem in a server's extension ("a.phpx" to "a.php") is judged as well,
    // and naming the name again changes nothing.
    const QString cutAtServer = QString(192, u'a') + QStringLiteral(".phpx.png");
    const QString named = ndb::PictureFileName(cutAtServer, png);
    EXPECT_FALSE(named.contains(QStringLiteral(".php"))) << named.toStdString();
    EXPECT_EQ(ndb::PictureFileName(named, png), named);
    for (const char* name : {"shell.php", "x.phtml", "x.aspx", "index.html", ".htaccess", "x.cgi", "x.pl",
                             "x.py", "x.shtml", "x.svg", "x.asp", "README"})
        EXPECT_TRUE(ndb::IsServerFileName(QString::fromUtf8(name))) << name;
}
} // namespace
