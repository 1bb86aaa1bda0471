/*
 * Translates a style record to and from what an element carries: its inline style declarations,
 * its name-attribute metadata pairs and, when reading, its attributes. The readers fill a
 * CNdbStyle from ElementValues, with the pairs taking precedence and the style or attribute used
 * only when a pair is absent. AddBackgroundChanges writes the background as an ordered list of
 * Style and Pair changes. ChangesBetween then groups the list for the record as read and the list
 * for the record as confirmed by the property each name shows. It keeps only the groups whose
 * final values differ.
 */
#include "editor/ElementChanges.h"

#include "ndb/NdbLayout.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"

#include <QColor>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace ndb;

namespace
{
// Appends in call order; a later change with the same kind and name overrides an earlier one in
// the values ByProperty compares.
void Set(ElementChanges& changes, ElementChange::Kind kind, const QString& name, const QString& value)
{
    changes.push_back({kind, name, value});
}

// The pair gets the colour's own text and the style gets its hex after palette resolution, or the
// colour's own hex without a palette. A missing field or a NdbColorNone colour writes empty values
// for both, which removes them.
void AddBackgroundColor(const CNdbStyle& record, const CNdbPalette* palette, ElementChanges& changes)
{
    CNdbFieldValue value;
    const CNdbColor* color = record.GetField(StyleBackgroundColor, value) ? value.GetColor() : nullptr;
    if (color && color->GetKind() != NdbColorNone)
    {
        Set(changes, ElementChange::Pair, QStringLiteral("background-color"), color->ToText());
        const CNdbColor shown = palette ? palette->ResolveColor(*color) : *color;
        Set(changes, ElementChange::Style, QStringLiteral("background-color"), shown.ToHex());
        return;
    }
    Set(changes, ElementChange::Pair, QStringLiteral("background-color"), QString());
    Set(changes, ElementChange::Style, QStringLiteral("background-color"), QString());
}

// Example: x "center" and y empty give the pair "horz:center vert:" and the style "center top".
// ReadBackgroundPairs later strips those "horz:"/"vert:" prefixes again.
void AddBackgroundPosition(const CNdbStyle& record, ElementChanges& changes)
{
    const QString x = record.GetBackgroundPositionXText();
    const QString y = record.GetBackgroundPositionYText();
    if (x.isEmpty() && y.isEmpty())
    {
        Set(changes, ElementChange::Style, QStringLiteral("background-position"), QString());
        Set(changes, ElementChange::Pair, QStringLiteral("background-position"), QString());
        return;
    }
    Set(changes, ElementChange::Pair, QStringLiteral("background-position"),
        QStringLiteral("horz:%1 vert:%2").arg(x, y));
    Set(changes, ElementChange::Style, QStringLiteral("background-position"),
        QStringLiteral("%1 %2")
            .arg(x.isEmpty() ? QStringLiteral("left") : x, y.isEmpty() ? QStringLiteral("top") : y)
            .trimmed());
}
} // namespace

