/*
 * Tests recipients, recipient lists and mail groups. A user ends up with a 38-character identifier
 * whether it is newly made, read without one, or written after losing it. SetField refuses values
 * of the wrong value type. The list finds users by address case-insensitively, optionally skipping
 * one user, and by identifier. It indexes users by exact address, counts enabled users, and
 * replaces its contents when read. Mail-group tests save and load with a header, and check that
 * damaged or newer files leave the group as it was.
 */
#include "ndb/NdbUserList.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbNewsletter.h"

#include "ndb/NdbFileHelpers.h"

#include <gtest/gtest.h>

using namespace ndb;
using NdbTest::Int;
using NdbTest::Text;

namespace
{
// Only the email is set here; the identifier comes from the constructor.
std::unique_ptr<CNdbUser> User(const QString& email)
{
    auto user = std::make_unique<CNdbUser>();
    user->SetField(UserEmail, CNdbFieldValue(email));
    return user;
}

// Returns the pointer the list now owns, valid until that user is removed or detached.
CNdbUser* Add(CNdbUserList& list, const QString& email)
{
    list.AddUser(User(email));
    return list.GetUserAt(list.GetCount() - 1);
}

// An ASSERT inside a void helper returns from the helper only; the failure is still recorded for
// the test.
void SetBool(CNdbUser& user, int id, bool value)
{
    ASSERT_TRUE(user.SetField(id, CNdbFieldValue(NdbValueBool, value)));
}
} // namespace

TEST(NdbUser, NewRecipientHasAGuidAndTypedFields)
{
    CNdbUser user;
    EXPECT_EQ(user.GetKind(), NdbKindUser);
    // A new user is given an identifier of 38 characters.
    EXPECT_EQ(user.GetString(UserId).size(), 38);
    // With no flags set, a user counts as enabled and not blocked.
    EXPECT_TRUE(user.IsEnabled());
    EXPECT_FALSE(user.IsBlocked());
    EXPECT_FALSE(user.HasColorLabel());

    // The color label needs its own value type; a plain int with the same number is refused.
    EXPECT_FALSE(user.SetField(UserColorLabel, CNdbFieldValue(NdbValueInt, NdbLabelGreen)));
    EXPECT_TRUE(user.SetField(UserColorLabel, CNdbFieldValue(NdbValueColorLabel, NdbLabelGreen)));
    EXPECT_TRUE(user.HasColorLabel());
    // Each flag accepts only a bool; setting UserEnabled to 0 here is what turns IsEnabled off
    // below.
    for (const int id : {UserHtmlMail, UserBlocked, UserEnabled})
    {
        EXPECT_FALSE(user.SetField(id, CNdbFieldValue(u"yes"))) << id;
        EXPECT_TRUE(user.SetField(id, CNdbFieldValue(NdbValueBool, 0))) << id;
    }
    EXPECT_FALSE(user.IsEnabled());
    // Custom4 is text: a bool is refused and a string accepted.
    EXPECT_FALSE(user.SetField(UserCustom4, CNdbFieldValue(NdbValueBool, 1)));
    EXPECT_TRUE(user.SetField(UserCustom4, CNdbFieldValue(u"gold")));
}

TEST(NdbUser, RecipientWithoutIdentifierGetsOneInEitherDirection)
{
    // Kind, one field: the address only.
    const QByteArray noId = Int(NdbKindUser) + Int(1) + Int(UserEmail) + Int(NdbValueText) + Text("a@b.c");
    CNdbUser read;
    ASSERT_TRUE(NdbTest::ReadRoot(noId, read));
    EXPECT_EQ(read.GetString(UserId).size(), 38);
    EXPECT_EQ(read.GetString(UserEmail), "a@b.c");

    // Recipients in a list are made by the archive, which gives them no identifier up front.
    const QByteArray twoWithoutId = Int(NdbKindUserList) + Int(0) + Int(2) + Int(1) + Int(1) + Int(1) +
                                    Text("CNdbUser") + noId + Int(2) + Int(1) + noId;
    // Neither user in the list record carries an identifier, so each must get its own on reading,
    // and the two must differ.
    CNdbUserList list;
    ASSERT_TRUE(NdbTest::ReadRoot(twoWithoutId, list));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetUserAt(0)->GetString(UserId).size(), 38);
    EXPECT_EQ(list.GetUserAt(1)->GetString(UserId).size(), 38);
    EXPECT_NE(list.GetUserAt(0)->GetString(UserId), list.GetUserAt(1)->GetString(UserId));

    CNdbUser written;
    // With the identifier removed, the written record has zero fields, yet afterwards the user
    // holds a fresh 38-character identifier.
    written.RemoveField(UserId);
    const QByteArray bytes = NdbTest::WriteRoot(written);
    EXPECT_EQ(bytes, Int(NdbKindUser) + Int(0));
    EXPECT_EQ(written.GetString(UserId).size(), 38);
}

