#pragma once

#include "recipients/TextRows.h"

#include <QString>
#include <QStringView>

class CTextRowViews;

// An e-mail address and the name written with it.
struct NamedAddress
{
    QString address;
    QString name;
};

// Reads one address, bare or in the forms mail programs write it with a name:
// "Ann Lee <ann@example.org>", "\"Lee, Ann\" <ann@example.org>", "ann@example.org (Ann Lee)", and
// "Ann Lee (ann@example.org)" as Outlook shows a contact. The address must be valid (a domain in
// another script in its ASCII form) and is given as written; a name that is an address is no
// name. False for any other text.
bool ReadNamedAddress(QStringView text, NamedAddress& read);

// The addresses of a cell or a pasted line that may hold several: the first that reads, and how
// many more read after it.
struct CellAddresses
{
    NamedAddress first;
    int further = 0;
};

// Cuts the cell at " ::: " (how contacts exports join the values of one label), at ";", and at
// "," after an address's "@", outside quotes, angle brackets and parentheses, so that
// "Lee, Ann <ann@example.org>" stays whole. False when no piece reads as an address.
bool ReadCellAddresses(QStringView cell, CellAddresses& read);
// Every address of the cell, cut as above, in its order.
QList<NamedAddress> ReadAllCellAddresses(QStringView cell);

// Whether the cell holds something shaped like an address, alone or among others
// (LooksLikeEmailAddress): what tells the column of addresses from the others.
bool CellHoldsAddress(QStringView cell);

// Whether a row from firstRow on holds an address in the column.
bool ColumnHoldsAddress(const TextRows& rows, int column, qsizetype firstRow);
bool ColumnHoldsAddress(const CTextRowViews& rows, int column, qsizetype firstRow);

// A name written with an address, as a first and a last name: "Lee, Ann" gives "Ann" and "Lee",
// "Ann Marie Lee" gives "Ann Marie" and "Lee", a single word a first name only.
void SplitPersonName(const QString& name, QString& first, QString& last);
