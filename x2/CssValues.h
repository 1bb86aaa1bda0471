#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace ndb
{
class CNdbColor;
} // namespace ndb

// A CSS length of an inline style ("12px", "-1.5em", "50%", "1e3px"): its number with fraction and
// its unit (NdbUnitNone for none). A number beyond any size a page can show (a million pixels)
// reads as that size, so that it never reaches a record; false for a text without a leading number.
bool ParseLengthText(const QString& text, float& number, int& unit);

// A colour as a style, a sheet or an attribute writes it: "#fec", "#ffeecc", a name ("red"),
// rgb() and rgba() of numbers or percentages, hsl() and hsla(); false for no colour, a transparent
// one or a text that is none.
bool ReadCssColor(const QString& text, ndb::CNdbColor& color);

// A length as CSS writes it ("12px", "-1.5e1em", "50%", "0"): its number and its unit in lower
// case (empty for a bare number). None for a text that is no length.
struct CssLength
{
    double number{0};
    QString unit;
};
std::optional<CssLength> ReadCssLength(const QString& text);

// What relative lengths count in: the element's font, the root's font and what a percentage is of.
struct CssLengthBasis
{
    double fontPixels{16};
    double rootFontPixels{16};
    double percentOf{16};
};
// The length in pixels (96 to the inch; "0" without a unit is 0); none for a unit of the window or
// one unknown, and for a bare number other than 0.
std::optional<double> CssLengthPixels(const CssLength& length, const CssLengthBasis& basis);

// The value with each var() replaced by the custom property it names, or its fallback; false when
// one names nothing and has none.
bool ResolveCssVariables(QString& value, const QHash<QString, QString>& variables);

// Whether the value holds a var() or a "rem", in any letter case.
bool UsesCssVariables(QStringView value);
bool UsesRootRelativeParts(QStringView value);

// Pixels as a length: "12px", "13.3333px" (six digits at most, "." whatever the locale).
QString CssPixelsText(double pixels);

// The value with each var() replaced by the custom property it names (or its fallback; custom
// properties naming each other, a few steps deep) and each "rem" turned into pixels of the root's
// font. False when a var() names nothing and has no fallback: a browser then drops the
// declaration.
bool ResolveRootRelativeValue(QString& value, const QHash<QString, QString>& variables, double rootPixels);

// A colour with its var() resolved first, as a browser reads "color:var(--brand)".
bool ReadCssColor(const QString& text, const QHash<QString, QString>& variables, ndb::CNdbColor& color);
