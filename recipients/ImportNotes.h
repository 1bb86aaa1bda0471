#pragma once

#include <QString>

#include <unordered_map>
#include <vector>

namespace ndb
{
class CNdbUser;
}

// What an import or a paste read but could not carry into its recipients: the summary after the
// merge says it, so that nothing is lost unseen.
struct ImportNotes
{
    struct Line
    {
        // 1-based, as the pasted text or table counts its lines.
        int number;
        QString text;
    };

    // The addresses after the first of a cell, by the recipient made from the cell.
    std::unordered_map<const ndb::CNdbUser*, int> furtherAddresses;
    // Pasted lines that hold no address, as they were pasted.
    std::vector<Line> unreadLines;
};
