/*
 * Answers the page writers' and the pruning's questions by reading straight from a newsletter
 * document: its text and sender fields, the layout's body, page settings, styles and resources,
 * and the palette. The pruning source adds the changes it needs: listing resources by index,
 * deleting them, the attachment ids and the image project. Nothing is cached, so each call sees
 * the document as it is at that moment.
 */
#include "webserver/NewsletterPageSource.h"

#include "ndb/NdbNewsletter.h"

using namespace ndb;

QString CNewsletterPageSource::GetNewsletterText(int id) const
{
    return m_newsletter.GetString(id);
}

QString CNewsletterPageSource::GetBodyHtml() const
{
    return m_newsletter.Layout().GetString(LayoutHtml);
}

const CNdbStyle* CNewsletterPageSource::GetPageStyle() const
{
    return &m_newsletter.Layout().PageStyle();
}

QString CNewsletterPageSource::GetPageSheet() const
{
    return m_newsletter.Layout().GetString(LayoutPageSheet);
}

bool CNewsletterPageSource::KeepsPageTextLook() const
{
    CNdbFieldValue value;
    // An absent field reads as false, so a layout without it takes the Normal style's look.
    return m_newsletter.Layout().GetField(LayoutPageTextLook, value) && value.GetBool();
}

QString CNewsletterPageSource::GetPageLanguage() const
{
    return m_newsletter.Layout().GetString(LayoutPageLanguage);
}

QString CNewsletterPageSource::GetPageColorScheme() const
{
    return m_newsletter.Layout().GetString(LayoutPageColorScheme);
}

QString CNewsletterPageSource::GetPageClasses() const
{
    return m_newsletter.Layout().GetString(LayoutPageClasses);
}

const CNdbPalette* CNewsletterPageSource::GetPalette() const
{
    return &m_newsletter.Palette();
}

std::vector<const CNdbStyle*> CNewsletterPageSource::GetStyles() const
{
    std::vector<const CNdbStyle*> styles;
    // Walks the style map in key order and skips null entries, so the vector holds only styles
    // that exist.
    for (const auto& [key, style] : m_newsletter.Styles())
    {
        if (style)
            styles.push_back(style.get());
    }
    return styles;
}

const CNdbStyle* CNewsletterPageSource::FindStyleByTag(const QString& tag) const
{
    return m_newsletter.FindStyleByTag(tag);
}

bool CNewsletterPageSource::GetSenderField(int id, CNdbFieldValue& value) const
{
    return m_newsletter.Sender().GetField(id, value);
}

std::optional<QString> CNewsletterPageSource::FindResourcePath(const QString& resourceId) const
{
    const CNdbResource* resource = m_newsletter.Layout().FindResourceById(resourceId);
    CNdbFieldValue path;
    // A resource without a path field counts as absent; a path that is present is returned as
    // stored, even when empty.
    if (!resource || !resource->GetField(ResourcePath, path))
        return std::nullopt;
    return path.GetString();
}

bool CNewsletterPageSource::HoldsResourcePath(const QString& path) const
{
    return m_newsletter.Layout().FindResourceByPath(path) != nullptr;
}

int CNewsletterPruningSource::GetResourceCount() const
{
    return int(m_newsletter.Layout().Resources().size());
}

QString CNewsletterPruningSource::GetResourceIdAt(int index) const
{
    // The index follows the layout's resource list, the same order that GetResourceCount and
    // DeleteResourceAt use; the pruning walks it from the end.
    return m_newsletter.Layout().Resources().at(size_t(index))->GetString(ResourceId);
}

void CNewsletterPruningSource::DeleteResourceAt(int index)
{
    CNdbLayout& layout = m_newsletter.Layout();
    // The index is turned into the record first, since the layout deletes by record and not by
    // index.
    layout.DeleteResource(layout.Resources().at(size_t(index)).get());
}

QStringList CNewsletterPruningSource::GetAttachmentIds() const
{
    QStringList ids;
    for (const auto& attachment : m_newsletter.Layout().Attachments())
        ids << attachment->GetString(ResourceId);
    return ids;
}

gre::CGreProject& CNewsletterPruningSource::GetImageProject()
{
    return m_newsletter.Project();
}
