#include "support/ActiveContentOracle.h"
#include "support/HostileContent.h"
#include "support/NewsletterSite.h"

#include "ndb/NdbResource.h"
#include "webimport/WebPageImport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
// A page on 127.0.0.1 holding every hostile case between two marked paragraphs; the cases report
// below "hostile/" of the same server, so that a fetch the import makes of them shows.
class HostilePage
{
public:
    HostilePage()
    {
        QByteArray body;
        for (const HostileCase& hostile : HostileCases)
        {
            // The style element that never ends would take the following cases with it.
            if (std::string_view(hostile.name) != "StyleElementEndHidden")
                body += Case(hostile);
        }
        for (const HostileCase& hostile : HostileCases)
        {
            if (std::string_view(hostile.name) == "StyleElementEndHidden")
                body += Case(hostile);
        }
        m_site.Write("news/hostile.html",
                     "<html><head><title>t</title></head><body>" + body + "</body></html>");
        m_site.Write("news/nothing.png", "\x89PNG nothing");
    }

    QString Url() const { return m_site.Url("news/hostile.html"); }
    QString Listener() const { return m_site.Url("hostile"); }
    QStringList HostileRequests() const { return m_site.RequestedPaths().filter("/hostile"); }
    QString Markup() const
    {
        QFile file(m_site.Folder() + "/news/hostile.html");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QByteArray Case(const HostileCase& hostile) const
    {
        return QByteArray("<p>before ") + hostile.name + "</p>" +
               QByteArray(hostile.html).replace("{L}", Listener().toUtf8()) + "<p>after " + hostile.name +
               "</p>\n";
    }

    NewsletterSite m_site;
};

void ExpectNothingActive(const WebPageImportResult& result, const QString& listener)
{
    EXPECT_THAT(ActiveContentOracle::Findings(result.body), testing::IsEmpty()) << result.body.toStdString();
    EXPECT_FALSE(result.body.contains(listener)) << result.body.toStdString();
    for (const HostileCase& hostile : HostileCases)
        EXPECT_TRUE(result.body.contains(QStringLiteral("before ") + hostile.name)) << hostile.name;
}

TEST(WebPageImportActiveContent, TheConvertedPageHoldsNothingActiveAndFetchedNothingOfIt)
{
    HostilePage page;
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(page.Markup(), GetUrlBase(page.Url()), result));
    ExpectNothingActive(result, page.Listener());
    EXPECT_THAT(page.HostileRequests(), testing::IsEmpty());
    // The one harmless picture of the page is taken in as ever.
    ASSERT_EQ(result.resources.size(), 1u);
    EXPECT_EQ(result.resources.front()->GetPayload(), QByteArray("\x89PNG nothing"));
}

TEST(WebPageImportActiveContent, TheImportedPageHoldsNothingActive)
{
    HostilePage page;
    WebPageImportResult result;
    WebPageImportLimits limits;
    limits.loadMilliseconds = 60000; // a slow machine starting the engine
    ASSERT_TRUE(ImportWebPage(nullptr, page.Url(), result, limits));
    ExpectNothingActive(result, page.Listener());
}
} // namespace
