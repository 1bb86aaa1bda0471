#include "x2/MediaQuery.h"

#include "x2/CssReader.h"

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
            end = CssClosingParenthesis(query, i);
            if (end < 0)
                return {};
            ++end;
        }
        else
        {
            while (end < query.size() && !query.at(end).isSpace() && query.at(end) != u'(')
                ++end;
        }
        tokens.append(query.mid(i, end - i).simplified());
        i = end;
    }
    return tokens;
}

// A query without its "not" or "only": a media type and conditions joined by "and", or
// conditions alone.
CX2MediaQuery ReadMediaQuery(const QString& text)
{
    CX2MediaQuery query;
    QStringList tokens = MediaTokens(text.trimmed().toLower());
    query.readable = !tokens.isEmpty();
    query.negated = !tokens.isEmpty() && tokens.first() == QLatin1String("not");
    query.only = !tokens.isEmpty() && tokens.first() == QLatin1String("only");
    if (query.negated || query.only)
        tokens.removeFirst();
    static const QStringList reserved{"and", "not", "only", "or"};
    bool needsAnd = false;
    if (!tokens.isEmpty() && !tokens.first().startsWith(u'('))
    {
        query.type = tokens.takeFirst();
        query.readable = query.readable && !reserved.contains(query.type);
        needsAnd = true;
    }
    else if (query.only || tokens.isEmpty())
        query.readable = false;
    for (qsizetype at = 0; at < tokens.size() && query.readable; ++at)
    {
        if (needsAnd && (tokens.at(at) != QLatin1String("and") || ++at == tokens.size()))
            query.readable = false;
        else if (!tokens.at(at).startsWith(u'('))
            query.readable = false;
        else
            query.conditions.append(tokens.at(at));
        needsAnd = true;
    }
    return query;
}

// Whether a query holds: a media type ("screen" and "all" hold, "print" and the others do not)
// and its conditions; "only" hides it from old browsers and changes nothing, "not" turns the
// whole query round. A query that cannot be read or judged does not hold.
bool MediaQueryHolds(const CX2MediaQuery& query, const MediaWindow& window)
{
    if (!query.readable)
        return false;
    bool holds =
        query.type.isEmpty() || query.type == QLatin1String("screen") || query.type == QLatin1String("all");
    for (const QString& condition : query.conditions)
    {
        const std::optional<bool> feature = MediaFeatureHolds(condition, window);
        if (!feature)
            return false;
        holds = holds && *feature;
    }
    return holds != query.negated;
}

// The comparison of a range that starts at the position ("<", "<=", ">", ">=", "="); empty for
// none.
QString RangeComparisonAt(const QString& text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c == u'=')
        return QStringLiteral("=");
    if (c != u'<' && c != u'>')
        return {};
    return text.mid(at, at + 1 < text.size() && text.at(at + 1) == u'=' ? 2 : 1);
}

// What the comparison says read from its other side: "a < b" is "b > a".
QString TurnedRound(QString comparison)
{
    if (comparison.startsWith(u'<'))
        comparison[0] = u'>';
    else if (comparison.startsWith(u'>'))
        comparison[0] = u'<';
    return comparison;
}

// A parenthesised group as it is read: where it opens, the operands of its own level and the
// comparisons between them; a group inside an operand ("calc(20em + 1px)", "(not (width <
// 40rem))") stands in it as written at its own level.
struct RangeGroup
{
    qsizetype open;
    QStringList operands{QString()};
    QStringList comparisons;
};

// Groups nested deeper than any page's media list are kept as written: turning them round costs
// a text's length at each level.
constexpr std::size_t DeepestRangeGroup = 16;

bool HasLess(const QStringList& comparisons)
{
    return std::any_of(comparisons.begin(), comparisons.end(),
                       [](const QString& comparison) { return comparison.startsWith(u'<'); });
}

