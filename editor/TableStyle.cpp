/*
 * Converts the look of a table or table cell between the element's markup and a style record. The
 * Read functions fill the record from inline style declarations, falling back to the matching
 * attributes, and from name pairs such as src_border. The Changes functions turn the record back
 * into a list of removals and settings that moves size, alignment and background out of attributes
 * and into the style. The border lives only in the record's top width and colour fields, and the
 * cell border text is derived from them for the caller to put on cells.
 */
#include "editor/TableStyle.h"

#include "editor/StyleLengths.h"
#include "ndb/NdbColor.h"
#include "ndb/NdbLayout.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbStyle.h"

using namespace ndb;

namespace
{
// The style's text, else the attribute's.
QString StyleOrAttribute(const ElementValues& style, const ElementValues& attributes, const char* name,
                         const char* attribute)
{
    // A declaration in the style wins over the attribute; a declaration that is blank after
    // trimming falls back to the attribute.
    const QString declared = ElementValue(style, name).trimmed();
    return declared.isEmpty() ? ElementValue(attributes, attribute).trimmed() : declared;
}

// Returns the whole part of the parsed number, truncated toward zero, so a parsed 1.5 gives 1.
// Returns 0 when the text does not parse.
int LeadingInteger(const QString& text)
{
    float number = 0;
    int unit = 0;
    return ParseLengthText(text, number, unit) ? int(number) : 0;
}

// Without a value the change carries empty text, which the callers here use for a name that should
// be gone, as with AddSize's attributes.
void Add(ElementChanges& changes, ElementChange::Kind kind, const char* name, const QString& value = {})
{
    changes.push_back({kind, QLatin1String(name), value});
}

// The size in the style, none in the attributes.
void AddSize(const CNdbStyle& record, ElementChanges& changes)
{
    // Each attribute is cleared and the same size is written as style, so a size given either way
    // ends up in the style.
    Add(changes, ElementChange::Attribute, "width");
    Add(changes, ElementChange::Style, "width", LengthText(record, StyleWidth));
    Add(changes, ElementChange::Attribute, "height");
    Add(changes, ElementChange::Style, "height", LengthText(record, StyleHeight));
}

// The background, and no effect left behind for a picture chosen later once the image went.
void AddBackground(const CNdbStyle& record, const CNdbPalette* palette, const CNdbLayout* layout,
                   ElementChanges& changes)
{
    Add(changes, ElementChange::Attribute, "bgcolor");
    AddBackgroundChanges(record, palette, layout, changes);
    const QString image = record.GetString(StyleBackgroundImage);
    // src_pipelineid is removed when there is no layout, no background image, or an image the
    // layout no longer holds; otherwise it is left as it is.
    if (!layout || image.isEmpty() || !layout->FindResourceById(image))
        Add(changes, ElementChange::Pair, "src_pipelineid");
}

// The colour a border is drawn in when none was chosen, and the one the dialog shows then.
CNdbColor BorderDefaultColor()
{
    return CNdbColor(0, 0, 0);
}

struct TableBorder
{
    int thickness = 0;
    CNdbColor color;
};

// Only the top side is read, since one width and one colour stand for the whole table. Fields the
// record lacks leave thickness 0 and a default-constructed colour.
TableBorder BorderOf(const CNdbStyle& record)
{
    TableBorder border;
    CNdbFieldValue value;
    if (record.GetField(StyleBorderTopWidth, value))
        border.thickness = int(value.GetFloat());
    if (record.GetField(StyleBorderTopColor, value) && value.GetColor())
        border.color = *value.GetColor();
    return border;
}

QString CellBorderText(const TableBorder& border, const CNdbPalette* palette)
{
    // When a palette is given, it resolves the colour before the colour is written as hex.
    QString shown = (palette ? palette->ResolveColor(border.color) : border.color).ToHex();
    // A width asks for a line to be seen: without a colour of its own it is drawn in black.
    if (shown.isEmpty())
        shown = BorderDefaultColor().ToHex();
    // A thickness of 0 gives empty text. A thickness of 2 gives "solid 2px" followed by the
    // resolved hex.
    return border.thickness > 0 ? QStringLiteral("solid %1px %2").arg(border.thickness).arg(shown)
                                : QString();
}

// Shared by the table's and the cells' pair lists, so both read the same background keys.
const QStringList BackgroundPairs = {QStringLiteral("background-color"), QStringLiteral("src_ResID"),
                                     QStringLiteral("src_pipelineid"), QStringLiteral("background-repeat"),
                                     QStringLiteral("background-position")};
} // namespace

