#include "x2/MediaQuery.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace
{
// A length of a media feature in pixels, an em being the browser's default 16 px; none for
// other units.
std::optional<double> MediaLength(const QString& value)
{
    static const QRegularExpression length(QStringLiteral("^([0-9]*\\.?[0-9]+)(px|em|rem)?$"));
    const QRegularExpressionMatch match = length.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    if (unit.isEmpty())
        return number == 0 ? std::optional<double>(0) : std::nullopt;
    return unit == QLatin1String("px") ? number : number * 16;
}

// Whether "(width >= 40rem)" or "(30em < width <= 60em)" holds in the window; none for another
// feature or a value that cannot be judged.
std::optional<bool> WidthRangeHolds(const QString& inner, const MediaWindow& window)
{
    static const QRegularExpression range(QStringLiteral(
        "^\\s*(?:([^<>=\\s]+)\\s*([<>]=?|=)\\s*)?(width)\\s*(?:([<>]=?|=)\\s*([^<>=\\s]+))?\\s*$"));
    const QRegularExpressionMatch match = range.match(inner);
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(5).isEmpty()))
        return std::nullopt;
    const auto compare = [](double left, const QString& op, double right)
    {
        if (op == QLatin1String("<"))
            return left < right;
        if (op == QLatin1String("<="))
            return left <= right;
        if (op == QLatin1String(">"))
            return left > right;
        if (op == QLatin1String(">="))
            return left >= right;
        return left == right;
    };
    bool holds = true;
    if (!match.captured(1).isEmpty())
    {
        const std::optional<double> pixels = MediaLength(match.captured(1));
        if (!pixels)
            return std::nullopt;
        holds = compare(*pixels, match.captured(2), window.width);
    }
    if (!match.captured(5).isEmpty())
    {
        const std::optional<double> pixels = MediaLength(match.captured(5));
        if (!pixels)
            return std::nullopt;
        holds = holds && compare(window.width, match.captured(4), *pixels);
    }
    return holds;
}

// Whether "(min-width: 480px)" holds in the window; none for a feature or a value that cannot be
// judged. Of its screen only this is known: it is at least as wide as the window.
std::optional<bool> MediaFeatureHolds(const QString& condition, const MediaWindow& window)
{
    const QString inner = condition.mid(1, condition.size() - 2);
    const qsizetype colon = inner.indexOf(u':');
    if (colon < 0)
        return WidthRangeHolds(inner, window);
    const QString feature = inner.left(colon).trimmed();
    const QString value = inner.mid(colon + 1).trimmed();
    if (feature == QLatin1String("orientation") &&
        (value == QLatin1String("landscape") || value == QLatin1String("portrait")))
        return (value == QLatin1String("landscape")) == (window.width >= window.height);
    const std::optional<double> pixels = MediaLength(value);
    if (!pixels)
        return std::nullopt;
    if (feature == QLatin1String("min-width") || feature == QLatin1String("min-device-width"))
        return window.width >= *pixels;
    if (feature == QLatin1String("max-width"))
        return window.width <= *pixels;
    return std::nullopt;
}

// "only screen and (min-width:480px)" as words and parenthesised conditions; nothing for a
// condition left open.
QStringList MediaTokens(const QString& query)
{
    QStringList tokens;
    for (qsizetype i = 0; i < query.size();)
    {
        if (query.at(i).isSpace())
        {
            ++i;
            continue;
        }
        qsizetype end = i;
        if (query.at(i) == u'(')
        {
            end = query.indexOf(u')', i);
            if (end < 0)
                return {};
            ++end;
        }
        else
        {
            while (end < query.size() && !query.at(end).isSpace() && query.at(end) != u'(')
                ++end;
        }
        tokens.append(query.mid(i, end - i));
        i = end;
    }
    return tokens;
}

// Whether a query without its "not" or "only" holds: a media type ("screen" and "all" hold,
// "print" and the others do not) and conditions joined by "and", or conditions alone. None for a
// query that cannot be read or judged.
std::optional<bool> MediaConditionsHold(const QStringList& tokens, qsizetype at, bool typeRequired,
                                        const MediaWindow& window)
{
    bool holds = true;
    bool needsAnd = false;
    if (at < tokens.size() && !tokens.at(at).startsWith(u'('))
    {
        static const QStringList reserved{"and", "not", "only", "or"};
        if (reserved.contains(tokens.at(at)))
            return std::nullopt;
        holds = tokens.at(at) == QLatin1String("screen") || tokens.at(at) == QLatin1String("all");
        ++at;
        needsAnd = true;
    }
    else if (typeRequired || at == tokens.size())
        return std::nullopt;
    for (; at < tokens.size(); ++at)
    {
        if (needsAnd && (tokens.at(at) != QLatin1String("and") || ++at == tokens.size()))
            return std::nullopt;
        if (!tokens.at(at).startsWith(u'('))
            return std::nullopt;
        const std::optional<bool> feature = MediaFeatureHolds(tokens.at(at), window);
        if (!feature)
            return std::nullopt;
        holds = holds && *feature;
        needsAnd = true;
    }
    return holds;
}

// One query of a media list: "only" hides it from old browsers and changes nothing, "not" turns
// the whole query round. A query that cannot be judged does not hold.
bool MediaQueryHolds(const QString& query, const MediaWindow& window)
{
    const QStringList tokens = MediaTokens(query);
    if (tokens.isEmpty())
        return false;
    const bool negated = tokens.first() == QLatin1String("not");
    const bool only = tokens.first() == QLatin1String("only");
    const std::optional<bool> holds = MediaConditionsHold(tokens, negated || only ? 1 : 0, only, window);
    return holds.has_value() && *holds != negated;
}

} // namespace

bool MediaListHoldsIn(const QString& list, const MediaWindow& window)
{
    const QString text = list.trimmed().toLower();
    if (text.isEmpty())
        return true;
    const QStringList queries = text.split(u',');
    return std::any_of(queries.begin(), queries.end(),
                       [&window](const QString& query) { return MediaQueryHolds(query, window); });
}

std::optional<QString> NegatedMediaQuery(const QString& given)
{
    QString query = given.trimmed();
    if (query.isEmpty() || query.contains(u','))
        return std::nullopt;
    if (query.startsWith(QLatin1String("not ")))
        return query.mid(4).trimmed();
    if (query.startsWith(QLatin1String("only ")))
        query = query.mid(5).trimmed();
    if (query.startsWith(u'('))
        query.prepend(QLatin1String("all and "));
    return QLatin1String("not ") + query;
}
