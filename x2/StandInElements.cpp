#include "x2/StandInElements.h"

#include "x2/X2CssParser.h"
#include "x2/X2Element.h"
#include "x2/X2HtmlParser.h"
#include "x2/X2StyleSheet.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace
{
// Elements a browser lays out as blocks: given way to without a block of their own, the words at
// their edges would run into their neighbours'.
bool IsBlockElement(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("address"),    QStringLiteral("article"),    QStringLiteral("aside"),
        QStringLiteral("blockquote"), QStringLiteral("caption"),    QStringLiteral("center"),
        QStringLiteral("dd"),         QStringLiteral("details"),    QStringLiteral("dir"),
        QStringLiteral("div"),        QStringLiteral("dl"),         QStringLiteral("dt"),
        QStringLiteral("fieldset"),   QStringLiteral("figcaption"), QStringLiteral("figure"),
        QStringLiteral("footer"),     QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"),         QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"),         QStringLiteral("header"),     QStringLiteral("hgroup"),
        QStringLiteral("hr"),         QStringLiteral("table"),      QStringLiteral("form"),
        QStringLiteral("legend"),     QStringLiteral("li"),         QStringLiteral("listing"),
        QStringLiteral("main"),       QStringLiteral("menu"),       QStringLiteral("nav"),
        QStringLiteral("ol"),         QStringLiteral("p"),          QStringLiteral("pre"),
        QStringLiteral("section"),    QStringLiteral("summary"),    QStringLiteral("ul"),
    };
    return names.contains(name);
}

// Whether a block holds text or inline elements of its own, whose words would otherwise run
// into its neighbours'. A block of blocks gives way to them as it is.
bool HoldsInlineContent(const CX2Element& block)
{
    for (int i = 0; i < block.GetChildCount(); ++i)
    {
        const CX2Element& child = *block.GetChild(i);
        if (child.GetKind() == CX2Element::Text && !child.GetText().trimmed().isEmpty())
            return true;
        // Pictures and breaks hold no words.
        if (child.GetKind() == CX2Element::Element && !IsBlockElement(child.GetName()) &&
            !CX2HtmlParser::IsVoidElement(child.GetName()))
            return true;
    }
    return false;
}

} // namespace

QString ImpliedLook(const QString& name)
{
    static const QHash<QString, QString> styles = {
        {QStringLiteral("u"), QStringLiteral("text-decoration:underline")},
        {QStringLiteral("ins"), QStringLiteral("text-decoration:underline")},
        {QStringLiteral("s"), QStringLiteral("text-decoration:line-through")},
        {QStringLiteral("strike"), QStringLiteral("text-decoration:line-through")},
        {QStringLiteral("del"), QStringLiteral("text-decoration:line-through")},
        {QStringLiteral("sup"), QStringLiteral("vertical-align:super;font-size:smaller")},
        {QStringLiteral("sub"), QStringLiteral("vertical-align:sub;font-size:smaller")},
        {QStringLiteral("small"), QStringLiteral("font-size:smaller")},
        {QStringLiteral("big"), QStringLiteral("font-size:larger")},
        {QStringLiteral("mark"), QStringLiteral("background-color:yellow")},
        {QStringLiteral("code"), QStringLiteral("font-family:monospace")},
        {QStringLiteral("kbd"), QStringLiteral("font-family:monospace")},
        {QStringLiteral("samp"), QStringLiteral("font-family:monospace")},
        {QStringLiteral("tt"), QStringLiteral("font-family:monospace")},
        {QStringLiteral("cite"), QStringLiteral("font-style:italic")},
        {QStringLiteral("dfn"), QStringLiteral("font-style:italic")},
        {QStringLiteral("var"), QStringLiteral("font-style:italic")},
        {QStringLiteral("address"), QStringLiteral("font-style:italic")},
        {QStringLiteral("pre"), QStringLiteral("white-space:pre;font-family:monospace")},
        {QStringLiteral("listing"), QStringLiteral("white-space:pre;font-family:monospace")},
        {QStringLiteral("blockquote"), QStringLiteral("margin:1em 40px")},
        {QStringLiteral("th"), QStringLiteral("font-weight:bold;text-align:center")},
        {QStringLiteral("center"), QStringLiteral("text-align:center")},
        {QStringLiteral("h1"), QStringLiteral("font-size:2em;font-weight:bold;margin:0.67em 0")},
        {QStringLiteral("h2"), QStringLiteral("font-size:1.5em;font-weight:bold;margin:0.83em 0")},
        {QStringLiteral("h3"), QStringLiteral("font-size:1.17em;font-weight:bold;margin:1em 0")},
        {QStringLiteral("h4"), QStringLiteral("font-size:1em;font-weight:bold;margin:1.33em 0")},
        {QStringLiteral("h5"), QStringLiteral("font-size:0.83em;font-weight:bold;margin:1.67em 0")},
        {QStringLiteral("h6"), QStringLiteral("font-size:0.67em;font-weight:bold;margin:2.33em 0")},
    };
    return styles.value(name);
}

