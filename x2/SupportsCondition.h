#pragma once

#include <QString>

// Whether the condition of an @supports block ("(display:grid) and (not (-ms-grid-row:1))")
// holds in the browser engine the program shows its pages in: a declaration holds when the engine
// knows its property and, for a property of keywords, its value; "selector()" holds, and "not",
// "and" and "or" combine as CSS combines them. A condition it cannot read does not hold, as in a
// browser.
bool SupportsConditionHolds(const QString& condition);
