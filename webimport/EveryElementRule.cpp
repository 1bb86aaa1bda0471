/*
 * Tells which of a page's rules stay whole in the head (a bare "*" rule, a rule of kept element
 * names) and, for a rule for every element, which elements still need its value in their own
 * style. NeedsEveryElementValue is where the helpers meet. PropertyGroup folds an edge property
 * into its family, which picks the row of the browser's table in HasOwnBrowserValue. IsInherited
 * sends a property to the comparison with the parent, and IsEmptyBoxValue lets an empty edge go.
 * The tables are function statics, built once on the first call.
 */
#include "webimport/EveryElementRule.h"

#include "x2/CssProperties.h"
#include "x2/CssReader.h"
#include "x2/CssValues.h"
#include "x2/StandInElements.h"
#include "x2/X2CssParser.h"
#include "x2/X2StyleSheet.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
// The properties that children take from their parent.
bool IsInherited(const QString& property)
{
    // The lookup is exact, so a property has to come in lower case: "Color" counts as not
    // inherited. The font properties are not listed, as the prefix test below takes every name
    // beginning with "font", from "font" to "font-variant-numeric".
    static const QSet<QString> inherited{"color",
                                         "direction",
                                         "letter-spacing",
                                         "line-height",
                                         "text-align",
                                         "text-indent",
                                         "text-transform",
                                         "white-space",
                                         "word-spacing",
                                         "visibility",
                                         "cursor",
                                         "list-style",
                                         "list-style-type",
                                         "border-collapse",
                                         "border-spacing",
                                         "caption-side",
                                         "empty-cells",
                                         "quotes",
                                         "hyphens",
                                         "word-break",
                                         "overflow-wrap",
                                         "word-wrap",
                                         "text-rendering",
                                         "tab-size",
                                         "text-size-adjust",
                                         "-webkit-text-size-adjust",
                                         "-ms-text-size-adjust",
                                         "-webkit-font-smoothing",
                                         "-moz-osx-font-smoothing"};
    return inherited.contains(property) || property.startsWith(QLatin1String("font"));
}

// The family of a property of the box's edges ("margin-top" is of "margin"); any other property
// is its own.
QString PropertyGroup(const QString& property)
{
    static const QStringList families{"margin", "padding", "border", "outline"};
    for (const QString& family : families)
    {
        // The hyphen keeps a longer name apart: "margin-top" and "border-left-color" fold into
        // "margin" and "border", while "marginal" stays itself. Every other property, "font-size"
        // among them, is its own group and looks up a row of that name.
        if (property == family || property.startsWith(family + u'-'))
            return family;
    }
    return property;
}

// The elements that a browser's own sheet gives a value of the property group, as it stands in
// the page, and its quirks mode's tables.
bool HasOwnBrowserValue(const QString& element, const QString& group)
{
    // A form control counts as having a browser value for every group. Another element counts only
    // for a group that has a row, so a group without one, "width" say, is owned by controls alone.
    static const QSet<QString> controls{"input", "button", "select", "textarea"};
    static const QHash<QString, QSet<QString>> owners{
        {"margin",
         {"body", "p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "dd", "menu", "blockquote",
          "figure", "pre", "hr", "form", "fieldset"}},
        {"padding", {"ul", "ol", "menu", "td", "th", "fieldset", "legend"}},
        {"border", {"hr", "fieldset", "iframe", "img"}},
        {"outline", {"a"}},
        {"color", {"a", "table"}},
        {"text-decoration", {"a", "u", "ins", "s", "del", "strike"}},
        {"font-family", {"code", "pre", "kbd", "samp", "tt"}},
        {"font-size", {"h1", "h2", "h3", "h4", "h5", "h6", "small", "big", "sub", "sup", "table"}},
        {"font-weight", {"h1", "h2", "h3", "h4", "h5", "h6", "b", "strong", "th", "table"}},
        {"font-style", {"i", "em", "cite", "var", "dfn", "address", "table"}},
        {"font", {"h1", "h2", "h3", "h4", "h5", "h6", "table"}},
        {"line-height", {"table"}},
        {"text-align", {"th", "table", "center"}},
        {"white-space", {"pre", "table", "textarea"}},
        {"vertical-align", {"td", "th", "sub", "sup", "tbody", "thead", "tfoot", "tr"}}};
    const auto found = owners.find(group);
    return controls.contains(element) || (found != owners.end() && found->contains(element));
}

