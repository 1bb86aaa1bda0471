/*
 * Tests how rows become recipients: CUserImportProfile maps field codes to column indexes, takes a
 * default from the field table, and is saved and loaded as an archive file.
 * CUserImport::CreateUsers applies that mapping to rows held either as texts (TextRows) or as
 * places in one text (CTextRowViews). Both forms must yield the same recipients.
 * ParseImportBoolean reads the flag columns. Load must refuse foreign, newer, cut or missing files
 * without touching the mapping it already holds.
 */
#include "recipients/UserImport.h"
#include "base/ArchiveFile.h"
#include "ndb/NdbUserList.h"
#include "recipients/ImportNotes.h"
#include "recipients/TextRowViews.h"
#include "recipients/UserImportProfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Writes a profile archive with whatever tag and version the caller gives, to make files that Load
// must refuse. The other header fields are left empty or zero.
bool WriteProfileFile(const QString& path, const QString& tag, int major, int minor,
                      const ImportMapping& mapping)
{
    CUserImportProfile profile;
    profile.SetMapping(mapping);
    return WriteArchiveFile(path, {tag, major, minor, QString(), 0, 0},
                            [&profile](CPSArchive& archive) { profile.Serialize(archive); });
}

// Pairs of {field code, column}: email from column 2, code 130 from column 0, and flag code 900
// from column 1.
const ImportMapping Custom{{110, 2}, {130, 0}, {900, 1}};
} // namespace

TEST(UserImportProfile, DefaultMappingFollowsTheFieldTable)
{
    const CUserImportProfile profile;
    // The default has 25 entries. Its columns are not contiguous: 320 sits at 21, 600 at 30, 700
    // at 40 and 900 at 60. FindColumn gives -1 for a code that is not mapped, such as 800.
    EXPECT_EQ(profile.GetMapping().size(), 25u);
    EXPECT_EQ(profile.FindColumn(110), 0);
    EXPECT_EQ(profile.FindColumn(320), 21);
    EXPECT_EQ(profile.FindColumn(600), 30);
    EXPECT_EQ(profile.FindColumn(700), 40);
    EXPECT_EQ(profile.FindColumn(900), 60);
    EXPECT_EQ(profile.FindColumn(800), -1);
}

TEST(UserImportProfile, SavedProfileLoadsBackAndForeignFilesLeaveTheMapping)
{
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("mine.nprof"));
    CUserImportProfile profile;
    profile.SetMapping(Custom);
    ASSERT_TRUE(profile.Save(saved, QString()));
    CUserImportProfile loaded;
    ASSERT_TRUE(loaded.Load(saved));
    EXPECT_EQ(loaded.GetMapping(), Custom);

    const QString otherTag = folder.filePath(QStringLiteral("tag.nprof"));
    const QString newer = folder.filePath(QStringLiteral("newer.nprof"));
    const QString truncated = folder.filePath(QStringLiteral("cut.nprof"));
    // A different tag, and the accepted tag one minor version up, must both be refused. The
    // mapping {110, 5} they carry would show if either were read.
    ASSERT_TRUE(WriteProfileFile(otherTag, QStringLiteral("KVIX"), 2007, 0, {{110, 5}}));
    ASSERT_TRUE(WriteProfileFile(newer, QStringLiteral("KVIP"), 2007, 1, {{110, 5}}));
    QFile::copy(saved, truncated);
    QFile cut(truncated);
    // Cutting the last 6 bytes must make Load fail and not return a half-read mapping.
    cut.resize(cut.size() - 6);
    for (const QString& path : {otherTag, newer, truncated, folder.filePath(QStringLiteral("missing.nprof"))})
    {
        EXPECT_FALSE(loaded.Load(path)) << path.toStdString();
        EXPECT_EQ(loaded.GetMapping(), Custom) << path.toStdString();
    }
}

TEST(UserImport, BooleanWords)
{
    // Words are trimmed and compared without regard to case. true, yes and 1 mean true, and false,
    // no and 0 mean false. Empty or unknown words give the default passed in, as the final check
    // with false shows.
    const std::pair<const char*, bool> words[] = {
        {"true", true}, {" YES ", true}, {"1", true},     {"False", false},  {"no", false},
        {"0", false},   {"", true},      {"maybe", true}, {"\tNo\n", false},
    };
    for (const auto& [word, expected] : words)
        EXPECT_EQ(ParseImportBoolean(QString::fromUtf8(word), true), expected) << word;
    EXPECT_FALSE(ParseImportBoolean(QStringLiteral("maybe"), false));
}

