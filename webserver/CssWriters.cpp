/*
 * Turns a newsletter's style records into CSS text. WriteFieldCss turns one field into one
 * declaration, either by a special case or by looking its id up in three tables (lengths,
 * keywords, colours), and FieldPropertyName reads the same tables. WriteRecordCss writes every
 * field of a record. WriteBoxSpacingCss first writes margins, paddings and the font as shorthands
 * on a copy of the field map, erasing what it wrote so that the per-field pass skips it.
 * BuildNewsletterCss builds the whole sheet from the palette and named styles of the context's
 * current newsletter. Colours and background pictures depend on that newsletter: without one,
 * colours come out black and pictures are left out.
 */
#include "webserver/CssWriters.h"

#include "base/TextHelpers.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbStyle.h"
#include "webserver/PageLineEnd.h"
#include "webserver/PageSources.h"
#include "x2/ActiveContentFilter.h"
#include "x2/PageAddresses.h"

using namespace ndb;

namespace
{
QString ColorText(const CNdbFieldValue& value, const IPageContext* context)
{
    // The newsletter is checked before the field, so without one even a field that holds no colour
    // is written as black.
    const IPageNewsletter* newsletter = context ? context->GetCurrentNewsletter() : nullptr;
    if (!newsletter)
        return QStringLiteral("#000000");
    const CNdbColor* color = value.GetColor();
    // Empty when the field holds no colour; the caller still writes the property with that empty
    // value.
    if (!color)
        return QString();
    const CNdbPalette* palette = newsletter->GetPalette();
    // A palette colour resolves through the newsletter's palette; without a palette, the colour's
    // own value is written as hex.
    return palette ? palette->ResolveColor(*color).ToHex() : color->ToHex();
}

QString LineHeightText(const CNdbFieldValue& value)
{
    // A zero line height is the stored form of "normal"; any other value is written with its unit
    // by FormatLength.
    return value.GetFloat() == 0.0f ? QStringLiteral("normal") : value.FormatLength();
}

QString BackgroundImageAddress(const CNdbFieldValue& value, const CNdbStyle& record,
                               const IPageContext* context)
{
    const IPageNewsletter* newsletter = context ? context->GetCurrentNewsletter() : nullptr;
    if (!newsletter)
        return QString();
    // The field holds a resource name, not an address. A name the newsletter does not know gives
    // an empty address, and WriteFieldCss then writes no background-image at all.
    const std::optional<QString> path = newsletter->FindResourcePath(value.GetString());
    if (!path)
        return QString();
    QString address = context->MakeResourceUrl(*path);
    const QString pipeline = record.GetString(StyleBackgroundPipeline);
    // The style's pipeline rides along as a query: pipeline "p7" gives "<resource url>?pid=p7".
    if (!pipeline.isEmpty())
        address += QLatin1String("?pid=") + pipeline;
    return address;
}

QString Declaration(const char* property, const QString& value)
{
    // No spaces anywhere: ("width", "10px") gives "width:10px;". BuildNewsletterCss relies on
    // every declaration ending in ';' when it splits them onto lines.
    return QLatin1String(property) + QLatin1Char(':') + value + QLatin1Char(';');
}

bool SameLengths(const CNdbFieldValue& a, const CNdbFieldValue& b)
{
    // Both the number and the unit must match, so 0px and 0em count as different sides.
    return a.GetFloat() == b.GetFloat() && a.GetUnit() == b.GetUnit();
}

// "name:v;" when the four sides are equal, else "name:top right bottom left;"; the sides are
// removed from the field copy. Nothing when a side is missing.
void WriteFourSides(QString& output, CNdbStyle::FieldMap& fields, const char* property, int left, int top,
                    int right, int bottom)
{
    const auto l = fields.find(left), t = fields.find(top), r = fields.find(right), b = fields.find(bottom);
    if (l == fields.end() || t == fields.end() || r == fields.end() || b == fields.end())
        return;
    // The shorthand takes its sides in CSS order (top, right, bottom, left), not in the parameter
    // order. For example, top 1, right 2, bottom 1, left 2 gives "margin:1 2 1 2;", with each
    // value carrying its unit.
    if (SameLengths(l->second, t->second) && SameLengths(l->second, r->second) &&
        SameLengths(l->second, b->second))
        output += Declaration(property, l->second.FormatLength());
    else
        output += Declaration(property, QStringLiteral("%1 %2 %3 %4")
                                            .arg(t->second.FormatLength(), r->second.FormatLength(),
                                                 b->second.FormatLength(), l->second.FormatLength()));
    // Erased so that the per-field pass does not write the sides a second time. When one side is
    // missing nothing is erased, and all present sides are written singly.
    for (int id : {left, top, right, bottom})
        fields.erase(id);
}

// A reader drops a font shorthand without both a size and a family whole, bold and all; the
// fields of a style that lacks either stay in the copy and are written one by one.
void WriteFontShorthand(QString& output, CNdbStyle::FieldMap& fields, const CNdbStyle& record)
{
    if (fields.find(StyleFontSize) == fields.end() || fields.find(StyleFontFamily) == fields.end())
        return;
    QString text;
    // Copies the value and then erases it, so that the later per-field loop skips every part the
    // shorthand has taken.
    auto take = [&fields](int id) -> std::optional<CNdbFieldValue>
    {
        const auto found = fields.find(id);
        if (found == fields.end())
            return std::nullopt;
        CNdbFieldValue value = found->second;
        fields.erase(found);
        return value;
    };
    // Only the field's presence matters here; the keyword text comes from the record's getter, not
    // from the taken value.
    if (take(StyleFontStyle))
        text += record.GetFontStyleText() + QLatin1Char(' ');
    if (take(StyleFontVariant))
        text += record.GetFontVariantText() + QLatin1Char(' ');
    if (take(StyleFontWeight))
        text += record.GetFontWeightText() + QLatin1Char(' ');
    // Safe to dereference, because the check at the top ensures both the size and the family are
    // present.
    text += take(StyleFontSize)->FormatLength();
    if (const auto lineHeight = take(StyleLineHeight))
        text += QLatin1Char('/') + LineHeightText(*lineHeight);
    // Double quotes in the family become single ones, as in the separate font-family declaration.
    // A style with italic, bold, size S, a zero line height and family F gives "font:italic bold
    // S/normal F;".
    text +=
        QLatin1Char(' ') + take(StyleFontFamily)->GetString().replace(QLatin1Char('"'), QLatin1Char('\''));
    output += Declaration("font", text);
}

// The style fields whose declaration is the property and the field's length, keyword or colour.
struct FieldProperty
{
    int id;
    const char* property;
};

constexpr FieldProperty LengthProperties[] = {
    {StyleFontSize, "font-size"},
    {StyleTextIndent, "text-indent"},
    {StyleWordSpacing, "word-spacing"},
    {StyleLetterSpacing, "letter-spacing"},
    {StyleMarginLeft, "margin-left"},
    {StyleMarginTop, "margin-top"},
    {StyleMarginRight, "margin-right"},
    {StyleMarginBottom, "margin-bottom"},
    {StylePaddingLeft, "padding-left"},
    {StylePaddingTop, "padding-top"},
    {StylePaddingRight, "padding-right"},
    {StylePaddingBottom, "padding-bottom"},
    {StyleBorderLeftWidth, "border-left-width"},
    {StyleBorderTopWidth, "border-top-width"},
    {StyleBorderRightWidth, "border-right-width"},
    {StyleBorderBottomWidth, "border-bottom-width"},
    {StyleWidth, "width"},
    {StyleHeight, "height"},
    {StyleTop, "top"},
    {StyleLeft, "left"},
    {StyleBottom, "bottom"},
    {StyleRight, "right"},
};

struct KeywordProperty
{
    int id;
    const char* property;
    // A member-function pointer called on the record, so a keyword's text comes from the whole
    // record rather than from the single field value passed in.
    QString (CNdbStyle::*text)() const;
};

const KeywordProperty KeywordProperties[] = {
    {StyleFontStyle, "font-style", &CNdbStyle::GetFontStyleText},
    {StyleFontVariant, "font-variant", &CNdbStyle::GetFontVariantText},
    {StyleFontWeight, "font-weight", &CNdbStyle::GetFontWeightText},
    {StyleTextAlign, "text-align", &CNdbStyle::GetTextAlignText},
    {StyleVerticalAlign, "vertical-align", &CNdbStyle::GetVerticalAlignText},
    {StyleTextTransform, "text-transform", &CNdbStyle::GetTextTransformText},
    {StyleTextDecoration, "text-decoration", &CNdbStyle::GetTextDecorationText},
    {StyleBorderLeftStyle, "border-left-style", &CNdbStyle::GetBorderLeftStyleText},
    {StyleBorderTopStyle, "border-top-style", &CNdbStyle::GetBorderTopStyleText},
    {StyleBorderRightStyle, "border-right-style", &CNdbStyle::GetBorderRightStyleText},
    {StyleBorderBottomStyle, "border-bottom-style", &CNdbStyle::GetBorderBottomStyleText},
    {StyleBackgroundRepeat, "background-repeat", &CNdbStyle::GetBackgroundRepeatText},
    {StyleBackgroundAttachment, "background-attachment", &CNdbStyle::GetBackgroundAttachmentText},
    {StyleBackgroundPositionX, "background-position-x", &CNdbStyle::GetBackgroundPositionXText},
    {StyleBackgroundPositionY, "background-position-y", &CNdbStyle::GetBackgroundPositionYText},
    {StyleCursor, "cursor", &CNdbStyle::GetCursorText},
    {StyleWhiteSpace, "white-space", &CNdbStyle::GetWhiteSpaceText},
    {StyleFloat, "float", &CNdbStyle::GetFloatText},
    {StyleClear, "clear", &CNdbStyle::GetClearText},
    {StyleOverflow, "overflow", &CNdbStyle::GetOverflowText},
    {StylePosition, "position", &CNdbStyle::GetPositionText},
    {StyleDisplay, "display", &CNdbStyle::GetDisplayText},
};

constexpr FieldProperty ColorProperties[] = {
    {StyleColor, "color"},
    {StyleBorderLeftColor, "border-left-color"},
    {StyleBorderTopColor, "border-top-color"},
    {StyleBorderRightColor, "border-right-color"},
    {StyleBorderBottomColor, "border-bottom-color"},
    {StyleBackgroundColor, "background-color"},
};
} // namespace