// Each of these name lists is built once, on the first call, and the same object is returned
// afterwards.
const QStringList& TableStyleNames()
{
    static const QStringList names = {QStringLiteral("width"), QStringLiteral("height"),
                                      QStringLiteral("background-color")};
    return names;
}

const QStringList& TableAttributeNames()
{
    static const QStringList names = {QStringLiteral("width"),       QStringLiteral("height"),
                                      QStringLiteral("cellpadding"), QStringLiteral("cellspacing"),
                                      QStringLiteral("border"),      QStringLiteral("bgcolor")};
    return names;
}

const QStringList& TablePairNames()
{
    // src_border followed by the five background pairs.
    static const QStringList names = QStringList{QStringLiteral("src_border")} + BackgroundPairs;
    return names;
}

const QStringList& CellStyleNames()
{
    static const QStringList names = {QStringLiteral("width"),          QStringLiteral("height"),
                                      QStringLiteral("text-align"),     QStringLiteral("vertical-align"),
                                      QStringLiteral("white-space"),    QStringLiteral("padding-top"),
                                      QStringLiteral("padding-bottom"), QStringLiteral("padding-left"),
                                      QStringLiteral("padding-right"),  QStringLiteral("background-color")};
    return names;
}

const QStringList& CellAttributeNames()
{
    static const QStringList names = {QStringLiteral("width"),  QStringLiteral("height"),
                                      QStringLiteral("align"),  QStringLiteral("valign"),
                                      QStringLiteral("nowrap"), QStringLiteral("bgcolor")};
    return names;
}

const QStringList& CellPairNames()
{
    return BackgroundPairs;
}

void ReadTableStyle(const ElementValues& style, const ElementValues& attributes, const ElementValues& pairs,
                    CNdbStyle& record, int& cellPadding, int& cellSpacing)
{
    ReadLengthText(StyleOrAttribute(style, attributes, "width", "width"), record, StyleWidth);
    ReadLengthText(StyleOrAttribute(style, attributes, "height", "height"), record, StyleHeight);
    // An editor-made table stores three space-separated parts: the second gives the thickness and
    // the third gives the colour. For example, "solid 2px X" gives a thickness of 2.
    const QStringList border =
        ElementValue(pairs, "src_border").trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    CNdbColor color;
    int thickness = 0;
    if (border.size() == 3)
    {
        color.FromText(border[2]);
        thickness = LeadingInteger(border[1]);
    }
    else
    {
        // A table the editor did not make shows its frame in its own attribute.
        thickness = LeadingInteger(ElementValue(attributes, "border"));
    }
    record.SetField(StyleBorderTopWidth, CNdbFieldValue(float(thickness), NdbUnitPx));
    // When no colour was read, including for every table without src_border, the record gets
    // black.
    record.SetField(StyleBorderTopColor,
                    CNdbFieldValue(color.GetKind() == NdbColorNone ? BorderDefaultColor() : color));
    // Missing or unparsable attributes give 0.
    cellPadding = LeadingInteger(ElementValue(attributes, "cellpadding"));
    cellSpacing = LeadingInteger(ElementValue(attributes, "cellspacing"));
    ReadBackground(style, attributes, pairs, record);
}

