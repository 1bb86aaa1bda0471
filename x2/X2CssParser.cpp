#include "x2/X2CssParser.h"

#include "x2/CssProperties.h"
#include "x2/CssReader.h"
#include "x2/CssSheetReader.h"
#include "x2/X2TextHelpers.h"

#include <QStringView>

#include <algorithm>
#include <optional>

namespace
{
// Where a value ends, and what it leaves open when it runs to the end of the text.
struct ValueEnd
{
    qsizetype position;
    QString closers;
};

// A ";" inside quotes or parentheses belongs to the value, as in url(data:image/png;base64,...)
// or a quoted font name; an unbalanced quote or parenthesis runs to the end of the text. So does
// the ";" of a character reference, as in a style attribute's &quot;Nunito Sans&quot;.
ValueEnd FindValueEnd(const QString& text, qsizetype from)
{
    QChar quote;
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&'))
        {
            const qsizetype end = CharacterReferenceEnd(text, i);
            i = end < 0 ? i : end - 1;
        }
        else if (c == QLatin1Char('"') || c == QLatin1Char('\''))
        {
            // A string a line break ends unclosed is over there, as in a browser; one the end of
            // the text cuts is left open.
            bool closed = false;
            const qsizetype end = CssStringEnd(text, i, nullptr, &closed);
            if (!closed && end >= text.size())
                quote = c;
            i = end - 1;
        }
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        else if (c == QLatin1Char(';') && depth == 0)
            return {i, QString()};
    }
    // A quote opens inside the parentheses, never around them: it closes first.
    QString closers = quote.isNull() ? QString() : QString(quote);
    closers += QString(depth, QLatin1Char(')'));
    return {text.size(), closers};
}

bool EndsInCutOffEscape(const QString& value)
{
    qsizetype backslashes = 0;
    while (backslashes < value.size() && value.at(value.size() - 1 - backslashes) == QLatin1Char('\\'))
        ++backslashes;
    return backslashes % 2 == 1;
}

// A value as it is written back: without its blanks at the ends, and without an escape that the
// end of the text cuts off. Such an escape escapes nothing (in a string a browser drops it);
// written back in front of a closer or a ";", it would escape that instead.
QString WrittenValue(const QString& text)
{
    QString value = text.trimmed();
    while (EndsInCutOffEscape(value))
        value = value.chopped(1).trimmed();
    return value;
}

// Takes a trailing "!important" (any letter case, blanks allowed after the "!") off the value, as
// the flag it is; one inside a string or parentheses the value leaves open, or after a "\\", is
// part of the value.
bool TakeImportant(QString& value)
{
    static const QLatin1String word("important");
    if (value.size() < word.size() + 1 || !value.endsWith(word, Qt::CaseInsensitive))
        return false;
    qsizetype bang = value.size() - word.size() - 1;
    while (bang >= 0 && value.at(bang).isSpace())
        --bang;
    if (bang < 0 || value.at(bang) != QLatin1Char('!'))
        return false;
    const QString before = value.left(bang);
    if (EndsInCutOffEscape(before) || !FindValueEnd(before, 0).closers.isEmpty())
        return false;
    value = before.trimmed();
    return true;
}

bool IsImportantIn(const CX2StyleSheet& rule, const CX2CssDeclaration& declaration)
{
    for (int i = 0; i < rule.GetDeclarationCount(); ++i)
    {
        const CX2CssDeclaration existing = rule.GetDeclaration(i);
        if (CX2StyleSheet::IsSameProperty(existing, declaration))
            return existing.important;
    }
    return false;
}

