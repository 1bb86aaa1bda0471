#include "recipients/UserImport.h"

#include "ndb/NdbArena.h"
#include "ndb/NdbUser.h"
#include "ndb/NdbUserList.h"
#include "platform/core/AppStrings.h"
#include "recipients/AddressCells.h"
#include "recipients/DlgUserImportMap.h"
#include "recipients/ImportGuess.h"
#include "recipients/ImportNotes.h"
#include "recipients/RecipientFields.h"
#include "recipients/TextRowViews.h"
#include "recipients/UserImportProfile.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// A recipient field and the column of a row that feeds it.
struct ImportedColumn
{
    int code;
    qsizetype column;
};

// Makes recipients from rows of cells through a mapping that it reads once, not once per row: a
// file may have a hundred thousand rows.
class CUserBuilder
{
public:
    // Titles, when the rows have them, name the other e-mail columns of a row.
    CUserBuilder(const CUserImportProfile& profile, const QStringList& titles, ImportNotes& notes)
        : m_notes(notes)
    {
        if (const int email = profile.FindColumn(ndb::UserEmail); email >= 0 && !titles.isEmpty())
            m_otherEmailColumns = OtherEmailColumns(titles, email);
        for (const auto& [code, column] : profile.GetMapping())
        {
            if (column >= 0 && code != ndb::UserColorLabel)
                m_columns.push_back({code, column});
        }
        // A column that feeds a field keeps its text there: only the others' addresses are left out.
        std::ranges::copy_if(m_otherEmailColumns, std::back_inserter(m_unmappedEmailColumns),
                             [&](qsizetype other)
                             {
                                 return std::ranges::none_of(m_columns, [&](const ImportedColumn& imported)
                                                             { return imported.column == other; });
                             });
    }

    // One recipient for a row that has a cell for at least one mapped field. Cells is a list of
    // texts or of views on them.
    template <class Cells> void Add(const Cells& cells, ndb::CNdbUserList& target) const
    {
        const auto size = qsizetype(cells.size());
        const auto inRow = [size](const ImportedColumn& column) { return column.column < size; };
        const auto fieldCount = std::count_if(m_columns.begin(), m_columns.end(), inRow);
        if (fieldCount == 0)
            return;
        auto user = std::make_unique<ndb::CNdbUser>(int(fieldCount));
        for (const ImportedColumn& column : m_columns)
        {
            if (!inRow(column))
                continue;
            const qsizetype taken =
                column.code == ndb::UserEmail ? EmailColumn(cells, column.column) : column.column;
            user->SetField(column.code, ValueOf(column.code, Cell(cells, taken), *user));
            if (column.code == ndb::UserEmail)
                CountOtherAddresses(cells, taken, *user);
        }
        target.AddUser(std::move(user));
    }

private:
    template <class Cells> static QStringView Cell(const Cells& cells, qsizetype column)
    {
        return cells[decltype(cells.size())(column)];
    }

    // The bound column, or where it holds no address the first of the row's other e-mail columns
    // that does; with none, the first that holds any text, which the merge then counts as not an
    // address (an Exchange contact with an X.500 path only), not as a contact without one.
    template <class Cells> qsizetype EmailColumn(const Cells& cells, qsizetype bound) const
    {
        if (m_otherEmailColumns.empty() || HoldsAddress(Cell(cells, bound)))
            return bound;
        qsizetype text = bound;
        for (const qsizetype column : m_otherEmailColumns)
        {
            if (column >= qsizetype(cells.size()))
                continue;
            const QStringView other = Cell(cells, column);
            if (HoldsAddress(other))
                return column;
            if (Cell(cells, text).trimmed().isEmpty())
                text = column;
        }
        return text;
    }

    // The addresses of the row's other e-mail columns, beside the one the recipient got: a
    // contact's second and third address, which the notes count as left out.
    template <class Cells>
    void CountOtherAddresses(const Cells& cells, qsizetype taken, const ndb::CNdbUser& user) const
    {
        const QString address = user.GetString(ndb::UserEmail);
        int further = 0;
        for (const qsizetype column : m_unmappedEmailColumns)
        {
            if (column == taken || column >= qsizetype(cells.size()))
                continue;
            for (const NamedAddress& other : ReadAllCellAddresses(Cell(cells, column)))
                further += other.address.compare(address, Qt::CaseInsensitive) != 0;
        }
        if (further != 0)
            m_notes.furtherAddresses[&user] += further;
    }

    static bool HoldsAddress(QStringView cell)
    {
        CellAddresses addresses;
        return ReadCellAddresses(cell, addresses);
    }

