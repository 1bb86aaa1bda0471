#include "webimport/PagePictures.h"

#include "ndb/NdbFieldValue.h"
#include "ndb/NdbImageResource.h"
#include "ndb/NdbResource.h"
#include "webimport/ImportDownloads.h"
#include "webimport/WebPageImport.h"
#include "x2/PageAddresses.h"
#include "x2/SharedPicturePaths.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>

bool IsTemplateField(const QString& address)
{
    static const QRegularExpression Field(QStringLiteral(R"(\{\{|\{%|\*\|[^|]*\|\*|%%[^%]+%%|\[\[|\$\{)"));
    return QUrl::fromPercentEncoding(address.toUtf8()).contains(Field);
}

namespace
{
// The bytes of a data: address as a browser reads them, base64 or percent-encoded; none without
// the comma that ends its type.
std::optional<QByteArray> DataAddressBytes(const QString& address)
{
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray data = QByteArray::fromPercentEncoding(address.mid(comma + 1).toUtf8());
    if (!QStringView(address).first(comma).trimmed().endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return data;
    return QByteArray::fromBase64(data);
}

// A data: address as the import's note names it: its start, not its whole length.
QString ShortDataAddress(const QString& address)
{
    constexpr qsizetype Shown = 48;
    return address.size() <= Shown ? address : address.first(Shown) + QChar(0x2026);
}

// What became of one address of the page: the newsletter's file of it, or the whole web address
// it keeps because it could not be taken; both empty for an address that is none of a server's
// (embedded data, a content id).
struct PictureOutcome
{
    const ndb::CNdbResource* resource{nullptr};
    QString webAddress;
};

// The pictures of one import: one of the newsletter's files per address, fetched once (a logo
// used five times is downloaded and embedded once), and no more addresses than the limit allows.
// A file is stored under the plain name the page's server knows it by, below the page's folder
// as there; a picture from a whole address or from outside that folder is kept among the
// newsletter's pictures under its own name. Each address that gave no picture is told once.
class PictureFetcher
{
public:
    PictureFetcher(const QString& pageAddress, const WebPageImportLimits& limits,
                   ImportDownloader& downloader, WebPageImportResult& result)
        : m_fetchesLeft(limits.maxImages), m_page(pageAddress),
          m_folder(ResolveWebAddress(QStringLiteral("."), pageAddress)), m_downloader(downloader),
          m_result(result)
    {
    }

    PictureOutcome Fetch(const QString& address)
    {
        if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
            return TakeEmbedded(address);
        const QUrl url = ResolveWebAddress(address, m_page).adjusted(QUrl::RemoveFragment);
        const QString scheme = url.scheme().toLower();
        if (address.isEmpty() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return {};
        const QString key = url.toString(QUrl::FullyEncoded);
        const auto known = m_fetched.constFind(key);
        if (known != m_fetched.constEnd())
            return *known;
        PictureOutcome outcome = Take(address, url);
        if (!outcome.resource)
            outcome.webAddress = key;
        m_fetched.insert(key, outcome);
        return outcome;
    }

private:
    // A picture written into the page goes into the newsletter's files as a fetched one does: the
    // mail then carries it as a part of its own, which the mail programs that show no data:
    // address show.
    PictureOutcome TakeEmbedded(const QString& address)
    {
        const auto known = m_fetched.constFind(address);
        if (known != m_fetched.constEnd())
            return *known;
        PictureOutcome outcome;
        const std::optional<QByteArray> bytes = DataAddressBytes(address);
        const std::optional<ndb::PictureFormat> format =
            bytes ? ndb::ReadPictureFormat(*bytes) : std::optional<ndb::PictureFormat>();
        if (format)
            outcome.resource = &Keep(QStringLiteral("img/picture"), *bytes, *format);
        else
            Untaken(ShortDataAddress(address), UntakenPicture::Reason::NotAPicture);
        m_fetched.insert(address, outcome);
        return outcome;
    }

    PictureOutcome Take(const QString& address, const QUrl& url)
    {
        if (IsTemplateField(address))
            return Untaken(address, UntakenPicture::Reason::Placeholder);
        if (m_fetchesLeft <= 0)
        {
            m_result.pictureBoundMet = true;
            return Untaken(address, UntakenPicture::Reason::OverBound);
        }
        --m_fetchesLeft;
        ImportRequest request;
        if (!ResolveImportUrl(address, m_page, request))
            return Untaken(address, UntakenPicture::Reason::NotFound);
        // What the server calls the answer does not count: only bytes that are a picture are one.
        const ndb::OutsideAnswer answer = m_downloader.GetPicture(request);
        if (answer.refusal == ndb::OutsideAnswer::Refusal::NotAPicture)
            return Untaken(address, UntakenPicture::Reason::NotAPicture);
        if (answer.refusal != ndb::OutsideAnswer::Refusal::None)
            return Untaken(address, UntakenPicture::Reason::NotFound);
        return {&Keep(StoredPath(address, url), answer.bytes, answer.format), {}};
    }

    PictureOutcome Untaken(const QString& address, UntakenPicture::Reason reason)
    {
        m_result.untakenPictures.push_back({address, reason});
        return {};
    }

    // The file is named by its format, whatever the page called it: a "picture" named shell.php
    // is stored, and published, as shell.png.
    const ndb::CNdbResource& Keep(const QString& storedPath, const QByteArray& body,
                                  const ndb::PictureFormat& format)
    {
        const QString path = UniquePath(ndb::PicturePath(storedPath, format));
        auto made = std::make_unique<ndb::CNdbResource>();
        made->SetPayload(body);
        made->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(format.mimeType));
        made->SetField(ndb::ResourceSize, ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(body.size())));
        made->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(path));
        made->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(path.section(u'/', -1)));
        m_result.resources.push_back(std::move(made));
        return *m_result.resources.back();
    }

    // The path below the page's folder when the page names the picture there, else "img/" and its
    // name; decoded once ("a b.png", not "a%20b.png") and made plain after that.
    QString StoredPath(const QString& address, const QUrl& url) const
    {
        const QString path = url.path(QUrl::FullyDecoded);
        const QString folder = m_folder.path(QUrl::FullyDecoded);
        if (!address.contains(QLatin1String("//")) && url.scheme() == m_folder.scheme() &&
            url.host() == m_folder.host() && url.port() == m_folder.port() && path.startsWith(folder))
            if (const QString below = PlainPicturePath(path.mid(folder.size())); !below.isEmpty())
                return below;
        const QString file = PlainPicturePath(path).section(u'/', -1);
        return QStringLiteral("img/") + (file.isEmpty() ? QStringLiteral("picture") : file);
    }

    // Two addresses may come to one name ("a.png?v=1" and "a.png?v=2"): the later one is kept
    // in a folder of its own.
    QString UniquePath(const QString& path) const
    {
        const QString file = path.section(u'/', -1);
        QString unique = path;
        for (int number = 2; IsPathTaken(unique); ++number)
            unique = QStringLiteral("img/%1/%2").arg(number).arg(file);
        return unique;
    }

    bool IsPathTaken(const QString& path) const
    {
        return std::any_of(
            m_result.resources.begin(), m_result.resources.end(),
            [&](const auto& resource)
            { return resource->GetString(ndb::ResourcePath).compare(path, Qt::CaseInsensitive) == 0; });
    }

    int m_fetchesLeft;
    QString m_page;
    QUrl m_folder;
    ImportDownloader& m_downloader;
    WebPageImportResult& m_result;
    // By whole address.
    QHash<QString, PictureOutcome> m_fetched;
};

