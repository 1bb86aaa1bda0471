#include "x2/CssValues.h"

#include "ndb/NdbColor.h"
#include "ndb/NdbFieldValue.h"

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
} // namespace

bool ParseLengthText(const QString& text, float& number, int& unit)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    const qsizetype digits = end;
    const auto digitsFrom = [&trimmed](qsizetype at)
    {
        while (at < trimmed.size() && (trimmed[at].isDigit() || trimmed[at] == u'.'))
            ++at;
        return at;
    };
    end = digitsFrom(end);
    // CSS numbers may carry an exponent ("1e3px"); an "e" of a unit such as "em" does not count.
    if (end > digits && end + 1 < trimmed.size() && (trimmed[end] == u'e' || trimmed[end] == u'E'))
    {
        qsizetype exponent = end + 1;
        if (trimmed[exponent] == u'-' || trimmed[exponent] == u'+')
            ++exponent;
        if (exponent < trimmed.size() && trimmed[exponent].isDigit())
            end = digitsFrom(exponent);
    }
    bool ok = false;
    const double value = end > digits ? QStringView(trimmed).left(end).toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(value) || std::abs(value) > LargestLength)
        return false;
    // The page shows lengths to three decimals; read so, a length reads back as it was written.
    number = float(std::round(value * 1000.0) / 1000.0);
    unit = CNdbFieldValue::ParseUnit(trimmed.mid(end));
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
