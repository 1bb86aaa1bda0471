/*
 * Copies recipient lists to the clipboard and reads pasted data back as recipients or as rows of
 * cells. A copy builds the private archive first, then the HTML table and the text from the same
 * field table, and hands all three to the clipboard in one mime object. A paste tries the private
 * format, then an HTML table, then text, which is either one address per line or delimited rows.
 * Address rows become recipients through MakeUsersFromAddressRows, which keeps further addresses
 * and unread rows in the notes.
 */
#include "recipients/UserClipboard.h"

#include "base/ArchiveFile.h"
#include "base/PSStreamMemory.h"
#include "base/TextHelpers.h"
#include "ndb/NdbUserList.h"
#include "recipients/AddressCells.h"
#include "recipients/ImportNotes.h"
#include "recipients/RecipientFields.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <memory>

namespace
{
// Written into every archive header on copy and passed to IsReadableAs on paste, so both sides
// change together.
const QString ClipboardTypeTag = QStringLiteral("Userlist");
constexpr int FormatMajor = 2;
constexpr int FormatMinor = 1;

QString HtmlCell(const QString& text)
{
    return QStringLiteral("<td>") + (text.isEmpty() ? QStringLiteral("&nbsp;") : text.toHtmlEscaped()) +
           QStringLiteral("</td>");
}

// Only ';' and line breaks would break the row split: ';' becomes a blank, and a value with a line
// break or a leading quote is quoted with its quotes doubled, so "x" becomes """x""" while a"b
// stays as it is.
QString TextCell(const QString& text)
{
    QString cell = text;
    cell.replace(u';', u' ');
    if (!cell.startsWith(u'"') && !cell.contains(u'\n') && !cell.contains(u'\r'))
        return cell;
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

// CR is dropped before LF becomes a blank, so a CR LF inside a cell turns into one blank.
QString CellText(const QString& text)
{
    QString cell = DecodeCharacterReferences(text);
    cell.remove(u'\r');
    cell.replace(u'\n', u' ');
    return cell.trimmed();
}

// Up to the first NUL, as a C string would end.
QString CutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

bool IsBlank(const QStringList& row)
{
    return std::all_of(row.begin(), row.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

// One row of one cell per line when the first line that is not blank reads as one address; a
// blank line is a row without cells, so that rows count as the lines do.
bool SplitAddressLines(const QString& text, TextRows& rows)
{
    QStringList lines = text.split(u'\n');
    // Each line becomes at most one cell, so more lines than the cell limit are not read as
    // addresses.
    if (lines.size() > TextRowLimits::MaxCells)
        return false;
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const QString& line) { return !line.trimmed().isEmpty(); });
    NamedAddress address;
    // Only the first non-blank line is tested; later lines are judged when the rows become
    // recipients. On false the rows are left as they were.
    if (first == lines.end() || !ReadNamedAddress(*first, address))
        return false;
    rows.clear();
    for (QString& line : lines)
    {
        // Splitting at LF leaves the CR of a CR LF line.
        line.remove(u'\r');
        rows.append(line.trimmed().isEmpty() ? QStringList() : QStringList{line});
    }
    return true;
}

std::unique_ptr<ndb::CNdbUser> MakeNamedUser(const NamedAddress& address)
{
    auto user = std::make_unique<ndb::CNdbUser>();
    user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address.address));
    QString first;
    QString last;
    SplitPersonName(address.name, first, last);
    // Empty name parts are not set, so a bare address gives a record with only its e-mail field.
    if (!first.isEmpty())
        user->SetField(ndb::UserFirstName, ndb::CNdbFieldValue(first));
    if (!last.isEmpty())
        user->SetField(ndb::UserLastName, ndb::CNdbFieldValue(last));
    return user;
}
} // namespace

bool CopyUsersToClipboardPrivate(ndb::CNdbUserList& users, QMimeData& data)
{
    CPSStreamMemory stream;
    stream.Open(CPSStreamMemory::ModeWrite);
    const ArchiveFileHeader header{ClipboardTypeTag, FormatMajor, FormatMinor, QStringLiteral("kv"), 4, 3};
    // On failure data gets nothing, and CopyUsersToClipboard then puts nothing on the clipboard.
    if (!WriteArchiveStream(stream, header, [&users](CPSArchive& archive) { users.Serialize(archive); }))
        return false;
    data.setData(QString::fromLatin1(UserClipboard::UserListMimeType), stream.GetBuffer());
    return true;
}

