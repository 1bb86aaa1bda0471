#pragma once

#include <QString>

#include <functional>
#include <optional>

class CX2Element;

// A comment that mail programs built on a word processor read as a condition and browsers skip
// whole. Its text is "[if mso]>" + markup + "<![endif]", whose markup those programs show as part
// of the page; or one of the two markers around markup that only the others show,
// "[if !mso]><!" and "<![endif]", which hold no markup.
struct ConditionalComment
{
    QString opening;
    QString markup;
    QString closing;
};

// The parts of a comment's text (between "<!--" and "-->"); nothing for any other comment.
std::optional<ConditionalComment> ReadConditionalComment(const QString& text);

// A word-processor mail program shows the markup of a conditional comment as part of the page:
// the pass sees it as a tree of its own and may change the elements' attributes, whose start tags
// are then written back into the comment in their places; the rest of the markup stays as it was
// written. A comment without markup, or whose markup cannot be read to its end, stays as it is.
void PassIntoConditionalComment(CX2Element* comment, const std::function<void(CX2Element*)>& pass);
