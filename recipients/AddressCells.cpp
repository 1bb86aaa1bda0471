/*
 * Reads e-mail addresses, with or without a name, out of the text cells of imported rows and
 * pasted lines. SplitAddressList cuts a cell into pieces. ReadNamedAddress tries each piece in its
 * bare, angle-bracket and parenthesis forms through TakeNamedAddress and Unquoted, and IsAddress
 * decides what counts as valid. CellHoldsAddress and ColumnHoldsAddress apply a looser test to the
 * same pieces to find the column that holds addresses. SplitPersonName works on a name once it has
 * been read, and no function keeps state between calls.
 */
#include "recipients/AddressCells.h"

#include "base/TextHelpers.h"
#include "recipients/TextRowViews.h"

#include <QList>

#include <algorithm>

namespace
{
bool IsAddress(QStringView text)
{
    if (IsValidEmailAddress(text))
        return true;
    // Text with non-ASCII characters is tried again in the form EmailAddressToAce gives, so a
    // domain in another script can pass; pure ASCII text gets only the first test.
    return !IsAsciiText(text) && IsValidEmailAddress(EmailAddressToAce(text.toString()));
}

// A name without the quotes a mail program puts around one that holds a comma: "\"Lee, Ann\""
// and "'Lee, Ann'" give "Lee, Ann".
QString Unquoted(QStringView name)
{
    if (name.size() >= 2 && name.front() == u'\'' && name.back() == u'\'')
        return name.sliced(1, name.size() - 2).trimmed().toString();
    // Text shorter than two characters, or not wholly inside double quotes, comes back unchanged.
    if (name.size() < 2 || name.front() != u'"' || name.back() != u'"')
        return name.toString();
    QString unquoted;
    const QStringView inner = name.sliced(1, name.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i)
    {
        // Inside double quotes a backslash is dropped and the character after it kept, so the
        // inner text Lee, \"Ann\" gives Lee, "Ann"; a backslash as the last inner character is
        // kept as it is.
        if (inner[i] == u'\\' && i + 1 < inner.size())
            ++i;
        unquoted += inner[i];
    }
    return unquoted.trimmed();
}

bool TakeNamedAddress(QStringView address, QStringView name, NamedAddress& read)
{
    address = address.trimmed();
    if (!IsAddress(address))
        return false;
    const QString unquoted = Unquoted(name.trimmed());
    // A name with angle brackets holds another address: the text is a list, not one address.
    if (unquoted.contains(u'<') || unquoted.contains(u'>'))
        return false;
    // The result is written only on success, so a failed try leaves the caller's value as it was.
    read.address = address.toString();
    read.name = LooksLikeEmailAddress(unquoted) ? QString() : unquoted;
    return true;
}

// The text between the last opening bracket and the closing one that ends the text.
QStringView Bracketed(QStringView text, qsizetype open)
{
    return text.sliced(open + 1, text.size() - open - 2);
}

// Walks the cell once, tracking quotes, bracket depth and whether an "@" has passed since the last
// cut; a separator cuts only outside quotes and at depth 0.
QList<QStringView> SplitAddressList(QStringView cell)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    bool quoted = false;
    int depth = 0;
    bool passedAt = false;
    for (qsizetype i = 0; i < cell.size(); ++i)
    {
        const QChar c = cell[i];
        if (quoted)
        {
            // A backslash skips the next character, so an escaped quote does not close the string;
            // a quote that never closes stops all later cuts.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
            continue;
        }
        // An "@" counts even inside angle brackets, because passedAt is set before the depth test.
        if (c == u'"')
            quoted = true;
        else if (c == u'<' || c == u'(')
            ++depth;
        else if ((c == u'>' || c == u')') && depth > 0)
            --depth;
        else if (c == u'@')
            passedAt = true;
        // An unmatched "(" or "<" keeps depth above 0, so the rest of the cell becomes the last
        // piece.
        if (depth != 0)
            continue;
        const qsizetype width = c == u',' || c == u';' ? 1 : cell.sliced(i).startsWith(u":::") ? 3 : 0;
        const QStringView piece = cell.sliced(start, i - start).trimmed();
        // Before its "@" a comma belongs to the name: "Lee, Ann <ann@example.org>".
        if (width == 0 || (c == u',' && !passedAt && !piece.isEmpty()))
            continue;
        // Empty pieces, as from ";;" or a leading comma, are dropped but still move start past the
        // separator.
        if (!piece.isEmpty())
            pieces.append(piece);
        start = i + width;
        // Skips the separator's remaining characters; the loop's own ++i supplies the last step,
        // so after a ":::" at i the scan resumes at i + 3.
        i += width - 1;
        passedAt = false;
    }
    if (const QStringView last = cell.sliced(start).trimmed(); !last.isEmpty())
        pieces.append(last);
    return pieces;
}