QString BuildUsersHtmlTable(const ndb::CNdbUserList& users)
{
    QString header = QStringLiteral("<tr>");
    for (const RecipientField& field : GetRecipientFields())
        header += HtmlCell(field.name);
    header += QStringLiteral("</tr>");
    QString body;
    for (const auto& user : users.GetUsers())
    {
        body += QStringLiteral("<tr>");
        for (const RecipientField& field : GetRecipientFields())
            body += HtmlCell(GetRecipientFieldText(*user, field.code));
        body += QStringLiteral("</tr>");
    }
    return QStringLiteral("<html><head><title>Userlist</title></head><body><!--StartFragment -->") +
           QStringLiteral("<table>%1\r\n%2</table>").arg(header, body) +
           QStringLiteral("<!--EndFragment --></body></html>");
}

void SetClipboardHtml(const QString& html, QMimeData& data)
{
    // Stored as UTF-8 without a byte-order mark, which DecodeClipboardHtml reads back as UTF-8
    // when the bytes are valid.
    data.setData(QString::fromLatin1(UserClipboard::HtmlMimeType), html.toUtf8());
}

void CopyUsersToClipboardHtml(const ndb::CNdbUserList& users, QMimeData& data)
{
    SetClipboardHtml(BuildUsersHtmlTable(users), data);
}

QString BuildUsersText(const ndb::CNdbUserList& users)
{
    QStringList names;
    for (const RecipientField& field : GetRecipientFields())
        names.append(TextCell(field.name));
    QString body;
    for (const auto& user : users.GetUsers())
    {
        QStringList cells;
        for (const RecipientField& field : GetRecipientFields())
            cells.append(TextCell(GetRecipientFieldText(*user, field.code)));
        body += cells.join(u';') + QStringLiteral("\r\n");
    }
    return names.join(u';') + QStringLiteral("\r\n") + body;
}

void CopyUsersToClipboardText(const ndb::CNdbUserList& users, QMimeData& data)
{
    data.setData(QString::fromLatin1(UserClipboard::TextMimeType), BuildUsersText(users).toUtf8());
}

bool CopyUsersToClipboard(ndb::CNdbUserList& users)
{
    // The mime data stays owned here until setMimeData takes it, so an early return frees it and
    // leaves the clipboard as it was; the private format goes first as the one step that can fail.
    auto data = std::make_unique<QMimeData>();
    if (!CopyUsersToClipboardPrivate(users, *data))
        return false;
    CopyUsersToClipboardHtml(users, *data);
    CopyUsersToClipboardText(users, *data);
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}

bool ReadUsersFromPrivateData(const QByteArray& bytes, ndb::CNdbUserList& users)
{
    if (bytes.size() > TextRowLimits::MaxBytes)
        return false;
    CPSStreamMemory stream;
    stream.SetBuffer(bytes);
    stream.Open(CPSStreamMemory::ModeRead);
    // Read into a list of its own so that users changes only after the whole archive has been
    // read.
    ndb::CNdbUserList read;
    if (!ReadArchiveStream(
            stream,
            [](const ArchiveFileHeader& header)
            { return header.IsReadableAs(ClipboardTypeTag, FormatMajor, FormatMinor); },
            [&read](CPSArchive& archive) { read.Serialize(archive); }))
        return false;
    users.TakeContentOf(read);
    return true;
}

QString DecodeClipboardHtml(const QByteArray& bytes)
{
    // Some programs put UTF-16 with a byte-order mark; the import's rule tells them apart.
    QString html = CutAtNul(DecodeImportText(bytes));
    // A description header ("Version:0.9", offsets) ends where the markup begins.
    if (html.startsWith(QLatin1String("Version:")))
    {
        // A header with no '<' after it leaves an empty page.
        const qsizetype markup = html.indexOf(u'<');
        html = markup < 0 ? QString() : html.mid(markup);
    }
    return html;
}

