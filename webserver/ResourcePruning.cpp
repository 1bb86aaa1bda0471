/*
 * Removes from a newsletter whatever its body, styles and attachments no longer refer to. The body
 * is parsed and read for the resource and pipeline ids kept in name attributes, and for every
 * address it names. The page style, the named styles and the attachment list add their own ids.
 * Then each layout resource that is matched neither by id nor, through its path, by an address is
 * deleted, and each unreferenced image-project pipeline is removed. A second pass drops the
 * project images that no pipeline uses.
 */
#include "webserver/ResourcePruning.h"

#include "gre/GreProject.h"
#include "ndb/NdbStyle.h"
#include "webserver/NewsletterPageSource.h"
#include "x2/PageAddresses.h"
#include "x2/X2Validator.h"

#include <algorithm>
#include <set>

namespace
{
// Ids found anywhere in the newsletter; as sets, one reference keeps an item just as many do.
struct References
{
    std::set<QString> resources;
    std::set<QString> pipelines;
};

QString PipelineAfterMarker(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String("?pid="));
    // Called only once the marker is known to be present: "img/a.png?pid=7" gives "7", everything
    // after the five marker characters.
    return text.mid(at + 5);
}

void AddNameReferences(const CX2Element* element, References& references)
{
    const CX2Attribute* name = element->FindAttribute(QStringLiteral("name"));
    if (!name)
        return;
    QString value;
    if (name->FindDeclarationValue(QStringLiteral("src_ResID"), value))
        references.resources.insert(value);
    if (name->FindDeclarationValue(QStringLiteral("src_pipelineid"), value))
        references.pipelines.insert(value);
}

void AddStyleReferences(const ndb::CNdbStyle* style, References& references)
{
    if (!style)
        return;
    const QString resource = style->GetString(ndb::StyleBackgroundImage);
    if (!resource.isEmpty())
        references.resources.insert(resource);
    const QString pipeline = style->GetString(ndb::StyleBackgroundPipeline);
    if (!pipeline.isEmpty())
        references.pipelines.insert(pipeline);
}

// The effect pipelines of the pictures the body names by address ("img/a.png?pid=<id>").
void AddPipelineAddresses(const QStringList& addresses, References& references)
{
    for (const QString& address : addresses)
    {
        if (address.contains(QLatin1String("?pid=")))
            references.pipelines.insert(PipelineAfterMarker(address));
    }
}
} // namespace

bool PruneUnusedResources(IPrunableNewsletter& newsletter)
{
    CX2Validator document;
    if (!document.ParseHtml(newsletter.GetBodyHtml()))
        return false;
    References references;
    QList<CX2Element*> named;
    for (const char* name : {"img", "div", "table", "td"})
        document.FindElementsByName(named, QLatin1String(name));
    for (const CX2Element* element : named)
        AddNameReferences(element, references);
    // Whatever the body names by address stays too, however it names it: an image, a link, a
    // background attribute, a url() of a style attribute or a style sheet.
    const QStringList addresses = CollectPageAddresses(document.GetRoot());
    AddPipelineAddresses(addresses, references);
    AddStyleReferences(newsletter.GetPageStyle(), references);
    for (const ndb::CNdbStyle* style : newsletter.GetStyles())
        AddStyleReferences(style, references);
    for (const QString& id : newsletter.GetAttachmentIds())
    {
        if (!id.isEmpty())
            references.resources.insert(id);
    }

    // Walking from the last index down, a deletion shifts only records that have already been
    // checked.
    for (int i = newsletter.GetResourceCount() - 1; i >= 0; --i)
    {
        const QString id = newsletter.GetResourceIdAt(i);
        if (references.resources.count(id))
            continue;
        const std::optional<QString> path = newsletter.FindResourcePath(id);
        if (path && std::any_of(addresses.begin(), addresses.end(),
                                [&](const QString& address) { return AddressNamesFile(address, *path); }))
            continue;
        newsletter.DeleteResourceAt(i);
    }

    gre::CGreProject& project = newsletter.GetImageProject();
    QStringList unused;
    for (const auto& [id, pipeline] : project.GetPipelines())
    {
        if (!references.pipelines.count(id))
            unused.append(id);
    }
    // Ids are gathered first and removed after the loop, so the pipeline map does not change while
    // it is being iterated.
    for (const QString& id : unused)
        project.RemovePipeline(id);
    return true;
}

bool PruneUnusedPipelineImages(IPrunableNewsletter& newsletter)
{
    gre::CGreProject& project = newsletter.GetImageProject();
    std::set<QString> used;
    for (const auto& [id, pipeline] : project.GetPipelines())
        gre::CGreProject::CollectImageIds(used, &pipeline->GetRootGroup());
    gre::CGreProject::ImageMap kept;
    // Used images are moved into a fresh map, which then replaces the old one; the rest are
    // destroyed with it.
    for (auto& [id, image] : project.GetImages())
    {
        if (used.count(id))
            kept.emplace(id, std::move(image));
    }
    project.GetImages() = std::move(kept);
    return true;
}

bool PruneUnusedResources(ndb::CNdbNewsletter& newsletter)
{
    CNewsletterPruningSource source(newsletter);
    // The cast sends the call to the interface overload rather than back to this one.
    return PruneUnusedResources(static_cast<IPrunableNewsletter&>(source));
}

bool PruneUnusedPipelineImages(ndb::CNdbNewsletter& newsletter)
{
    CNewsletterPruningSource source(newsletter);
    return PruneUnusedPipelineImages(static_cast<IPrunableNewsletter&>(source));
}
