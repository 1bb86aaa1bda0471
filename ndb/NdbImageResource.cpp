#include "ndb/NdbImageResource.h"

#include "base/INetFile.h"
#include "gre/GreImage.h"
#include "ndb/OutsidePictureFetcher.h"
#include "platform/gui/WaitCursor.h"
#include "platform/net/HttpFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <unistd.h>

#include <algorithm>

namespace ndb
{
namespace
{
// A file on disk may be no larger than a download may be, so both roads take the same images.
constexpr qint64 MaxImageBytes = CHttpFile::MaxBodySize;
// A file system holds a name of up to 255 bytes; the upload's temporary name beside a published
// file and the number that keeps two paths apart add to it, so a stored name stays well below.
constexpr qsizetype MaxStoredNameBytes = 200;
// An ending longer than this is no file type.
constexpr qsizetype MaxExtensionLength = 16;

// The MIME type of a file by the text after the last "." of its name, compared in lower case.
QString MimeTypeByExtension(const QString& fileName)
{
    static const std::pair<const char*, const char*> types[] = {
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".pdf", "application/pdf"},
        {".doc", "application/msword"},
        {".xls", "application/vnd.ms-excel"},
    };
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot).toLower();
    for (const auto& [ending, mime] : types)
    {
        if (extension == QLatin1String(ending))
            return QLatin1String(mime);
    }
    return QStringLiteral("application/octet-stream");
}