    ndb::CNdbFieldValue ValueOf(int code, QStringView cell, const ndb::CNdbUser& user) const
    {
        // A blocked column that says nothing clear must not block anyone.
        if (IsRecipientFlagField(code))
            return {ndb::NdbValueBool, ParseImportBoolean(cell.toString(), code != ndb::UserBlocked)};
        CellAddresses addresses;
        if (code == ndb::UserEmail && MayHoldSeveralOrAName(cell) && ReadCellAddresses(cell, addresses))
        {
            if (addresses.further != 0)
                m_notes.furtherAddresses[&user] = addresses.further;
            return ndb::CNdbFieldValue(addresses.first.address);
        }
        return ndb::CNdbFieldValue(ndb::CNdbText::FromText(cell));
    }

    // A cell without a separator or a bracket holds one address or none, and stays as it came:
    // a file may have a hundred thousand.
    static bool MayHoldSeveralOrAName(QStringView cell)
    {
        return std::any_of(cell.begin(), cell.end(),
                           [](QChar c)
                           { return c == u',' || c == u';' || c == u':' || c == u'<' || c == u'('; });
    }

    ImportNotes& m_notes;
    std::vector<ImportedColumn> m_columns;
    std::vector<qsizetype> m_otherEmailColumns;
    std::vector<qsizetype> m_unmappedEmailColumns;
    // A file of a hundred thousand rows makes as many recipients, each with its field array and
    // texts: they go into shared blocks, as a load puts them.
    const ndb::CNdbArena m_arena{ndb::CNdbArena::Pages::Small};
};

bool EqualsWord(const QString& text, const QString& word)
{
    return !word.isEmpty() && text.compare(word, Qt::CaseInsensitive) == 0;
}

bool EqualsAny(const QString& text, std::initializer_list<QString> words)
{
    for (const QString& word : words)
    {
        if (EqualsWord(text, word))
            return true;
    }
    return false;
}
} // namespace

bool ParseImportBoolean(const QString& text, bool defaultValue)
{
    const QString word = text.trimmed();
    if (EqualsAny(word, {QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("1")}))
        return true;
    if (EqualsAny(word, {QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("0")}))
        return false;
    if (EqualsAny(word, {LoadAppString(14500), LoadAppString(14501)}))
        return true;
    if (EqualsAny(word, {LoadAppString(14502), LoadAppString(14503)}))
        return false;
    return defaultValue;
}

bool CUserImport::AskMapping(CUserImportProfile& profile, const TextRows& rows, ndb::CNdbUserList& target,
                             bool& firstRowIsHeader, const CTextRowViews* allRows)
{
    CDlgUserImportMap dialog(profile, rows, target);
    if (allRows)
        dialog.SetAllRows(*allRows);
    dialog.m_header = firstRowIsHeader ? 1 : 0;
    if (dialog.DoModal() != IDOK)
        return false;
    firstRowIsHeader = dialog.IsFirstRowHeader();
    return true;
}

bool CUserImport::OfferHeader(CUserImportProfile& profile, const QStringList& first, const QStringList& next)
{
    if (!GuessFirstRowIsHeader(first, next))
        return false;
    MapColumnsByTitle(profile, first, next);
    return true;
}

void CUserImport::Import(ndb::CNdbUserList& target, const TextRows& rows, ImportNotes& notes)
{
    CUserImportProfile profile;
    bool header = rows.size() > 1 && OfferHeader(profile, rows[0], rows[1]);
    if (AskMapping(profile, rows, target, header))
        CreateUsers(profile, rows, header, target, notes);
}

void CUserImport::Import(ndb::CNdbUserList& target, const CTextRowViews& rows, ImportNotes& notes)
{
    if (rows.RowCount() == 0)
        return;
    CUserImportProfile profile;
    const QStringList first = rows.RowAt(0).ToStringList();
    bool header = rows.RowCount() > 1 && OfferHeader(profile, first, rows.RowAt(1).ToStringList());
    // The dialog shows the first row; its check for a column of addresses reads them all.
    if (AskMapping(profile, TextRows{first}, target, header, &rows))
        CreateUsers(profile, rows, header, target, notes);
}

void CUserImport::CreateUsers(const CUserImportProfile& profile, const TextRows& rows, bool firstRowIsHeader,
                              ndb::CNdbUserList& target, ImportNotes& notes)
{
    const CUserBuilder builder(profile, firstRowIsHeader && !rows.isEmpty() ? rows.front() : QStringList(),
                               notes);
    for (qsizetype r = firstRowIsHeader ? 1 : 0; r < rows.size(); ++r)
        builder.Add(rows[r], target);
}

void CUserImport::CreateUsers(const CUserImportProfile& profile, const CTextRowViews& rows,
                              bool firstRowIsHeader, ndb::CNdbUserList& target, ImportNotes& notes)
{
    const CUserBuilder builder(
        profile, firstRowIsHeader && rows.RowCount() != 0 ? rows.RowAt(0).ToStringList() : QStringList(),
        notes);
    target.ReserveMore(int(rows.RowCount()));
    for (qsizetype r = firstRowIsHeader ? 1 : 0; r < rows.RowCount(); ++r)
        builder.Add(rows.RowAt(r), target);
}