// The compound selectors of a selector: the runs between blanks, where a blank inside an attribute
// selector's brackets, a pseudo-class's parentheses or a string belongs to the run.
QStringList SelectorCompounds(const QString& selector)
{
    QStringList compounds;
    QString compound;
    int brackets = 0;
    for (qsizetype i = 0; i < selector.size();)
    {
        const QChar c = selector.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
        {
            const qsizetype end = CssStringEnd(selector, i);
            compound += QStringView(selector).sliced(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('('))
            ++brackets;
        else if ((c == QLatin1Char(']') || c == QLatin1Char(')')) && brackets > 0)
            --brackets;
        if (c.isSpace() && brackets == 0)
        {
            if (!compound.isEmpty())
                compounds.append(compound);
            compound.clear();
        }
        else
            compound += c;
        ++i;
    }
    if (!compound.isEmpty())
        compounds.append(compound);
    return compounds;
}

qsizetype SkipBlanks(const QString& text, qsizetype at)
{
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

// "data-block=hero", "href^='http' i": the text between an attribute selector's brackets.
CX2CssAttributeCondition ReadAttributeCondition(const QString& inner)
{
    static const QString operatorSigns = QStringLiteral("~|^$*");
    CX2CssAttributeCondition condition;
    qsizetype at = SkipBlanks(inner, 0);
    const qsizetype nameStart = at;
    while (at < inner.size() && !inner.at(at).isSpace() && inner.at(at) != QLatin1Char('=') &&
           !(operatorSigns.contains(inner.at(at)) && inner.mid(at + 1, 1) == QLatin1String("=")))
        ++at;
    condition.name = inner.mid(nameStart, at - nameStart).toLower();
    at = SkipBlanks(inner, at);
    if (inner.mid(at, 1) == QLatin1String("="))
        condition.op = QStringLiteral("=");
    else if (at < inner.size() && operatorSigns.contains(inner.at(at)) &&
             inner.mid(at + 1, 1) == QLatin1String("="))
        condition.op = inner.mid(at, 2);
    if (condition.op.isEmpty())
        return condition;
    at = SkipBlanks(inner, at + condition.op.size());
    if (at < inner.size() && (inner.at(at) == QLatin1Char('"') || inner.at(at) == QLatin1Char('\'')))
        at = CssStringEnd(inner, at, &condition.value);
    else
    {
        const qsizetype valueStart = at;
        while (at < inner.size() && !inner.at(at).isSpace())
            ++at;
        condition.value = inner.mid(valueStart, at - valueStart);
    }
    condition.ignoreCase =
        inner.mid(SkipBlanks(inner, at)).trimmed().compare(QLatin1String("i"), Qt::CaseInsensitive) == 0;
    return condition;
}

// Pseudo-classes nest no deeper than this: a deeper selector is unsupported, never a stack the
// reader runs out of.
constexpr int MaxPseudoClassDepth = 16;

bool ReadCompound(const QString& text, CX2CssSelectorPart& part, int depth = 0);

// The pseudo-classes the reader takes, by their names.
std::optional<CX2CssPseudoClass::Kind> PseudoClassKind(const QString& name)
{
    if (name == QLatin1String("is") || name == QLatin1String("matches") ||
        name == QLatin1String("-webkit-any"))
        return CX2CssPseudoClass::Is;
    if (name == QLatin1String("where"))
        return CX2CssPseudoClass::Where;
    if (name == QLatin1String("not"))
        return CX2CssPseudoClass::Not;
    return std::nullopt;
}

// ":is(.a, #b)" and its kin, from the position after the name to past the ")"; false for a list of
// selectors other than compound ones, or one nested too deep.
bool ReadPseudoClassList(const QString& text, qsizetype& at, CX2CssPseudoClass::Kind kind,
                         CX2CssSelectorPart& part, int depth)
{
    if (depth >= MaxPseudoClassDepth)
        return false;
    const qsizetype close = at < text.size() && text.at(at) == u'(' ? CssClosingParenthesis(text, at) : -1;
    if (close < 0)
        return false;
    CX2CssPseudoClass pseudo{kind, {}};
    for (const QString& item : SplitCssCommaList(text.mid(at + 1, close - at - 1)))
    {
        const QStringList compounds = SelectorCompounds(item.trimmed());
        CX2CssSelectorPart selector;
        if (compounds.size() != 1 || !ReadCompound(compounds.first(), selector, depth + 1))
            return false;
        pseudo.selectors.push_back(std::move(selector));
    }
    part.pseudoClasses.push_back(std::move(pseudo));
    at = close + 1;
    return true;
}

// One compound selector ("td.a#b[x]:not(.c)") into the part; false where it holds what the reader
// does not take: a combinator, a pseudo-element, a pseudo-class other than ":root", ":is()",
// ":where()" and ":not()", or two ids.
bool ReadCompound(const QString& text, CX2CssSelectorPart& part, int depth)
{
    qsizetype at = 0;
    QStringList classes;
    bool root = false;
    if (text.startsWith(u'*'))
    {
        part.element = QStringLiteral("*");
        at = 1;
    }
    else
        at = CssNameEnd(text, 0, part.element);
    // Element names are HTML's, in any letter case.
    part.element = part.element.toLower();
    while (at < text.size())
    {
        const QChar c = text.at(at);
        QString name;
        if (c == u'#' || c == u'.')
        {
            const qsizetype end = CssNameEnd(text, at + 1, name);
            if (name.isEmpty() || (c == u'#' && !part.id.isEmpty()))
                return false;
            if (c == u'#')
                part.id = name;
            else
                classes.append(name);
            at = end;
        }
        else if (c == u'[')
        {
            qsizetype end = at + 1;
            while (end < text.size() && text.at(end) != u']')
                end = text.at(end) == u'"' || text.at(end) == u'\'' ? CssStringEnd(text, end) : end + 1;
            part.attributes.push_back(ReadAttributeCondition(text.mid(at + 1, end - at - 1)));
            at = end + 1;
        }
        else if (c == u':' && text.mid(at + 1, 1) != QLatin1String(":"))
        {
            at = CssNameEnd(text, at + 1, name);
            name = name.toLower();
            const std::optional<CX2CssPseudoClass::Kind> kind = PseudoClassKind(name);
            if (kind && !ReadPseudoClassList(text, at, *kind, part, depth))
                return false;
            if (!kind && (name != QLatin1String("root") || (at < text.size() && text.at(at) == u'(')))
                return false;
            root = root || !kind;
        }
        else
            return false;
    }
    part.classes = classes;
    if (root)
    {
        if (!(part.element.isEmpty() || part.element == QLatin1String("*") ||
              part.element == QLatin1String("html")))
            return false;
        part.element = QStringLiteral(":root");
    }
    return true;
}
} // namespace

QString CX2CssParser::StripComments(const QString& text, const QString& open, const QString& close) const
{
    if (open.isEmpty() || close.isEmpty() || !text.contains(open))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();)
    {
        const QChar c = text.at(i);
        if (QStringView(text).sliced(i).startsWith(open))
        {
            // "/*/" opens a comment and does not close it: banners such as "/*//// RESET ////*/"
            // run to the next "*/".
            const qsizetype end = text.indexOf(close, i + open.size());
            if (end < 0)
                return result;
            i = end + close.size();
            continue;
        }
        // A comment's opening inside a string or after a "\" is text.
        qsizetype next = i + 1;
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            next = CssStringEnd(text, i);
        else if (c == QLatin1Char('\\'))
            next = std::min(i + 2, text.size());
        result += QStringView(text).sliced(i, next - i);
        i = next;
    }
    return result;
}

