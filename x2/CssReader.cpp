/*
 * Scanning helpers that each take a position in a CSS text and return where a token (comment,
 * CDO/CDC, string, escape, name, url, parenthesis) ends, appending decoded characters when asked.
 * Strings, names and url() decode their escapes through ReadCssEscape. The list and component
 * splitters step over quoted strings with CssStringEnd, so a comma or blank inside quotes splits
 * nothing. The helpers keep no state between calls; each returns a position no greater than the
 * text's size.
 */
#include "x2/CssReader.h"

#include "base/TextHelpers.h"

#include <algorithm>

namespace
{
// The five CSS white-space characters; the three line-break ones also end an unclosed string.
bool IsCssBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsCssLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}

qsizetype SkipCssBlanks(const QString& css, qsizetype at)
{
    while (at < css.size() && IsCssBlank(css.at(at)))
        ++at;
    return at;
}
} // namespace

// Digits count too, even at a name's start; callers such as ReplaceSelectorElementNames decide
// whether a run beginning with a digit is a name.
bool IsCssNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80;
}

qsizetype CssCommentEnd(const QString& css, qsizetype at)
{
    const qsizetype close = css.indexOf(QLatin1String("*/"), at + 2);
    return close < 0 ? css.size() : close + 2;
}

// The position must lie within the text, since sliced() is taken from it.
qsizetype CssCdoCdcEnd(const QString& css, qsizetype at)
{
    const QStringView rest = QStringView(css).sliced(at);
    if (rest.startsWith(QLatin1String("<!--")))
        return at + 4;
    if (rest.startsWith(QLatin1String("-->")))
        return at + 3;
    return at;
}

// The character at the position must be the quote; the same one, " or ', must close the string.
qsizetype CssStringEnd(const QString& css, qsizetype at, QString* text, bool* closed)
{
    const QChar quote = css.at(at);
    QString ignored;
    // Without a caller's text the decoded characters go to a throwaway string, so one loop serves
    // both uses.
    QString& out = text ? *text : ignored;
    qsizetype i = at + 1;
    while (i < css.size() && css.at(i) != quote && !IsCssLineBreak(css.at(i)))
    {
        if (css.at(i) != u'\\')
            out += css.at(i++);
        else if (i + 1 < css.size() && IsCssLineBreak(css.at(i + 1)))
            i = i + 2 < css.size() && css.at(i + 1) == u'\r' && css.at(i + 2) == u'\n' ? i + 3 : i + 2;
        else
            i = ReadCssEscape(css, i, out);
    }
    // An unclosed string stops before its line break or at the end of the text, so the break is
    // left for the caller to read.
    const bool ended = i < css.size() && css.at(i) == quote;
    if (closed)
        *closed = ended;
    return ended ? i + 1 : i;
}

// Up to six hex digits are read: p runs from at+1 while p - at stays at most 6. For example, "\41
// x" gives code 0x41, appends "A", consumes the blank and returns the position of "x".
qsizetype ReadCssEscape(const QString& css, qsizetype at, QString& out)
{
    const qsizetype size = css.size();
    if (at + 1 >= size)
    {
        out += u'\\';
        return size;
    }
    qsizetype p = at + 1;
    quint32 code = 0;
    while (p < size && p - at <= 6 && IsHexDigit(css[p]))
        code = code * 16 + quint32(HexDigitValue(css[p++]));
    // No hex digit follows, so the next character stands for itself: "\." appends ".".
    if (p == at + 1)
    {
        out += css[p];
        return p + 1;
    }
    // One character up to U+0020 after the digits belongs to the escape, so "\41 b" reads as "Ab",
    // not "A b".
    if (p < size && css[p].unicode() <= 0x20)
        ++p;
    // Zero, values beyond U+10FFFF and surrogate halves cannot stand in a text, so each gives
    // U+FFFD.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    {
        out += QChar(0xFFFD);
    }
    else
    {
        const char32_t character = code;
        out += QString::fromUcs4(&character, 1);
    }
    return p;
}

