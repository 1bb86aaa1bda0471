/*
 * Tests CUserMerge, which moves the recipients of an imported list into a target list and empties
 * the imported list. It counts what was added, duplicated, invalid or had no address, and can
 * disable both the added recipients and the existing duplicates. Duplicates are found by
 * case-folded address against both the target and earlier imported rows. The summary text and icon
 * come from those counts. When ImportNotes are passed, the summary also names further addresses
 * and lines that held no address.
 */
#include "recipients/UserMerge.h"
#include "RecipientsTestSupport.h"
#include "base/TextHelpers.h"
#include "ndb/NdbUserList.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinConstants.h"

#include <gtest/gtest.h>

namespace
{
// Adds a recipient with only an email address, so the merge sees nothing but the address.
void AddUser(ndb::CNdbUserList& list, const QString& address)
{
    auto user = std::make_unique<ndb::CNdbUser>();
    user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
    list.AddUser(std::move(user));
}

// Appends " (off)" to disabled recipients, so one list comparison checks order and enabled state
// together.
QStringList Addresses(const ndb::CNdbUserList& list)
{
    QStringList addresses;
    for (const auto& user : list.GetUsers())
        addresses << user->GetString(ndb::UserEmail) + (user->IsEnabled() ? "" : " (off)");
    return addresses;
}
} // namespace

