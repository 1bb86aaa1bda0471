/*
 * Translates between an element's inline style and metadata pairs and a CNdbStyle record, for
 * boxes and for the page. ReadBoxStyle fills the record from the element's style values and pairs;
 * BoxStyleChanges and PageStyleChanges turn a record back into a list of ElementChange entries,
 * each naming a style property or a pair with the value to set, an empty value clearing it.
 * Borders are written twice: as CSS shorthands for display, and as a three-word pair of style,
 * width and colour that reading prefers over the longhands. The pair keeps the colour as the
 * record holds it, while the CSS shows the palette-resolved one. BoxStyleNames and BoxPairNames
 * give the fixed lists of style and pair names of a box.
 */
#include "editor/BoxStyle.h"

#include "editor/StyleLengths.h"
#include "ndb/NdbLayout.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbStyle.h"

using namespace ndb;

namespace
{
// Codes of the record's values: Relative and Absolute for StylePosition, Visible for
// StyleOverflow.
constexpr int Absolute = 2;
constexpr int Relative = 1;
constexpr int Visible = 3;
// The z-index that SetNewBoxDefaults gives a box made new.
constexpr int NewBoxZIndex = 10;

// Each entry pairs a CSS property with the record field it is read into and written from, in the
// order top, bottom, left, right.
constexpr StyleLength Offsets[] = {
    {"top", StyleTop}, {"bottom", StyleBottom}, {"left", StyleLeft}, {"right", StyleRight}};
constexpr StyleLength Margins[] = {{"margin-top", StyleMarginTop},
                                   {"margin-bottom", StyleMarginBottom},
                                   {"margin-left", StyleMarginLeft},
                                   {"margin-right", StyleMarginRight}};

// One border side: its metadata pair, its CSS shorthand, its fields and its style keyword parser.
struct BorderSide
{
    const char* pair;
    const char* declaration;
    int widthField;
    int styleField;
    int colorField;
    // Member pointers to the side's own keyword setter and getter, so that one loop serves all
    // four sides.
    bool (CNdbStyle::*parseStyle)(const QString&);
    QString (CNdbStyle::*styleText)() const;
};

const BorderSide Borders[] = {
    {"src_border_top", "border-top", StyleBorderTopWidth, StyleBorderTopStyle, StyleBorderTopColor,
     &CNdbStyle::SetBorderTopStyleText, &CNdbStyle::GetBorderTopStyleText},
    {"src_border_bottom", "border-bottom", StyleBorderBottomWidth, StyleBorderBottomStyle,
     StyleBorderBottomColor, &CNdbStyle::SetBorderBottomStyleText, &CNdbStyle::GetBorderBottomStyleText},
    {"src_border_left", "border-left", StyleBorderLeftWidth, StyleBorderLeftStyle, StyleBorderLeftColor,
     &CNdbStyle::SetBorderLeftStyleText, &CNdbStyle::GetBorderLeftStyleText},
    {"src_border_right", "border-right", StyleBorderRightWidth, StyleBorderRightStyle, StyleBorderRightColor,
     &CNdbStyle::SetBorderRightStyleText, &CNdbStyle::GetBorderRightStyleText},
};

// Written for a border without a colour, so that its pair keeps three words.
const QString NoColorWord = QStringLiteral("none");

void ReadLengths(const ElementValues& style, std::span<const StyleLength> lengths, CNdbStyle& record)
{
    for (const StyleLength& length : lengths)
        ReadLengthText(ElementValue(style, length.name), record, length.field);
}

// A side the editor did not make shows only in the style's longhands ("border-top-width", ...),
// which the engine gives for shorthands too.
void ReadStyleBorder(const ElementValues& style, const BorderSide& side, CNdbStyle& record)
{
    const QString prefix = QLatin1String(side.declaration);
    // The longhand names are built from the side's shorthand, e.g. "border-top" gives
    // "border-top-style"; they go to Latin-1 because ElementValue takes a char pointer.
    const QString kind =
        ElementValue(style, (prefix + QStringLiteral("-style")).toLatin1().constData()).trimmed();
    // No style, "none" or "initial" means no border on that side: neither width nor colour is
    // read, so the record keeps no border fields for it.
    if (kind.isEmpty() || kind == QLatin1String("none") || kind == QLatin1String("initial"))
        return;
    (record.*side.parseStyle)(kind);
    ReadLengthText(ElementValue(style, (prefix + QStringLiteral("-width")).toLatin1().constData()), record,
                   side.widthField);
    // The colour field is set only when the text reads as a CSS colour; otherwise it stays absent.
    if (CNdbColor color;
        ReadCssColor(ElementValue(style, (prefix + QStringLiteral("-color")).toLatin1().constData()), color))
        record.SetField(side.colorField, CNdbFieldValue(color));
}

void ReadBorders(const ElementValues& style, const ElementValues& pairs, CNdbStyle& record)
{
    for (const BorderSide& side : Borders)
    {
        // The pair holds style, width and colour separated by single spaces, e.g. "solid 2px"
        // followed by the colour's text. Any other word count falls back to the longhands,
        // including an empty pair, which splits into one empty word, and a pair with doubled
        // spaces.
        const QStringList words = ElementValue(pairs, side.pair).trimmed().split(QLatin1Char(' '));
        if (words.size() != 3)
        {
            ReadStyleBorder(style, side, record);
            continue;
        }
        (record.*side.parseStyle)(words[0]);
        // Unlike the longhand path, the pair's colour is taken by FromText and stored without a
        // check that it read.
        ReadLengthText(words[1], record, side.widthField);
        CNdbColor color;
        color.FromText(words[2]);
        record.SetField(side.colorField, CNdbFieldValue(color));
    }
}

void SetStyle(ElementChanges& changes, const char* name, const QString& value)
{
    changes.push_back({ElementChange::Style, QLatin1String(name), value});
}

void SetPair(ElementChanges& changes, const char* name, const QString& value)
{
    changes.push_back({ElementChange::Pair, QLatin1String(name), value});
}

// Each present length; the shorthand emptied when none is.
void AddLengths(const CNdbStyle& record, std::span<const StyleLength> lengths, const char* shorthand,
                ElementChanges& changes)
{
    // Example: with only margin-top present, just margin-top is written; with none present,
    // "margin" is set empty to clear a shorthand the element may carry. Absent lengths are
    // skipped, never cleared one by one.
    bool any = false;
    for (const StyleLength& length : lengths)
    {
        const QString text = LengthText(record, length.field);
        if (text.isEmpty())
            continue;
        SetStyle(changes, length.name, text);
        any = true;
    }
    if (!any && shorthand)
        SetStyle(changes, shorthand, QString());
}

void AddPlacement(const CNdbStyle& record, ElementChanges& changes)
{
    CNdbFieldValue value;
    // A positioned box writes its position, offsets and z-index and leaves float and clear as they
    // are; an unpositioned one clears position and writes float and clear instead.
    if (record.GetField(StylePosition, value))
    {
        SetStyle(changes, "position", record.GetPositionText());
        // With no shorthand, offsets that are absent are neither written nor cleared.
        AddLengths(record, Offsets, nullptr, changes);
        SetStyle(changes, "z-index",
                 record.GetField(StyleZIndex, value) ? QString::number(value.GetInt()) : QString());
        return;
    }
    SetStyle(changes, "position", QString());
    SetStyle(changes, "float", record.GetFloatText());
    SetStyle(changes, "clear", record.GetClearText());
}

void AddBorders(const CNdbStyle& record, const CNdbPalette* palette, ElementChanges& changes)
{
    // Every border shorthand is cleared first, so no shorthand left on the element competes with
    // the per-side values written below.
    for (const char* shorthand : {"border", "border-color", "border-style", "border-width"})
        SetStyle(changes, shorthand, QString());
    for (const BorderSide& side : Borders)
    {
        CNdbFieldValue width;
        // Without a width the side has no border: its pair and its shorthand are both cleared.
        if (!record.GetField(side.widthField, width))
        {
            SetPair(changes, side.pair, QString());
            SetStyle(changes, side.declaration, QString());
            continue;
        }
        CNdbFieldValue value;
        // A side without a colour field is written with the fixed colour given here.
        const CNdbColor color = record.GetField(side.colorField, value) && value.GetColor()
                                    ? *value.GetColor()
                                    : CNdbColor(230, 30, 0);
        // A side without a style keeps three words in its pair, so that it is read back.
        QString style = (record.*side.styleText)();
        if (style.isEmpty())
            style = CNdbStyle::BorderStyleToText(0);
        const QString widthText = width.FormatLength();
        // Only a positive width gets a CSS declaration; a zero width is still recorded in the pair
        // so that it reads back.
        if (width.GetFloat() > 0 && widthText != QLatin1String("0"))
        {
            // The CSS shows the colour the palette resolves it to, as hex, while the pair below
            // keeps the colour's own text.
            const CNdbColor shown = palette ? palette->ResolveColor(color) : color;
            SetStyle(changes, side.declaration,
                     QStringLiteral("%1 %2 %3").arg(style, widthText, shown.ToHex()).trimmed());
        }
        const QString colorText = color.GetKind() == NdbColorNone ? NoColorWord : color.ToText();
        SetPair(changes, side.pair, QStringLiteral("%1 %2 %3").arg(style, widthText, colorText));
    }
}
} // namespace

