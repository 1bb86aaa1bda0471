/*
 * Runs the vCard import source over files in the test data folder and checks the recipients it
 * builds, field by numeric code. ImportFrom builds a CKVImportOutlook whose callback answers with
 * a fixed path, then imports into a user list. Column gathers one field from every user in list
 * order. Later tests collect each contact's further addresses through ImportNotes and pass them to
 * CUserMerge to check the summary's wording. The last test reads raw card text with ReadVCards.
 */
#include "recipients/KVImportOutlook.h"
#include "ndb/NdbUserList.h"
#include "recipients/ImportNotes.h"
#include "recipients/UserMerge.h"

#include <gtest/gtest.h>

namespace
{
// KV_TEST_DATA_DIR expands to a string literal that is joined at compile time with "/vcard/".
QString VCardPath(const QString& name)
{
    return QStringLiteral(KV_TEST_DATA_DIR "/vcard/") + name;
}

// Imports through the source as the import command does, the picker answering with the path.
bool ImportFrom(const QString& path, ndb::CNdbUserList& users)
{
    // The lambda captures the path by value, so the callback keeps its own copy for the import.
    CKVImportOutlook source([path] { return path; });
    return source.Import(users);
}

// One field of every user in list order, empty where a user has no text for it.
QStringList Column(const ndb::CNdbUserList& users, int code)
{
    QStringList texts;
    for (const auto& user : users.GetUsers())
        texts << user->GetString(code);
    return texts;
}
} // namespace

// A folder path imports each card file in it, ordered by file name, so index 0 is the first file's
// contact.
TEST(KVImportOutlook, FolderReadsItsCardFilesInNameOrder)
{
    ndb::CNdbUserList users;
    ASSERT_TRUE(ImportFrom(VCardPath(QStringLiteral("folder")), users));
    ASSERT_EQ(users.GetCount(), 2);
    const ndb::CNdbUser& anna = *users.GetUserAt(0);
    // Field codes with the text each one must hold. Two street lines come back joined by a single
    // "\n".
    const std::pair<int, const char*> expected[] = {
        {110, "anna@berg.example"},
        {120, "Leiterin, Vertrieb"},
        {130, "Anna"},
        {140, "Maria"},
        {150, "Berg"},
        {160, "PhD"},
        {170, "Berg & S\u00F6hne"},
        {180, "Vertrieb"},
        {190, "+49 30 1111"},
        {200, "+49 30 2222"},
        {210, "+49 170 3333"},
        {220, "+49 30 4444"},
        {230, "Hauptstra\u00DFe 5\nHof 2"},
        {240, "Berlin"},
        {250, "BE"},
        {260, "10115"},
        {270, "Deutschland"},
        {280, "https://berg.example"},
        {290, ""},
    };
    for (const auto& [code, text] : expected)
        EXPECT_EQ(anna.GetString(code), QString::fromUtf8(text)) << code;
    // Every code from 110 to 320 in steps of 10 must be present in the field map, including those
    // whose text is empty, such as 290.
    for (int code = 110; code <= 320; code += 10)
        EXPECT_NE(anna.GetFields().find(code), anna.GetFields().end()) << code;
    EXPECT_FALSE(anna.GetString(100).isEmpty());
    EXPECT_EQ(anna.GetFields().find(700), anna.GetFields().end());
    // No valid address, but the display name carries one in parentheses.
    EXPECT_EQ(users.GetUserAt(1)->GetString(110), QStringLiteral("bob@brown.example"));
}

// A card without an address still becomes a user, with an empty text at its place in the list.
TEST(KVImportOutlook, MultiCardFileKeepsContactsWithoutAddress)
{
    ndb::CNdbUserList users;
    ASSERT_TRUE(ImportFrom(VCardPath(QStringLiteral("multi.vcf")), users));
    EXPECT_EQ(Column(users, 150), QStringList({"One", "Two", "Three"}));
    EXPECT_EQ(Column(users, 110), QStringList({"first@example.com", "", "third@example.com"}));
}

// A version 2.1 card whose quoted-printable values are in Windows-1252. Its soft line break in the
// street keeps "\r\n", unlike the folder case's "\n".
TEST(KVImportOutlook, Version21QuotedPrintableInWindows1252)
{
    ndb::CNdbUserList users;
    ASSERT_TRUE(ImportFrom(VCardPath(QStringLiteral("v21-qp-1252.vcf")), users));
    ASSERT_EQ(users.GetCount(), 1);
    const ndb::CNdbUser& user = *users.GetUserAt(0);
    EXPECT_EQ(user.GetString(150), QStringLiteral("M\u00FCller"));
    EXPECT_EQ(user.GetString(130), QStringLiteral("J\u00FCrgen"));
    EXPECT_EQ(user.GetString(170), QStringLiteral("Caf\u00E9 \u20ACuro"));
    EXPECT_EQ(user.GetString(230), QStringLiteral("Stra\u00DFe 1\r\nHinterhaus"));
    EXPECT_EQ(user.GetString(240), QStringLiteral("K\u00F6ln"));
    EXPECT_EQ(user.GetString(190), QStringLiteral("0221 123"));
    EXPECT_EQ(user.GetString(210), QStringLiteral("0171 456"));
    EXPECT_EQ(user.GetString(110), QStringLiteral("juergen@mueller.example"));
}

