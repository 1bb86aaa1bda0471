/*
 * Keeps the layout's picture files and the addresses that name them in step.
 * SeparateSharedPicturePaths lets the layout give files that shared one path paths of their own,
 * then points each element that names such a file through its name metadata at the new path.
 * NamePicturesByFormat gives each picture whose content reads as another format a path named by
 * that format and rewrites the layout's HTML and page sheet to follow it. PlainPicturePath reduces
 * a path to plain slash-separated parts.
 */
#include "x2/SharedPicturePaths.h"

#include "ndb/NdbImageResource.h"
#include "ndb/NdbNewsletter.h"
#include "x2/NameMetadata.h"
#include "x2/PageAddresses.h"
#include "x2/X2Validator.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace
{
bool EndsReference(const QString& text, qsizetype at)
{
    // A reference ends at the text's end, a query or fragment, a closing parenthesis, a quote or a
    // blank, so a query after the path survives the replacement.
    return at == text.size() || QStringLiteral("?#)\"' ").contains(text[at]);
}

bool StartsReference(const QString& text, qsizetype at)
{
    // A reference starts at the text's start or after an opening parenthesis, a quote or a blank,
    // so a longer path that merely ends in the old one is left alone.
    return at == 0 || QStringLiteral("(\"' ").contains(text[at - 1]);
}

// Every whole reference to the old path in an attribute's text: a source, a "background"
// attribute or a url() of a style; the query that picks a picture's effect stays.
bool ReplaceReferences(QString& text, const QString& oldPath, const QString& newPath)
{
    bool replaced = false;
    // Matching ignores case. After a replacement the search resumes behind the new path, so a new
    // path that contains the old one is not replaced again. Example: "url('img/a.png?blur')" with
    // "img/a.png" becomes "url('new.png?blur')", while "img/a.png2" stays.
    for (qsizetype at = text.indexOf(oldPath, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(oldPath, at, Qt::CaseInsensitive))
    {
        if (StartsReference(text, at) && EndsReference(text, at + oldPath.size()))
        {
            text.replace(at, oldPath.size(), newPath);
            replaced = true;
            at += newPath.size();
        }
        else
        {
            at += oldPath.size();
        }
    }
    return replaced;
}

bool FollowMovedPicture(CX2Element& element, const ndb::CNdbLayout& layout,
                        const std::map<QString, QString>& moved)
{
    const CX2Attribute* name = element.FindAttribute(QStringLiteral("name"));
    QString id;
    if (!name || !name->FindDeclarationValue(ResourceMetadataKey, id))
        return false;
    // The map is keyed by the identifier read from the name metadata and holds the path the
    // picture used to share; the resource found by that identifier carries its new path.
    const auto found = moved.find(id.trimmed());
    const ndb::CNdbResource* resource =
        found == moved.end() ? nullptr : layout.FindResourceById(found->first);
    if (!resource)
        return false;
    bool changed = false;
    for (const char* carrier : {"src", "background", "style"})
    {
        CX2Attribute* attribute = element.FindAttribute(QLatin1String(carrier));
        QString value = attribute ? attribute->GetValue() : QString();
        // Only attributes the element has are looked at, and only a changed value is written back.
        if (attribute && ReplaceReferences(value, found->second, resource->GetString(ndb::ResourcePath)))
        {
            attribute->SetValue(value);
            changed = true;
        }
    }
    return changed;
}

bool FollowMovedPictures(CX2Element& node, const ndb::CNdbLayout& layout,
                         const std::map<QString, QString>& moved)
{
    bool changed = FollowMovedPicture(node, layout, moved);
    for (int i = 0; i < node.GetChildCount(); ++i)
        changed = FollowMovedPictures(*node.GetChild(i), layout, moved) || changed;
    return changed;
}
} // namespace

bool SeparateSharedPicturePaths(ndb::CNdbNewsletter& newsletter)
{
    ndb::CNdbLayout& layout = newsletter.Layout();
    const std::map<QString, QString> moved = layout.SeparateSharedPaths();
    // False only when no file had to move.
    if (moved.empty())
        return false;
    CX2Validator document;
    // True even when the HTML cannot be read or names none of the moved files, because the
    // layout's paths have changed regardless; the HTML then stays as it was.
    if (!document.ParseHtml(layout.GetString(ndb::LayoutHtml)) ||
        !FollowMovedPictures(document.GetRoot(), layout, moved))
        return true;
    QString written;
    if (document.WriteHtml(written))
        layout.SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(written));
    return true;
}