const QStringList& BoxStyleNames()
{
    static const QStringList names = {
        QStringLiteral("position"),
        QStringLiteral("top"),
        QStringLiteral("bottom"),
        QStringLiteral("left"),
        QStringLiteral("right"),
        QStringLiteral("z-index"),
        QStringLiteral("float"),
        QStringLiteral("clear"),
        QStringLiteral("width"),
        QStringLiteral("height"),
        QStringLiteral("overflow"),
        QStringLiteral("text-align"),
        QStringLiteral("margin-top"),
        QStringLiteral("margin-bottom"),
        QStringLiteral("margin-left"),
        QStringLiteral("margin-right"),
        QStringLiteral("padding-top"),
        QStringLiteral("padding-bottom"),
        QStringLiteral("padding-left"),
        QStringLiteral("padding-right"),
        QStringLiteral("background-color"),
        QStringLiteral("border-top-style"),
        QStringLiteral("border-top-width"),
        QStringLiteral("border-top-color"),
        QStringLiteral("border-bottom-style"),
        QStringLiteral("border-bottom-width"),
        QStringLiteral("border-bottom-color"),
        QStringLiteral("border-left-style"),
        QStringLiteral("border-left-width"),
        QStringLiteral("border-left-color"),
        QStringLiteral("border-right-style"),
        QStringLiteral("border-right-width"),
        QStringLiteral("border-right-color"),
    };
    return names;
}

