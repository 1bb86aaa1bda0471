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
