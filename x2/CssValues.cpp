#include "x2/CssValues.h"

#include "base/TextHelpers.h"
#include "ndb/NdbColor.h"
#include "ndb/NdbFieldValue.h"
#include "x2/CssReader.h"

#include <QColor>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace ndb;

namespace
{
// Beyond this no length makes sense on a page; it also keeps the number finite.
constexpr double LargestLength = 1.0e6;

// One channel of rgb(): 0 to 255, or a percentage of it.
std::optional<int> RgbChannel(const QString& text)
{
    const bool percent = text.endsWith(u'%');
    bool ok = false;
    const double value = (percent ? text.chopped(1) : text).toDouble(&ok);
    const double channel = percent ? value * 255 / 100 : value;
    if (!ok || channel < 0 || channel > 255)
        return std::nullopt;
    return int(std::lround(channel));
}

// An alpha of 0 to 1, or a percentage.
double Alpha(const QString& text)
{
    return text.endsWith(u'%') ? text.chopped(1).toDouble() / 100 : text.toDouble();
}

// The colour of an rgb() or hsl() function's arguments, commas or blanks between them and "/"
// before the alpha.
std::optional<QColor> FunctionColor(const QString& function, const QString& arguments)
{
    const QStringList parts =
        arguments.split(QRegularExpression(QStringLiteral("[,/\\s]+")), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts.size() > 4)
        return std::nullopt;
    QColor color;
    if (function.startsWith(QLatin1String("rgb")))
    {
        const std::optional<int> red = RgbChannel(parts[0]);
        const std::optional<int> green = RgbChannel(parts[1]);
        const std::optional<int> blue = RgbChannel(parts[2]);
        if (!red || !green || !blue)
            return std::nullopt;
        color = QColor(*red, *green, *blue);
    }
    else
    {
        bool hueRead = false;
        bool saturationRead = false;
        bool lightnessRead = false;
        const double hue = QString(parts[0]).remove(QLatin1String("deg")).toDouble(&hueRead);
        const double saturation = QString(parts[1]).remove(u'%').toDouble(&saturationRead);
        const double lightness = QString(parts[2]).remove(u'%').toDouble(&lightnessRead);
        if (!hueRead || !saturationRead || !lightnessRead)
            return std::nullopt;
        color = QColor::fromHslF(float(std::fmod(std::fmod(hue, 360) + 360, 360) / 360),
                                 float(std::clamp(saturation, 0.0, 100.0) / 100),
                                 float(std::clamp(lightness, 0.0, 100.0) / 100));
    }
    if (parts.size() == 4)
        color.setAlphaF(float(std::clamp(Alpha(parts[3]), 0.0, 1.0)));
    return color;
}
// Custom properties that name each other stop resolving after this many steps.
constexpr int MaxVariableDepth = 8;

QChar AsciiLowerCharacter(QChar c)
{
    return IsAsciiLetter(c) ? QChar(c.unicode() | 0x20) : c;
}

// Where the word stands in the text at or after the start, in any ASCII letter case, as CSS
// reads its functions and units; -1 where it does not.
qsizetype IndexOfAscii(QStringView text, QLatin1String lowerWord, qsizetype from = 0)
{
    for (qsizetype at = std::max<qsizetype>(from, 0); at + lowerWord.size() <= text.size(); ++at)
    {
        qsizetype i = 0;
        while (i < lowerWord.size() && AsciiLowerCharacter(text[at + i]) == QLatin1Char(lowerWord[i]))
            ++i;
        if (i == lowerWord.size())
            return at;
    }
    return -1;
}

bool IsWordCharacter(QChar c)
{
    return IsAsciiLetterOrDigit(c) || c == u'_';
}

// The number that ends where the unit begins ("-1.5" of "-1.5rem"): its start, or none where
// the unit follows no number of its own ("x1rem", "1.2.3rem").
std::optional<qsizetype> NumberBefore(QStringView value, qsizetype unit)
{
    qsizetype start = unit;
    int dots = 0;
    while (start > 0 && (IsAsciiDigit(value[start - 1]) || value[start - 1] == u'.'))
        dots += value[--start] == u'.' ? 1 : 0;
    if (start == unit || dots > 1 || !IsAsciiDigit(value[unit - 1]))
        return std::nullopt;
    if (start > 0 && value[start - 1] == u'-')
        --start;
    if (start > 0 &&
        (IsWordCharacter(value[start - 1]) || value[start - 1] == u'.' || value[start - 1] == u'-'))
        return std::nullopt;
    return start;
}

bool ResolveVariablesFrom(QString& value, const QHash<QString, QString>& variables, int depth)
{
    if (depth > MaxVariableDepth)
        return false;
    for (qsizetype at = IndexOfAscii(value, QLatin1String("var(")); at >= 0;
         at = IndexOfAscii(value, QLatin1String("var("), at))
    {
        // A var() the end of the value leaves open runs to it.
        qsizetype close = CssClosingParenthesis(value, at + 3);
        if (close < 0)
            close = value.size();
        const QString inside = value.mid(at + 4, close - at - 4);
        const qsizetype comma = inside.indexOf(u',');
        const QString name = (comma < 0 ? inside : inside.left(comma)).trimmed();
        QString replacement;
        if (variables.contains(name))
            replacement = variables.value(name);
        else if (comma >= 0)
            replacement = inside.mid(comma + 1).trimmed();
        else
            return false;
        if (!ResolveVariablesFrom(replacement, variables, depth + 1))
            return false;
        value.replace(at, close + 1 - at, replacement);
        at += replacement.size();
    }
    return true;
}

} // namespace

