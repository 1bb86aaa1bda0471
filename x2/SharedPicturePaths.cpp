#include "x2/SharedPicturePaths.h"

#include "ndb/NdbNewsletter.h"
#include "x2/NameMetadata.h"
#include "x2/X2Validator.h"

#include <QStringList>

namespace
{
bool EndsReference(const QString& text, qsizetype at)
{
    return at == text.size() || QStringLiteral("?#)\"' ").contains(text[at]);
}

bool StartsReference(const QString& text, qsizetype at)
{
    return at == 0 || QStringLiteral("(\"' ").contains(text[at - 1]);
}

// Every whole reference to the old path in an attribute's text: a source, a "background"
// attribute or a url() of a style; the query that picks a picture's effect stays.
bool ReplaceReferences(QString& text, const QString& oldPath, const QString& newPath)
{
    bool replaced = false;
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
    if (moved.empty())
        return false;
    CX2Validator document;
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
