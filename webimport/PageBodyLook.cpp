/*
 * Gathers the look a browser gives a page's body into a PageBodyLook: margins, background,
 * colours, direction, language, colour scheme, link colours and the classes a kept sheet names.
 * TakeBodyLook works from what the other two exported functions give it. It takes the old
 * attributes from ReadOldBodyAttributes and the div that AddBodyPictureStandIn appends for the
 * background picture, whose picture id it reads before it makes the div empty. The look's
 * declarations follow the order in which a browser takes them, a later one winning, which SetLast
 * keeps by moving an overriding declaration to the end.
 */
#include "webimport/PageBodyLook.h"

#include "ndb/NdbColor.h"
#include "x2/CssReader.h"
#include "x2/CssRuleMatch.h"
#include "x2/CssValues.h"
#include "x2/NameMetadata.h"
#include "x2/PageAddresses.h"
#include "x2/X2Attribute.h"
#include "x2/X2CssParser.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace
{
QString StyleOf(const CX2Element& element)
{
    return DecodeCharacterReferences(element.GetAttributeValue(QStringLiteral("style")));
}

bool IsBackground(const QString& property)
{
    return property.startsWith(QLatin1String("background"), Qt::CaseInsensitive);
}

bool HasBackground(const CX2Element& element)
{
    // A blank bgcolor or background attribute gives none. A style gives one through any
    // declaration whose name begins with "background", whatever its value, "background:none" too.
    if (!element.GetAttributeValue(QStringLiteral("bgcolor")).trimmed().isEmpty() ||
        !element.GetAttributeValue(QStringLiteral("background")).trimmed().isEmpty())
        return true;
    CX2StyleSheet style;
    CX2CssParser().ParseDeclarations(StyleOf(element), style);
    for (int i = 0; i < style.GetDeclarationCount(); ++i)
        if (IsBackground(style.GetDeclaration(i).name))
            return true;
    return false;
}

// The element whose background a browser paints behind the page: the body's, or the root's where
// only the root has one.
const CX2Element& PaintedBackground(const CX2Element* html, const CX2Element& body)
{
    // The root is chosen only when the body has no background and the root has one; without a root
    // the body is chosen.
    return html && !HasBackground(body) && HasBackground(*html) ? *html : body;
}

// The picture of the element's style, else of its old attribute.
QString PictureAddress(const CX2Element& element)
{
    // The first url() of the whole style is taken, whichever declaration holds it; an empty result
    // means the element has no picture.
    const QStringList inStyle = CssUrlAddresses(StyleOf(element));
    if (!inStyle.isEmpty())
        return inStyle.first();
    return DecodeCharacterReferences(element.GetAttributeValue(QStringLiteral("background"))).trimmed();
}

bool IsColour(const QString& token)
{
    // Only whether the token reads as a colour matters; the colour read is dropped.
    ndb::CNdbColor unused;
    return ReadCssColor(token, unused);
}

// A colour of a background as a browser reads one: a colour, or light-dark() of two colours, by
// which a page made for both schemes gives its body the colour of the reader's scheme.
bool IsBackgroundColour(const QString& part)
{
    if (IsColour(part))
        return true;
    static const QString lightDark = QStringLiteral("light-dark(");
    // The parenthesis after "light-dark" has to close on the last character, and it has to hold
    // two colours: "light-dark(#fff, #000)" passes, while "light-dark(#fff)" does not.
    if (!part.startsWith(lightDark, Qt::CaseInsensitive) ||
        CssClosingParenthesis(part, lightDark.size() - 1) != part.size() - 1)
        return false;
    const QStringList colours =
        SplitCssCommaList(part.mid(lightDark.size(), part.size() - lightDark.size() - 1));
    return colours.size() == 2 && IsColour(colours[0].trimmed()) && IsColour(colours[1].trimmed());
}

// The colour and the repetition of a "background" shorthand; its picture goes by itself, and
// a shorthand in the page's style would wipe it out.
void AddBackgroundParts(const QString& shorthand, CX2StyleSheet& look)
{
    // Only repetitions and colours are taken from the shorthand, the keyword compared in lower
    // case but kept as written. Traced: "url(a.png) #fff no-repeat" gives background-repeat
    // "no-repeat" and background-color "#fff".
    static const QStringList repeats{QStringLiteral("repeat"), QStringLiteral("no-repeat"),
                                     QStringLiteral("repeat-x"), QStringLiteral("repeat-y")};
    for (const CssComponent& component : CssComponents(shorthand))
    {
        const QString& part = component.text;
        if (repeats.contains(part.toLower()))
            look.SetPropertyByName(QStringLiteral("background-repeat"), part);
        else if (IsBackgroundColour(part))
            look.SetPropertyByName(QStringLiteral("background-color"), part);
    }
}

// A language tag as a browser takes it ("ar", "en-GB", "zh-Hant-TW"); anything else names none.
QString PageLanguage(const CX2Element* html, const CX2Element& body)
{
    // The root is read first and then the body, so a valid tag on the body wins, while an invalid
    // one there ("en_GB") leaves the root's.
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{1,8}(-[A-Za-z0-9]{1,8})*$"));
    QString language;
    for (const CX2Element* element : {html, &body})
    {
        const QString given =
            element ? DecodeCharacterReferences(element->GetAttributeValue(QStringLiteral("lang"))).trimmed()
                    : QString();
        if (tag.match(given).hasMatch())
            language = given;
    }
    return language;
}

// What AddStyle takes from an element's style: the background declarations alone, the inherited
// ones, or the inherited ones and the margins.
enum class Takes
{
    Background,
    Inherited,
    InheritedAndMargin,
};

bool IsMargin(const QString& name)
{
    return name == QLatin1String("margin") || name.startsWith(QLatin1String("margin-"));
}

// A later declaration of the look wins: it goes to the end, after the shorthand or longhands it
// overrides.
void SetLast(CX2StyleSheet& look, const CX2CssDeclaration& declaration)
{
    // The look is built anew from every declaration but those of the same property, so the others
    // keep their order and the new one comes last.
    CX2StyleSheet rest;
    for (int i = 0; i < look.GetDeclarationCount(); ++i)
    {
        if (!CX2StyleSheet::IsSameProperty(look.GetDeclaration(i), declaration))
            rest.SetDeclaration(look.GetDeclaration(i));
    }
    rest.SetDeclaration(declaration);
    look = rest;
}

// What of the element's style the look takes.
void AddStyle(const CX2Element& element, Takes takes, CX2StyleSheet& look)
{
    static const QStringList inherited{
        QStringLiteral("color"),          QStringLiteral("direction"),    QStringLiteral("font"),
        QStringLiteral("font-family"),    QStringLiteral("font-size"),    QStringLiteral("font-style"),
        QStringLiteral("font-weight"),    QStringLiteral("font-variant"), QStringLiteral("line-height"),
        QStringLiteral("letter-spacing"), QStringLiteral("text-align"),   QStringLiteral("text-transform"),
        QStringLiteral("word-spacing")};
    CX2StyleSheet style;
    CX2CssParser().ParseDeclarations(StyleOf(element), style);
    for (int i = 0; i < style.GetDeclarationCount(); ++i)
    {
        const CX2CssDeclaration declaration = style.GetDeclaration(i);
        const QString name = declaration.name.toLower();
        // Names are compared in lower case, and the declaration is kept as written. The background
        // longhands are set in place rather than moved to the end, and the shorthand gives only
        // its colour and repetition.
        if (takes == Takes::Background)
        {
            if (name == QLatin1String("background"))
                AddBackgroundParts(declaration.value, look);
            else if (IsBackground(name))
                look.SetDeclaration(declaration);
        }
        else if (inherited.contains(name) || (takes == Takes::InheritedAndMargin && IsMargin(name)))
            SetLast(look, declaration);
    }
}

// The margins of the body's old attributes, in pixels.
void AddMarginAttributes(const OldBodyAttributes& body, CX2StyleSheet& look)
{
    // Only leading digits are read: "10px" gives 10, "x10" nothing. Of each pair the first
    // attribute with digits wins, and it sets both sides: marginheight="5" gives margin-top and
    // margin-bottom of 5 pixels.
    static const QRegularExpression pixels(QStringLiteral("^\\s*([0-9]+)"));
    const struct
    {
        const char* attributes[2];
        const char* sides[2];
    } margins[] = {{{"marginwidth", "leftmargin"}, {"margin-left", "margin-right"}},
                   {{"marginheight", "topmargin"}, {"margin-top", "margin-bottom"}}};
    for (const auto& margin : margins)
    {
        for (const char* attribute : margin.attributes)
        {
            const QRegularExpressionMatch match = pixels.match(body.value(QLatin1String(attribute)));
            if (!match.hasMatch())
                continue;
            for (const char* side : margin.sides)
                SetLast(look, {0, CssPixelsText(match.captured(1).toDouble()), QLatin1String(side)});
            break;
        }
    }
}

QString ColourAttribute(const OldBodyAttributes& body, const char* name)
{
    const QString colour = DecodeCharacterReferences(body.value(QLatin1String(name))).trimmed();
    // A link colour that does not read as a colour gives an empty string.
    return IsColour(colour) ? colour : QString();
}

// The first meta element that names the page's colour schemes; one that names none is passed over,
// as browsers pass it over.
const CX2Element* ColorSchemeMeta(const CX2Element& node)
{
    // The whole tree under the root is searched depth first. The name is matched trimmed and in
    // any case, and a meta whose content is blank after decoding is passed over.
    if (node.GetKind() == CX2Element::Element && node.GetName() == QLatin1String("meta") &&
        node.GetAttributeValue(QStringLiteral("name"))
                .trimmed()
                .compare(QLatin1String("color-scheme"), Qt::CaseInsensitive) == 0 &&
        !DecodeCharacterReferences(node.GetAttributeValue(QStringLiteral("content"))).trimmed().isEmpty())
        return &node;
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        if (const CX2Element* found = ColorSchemeMeta(*node.GetChild(i)))
            return found;
    }
    return nullptr;
}

