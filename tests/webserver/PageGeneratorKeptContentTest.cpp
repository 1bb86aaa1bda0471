#include "support/ActiveContentOracle.h"
#include "support/KeptContent.h"
#include "webserver/PageGeneratorFixture.h"
#include "webserver/PageKinds.h"

#include <gtest/gtest.h>

// What real pages and e-mails bring reaches every page kind, the mail bodies included, as a
// browser reads it in the layout: every word where it was, links around the words the author
// linked and no others, no attribute changed, Outlook's conditional comments and VML buttons
// kept; only active content goes.
TEST(PageGeneratorKeptContent, EveryPageKindKeepsWhatABrowserReadsInTheLayout)
{
    CFixtureNewsletter newsletter;
    fixture::FillFixtureNewsletter(newsletter);
    // A static site: the web view then holds no server script of the program's own.
    newsletter.SetSenderText(SenderSiteTypeField, QString());
    constexpr qsizetype Stride = 1 + qsizetype(std::size(PageKinds));
    QStringList pages;
    for (const KeptContentCase& c : KeptContentCases)
    {
        newsletter.body = KeptContentHtml(c);
        pages << newsletter.body;
        for (const auto& [kind, kindName] : PageKinds)
        {
            pages << ActiveContentOracle::BodyOf(fixture::GeneratedPage(newsletter, kind));
            EXPECT_FALSE(pages.last().isEmpty()) << c.name << " in the " << kindName << " page";
        }
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (size_t i = 0; i < std::size(KeptContentCases); ++i)
    {
        const KeptContentCase& c = KeptContentCases[i];
        const Html5Text::Reading& layout = readings[Stride * i];
        ASSERT_FALSE(layout.words.isEmpty()) << c.name;
        for (qsizetype k = 1; k < Stride; ++k)
        {
            SCOPED_TRACE(std::string(c.name) + " in the " + PageKinds[k - 1].second + " page");
            ExpectKept(c, layout, readings[Stride * i + k], pages[Stride * i + k], false);
            EXPECT_TRUE(ActiveContentOracle::Findings(pages[Stride * i + k]).isEmpty());
        }
    }
}
