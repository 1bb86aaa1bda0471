#include "ndb/NdbImageResource.h"

#include "base/INetFile.h"
#include "gre/GreImage.h"
#include "platform/gui/WaitCursor.h"
#include "platform/net/HttpFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace ndb
{
namespace
{
// A file on disk may be no larger than a download may be, so both roads take the same images.
constexpr qint64 MaxImageBytes = CHttpFile::MaxBodySize;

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

struct HttpTarget
{
    bool secure{false};
    QString host;
    int port{0}; // the scheme's own port
    QString path;
};

bool ParseHttpAddress(const QString& address, HttpTarget& target)
{
    target.secure = address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QString rest = address.mid(address.indexOf(QLatin1String("://")) + 3);
    qsizetype pathStart = rest.size();
    for (const QChar delimiter : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
    {
        const qsizetype at = rest.indexOf(delimiter);
        if (at >= 0 && at < pathStart)
            pathStart = at;
    }
    const QString authority = rest.left(pathStart);
    target.path = rest.mid(pathStart);
    const qsizetype fragment = target.path.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        target.path.truncate(fragment);
    if (!target.path.startsWith(QLatin1Char('/')))
        target.path.prepend(QLatin1Char('/'));

    QString portText;
    if (authority.startsWith(QLatin1Char('[')))
    {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        target.host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return false;
        portText = after.mid(1);
    }
    else
    {
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        target.host = colon < 0 ? authority : authority.left(colon);
        portText = colon < 0 ? QString() : authority.mid(colon + 1);
    }
    if (!portText.isEmpty())
    {
        bool ok = false;
        target.port = portText.toInt(&ok);
        if (!ok || target.port < 1 || target.port > 65535)
            return false;
    }
    return !target.host.isEmpty();
}

bool DownloadImage(const QString& address, QByteArray& bytes)
{
    HttpTarget target;
    if (!ParseHttpAddress(address, target))
        return false;
    CINetFile file;
    if (!file.SendRequest(target.host, target.path, QString(), target.port, target.secure) ||
        file.GetStatusCode() != 200)
        return false;
    file.ReadResponse();
    bytes = file.GetBody();
    return true;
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
    gre::CGreImage picture;
    if (known == std::end(ReadFormats) || !picture.LoadFromBytes(bytes) || picture.GetWidth() <= 0 ||
        picture.GetHeight() <= 0)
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
    QString stem;
    for (qsizetype i = 0; i < parts.size(); ++i)
        stem += (i == 0 ? QString() : QString(IsServerExtension(parts[i]) ? u'_' : u'.')) + parts[i];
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
    return path.left(slash + 1) + PictureFileName(path.mid(slash + 1), format);
}

std::unique_ptr<ndb::CNdbResource> LoadImageResource(const QString& path)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes) || bytes.isEmpty())
        return nullptr;
    const QString fileName =
        QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    auto resource = std::make_unique<ndb::CNdbResource>();
    resource->SetPayload(bytes);
    const QString mime = MimeTypeByExtension(fileName);
    const bool image = mime.startsWith(QLatin1String("image/"));
    gre::CGreImage picture;
    if (image && picture.LoadFromBytes(bytes) && picture.GetWidth() > 0 && picture.GetHeight() > 0)
    {
        resource->SetField(ndb::ResourceWidth,
                           ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(picture.GetWidth())));
        resource->SetField(ndb::ResourceHeight,
                           ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(picture.GetHeight())));
    }
    resource->SetField(
        ndb::ResourcePath,
        ndb::CNdbFieldValue((image ? QStringLiteral("img/") : QStringLiteral("files/")) + fileName));
    resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(mime));
    resource->SetField(ndb::ResourceSize, ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(bytes.size())));
    resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(fileName));
    resource->SetField(ndb::ResourceSource, ndb::CNdbFieldValue(path));
    return resource;
}

std::unique_ptr<ndb::CNdbResource> FetchImageResource(const QString& reference, const QString& baseAddress)
{
    QString address = reference.trimmed();
    address.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString withoutQuery = address.left(address.indexOf(QLatin1Char('?')));
    const QString fileName = withoutQuery.mid(withoutQuery.lastIndexOf(QLatin1Char('/')) + 1);
    if (!HasImageFileName(fileName))
        return nullptr;
    if (!HoldsScheme(address) && !baseAddress.isEmpty())
        address = JoinToBase(QString(baseAddress).replace(QLatin1Char('\\'), QLatin1Char('/')), address);

    const WaitCursor waitCursor;
    QByteArray bytes;
    bool read = false;
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
    {
        const QString path = LocalPathOf(address);
        read = !path.isEmpty() && ReadWholeFile(path, bytes);
    }
    else if (address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
             address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    {
        read = DownloadImage(address, bytes);
    }
    if (!read)
        return nullptr;
    // A paste keeps the name it was given, which says GIF, JPEG or PNG.
    const std::optional<PictureFormat> format = ReadPictureFormat(bytes);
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