namespace
{
// The property an attribute, declaration or pair shows; itself for most names.
QString PropertyOf(const ElementChange& change)
{
    // Maps each attribute, declaration or pair to the property it shows, so that "bgcolor" and
    // "background-color" fall into one group. Because "src_pipelineid" maps to "background-image",
    // changing only the effect also rewrites the image.
    static const std::map<QString, QString> aliases = {
        {QStringLiteral("bgcolor"), QStringLiteral("background-color")},
        {QStringLiteral("background"), QStringLiteral("background-color")},
        {QStringLiteral("src_ResID"), QStringLiteral("background-image")},
        {QStringLiteral("src_pipelineid"), QStringLiteral("background-image")},
        {QStringLiteral("align"), QStringLiteral("text-align")},
        {QStringLiteral("valign"), QStringLiteral("vertical-align")},
        {QStringLiteral("nowrap"), QStringLiteral("white-space")},
        {QStringLiteral("src_border"), QStringLiteral("border")},
        {QStringLiteral("border-color"), QStringLiteral("border")},
        {QStringLiteral("border-width"), QStringLiteral("border")},
        {QStringLiteral("border-style"), QStringLiteral("border")},
        {QStringLiteral("size"), QStringLiteral("height")},
        {QStringLiteral("noshade"), QStringLiteral("border")},
        {QStringLiteral("title"), QStringLiteral("alt")},
        {QStringLiteral("src_border_top"), QStringLiteral("border-top")},
        {QStringLiteral("src_border_bottom"), QStringLiteral("border-bottom")},
        {QStringLiteral("src_border_left"), QStringLiteral("border-left")},
        {QStringLiteral("src_border_right"), QStringLiteral("border-right")},
    };
    const auto found = aliases.find(change.name);
    return found == aliases.end() ? change.name : found->second;
}

// Each property's changes with what they leave behind: the last value written per kind and name.
struct PropertyChanges
{
    // Keyed by kind and name, so a Style and a Pair of the same name count apart; the last write
    // wins.
    std::map<std::pair<int, QString>, QString> result;
    // Every change in its original order, written back whole when the group differs.
    ElementChanges changes;
};

// Groups are kept in the order their property first appears, found by a linear search.
std::vector<std::pair<QString, PropertyChanges>> ByProperty(const ElementChanges& changes)
{
    std::vector<std::pair<QString, PropertyChanges>> properties;
    for (const ElementChange& change : changes)
    {
        const QString property = PropertyOf(change);
        auto found = std::find_if(properties.begin(), properties.end(),
                                  [&property](const auto& entry) { return entry.first == property; });
        if (found == properties.end())
            found = properties.insert(properties.end(), {property, {}});
        found->second.result[{change.kind, change.name}] = change.value;
        found->second.changes.push_back(change);
    }
    return properties;
}
} // namespace

// Example: before writes the background-color pair and style both empty, and after writes "red"
// and "#FF0000". Their results differ, so both of after's changes are returned. A property absent
// from before is always returned whole. Equal results return nothing for that property.
ElementChanges ChangesBetween(const ElementChanges& before, const ElementChanges& after)
{
    const auto was = ByProperty(before);
    ElementChanges changed;
    for (const auto& entry : ByProperty(after))
    {
        const auto& now = entry.second;
        const auto old = std::find_if(was.begin(), was.end(),
                                      [&entry](const auto& other) { return other.first == entry.first; });
        if (old == was.end() || old->second.result != now.result)
            changed.insert(changed.end(), now.changes.begin(), now.changes.end());
    }
    // A property the confirmed record no longer writes at all goes from the element.
    for (const auto& entry : was)
    {
        // Not a structured binding: clang before version 16 cannot capture one in a lambda.
        const auto& property = entry.first;
        // Reached only for a property that no change of after shows at all. Each value it had left
        // non-empty becomes a removal of the same kind and name. Empty values are skipped because
        // there is nothing to remove.
        const auto& then = entry.second;
        if (std::any_of(changed.begin(), changed.end(),
                        [&property](const ElementChange& change) { return PropertyOf(change) == property; }))
            continue;
        const bool written =
            std::any_of(after.begin(), after.end(),
                        [&property](const ElementChange& change) { return PropertyOf(change) == property; });
        if (written)
            continue;
        for (const auto& [key, value] : then.result)
        {
            // The kind was stored as an int key and is cast back here.
            if (!value.isEmpty())
                changed.push_back({ElementChange::Kind(key.first), key.second, QString()});
        }
    }
    return changed;
}

// An absent name and an empty value both give an empty string.
QString ElementValue(const ElementValues& values, const char* name)
{
    const auto found = values.find(QLatin1String(name));
    return found == values.end() ? QString() : found->second;
}

QString LengthText(const CNdbStyle& record, int field)
{
    CNdbFieldValue value;
    return record.GetField(field, value) ? value.FormatLength() : QString();
}

// An empty or unparsable text leaves the field as it was; "12" is stored as 12 px.
void ReadLengthText(const QString& text, CNdbStyle& record, int field)
{
    float number = 0;
    int unit = NdbUnitNone;
    if (!text.isEmpty() && ParseLengthText(text, number, unit))
        record.SetField(field, CNdbFieldValue(number, unit == NdbUnitNone ? int(NdbUnitPx) : unit));
}

