/*
 * Answers whether an @supports condition holds by reading it with a small recursive reader: Whole
 * takes a condition, Condition takes "not" or a chain of parenthesised parts joined by "and" or
 * "or", and InParens takes a nested condition, a selector() function or one declaration. Each step
 * moves one shared position through the text and answers none for text it cannot read, which
 * reaches the caller as false. A declaration holds when the engine knows its property and, for the
 * properties listed here, the lowercased value is one of their keywords.
 */
#include "x2/SupportsCondition.h"

#include "x2/CssProperties.h"
#include "x2/CssReader.h"
#include "x2/X2CssParser.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

namespace
{
// The keywords that the engine takes for a property whose values are keywords alone; any property
// takes the keywords of every property.
bool KeywordFits(const QString& property, const QString& value)
{
    static const QHash<QString, QSet<QString>> keywords{
        {"display",
         {"none",
          "block",
          "inline",
          "inline-block",
          "flex",
          "inline-flex",
          "grid",
          "inline-grid",
          "flow-root",
          "contents",
          "list-item",
          "table",
          "inline-table",
          "table-row",
          "table-cell",
          "table-caption",
          "table-column",
          "table-column-group",
          "table-header-group",
          "table-footer-group",
          "table-row-group",
          "-webkit-box",
          "-webkit-inline-box",
          "math"}},
        {"position", {"static", "relative", "absolute", "fixed", "sticky", "-webkit-sticky"}},
        {"float", {"none", "left", "right"}},
        {"clear", {"none", "left", "right", "both"}},
        {"visibility", {"visible", "hidden", "collapse"}},
        {"box-sizing", {"content-box", "border-box"}}};
    // The global keywords, taken by every property in the table as well.
    static const QSet<QString> everyProperty{"inherit", "initial", "unset", "revert", "revert-layer"};
    const auto found = keywords.find(property);
    // A property missing from the table takes any value, so "(color:anything)" holds whenever the
    // engine knows color.
    return found == keywords.end() || found->contains(value) || everyProperty.contains(value);
}

// Whether the engine takes the declaration: a property it knows (a custom property always) with a
// value.
bool DeclarationSupported(const QString& name, const QString& value)
{
    // Custom property names keep their case; every other name compares in lower case.
    const QString property = name.startsWith(QLatin1String("--")) ? name : name.toLower();
    if (value.isEmpty())
        return false;
    if (property.startsWith(QLatin1String("--")))
        return true;
    return IsEngineCssProperty(property) && KeywordFits(property, value.toLower());
}

// A recursive reader of the condition's grammar; each step answers none for text it cannot read.
class CConditionReader
{
public:
    explicit CConditionReader(const QString& text) : m_text(text) {}

    std::optional<bool> Whole()
    {
        const std::optional<bool> holds = Condition();
        SkipBlanks();
        // Text left after the condition, such as "(a:1) x", makes the whole unreadable rather than
        // false.
        return m_at == m_text.size() ? holds : std::nullopt;
    }

private:
    // "not" <in parens>, or <in parens> joined by one kind of "and" or "or".
    std::optional<bool> Condition()
    {
        // After "not" only one part follows; "not (a:1) and (b:2)" leaves text behind, which Whole
        // then refuses.
        if (TakeWord(QStringLiteral("not")))
        {
            const std::optional<bool> inner = InParens();
            return inner ? std::optional<bool>(!*inner) : std::nullopt;
        }
        std::optional<bool> holds = InParens();
        QString joiner;
        while (holds)
        {
            const qsizetype before = m_at;
            QString word;
            if (TakeWord(QStringLiteral("and")))
                word = QStringLiteral("and");
            else if (TakeWord(QStringLiteral("or")))
                word = QStringLiteral("or");
            else
            {
                // A failed TakeWord has already skipped the blanks; going back leaves them for
                // Whole to skip.
                m_at = before;
                break;
            }
            // Mixing joiners without parentheses, as in "(a:1) and (b:2) or (c:3)", is unreadable,
            // as CSS has it.
            if (!joiner.isEmpty() && joiner != word)
                return std::nullopt;
            joiner = word;
            const std::optional<bool> next = InParens();
            if (!next)
                return std::nullopt;
            holds = word == QLatin1String("and") ? *holds && *next : *holds || *next;
        }
        return holds;
    }

    // "(" condition ")", "(" declaration ")" or a function such as selector(...).
    std::optional<bool> InParens()
    {
        SkipBlanks();
        const qsizetype start = m_at;
        while (m_at < m_text.size() && (m_text.at(m_at).isLetterOrNumber() || m_text.at(m_at) == u'-'))
            ++m_at;
        const QString function = m_text.mid(start, m_at - start).toLower();
        // A bare word with no "(" after it cannot be read here.
        if (m_at >= m_text.size() || m_text.at(m_at) != u'(')
            return std::nullopt;
        const qsizetype close = CssClosingParenthesis(m_text, m_at);
        if (close < 0)
            return std::nullopt;
        const QString inner = m_text.mid(m_at + 1, close - m_at - 1).trimmed();
        m_at = close + 1;
        // A function other than selector() is read but never holds, so "foo(x)" is false rather
        // than unreadable.
        if (!function.isEmpty())
            return function == QLatin1String("selector") && CX2CssParser().IsKnownSelector(inner);
        // An inner text that does not read as a condition falls back to a declaration, so
        // "(not-a-prop:1)" is read as the property "not-a-prop".
        if (inner.startsWith(u'(') || inner.startsWith(QLatin1String("not"), Qt::CaseInsensitive))
        {
            const std::optional<bool> nested = CConditionReader(inner).Whole();
            if (nested)
                return nested;
        }
        const qsizetype colon = inner.indexOf(u':');
        // A colon at the start gives no property name, and text without a colon is no declaration.
        if (colon <= 0)
            return std::nullopt;
        return DeclarationSupported(inner.left(colon).trimmed(), inner.mid(colon + 1).trimmed());
    }

    bool TakeWord(const QString& word)
    {
        SkipBlanks();
        const qsizetype end = m_at + word.size();
        // The word must be followed by a blank or "(" before the text ends, so "nothing" is not
        // "not" and a trailing "and" with nothing after it is not taken.
        if (m_text.mid(m_at, word.size()).compare(word, Qt::CaseInsensitive) != 0 || end >= m_text.size() ||
            !(m_text.at(end).isSpace() || m_text.at(end) == u'('))
            return false;
        m_at = end;
        return true;
    }

    void SkipBlanks()
    {
        while (m_at < m_text.size() && m_text.at(m_at).isSpace())
            ++m_at;
    }

    const QString m_text;
    // Index of the next character to read; every step moves it forward, and only the joiner loop
    // moves it back.
    qsizetype m_at{0};
};
} // namespace

bool SupportsConditionHolds(const QString& condition)
{
    // Trimming first lets a condition with leading or trailing blanks read as a whole.
    return CConditionReader(condition.trimmed()).Whole().value_or(false);
}