// The list card between the two contacts adds no user, and the contacts keep their order.
TEST(KVImportOutlook, ListCardBetweenContactsIsPassedOver)
{
    ndb::CNdbUserList users;
    ASSERT_TRUE(ImportFrom(VCardPath(QStringLiteral("evolution.vcf")), users));
    EXPECT_EQ(Column(users, 110), QStringList({"carla@diaz.example", "eva@ek.example"}));
}

// A contact's addresses after the one it gets are counted, each once whatever its letter case,
// and the import's summary says how many were left out, in the singular for one.
TEST(KVImportOutlook, FurtherAddressesOfAContactAreCountedAndSaid)
{
    ndb::CNdbUserList users;
    ImportNotes notes;
    CKVImportOutlook source([] { return VCardPath(QStringLiteral("second-addresses.vcf")); });
    ASSERT_TRUE(source.Import(users, notes));
    EXPECT_EQ(Column(users, 110),
              QStringList({"ann.lee@work.example", "bo@ek.example", "carla@diaz.example"}));
    // furtherAddresses is keyed by the user's pointer, and a user missing from it counts as 0.
    std::vector<int> further;
    for (const auto& user : users.GetUsers())
        further.push_back(notes.furtherAddresses.contains(user.get()) ? notes.furtherAddresses.at(user.get())
                                                                      : 0);
    // The three contacts held 1, 0 and 2 addresses beyond the one each got.
    EXPECT_EQ(further, std::vector<int>({1, 0, 2}));

    // How many leading contacts to merge, and the sentence the summary must end with.
    const struct
    {
        int contacts;
        const char* said;
    } cases[] = {
        {1,
         "1 further address was left out: where a contact or a cell holds several addresses, the recipient "
         "gets the first."},
        {3, "3 further addresses were left out: where a contact or a cell holds several addresses, the "
            "recipient gets the first."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.contacts);
        ndb::CNdbUserList imported;
        ImportNotes read;
        // The source is imported again on each round, so the same card file gives a fresh list and
        // fresh notes.
        ASSERT_TRUE(source.Import(imported, read));
        // Removing from the end keeps the first c.contacts users, whose further counts add up to
        // that same number: 1 for one contact, and 1+0+2=3 for three.
        while (imported.GetCount() > c.contacts)
            imported.RemoveUser(imported.GetUserAt(imported.GetCount() - 1));
        ndb::CNdbUserList target;
        CUserMerge merge(target, false);
        merge.Merge(imported, read);
        EXPECT_TRUE(merge.GetSummaryText().endsWith(QString::fromUtf8(c.said)))
            << merge.GetSummaryText().toStdString();
    }
}

TEST(KVImportOutlook, CancelledOrMissingSourceImportsNothing)
{
    ndb::CNdbUserList users;
    // An empty path stands for a cancelled picker. Both it and a missing file make the import
    // report false.
    EXPECT_FALSE(ImportFrom(QString(), users));
    EXPECT_FALSE(ImportFrom(VCardPath(QStringLiteral("missing.vcf")), users));
    EXPECT_EQ(users.GetCount(), 0);
}

// The group card is read but is not a contact. The card nested under AGENT yields no card of its
// own, so two cards come back and not three.
TEST(VCardReader, CardsKindsAndNesting)
{
    QList<VCard> cards;
    ASSERT_TRUE(
        ReadVCards("BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:G\nEND:VCARD\n"
                   "BEGIN:VCARD\nVERSION:2.1\nN:A;B\nAGENT:BEGIN:VCARD\nBEGIN:VCARD\nN:Inner;X\nEND:VCARD\n"
                   "TEL;HOME:1\nEND:VCARD\n",
                   cards));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_FALSE(cards[0].IsContact());
    EXPECT_TRUE(cards[1].IsContact());
    EXPECT_EQ(cards[1].Components(*cards[1].Find(QStringLiteral("N"))), QStringList({"A", "B"}));
    // TEL after the nested card's END still belongs to the outer card.
    EXPECT_TRUE(cards[1].Find(QStringLiteral("TEL")));
}
