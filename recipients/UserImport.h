#pragma once

#include "recipients/TextRows.h"

struct ImportNotes;
class CTextRowViews;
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
    void Import(ndb::CNdbUserList& target, const TextRows& rows, ImportNotes& notes);
    // The same for the rows of a text file, of which the dialog shows the first.
    void Import(ndb::CNdbUserList& target, const CTextRowViews& rows, ImportNotes& notes);

    // One recipient per row that has a cell for at least one mapped field, in row order. The
    // colour label (600) is never imported; flags read their cell with ParseImportBoolean. An
    // e-mail cell that holds several addresses, or one with a name, gives its first address
    // (ReadCellAddresses); the notes count the further ones. Where it holds no address, the
    // row's other e-mail columns that the titles name are read in their order (OtherEmailColumns).
    static void CreateUsers(const CUserImportProfile& profile, const TextRows& rows, bool firstRowIsHeader,
                            ndb::CNdbUserList& target, ImportNotes& notes);
    static void CreateUsers(const CUserImportProfile& profile, const CTextRowViews& rows,
                            bool firstRowIsHeader, ndb::CNdbUserList& target, ImportNotes& notes);

private:
    // Whether the first row looks like column titles above the next; when it does, the columns
    // whose titles name a field are mapped to it.
    static bool OfferHeader(CUserImportProfile& profile, const QStringList& first, const QStringList& next);
    // The mapping dialog over the rows, of which it shows the first, with "First row is header"
    // as given; false when cancelled. All rows, when given, are those of a text file, of which
    // rows holds the first.
    static bool AskMapping(CUserImportProfile& profile, const TextRows& rows, ndb::CNdbUserList& target,
                           bool& firstRowIsHeader, const CTextRowViews* allRows = nullptr);
};

// "true", "yes", "1" and "false", "no", "0" in any letter case and with white space around, and
// the translated words of the string table; anything else gives the default.
bool ParseImportBoolean(const QString& text, bool defaultValue);