TEST(UserMerge, CasesCountsAndSummaries)
{
    struct Case
    {
        const char* name;
        QStringList existing;
        QStringList imported;
        bool disable;
        int added, duplicates, invalid;
        QStringList after;
        UINT icon;
        // Imported with nothing but white space for an address.
        int noAddress = 0;
    };
    // The cases show that new recipients go after the existing ones in reverse import order, with
    // white space trimmed. A match in another letter case keeps the spelling already in the list.
    // Empty, tab or no-break-space addresses count as no address, not as invalid. The disable
    // option turns off the added recipients and the existing duplicates but leaves the others
    // alone. In the Kelvin cases, case folding turns U+212A into k.
    const Case cases[] = {
        {"new addresses in reverse order",
         {"x@a.com"},
         {"a@b.com", " b@b.com ", "c@b.com"},
         false,
         3,
         0,
         0,
         {"x@a.com", "c@b.com", "b@b.com", "a@b.com"},
         MB_ICONINFORMATION},
        {"already in the list", {"a@b.com"}, {"a@b.com"}, false, 0, 1, 0, {"a@b.com"}, MB_ICONINFORMATION},
        {"other letter case",
         {"Ann@B.com"},
         {"ann@b.com"},
         false,
         0,
         1,
         0,
         {"Ann@B.com"},
         MB_ICONINFORMATION},
        // The first row is kept; the later one is the duplicate the summary calls not added.
        {"twice in a file", {}, {"d@b.com", "D@b.com"}, false, 1, 1, 0, {"d@b.com"}, MB_ICONINFORMATION},
        {"twice in a file and in the list",
         {"k@b.com"},
         {"k@b.com", "q@b.com", "K@b.com"},
         true,
         1,
         2,
         0,
         {"k@b.com (off)", "q@b.com (off)"},
         MB_ICONINFORMATION},
        {"invalid only", {}, {"no address", ""}, false, 0, 0, 1, {}, MB_ICONEXCLAMATION, 1},
        {"no address beside added",
         {},
         {"", " \t", "\u00A0", "h@b.com"},
         false,
         1,
         0,
         0,
         {"h@b.com"},
         MB_ICONINFORMATION,
         3},
        {"no address and invalid with the disable option",
         {"m@b.com"},
         {"", "m@b.com", "/o=ExchangeLabs/ou=Exchange Administrative Group/cn=Recipients/cn=m", "p@b.com"},
         true,
         1,
         1,
         1,
         {"m@b.com (off)", "p@b.com (off)"},
         MB_ICONEXCLAMATION,
         1},
        {"invalid beside added", {}, {"bad", "e@b.com"}, false, 1, 0, 1, {"e@b.com"}, MB_ICONINFORMATION},
        {"disable option",
         {"a@b.com", "k@b.com"},
         {"a@b.com", "n@b.com"},
         true,
         1,
         1,
         0,
         {"a@b.com (off)", "k@b.com", "n@b.com (off)"},
         MB_ICONINFORMATION},
        // Addresses beyond ASCII take the slow way; only case folding can make them ASCII.
        {"white space beyond ASCII around",
         {},
         {"\u00A0g@b.com\u00A0"},
         false,
         1,
         0,
         0,
         {"g@b.com"},
         MB_ICONINFORMATION},
        {"Kelvin sign folds to k in a file",
         {},
         {"\u212A@b.com", "k@b.com"},
         false,
         0,
         1,
         1,
         {},
         MB_ICONEXCLAMATION},
        {"Kelvin sign folds to k in the list",
         {"\u212A@b.com"},
         {"K@b.com"},
         false,
         0,
         1,
         0,
         {"\u212A@b.com"},
         MB_ICONINFORMATION},
        {"disable option with invalid",
         {},
         {"bad", "f@b.com"},
         true,
         1,
         0,
         1,
         {"f@b.com (off)"},
         MB_ICONEXCLAMATION},
    };
    // Each case starts with fresh lists, so counts from one case never carry into the next.
    for (const Case& c : cases)
    {
        ndb::CNdbUserList target;
        ndb::CNdbUserList imported;
        for (const QString& address : c.existing)
            AddUser(target, address);
        for (const QString& address : c.imported)
            AddUser(imported, address);
        CUserMerge merge(target, c.disable);
        merge.Merge(imported);
        // Every imported recipient leaves the imported list, including duplicates and invalid
        // ones, and all are counted in GetTotal.
        EXPECT_EQ(imported.GetCount(), 0) << c.name;
        EXPECT_EQ(merge.GetTotal(), c.imported.size()) << c.name;
        EXPECT_EQ(merge.GetAdded(), c.added) << c.name;
        EXPECT_EQ(merge.GetDuplicates(), c.duplicates) << c.name;
        EXPECT_EQ(merge.GetInvalid(), c.invalid) << c.name;
        EXPECT_EQ(merge.GetNoAddress(), c.noAddress) << c.name;
        EXPECT_EQ(Addresses(target), c.after) << c.name;
        EXPECT_EQ(merge.GetSummaryIcon(), c.icon) << c.name;
        // With the disable option the summary is resource text 15347 filled with four numbers. The
        // first is the rows that had a usable address: all rows minus invalid minus no address.
        // Then come added, duplicates and invalid. Rows without an address add one more line from
        // 15355.
        QString summary =
            c.disable ? FormatResourceText(LoadAppString(15347),
                                           {QString::number(c.imported.size() - c.invalid - c.noAddress),
                                            QString::number(c.added), QString::number(c.duplicates),
                                            QString::number(c.invalid)})
                      : ImportSummary(c.added, c.duplicates, c.invalid);
        if (c.noAddress != 0)
            summary += "\n" + FormatResourceText(LoadAppString(15355), {QString::number(c.noAddress)});
        EXPECT_EQ(merge.GetSummaryText(), summary) << c.name;
        EXPECT_EQ(int(merge.GetAddedUsers().size()), c.added) << c.name;
    }
}

TEST(UserMerge, SummaryTextsReadAsWritten)
{
    ndb::CNdbUserList target;
    ndb::CNdbUserList imported;
    AddUser(imported, QStringLiteral("a@b.com"));
    AddUser(imported, QStringLiteral("bad"));
    CUserMerge merge(target, false);
    merge.Merge(imported);
    // The first address is added and "bad" counts as invalid. The duplicate line shows even when
    // its count is zero.
    EXPECT_EQ(merge.GetSummaryText(), QStringLiteral("1 recipient added\n\n0 recipients were duplicates "
                                                     "(not added)\n1 failed (invalid email format)"));

    // A contact with no address is not called an invalid one.
    AddUser(imported, QStringLiteral("c@b.com"));
    AddUser(imported, QString());
    CUserMerge missing(target, false);
    missing.Merge(imported);
    EXPECT_EQ(missing.GetSummaryText(),
              QStringLiteral("1 recipient added\n\n0 recipients were duplicates (not added)\n0 failed "
                             "(invalid email format)\n1 had no email address (not added)"));
}

