/*
 * Checks NeedsEveryElementValue against a table of rows, each with a place, a declaration, the
 * answer expected and a label, so a failing row names itself.
 */
#include "webimport/EveryElementRule.h"

#include <gtest/gtest.h>

// An element takes the value of a rule for every element into its style only where a mail program
// without the head would show it otherwise.
TEST(EveryElementRule, AnElementTakesTheValueOnlyWhereItNeedsIt)
{
    // Each row pairs a place and a declaration with whether the element needs the value; for
    // example, margin 0 is needed on h2 but not on div, where only 4px is needed.
    const struct
    {
        const char* what;
        // Given by the tag alone or with trailing members; the family rows set a second value that
        // the labels call the parent's.
        EveryElementPlace place;
        const char* property;
        const char* value;
        // Two sized rows differ only in the tag, td true and table false, so the tag alone decides
        // between them.
        bool needed;
    } cases[] = {
        {"a heading's own margin", {"h2"}, "margin", "0", true},
        {"a cell's own padding", {"td"}, "padding-left", "0", true},
        {"a box without a margin of its own", {"div"}, "margin", "0", false},
        {"a box's margin given by the rule", {"div"}, "margin", "4px", true},
        {"the counted box of a sized element",
         {"td", std::nullopt, false, true},
         "box-sizing",
         "border-box",
         true},
        {"the counted box of an element without a size", {"tbody"}, "box-sizing", "border-box", false},
        {"a sized table, counted with its border already",
         {"table", std::nullopt, false, true},
         "box-sizing",
         "border-box",
         false},
        {"a family under the body", {"div", std::nullopt, true}, "font-family", "Tahoma", true},
        {"a family its parent already has", {"p", QStringLiteral("Tahoma")}, "font-family", "Tahoma", false},
        {"a family its parent has another of",
         {"p", QStringLiteral("Georgia")},
         "font-family",
         "Tahoma",
         true},
        {"a family a browser gives the element",
         {"code", QStringLiteral("Tahoma")},
         "font-family",
         "Tahoma",
         true},
        {"a link's colour", {"a", QStringLiteral("#333")}, "color", "#333", true},
        {"Outlook's own property", {"td"}, "mso-table-lspace", "0pt", false},
    };
    // Every row runs even after a failure, because EXPECT_EQ does not stop the test.
    for (const auto& c : cases)
        EXPECT_EQ(NeedsEveryElementValue(c.place, QLatin1String(c.property), QLatin1String(c.value)),
                  c.needed)
            << c.what;
}