// The schemes of the page's meta element, else of its root's style: only the words CSS knows.
QString ColorScheme(const CX2Element* html)
{
    // A page without a root names no scheme. Of the style, the last color-scheme declaration
    // counts, and a meta element overrides it.
    if (!html)
        return QString();
    QString given;
    CX2StyleSheet style;
    CX2CssParser().ParseDeclarations(StyleOf(*html), style);
    for (int i = 0; i < style.GetDeclarationCount(); ++i)
    {
        if (style.GetDeclaration(i).name == QLatin1String("color-scheme"))
            given = style.GetDeclaration(i).value;
    }
    if (const CX2Element* meta = ColorSchemeMeta(*html))
        given = DecodeCharacterReferences(meta->GetAttributeValue(QStringLiteral("content")));
    static const QStringList words{QStringLiteral("normal"), QStringLiteral("light"), QStringLiteral("dark"),
                                   QStringLiteral("only")};
    QStringList kept;
    // Only known words are kept, lowered, once each, in the order given: "Light DARK light foo"
    // gives "light dark".
    for (const CssComponent& component : CssComponents(given.toLower()))
    {
        if (words.contains(component.text) && !kept.contains(component.text))
            kept.append(component.text);
    }
    return kept.join(u' ');
}

void AddClassesOf(const CX2CssSelectorPart& part, QSet<QString>& classes)
{
    // Classes inside a pseudo-class's own selectors count too, so ":not(.wide)" names "wide".
    for (const QString& name : part.classes)
        classes.insert(name);
    for (const CX2CssPseudoClass& pseudo : part.pseudoClasses)
    {
        for (const CX2CssSelectorPart& inner : pseudo.selectors)
            AddClassesOf(inner, classes);
    }
}

