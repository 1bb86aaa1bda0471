#pragma once

#include "x2/CssValues.h"
#include "x2/DocumentMode.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

class CX2Element;

// Each property an element's style gives and the value it has.
using PropertyValues = std::vector<std::pair<QString, QString>>;

// What a page's root gives the values of its styles: its custom properties ("--brand") and the
// size of its font, which "rem" counts in.
struct RootValues
{
    QHash<QString, QString> variables;
    // The root's custom properties as written, before they are resolved: over them a block's own
    // give what one that names another resolves to there.
    QHash<QString, QString> writtenVariables;
    double fontPixels{16};
    // For each set of the root's custom properties asked about (those of a dark scheme's block),
    // the elements whose values differ where the set holds, with the values they have there.
    std::vector<std::vector<std::pair<CX2Element*, PropertyValues>>> valuesBySet;
};

// Writes into the style attributes under the root, once the page's rules are written there, what
// the newsletter's page cannot take from elsewhere: each var() by the custom property the element
// inherits, each "rem" in pixels of the page's root font, the root's and the body's relative font
// sizes in pixels (the newsletter's root keeps a browser's own size), and in a page of quirks mode
// the look a browser gives its tables there (they start from the browser's font size, not their
// parent's). Custom properties leave the elements. Answers what the page's root gives, and what
// the elements have where each of the sets of custom properties given holds on the root.
RootValues ResolveRootRelativeValues(CX2Element& root, DocumentMode mode,
                                     const std::vector<QHash<QString, QString>>& rootSets = {});