TEST(UserImport, RowsBecomeRecipientsThroughTheMapping)
{
    struct Case
    {
        const char* name;
        ImportMapping mapping;
        bool header;
        TextRows rows;
        // Per created recipient: the fields that must hold these texts ("" = absent).
        std::vector<std::map<int, QString>> users;
    };
    // CreateUsers copies cell text as it is: it removes no quotes, and code 600 is never set even
    // when mapped. A row with no mapped column in range, a negative column or a trailing empty row
    // creates no recipient. One column may fill several fields.
    const Case cases[] = {
        {"default mapping, final empty row creates nothing",
         CUserImportProfile().GetMapping(),
         false,
         {{"a@x.com", "Dr"}, {"b@x.com", "Prof"}, {}},
         {{{110, "a@x.com"}, {120, "Dr"}, {130, ""}}, {{110, "b@x.com"}, {120, "Prof"}}}},
        {"header row skipped",
         CUserImportProfile().GetMapping(),
         true,
         {{"Email"}, {"c@x.com"}},
         {{{110, "c@x.com"}}}},
        {"quotes kept as they came", {{110, 0}}, false, {{"\"q@x.com\""}}, {{{110, "\"q@x.com\""}}}},
        {"row without mapped columns creates nothing", {{110, 3}}, false, {{"a", "b"}}, {}},
        {"two fields from one column",
         {{110, 0}, {290, 0}},
         false,
         {{"s@x.com"}},
         {{{110, "s@x.com"}, {290, "s@x.com"}}}},
        {"colour label never imported",
         {{600, 0}, {110, 1}},
         false,
         {{"3", "l@x.com"}},
         {{{110, "l@x.com"}}}},
        {"negative column ignored", {{110, -1}, {130, 0}}, false, {{"Ann"}}, {{{130, "Ann"}, {110, ""}}}},
    };
    for (const Case& c : cases)
    {
        CUserImportProfile profile;
        profile.SetMapping(c.mapping);
        ndb::CNdbUserList target;
        ImportNotes notes;
        CUserImport::CreateUsers(profile, c.rows, c.header, target, notes);
        ASSERT_EQ(size_t(target.GetCount()), c.users.size()) << c.name;
        for (size_t i = 0; i < c.users.size(); ++i)
        {
            const ndb::CNdbUser* user = target.GetUserAt(int(i));
            // Every created recipient gets field 100 filled, whatever the mapping.
            EXPECT_FALSE(user->GetString(100).isEmpty()) << c.name;
            EXPECT_FALSE((user->GetFields().find(600) != user->GetFields().end())) << c.name;
            for (const auto& [code, text] : c.users[i])
            {
                // An expected "" means the field must be absent, not present and empty.
                EXPECT_EQ(user->GetFields().find(code) != user->GetFields().end(), !text.isEmpty())
                    << c.name << " " << code;
                EXPECT_EQ(user->GetString(code), text) << c.name << " " << code;
            }
        }
    }
}

TEST(UserImport, FlagColumnsReadWordsAndAnUnclearBlockedCellBlocksNobody)
{
    CUserImportProfile profile;
    // Flags 700, 800 and 900 read columns 1 to 3. Per the table below, an empty cell gives true
    // for 700 and 900 but false for 800. An unclear word such as "blocked?" also gives false for
    // 800, so nobody is blocked by doubt.
    profile.SetMapping({{110, 0}, {700, 1}, {800, 2}, {900, 3}});
    const TextRows rows = {
        {"a@x.com", "no", "", " YES "}, {"b@x.com", "1", "blocked?", "0"}, {"c@x.com", "", "true", ""}};
    ndb::CNdbUserList target;
    ImportNotes notes;
    CUserImport::CreateUsers(profile, rows, false, target, notes);
    ASSERT_EQ(target.GetCount(), 3);
    const bool expected[3][3] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (int i = 0; i < 3; ++i)
    {
        const ndb::CNdbUser* user = target.GetUserAt(i);
        // Each default passed is the opposite of the expected value, so a flag that was never
        // stored fails the check.
        EXPECT_EQ(user->GetBool(700, !expected[i][0]), expected[i][0]) << i;
        EXPECT_EQ(user->GetBool(800, !expected[i][1]), expected[i][1]) << i;
        EXPECT_EQ(user->GetBool(900, !expected[i][2]), expected[i][2]) << i;
    }
}

// A file's rows kept as places in its text make the same recipients as its rows kept as texts.
TEST(UserImport, RowsKeptAsPlacesMakeTheSameRecipients)
{
    // Holds doubled quotes inside quotes, an empty line, quoted empty cells, a CRLF line ending, a
    // quoted line break and a fifth cell beyond the header's four.
    const QString text = QStringLiteral("email;first;last;html\n"
                                        "a@x.com;J\u00FCrgen;\"M\u00FCller, \"\"J\"\"\";yes\n"
                                        "\n"
                                        "\"b@x.com\";;\"\"\n"
                                        "c@x.com\r\n"
                                        "d@x.com;\"two\nlines\";x;0;beyond");
    TextRows rows;
    ASSERT_TRUE(SplitDelimitedText(text, u';', rows));
    CTextRowViews views;
    ASSERT_TRUE(views.Read(text, u';'));
    CUserImportProfile profile;
    profile.SetMapping({{110, 0}, {130, 1}, {150, 2}, {700, 3}, {290, 4}});
    // Six rows in all. The empty line makes no recipient, so five are made without a header and
    // four when the header row is skipped.
    for (const bool header : {true, false})
    {
        ndb::CNdbUserList fromRows;
        ndb::CNdbUserList fromViews;
        ImportNotes notes;
        CUserImport::CreateUsers(profile, rows, header, fromRows, notes);
        CUserImport::CreateUsers(profile, views, header, fromViews, notes);
        ASSERT_EQ(fromViews.GetCount(), fromRows.GetCount());
        EXPECT_EQ(fromViews.GetCount(), header ? 4 : 5);
        for (int i = 0; i < fromRows.GetCount(); ++i)
        {
            // Copies are taken so the ids can be removed. Ids are only required to be non-empty;
            // they are not compared.
            ndb::CNdbUser expected = *fromRows.GetUserAt(i);
            ndb::CNdbUser made = *fromViews.GetUserAt(i);
            EXPECT_FALSE(made.GetString(ndb::UserId).isEmpty());
            expected.RemoveField(ndb::UserId);
            made.RemoveField(ndb::UserId);
            ASSERT_EQ(made.GetFields().size(), expected.GetFields().size()) << i;
            for (const auto& [code, value] : expected.GetFields())
            {
                EXPECT_EQ(made.GetFields().at(code).GetType(), value.GetType()) << i << " " << code;
                EXPECT_EQ(made.GetFields().at(code).GetUtf8(), value.GetUtf8()) << i << " " << code;
                EXPECT_EQ(made.GetFields().at(code).GetInt(), value.GetInt()) << i << " " << code;
            }
        }
    }
}