void ParseHtmlTableToRows(const QString& html, TextRows& rows)
{
    rows.clear();
    if (html.size() > TextRowLimits::MaxBytes)
        return;
    CX2Validator document;
    document.ParseHtml(html);
    QList<CX2Element*> tables;
    document.FindElementsByName(tables, QStringLiteral("table"));
    // Any count but one gives no rows; the rows are only the td cells of tr elements under that
    // table, so th cells are not read.
    if (tables.size() != 1)
        return;
    QList<CX2Element*> lines;
    document.FindElementsByName(lines, QStringLiteral("tr"), tables.front());
    qsizetype cellCount = 0;
    for (CX2Element* line : lines)
    {
        QList<CX2Element*> cells;
        document.FindElementsByName(cells, QStringLiteral("td"), line);
        cellCount += cells.size();
        // The limits match the text import's; passing either clears every row read so far rather
        // than keeping a partial table.
        if (cells.size() > TextRowLimits::MaxCellsPerRow || cellCount > TextRowLimits::MaxCells)
        {
            rows.clear();
            return;
        }
        QStringList row;
        for (const CX2Element* cell : cells)
        {
            QString text;
            cell->AppendInnerText(text);
            row.append(CellText(text));
        }
        rows.append(row);
    }
}

void ReadUsersFromMimeData(const QMimeData& data, TextRows& table, ndb::CNdbUserList& users,
                           const DelimiterQuestion& askDelimiter)
{
    table.clear();
    const QString privateFormat = QString::fromLatin1(UserClipboard::UserListMimeType);
    if (data.hasFormat(privateFormat))
    {
        // A private format that fails to read ends the paste with nothing, without trying HTML or
        // text.
        ReadUsersFromPrivateData(data.data(privateFormat), users);
        return;
    }
    if (data.hasHtml())
    {
        const QByteArray bytes = data.data(QString::fromLatin1(UserClipboard::HtmlMimeType));
        // Oversized HTML is not decoded, leaving the table empty so the text beside it is tried.
        if (bytes.size() <= TextRowLimits::MaxBytes)
            ParseHtmlTableToRows(DecodeClipboardHtml(bytes), table);
        // Lines copied from a mail program or a page come as HTML without a table too.
        if (!table.isEmpty() || !data.hasText())
            return;
    }
    if (!data.hasText())
        return;
    const QString text = CutAtNul(data.text());
    // Oversized text gives nothing; text that reads as address lines skips the delimiter question.
    if (text.size() > TextRowLimits::MaxBytes || SplitAddressLines(text, table))
        return;
    ParseDelimitedTextToRows(table, text, askDelimiter);
}

bool HoldsOneAddressPerRow(const TextRows& rows)
{
    const auto first =
        std::find_if(rows.begin(), rows.end(), [](const QStringList& row) { return !row.isEmpty(); });
    // No row with cells counts as one address a row, so an empty paste takes the address path.
    return first == rows.end() || first->size() == 1;
}

void MakeUsersFromAddressRows(const TextRows& rows, ndb::CNdbUserList& users, ImportNotes& notes)
{
    for (qsizetype r = 0; r < rows.size(); ++r)
    {
        const QStringList& row = rows[r];
        if (IsBlank(row))
            continue;
        CellAddresses addresses;
        if (!ReadCellAddresses(row.front(), addresses))
        {
            // Rows count from one, so an unread third row is noted as 3, with its cells joined by
            // blanks.
            notes.unreadLines.push_back({int(r + 1), row.join(u' ').trimmed()});
            continue;
        }
        auto user = MakeNamedUser(addresses.first);
        if (addresses.further != 0)
            notes.furtherAddresses[user.get()] = addresses.further;
        users.AddUser(std::move(user));
    }
}

void ReadUsersFromClipboard(TextRows& table, ndb::CNdbUserList& users, const DelimiterQuestion& askDelimiter)
{
    // A clipboard with no data leaves table and users as they were.
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        ReadUsersFromMimeData(*data, table, users, askDelimiter);
}