bool CX2CssParser::ParseStyleSheet(const QString& css, X2StyleSheetList& rules, QStringList* layerOrder) const
{
    if (css.size() > MaxStyleSheetLength)
        return false;
    CCssSheetReader(*this, StripComments(css, QStringLiteral("/*"), QStringLiteral("*/")), rules)
        .Read(layerOrder);
    return true;
}

void CX2CssParser::ParseDeclarations(const QString& text, CX2StyleSheet& rule) const
{
    qsizetype position = 0;
    while (position < text.size())
    {
        const qsizetype colon = text.indexOf(QLatin1Char(':'), position);
        if (colon < 0)
            return;
        // A piece without ":" before the name (as in "junk; color:red") is skipped, not glued
        // onto the name of the next declaration.
        QStringView name = QStringView(text).mid(position, colon - position);
        const qsizetype semicolon = name.lastIndexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            name = name.mid(semicolon + 1);
        const qsizetype valueEnd = FindValueEnd(text, colon + 1).position;
        // Property names are ASCII case-free; a custom property's name keeps its case, as in CSS.
        const QString written = name.trimmed().toString();
        const QString key = written.startsWith(QLatin1String("--")) ? written : written.toLower();
        // What the end of the value leaves open is closed, as CSS closes it at the end of the
        // text: written back in front of other declarations, the value must not swallow them.
        // The value is judged as written, without its blanks: a string that only the line break
        // after it ended is open once that break is trimmed.
        QString value = WrittenValue(text.mid(colon + 1, valueEnd - colon - 1));
        const bool important = TakeImportant(value);
        const CX2CssDeclaration declaration{CssPropertyIdFromName(key),
                                            value + FindValueEnd(value, 0).closers, key, important};
        // In one block an important declaration beats a later one of the same property that is not.
        if (!key.isEmpty() && (important || !IsImportantIn(rule, declaration)))
            rule.SetDeclaration(declaration);
        position = valueEnd + 1;
    }
}

