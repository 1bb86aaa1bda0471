#include "X2TestSupport.h"

#include "support/ActiveContentOracle.h"
#include "support/KeptContent.h"

#include "x2/ActiveContentFilter.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

// What real pages bring goes through parse and write unchanged as a browser reads it, and through
// the content filter and a paste with only its active content gone: every word where it was,
// links around the words the author linked and no others, no attribute changed, Outlook's
// conditional comments and VML buttons kept.
TEST(KeptContent, ParseAndWriteTheFilterAndPasteKeepWhatABrowserReads)
{
    constexpr qsizetype Roads = 4;
    QStringList pages;
    for (const KeptContentCase& c : KeptContentCases)
    {
        const QString html = KeptContentHtml(c);
        pages << html << ParseAndWrite(html).html << RemoveActiveContent(html) << PasteAndWrite(html);
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (size_t i = 0; i < std::size(KeptContentCases); ++i)
    {
        const KeptContentCase& c = KeptContentCases[i];
        SCOPED_TRACE(c.name);
        const Html5Text::Reading& input = readings[Roads * i];
        ASSERT_FALSE(input.words.isEmpty());
        if (QByteArray(c.name) != "VmlButtonWithScript")
            ExpectKept(c, input, readings[Roads * i + 1], pages[Roads * i + 1], true);
        for (qsizetype road = 2; road < Roads; ++road)
        {
            ExpectKept(c, input, readings[Roads * i + road], pages[Roads * i + road], false);
            EXPECT_TRUE(ActiveContentOracle::Findings(pages[Roads * i + road]).isEmpty());
        }
    }
}