// Special cases come first. Any other id is looked up in the three tables, where each id appears
// once, so it gives at most one declaration; an id found in no table adds nothing.
bool WriteFieldCss(const CNdbFieldValue& value, const CNdbStyle& record, QString& output,
                   const IPageContext* context, int id)
{
    switch (id)
    {
    case StyleFontFamily:
        output += Declaration("font-family", value.GetString().replace(QLatin1Char('"'), QLatin1Char('\'')));
        return true;
    case StyleLineHeight:
        output += Declaration("line-height", LineHeightText(value));
        return true;
    case StyleBackgroundImage:
    {
        const QString address = BackgroundImageAddress(value, record, context);
        if (!address.isEmpty())
            output += QLatin1String("background-image:") + CssUrlText(address) + u';';
        return true;
    }
    case StyleZIndex:
        output += Declaration("z-index", QString::number(value.GetInt()));
        return true;
    case StyleFreeCss:
        // Free CSS is appended as it stands. WriteRecordCss passes it through CleanCss together
        // with the rest.
        output += value.GetString();
        return true;
    default:
        break;
    }
    for (const FieldProperty& length : LengthProperties)
    {
        if (length.id == id)
            output += Declaration(length.property, value.FormatLength());
    }
    for (const KeywordProperty& keyword : KeywordProperties)
    {
        if (keyword.id == id)
            output += Declaration(keyword.property, (record.*keyword.text)());
    }
    for (const FieldProperty& color : ColorProperties)
    {
        if (color.id == id)
            output += Declaration(color.property, ColorText(value, context));
    }
    return true;
}

