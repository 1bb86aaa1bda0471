#pragma once

#include "recipients/TextRows.h"

class CUserImportProfile;
namespace ndb
{
class CNdbUserList;
}

// Turns rows of text cells into new recipients through the column-mapping dialog.
class CUserImport
{
public:
    // Lets the user map the columns; on OK appends one recipient per used row to the target.
    void Import(ndb::CNdbUserList& target, const TextRows& rows);
    // Checks the whole text against the limits of TextRows and gives its first row, which the
    // mapping dialog shows; false, with no row, when the text is beyond the limits.
    static bool ReadSample(const QString& text, QChar delimiter, TextRows& sample);
    // Lets the user map the columns of the sample; on OK appends one recipient per used row of
    // the text, read at the delimiter, to the target.
    void Import(ndb::CNdbUserList& target, const QString& text, QChar delimiter, const TextRows& sample);

    // One recipient per row that has a cell for at least one mapped field, in row order. The
    // colour label (600) is never imported; flags read their cell with ParseImportBoolean.
    static void CreateUsers(const CUserImportProfile& profile, const TextRows& rows, bool firstRowIsHeader,
                            ndb::CNdbUserList& target);
    // The same for the rows of a text, made straight from the text without keeping its rows. False,
    // with the target unchanged, when the text is beyond the limits.
    static bool CreateUsers(const CUserImportProfile& profile, const QString& text, QChar delimiter,
                            bool firstRowIsHeader, ndb::CNdbUserList& target);

private:
    // The mapping dialog over the rows, of which it shows the first; false when cancelled.
    static bool AskMapping(CUserImportProfile& profile, const TextRows& rows, ndb::CNdbUserList& target,
                           bool& firstRowIsHeader);
};

// "true", "yes", "1" and "false", "no", "0" in any letter case and with white space around, and
// the translated words of the string table; anything else gives the default.
bool ParseImportBoolean(const QString& text, bool defaultValue);