namespace
{
bool IsPathTaken(const ndb::CNdbLayout& layout, const QString& path)
{
    // Paths are compared without regard to case, as files on a case-blind disk would be.
    return std::any_of(
        layout.Resources().begin(), layout.Resources().end(),
        [&path](const auto& resource)
        { return resource->GetString(ndb::ResourcePath).compare(path, Qt::CaseInsensitive) == 0; });
}

// The picture's path named by its format, told apart from the other files' paths by a number.
QString FormatPath(const ndb::CNdbLayout& layout, const QString& path, const ndb::PictureFormat& format)
{
    const QString named = ndb::PicturePath(path, format);
    QString unique = named;
    const qsizetype dot = named.lastIndexOf(u'.');
    // A taken path gets a number before its extension: "pic.png", then "pic_2.png", "pic_3.png"
    // until one is free.
    for (int number = 2; IsPathTaken(layout, unique); ++number)
        unique = named.left(dot) + QStringLiteral("_%1").arg(number) + named.mid(dot);
    return unique;
}

// The address with its file's name made that of the new path; the query that picks a picture's
// effect stays. Empty for an address that names another file.
QString RenamedAddress(const QString& address, const std::map<QString, QString>& renamed)
{
    for (const auto& [oldPath, newPath] : renamed)
    {
        if (!AddressNamesFile(address, oldPath))
            continue;
        // The file's name ends at whichever of "?" or "#" comes first. Example: "img/a.gif?x"
        // whose file became "pics/a.png" turns into "img/a.png?x", keeping the address's own
        // folder.
        const qsizetype end = std::min(address.indexOf(u'?') < 0 ? address.size() : address.indexOf(u'?'),
                                       address.indexOf(u'#') < 0 ? address.size() : address.indexOf(u'#'));
        const qsizetype slash = address.lastIndexOf(u'/', end - 1);
        return address.left(slash + 1) + AddressOfPath(newPath.section(u'/', -1)) + address.mid(end);
    }
    return QString();
}
} // namespace

bool NamePicturesByFormat(ndb::CNdbNewsletter& newsletter)
{
    ndb::CNdbLayout& layout = newsletter.Layout();
    // A layout that cannot be read to its end is neither shown nor sent: its names stay too, so
    // that its addresses still find their files.
    CX2Validator document;
    if (!document.ParseHtml(layout.GetString(ndb::LayoutHtml)))
        return false;
    std::map<QString, QString> renamed;
    for (const auto& resource : layout.Resources())
    {
        const QString path = resource->GetString(ndb::ResourcePath);
        const std::optional<ndb::PictureFormat> format = ndb::ReadPictureFormat(resource->GetPayload());
        // Skipped when the content's format cannot be read or the path is already named by it.
        if (!format || ndb::PicturePath(path, *format) == path)
            continue;
        const QString newPath = FormatPath(layout, path, *format);
        resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(newPath));
        resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(newPath.section(u'/', -1)));
        resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(format->mimeType));
        renamed[path] = newPath;
    }
    if (renamed.empty())
        return false;
    const auto follow = [&renamed](const QString& address) { return RenamedAddress(address, renamed); };
    ReplacePictureAddresses(document.GetRoot(), follow);
    QString written;
    document.WriteHtml(written);
    layout.SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(written));
    const QString sheet = layout.GetString(ndb::LayoutPageSheet);
    // An empty page sheet is left untouched.
    if (!sheet.isEmpty())
        layout.SetField(ndb::LayoutPageSheet, ndb::CNdbFieldValue(ReplaceCssUrls(sheet, follow)));
    return true;
}

namespace
{
QString PlainPathPart(const QString& part)
{
    QString plain;
    for (const QChar c : part)
        if (c.category() != QChar::Other_Control && c != u'?' && c != u'#' && c != u'%')
            plain += c;
    return plain.trimmed();
}
} // namespace

QString PlainPicturePath(const QString& path)
{
    QStringList parts;
    // Backslashes count as slashes; ".." removes the part before it (or nothing at the start), and
    // "." and empty parts are dropped. Example: "a\.\b\..\c%" gives "a/c".
    for (const QString& part : QString(path).replace(u'\\', u'/').split(u'/'))
    {
        const QString plain = PlainPathPart(part);
        if (plain == QLatin1String(".."))
        {
            if (!parts.isEmpty())
                parts.removeLast();
        }
        else if (!plain.isEmpty() && plain != QLatin1String("."))
            parts << plain;
    }
    return parts.join(u'/');
}