// What an import or a paste left out stands after the counts: the further addresses of the cells
// whose recipients reached the merge, and the first lines that held no address, by number.
TEST(UserMerge, TheSummarySaysWhatWasLeftOut)
{
    ndb::CNdbUserList target;
    ndb::CNdbUserList imported;
    AddUser(imported, QStringLiteral("a@b.com"));
    AddUser(imported, QStringLiteral("c@b.com"));
    ImportNotes notes;
    // Further addresses are counted per imported recipient, keyed by its pointer.
    notes.furtherAddresses[imported.GetUserAt(0)] = 2;
    notes.furtherAddresses[imported.GetUserAt(1)] = 1;
    // Unticked in "Select Recipients": its addresses never came in.
    imported.RemoveUser(imported.GetUserAt(1));
    // Twelve unread lines numbered 2 to 24. The first holds 70 characters, to test how a long line
    // is cut.
    for (int line = 1; line <= 12; ++line)
        notes.unreadLines.push_back({line * 2, line == 1 ? QString(70, u'x') : QStringLiteral("see below")});
    CUserMerge merge(target, false);
    merge.Merge(imported, notes);
    EXPECT_EQ(merge.GetFurtherAddresses(), 2);
    // The long line is cut to 59 characters plus an ellipsis. Only the first ten lines, 2 to 20,
    // are listed, and the two left over are counted. Only the kept recipient's 2 further addresses
    // count.
    EXPECT_EQ(
        merge.GetSummaryText(),
        QStringLiteral(
            "1 recipient added\n\n0 recipients were duplicates (not added)\n0 failed (invalid email "
            "format)\n\n2 further addresses were left out: where a contact or a cell holds several "
            "addresses, the "
            "recipient gets the first.\n\n12 lines hold no email address and were not added:\n"
            "Line 2: ") +
            QString(59, u'x') +
            QStringLiteral("\u2026\nLine 4: see below\nLine 6: see below\nLine 8: see below\nLine 10: see "
                           "below\nLine 12: see below\nLine 14: see below\nLine 16: see below\nLine 18: see "
                           "below\nLine 20: see below\n... and 2 more"));
    EXPECT_EQ(merge.GetSummaryIcon(), UINT(MB_ICONINFORMATION));

    // Nothing added and lines that held no address: a warning, as for invalid addresses.
    CUserMerge nothing(target, false);
    ndb::CNdbUserList none;
    // An empty list merged with one unread line: nothing added, and a line left out.
    nothing.Merge(none, ImportNotes{{}, {{1, QStringLiteral("see below")}}});
    EXPECT_EQ(nothing.GetSummaryIcon(), UINT(MB_ICONEXCLAMATION));
}

// Addresses of every length up to past three words of eight bytes, each differing from the next
// in one place only, found again in any letter case: the merge compares a word at a time.
TEST(UserMerge, ManyAddressesAreFoundInAnyLetterCaseAndOnlyByTheirWholeText)
{
    QStringList addresses;
    // For each length from 1 to 30, one local part per position, with q in place of one k: 465
    // addresses in all. The lengths run past 8, 16 and 24 bytes, and any two differ in one place
    // only.
    for (int length = 1; length <= 30; ++length)
    {
        for (int at = 0; at < length; ++at)
        {
            QString local(length, u'k');
            local[at] = u'q';
            addresses << local + QStringLiteral("@Mail.example.com");
        }
    }
    ndb::CNdbUserList target;
    ndb::CNdbUserList imported;
    for (const QString& address : addresses)
        AddUser(imported, address);
    CUserMerge first(target, false);
    first.Merge(imported);
    ASSERT_EQ(first.GetAdded(), int(addresses.size()));
    ASSERT_EQ(first.GetDuplicates(), 0);

    for (qsizetype i = 0; i < addresses.size(); ++i)
        AddUser(imported, i % 2 ? addresses[i].toUpper() : addresses[i].toLower());
    AddUser(imported, QStringLiteral("kq@mail.example.co"));
    CUserMerge again(target, true);
    again.Merge(imported);
    EXPECT_EQ(again.GetAdded(), 1);
    EXPECT_EQ(again.GetDuplicates(), int(addresses.size()));
    // With the disable option every duplicate is reported among the updated users.
    EXPECT_EQ(int(again.GetUpdatedUsers().size()), int(addresses.size()));
    EXPECT_EQ(target.GetCount(), int(addresses.size()) + 1);
}