bool CX2CssParser::IsKnownSelector(const QString& selector) const
{
    static const QStringList pseudoClasses{
        "active", "any-link", "checked", "default", "defined", "disabled", "empty", "enabled", "first",
        "first-child", "first-of-type", "focus", "focus-visible", "focus-within", "host", "hover", "in-range",
        "indeterminate", "invalid", "is", "lang", "last-child", "last-of-type", "left", "link", "not",
        "nth-child", "nth-last-child", "nth-last-of-type", "nth-of-type", "only-child", "only-of-type",
        "optional", "out-of-range", "placeholder-shown", "read-only", "read-write", "required", "right",
        "root", "scope", "target", "valid", "visited", "where", "-webkit-any", "autofill", "-webkit-autofill",
        "dir", "fullscreen", "modal", "popover-open", "user-invalid", "user-valid", "open", "closed", "state",
        "playing", "paused",
        // The pseudo-elements of CSS 2, which take one colon as well.
        "before", "after", "first-line", "first-letter"};
    static const QStringList pseudoElements{"after",
                                            "before",
                                            "first-letter",
                                            "first-line",
                                            "marker",
                                            "placeholder",
                                            "selection",
                                            "backdrop",
                                            "file-selector-button",
                                            "part",
                                            "slotted",
                                            "cue",
                                            "-webkit-scrollbar",
                                            "highlight",
                                            "view-transition"};
    if (selector.trimmed().isEmpty())
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < selector.size(); ++i)
    {
        const QChar c = selector.at(i);
        if (c == u'"' || c == u'\'')
        {
            i = CssStringEnd(selector, i) - 1;
            continue;
        }
        if (c == u'\\')
        {
            ++i;
            continue;
        }
        if (c == u'(' || c == u'[')
            ++depth;
        else if (c == u')' || c == u']')
            --depth;
        else if (c == u'{' || c == u'}' || c == u';' || depth < 0)
            return false;
        if (c != u':')
            continue;
        const bool element = selector.mid(i + 1, 1) == QLatin1String(":");
        QString name;
        i = CssNameEnd(selector, i + (element ? 2 : 1), name) - 1;
        if (!(element ? pseudoElements : pseudoClasses).contains(name.toLower()))
            return false;
        // The engine's ":nth-child()" counts among all children, not "of" a selector.
        const qsizetype close =
            selector.mid(i + 1, 1) == QLatin1String("(") ? CssClosingParenthesis(selector, i + 1) : -1;
        if (close > 0 && selector.mid(i + 2, close - i - 2).contains(QLatin1String(" of ")))
            return false;
    }
    return depth == 0;
}

bool CX2CssParser::ParseSelector(CX2StyleSheet& rule, const QString& selector) const
{
    bool supported = true;
    for (const QString& compound : SelectorCompounds(selector))
    {
        CX2CssSelectorPart part;
        supported = ReadCompound(compound, part) && supported;
        rule.AddSelectorPart(part);
    }
    rule.SetSelectorSupported(supported);
    return supported;
}
