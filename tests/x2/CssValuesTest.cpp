#include "x2/CssValues.h"

#include "ndb/NdbColor.h"
#include "ndb/NdbFieldValue.h"

#include <gtest/gtest.h>

#include <optional>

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

// One reader of lengths: every unit a page writes, in pixels against its font, its root's font and
// what a percentage is of (here 10 px, 20 px and 200 px).
TEST(CssValues, ReadsLengthsInPixels)
{
    const struct
    {
        const char* text;
        std::optional<double> pixels;
    } cases[] = {
        {"12px", 12},
        {"12PX", 12},
        {" -1.5em ", -15},
        {"2rem", 40},
        {"50%", 100},
        {"12pt", 16},
        {"0.5in", 48},
        {"1pc", 16},
        {"2.54cm", 96},
        {"1e1px", 10},
        {"+3px", 3},
        {"0", 0},
        {"2ex", 10},
        {"12", std::nullopt},
        {"px", std::nullopt},
        {"1vw", std::nullopt},
        {"1.2.3px", std::nullopt},
        {"1e9px", std::nullopt},
        {"calc(1px)", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const std::optional<CssLength> length = ReadCssLength(QLatin1String(c.text));
        const std::optional<double> pixels = length ? CssLengthPixels(*length, {10, 20, 200}) : std::nullopt;
        ASSERT_EQ(pixels.has_value(), c.pixels.has_value()) << c.text;
        if (pixels)
            EXPECT_NEAR(*pixels, *c.pixels, 0.001) << c.text;
    }
}

// var() by the custom properties in force (their fallbacks, those naming each other) and rem in
// the root's font, resolved before a length or a colour is read.
TEST(CssValues, ResolvesVariablesAndRootRelativeLengths)
{
    const QHash<QString, QString> variables{
        {"--brand", "#C0FFEE"}, {"--gap", "var(--unit)"}, {"--unit", "0.5rem"}, {"--loop", "var(--loop)"}};
    const struct
    {
        const char* value;
        const char* resolved; // null: the declaration is dropped
    } cases[] = {
        {"var(--brand)", "#C0FFEE"},
        {"1px solid VAR(--brand)", "1px solid #C0FFEE"},
        {"var(--none, 2rem) 1REM", "20px 10px"},
        {"var(--gap)", "5px"},
        {"calc(100% - 1.5rem)", "calc(100% - 15px)"},
        {"prem 1remx x1rem", "prem 1remx x1rem"},
        {"var(--none)", nullptr},
        {"var(--loop)", nullptr},
    };
    for (const auto& c : cases)
    {
        QString value = QLatin1String(c.value);
        EXPECT_EQ(ResolveRootRelativeValue(value, variables, 10), c.resolved != nullptr) << c.value;
        if (c.resolved)
            EXPECT_EQ(value, QLatin1String(c.resolved)) << c.value;
    }
    CNdbColor color;
    ASSERT_TRUE(ReadCssColor(QStringLiteral("var(--brand)"), variables, color));
    EXPECT_EQ(color.ToText(), QStringLiteral("F{#C0FFEEFF}"));
    EXPECT_FALSE(ReadCssColor(QStringLiteral("var(--none)"), variables, color));
}
