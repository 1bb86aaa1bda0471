#pragma once

#include "recipients/TextRows.h"

#include <QString>
#include <QStringList>

#include <vector>

class CUserImportProfile;

// The cell delimiter a text most likely uses: tab, semicolon or comma, whichever cuts its first
// lines most often into as many cells as the first line, more than one, without leaving a quote
// in a cell (quoted cells are read as the import reads them, so a delimiter inside one does not
// count); on a tie the character rarer in ordinary text wins (tab, then semicolon). A comma for a
// text of one column.
QChar GuessDelimiter(const QString& text);

// Whether the first row holds column titles: no cell of it looks like an e-mail address, and a
// cell of the next row does or one of its cells names the e-mail field (the first person of an
// address book may have no address).
bool GuessFirstRowIsHeader(const QStringList& first, const QStringList& next);

// The recipient field that the column title names: a field's name in the current language or in
// English, or a title that spreadsheets and the exports of address books and mail programs give
// in English, German or French ("E-mail", "email address", "Vorname", "Adresse de messagerie"),
// in any letter case, with or without accents, and with all but letters and digits ignored. A
// title may add a number or words that tell one address of a person from another ("Primäre
// E-Mail-Adresse", "E-mail 2 Address", "E-mail 1 - Value"); 0 for none. "Title" gives the
// salutation, which it names only in its place in a row of titles (MapColumnsByTitle).
int FindFieldByColumnTitle(const QString& title);

// Maps every column whose title names a recipient field to that field, and no other; the first
// column of a field wins, a title as it stands before one with a number or qualifying words.
// "Title" ("Titre", "Titel") feeds the salutation only before a column of the person's name, as
// in a mail program's export ("Title,First Name"); elsewhere it is a job ("Title,Company").
// When no title names the e-mail field, the first column whose cell of the first row under the
// titles looks like an address feeds it. False, profile unchanged, when nothing was mapped.
bool MapColumnsByTitle(CUserImportProfile& profile, const QStringList& titles,
                       const QStringList& firstRow = {});

// The columns, in their order, whose titles name the e-mail field ("E-mail 2 Address",
// "Alternate Email 1", "Other Email"), but for the one bound to it: where a contact's bound cell
// holds no address (an Exchange contact's is an X.500 path), the import reads these.
std::vector<qsizetype> OtherEmailColumns(const QStringList& titles, qsizetype boundColumn);