TEST(NdbUserList, DuplicateAddressIgnoresCaseAndTheExcepted)
{
    CNdbUserList list;
    CNdbUser* ann = Add(list, "ann@example.com");
    Add(list, "bob@example.com");
    // Address matching ignores case. The second argument excludes that user, so ann's own address
    // finds nothing until a second user with it exists.
    EXPECT_EQ(list.FindDuplicateAddress("ANN@EXAMPLE.COM", nullptr), ann);
    EXPECT_EQ(list.FindDuplicateAddress("ANN@EXAMPLE.COM", ann), nullptr);
    CNdbUser* again = Add(list, "Ann@Example.com");
    EXPECT_EQ(list.FindDuplicateAddress("ann@example.com", ann), again);
    EXPECT_EQ(list.FindDuplicateAddress("carl@example.com", nullptr), nullptr);
}

TEST(NdbUserList, FindByIdIgnoresCase)
{
    CNdbUserList list;
    Add(list, "ann@example.com");
    CNdbUser* bob = Add(list, "bob@example.com");
    // Identifier lookup ignores case, so the lower-cased identifier still finds bob.
    EXPECT_EQ(list.FindById(bob->GetString(UserId).toLower()), bob);
    EXPECT_EQ(list.FindById("{nope}"), nullptr);
}

TEST(NdbUserList, IndexByAddressIsExactAndTakesTheLater)
{
    CNdbUserList list;
    CNdbUser* lower = Add(list, "ann@example.com");
    CNdbUser* upper = Add(list, "Ann@example.com");
    Add(list, "bob@example.com");
    CNdbUser* bobAgain = Add(list, "bob@example.com");
    // Keys are exact addresses: case variants get separate entries, and a repeated address keeps
    // the user added later.
    std::map<QString, CNdbUser*> index;
    EXPECT_TRUE(list.IndexByAddress(index));
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index["ann@example.com"], lower);
    EXPECT_EQ(index["Ann@example.com"], upper);
    EXPECT_EQ(index["bob@example.com"], bobAgain);
}

TEST(NdbUserList, CountsEnabledRecipients)
{
    CNdbUserList list;
    Add(list, "plain@x.org");                                // counted: no fields
    SetBool(*Add(list, "blocked@x.org"), UserBlocked, true); // counted: blocked, still enabled
    SetBool(*Add(list, "disabled@x.org"), UserEnabled, false);
    SetBool(*Add(list, "enabled@x.org"), UserEnabled, true); // counted
    // Only a user whose UserEnabled field is explicitly false is left out; blocked users still
    // count.
    EXPECT_EQ(list.CountEnabled(), 3);
}

TEST(NdbUserList, RemovingDeletingAndDetaching)
{
    CNdbUserList list;
    Add(list, "a@x.org");
    CNdbUser* b = Add(list, "b@x.org");
    Add(list, "c@x.org");
    CNdbUser stranger;
    // Removing a user not in the list, or an index past the end, changes nothing.
    list.RemoveUser(&stranger);
    list.RemoveUserAt(7);
    EXPECT_EQ(list.GetCount(), 3);
    list.RemoveUser(b);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetUserAt(1)->GetString(UserEmail), "c@x.org");
    list.RemoveUserAt(0);
    EXPECT_EQ(list.GetUserAt(0)->GetString(UserEmail), "c@x.org");

    Add(list, "d@x.org");
    // DetachAll hands over every user in list order and leaves the list empty.
    CNdbUserList::UserVector detached = list.DetachAll();
    EXPECT_EQ(list.GetCount(), 0);
    ASSERT_EQ(detached.size(), 2u);
    EXPECT_EQ(detached[1]->GetString(UserEmail), "d@x.org");
}