QString FieldPropertyName(int id)
{
    // StyleFreeCss has no case here and is in no table, so it gets an empty name, just like any id
    // that is not a property.
    switch (id)
    {
    case StyleFontFamily:
        return QStringLiteral("font-family");
    case StyleLineHeight:
        return QStringLiteral("line-height");
    case StyleBackgroundImage:
        return QStringLiteral("background-image");
    case StyleZIndex:
        return QStringLiteral("z-index");
    default:
        break;
    }
    for (const FieldProperty& length : LengthProperties)
    {
        if (length.id == id)
            return QLatin1String(length.property);
    }
    for (const KeywordProperty& keyword : KeywordProperties)
    {
        if (keyword.id == id)
            return QLatin1String(keyword.property);
    }
    for (const FieldProperty& color : ColorProperties)
    {
        if (color.id == id)
            return QLatin1String(color.property);
    }
    return QString();
}

bool WriteRecordCss(QString& output, const CNdbStyle* record, const IPageContext* context)
{
    if (!record)
        return false;
    QString css;
    // The fields come in the field map's order, and each one is written singly, with no
    // shorthands.
    for (const auto& [id, value] : record->GetFields())
    {
        if (!WriteFieldCss(value, *record, css, context, id))
            return false;
    }
    // A style's texts (font family, further declarations) come from the document.
    output += CleanCss(css);
    return true;
}

