/*
 * Holds a layout's fields, its attachments, its embedded-file resources and a page style whose
 * four margins start at zero pixels. Serialize reads or writes fields, attachments, resources and
 * page style in one fixed order. AddResource bounds each new resource's stored path and file name,
 * then renumbers the path if another resource already holds it. SeparateSharedPaths does the same
 * later for resources that arrived sharing a path, and reports what it moved.
 */
#include "ndb/NdbLayout.h"

#include "ndb/NdbArchiveValues.h"
#include "ndb/NdbImageResource.h"

#include <algorithm>

namespace ndb
{
CNdbLayout::CNdbLayout() : CNdbFieldBase(NdbKindLayout)
{
    for (const int margin : {StyleMarginTop, StyleMarginBottom, StyleMarginLeft, StyleMarginRight})
        m_pageStyle.SetField(margin, CNdbFieldValue(0.0f, NdbUnitPx));
}

void CNdbLayout::Serialize(CPSArchive& archive)
{
    CNdbFieldBase::Serialize(archive);
    // Reading and writing must keep the same order of parts, or a saved layout reads back
    // scrambled.
    if (archive.IsReading())
    {
        ArchiveReadObjectList(archive, m_attachments);
        ArchiveReadObjectList(archive, m_resources);
    }
    else
    {
        ArchiveWriteObjectVector(archive, m_attachments);
        ArchiveWriteObjectVector(archive, m_resources);
    }
    m_pageStyle.Serialize(archive);
}

bool CNdbLayout::IsValidFieldValue(int id, const CNdbFieldValue& value) const
{
    // The two time fields hold times, the page-text flag a bool, and every other field text.
    if (id == LayoutTime150 || id == LayoutTime160)
        return value.GetType() == NdbValueTime;
    if (id == LayoutPageTextLook)
        return value.GetType() == NdbValueBool;
    return value.GetType() == NdbValueText;
}

QString CNdbLayout::GetName() const
{
    return GetString(LayoutName);
}

CNdbResource* CNdbLayout::FindResource(int field, const QString& text) const
{
    const auto found =
        std::find_if(m_resources.begin(), m_resources.end(),
                     [field, &text](const auto& resource) { return resource->GetString(field) == text; });
    return found == m_resources.end() ? nullptr : found->get();
}

CNdbResource* CNdbLayout::FindResourceById(const QString& id) const
{
    return FindResource(ResourceId, id);
}

CNdbResource* CNdbLayout::FindResourceByPath(const QString& path) const
{
    return FindResource(ResourcePath, path);
}

int CNdbLayout::IndexOfResource(const CNdbResource* resource) const
{
    const auto found = std::find_if(m_resources.begin(), m_resources.end(),
                                    [resource](const auto& held) { return held.get() == resource; });
    return found == m_resources.end() ? -1 : static_cast<int>(found - m_resources.begin());
}

// Compared without case, so "img/A.png" and "img/a.png" count as one path.
bool CNdbLayout::IsPathTaken(const QString& path) const
{
    return std::any_of(m_resources.begin(), m_resources.end(),
                       [&path](const auto& held)
                       { return held->GetString(ResourcePath).compare(path, Qt::CaseInsensitive) == 0; });
}

QString CNdbLayout::FreePathLike(const QString& path) const
{
    // The number goes before the extension, so the address keeps the type a server reads from it.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A name with no dot, or only a leading one (".x"), takes the number at its end: "img/.x"
    // gives "img/.x-2".
    if (dot <= slash + 1)
        dot = path.size();
    // Ends because only finitely many paths are held. With "img/a.png" and "img/a-2.png" both
    // held, "img/a.png" gives "img/a-3.png".
    for (int number = 2;; ++number)
    {
        const QString candidate = path.left(dot) + QLatin1Char('-') + QString::number(number) + path.mid(dot);
        if (!IsPathTaken(candidate))
            return candidate;
    }
}

CNdbResource* CNdbLayout::AddResource(std::unique_ptr<CNdbResource> resource)
{
    if (!resource)
        return nullptr;
    // Each part of the path is cut by BoundedFilePath. An empty path stays empty and is never
    // renumbered.
    const QString path = BoundedFilePath(resource->GetString(ResourcePath));
    if (path != resource->GetString(ResourcePath))
        resource->SetField(ResourcePath, CNdbFieldValue(path));
    if (const QString name = resource->GetString(ResourceFileName); BoundedFileName(name) != name)
        resource->SetField(ResourceFileName, CNdbFieldValue(BoundedFileName(name)));
    if (!path.isEmpty() && IsPathTaken(path))
        resource->SetField(ResourcePath, CNdbFieldValue(FreePathLike(path)));
    m_resources.push_back(std::move(resource));
    return m_resources.back().get();
}

std::map<QString, QString> CNdbLayout::SeparateSharedPaths()
{
    std::map<QString, QString> moved;
    // The first resource to hold a path keeps it. A later one moves only when no earlier resource
    // has its identifier. Ids a and b, both at "img/x.png": b moves to "img/x-2.png" and the map
    // gets b to "img/x.png".
    for (auto at = m_resources.begin(); at != m_resources.end(); ++at)
    {
        CNdbResource& resource = **at;
        const QString path = resource.GetString(ResourcePath);
        const QString id = resource.GetString(ResourceId);
        const auto earlier = [&](int field, const QString& text, Qt::CaseSensitivity sensitivity)
        {
            return std::any_of(m_resources.begin(), at,
                               [&](const auto& held)
                               { return held->GetString(field).compare(text, sensitivity) == 0; });
        };
        // Only a resource that the page names by an identifier of its own can be told apart.
        if (path.isEmpty() || id.isEmpty() || !earlier(ResourcePath, path, Qt::CaseInsensitive) ||
            earlier(ResourceId, id, Qt::CaseSensitive))
            continue;
        resource.SetField(ResourcePath, CNdbFieldValue(FreePathLike(path)));
        // Maps each moved resource's identifier to the path it had, so the caller can repoint
        // whatever named that old path.
        moved[id] = path;
    }
    return moved;
}

bool CNdbLayout::DeleteResource(const CNdbResource* resource)
{
    const int index = IndexOfResource(resource);
    if (index < 0)
        return false;
    m_resources.erase(m_resources.begin() + index);
    return true;
}

void CNdbLayout::TakeContentOf(CNdbLayout& other)
{
    // Fields and page style are copied; attachments and resources are moved, so other's lists are
    // left in a moved-from state.
    CNdbFieldBase::operator=(other);
    m_attachments = std::move(other.m_attachments);
    m_resources = std::move(other.m_resources);
    m_pageStyle = other.m_pageStyle;
}
} // namespace ndb
