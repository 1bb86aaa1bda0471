#pragma once

#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "webimport/WebPageImport.h"

// Makes the newsletter of what the import kept of a page, as File > Create Newsletter makes it
// of a new newsletter: its pictures, its named styles, its body and the page's look.
inline void KeepAsNewsletter(WebPageImportResult& result, ndb::CNdbNewsletter& newsletter)
{
    newsletter.EnsureDefaultStyles();
    for (auto& resource : result.resources)
        newsletter.Layout().AddResource(std::move(resource));
    for (auto& style : result.styles)
    {
        const QString name = style->GetString(ndb::StyleDisplayName);
        style->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(name));
        if (!newsletter.FindStyleByTag(name))
            newsletter.SetStyle(QString(), std::move(style));
    }
    newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(result.body));
    StorePageLook(newsletter.Layout(), result);
}
