/*
 * Keeps a fixed table that maps the CSS property names rules store by number to their ids, and
 * looks it up both ways. An unknown name gives 0, which no entry uses, so callers can read 0 as
 * "not stored by id". An unknown id gives "<unknown>". Both lookups scan the table from its start.
 * The name-to-id direction compares against the table's Latin-1 texts, while the id-to-name
 * direction hands out a QString built once per name, so repeated calls share one text each.
 */
#include "x2/CssProperties.h"

#include <array>

namespace
{
// One table row; ids are unique across the table, so each lookup stops at the first row that fits.
struct CssProperty
{
    int id;
    const char* name;
};

// Ids rise from row to row, but neither lookup depends on that order; the array size must equal
// the number of rows listed.
constexpr std::array<CssProperty, 65> Properties = {{
    {50, "background-repeat"},
    {51, "background-position"},
    {100, "font"},
    {101, "font-family"},
    {102, "font-style"},
    {103, "font-variant"},
    {104, "font-weight"},
    {105, "font-size"},
    {197, "background"},
    {198, "background-image"},
    {199, "background-color"},
    {200, "border"},
    {201, "border-left"},
    {202, "border-top"},
    {203, "border-right"},
    {204, "border-bottom"},
    {205, "border-width"},
    {206, "border-left-width"},
    {207, "border-top-width"},
    {208, "border-right-width"},
    {209, "border-bottom-width"},
    {210, "border-color"},
    {211, "border-left-color"},
    {212, "border-top-color"},
    {213, "border-right-color"},
    {214, "border-bottom-color"},
    {215, "border-style"},
    {216, "border-left-style"},
    {217, "border-top-style"},
    {218, "border-right-style"},
    {219, "border-bottom-style"},
    {220, "clear"},
    {221, "clip"},
    {222, "cursor"},
    {223, "display"},
    {224, "float"},
    {225, "width"},
    {226, "height"},
    {227, "left"},
    {228, "top"},
    {229, "right"},
    {230, "bottom"},
    {231, "margin"},
    {232, "margin-left"},
    {233, "margin-top"},
    {234, "margin-right"},
    {235, "margin-bottom"},
    {236, "overflow"},
    {237, "padding"},
    {238, "padding-left"},
    {239, "padding-top"},
    {240, "padding-right"},
    {241, "padding-bottom"},
    {242, "position"},
    {243, "vertical-align"},
    {244, "visibility"},
    {245, "z-index"},
    {300, "color"},
    {301, "direction"},
    {302, "letter-spacing"},
    {303, "line-height"},
    {304, "text-align"},
    {305, "text-decoration"},
    {306, "text-indent"},
    {307, "word-spacing"},
}};

// Each name as a text made once: declarations are stored and written by the thousand, and a
// copy of a shared text costs no allocation.
const std::array<QString, Properties.size()>& PropertyNames()
{
    // A function-local static is built on first use only, and C++ makes that first use
    // thread-safe; entry i of names is the name of Properties[i], which CssPropertyNameFromId
    // relies on.
    static const std::array<QString, Properties.size()> names = []
    {
        std::array<QString, Properties.size()> made;
        for (size_t i = 0; i < Properties.size(); ++i)
            made[i] = QString::fromLatin1(Properties[i].name);
        return made;
    }();
    return names;
}
} // namespace

int CssPropertyIdFromName(const QString& name)
{
    for (const CssProperty& property : Properties)
    {
        // The comparison is exact and case-sensitive, so "Margin" or " margin" gives 0 while
        // "margin" gives 231.
        if (name == QLatin1String(property.name))
            return property.id;
    }
    return 0;
}

QString CssPropertyNameFromId(int id)
{
    for (size_t i = 0; i < Properties.size(); ++i)
    {
        // The row index found here selects the shared text at the same index in PropertyNames().
        if (Properties[i].id == id)
            return PropertyNames()[i];
    }
    return QStringLiteral("<unknown>");
}
