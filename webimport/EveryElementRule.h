#pragma once

#include <QString>

#include <optional>

class CX2StyleSheet;

// A rule for every element ("* { box-sizing:border-box; margin:0 }") stays one rule in the head of
// the view and the mail, where the mail programs that read a head take it; written into every
// element's style, it would make a mail many times its page's size. An element takes its value
// into its style only where a mail program without the head would show it otherwise.

// Whether the rule selects every element: "*" alone, outside any block.
bool IsEveryElementRule(const CX2StyleSheet& rule);

// A rule of element names alone, outside any block, for elements that the newsletter keeps as the
// page has them and the mail leaves as they are: the parts of a table, paragraphs, links, pictures
// and headings ("table, tr, td { vertical-align:top; padding:0 }", "td p { margin:0 }"). Like a rule for
// every element it stays one rule in the head, which every mail program that shows such a page
// reads; written into every cell it would make the mail a multiple of its page.
bool IsElementNamesRule(const CX2StyleSheet& rule);

// Whether the mail writes a value of the property into the element's style itself, before the
// element's own: a picture's border, the size, weight and margins a browser gives a heading, which
// the heading made a paragraph carries. The element's own value then has to stand after it, in its
// style. A link's colour and decoration the mail leaves to a rule for links in the head.
bool MailWritesValueOf(const QString& element, const QString& property);

// Whether a font shorthand sets the property: what a named style of an element's class writes as one
// ("font:11px Arial") resets the line height and the weight of the head's rules.
bool IsSetByFontShorthand(const QString& property);

// Where an element stands, as far as a value for every element cares.
struct EveryElementPlace
{
    QString name;
    // The parent's value of the property; none when its style has none.
    std::optional<QString> parentValue;
    // The parent is the page's body or root, whose look the newsletter keeps elsewhere.
    bool parentIsTop{false};
    // The element's style or attributes give it a width or a height.
    bool sized{false};
};

// Whether the element needs the value of the property that a rule for every element gives it
// written into its style: where a browser gives the element a value of its own (a heading's margin,
// a cell's padding, a link's colour), where the value is not the property's initial one, and, for
// a property that children inherit, where the parent's value differs or the parent is the top.
bool NeedsEveryElementValue(const EveryElementPlace& place, const QString& property, const QString& value);