// "(width < 40rem)" as "(40rem > width)", "(30em < width <= 60em)" as "(60em >= width > 30em)":
// the same range read from its other side. A group whose turned form still holds a "<" is no
// range a browser reads ("(a > b < c)"), and stays as it was.
QString WrittenGroup(const RangeGroup& group, const QString& asWritten)
{
    QString written = group.operands.first();
    if (!HasLess(group.comparisons))
    {
        for (qsizetype i = 0; i < group.comparisons.size(); ++i)
            written += group.comparisons.at(i) + group.operands.at(i + 1);
        return u'(' + written + u')';
    }
    QStringList turned;
    for (qsizetype i = group.comparisons.size() - 1; i >= 0; --i)
        turned.append(TurnedRound(group.comparisons.at(i)));
    const bool operandMissing =
        std::any_of(group.operands.begin(), group.operands.end(),
                    [](const QString& operand) { return operand.trimmed().isEmpty(); });
    if (operandMissing || HasLess(turned))
        return asWritten;
    written = group.operands.last().trimmed();
    for (qsizetype i = 0; i < turned.size(); ++i)
        written += u' ' + turned.at(i) + u' ' + group.operands.at(group.operands.size() - 2 - i).trimmed();
    return u'(' + written + u')';
}

} // namespace

QString WithGreaterComparisons(const QString& conditions)
{
    // The groups open are a stack of their own: a page's nesting does not grow the program's.
    std::vector<RangeGroup> open;
    qsizetype keptDeeper = 0;
    QString written;
    for (qsizetype at = 0; at < conditions.size();)
    {
        const QChar c = conditions.at(at);
        const QString comparison =
            open.empty() || keptDeeper > 0 ? QString() : RangeComparisonAt(conditions, at);
        if (c == u'(' && open.size() < DeepestRangeGroup && keptDeeper == 0)
            open.push_back({at});
        else if (c == u')' && !open.empty() && keptDeeper == 0)
        {
            const RangeGroup group = std::move(open.back());
            open.pop_back();
            const QString text = WrittenGroup(group, conditions.mid(group.open, at - group.open + 1));
            (open.empty() ? written : open.back().operands.last()) += text;
        }
        else if (!comparison.isEmpty())
        {
            open.back().comparisons.append(comparison);
            open.back().operands.append(QString());
            at += comparison.size();
            continue;
        }
        else
        {
            keptDeeper += c == u'(' ? 1 : c == u')' && keptDeeper > 0 ? -1 : 0;
            (open.empty() ? written : open.back().operands.last()) += c;
        }
        ++at;
    }
    // A group left open stays as written.
    return open.empty() ? written : written + conditions.mid(open.front().open);
}

std::vector<CX2MediaQuery> ReadMediaQueryList(const QString& list)
{
    std::vector<CX2MediaQuery> queries;
    if (list.trimmed().isEmpty())
        return queries;
    for (const QString& query : SplitCssCommaList(list))
        queries.push_back(ReadMediaQuery(query));
    return queries;
}

bool MediaQueriesHoldIn(const std::vector<CX2MediaQuery>& queries, const MediaWindow& window)
{
    return queries.empty() ||
           std::any_of(queries.begin(), queries.end(),
                       [&window](const CX2MediaQuery& query) { return MediaQueryHolds(query, window); });
}

bool MediaListHoldsIn(const QString& list, const MediaWindow& window)
{
    return MediaQueriesHoldIn(ReadMediaQueryList(list), window);
}

bool CX2MediaQuery::operator==(const CX2MediaQuery& other) const
{
    const auto withoutBlanks = [](const QStringList& conditions)
    {
        QStringList plain;
        for (const QString& condition : conditions)
            plain.append(QString(condition).remove(u' '));
        return plain;
    };
    return negated == other.negated && only == other.only && type == other.type &&
           readable == other.readable && withoutBlanks(conditions) == withoutBlanks(other.conditions);
}

std::optional<CX2MediaQuery> NegatedMediaQuery(const std::vector<CX2MediaQuery>& queries)
{
    if (queries.size() != 1 || !queries.front().readable)
        return std::nullopt;
    CX2MediaQuery negated = queries.front();
    negated.only = false;
    negated.negated = !queries.front().negated;
    // "not" stands only before a media type.
    if (negated.negated && negated.type.isEmpty())
        negated.type = QStringLiteral("all");
    return negated;
}

std::optional<QString> WriteMediaQueries(const std::vector<CX2MediaQuery>& queries)
{
    QStringList written;
    for (const CX2MediaQuery& query : queries)
    {
        if (!query.readable)
            return std::nullopt;
        QString text = query.negated ? QStringLiteral("not ")
                       : query.only  ? QStringLiteral("only ")
                                     : QString();
        text += query.type;
        if (!query.type.isEmpty() && !query.conditions.isEmpty())
            text += QLatin1String(" and ");
        written.append(text + WithGreaterComparisons(query.conditions.join(QLatin1String(" and "))));
    }
    return written.join(QLatin1String(", "));
}
