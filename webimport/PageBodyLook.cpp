#include "webimport/PageBodyLook.h"

#include "x2/NameMetadata.h"
#include "x2/PageAddresses.h"
#include "x2/X2CssParser.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QColor>
#include <QRegularExpression>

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
    return html && !HasBackground(body) && HasBackground(*html) ? *html : body;
}

// The picture of the element's style, else of its old attribute.
QString PictureAddress(const CX2Element& element)
{
    const QStringList inStyle = CssUrlAddresses(StyleOf(element));
    if (!inStyle.isEmpty())
        return inStyle.first();
    return DecodeCharacterReferences(element.GetAttributeValue(QStringLiteral("background"))).trimmed();
}

bool IsColour(const QString& token)
{
    static const QRegularExpression function(QStringLiteral("^(rgba?|hsla?)\\("),
                                             QRegularExpression::CaseInsensitiveOption);
    return QColor::isValidColorName(token) || function.match(token).hasMatch();
}

// The colour and the repetition of a "background" shorthand; its picture goes by itself, and
// a shorthand in the page's style would wipe it out.
void AddBackgroundParts(const QString& shorthand, CX2StyleSheet& look)
{
    static const QRegularExpression token(QStringLiteral("[a-z-]+\\([^)]*\\)|[^\\s]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QStringList repeats{QStringLiteral("repeat"), QStringLiteral("no-repeat"),
                                     QStringLiteral("repeat-x"), QStringLiteral("repeat-y")};
    for (const QRegularExpressionMatch& match : token.globalMatch(shorthand))
    {
        const QString part = match.captured();
        if (repeats.contains(part.toLower()))
            look.SetPropertyByName(QStringLiteral("background-repeat"), part);
        else if (IsColour(part))
            look.SetPropertyByName(QStringLiteral("background-color"), part);
    }
}

// A language tag as a browser takes it ("ar", "en-GB", "zh-Hant-TW"); anything else names none.
QString PageLanguage(const CX2Element* html, const CX2Element& body)
{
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
} // namespace

CX2Element* AddBodyPictureStandIn(const CX2Element* html, CX2Element& body)
{
    const QString address = PictureAddress(PaintedBackground(html, body));
    if (address.isEmpty())
        return nullptr;
    auto standIn = std::make_unique<CX2Element>(QStringLiteral("div"));
    standIn->SetAttribute(QStringLiteral("style"),
                          (QLatin1String("background-image:") + CssUrlText(address)).toHtmlEscaped());
    return body.AppendChild(std::move(standIn));
}

PageBodyLook TakeBodyLook(const CX2Element* html, const CX2Element& body, CX2Element* standIn)
{
    static const QStringList inherited{QStringLiteral("background-color"),
                                       QStringLiteral("background-repeat"),
                                       QStringLiteral("background-position"),
                                       QStringLiteral("background-size"),
                                       QStringLiteral("color"),
                                       QStringLiteral("direction"),
                                       QStringLiteral("font"),
                                       QStringLiteral("font-family"),
                                       QStringLiteral("font-size"),
                                       QStringLiteral("font-style"),
                                       QStringLiteral("font-weight"),
                                       QStringLiteral("line-height"),
                                       QStringLiteral("letter-spacing")};
    CX2StyleSheet look;
    const CX2Element& painted = PaintedBackground(html, body);
    // The old attributes count below the style, as a browser takes them.
    const QString colour = painted.GetAttributeValue(QStringLiteral("bgcolor")).trimmed();
    if (IsColour(colour))
        look.SetPropertyByName(QStringLiteral("background-color"), colour);
    const QString text = body.GetAttributeValue(QStringLiteral("text")).trimmed();
    if (IsColour(text))
        look.SetPropertyByName(QStringLiteral("color"), text);
    for (const CX2Element* element : {html, &body})
    {
        const QString direction =
            element ? element->GetAttributeValue(QStringLiteral("dir")).trimmed().toLower() : QString();
        if (direction == QLatin1String("rtl") || direction == QLatin1String("ltr"))
            look.SetPropertyByName(QStringLiteral("direction"), direction);
    }
    // The background from the element that paints it, the rest from the body.
    const std::pair<const CX2Element*, bool> sources[] = {{&painted, true}, {&body, false}};
    for (const auto& [element, backgrounds] : sources)
    {
        CX2StyleSheet style;
        CX2CssParser().ParseDeclarations(StyleOf(*element), style);
        for (int i = 0; i < style.GetDeclarationCount(); ++i)
        {
            const CX2CssDeclaration declaration = style.GetDeclaration(i);
            const QString name = declaration.name.toLower();
            if (IsBackground(name) != backgrounds)
                continue;
            if (name == QLatin1String("background"))
                AddBackgroundParts(declaration.value, look);
            else if (inherited.contains(name))
                look.SetDeclaration(declaration);
        }
    }
    PageBodyLook taken{look.FormatDeclarations(true), QString(), PageLanguage(html, body)};
    if (standIn)
    {
        taken.pictureId = GetNameMetadataText(standIn->GetAttributeValue(QStringLiteral("name")),
                                              QStringLiteral("src_ResID"));
        standIn->SetKind(CX2Element::Empty);
    }
    return taken;
}
