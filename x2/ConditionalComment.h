#pragma once

#include <QString>

#include <optional>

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
