#pragma once

#include "ndb/NdbFieldBase.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"

#include <map>
#include <memory>
#include <vector>

namespace ndb
{
enum LAYOUTFIELDS
{
    LayoutName = 100,
    LayoutHtml = 130,      // the page body as the layout editor stores it, with its metadata
    LayoutPlainText = 140, // the text part of the e-mail
    LayoutTime150 = 150,
    LayoutTime160 = 160,
    // The style rules of an imported page that hold only in some windows (a phone's, print, a
    // dark scheme), as CSS for the head of every page of the layout.
    LayoutPageSheet = 170,
    // True when the body came from a page whose text keeps the look the page gives it: the
    // Normal style then goes only to what carries its class.
    LayoutPageTextLook = 180,
    // The language of an imported page's text ("ar", "en-GB"), for the body of every page.
    LayoutPageLanguage = 190,
    // The colour schemes an imported page is made for ("light dark"), for the head of every page.
    LayoutPageColorScheme = 200,
    // The classes of an imported page's body that its rules for the head name.
    LayoutPageClasses = 210,
};

// The page of a newsletter: body HTML, plain-text version, page style, the documents attached to
// the e-mail and the files the page embeds. Look-ups compare identifiers and paths exactly.
class CNdbLayout : public CNdbFieldBase<LAYOUTFIELDS>
{
    KV_PERSISTENT_CLASS()
    using ResourceList = std::vector<std::unique_ptr<CNdbResource>>;

    // The page style starts with zero margins.
    CNdbLayout();
    CNdbLayout(const CNdbLayout&) = delete;
    CNdbLayout& operator=(const CNdbLayout&) = delete;

    // The field record, the attachments and the resources as object vectors, then the page style
    // in place. Reading replaces both lists.
    void Serialize(CPSArchive& archive) override;
    bool IsValidFieldValue(int id, const CNdbFieldValue& value) const override;
    QString GetName() const override;

    CNdbResource* FindResourceById(const QString& id) const;
    // The local server resolves a requested "img/..." or "files/..." address with it.
    CNdbResource* FindResourceByPath(const QString& path) const;
    int IndexOfResource(const CNdbResource* resource) const;
    // Adds the resource under a path no other resource of the layout has, in any letter case:
    // a taken "img/logo.png" becomes "img/logo-2.png", "img/logo-3.png"... The page, the mail
    // and the web view find a picture by its path, so two pictures of one file name stay two.
    // Each part of the path, and the file name, is cut to what a file system holds (a web page
    // may name a picture in hundreds of characters), keeping its ending.
    // Answers the resource as added; null for a null resource.
    CNdbResource* AddResource(std::unique_ptr<CNdbResource> resource);
    // Documents of older versions may hold two resources under one path, of which the page, the
    // mail and the web view found only the first. Gives each later one that has an identifier a
    // path of its own, as AddResource would, and answers their identifiers with the paths they
    // had; the page's references are for the caller to follow.
    std::map<QString, QString> SeparateSharedPaths();
    // False, and nothing deleted, when the resource is not in this layout.
    bool DeleteResource(const CNdbResource* resource);
    void DeleteAllResources() { m_resources.clear(); }
    // The e-mail settings replace the attachments as a whole: they delete them all, then fill
    // the list with their working copies.
    void DeleteAllAttachments() { m_attachments.clear(); }

    ResourceList& Attachments() { return m_attachments; }
    const ResourceList& Attachments() const { return m_attachments; }
    const ResourceList& Resources() const { return m_resources; }
    CNdbStyle& PageStyle() { return m_pageStyle; }
    const CNdbStyle& PageStyle() const { return m_pageStyle; }

    // Moves everything of a layout read aside into this one.
    void TakeContentOf(CNdbLayout& other);

private:
    CNdbResource* FindResource(int field, const QString& text) const;
    bool IsPathTaken(const QString& path) const;
    // The path with the first number from 2 before its extension that no resource has.
    QString FreePathLike(const QString& path) const;

    ResourceList m_attachments;
    ResourceList m_resources;
    CNdbStyle m_pageStyle;
};
} // namespace ndb
