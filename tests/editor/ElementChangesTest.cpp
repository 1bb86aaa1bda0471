#include "editor/ElementChanges.h"
#include "ndb/NdbColor.h"

#include <gtest/gtest.h>

using namespace ndb;

namespace
{
using Kind = ElementChange::Kind;

ElementChange Style(const char* name, const char* value = "")
{
    return {Kind::Style, QLatin1String(name), QLatin1String(value)};
}
ElementChange Attribute(const char* name, const char* value = "")
{
    return {Kind::Attribute, QLatin1String(name), QLatin1String(value)};
}
ElementChange Pair(const char* name, const char* value = "")
{
    return {Kind::Pair, QLatin1String(name), QLatin1String(value)};
}
} // namespace

// Only the properties that differ between what a dialog showed and what it confirmed are
// written, each with every attribute, declaration and pair that shows it.
TEST(ElementChanges, OnlyChangedPropertiesAreWrittenWhole)
{
    const ElementChanges shown = {
        Attribute("width"),
        Style("width", "30em"),
        Attribute("bgcolor"),
        Pair("background-color", "F{#FFEECCFF}"),
        Style("background-color", "#ffeecc"),
        Attribute("cellpadding", "0"),
        Style("padding-top", "0px"),
        Style("padding-left", "6.25%"),
    };
    const struct
    {
        const char* what;
        ElementChanges confirmed;
        ElementChanges written;
    } cases[] = {
        {"untouched", shown, {}},
        {"width typed",
         {Attribute("width"), Style("width", "600px"), Attribute("bgcolor"),
          Pair("background-color", "F{#FFEECCFF}"), Style("background-color", "#ffeecc"),
          Attribute("cellpadding", "0"), Style("padding-top", "0px"), Style("padding-left", "6.25%")},
         {Attribute("width"), Style("width", "600px")}},
        // The colour's attribute goes with it, or the old colour would still show.
        {"colour taken away",
         {Attribute("width"), Style("width", "30em"), Attribute("bgcolor"), Pair("background-color"),
          Style("background-color"), Attribute("cellpadding", "0"), Style("padding-top", "0px"),
          Style("padding-left", "6.25%")},
         {Attribute("bgcolor"), Pair("background-color"), Style("background-color")}},
        // A side the confirmed record no longer has goes from the element.
        {"side dropped",
         {Attribute("width"), Style("width", "30em"), Attribute("bgcolor"),
          Pair("background-color", "F{#FFEECCFF}"), Style("background-color", "#ffeecc"),
          Attribute("cellpadding", "0"), Style("padding-top", "0px")},
         {Style("padding-left")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangesBetween(shown, c.confirmed), c.written) << c.what;
}
