#include "x2/MediaQuery.h"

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