TEST(NdbUserList, ArchivesFieldsThenRecipientsAndReplacesOnLoad)
{
    CNdbUserList list;
    list.SetField(UserListName, CNdbFieldValue(u"Club"));
    Add(list, "a@x.org")->SetField(UserFirstName, CNdbFieldValue(u"Ann"));
    Add(list, "b@x.org");
    const QByteArray bytes = NdbTest::WriteRoot(list);
    // The output starts with kind, one field and the name field's id, so fields come before users.
    EXPECT_TRUE(bytes.startsWith(Int(NdbKindUserList) + Int(1) + Int(UserListName)));

    CNdbUserList read;
    // Reading replaces this stale user rather than adding the read ones after it.
    Add(read, "stale@x.org");
    ASSERT_TRUE(NdbTest::ReadRoot(bytes, read));
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetName(), "Club");
    EXPECT_EQ(read.GetUserAt(0)->GetString(UserFirstName), "Ann");
    // Identifiers are read back as written, not regenerated.
    EXPECT_EQ(read.GetUserAt(1)->GetString(UserId), list.GetUserAt(1)->GetString(UserId));
    EXPECT_EQ(NdbTest::WriteRoot(read), bytes);
}

TEST(NdbUserList, NullRecipientsAreLeftOutAndOtherRecordsFailTheRead)
{
    const auto ann = User(QStringLiteral("ann@x.org"));
    const auto bob = User(QStringLiteral("bob@x.org"));
    CNdbLogEntry entry;
    struct Case
    {
        const char* what;
        std::vector<CPSBase*> entries;
        bool loads;
        std::vector<QString> addresses;
    };
    // A null entry is skipped, an object that is not a user fails the read, and writing the same
    // user object twice also fails it.
    const Case cases[] = {
        {"a null between two recipients", {ann.get(), nullptr, bob.get()}, true, {"ann@x.org", "bob@x.org"}},
        {"a log entry after a recipient", {ann.get(), &entry}, false, {}},
        {"one recipient twice", {ann.get(), ann.get()}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = NdbTest::Write(
            [&c](CPSArchive& archive)
            {
                ArchiveWriteInt(archive, NdbKindUserList);
                ArchiveWriteInt(archive, 0);
                ArchiveWriteInt(archive, qint32(c.entries.size()));
                for (CPSBase* object : c.entries)
                    ArchiveWriteObject(archive, object);
            });
        CNdbUserList read;
        EXPECT_EQ(NdbTest::ReadRoot(bytes, read), c.loads);
        if (!c.loads)
            continue;
        std::vector<QString> addresses;
        for (const auto& user : read.GetUsers())
            addresses.push_back(user->GetString(UserEmail));
        EXPECT_EQ(addresses, c.addresses);
        // The first user read keeps the identifier of the ann object that was written.
        EXPECT_EQ(read.GetUserAt(0)->GetString(UserId), ann->GetString(UserId));
    }
}

class NdbMailGroupFile : public NdbTest::FileTest
{
protected:
    // A dynamic group with a fixed id, a server-list value and three users, used as the reference
    // for the file tests.
    static std::unique_ptr<CNdbMailGroup> Sample()
    {
        auto group = std::make_unique<CNdbMailGroup>(QStringLiteral("Members"));
        group->SetField(MailGroupId, CNdbFieldValue(u"{GROUP}"));
        group->SetField(MailGroupKind, CNdbFieldValue(NdbValueMailGroupKind, NdbMailGroupDynamic));
        group->SetField(MailGroupDynamicOn, CNdbFieldValue(NdbValueBool, 1));
        group->SetField(MailGroupServerList270, CNdbFieldValue(u"list-7"));
        for (const char* email : {"a@x.org", "b@x.org", "c@x.org"})
            group->Users().AddUser(User(QString::fromLatin1(email)));
        return group;
    }
};

TEST_F(NdbMailGroupFile, RoundTripWithHeader)
{
    const auto group = Sample();
    group->SetModified(true);
    const QString path = Path("members.kvmg");
    // Save stamps tag KVM at format 2007.0 whatever writer version is passed, puts the passed name
    // and version after it, and clears the modified flag.
    ASSERT_TRUE(group->Save(path, "Kelvora", 2007, 1));
    EXPECT_FALSE(group->IsModified());
    EXPECT_TRUE(NdbTest::ReadAll(path).startsWith(NdbTest::Header("KVM", 2007, 0, "Kelvora", 2007, 1)));

    CNdbMailGroup read;
    read.SetModified(true);
    // A successful load clears the modified flag that was set before.
    ASSERT_TRUE(read.Load(path));
    EXPECT_FALSE(read.IsModified());
    EXPECT_EQ(read.GetString(MailGroupName), "Members");
    EXPECT_EQ(read.GetInt(MailGroupKind), NdbMailGroupDynamic);
    EXPECT_TRUE(read.GetBool(MailGroupDynamicOn, false));
    EXPECT_EQ(read.GetString(MailGroupServerList270), "list-7");
    ASSERT_EQ(read.Users().GetCount(), 3);
    EXPECT_EQ(read.Users().GetUserAt(2)->GetString(UserEmail), "c@x.org");
    EXPECT_EQ(NdbTest::WriteRoot(read), NdbTest::WriteRoot(*group));
}

TEST_F(NdbMailGroupFile, AnyTagLoadsButNewerFormatsAreRefused)
{
    // Any tag loads; only versions newer than 2007.0 are refused.
    const NdbTest::VersionCase cases[] = {
        {"KVM", 2007, 0, true},  {"KVM", 2006, 5, true},  {"whatever", 2007, 0, true},
        {"KVM", 2007, 1, false}, {"KVM", 2008, 0, false},
    };
    const auto group = Sample();
    for (const NdbTest::VersionCase& c : cases)
    {
        SCOPED_TRACE(c.ToString());
        const QString path = Path("versions.kvmg");
        ASSERT_TRUE(NdbTest::WriteWithHeader(path, c.ToHeader(), *group));
        CNdbMailGroup read;
        EXPECT_EQ(read.Load(path), c.accepted);
        EXPECT_EQ(read.Users().GetCount(), c.accepted ? 3 : 0);
    }
}

TEST_F(NdbMailGroupFile, DamagedFileLeavesTheListAsItWas)
{
    const QString good = Path("good.kvmg");
    // An empty application name and writer version 0 still give a file with every field and user.
    ASSERT_TRUE(Sample()->Save(good, {}, 0, 0));
    const QByteArray bytes = NdbTest::ReadAll(good);
    const QString damaged = Path("damaged.kvmg");
    NdbTest::ForEachCut(damaged, bytes,
                        [&damaged](qsizetype)
                        {
                            CNdbMailGroup read(QStringLiteral("Mine"));
                            Add(read.Users(), "mine@x.org");
                            read.SetModified(true);
                            // Each cut must fail and leave the name, the one user and the modified
                            // flag unchanged.
                            ASSERT_FALSE(read.Load(damaged));
                            EXPECT_EQ(read.GetString(MailGroupName), "Mine");
                            ASSERT_EQ(read.Users().GetCount(), 1);
                            EXPECT_TRUE(read.IsModified());
                        });
    CNdbMailGroup missing;
    EXPECT_FALSE(missing.Load(Path("none.kvmg")));
}

TEST(NdbMailGroup, TypeCheckAndPath)
{
    CNdbMailGroup group;
    EXPECT_EQ(group.GetKind(), NdbKindMailGroup);
    EXPECT_TRUE(group.GetFields().empty());
    // MailGroupKind wants its own value type and MailGroupAutoUpdate a bool; a plain int or a
    // string is refused.
    EXPECT_FALSE(group.SetField(MailGroupKind, CNdbFieldValue(NdbValueInt, 1)));
    EXPECT_TRUE(group.SetField(MailGroupKind, CNdbFieldValue(NdbValueMailGroupKind, 0)));
    EXPECT_FALSE(group.SetField(MailGroupAutoUpdate, CNdbFieldValue(u"yes")));
    EXPECT_TRUE(group.SetField(MailGroupAutoUpdate, CNdbFieldValue(NdbValueBool, 1)));
    EXPECT_TRUE(group.SetField(MailGroupPath, CNdbFieldValue(u"/home/u/Members.kvmg")));
    // GetPath returns the value stored under MailGroupPath.
    EXPECT_EQ(group.GetPath(), "/home/u/Members.kvmg");
}