// Characters are appended to name, so the caller passes an empty string to get only this run.
qsizetype CssNameEnd(const QString& css, qsizetype at, QString& name)
{
    qsizetype i = at;
    while (i < css.size())
    {
        if (css.at(i) == u'\\')
            i = ReadCssEscape(css, i, name);
        else if (IsCssNameCharacter(css.at(i)))
            name += css.at(i++);
        else
            break;
    }
    return i;
}

// "url( a.png )" read from after "(" skips the first blank, collects "a.png", then accepts the
// blank because ")" follows; "url(a b)" fails there and yields an empty address.
qsizetype CssUrlEnd(const QString& css, qsizetype at, QString& address)
{
    qsizetype i = SkipCssBlanks(css, at);
    bool valid = true;
    if (i < css.size() && (css.at(i) == u'"' || css.at(i) == u'\''))
    {
        i = SkipCssBlanks(css, CssStringEnd(css, i, &address));
        // A quoted address may be followed only by blanks before ")".
        valid = i < css.size() && css.at(i) == u')';
    }
    else
    {
        while (i < css.size() && css.at(i) != u')')
        {
            const QChar c = css.at(i);
            if (IsCssBlank(c))
            {
                i = SkipCssBlanks(css, i);
                valid = valid && (i >= css.size() || css.at(i) == u')');
                continue;
            }
            if (c == u'"' || c == u'\'' || c == u'(' || c.unicode() < 0x20)
                valid = false;
            if (c == u'\\')
                i = ReadCssEscape(css, i, address);
            else
                address += css.at(i++);
        }
    }
    // A reader's bad url ends at the next ")" too.
    while (!valid && i < css.size() && css.at(i) != u')')
        ++i;
    // An invalid url leaves the address empty, whatever was collected before the fault.
    if (!valid)
        address.clear();
    // The result is past the ")", or the text's size when none came.
    return i < css.size() ? i + 1 : i;
}

// "a, 'b,c', f(x,y)" gives three items: "a", " 'b,c'" and " f(x,y)". An empty value gives one
// empty item, and a ")" without a matching "(" is ignored.
QStringList SplitCssCommaList(const QString& value)
{
    QStringList items;
    qsizetype from = 0;
    int depth = 0;
    for (qsizetype i = 0; i < value.size();)
    {
        const QChar c = value.at(i);
        if (c == u'"' || c == u'\'')
        {
            i = CssStringEnd(value, i);
            continue;
        }
        // The "\" and the character after it are both passed over, so "\," splits nothing.
        if (c == u'\\')
            ++i;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (c == u',' && depth == 0)
        {
            items.append(value.mid(from, i - from));
            from = i + 1;
        }
        ++i;
    }
    items.append(value.mid(from));
    return items;
}

// The character at open is expected to be "(", which raises the depth to 1; the match is the ")"
// that brings it back to 0.
qsizetype CssClosingParenthesis(const QString& css, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < css.size(); ++i)
    {
        if (css.at(i) == u'(')
            ++depth;
        else if (css.at(i) == u')' && --depth == 0)
            return i;
    }
    return -1;
}

// "bold 12px/1.4 'Trebuchet MS'" gives "bold" at 0, "12px/1.4" at 5 and "'Trebuchet MS'" at 14.
// The loop runs one step past the end, reading a blank there, so the last component is pushed too.
// Parts are split on any Unicode space, not only CSS blanks.
std::vector<CssComponent> CssComponents(const QString& value)
{
    std::vector<CssComponent> components;
    qsizetype start = -1;
    int depth = 0;
    for (qsizetype i = 0; i <= value.size();)
    {
        const QChar c = i < value.size() ? value.at(i) : QChar(u' ');
        if ((depth == 0 && c.isSpace()) || i == value.size())
        {
            if (start >= 0)
                components.push_back({start, value.mid(start, i - start)});
            start = -1;
            ++i;
            continue;
        }
        if (start < 0)
            start = i;
        if (c == u'"' || c == u'\'')
        {
            i = CssStringEnd(value, i);
            continue;
        }
        if (c == u'\\')
        {
            // An escaped character, a blank included, stays inside the component.
            i = std::min(i + 2, value.size());
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        ++i;
    }
    return components;
}
