#pragma once

#include "x2/ActiveContentFilter.h"
#include "x2/X2Validator.h"

#include <QRegularExpression>
#include <QStringList>

// A second, independent look at what the content filter let through: the output is parsed
// again and every element, attribute, address and style is judged with regular expressions
// rather than the filter's own scanners. Element and attribute names are held against the
// filter's allow-list (the list is the contract); addresses and CSS are decoded here anew. The
// tests and the fuzz targets both use it.
namespace ActiveContentOracle
{
// Character references decoded as a browser decodes them in an attribute, for the references
// that can spell a scheme or hide a separator.
inline QString DecodeReferences(const QString& text)
{
    static const QRegularExpression numeric(QStringLiteral("&#[xX]([0-9a-fA-F]+);?|&#([0-9]+);?"));
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = numeric.globalMatch(text); it.hasNext();)
    {
        const QRegularExpressionMatch match = it.next();
        const bool hex = !match.captured(1).isEmpty();
        QString digits = hex ? match.captured(1) : match.captured(2);
        digits.remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
        bool ok = digits.size() <= 8;
        const qulonglong code = ok ? digits.toULongLong(&ok, hex ? 16 : 10) : 0;
        out += QStringView(text).sliced(last, match.capturedStart() - last);
        out += (ok && code > 0 && code < 0xD800) ? QChar(char16_t(code)) : QChar(0xFFFD);
        last = match.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    const std::pair<const char*, const char*> named[] = {
        {"&colon;", ":"}, {"&Tab;", "\t"},  {"&NewLine;", "\n"}, {"&sol;", "/"},   {"&quest;", "?"},
        {"&num;", "#"},   {"&lpar;", "("},  {"&rpar;", ")"},     {"&bsol;", "\\"}, {"&lt;", "<"},
        {"&gt;", ">"},    {"&quot;", "\""}, {"&apos;", "'"},     {"&amp;", "&"}, // last: what it makes is not
                                                                                 // read again
    };
    for (const auto& [entity, character] : named)
        out.replace(QLatin1String(entity), QLatin1String(character));
    return out;
}

// Letters, digits and the few signs of a scheme, without anything a reader skips.
inline QString Squeezed(const QString& text)
{
    static const QRegularExpression skipped(QStringLiteral("[\\x00-\\x20\\x7f\\x{ad}\\x{200b}]"));
    return QString(text).remove(skipped).toLower();
}

inline bool IsSafeAddress(const QString& markupValue, bool picture)
{
    const QString address = Squeezed(DecodeReferences(markupValue));
    static const QRegularExpression scheme(QStringLiteral("^([a-z][a-z0-9+.\\-]*):"));
    const QRegularExpressionMatch match = scheme.match(address);
    if (!match.hasMatch())
    {
        static const QRegularExpression beforePath(QStringLiteral("^[^/?#]*[&:\\\\]"));
        return !beforePath.match(address).hasMatch();
    }
    const QString name = match.captured(1);
    if (name == QLatin1String("http") || name == QLatin1String("https"))
        return true;
    if (!picture)
        return name == QLatin1String("mailto") || name == QLatin1String("tel") ||
               name == QLatin1String("ftp");
    static const QRegularExpression image(QStringLiteral("^data:image/(png|gif|jpe?g|webp|bmp)[;,]"));
    return name == QLatin1String("cid") || image.match(address).hasMatch();
}

inline bool IsSkippedInCss(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x7f || c.unicode() == 0xad || c.unicode() == 0x200b;
}

// CSS as a reader's tokenizer sees it: comments gone, escapes decoded, blanks gone, lower case;
// beside each character whether it stands in a string token. A "/*" or a "url(" inside a string
// is text of the string, and a line break ends a string as it does in CSS.
struct CssReading
{
    QString text;
    QList<bool> inString;
};

inline CssReading ReadCss(const QString& css)
{
    CssReading read;
    const auto add = [&read](QChar c, bool quoted)
    {
        if (IsSkippedInCss(c))
            return;
        read.text += c.toLower();
        read.inString.append(quoted);
    };
    static const QRegularExpression hexEscape(
        QStringLiteral("\\\\([0-9a-fA-F]{1,6})(\\r\\n|[ \\t\\r\\n\\f])?"));
    QChar quote;
    const qsizetype size = css.size();
    for (qsizetype i = 0; i < size; ++i)
    {
        const QChar c = css[i];
        if (quote.isNull() && c == u'/' && i + 1 < size && css[i + 1] == u'*')
        {
            const qsizetype close = css.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                break;
            i = close + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < size)
        {
            const QRegularExpressionMatch hex = hexEscape.match(
                css, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (hex.hasMatch())
            {
                add(QChar(char16_t(hex.captured(1).toUInt(nullptr, 16))), !quote.isNull());
                i = hex.capturedEnd() - 1;
            }
            else
            {
                // An escaped line break inside a string continues it.
                if (quote.isNull() || css[i + 1] != u'\n')
                    add(css[i + 1], !quote.isNull());
                ++i;
            }
            continue;
        }
        if (!quote.isNull())
        {
            if (c == quote || c == u'\n' || c == u'\r' || c == u'\f')
                quote = QChar();
            add(c, true);
            continue;
        }
        if (c == u'"' || c == u'\'')
        {
            quote = c;
            add(c, true);
            continue;
        }
        add(c, false);
    }
    return read;
}

inline QString CssFinding(const QString& css)
{
    const CssReading read = ReadCss(css);
    for (const char* word :
         {"expression(", "javascript:", "vbscript:", "behavior:", "-moz-binding", "@import"})
    {
        if (read.text.contains(QLatin1String(word)))
            return QLatin1String(word);
    }
    static const QRegularExpression url(QStringLiteral("url\\(['\"]?([^)'\"]*)"));
    for (QRegularExpressionMatchIterator it = url.globalMatch(read.text); it.hasNext();)
    {
        const QRegularExpressionMatch match = it.next();
        if (read.inString.at(match.capturedStart()))
            continue;
        const QString address = match.captured(1);
        if (!IsSafeAddress(address, true))
            return QLatin1String("url(") + address;
    }
    return QString();
}

inline QStringList Findings(const QString& html, bool conditionalMarkup = false);

// In the markup of a conditional comment Outlook's own elements are allowed too.
inline void Inspect(const CX2Element& node, QStringList& findings, bool conditionalMarkup)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const CX2Element& child = *node.GetChild(i);
        if (child.GetKind() == CX2Element::Text || child.GetKind() == CX2Element::Empty)
            continue;
        if (child.GetKind() == CX2Element::Comment)
        {
            // A word-processor mail program reads the markup of a conditional comment, whatever
            // the case of its "if" and "endif".
            static const QRegularExpression conditional(
                QStringLiteral("^\\[if [^\\]<>-]*\\]>(?:<!|(.*)<!\\[endif\\])$|^<!\\[endif\\]$"),
                QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = conditional.match(child.GetText());
            if (match.hasMatch() && !child.GetText().contains(QLatin1String("--!>")) &&
                !match.captured(1).contains(QLatin1String("<!--")))
            {
                findings << Findings(match.captured(1), true);
                continue;
            }
        }
        if (child.GetKind() != CX2Element::Element)
        {
            findings
                << QStringLiteral("node of kind %1: %2").arg(child.GetKind()).arg(child.GetText().left(40));
            continue;
        }
        const QString name = child.GetName();
        const bool office = conditionalMarkup && IsAllowedOfficeElement(name);
        if (!IsAllowedContentElement(name) && !office)
            findings << QLatin1Char('<') + name + QLatin1Char('>');
        for (int a = 0; a < child.GetAttributeCount(); ++a)
        {
            const CX2Attribute& attribute = *child.GetAttribute(a);
            const QString attributeName = attribute.GetName().toLower();
            const QString value = attribute.GetValue();
            const QString where =
                name + QLatin1Char(' ') + attributeName + QLatin1String("=\"") + value + u'"';
            const bool allowed = office ? IsAllowedOfficeAttribute(attributeName, QString())
                                        : IsAllowedContentAttribute(name, attributeName, QString());
            if ((attributeName.startsWith(QLatin1String("on")) && attributeName != QLatin1String("on")) ||
                !allowed)
                findings << where;
            else if ((attributeName == QLatin1String("href") || attributeName == QLatin1String("o:href") ||
                      attributeName == QLatin1String("cite") || attributeName == QLatin1String("usemap")) &&
                     !IsSafeAddress(value, false))
                findings << where;
            else if ((attributeName == QLatin1String("src") ||
                      attributeName == QLatin1String("background")) &&
                     !IsSafeAddress(value, true))
                findings << where;
            else if (attributeName == QLatin1String("style") &&
                     !CssFinding(DecodeReferences(value)).isEmpty())
                findings << where;
        }
        if (name == QLatin1String("style"))
        {
            QString css;
            child.AppendInnerText(css);
            css.remove(QLatin1String("<!--")).remove(QLatin1String("-->"));
            if (css.contains(u'<'))
                findings << QStringLiteral("style element holding \"<\"");
            else if (const QString found = CssFinding(css); !found.isEmpty())
                findings << QStringLiteral("style element: ") + found;
            continue;
        }
        Inspect(child, findings, conditionalMarkup);
    }
}

// What of the HTML would run or load as code; empty when nothing.
inline QStringList Findings(const QString& html, bool conditionalMarkup)
{
    CX2Validator document;
    document.ParseHtml(html);
    QStringList findings;
    Inspect(document.GetRoot(), findings, conditionalMarkup);
    return findings;
}

// The body of a whole page: its head is the program's own.
inline QString BodyOf(const QString& page)
{
    const qsizetype open = page.indexOf(QLatin1String("<body"));
    const qsizetype start = open < 0 ? 0 : page.indexOf(u'>', open) + 1;
    const qsizetype end = page.lastIndexOf(QLatin1String("</body>"));
    return page.mid(start, end < start ? -1 : end - start);
}
} // namespace ActiveContentOracle
