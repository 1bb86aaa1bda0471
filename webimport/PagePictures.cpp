#include "webimport/PagePictures.h"

#include "ndb/NdbFieldValue.h"
#include "ndb/NdbImageResource.h"
#include "ndb/NdbResource.h"
#include "webimport/ImportDownloads.h"
#include "webimport/WebPageImport.h"
#include "x2/PageAddresses.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace
{
// The pictures of one import: one of the newsletter's files per address, fetched once (a logo
// used five times is downloaded and embedded once), and no more addresses than the limit allows.
// A file is stored under the name the page's server knows it by, decoded ("a b.png", not
// "a%20b.png"), below the page's folder as there; a picture from a whole address or from outside
// that folder is kept among the newsletter's pictures under its own name.
class PictureFetcher
{
public:
    PictureFetcher(const QString& base, const WebPageImportLimits& limits, ImportDownloader& downloader,
                   WebPageImportResult& result)
        : m_fetchesLeft(limits.maxImages), m_base(base), m_downloader(downloader), m_result(result)
    {
        ImportRequest folder;
        if (ResolveImportUrl(QString(), base, folder))
            m_folder = folder;
    }

    // The newsletter's file of the picture at the address; null where there is none.
    const ndb::CNdbResource* Fetch(const QString& address)
    {
        ImportRequest request;
        if (address.isEmpty() || !ResolveImportUrl(address, m_base, request))
            return nullptr;
        const QString key =
            QStringLiteral("%1:%2%3").arg(request.host).arg(request.port).arg(request.objectPath);
        const auto known = m_fetched.constFind(key);
        if (known != m_fetched.constEnd())
            return *known;
        if (m_fetchesLeft-- <= 0)
            return nullptr;
        QByteArray body;
        QString contentType;
        const ndb::CNdbResource* resource = nullptr;
        // What the server calls the answer does not count: only bytes that are a picture are one.
        if (m_downloader.Get(request, body, contentType))
            if (const QString mime = ndb::PictureMimeType(body); !mime.isEmpty())
                resource = &Keep(address, request, body, mime);
        m_fetched.insert(key, resource);
        return resource;
    }

private:
    const ndb::CNdbResource& Keep(const QString& address, const ImportRequest& request,
                                  const QByteArray& body, const QString& mime)
    {
        const QString path = UniquePath(StoredPath(address, request));
        auto made = std::make_unique<ndb::CNdbResource>();
        made->SetPayload(body);
        made->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(mime));
        made->SetField(ndb::ResourceSize, ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(body.size())));
        made->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(path));
        made->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(path.section(u'/', -1)));
        m_result.resources.push_back(std::move(made));
        return *m_result.resources.back();
    }

    // The path below the page's folder when the page names the picture there, else "img/" and its
    // name.
    QString StoredPath(const QString& address, const ImportRequest& request) const
    {
        const QString path = DecodedPath(request);
        if (m_folder && !address.contains(QLatin1String("//")) && request.host == m_folder->host &&
            request.port == m_folder->port)
        {
            const QString folder = DecodedPath(*m_folder);
            if (path.startsWith(folder) && path.size() > folder.size())
                return path.mid(folder.size());
        }
        const QString file = path.section(u'/', -1);
        return QStringLiteral("img/") + (file.isEmpty() ? QStringLiteral("picture") : file);
    }

    static QString DecodedPath(const ImportRequest& request)
    {
        return QUrl::fromPercentEncoding(request.objectPath.section(u'?', 0, 0).toUtf8());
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
    QString m_base;
    std::optional<ImportRequest> m_folder;
    ImportDownloader& m_downloader;
    WebPageImportResult& m_result;
    // By request; null for an address that gave no picture.
    QHash<QString, const ndb::CNdbResource*> m_fetched;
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

void ImportPagePictures(CX2Element& body, const QString& base, const WebPageImportLimits& limits,
                        ImportDownloader& downloader, WebPageImportResult& result)
{
    // Read before the addresses are written anew as the newsletter's files.
    QList<std::pair<CX2Element*, QString>> shown;
    CollectShownPictures(body, shown);
    PictureFetcher pictures(base, limits, downloader, result);
    // Every picture the page shows, Outlook's half in conditional comments too, names its file.
    ReplacePictureAddresses(body,
                            [&pictures](const QString& address)
                            {
                                const ndb::CNdbResource* resource = pictures.Fetch(address);
                                return resource ? resource->GetString(ndb::ResourcePath) : QString();
                            });
    // The element the editor shows a picture of is tied to its file.
    for (const auto& [element, address] : shown)
        if (const ndb::CNdbResource* resource = pictures.Fetch(address))
            element->SetAttribute(QStringLiteral("name"),
                                  QStringLiteral("src_ResID:%1;").arg(resource->GetString(ndb::ResourceId)));
}