QString ClassesNamedBy(const CX2Element& body, const QString& sheet)
{
    X2StyleSheetList rules;
    CX2CssParser().ParseStyleSheet(sheet, rules);
    QSet<QString> classes;
    for (const auto& rule : rules)
    {
        for (int i = 0; i < rule->GetSelectorPartCount(); ++i)
            AddClassesOf(rule->GetSelectorPart(i), classes);
    }
    QStringList named;
    // The body keeps those of its classes that some selector of the kept sheet names, in its own
    // order and without repeats.
    for (const QString& name : ClassNames(body.GetAttributeValue(QStringLiteral("class"))))
    {
        if (classes.contains(name) && !named.contains(name))
            named.append(name);
    }
    return named.join(u' ');
}
} // namespace

CX2Element* AddBodyPictureStandIn(const CX2Element* html, CX2Element& body)
{
    // The picture comes from the element that paints the background. Without one, nothing is
    // appended and null comes back; otherwise the div, the body's last child, holds the picture as
    // its background-image.
    const QString address = PictureAddress(PaintedBackground(html, body));
    if (address.isEmpty())
        return nullptr;
    auto standIn = std::make_unique<CX2Element>(QStringLiteral("div"));
    standIn->SetAttribute(QStringLiteral("style"),
                          (QLatin1String("background-image:") + CssUrlText(address)).toHtmlEscaped());
    return body.AppendChild(std::move(standIn));
}