QString CssPixelsText(double pixels)
{
    return QString::number(pixels, 'g', 6) + QLatin1String("px");
}

namespace
{

// Where the number at the start of the text ends, its sign and exponent included; the start when
// none stands there.
qsizetype NumberEnd(const QString& text)
{
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    const qsizetype digits = end;
    const auto digitsFrom = [&text](qsizetype at)
    {
        while (at < text.size() && (text[at].isDigit() || text[at] == u'.'))
            ++at;
        return at;
    };
    end = digitsFrom(end);
    if (end == digits)
        return 0;
    // CSS numbers may carry an exponent ("1e3px"); an "e" of a unit such as "em" does not count.
    if (end + 1 < text.size() && (text[end] == u'e' || text[end] == u'E'))
    {
        qsizetype exponent = end + 1;
        if (text[exponent] == u'-' || text[exponent] == u'+')
            ++exponent;
        if (exponent < text.size() && text[exponent].isDigit())
            end = digitsFrom(exponent);
    }
    return end;
}

} // namespace

bool ParseLengthText(const QString& text, float& number, int& unit)
{
    const QString trimmed = text.trimmed();
    const qsizetype end = NumberEnd(trimmed);
    bool ok = false;
    const double read = end > 0 ? QStringView(trimmed).left(end).toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(read))
        return false;
    const double value = std::clamp(read, -LargestLength, LargestLength);
    // The page shows lengths to three decimals; read so, a length reads back as it was written.
    number = float(std::round(value * 1000.0) / 1000.0);
    unit = CNdbFieldValue::ParseUnit(trimmed.mid(end));
    return true;
}

std::optional<CssLength> ReadCssLength(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype end = NumberEnd(trimmed);
    bool ok = false;
    const double value = end > 0 ? QStringView(trimmed).left(end).toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(value) || std::abs(value) > LargestLength)
        return std::nullopt;
    CssLength length{value, trimmed.mid(end).toLower()};
    const bool unitRead =
        std::all_of(length.unit.begin(), length.unit.end(), [](QChar c) { return IsAsciiLetter(c); });
    if (!unitRead && length.unit != QLatin1String("%"))
        return std::nullopt;
    return length;
}

std::optional<double> CssLengthPixels(const CssLength& length, const CssLengthBasis& basis)
{
    static const QHash<QString, double> absolute{{"px", 1},        {"pt", 96.0 / 72}, {"pc", 16},
                                                 {"in", 96},       {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
                                                 {"q", 96 / 101.6}};
    const double n = length.number;
    if (absolute.contains(length.unit))
        return n * absolute.value(length.unit);
    if (length.unit == QLatin1String("em"))
        return n * basis.fontPixels;
    if (length.unit == QLatin1String("rem"))
        return n * basis.rootFontPixels;
    // A browser's font has an x-height of about half its size.
    if (length.unit == QLatin1String("ex"))
        return n * basis.fontPixels / 2;
    if (length.unit == QLatin1String("%"))
        return basis.percentOf * n / 100;
    if (length.unit.isEmpty() && n == 0)
        return 0.0;
    return std::nullopt;
}

bool ResolveCssVariables(QString& value, const QHash<QString, QString>& variables)
{
    return ResolveVariablesFrom(value, variables, 0);
}

bool ResolveRootRelativeValue(QString& value, const QHash<QString, QString>& variables, double rootPixels)
{
    if (!ResolveCssVariables(value, variables))
        return false;
    qsizetype unit = IndexOfAscii(value, QLatin1String("rem"));
    if (unit < 0)
        return true;
    QString resolved;
    qsizetype last = 0;
    for (; unit >= 0; unit = IndexOfAscii(value, QLatin1String("rem"), unit + 3))
    {
        const std::optional<qsizetype> number = NumberBefore(value, unit);
        if (!number || *number < last || (unit + 3 < value.size() && IsWordCharacter(value[unit + 3])))
            continue;
        resolved += QStringView(value).mid(last, *number - last);
        resolved += CssPixelsText(QStringView(value).mid(*number, unit - *number).toDouble() * rootPixels);
        last = unit + 3;
    }
    resolved += QStringView(value).mid(last);
    value = resolved;
    return true;
}

bool ReadCssColor(const QString& text, CNdbColor& color)
{
    const QString trimmed = text.trimmed().toLower();
    static const QRegularExpression function(QStringLiteral("^(rgba?|hsla?)\\s*\\((.*)\\)$"));
    const QRegularExpressionMatch call = function.match(trimmed);
    std::optional<QColor> read;
    if (call.hasMatch())
        read = FunctionColor(call.captured(1), call.captured(2));
    else if (!trimmed.isEmpty() && trimmed != QLatin1String("transparent"))
        read = QColor::fromString(trimmed);
    // A colour fully transparent shows nothing: no colour.
    if (!read || !read->isValid() || read->alpha() == 0)
        return false;
    color = CNdbColor(quint8(read->red()), quint8(read->green()), quint8(read->blue()));
    return true;
}

bool ReadCssColor(const QString& text, const QHash<QString, QString>& variables, CNdbColor& color)
{
    QString value = text;
    return ResolveCssVariables(value, variables) && ReadCssColor(value, color);
}

bool UsesCssVariables(QStringView value)
{
    return IndexOfAscii(value, QLatin1String("var(")) >= 0;
}

bool UsesRootRelativeParts(QStringView value)
{
    return UsesCssVariables(value) || IndexOfAscii(value, QLatin1String("rem")) >= 0;
}