const QStringList& BoxPairNames()
{
    static const QStringList names = {
        QStringLiteral("src_overflow_expanded"),
        QStringLiteral("background-color"),
        QStringLiteral("src_ResID"),
        QStringLiteral("src_pipelineid"),
        QStringLiteral("background-repeat"),
        QStringLiteral("background-position"),
        QStringLiteral("src_border_top"),
        QStringLiteral("src_border_bottom"),
        QStringLiteral("src_border_left"),
        QStringLiteral("src_border_right"),
    };
    return names;
}

void ReadBoxStyle(const ElementValues& style, const ElementValues& pairs, CNdbStyle& record)
{
    const QString position = ElementValue(style, "position").trimmed();
    // A relative box stays relative until the user makes it free floating.
    if (!position.isEmpty())
        record.SetField(StylePosition,
                        CNdbFieldValue(NdbValuePosition,
                                       position.compare(QLatin1String("relative"), Qt::CaseInsensitive) == 0
                                           ? Relative
                                           : Absolute));
    ReadLengths(style, Offsets, record);
    bool isInteger = false;
    // Only text that reads fully as an integer is stored, so "auto" or an empty value leaves
    // z-index absent.
    const int zIndex = ElementValue(style, "z-index").trimmed().toInt(&isInteger);
    if (isInteger)
        record.SetField(StyleZIndex, CNdbFieldValue(NdbValueInt, zIndex));
    record.SetFloatText(ElementValue(style, "float"));
    record.SetClearText(ElementValue(style, "clear"));
    ReadLengthText(ElementValue(style, "width"), record, StyleWidth);
    ReadLengthText(ElementValue(style, "height"), record, StyleHeight);
    // Without the expanded mark overflow starts as Visible, and a CSS overflow value then replaces
    // it; with the mark and no CSS value the field stays absent, which BoxStyleChanges writes back
    // as expanded.
    if (ElementValue(pairs, "src_overflow_expanded") != QLatin1String("true"))
        record.SetField(StyleOverflow, CNdbFieldValue(NdbValueOverflow, Visible));
    if (const QString overflow = ElementValue(style, "overflow"); !overflow.isEmpty())
        record.SetOverflowText(overflow);
    record.SetTextAlignText(ElementValue(style, "text-align"));
    ReadLengths(style, Margins, record);
    ReadLengths(style, Paddings, record);
    ReadBackground(style, {}, pairs, record);
    ReadBorders(style, pairs, record);
}

