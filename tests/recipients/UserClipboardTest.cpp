/*
 * Tests turning a recipient list into clipboard formats and reading them back: BuildUsersText
 * writes semicolon text, BuildUsersHtmlTable writes an HTML table, and CopyUsersToClipboardPrivate
 * writes a binary form under a private MIME type. ReadUsersFromClipboard and ReadUsersFromMimeData
 * either fill the user list from the private form or fill a TextRows table for a later import.
 * They call the DelimiterQuestion only when delimited text needs a delimiter. Tests that touch
 * QGuiApplication::clipboard() need a QGuiApplication instance, as Qt requires.
 */
#include "recipients/UserClipboard.h"
#include "ndb/NdbUserList.h"
#include "recipients/ImportNotes.h"
#include "recipients/RecipientFields.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace
{
// Gives each field with a code below 700 the text "<name> of <address>", so every column can be
// traced to its field and user. It then overwrites the email, sets a company holding ';', '&' and
// angle brackets to test escaping, and sets a colour label and three boolean fields with explicit
// types.
std::unique_ptr<ndb::CNdbUser> FullUser(const QString& address)
{
    auto user = std::make_unique<ndb::CNdbUser>();
    for (const RecipientField& field : GetRecipientFields())
    {
        if (field.code < 700)
            user->SetField(field.code, ndb::CNdbFieldValue(field.name + QStringLiteral(" of ") + address));
    }
    user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
    user->SetField(ndb::UserCompany, ndb::CNdbFieldValue(QStringLiteral("Smith; Sons & <Co>")));
    user->SetField(ndb::UserColorLabel, ndb::CNdbFieldValue(ndb::NdbValueColorLabel, 5));
    user->SetField(ndb::UserHtmlMail, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    user->SetField(ndb::UserBlocked, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    user->SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    return user;
}

// Stands in for a user who picks ';' when asked for a delimiter.
const DelimiterQuestion Semicolon = [](QChar& delimiter)
{
    delimiter = u';';
    return true;
};
// Fails the test if a paste asks for a delimiter, which proves the format was chosen without a
// question.
const DelimiterQuestion NeverAsked = [](QChar&)
{
    ADD_FAILURE() << "no delimiter question expected";
    return false;
};
} // namespace

TEST(UserClipboard, TextHasHeaderAndOneLinePerRecipient)
{
    ndb::CNdbUserList users;
    users.AddUser(FullUser(QStringLiteral("a@x.com")));
    auto sparse = std::make_unique<ndb::CNdbUser>();
    sparse->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("b@x.com")));
    sparse->SetField(ndb::UserAddress, ndb::CNdbFieldValue(QStringLiteral("Line 1\nLine \"2\"")));
    users.AddUser(std::move(sparse));
    const QString text = BuildUsersText(users);
    // Lines end in CRLF, and so does the last one: one header and two recipients split into four
    // pieces, the last of them empty.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.back().isEmpty());
    EXPECT_EQ(lines[0].split(u';').size(), 24);
    EXPECT_EQ(lines[0].split(u';').front(), QStringLiteral("Email"));
    EXPECT_EQ(lines[1].split(u';').size(), 24);
    // In text the company's ';' becomes a space, since ';' is the delimiter, while '&' and '<>'
    // stay as they are.
    EXPECT_TRUE(lines[1].contains(QStringLiteral(";Smith  Sons & <Co>;")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(";no;no")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("b@x.com;;;")));
    // A value holding a line break is quoted and its quotes are doubled, so the newline stays
    // inside one cell.
    EXPECT_TRUE(lines[2].contains(QStringLiteral(";\"Line 1\nLine \"\"2\"\"\";")));

    TextRows rows;
    ParseDelimitedTextToRows(rows, text, Semicolon);
    // The trailing CRLF makes no extra row. The sparse user still gives all 24 cells, and column
    // 12 gets its quoted value back.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2][12], QStringLiteral("Line 1\nLine \"2\""));
    EXPECT_EQ(rows[2].size(), 24);
}

TEST(UserClipboard, HtmlEscapesCellsAndReadsBack)
{
    ndb::CNdbUserList users;
    users.AddUser(FullUser(QStringLiteral("a@x.com")));
    users.AddUser(std::make_unique<ndb::CNdbUser>());
    const QString html = BuildUsersHtmlTable(users);
    EXPECT_TRUE(html.startsWith(
        QStringLiteral("<html><head><title>Userlist</title></head><body><!--StartFragment -->")));
    // HTML escapes '&' and the angle brackets but keeps ';', because nothing delimits cells by it
    // here.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Smith; Sons &amp; &lt;Co&gt;</td>")));
    // An empty cell is written as &nbsp;, here the first cell of the user with no fields.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>&nbsp;</td>")));
    // 48 is the length of "<html><head><title>Userlist</title></head><body>", so the fragment
    // marker follows it directly.
    EXPECT_EQ(html.indexOf(QStringLiteral("<!--StartFrag")), 48);

    TextRows rows;
    ParseHtmlTableToRows(html, rows);
    // Header plus two users. On reading, escapes are undone and &nbsp; becomes an empty cell. For
    // the user with no fields, column 22 reads "yes".
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].size(), 24);
    EXPECT_EQ(rows[1][6], QStringLiteral("Smith; Sons & <Co>"));
    EXPECT_EQ(rows[2][0], QString());
    EXPECT_EQ(rows[2][22], QStringLiteral("yes"));
}

