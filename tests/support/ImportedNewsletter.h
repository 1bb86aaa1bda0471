#pragma once

#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "webimport/WebPageImport.h"
#include "webserver/NewsletterPage.h"
#include "webserver/NewsletterPageSource.h"
#include "webserver/PageSources.h"

#include <gtest/gtest.h>

// An imported page kept as a newsletter, as File > Create Newsletter keeps it, and the pages the
// program makes of it.
class ImportedNewsletter
{
public:
    // Takes the result's pictures and styles.
    explicit ImportedNewsletter(WebPageImportResult& result)
    {
        m_newsletter.EnsureDefaultStyles();
        for (auto& resource : result.resources)
            m_newsletter.Layout().AddResource(std::move(resource));
        for (auto& style : result.styles)
        {
            const QString name = style->GetString(ndb::StyleDisplayName);
            style->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(name));
            if (!m_newsletter.FindStyleByTag(name))
                m_newsletter.SetStyle(QString(), std::move(style));
        }
        m_newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(result.body));
        StorePageLook(m_newsletter.Layout(), result);
    }

    const ndb::CNdbNewsletter& Newsletter() const { return m_newsletter; }

    // The page of the kind; the view names its pictures on the local server.
    QString Page(NewsletterPageKind kind) const
    {
        const CNewsletterPageSource source(m_newsletter);
        CPageContext context = Context();
        context.SetCurrentNewsletter(&source);
        QString html;
        MergeFieldSet used;
        EXPECT_TRUE(GenerateNewsletterPage(QStringLiteral("g"), html, kind, context, source, &used, nullptr));
        return html;
    }

    static QString ServerBaseUrl() { return Context().GetServerBaseUrl(); }

private:
    static CPageContext Context()
    {
        CPageContext context;
        context.SetServerPort(8080);
        return context;
    }

    ndb::CNdbNewsletter m_newsletter;
};
