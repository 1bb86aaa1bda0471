#include "webimport/PagePictures.h"

#include "ndb/NdbFieldValue.h"
#include "ndb/NdbResource.h"
#include "webimport/ImportDownloads.h"
#include "webimport/WebPageImport.h"
#include "x2/ConditionalComment.h"
#include "x2/PageAddresses.h"
#include "x2/X2Element.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace
{
const QString SrcMarker = QStringLiteral("__src");

QString BackgroundReference(const CX2Element& element)
{
    const QString style = element.GetAttributeValue(QStringLiteral("style"));
    const QString lower = style.toLower();
    const qsizetype property = lower.indexOf(QLatin1String("background-image:"));
    const qsizetype open = property < 0 ? -1 : lower.indexOf(QLatin1String("url("), property);
    const qsizetype close = open < 0 ? -1 : lower.indexOf(u')', open);
    if (close < 0)
        return QString();
    QString reference = style.mid(open + 4, close - open - 4).trimmed();
    if (reference.size() >= 2 && (reference.startsWith(u'"') || reference.startsWith(u'\'')))
        reference = reference.mid(1, reference.size() - 2);
    return reference;
}

// An image's own source wins over a background in its style: the element holds one resource.
void CollectImageElements(CX2Element& node, QList<CX2Element*>& list)
{
    if (node.GetKind() == CX2Element::Element)
    {
        QString reference;
        if (node.GetName() == QLatin1String("img"))
            reference = node.GetAttributeValue(QStringLiteral("src"));
        if (reference.isEmpty())
            reference = BackgroundReference(node);
        if (!reference.isEmpty())
        {
            node.SetAttribute(SrcMarker, reference);
            list.append(&node);
        }
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (node.GetChild(i)->GetKind() != CX2Element::Empty)
            CollectImageElements(*node.GetChild(i), list);
}

// The pictures of one import: one of the newsletter's files per address, fetched once (a logo
// used five times is downloaded and embedded once), and no more addresses than the limit allows.
class PictureFetcher
{
public:
    PictureFetcher(const QString& base, const WebPageImportLimits& limits, ImportDownloader& downloader,
                   WebPageImportResult& result)
        : m_base(base), m_fetchesLeft(limits.maxImages), m_downloader(downloader), m_result(result)
    {
    }

    // The newsletter's file of the picture at the reference; null where there is none.
    const ndb::CNdbResource* Fetch(const QString& reference)
    {
        ImportRequest request;
        if (!ResolveImportUrl(reference, m_base, request))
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
        const ndb::CNdbResource* resource =
            m_downloader.Get(request, body, contentType) ? &Keep(reference, body, contentType) : nullptr;
        m_fetched.insert(key, resource);
        return resource;
    }

private:
    const ndb::CNdbResource& Keep(const QString& reference, const QByteArray& body,
                                  const QString& contentType)
    {
        auto made = std::make_unique<ndb::CNdbResource>();
        made->SetPayload(body);
        made->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(contentType));
        made->SetField(ndb::ResourceSize, ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(body.size())));
        QString slashed = reference;
        slashed.replace(u'\\', u'/');
        const qsizetype slash = slashed.lastIndexOf(u'/');
        const QString fileName = slash < 0 ? QString() : slashed.mid(slash + 1);
        made->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(PathOf(reference, fileName)));
        made->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(fileName));
        m_result.resources.push_back(std::move(made));
        return *m_result.resources.back();
    }

    // A page's own folders stay as the page names them; a picture from a whole address
    // ("http://host/a.png") is kept among the newsletter's pictures, under a name of its own.
    QString PathOf(const QString& reference, const QString& fileName) const
    {
        if (!reference.contains(QLatin1String("//")))
            return reference.startsWith(u'/') ? reference.mid(1) : reference;
        QString file = fileName.section(u'?', 0, 0).section(u'#', 0, 0);
        if (file.isEmpty())
            file = QStringLiteral("picture");
        QString path = QStringLiteral("img/") + file;
        for (int number = 2; IsPathTaken(path); ++number)
            path = QStringLiteral("img/%1/%2").arg(number).arg(file);
        return path;
    }

    bool IsPathTaken(const QString& path) const
    {
        return std::any_of(
            m_result.resources.begin(), m_result.resources.end(),
            [&](const auto& resource)
            { return resource->GetString(ndb::ResourcePath).compare(path, Qt::CaseInsensitive) == 0; });
    }

    QString m_base;
    int m_fetchesLeft;
    ImportDownloader& m_downloader;
    WebPageImportResult& m_result;
    // By request; null for an address that gave no picture.
    QHash<QString, const ndb::CNdbResource*> m_fetched;
};

void ImportImages(const QList<CX2Element*>& list, PictureFetcher& pictures)
{
    for (CX2Element* element : list)
    {
        const QString reference = element->GetAttributeValue(SrcMarker);
        element->RemoveAttribute(element->FindAttribute(SrcMarker));
        if (const ndb::CNdbResource* resource = pictures.Fetch(reference))
            element->SetAttribute(QStringLiteral("name"),
                                  QStringLiteral("src_ResID:%1;").arg(resource->GetString(ndb::ResourceId)));
    }
}

// Outlook's half of a hybrid e-mail lies in conditional comments, where no element carries the
// editor's metadata: its pictures are fetched like the page's and named by their newsletter file.
void ImportConditionalCommentPictures(CX2Element& node, PictureFetcher& pictures)
{
    const auto fileOf = [&pictures](const QString& address)
    {
        const ndb::CNdbResource* resource = pictures.Fetch(address);
        return resource ? resource->GetString(ndb::ResourcePath) : QString();
    };
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() == CX2Element::Comment)
            PassIntoConditionalComment(&child,
                                       [&](CX2Element* markup) { ReplacePictureAddresses(*markup, fileOf); });
        else
            ImportConditionalCommentPictures(child, pictures);
    }
}
} // namespace

void ImportPagePictures(CX2Element& body, const QString& base, const WebPageImportLimits& limits,
                        ImportDownloader& downloader, WebPageImportResult& result)
{
    QList<CX2Element*> images;
    CollectImageElements(body, images);
    PictureFetcher pictures(base, limits, downloader, result);
    ImportImages(images, pictures);
    ImportConditionalCommentPictures(body, pictures);
}
