#include "support/ActiveContentOracle.h"
#include "support/HostileContent.h"
#include "support/NewsletterSite.h"

#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "webimport/WebPageImport.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using Names = std::initializer_list<std::string_view>;

bool IsNamed(Names names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Cases that reshape what follows them, so the page holds them last: a style element that never
// ends, and elements whose text a browser writes back unescaped (read again, they run on).
const Names Trailing = {"NoScriptAttributeBreakOut", "TitleAttributeBreakOut", "StyleElementEndHidden"};

// A page on 127.0.0.1 holding every hostile case between two marked paragraphs; the cases report
// below "hostile/" of the same server, so that a fetch the import makes of them shows.
class HostilePage
{
public:
    // Without the cases named.
    explicit HostilePage(Names without = {})
    {
        QByteArray body;
        for (const HostileCase& hostile : HostileCases)
        {
            if (!IsNamed(Trailing, hostile.name) && !IsNamed(without, hostile.name))
                body += Case(hostile);
        }
        for (const std::string_view name : Trailing)
        {
            for (const HostileCase& hostile : HostileCases)
            {
                if (name == hostile.name)
                    body += Case(hostile);
            }
        }
        m_site.Write("news/hostile.html",
                     "<html><head><title>t</title></head><body>" + body + "</body></html>");
        m_site.Write("news/nothing.png", NewsletterSite::Logo());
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

// The body holds nothing active, no address of the listener, and the text around every case
// but those named.
void ExpectNothingActive(const WebPageImportResult& result, const QString& listener, Names lost = {})
{
    EXPECT_THAT(ActiveContentOracle::Findings(result.body), testing::IsEmpty()) << result.body.toStdString();
    EXPECT_FALSE(result.body.contains(listener)) << result.body.toStdString();
    for (const HostileCase& hostile : HostileCases)
    {
        if (!IsNamed(lost, hostile.name))
        {
            EXPECT_TRUE(result.body.contains(QStringLiteral("before ") + hostile.name))
                << hostile.name << ": " << result.body.toStdString();
        }
    }
}

TEST(WebPageImportActiveContent, TheConvertedPageHoldsNothingActiveAndFetchedNothingOfIt)
{
    HostilePage page;
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(page.Markup(), GetUrlBase(page.Url()), result));
    ExpectNothingActive(result, page.Listener());
    // A style sheet the page links or imports is read as a browser reads it, for its rules alone.
    EXPECT_THAT(page.HostileRequests(),
                testing::UnorderedElementsAre("/hostile/sheet.css", "/hostile/import.css"));
    // The one harmless picture of the page is taken in as ever.
    ASSERT_EQ(result.resources.size(), 1u);
    EXPECT_EQ(result.resources.front()->GetPayload(), NewsletterSite::Logo());
}

TEST(WebPageImportActiveContent, TheImportedPageHoldsNothingActive)
{
    HostilePage page;
    WebPageImportResult result;
    WebPageImportLimits limits;
    limits.loadMilliseconds = 60000; // a slow machine starting the engine
    ASSERT_EQ(ImportWebPage(nullptr, page.Url(), result, limits), WebPageImportOutcome::Imported);
    // The engine writes the noscript's text back unescaped: read again, it runs to the end of
    // the page and goes with all that follows it.
    ExpectNothingActive(result, page.Listener(), {"TitleAttributeBreakOut", "StyleElementEndHidden"});
}
} // namespace