// Image, tiling, position and the colour pair always come from the pairs. A non-empty colour pair
// wins. Otherwise a non-blank style colour is used, else the bgcolor attribute. If ReadCssColor
// fails, the colour ReadBackgroundPairs set stays.
void ReadBackground(const ElementValues& style, const ElementValues& attributes, const ElementValues& pairs,
                    CNdbStyle& record)
{
    ReadBackgroundPairs(pairs, record);
    // Content the editor did not make shows its colour only in its style or attribute.
    if (!ElementValue(pairs, "background-color").isEmpty())
        return;
    QString shown = ElementValue(style, "background-color");
    if (shown.trimmed().isEmpty())
        shown = ElementValue(attributes, "bgcolor");
    if (CNdbColor color; ReadCssColor(shown, color))
        record.SetField(StyleBackgroundColor, CNdbFieldValue(color));
}

// Every field is set even when its pair is absent, so the record reflects a removed value rather
// than keeping an old one.
void ReadBackgroundPairs(const ElementValues& pairs, CNdbStyle& record)
{
    const auto value = [&pairs](const char* name) { return ElementValue(pairs, name); };
    CNdbColor background;
    background.FromText(value("background-color"));
    record.SetField(StyleBackgroundColor, CNdbFieldValue(background));
    record.SetField(StyleBackgroundImage, CNdbFieldValue(value("src_ResID")));
    record.SetField(StyleBackgroundPipeline, CNdbFieldValue(value("src_pipelineid")));
    record.SetBackgroundRepeatText(value("background-repeat"));
    // Position is read only when the pair has exactly two space-separated words. Example:
    // "horz:10px vert:top" gives x "10px" and y "top"; other shapes leave the position untouched.
    const QStringList words = value("background-position").split(QLatin1Char(' '));
    if (words.size() != 2)
        return;
    const QString x = words[0].contains(QLatin1String("horz:")) ? words[0].mid(5) : QString();
    const QString y = words[1].contains(QLatin1String("vert:")) ? words[1].mid(5) : QString();
    record.SetBackgroundPositionXText(x);
    record.SetBackgroundPositionYText(y);
    // The length field is read only when the position field holds 3 after the text was set; -1 is
    // the value when the field is absent.
    if (record.GetInt(StyleBackgroundPositionX, -1) == 3)
        ReadLengthText(x, record, StyleBackgroundPositionXLength);
    if (record.GetInt(StyleBackgroundPositionY, -1) == 3)
        ReadLengthText(y, record, StyleBackgroundPositionYLength);
}

// Colour comes first, then the image, then tiling and position. Without a layout, without an image
// key, or when the layout has no resource of that key, the image, repeat and position declarations
// and the src_ResID pair are cleared.
void AddBackgroundChanges(const CNdbStyle& record, const CNdbPalette* palette, const CNdbLayout* layout,
                          ElementChanges& changes)
{
    AddBackgroundColor(record, palette, changes);
    const QString key = record.GetString(StyleBackgroundImage);
    const CNdbResource* image = layout && !key.isEmpty() ? layout->FindResourceById(key) : nullptr;
    if (!image)
    {
        for (const char* name : {"background-image", "background-repeat", "background-position"})
            Set(changes, ElementChange::Style, QLatin1String(name), QString());
        Set(changes, ElementChange::Pair, QStringLiteral("src_ResID"), QString());
        return;
    }
    const QString effect = record.GetString(StyleBackgroundPipeline);
    Set(changes, ElementChange::Pair, QStringLiteral("src_ResID"), key);
    Set(changes, ElementChange::Pair, QStringLiteral("src_pipelineid"), effect);
    // Example: resource path "img/a.png" and effect "7" give "url(img/a.png?pid=7)", the form
    // PipelineIdOf reads back.
    Set(changes, ElementChange::Style, QStringLiteral("background-image"),
        QStringLiteral("url(%1%2)")
            .arg(image->GetString(ResourcePath),
                 effect.isEmpty() ? QString() : QStringLiteral("?pid=") + effect));
    const QString repeat = record.GetBackgroundRepeatText();
    Set(changes, ElementChange::Pair, QStringLiteral("background-repeat"), repeat);
    Set(changes, ElementChange::Style, QStringLiteral("background-repeat"), repeat);
    AddBackgroundPosition(record, changes);
}