TEST(UserClipboard, HtmlPasteRules)
{
    struct Case
    {
        const char* html;
        TextRows rows;
    };
    // Cases: two tables give no rows at all, and text without a table gives none. A CRLF inside a
    // cell folds to a space and trailing space is trimmed. Named and numeric entities, decimal and
    // hex, are decoded. An empty <tr> gives an empty row. A header of "Version:" and offset lines
    // before the markup is skipped.
    const Case cases[] = {
        {"<table><tr><td>a</td></tr></table><table><tr><td>b</td></tr></table>", {}},
        {"<p>no table</p>", {}},
        {"<table><tr><td>two\r\nlines </td><td>&nbsp;</td><td>&#228;&amp;&#x4E2D;</td></tr><tr></tr></table>",
         {{"two lines", "", "\u00E4&\u4E2D"}, {}}},
        {"Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000200\r\n<html><body><table><tr><td>x@y.com</td></"
         "tr>"
         "</table></body></html>",
         {{"x@y.com"}}},
    };
    for (const Case& c : cases)
    {
        TextRows rows;
        ParseHtmlTableToRows(DecodeClipboardHtml(QByteArray(c.html)), rows);
        EXPECT_EQ(rows, c.rows) << c.html;
    }
    const QString wide = QStringLiteral("<table><tr><td>\u00FC@x.com</td></tr></table>");
    // Bytes that start with the FF FE byte-order mark are read as UTF-16, so the non-ASCII address
    // comes through whole.
    QByteArray utf16("\xFF\xFE");
    utf16 += QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    TextRows rows;
    ParseHtmlTableToRows(DecodeClipboardHtml(utf16), rows);
    EXPECT_EQ(rows, TextRows({{"\u00FC@x.com"}}));
}

TEST(UserClipboard, PrivateFormatRefusesWhatIsNoRecipientList)
{
    ndb::CNdbUserList users;
    users.AddUser(FullUser(QStringLiteral("a@x.com")));
    QMimeData data;
    ASSERT_TRUE(CopyUsersToClipboardPrivate(users, data));
    // Only the bytes under the private MIME type are read back, apart from any text or HTML in the
    // same QMimeData.
    const QByteArray bytes = data.data(QString::fromLatin1(UserClipboard::UserListMimeType));

    ndb::CNdbUserList target;
    target.AddUser(FullUser(QStringLiteral("kept@x.com")));
    QByteArray otherTag = bytes;
    otherTag.replace("Userlist", "Userlust");
    QByteArray newer = bytes;
    // Bumps one version byte at the offset the inline comment adds up, so the data claims a newer
    // minor version.
    newer[5 + 4 + 8 + 4] = 2; // the minor version after magic, flag, tag
    // A renamed tag, a newer version, data cut by 3 bytes and plain junk must each be refused with
    // the target left untouched. So nothing may be cleared or partly filled before the whole input
    // has been checked.
    for (const QByteArray& refused : {otherTag, newer, bytes.left(bytes.size() - 3), QByteArray("junk")})
    {
        EXPECT_FALSE(ReadUsersFromPrivateData(refused, target));
        ASSERT_EQ(target.GetCount(), 1);
        EXPECT_EQ(target.GetUserAt(0)->GetString(ndb::UserEmail), QStringLiteral("kept@x.com"));
    }
    // Valid data is accepted, and the pasted recipient then comes first instead of the kept one.
    EXPECT_TRUE(ReadUsersFromPrivateData(bytes, target));
    EXPECT_EQ(target.GetUserAt(0)->GetString(ndb::UserEmail), QStringLiteral("a@x.com"));
}

