// Takes the input as a web page: imported as a newsletter (nothing is fetched) and, as it stands,
// as a stored layout; writes every page kind of both for a static, an ASP and a PHP site. No page
// may hold anything a web server runs (PHP, ASP, ASP.NET, JSP, server-side includes) but the
// program's own prologue and banner, judged by a look of its own.
#include "fuzz/GuiFuzzerInitialize.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "tests/support/ServerCodeContent.h"
#include "webimport/WebPageImport.h"
#include "webserver/NewsletterPage.h"
#include "webserver/NewsletterPageSource.h"
#include "webserver/PageSources.h"
#include "webserver/WebViewScripts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void CheckEveryPage(ndb::CNdbNewsletter& newsletter)
{
    const CNewsletterPageSource source(newsletter);
    CPageContext context;
    context.SetServerPort(8080);
    context.SetCurrentNewsletter(&source);
    for (const char* site : {"", "asp", "php"})
    {
        newsletter.Sender().SetField(ndb::SenderSiteType, ndb::CNdbFieldValue(QString::fromLatin1(site)));
        for (const NewsletterPageKind kind : {Preview, Edit, WebView, MailEmbedded, MailLinked})
        {
            QString page;
            if (!GenerateNewsletterPage(QStringLiteral("gen"), page, kind, context, source, nullptr, nullptr))
                continue;
            const QStringList own = kind == WebView ? QStringList{WebViewPrologue(QString::fromLatin1(site)),
                                                                  UnsubscribeBanner(context)}
                                                    : QStringList();
            if (!ServerCodeOracle::Findings(page, own).isEmpty())
                std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        // Nothing leaves the machine: the import stops before any download.
        WebPageImportResult result;
        WebPageImportLimits limits;
        limits.maxImages = 0;
        limits.maxDownloadBytes = 0;
        if (ConvertWebPage(page, QStringLiteral("http://127.0.0.1:1/news/page.html"), result, limits,
                           [] { return true; }))
        {
            ndb::CNdbNewsletter newsletter(QStringLiteral("Imported"));
            newsletter.EnsureDefaultStyles();
            for (auto& resource : result.resources)
                newsletter.Layout().AddResource(std::move(resource));
            for (auto& style : result.styles)
            {
                style->SetField(ndb::StyleRuleName,
                                ndb::CNdbFieldValue(style->GetString(ndb::StyleDisplayName)));
                newsletter.SetStyle(QString(), std::move(style));
            }
            newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(result.body));
            StorePageLook(newsletter.Layout(), result);
            CheckEveryPage(newsletter);
        }
    }
    ndb::CNdbNewsletter stored(QStringLiteral("Stored"));
    stored.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(page));
    CheckEveryPage(stored);
    return 0;
}