// The picture an element stands for in the editor: an image's source, else its background, as
// an attribute or in its style.
QString ShownPicture(const CX2Element& element)
{
    const auto attribute = [&](const char* name)
    { return DecodeCharacterReferences(element.GetAttributeValue(QLatin1String(name))).trimmed(); };
    QString address = element.GetName() == QLatin1String("img") ? attribute("src") : QString();
    if (address.isEmpty())
        address = attribute("background");
    if (address.isEmpty())
    {
        const QStringList inStyle = CssUrlAddresses(attribute("style"));
        if (!inStyle.isEmpty())
            address = inStyle.first();
    }
    return address;
}

void CollectShownPictures(CX2Element& node, QList<std::pair<CX2Element*, QString>>& shown)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
            continue;
        if (const QString address = ShownPicture(child); !address.isEmpty())
            shown.append({&child, address});
        CollectShownPictures(child, shown);
    }
}
} // namespace

void ImportPagePictures(CX2Element& body, const QString& pageAddress, const WebPageImportLimits& limits,
                        ImportDownloader& downloader, WebPageImportResult& result)
{
    // Read before the addresses are written anew as the newsletter's files.
    QList<std::pair<CX2Element*, QString>> shown;
    CollectShownPictures(body, shown);
    PictureFetcher pictures(pageAddress, limits, downloader, result);
    const auto fileOrWebAddress = [&pictures](const QString& address)
    {
        const PictureOutcome outcome = pictures.Fetch(address);
        return outcome.resource ? outcome.resource->GetString(ndb::ResourcePath) : outcome.webAddress;
    };
    // Every picture the page shows, Outlook's half in conditional comments too, names its file,
    // or where it could not be taken the whole address the mail can still show it from. So do
    // the pictures of the phone's rules, which swap a hero or a background below a width.
    ReplacePictureAddresses(body, fileOrWebAddress);
    result.pageSheet = ReplacePictureCssUrls(result.pageSheet, fileOrWebAddress);
    // The element the editor shows a picture of is tied to its file.
    for (const auto& [element, address] : shown)
        if (const ndb::CNdbResource* resource = pictures.Fetch(address).resource)
            element->SetAttribute(QStringLiteral("name"),
                                  QStringLiteral("src_ResID:%1;").arg(resource->GetString(ndb::ResourceId)));
}