TEST(UserClipboard, CopyInOneListPasteIntoAnotherKeepsEveryField)
{
    ndb::CNdbUserList newsletterList;
    newsletterList.AddUser(FullUser(QStringLiteral("a@x.com")));
    newsletterList.AddUser(FullUser(QStringLiteral("b@x.com")));
    // The copy puts HTML and text beside the private form, so other programs can paste it.
    ASSERT_TRUE(CopyUsersToClipboard(newsletterList));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->hasText());

    ndb::CNdbUserList mailingList;
    TextRows table;
    // With the private form present, the paste fills the list directly: no delimiter question, no
    // table.
    ReadUsersFromClipboard(table, mailingList, NeverAsked);
    EXPECT_TRUE(table.isEmpty());
    ASSERT_EQ(mailingList.GetCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const auto& from = newsletterList.GetUserAt(i)->GetFields();
        const auto& to = mailingList.GetUserAt(i)->GetFields();
        ASSERT_EQ(to.size(), from.size());
        // Every field must come back with the same type, text and integer, not just the same text.
        for (const auto& [id, value] : from)
        {
            ndb::CNdbFieldValue pasted;
            ASSERT_TRUE(mailingList.GetUserAt(i)->GetField(id, pasted)) << id;
            EXPECT_EQ(pasted.GetType(), value.GetType()) << id;
            EXPECT_EQ(pasted.GetString(), value.GetString()) << id;
            EXPECT_EQ(pasted.GetInt(), value.GetInt()) << id;
        }
    }
    EXPECT_EQ(mailingList.GetUserAt(1)->GetInt(ndb::UserColorLabel), 5);
    EXPECT_TRUE(mailingList.GetUserAt(1)->IsBlocked());
}

TEST(UserClipboard, PasteTakesTheFirstFormatPresent)
{
    ndb::CNdbUserList users;
    TextRows table;
    QMimeData htmlAndText;
    htmlAndText.setHtml(QStringLiteral("<table><tr><td>h@x.com</td><td>H</td></tr></table>"));
    htmlAndText.setText(QStringLiteral("t@x.com"));
    // With both HTML and text present, the HTML table wins.
    ReadUsersFromMimeData(htmlAndText, table, users, NeverAsked);
    EXPECT_EQ(table, TextRows({{"h@x.com", "H"}}));

    QMimeData address;
    address.setText(QStringLiteral("only@x.com"));
    // Text that is one address alone becomes one row without a question.
    ReadUsersFromMimeData(address, table, users, NeverAsked);
    EXPECT_EQ(table, TextRows({{"only@x.com"}}));

    QMimeData text;
    text.setText(QStringLiteral("a;b;c\n"));
    // Delimited text asks for the delimiter. None of these pastes adds users: they fill only the
    // table.
    ReadUsersFromMimeData(text, table, users, Semicolon);
    EXPECT_EQ(table, TextRows({{"a", "b", "c"}}));
    EXPECT_EQ(users.GetCount(), 0);
}

// Lines of addresses written with names paste as one address a line, with no question for a
// delimiter that would cut "(Lee, Ann)" apart, also when a mail program puts them as HTML without
// a table beside the text; a line without an address is kept by its number for the summary.
TEST(UserClipboard, LinesOfAddressesWithNamesPasteWithoutADelimiter)
{
    // The leading CRLF makes an empty first row and the trailing one an empty last row. Line
    // numbers count that first empty line.
    const QString text =
        QStringLiteral("\r\nAnn Lee <ann@example.org>\r\nbob@example.org (Lee, Bob)\r\nsee below\r\n");
    QMimeData plain;
    plain.setText(text);
    QMimeData fromMailProgram;
    fromMailProgram.setHtml(
        QStringLiteral("<p>Ann Lee &lt;ann@example.org&gt;<br>bob@example.org (Lee, Bob)<br>see "
                       "below</p>"));
    fromMailProgram.setText(text);
    for (const QMimeData* data : {&plain, &fromMailProgram})
    {
        TextRows table;
        ndb::CNdbUserList users;
        ReadUsersFromMimeData(*data, table, users, NeverAsked);
        EXPECT_EQ(
            table,
            TextRows({{}, {"Ann Lee <ann@example.org>"}, {"bob@example.org (Lee, Bob)"}, {"see below"}, {}}));
        ASSERT_TRUE(HoldsOneAddressPerRow(table));
        ImportNotes notes;
        MakeUsersFromAddressRows(table, users, notes);
        ASSERT_EQ(users.GetCount(), 2);
        EXPECT_EQ(users.GetUserAt(1)->GetString(ndb::UserEmail), QStringLiteral("bob@example.org"));
        EXPECT_EQ(users.GetUserAt(1)->GetString(ndb::UserFirstName), QStringLiteral("Bob"));
        EXPECT_EQ(users.GetUserAt(1)->GetString(ndb::UserLastName), QStringLiteral("Lee"));
        ASSERT_EQ(notes.unreadLines.size(), 1u);
        EXPECT_EQ(notes.unreadLines[0].number, 4);
        EXPECT_EQ(notes.unreadLines[0].text, QStringLiteral("see below"));
    }
}