bool HasImageFileName(const QString& fileName)
{
    static const char* const endings[] = {".gif", ".jpg", ".jpeg", ".png"};
    for (const char* ending : endings)
    {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool HoldsScheme(const QString& reference)
{
    static const char* const schemes[] = {"http:", "https:", "ftp:", "file:", "gopher:"};
    for (const char* scheme : schemes)
    {
        if (reference.contains(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A root-relative ("/x.png") or scheme-relative ("//host/x.png") reference keeps the base's
// scheme and host; every other reference is appended to the base, which is the folder of the
// page the HTML came from.
QString JoinToBase(const QString& base, const QString& reference)
{
    const qsizetype schemeEnd = base.indexOf(QLatin1String("://"));
    if (schemeEnd > 0 && reference.startsWith(QLatin1String("//")))
        return base.left(schemeEnd + 1) + reference;
    if (schemeEnd > 0 && reference.startsWith(QLatin1Char('/')))
    {
        const qsizetype authorityEnd = base.indexOf(QLatin1Char('/'), schemeEnd + 3);
        return (authorityEnd < 0 ? base : base.left(authorityEnd)) + reference;
    }
    return base + reference;
}

// The absolute local path that a "file:" address names, or empty. "file:///p" and
// "file://localhost/p" name /p; an address naming another machine names nothing we can read.
QString LocalPathOf(const QString& address)
{
    QString path = address.mid(5);
    if (path.startsWith(QLatin1String("//")))
    {
        path = path.mid(2);
        if (path.startsWith(QLatin1String("localhost/"), Qt::CaseInsensitive))
            path = path.mid(9);
    }
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    path.replace(QLatin1String("%20"), QLatin1String(" "));
    return path;
}

bool IsFileAddress(const QString& address)
{
    return address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// Whether a file lies where a program of this machine leaves the pictures of what it copied:
// a word processor writes them to this account's temporary folder, as files of this account.
// Anything else a fragment names (the person's documents, keys, photos) is not taken in.
bool IsCopiedPictureFile(const QString& path)
{
    const QString folder = QFileInfo(QDir::tempPath()).canonicalFilePath();
    const QFileInfo file(QFileInfo(path).canonicalFilePath());
    return !folder.isEmpty() && file.filePath().startsWith(folder + QLatin1Char('/')) &&
           file.ownerId() == ::geteuid();
}

// The file a fragment names on this machine, when it may be read: a fragment from a program of
// this machine (no page address, as a word processor gives none) may name the pictures it left in
// the temporary folder; one copied from a page of a folder may name the files below that folder;
// one from the web, none.
QString ReadablePath(const QString& address, const QString& baseAddress)
{
    if (!baseAddress.isEmpty() && !IsFileAddress(baseAddress))
        return {};
    const QString path = LocalPathOf(address);
    if (path.isEmpty())
        return {};
    if (baseAddress.isEmpty())
        return IsCopiedPictureFile(path) ? path : QString();
    const QString folder = QFileInfo(LocalPathOf(baseAddress) + QLatin1String("/.")).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/')) ? path : QString();
}

// Only a regular file is opened: a FIFO or device named like an image would block or never end.
bool ReadWholeFile(const QString& path, QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxImageBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than the file held when it was looked at shows a file that grew meanwhile.
    bytes = file.read(info.size() + 1);
    return bytes.size() == info.size();
}

// The formats ReadPictureFormat knows, by the name the image reader gives each.
const std::pair<const char*, PictureFormat> ReadFormats[] = {
    {"png", {QStringLiteral("image/png"), QStringLiteral("png")}},
    {"gif", {QStringLiteral("image/gif"), QStringLiteral("gif")}},
    {"jpeg", {QStringLiteral("image/jpeg"), QStringLiteral("jpg")}},
    {"webp", {QStringLiteral("image/webp"), QStringLiteral("webp")}},
    {"bmp", {QStringLiteral("image/bmp"), QStringLiteral("bmp")}},
    {"ico", {QStringLiteral("image/x-icon"), QStringLiteral("ico")}},
};

// Whether the size the picture's head declares is one its bytes can hold, told before a pixel
// is decoded: a few bytes may claim millions of pixels, which a decoder would make room for.
// GIF's and PNG's packing gives no picture more pixels per byte than PackedPixelsPerByte.
bool DeclaresPossibleSize(QIODevice& device, const QByteArray& format, qsizetype byteCount)
{
    constexpr qint64 MaxPixels = 100'000'000;
    constexpr qint64 PackedPixelsPerByte = 16384;
    const QSize size = QImageReader(&device, format).size();
    device.seek(0);
    if (!size.isValid())
        return true;
    const qint64 pixels = qint64(size.width()) * size.height();
    if (size.isEmpty() || pixels > MaxPixels)
        return false;
    const bool packed = format == "gif" || format == "png";
    return !packed || pixels <= qint64(byteCount) * PackedPixelsPerByte;
}
} // namespace

std::optional<PictureFormat> ReadPictureFormat(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray read = QImageReader::imageFormat(&buffer).toLower();
    const auto known = std::find_if(std::begin(ReadFormats), std::end(ReadFormats),
                                    [&read](const auto& format) { return read == format.first; });
    if (known == std::end(ReadFormats) || !DeclaresPossibleSize(buffer, read, bytes.size()))
        return std::nullopt;
    gre::CGreImage picture;
    if (!picture.LoadFromBytes(bytes) || picture.GetWidth() <= 0 || picture.GetHeight() <= 0)
        return std::nullopt;
    return known->second;
}

bool IsReadPictureType(const QString& mimeType)
{
    const QString type = mimeType.trimmed().toLower();
    return std::any_of(std::begin(ReadFormats), std::end(ReadFormats),
                       [&type](const auto& format) { return format.second.mimeType == type; });
}

QString PictureMimeType(const QByteArray& bytes)
{
    const std::optional<PictureFormat> format = ReadPictureFormat(bytes);
    return format ? format->mimeType : QString();
}

namespace
{
// What a web server runs, or reads as its settings, by a part of a file's name.
bool IsServerExtension(const QString& part)
{
    static const QSet<QString> extensions = {
        QStringLiteral("php"),      QStringLiteral("php3"),     QStringLiteral("php4"),
        QStringLiteral("php5"),     QStringLiteral("php7"),     QStringLiteral("php8"),
        QStringLiteral("phtml"),    QStringLiteral("phar"),     QStringLiteral("pht"),
        QStringLiteral("asp"),      QStringLiteral("aspx"),     QStringLiteral("ashx"),
        QStringLiteral("asmx"),     QStringLiteral("asa"),      QStringLiteral("cer"),
        QStringLiteral("html"),     QStringLiteral("htm"),      QStringLiteral("xhtml"),
        QStringLiteral("shtml"),    QStringLiteral("shtm"),     QStringLiteral("stm"),
        QStringLiteral("htaccess"), QStringLiteral("htpasswd"), QStringLiteral("cgi"),
        QStringLiteral("pl"),       QStringLiteral("py"),       QStringLiteral("rb"),
        QStringLiteral("jsp"),      QStringLiteral("jspx"),     QStringLiteral("svg"),
        QStringLiteral("svgz"),     QStringLiteral("config"),
    };
    return extensions.contains(part.trimmed().toLower());
}
} // namespace

QString BoundedFileName(const QString& name)
{
    if (name.toUtf8().size() <= MaxStoredNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 && name.size() - dot <= MaxExtensionLength ? name.mid(dot) : QString();
    const qsizetype room = MaxStoredNameBytes - extension.toUtf8().size();
    QString stem = name.left(std::min(extension.isEmpty() ? name.size() : dot, room));
    while (!stem.isEmpty() && (stem.toUtf8().size() > room || stem.back().isHighSurrogate()))
        stem.chop(1);
    return stem + extension;
}

QString BoundedFilePath(const QString& path)
{
    QStringList parts = path.split(u'/');
    for (QString& part : parts)
        part = BoundedFileName(part);
    return parts.join(u'/');
}

QString PictureFileName(const QString& name, const PictureFormat& format)
{
    QString plain = name;
    while (plain.startsWith(u'.'))
        plain.remove(0, 1);
    // A server that cuts a name at ";" or ":" ("x.asp;.png") would run the part before it.
    plain.replace(u';', u'_').replace(u':', u'_');
    QStringList parts = plain.split(u'.');
    QString extension = format.extension;
    if (parts.size() > 1)
    {
        // A name that already says its format keeps its own spelling of it ("a.JPEG").
        const QString named = parts.takeLast();
        if (named.compare(format.extension, Qt::CaseInsensitive) == 0 ||
            (format.extension == QLatin1String("jpg") &&
             named.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0))
            extension = named;
    }
    // Cut before the parts are judged: a cut could otherwise leave a server's extension ("a.phpx"
    // cut to "a.php") at the end of the stem.
    const QStringList kept =
        BoundedFileName(parts.join(u'.') + u'.' + extension).chopped(extension.size() + 1).split(u'.');
    QString stem;
    for (qsizetype i = 0; i < kept.size(); ++i)
        stem += (i == 0 ? QString() : QString(IsServerExtension(kept[i]) ? u'_' : u'.')) + kept[i];
    if (stem.isEmpty())
        stem = QStringLiteral("picture");
    return stem + u'.' + extension;
}

bool IsServerFileName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 || IsServerExtension(name.mid(dot + 1));
}

QString PicturePath(const QString& path, const PictureFormat& format)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return BoundedFilePath(path.left(slash + 1)) + PictureFileName(path.mid(slash + 1), format);
}

std::unique_ptr<ndb::CNdbResource> LoadImageResource(const QString& path)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes) || bytes.isEmpty())
        return nullptr;
    QString fileName =
        QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    auto resource = std::make_unique<ndb::CNdbResource>();
    resource->SetPayload(bytes);
    // Only bytes that are a picture are one, whatever the file is called.
    const std::optional<PictureFormat> format = ReadPictureFormat(bytes);
    QString mime = MimeTypeByExtension(fileName);
    if (format)
    {
        fileName = PictureFileName(fileName, *format);
        mime = format->mimeType;
        gre::CGreImage picture;
        if (picture.LoadFromBytes(bytes))
        {
            resource->SetField(ndb::ResourceWidth,
                               ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(picture.GetWidth())));
            resource->SetField(ndb::ResourceHeight,
                               ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(picture.GetHeight())));
        }
    }
    else if (mime.startsWith(QLatin1String("image/")))
        mime = QStringLiteral("application/octet-stream");
    resource->SetField(
        ndb::ResourcePath,
        ndb::CNdbFieldValue((format ? QStringLiteral("img/") : QStringLiteral("files/")) + fileName));
    resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(mime));
    resource->SetField(ndb::ResourceSize, ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(bytes.size())));
    resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(fileName));
    resource->SetField(ndb::ResourceSource, ndb::CNdbFieldValue(path));
    return resource;
}