ElementChanges TableStyleChanges(const CNdbStyle& record, const CNdbPalette* palette,
                                 const CNdbLayout* layout, int cellPadding, int cellSpacing,
                                 QString& cellBorder)
{
    ElementChanges changes;
    // The same class that BuildNewTableHtml gives a new table.
    Add(changes, ElementChange::Attribute, "class", QStringLiteral("sys_table"));
    Add(changes, ElementChange::Style, "position");
    AddSize(record, changes);
    // Every other way of declaring the border is cleared first, so only the pairs and the single
    // border declaration below describe it.
    Add(changes, ElementChange::Attribute, "border");
    for (const char* name : {"border", "border-color", "border-width", "border-style"})
        Add(changes, ElementChange::Style, name);

    const TableBorder border = BorderOf(record);
    // The pairs keep the colour in its own text form, unresolved. The cells get the
    // palette-resolved hex through cellBorder, which is handed back to the caller.
    const QString source = QStringLiteral("solid %1px %2").arg(border.thickness).arg(border.color.ToText());
    Add(changes, ElementChange::Pair, "src_border", source);
    Add(changes, ElementChange::Pair, "border", source);
    cellBorder = CellBorderText(border, palette);
    // Cells that touch carry the lines themselves; apart, the table draws its own frame.
    if (border.thickness > 0)
        Add(changes, ElementChange::Style, "border", cellSpacing > 0 ? cellBorder : QStringLiteral("none"));
    Add(changes, ElementChange::Attribute, "cellpadding", QString::number(cellPadding));
    Add(changes, ElementChange::Attribute, "cellspacing", QString::number(cellSpacing));
    AddBackground(record, palette, layout, changes);
    return changes;
}

void ReadCellStyle(const ElementValues& style, const ElementValues& attributes, const ElementValues& pairs,
                   CNdbStyle& record, bool& useDefaultPadding)
{
    ReadLengthText(StyleOrAttribute(style, attributes, "width", "width"), record, StyleWidth);
    ReadLengthText(StyleOrAttribute(style, attributes, "height", "height"), record, StyleHeight);
    // Alignment values are lowercased before the record takes them.
    record.SetTextAlignText(StyleOrAttribute(style, attributes, "text-align", "align").toLower());
    record.SetVerticalAlignText(StyleOrAttribute(style, attributes, "vertical-align", "valign").toLower());
    const bool nowrapStyle =
        ElementValue(style, "white-space").trimmed().compare(QLatin1String("nowrap"), Qt::CaseInsensitive) ==
        0;
    // The attribute is there, with or without a value, when the map holds it.
    if (nowrapStyle || attributes.count(QStringLiteral("nowrap")) > 0)
        record.SetField(StyleWhiteSpace, CNdbFieldValue(NdbValueWhiteSpace, 1));
    ReadBackground(style, attributes, pairs, record);
    // Default padding holds until any of the four padding declarations is non-empty. Padding
    // attributes and a shorthand padding declaration are not looked at.
    useDefaultPadding = true;
    for (const StyleLength& padding : Paddings)
    {
        const QString text = ElementValue(style, padding.name);
        if (text.isEmpty())
            continue;
        ReadLengthText(text, record, padding.field);
        useDefaultPadding = false;
    }
}

ElementChanges CellStyleChanges(const CNdbStyle& record, const CNdbPalette* palette, const CNdbLayout* layout,
                                bool useDefaultPadding)
{
    ElementChanges changes;
    AddSize(record, changes);
    Add(changes, ElementChange::Attribute, "align");
    Add(changes, ElementChange::Style, "text-align", record.GetTextAlignText());
    Add(changes, ElementChange::Attribute, "valign");
    Add(changes, ElementChange::Style, "vertical-align", record.GetVerticalAlignText());
    Add(changes, ElementChange::Attribute, "nowrap");
    Add(changes, ElementChange::Style, "white-space", record.GetWhiteSpaceText());
    AddBackground(record, palette, layout, changes);
    // With default padding, the padding declaration is removed and none of the four sides is
    // written.
    if (useDefaultPadding)
    {
        Add(changes, ElementChange::Style, "padding");
        return changes;
    }
    for (const StyleLength& padding : Paddings)
    {
        // Sides the record has no length for get no change, so the element keeps whatever it has
        // for them.
        const QString text = LengthText(record, padding.field);
        if (!text.isEmpty())
            Add(changes, ElementChange::Style, padding.name, text);
    }
    return changes;
}

// The same cell border text that TableStyleChanges hands back in cellBorder.
QString CellBorderOf(const CNdbStyle& record, const CNdbPalette* palette)
{
    return CellBorderText(BorderOf(record), palette);
}