bool WriteBoxSpacingCss(QString& output, const CNdbStyle* record, const IPageContext* context)
{
    if (!record)
        return false;
    // A copy, because the shorthand writers erase the fields they consume; the record itself is
    // left unchanged.
    CNdbStyle::FieldMap fields = record->GetFields();
    QString css;
    // Margins, paddings and font must come before the loop, since the loop writes only what they
    // left in the copy.
    WriteFourSides(css, fields, "margin", StyleMarginLeft, StyleMarginTop, StyleMarginRight,
                   StyleMarginBottom);
    WriteFourSides(css, fields, "padding", StylePaddingLeft, StylePaddingTop, StylePaddingRight,
                   StylePaddingBottom);
    WriteFontShorthand(css, fields, *record);
    // WriteFieldCss always returns true, so its result is not checked here.
    for (const auto& [id, value] : fields)
        WriteFieldCss(value, *record, css, context, id);
    output += CleanCss(css);
    return true;
}

QString BuildNewsletterCss(const IPageContext* context)
{
    const IPageNewsletter* newsletter = context ? context->GetCurrentNewsletter() : nullptr;
    if (!newsletter)
        return QString();
    QString css;
    if (const CNdbPalette* palette = newsletter->GetPalette())
    {
        for (int i = 0; i < palette->GetColorCount(); ++i)
        {
            const CNdbPaletteColor* color = palette->GetColorAt(i);
            // The palette key is passed through MakeIdentifier before it goes into the class
            // names, e.g. ".text_<id>" and ".bg_<id>".
            const QString key = MakeIdentifier(color->GetKey());
            const QString hex = color->ToHex();
            css += QStringLiteral(".text_%1 { color:%2; }").arg(key, hex) + PageLineEnd;
            css += QStringLiteral(".bg_%1 { background-color:%2; }").arg(key, hex) + PageLineEnd;
        }
    }
    for (const CNdbStyle* style : newsletter->GetStyles())
    {
        const QString rule = style->GetString(StyleRuleName);
        // Each named style becomes a class selector formed from its rule name.
        css += QLatin1Char('.') + rule;
        // A page's imported paragraphs keep the look their cells give them; only the editor's
        // paragraphs of a newsletter that is no such page take the Normal style without its class.
        if (rule == QLatin1String("normal") && !newsletter->KeepsPageTextLook())
            css += QLatin1String(", p");
        css += QLatin1String(" {") + PageLineEnd;
        QString declarations;
        WriteRecordCss(declarations, style, context);
        // Splitting after every ';' puts each declaration on its own line. This also splits any
        // semicolons that free CSS carries.
        css += declarations.replace(QLatin1Char(';'), QLatin1String(";\r\n"));
        css += QLatin1Char('}') + PageLineEnd;
    }
    // The rules stand inside a style element; a "</" from a style's text would end it early. In
    // CSS "\/" is the same "/".
    css.replace(QLatin1String("</"), QLatin1String("<\\/"));
    // CleanCss is applied once more to the whole sheet, palette classes included.
    return CleanCss(css);
}