// A value that leaves an element without the property's box: "0", "0px 0", "none".
bool IsEmptyBoxValue(const QString& value)
{
    // A value that splits into no components, such as a blank one, is not empty of a box. Each
    // component has to be a length of zero, "none" or "auto", so "0 auto" counts, while "1px
    // solid" does not, its "1px" being a length other than zero.
    const std::vector<CssComponent> components = CssComponents(value);
    return !components.empty() &&
           std::all_of(components.begin(), components.end(),
                       [](const CssComponent& component)
                       {
                           const std::optional<CssLength> length = ReadCssLength(component.text);
                           return (length && length->number == 0) ||
                                  component.text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ||
                                  component.text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
                       });
}

} // namespace

bool IsEveryElementRule(const CX2StyleSheet& rule)
{
    // A rule inside an at-rule, or one of more than one selector part, is not a rule for every
    // element; the one part has to be "*" with no class, id or attribute.
    if (rule.IsInsideAtRule() || rule.GetSelectorPartCount() != 1)
        return false;
    const CX2CssSelectorPart& part = rule.GetSelectorPart(0);
    return part.element == QLatin1String("*") && part.classes.isEmpty() && part.id.isEmpty() &&
           part.attributes.empty();
}

bool IsElementNamesRule(const CX2StyleSheet& rule)
{
    // Not a header cell, which the newsletter makes a cell, nor a table's foot, which goes. A heading
    // becomes a paragraph of its heading's class, which the rule then names.
    static const QSet<QString> kept{"table", "thead", "tbody", "tr", "td", "p",  "a",
                                    "img",   "h1",    "h2",    "h3", "h4", "h5", "h6"};
    // A layer's rule written without its layer would win over the page's rules outside layers.
    if (rule.IsInsideAtRule() || !rule.GetLayer().isEmpty() || !rule.IsSelectorSupported() ||
        rule.GetSelectorPartCount() == 0)
        return false;
    // Every part must name a kept element and nothing else: "td.x", "p#a" or "a:hover" make the
    // whole rule fail, as does "th", which is not in the set.
    for (int i = 0; i < rule.GetSelectorPartCount(); ++i)
    {
        const CX2CssSelectorPart& part = rule.GetSelectorPart(i);
        if (!kept.contains(part.element) || !part.classes.isEmpty() || !part.id.isEmpty() ||
            !part.attributes.empty() || !part.pseudoClasses.empty())
            return false;
    }
    return true;
}

bool MailWritesValueOf(const QString& element, const QString& property)
{
    // A picture's border is answered before any look is read, for every border property:
    // "border-width" on img is true.
    if (element == QLatin1String("img") && PropertyGroup(property) == QLatin1String("border"))
        return true;
    // The look the import gives the element (ImpliedLook) is parsed into a sheet of its own, and
    // the answer is whether any of its declarations matches the property through IsSameOrPart.
    CX2StyleSheet implied;
    CX2CssParser().ParseDeclarations(ImpliedLook(element), implied);
    for (int i = 0; i < implied.GetDeclarationCount(); ++i)
    {
        if (IsSameOrPart(implied.GetDeclaration(i).name, property))
            return true;
    }
    return false;
}

bool IsSetByFontShorthand(const QString& property)
{
    // A shorthand such as "font:11px/1.5 Arial" sets the line height too, which is why
    // "line-height" is named apart from the "font" prefix.
    return property == QLatin1String("line-height") || property.startsWith(QLatin1String("font"));
}

// The order of the tests decides. A property with the prefix "mso-" is never written, and a
// browser's own value writes a property whatever the parent has. Traced: a td with
// "padding-left:0" is written, as td owns padding. A div's "margin:0" is not, since margin is not
// inherited and "0" is empty of a box. A span's "color: red" under a parent's "red" is not, the
// two being equal once trimmed.
bool NeedsEveryElementValue(const EveryElementPlace& place, const QString& property, const QString& value)
{
    // Only the one mail program that reads them reads Outlook's own properties, and it reads the head.
    if (property.startsWith(QLatin1String("mso-")))
        return false;
    const QString group = PropertyGroup(property);
    if (HasOwnBrowserValue(place.name, group))
        return true;
    // An inherited value is written under the page's body or root, and wherever the parent's style
    // has no value of the property.
    if (IsInherited(property))
        return place.parentIsTop || !place.parentValue || place.parentValue->trimmed() != value.trimmed();
    // A browser counts a table's box with its border already.
    if (group == QLatin1String("box-sizing"))
        return place.sized &&
               !(place.name == QLatin1String("table") && value.trimmed() == QLatin1String("border-box"));
    // Only the edge families are tested for an empty value; any other property that gets this far,
    // "width" or "background" say, is written. Box-sizing, before this, is written only for a
    // sized element, and never as "border-box" on a table.
    static const QSet<QString> boxes{"margin", "padding", "border", "outline"};
    return !(boxes.contains(group) && IsEmptyBoxValue(value));
}