OldBodyAttributes ReadOldBodyAttributes(const CX2Element& body)
{
    OldBodyAttributes read;
    // Only these seven attributes are read, with their values as written; one the body lacks is
    // absent from the map.
    for (const char* name :
         {"link", "vlink", "alink", "marginwidth", "leftmargin", "marginheight", "topmargin"})
    {
        if (const CX2Attribute* attribute = body.FindAttribute(QLatin1String(name)))
            read.insert(QLatin1String(name), attribute->GetValue());
    }
    return read;
}

PageBodyLook TakeBodyLook(const CX2Element* html, const CX2Element& body, CX2Element* standIn,
                          const OldBodyAttributes& oldAttributes, const QString& keptSheet)
{
    CX2StyleSheet look;
    const CX2Element& painted = PaintedBackground(html, body);
    // A browser's margin, then the old attributes, then the style, as a browser takes them.
    look.SetPropertyByName(QStringLiteral("margin"), QStringLiteral("8px"));
    AddMarginAttributes(oldAttributes, look);
    // The background colour comes from the painting element, the text colour from the body alone.
    const QString colour = painted.GetAttributeValue(QStringLiteral("bgcolor")).trimmed();
    if (IsColour(colour))
        look.SetPropertyByName(QStringLiteral("background-color"), colour);
    const QString text = body.GetAttributeValue(QStringLiteral("text")).trimmed();
    if (IsColour(text))
        look.SetPropertyByName(QStringLiteral("color"), text);
    // The root's dir comes first and then the body's, so the body's wins; values other than "rtl"
    // and "ltr", in any case, are ignored.
    for (const CX2Element* element : {html, &body})
    {
        const QString direction =
            element ? element->GetAttributeValue(QStringLiteral("dir")).trimmed().toLower() : QString();
        if (direction == QLatin1String("rtl") || direction == QLatin1String("ltr"))
            look.SetPropertyByName(QStringLiteral("direction"), direction);
    }
    // The background from the element that paints it; the rest from the root, which the body
    // inherits, and then from the body.
    AddStyle(painted, Takes::Background, look);
    if (html)
        AddStyle(*html, Takes::Inherited, look);
    AddStyle(body, Takes::InheritedAndMargin, look);
    PageBodyLook taken{look.FormatDeclarations(true), QString(), PageLanguage(html, body)};
    taken.linkColor = ColourAttribute(oldAttributes, "link");
    taken.visitedLinkColor = ColourAttribute(oldAttributes, "vlink");
    taken.activeLinkColor = ColourAttribute(oldAttributes, "alink");
    taken.colorScheme = ColorScheme(html);
    taken.classes = ClassesNamedBy(body, keptSheet);
    if (standIn)
    {
        taken.pictureId = GetNameMetadataText(standIn->GetAttributeValue(QStringLiteral("name")),
                                              QStringLiteral("src_ResID"));
        standIn->SetKind(CX2Element::Empty);
    }
    return taken;
}
