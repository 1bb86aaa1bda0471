#pragma once

#include <QString>

namespace ndb
{
class CNdbColor;
} // namespace ndb

// A CSS length of an inline style ("12px", "-1.5em", "50%"): its number with fraction and its
// unit; false for a text without a leading number or with a number too large to be a length.
bool ParseLengthText(const QString& text, float& number, int& unit);

// A colour as a style, a sheet or an attribute writes it: "#fec", "#ffeecc", a name ("red"),
// rgb() and rgba() of numbers or percentages, hsl() and hsla(); false for no colour, a transparent
// one or a text that is none.
bool ReadCssColor(const QString& text, ndb::CNdbColor& color);