namespace
{

// A font element's size as a browser reads it: 1 to 7, or 3 plus or minus a number ("+1", "-2"),
// held within 1 to 7; the digits after a sign or blanks count, whatever follows them. Sizes 1 to 6
// are CSS's size names; 7 has no name older mail programs know.
QString FontSize(const QString& size)
{
    static const QStringList sizes = {QStringLiteral("x-small"), QStringLiteral("small"),
                                      QStringLiteral("medium"),  QStringLiteral("large"),
                                      QStringLiteral("x-large"), QStringLiteral("xx-large"),
                                      QStringLiteral("48px")};
    static const QRegularExpression legacy(QStringLiteral("^\\s*([+-]?)([0-9]+)"));
    const QRegularExpressionMatch match = legacy.match(size);
    if (!match.hasMatch())
        return QString();
    // A long run of digits is beyond 7 whatever its value.
    const QString digits = match.captured(2);
    const int number = digits.size() > 2 ? 100 : digits.toInt();
    const QString sign = match.captured(1);
    const int value = sign.isEmpty() ? number : sign == QLatin1String("+") ? 3 + number : 3 - number;
    return sizes.at(std::clamp(value, 1, 7) - 1);
}

// A font element's colour, face and size as declarations; the attributes go.
QString TakeFontStyle(CX2Element& font)
{
    QStringList declarations;
    const std::pair<const char*, const char*> properties[] = {{"color", "color"}, {"face", "font-family"}};
    for (const auto& [attribute, property] : properties)
    {
        const QString value = font.GetAttributeValue(QLatin1String(attribute)).trimmed();
        if (!value.isEmpty())
            declarations << QLatin1String(property) + QLatin1Char(':') + value;
    }
    const QString size = FontSize(font.GetAttributeValue(QStringLiteral("size")));
    if (!size.isEmpty())
        declarations << QLatin1String("font-size:") + size;
    for (const char* attribute : {"color", "face", "size"})
    {
        while (const CX2Attribute* found = font.FindAttribute(QLatin1String(attribute)))
            font.RemoveAttribute(found);
    }
    return declarations.join(QLatin1Char(';'));
}

// The implied look goes first, so that the element's own style still wins; what its own style
// sets already (a page's heading of its own size and margins) would only lengthen every copy of
// it, in the page and in each mail.
void AddLook(CX2Element& element, const QString& look)
{
    const QString own = element.GetAttributeValue(QStringLiteral("style")).trimmed();
    const CX2CssParser parser;
    CX2StyleSheet ownDeclarations;
    parser.ParseDeclarations(own, ownDeclarations);
    CX2StyleSheet implied;
    parser.ParseDeclarations(look, implied);
    CX2StyleSheet kept;
    for (int i = 0; i < implied.GetDeclarationCount(); ++i)
    {
        const CX2CssDeclaration declaration = implied.GetDeclaration(i);
        if (!ownDeclarations.SetsProperty(declaration.name))
            kept.SetDeclaration(declaration);
    }
    QString written = kept.FormatDeclarations(false);
    if (written.isEmpty())
        return;
    if (own.isEmpty())
        written.chop(1);
    element.SetAttribute(QStringLiteral("style"), written + own);
}

bool HasStyle(const CX2Element& element, const QRegularExpression& declaration)
{
    return element.GetAttributeValue(QStringLiteral("style")).contains(declaration);
}

// A box with a width of its own, which a browser centres in a center; an inline block is centred
// as a line's content already.
bool IsNarrowBlock(const CX2Element& element)
{
    static const QRegularExpression inlineDisplay(QStringLiteral("(^|;)\\s*display\\s*:\\s*inline"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression width(QStringLiteral("(^|;)\\s*(max-)?width\\s*:"),
                                          QRegularExpression::CaseInsensitiveOption);
    return IsBlockElement(element.GetName()) && !HasStyle(element, inlineDisplay) &&
           (HasStyle(element, width) || element.FindAttribute(QStringLiteral("width")));
}

// A browser's center centres the blocks narrower than their container inside it, however deep (an
// e-mail's 600 px frame, most often), which text-align alone does not, as far as its centring is
// inherited: an element with an alignment of its own ends it, and so does a table, whose lines
// start at their start again in either mode a browser reads a page in.
void CentreBlocksInside(CX2Element& parent)
{
    static const QRegularExpression ownAlignment(QStringLiteral("(^|;)\\s*text-align\\s*:"),
                                                 QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < parent.GetChildCount(); ++i)
    {
        CX2Element& child = *parent.GetChild(i);
        // A center inside takes its own centring.
        if (child.GetKind() != CX2Element::Element || child.GetName() == QLatin1String("center"))
            continue;
        if (child.GetName() == QLatin1String("table"))
        {
            AddLook(child, QStringLiteral("margin-left:auto;margin-right:auto;text-align:start"));
            // A table that inherits its alignment does not take the centring either.
            static const QRegularExpression inherited(QStringLiteral("(^|;)\\s*text-align\\s*:\\s*inherit"),
                                                      QRegularExpression::CaseInsensitiveOption);
            if (HasStyle(child, inherited))
                child.SetAttribute(QStringLiteral("style"), child.GetAttributeValue(QStringLiteral("style")) +
                                                                QLatin1String(";text-align:start"));
            continue;
        }
        if (IsNarrowBlock(child))
            AddLook(child, QStringLiteral("margin-left:auto;margin-right:auto"));
        if (!HasStyle(child, ownAlignment) && !child.FindAttribute(QStringLiteral("align")))
            CentreBlocksInside(child);
    }
}
} // namespace

void AddImpliedLook(CX2Element& element, const QString& name)
{
    AddLook(element, ImpliedLook(name));
}

bool TakeStandInForm(CX2Element& element)
{
    // The frame of a page and the parts of a table hold their content in place by themselves.
    static const QSet<QString> frames = {
        QStringLiteral("html"),  QStringLiteral("head"),  QStringLiteral("body"),     QStringLiteral("tbody"),
        QStringLiteral("thead"), QStringLiteral("tfoot"), QStringLiteral("colgroup"), QStringLiteral("col")};
    const QString name = element.GetName();
    if (frames.contains(name))
        return false;
    if (name == QLatin1String("th"))
    {
        element.SetName(QStringLiteral("td"));
        AddLook(element, ImpliedLook(name));
        return true;
    }
    const QString look = name == QLatin1String("font") ? TakeFontStyle(element) : ImpliedLook(name);
    const bool block = IsBlockElement(name);
    const bool styled = !look.isEmpty() || element.FindAttribute(QStringLiteral("style")) ||
                        element.FindAttribute(QStringLiteral("class"));
    if (!styled && !(block && HoldsInlineContent(element)))
        return false;
    element.SetName(block ? QStringLiteral("div") : QStringLiteral("span"));
    AddLook(element, look);
    if (name == QLatin1String("center"))
        CentreBlocksInside(element);
    return true;
}
