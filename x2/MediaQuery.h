#pragma once

#include <QString>

#include <optional>

// A browser's window, as media queries see it.
struct MediaWindow
{
    int width;
    int height;
};

// Whether a media list ("screen and (min-width:480px), print") holds in the window: a query of
// "screen" or "all", of min-width, max-width, min-device-width and orientation joined by "and",
// maybe after "only" or "not"; a list when one of its queries does. An empty list always holds; a
// query that cannot be judged does not.
bool MediaListHoldsIn(const QString& list, const MediaWindow& window);

// The query that holds where the one query given does not: "only screen and (min-width:480px)"
// gives "not screen and (min-width:480px)", "not screen and (max-width:600px)" gives "screen and
// (max-width:600px)". None for a list of queries, which one query cannot turn round.
std::optional<QString> NegatedMediaQuery(const QString& query);