template <class Row> bool RowHoldsAddress(const Row& row, int column)
{
    // A column that is negative or lies past the end of a short row counts as no address rather
    // than reading out of range.
    return column >= 0 && size_t(column) < size_t(row.size()) &&
           CellHoldsAddress(row[decltype(row.size())(column)]);
}
} // namespace

bool ReadNamedAddress(QStringView text, NamedAddress& read)
{
    const QStringView trimmed = text.trimmed();
    if (IsAddress(trimmed))
    {
        read = {trimmed.toString(), QString()};
        return true;
    }
    if (trimmed.endsWith(u'>'))
    {
        const qsizetype open = trimmed.lastIndexOf(u'<');
        return open >= 0 && TakeNamedAddress(Bracketed(trimmed, open), trimmed.first(open), read);
    }
    if (!trimmed.endsWith(u')'))
        return false;
    const qsizetype first = trimmed.indexOf(u'(');
    if (first > 0 && TakeNamedAddress(trimmed.first(first), Bracketed(trimmed, first), read))
        return true;
    const qsizetype last = trimmed.lastIndexOf(u'(');
    return last >= 0 && TakeNamedAddress(Bracketed(trimmed, last), trimmed.first(last), read);
}

bool ReadCellAddresses(QStringView cell, CellAddresses& read)
{
    const QList<NamedAddress> addresses = ReadAllCellAddresses(cell);
    if (addresses.isEmpty())
        return false;
    read.first = addresses.front();
    read.further = int(addresses.size()) - 1;
    return true;
}

QList<NamedAddress> ReadAllCellAddresses(QStringView cell)
{
    QList<NamedAddress> addresses;
    for (const QStringView piece : SplitAddressList(cell))
    {
        NamedAddress address;
        if (ReadNamedAddress(piece, address))
            addresses.append(address);
    }
    return addresses;
}

bool CellHoldsAddress(QStringView cell)
{
    const QList<QStringView> pieces = SplitAddressList(cell);
    return std::any_of(pieces.begin(), pieces.end(),
                       [](QStringView piece)
                       {
                           NamedAddress read;
                           // Looser than reading: a piece passes when LooksLikeEmailAddress
                           // accepts it, even if ReadNamedAddress would not.
                           return LooksLikeEmailAddress(piece.toString()) || ReadNamedAddress(piece, read);
                       });
}

bool ColumnHoldsAddress(const TextRows& rows, int column, qsizetype firstRow)
{
    // A firstRow at or past the end gives false.
    for (qsizetype r = firstRow; r < rows.size(); ++r)
    {
        if (RowHoldsAddress(rows[r], column))
            return true;
    }
    return false;
}

bool ColumnHoldsAddress(const CTextRowViews& rows, int column, qsizetype firstRow)
{
    for (qsizetype r = firstRow; r < rows.RowCount(); ++r)
    {
        if (RowHoldsAddress(rows.RowAt(r), column))
            return true;
    }
    return false;
}

void SplitPersonName(const QString& name, QString& first, QString& last)
{
    first.clear();
    last.clear();
    // Only the first comma splits, so "Lee, Ann, Jr." gives first "Ann, Jr." and last "Lee".
    if (const qsizetype comma = name.indexOf(u','); comma >= 0)
    {
        last = name.left(comma).trimmed();
        first = name.mid(comma + 1).trimmed();
        return;
    }
    // simplified() folds runs of spaces, so the last space sets off exactly one word; an empty or
    // one-word name leaves last empty.
    const QString simplified = name.simplified();
    const qsizetype space = simplified.lastIndexOf(u' ');
    if (space < 0)
    {
        first = simplified;
        return;
    }
    first = simplified.left(space);
    last = simplified.mid(space + 1);
}
