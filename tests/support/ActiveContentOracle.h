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
        return name == QLatin1String("mailto") || name == QLatin1String("tel");
    static const QRegularExpression image(QStringLiteral("^data:image/(png|gif|jpe?g|webp|bmp)[;,]"));
    return name == QLatin1String("cid") || image.match(address).hasMatch();
}

// CSS as a reader's tokenizer sees it: comments gone, escapes decoded, blanks gone.
inline QString CssAsRead(const QString& css)
{
    static const QRegularExpression comment(QStringLiteral("/\\*.*?(\\*/|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression escape(QStringLiteral("\\\\([0-9a-fA-F]{1,6})\\s?|\\\\(.)"));
    QString text = QString(css).remove(comment);
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();)
    {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).sliced(last, match.capturedStart() - last);
        out += match.captured(1).isEmpty() ? match.captured(2)
                                           : QString(QChar(char16_t(match.captured(1).toUInt(nullptr, 16))));
        last = match.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return Squeezed(out);
}

inline QString CssFinding(const QString& css)
{
    const QString read = CssAsRead(css);
    for (const char* word :
         {"expression(", "javascript:", "vbscript:", "behavior:", "-moz-binding", "@import"})
    {
        if (read.contains(QLatin1String(word)))
            return QLatin1String(word);
    }
    static const QRegularExpression url(QStringLiteral("url\\(['\"]?([^)'\"]*)"));
    for (QRegularExpressionMatchIterator it = url.globalMatch(read); it.hasNext();)
    {
        const QString address = it.next().captured(1);
        if (!IsSafeAddress(address, true))
            return QLatin1String("url(") + address;
    }
    return QString();
}

inline QStringList Findings(const QString& html);

inline void Inspect(const CX2Element& node, QStringList& findings)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const CX2Element& child = *node.GetChild(i);
        if (child.GetKind() == CX2Element::Text || child.GetKind() == CX2Element::Empty)
            continue;
        if (child.GetKind() == CX2Element::Comment)
        {
            // A word-processor mail program reads the markup of a conditional comment.
            static const QRegularExpression conditional(
                QStringLiteral("^\\[if [^\\]<>-]*\\]>(?:<!|(.*)<!\\[endif\\])$|^<!\\[endif\\]$"),
                QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpressionMatch match = conditional.match(child.GetText());
            if (match.hasMatch() && !child.GetText().contains(QLatin1String("--!>")) &&
                !match.captured(1).contains(QLatin1String("<!--")))
            {
                findings << Findings(match.captured(1));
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
        if (!IsAllowedContentElement(name))
            findings << QLatin1Char('<') + name + QLatin1Char('>');
        for (int a = 0; a < child.GetAttributeCount(); ++a)
        {
            const CX2Attribute& attribute = *child.GetAttribute(a);
            const QString attributeName = attribute.GetName().toLower();
            const QString value = attribute.GetValue();
            const QString where =
                name + QLatin1Char(' ') + attributeName + QLatin1String("=\"") + value + u'"';
            if (attributeName.startsWith(QLatin1String("on")) ||
                !IsAllowedContentAttribute(name, attributeName, QString()))
                findings << where;
            else if ((attributeName == QLatin1String("href") || attributeName == QLatin1String("cite") ||
                      attributeName == QLatin1String("usemap")) &&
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
        Inspect(child, findings);
    }
}

// What of the HTML would run or load as code; empty when nothing.
inline QStringList Findings(const QString& html)
{
    CX2Validator document;
    document.ParseHtml(html);
    QStringList findings;
    Inspect(document.GetRoot(), findings);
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
