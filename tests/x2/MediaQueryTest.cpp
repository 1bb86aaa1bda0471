#include "x2/MediaQuery.h"
#include "x2/X2CssAtRule.h"

#include <gtest/gtest.h>

// Media lists hold as a browser judges them in a desktop window and in a phone's; what cannot be
// judged holds in neither.
TEST(MediaQuery, ListsHoldAsInADesktopAndAPhoneWindow)
{
    const struct
    {
        const char* list;
        bool desktop;
        bool phone;
    } cases[] = {
        {"", true, true},
        {"screen", true, true},
        {"print", false, false},
        {"only screen and (min-width:480px)", true, false},
        {"(max-width: 600px)", false, true},
        {"not screen and (max-width:600px)", true, false},
        {"screen and (min-width:30em)", true, false},
        {"(orientation: portrait)", false, true},
        {"print, (max-width:479px)", false, true},
        {"(prefers-color-scheme: dark)", false, false},
        {"screen and (min-width:480px", false, false},
        {"(width >= 40rem)", true, false},
        {"(width < 40rem)", false, true},
        {"(400px <= width <= 900px)", true, false},
        {"(height >= 40rem)", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MediaListHoldsIn(QLatin1String(c.list), {800, 600}), c.desktop) << c.list;
        EXPECT_EQ(MediaListHoldsIn(QLatin1String(c.list), {375, 667}), c.phone) << c.list;
    }
}

// A list is written from its read queries and reads back as them; the one query of a list turns
// round into the query that holds where it does not, in a desktop window and in a phone's alike.
TEST(MediaQuery, QueriesAreWrittenAndTurnedRoundFromTheirReadForm)
{
    const struct
    {
        const char* list;
        const char* written;
        const char* negated;
    } cases[] = {
        {"ONLY  screen and (min-width:480px)", "only screen and (min-width:480px)",
         "not screen and (min-width:480px)"},
        {"not screen and (max-width: 600px)", "not screen and (max-width: 600px)",
         "screen and (max-width: 600px)"},
        {"(orientation: landscape)", "(orientation: landscape)", "not all and (orientation: landscape)"},
        {"print,(max-width:479px)", "print, (max-width:479px)", ""},
        {"screen and (min-width:480px", "", ""},
        {"(min-width:480px) or (orientation:portrait)", "", ""},
    };
    for (const auto& c : cases)
    {
        const std::vector<CX2MediaQuery> queries = ReadMediaQueryList(QLatin1String(c.list));
        const std::optional<QString> written = WriteMediaQueries(queries);
        EXPECT_EQ(written.value_or(QString()), QLatin1String(c.written)) << c.list;
        if (written)
            EXPECT_TRUE(ReadMediaQueryList(*written) == queries) << c.list;
        const std::optional<CX2MediaQuery> negated = NegatedMediaQuery(queries);
        const QString negatedText = negated ? WriteMediaQueries({*negated}).value_or(QString()) : QString();
        EXPECT_EQ(negatedText, QLatin1String(c.negated)) << c.list;
        if (negated)
        {
            for (const MediaWindow window : {MediaWindow{800, 600}, MediaWindow{375, 667}})
                EXPECT_NE(MediaQueriesHoldIn({*negated}, window), MediaQueriesHoldIn(queries, window))
                    << c.list;
        }
    }
}

// Our pages are XHTML: a range is written with ">" and ">=" only, read from its other side, each
// parenthesised group at its own level, and reads back as a list that holds where the page's did.
// A group that still holds a "<" turned round is no range a browser reads, and stays as it was.
TEST(MediaQuery, RangesAreWrittenWithGreaterComparisonsAndHoldWhereThePagesDid)
{
    const std::pair<const char*, const char*> cases[] = {
        {"(width < 40rem)", "(40rem > width)"},
        {"(width <= 600px)", "(600px >= width)"},
        {"(width<=600px)", "(600px >= width)"},
        {"(30em < width <= 60em)", "(60em >= width > 30em)"},
        {"(400px <= width <= 900px)", "(900px >= width >= 400px)"},
        {"(width >= 40rem)", "(width >= 40rem)"},
        {"(width = 600px)", "(width = 600px)"},
        {"(400px < width)", "(width > 400px)"},
        {"screen and (width < 40rem) and (orientation: portrait), print", "screen and (40rem > width) and "
                                                                          "(orientation: portrait), print"},
        {"(width < calc(30em + 1px))", "(calc(30em + 1px) > width)"},
        {"(not (width < 40rem))", "(not (40rem > width))"},
        {"((width < 40rem) and (30em <= width))", "((40rem > width) and (width >= 30em))"},
        {"(aspect-ratio < 16/9)", "(16/9 > aspect-ratio)"},
        {"(a > b < c)", "(a > b < c)"},
        {"(width <)", "(width <)"},
    };
    for (const auto& [list, expected] : cases)
    {
        const std::vector<CX2MediaQuery> queries = ReadMediaQueryList(QLatin1String(list));
        const std::optional<QString> written = WriteMediaQueries(queries);
        ASSERT_TRUE(written) << list;
        EXPECT_EQ(*written, QLatin1String(expected)) << list;
        const std::vector<CX2MediaQuery> readBack = ReadMediaQueryList(*written);
        for (const int width : {320, 375, 479, 480, 481, 599, 600, 601, 640, 641, 800, 960, 961, 1440})
            EXPECT_EQ(MediaQueriesHoldIn(readBack, {width, 700}), MediaQueriesHoldIn(queries, {width, 700}))
                << list << " at " << width << " px";
    }
}

// A media list the reader cannot read and a container's condition keep their own text, their
// ranges turned round alike; a group left open stays as written.
TEST(MediaQuery, AtRulesWriteTheirRangesWithGreaterComparisons)
{
    const std::pair<const char*, const char*> cases[] = {
        {"@media (width < 40rem) or (orientation: portrait)",
         "@media (40rem > width) or (orientation: portrait)"},
        {"@container card (width <= 400px)", "@container card (400px >= width)"},
        {"@container (200px < width < 400px) and style(--wide: 1)",
         "@container (400px > width > 200px) and style(--wide: 1)"},
        {"@container card (min-width: 400px)", "@container card (min-width: 400px)"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(ReadCssAtRule(QLatin1String(text)).Text(), QLatin1String(written)) << text;
    // A hostile page's nesting: as deep as the page likes, kept as written, in one pass.
    const QString deep = QString(100000, u'(') + QStringLiteral("width < 1px") + QString(100000, u')');
    EXPECT_EQ(WithGreaterComparisons(deep), deep);
    EXPECT_EQ(WithGreaterComparisons(QStringLiteral("((width < 1px) and ((width")),
              QStringLiteral("((width < 1px) and ((width"));
}
