#pragma once

#include "x2/MediaQuery.h"

#include <QString>

#include <vector>

// An at-rule read: what kind it is and what its prelude says. The groups around a rule (@media,
// @supports, @container, @keyframes, @scope, ...) and the at-rules whose block holds descriptors
// (@font-face, @page) are held so; their text is written from this form.
struct CX2CssAtRule
{
    enum Kind
    {
        Media,
        Supports,
        Container,
        Keyframes,
        Layer,
        FontFace,
        Other,
    };
    Kind kind{Other};
    // Lower case, a vendor's prefix kept ("-webkit-keyframes").
    QString name;
    // What follows the name, blanks simplified, lower case but for a name of keyframes, which is
    // matched in its case as animation-name gives it.
    QString prelude;
    // @media: its queries.
    std::vector<CX2MediaQuery> media;
    // @supports: its condition; @container: its size condition.
    QString condition;
    // @container: the container's name; @keyframes: the animation's; @layer: the layer's.
    QString ruleName;

    // "@media screen and (max-width:480px)"; a media list as its queries write it.
    QString Text() const;
    bool operator==(const CX2CssAtRule& other) const { return Text() == other.Text(); }
};

// Reads the at-rule's "@" and prelude, without its block ("@container card (min-width:400px)").
CX2CssAtRule ReadCssAtRule(const QString& text);
