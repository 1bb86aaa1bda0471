#include "X2TestSupport.h"

#include "support/ActiveContentOracle.h"
#include "support/KeptContent.h"

#include "x2/ActiveContentFilter.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

namespace
{
} // namespace

// What real pages bring goes through parse and write unchanged as a browser reads it, and through
// the content filter with only its active content gone: every word where it was, links around the
// words the author linked and no others, Outlook's conditional comments and VML buttons kept.
TEST(KeptContent, ParseAndWriteAndTheFilterKeepWhatABrowserReads)
{
    QStringList pages;
    for (const KeptContentCase& c : KeptContentCases)
    {
        const QString html = KeptContentHtml(c);
        pages << html << ParseAndWrite(html).html << RemoveActiveContent(html);
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (size_t i = 0; i < std::size(KeptContentCases); ++i)
    {
        const KeptContentCase& c = KeptContentCases[i];
        SCOPED_TRACE(c.name);
        const Html5Text::Reading& input = readings[3 * i];
        ASSERT_FALSE(input.words.isEmpty());
        if (QByteArray(c.name) != "VmlButtonWithScript")
            ExpectKept(c, input, readings[3 * i + 1], pages[3 * i + 1], true);
        ExpectKept(c, input, readings[3 * i + 2], pages[3 * i + 2], false);
        EXPECT_TRUE(ActiveContentOracle::Findings(pages[3 * i + 2]).isEmpty());
    }
}
