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
