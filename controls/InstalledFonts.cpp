#include "controls/InstalledFonts.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

namespace
{
int DesignUnits(qreal value)
{
    return std::clamp(int(std::lround(value)), 0, 65535);
}

// Qt names a family that more than one foundry makes "C059 [UKWN]", "C059 [urw]". A page and a
// reader's system know only the family name, and the font matcher finds a face by it alone.
QString WithoutFoundry(const QString& listed)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\[\\]]*\\]$"));
    return QString(listed).remove(foundry);
}

// Qt lists fontconfig's aliases among the families. No reader's system has a font of that name,
// and a page names them by their generic families.
QString CssFamilyName(const QString& family)
{
    static const std::pair<const char*, const char*> aliases[] = {
        {"Sans Serif", "sans-serif"}, {"Serif", "serif"}, {"Monospace", "monospace"}};
    for (const auto& [alias, generic] : aliases)
    {
        if (family == QLatin1String(alias))
            return QLatin1String(generic);
    }
    return family;
}

FontFamilyEntry ReadFamily(const QString& family)
{
    FontFamilyEntry entry{family, 0, 0};
    QFont font(family);
    font.setStyleName(QString());
    QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid())
    {
        // At a pixel size of one em unit the metrics read in design units.
        raw.setPixelSize(raw.unitsPerEm());
        entry.cellAscent = DesignUnits(raw.ascent());
        entry.cellDescent = DesignUnits(raw.descent());
    }
    return entry;
}
} // namespace

std::vector<FontFamilyEntry> OrderFontFamilies(const std::vector<FontFamilyEntry>& families)
{
    std::map<QString, FontFamilyEntry> byName;
    for (const FontFamilyEntry& family : families)
        byName[family.name] = family;
    std::vector<FontFamilyEntry> ordered;
    ordered.reserve(byName.size());
    for (const auto& [name, entry] : byName)
        ordered.push_back(entry);
    return ordered;
}

bool GetInstalledFontFamilies(std::vector<FontFamilyEntry>& list)
{
    list.clear();
    const QStringList names = QFontDatabase::families();
    if (names.isEmpty())
        return false;
    std::vector<FontFamilyEntry> families;
    families.reserve(std::size_t(names.size()));
    for (const QString& name : names)
    {
        families.push_back(ReadFamily(WithoutFoundry(name)));
        families.back().name = CssFamilyName(families.back().name);
    }
    list = OrderFontFamilies(families);
    return true;
}