// A new box gets full width, z-index NewBoxZIndex, text-align code 0 and a default-constructed
// background colour.
void SetNewBoxDefaults(CNdbStyle& record)
{
    record.SetField(StyleWidth, CNdbFieldValue(100.0f, NdbUnitPercent));
    record.SetField(StyleZIndex, CNdbFieldValue(NdbValueInt, NewBoxZIndex));
    record.SetField(StyleTextAlign, CNdbFieldValue(NdbValueTextAlign, 0));
    record.SetField(StyleBackgroundColor, CNdbFieldValue(CNdbColor()));
}

ElementChanges BoxStyleChanges(const CNdbStyle& record, const CNdbPalette* palette, const CNdbLayout* layout)
{
    ElementChanges changes;
    AddPlacement(record, changes);
    const QString width = LengthText(record, StyleWidth);
    // An absent width is written as 100%, the same width a new box gets.
    SetStyle(changes, "width", width.isEmpty() ? QStringLiteral("100%") : width);
    SetStyle(changes, "height", LengthText(record, StyleHeight));
    CNdbFieldValue value;
    const bool clipped = record.GetField(StyleOverflow, value);
    SetStyle(changes, "overflow", clipped ? record.GetOverflowText() : QString());
    // The pair records an absent overflow field, so that ReadBoxStyle does not turn it into
    // Visible on the next read.
    SetPair(changes, "src_overflow_expanded", clipped ? QStringLiteral("false") : QStringLiteral("true"));
    SetStyle(changes, "text-align", record.GetTextAlignText());
    // vertical-align is always cleared; the record gives no value for it here.
    SetStyle(changes, "vertical-align", QString());
    AddLengths(record, Margins, "margin", changes);
    AddLengths(record, Paddings, "padding", changes);
    AddBackgroundChanges(record, palette, layout, changes);
    AddBorders(record, palette, changes);
    return changes;
}

ElementChanges PageStyleChanges(const CNdbStyle& record, const CNdbPalette* palette, const CNdbLayout* layout)
{
    ElementChanges changes{{ElementChange::Style, QStringLiteral("text-align"), record.GetTextAlignText()}};
    AddBackgroundChanges(record, palette, layout, changes);
    // The attachment is written only when the background image's id names a resource of the
    // layout; otherwise pair and style are both cleared.
    const bool image = layout && layout->FindResourceById(record.GetString(StyleBackgroundImage));
    const QString attachment = image ? record.GetBackgroundAttachmentText() : QString();
    SetPair(changes, "background-attachment", attachment);
    SetStyle(changes, "background-attachment", attachment);
    AddLengths(record, Margins, "margin", changes);
    // The page shows exactly the record: a height taken away goes from the page too.
    SetStyle(changes, "height", LengthText(record, StyleHeight));
    return changes;
}
