#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A browser's window, as media queries see it.
struct MediaWindow
{
    int width;
    int height;
};

// One query of a media list, read: "not" or "only" before it, its media type ("screen"; empty
// for conditions alone) and its parenthesised conditions joined by "and" ("(max-width:480px)",
// "(width >= 40rem)"), lower case. One that cannot be read is kept as unreadable: it holds nowhere.
struct CX2MediaQuery
{
    bool negated{false};
    bool only{false};
    QString type;
    QStringList conditions;
    bool readable{true};

    // Queries that say the same, blanks aside: "(max-width: 480px)" is "(max-width:480px)".
    bool operator==(const CX2MediaQuery& other) const;
};

// The queries of a media list as a browser parts them: a comma inside parentheses parts nothing,
// and a condition's own parentheses ("(min-width: calc(20em + 1px))") stay whole.
std::vector<CX2MediaQuery> ReadMediaQueryList(const QString& list);

// Whether one of the queries holds in the window (see below); an empty list always holds.
bool MediaQueriesHoldIn(const std::vector<CX2MediaQuery>& queries, const MediaWindow& window);

// Whether a media list ("screen and (min-width:480px), print") holds in the window: a query of
// "screen" or "all", of min-width, max-width, min-device-width and orientation joined by "and",
// maybe after "only" or "not"; a list when one of its queries does. An empty list always holds; a
// query that cannot be judged does not.
bool MediaListHoldsIn(const QString& list, const MediaWindow& window);

// The query that holds where the one query of the list does not: "only screen and
// (min-width:480px)" gives "not screen and (min-width:480px)", "not screen and (max-width:600px)"
// gives "screen and (max-width:600px)". None for a list of several queries, which one query cannot
// turn round, and for one that cannot be read.
std::optional<CX2MediaQuery> NegatedMediaQuery(const std::vector<CX2MediaQuery>& queries);

// The list as a media rule or a media attribute writes it, from its read form ("screen and
// (max-width:480px), print"); none when a query cannot be read, which only its own text says.
// Its ranges are written as WithGreaterComparisons writes them.
std::optional<QString> WriteMediaQueries(const std::vector<CX2MediaQuery>& queries);

// Conditions ("(width < 40rem) or (orientation: portrait)") with every range comparison written
// with ">" and ">=" only, read from its other side ("(40rem > width)"), each parenthesised group at
// its own level. Our pages are XHTML: a "<" in a style element makes the document ill-formed for
// an XML reader, and mail programs' sanitizers take it for a tag's start.
QString WithGreaterComparisons(const QString& conditions);