std::unique_ptr<ndb::CNdbResource> FetchImageResource(const QString& reference, const QString& baseAddress)
{
    const WaitCursor waitCursor;
    COutsidePictureFetcher fetcher(MaxImageBytes, CINetFile::GetTimeout());
    return FetchImageResource(reference, baseAddress, fetcher);
}

std::unique_ptr<ndb::CNdbResource> FetchImageResource(const QString& reference, const QString& baseAddress,
                                                      COutsidePictureFetcher& fetcher)
{
    QString address = reference.trimmed();
    address.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString withoutQuery = address.left(address.indexOf(QLatin1Char('?')));
    const QString fileName = withoutQuery.mid(withoutQuery.lastIndexOf(QLatin1Char('/')) + 1);
    if (!HasImageFileName(fileName))
        return nullptr;
    if (!HoldsScheme(address) && !baseAddress.isEmpty())
        address = JoinToBase(QString(baseAddress).replace(QLatin1Char('\\'), QLatin1Char('/')), address);

    QByteArray bytes;
    std::optional<PictureFormat> format;
    if (IsFileAddress(address))
    {
        // A fragment copied from the web never reads the person's own files into the newsletter.
        const QString path =
            ReadablePath(address, QString(baseAddress).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (path.isEmpty() || !ReadWholeFile(path, bytes))
            return nullptr;
        format = ReadPictureFormat(bytes);
    }
    else
    {
        OutsideAnswer answer = fetcher.FetchPicture(QUrl(address, QUrl::StrictMode));
        if (answer.refusal != OutsideAnswer::Refusal::None)
            return nullptr;
        bytes = std::move(answer.bytes);
        format = answer.format;
    }
    // A paste keeps the name it was given, which says GIF, JPEG or PNG.
    static const QStringList pasted{QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jpg")};
    if (!format || !pasted.contains(format->extension))
        return nullptr;
    const QString mime = format->mimeType;

    auto resource = std::make_unique<ndb::CNdbResource>();
    resource->SetPayload(bytes);
    resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(QStringLiteral("img/") + fileName));
    resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(fileName));
    resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(mime));
    resource->SetField(ndb::ResourceSize, ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(bytes.size())));
    resource->SetField(ndb::ResourceSource, ndb::CNdbFieldValue(reference));
    return resource;
}
} // namespace ndb
