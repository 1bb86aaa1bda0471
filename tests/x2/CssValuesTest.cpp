#include "x2/CssValues.h"

#include "ndb/NdbColor.h"
#include "ndb/NdbFieldValue.h"

#include <gtest/gtest.h>

using ndb::CNdbColor;

// Colours as pasted and imported markup and pages' sheets write them, in every notation.
TEST(CssValues, ReadsColoursInEveryNotation)
{
    const struct
    {
        const char* text;
        const char* color; // null: no colour
    } cases[] = {
        {"#ffeecc", "F{#FFEECCFF}"},
        {"rgb(221, 238, 255)", "F{#DDEEFFFF}"},
        {"  RED ", "F{#FF0000FF}"},
        {"#ccc", "F{#CCCCCCFF}"},
        {"rgba(0, 0, 0, 0)", nullptr},
        {"transparent", nullptr},
        {"initial", nullptr},
        {"", nullptr},
        {"rgb(300, 0, 0)", nullptr},
        {"url(x.png)", nullptr},
        {"rgb(100%, 50%, 0%)", "F{#FF8000FF}"},
        {"rgb(10 20 30 / 50%)", "F{#0A141EFF}"},
        {"rgba(10, 20, 30, 0.5)", "F{#0A141EFF}"},
        {"hsl(120, 100%, 50%)", "F{#00FF00FF}"},
        {"hsl(240deg 100% 50%)", "F{#0000FFFF}"},
        {"hsla(0, 0%, 100%, 0)", nullptr},
        {"cornflowerblue", "F{#6495EDFF}"},
        {"rgb(1, 2)", nullptr},
    };
    for (const auto& c : cases)
    {
        CNdbColor color;
        const bool read = ReadCssColor(QLatin1String(c.text), color);
        EXPECT_EQ(read, c.color != nullptr) << c.text;
        if (c.color)
            EXPECT_EQ(color.ToText(), QLatin1String(c.color)) << c.text;
    }
}
