/*
 * Tests the shortcut store. It covers links that keep a name, a target path and an optional type
 * field, and folders that own their items and can be searched by pointer or by target. It also
 * covers a recent list capped at five, and saving and loading a file behind a tag-and-version
 * header. FillSample builds one fixed tree that most tests share, so index lookups such as
 * GetItemAt(1) being the Work folder depend on its insert order. File tests take scratch paths
 * from the NdbTest::FileTest fixture. They check that a failed Load leaves the store as it was,
 * and that a later Save over that same file is refused.
 */
#include "ndb/NdbShortcuts.h"
#include "ndb/NdbUser.h"

#include "ndb/NdbFileHelpers.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ndb;
using NdbTest::Int;

namespace
{
// Names the link after the last '/'-separated section of the target, so "/docs/a.kvnl" gives
// "a.kvnl"; the type defaults to newsletter.
std::unique_ptr<CNdbShortcutLink> Link(const QString& target, int type = NdbKindNewsletter)
{
    return std::make_unique<CNdbShortcutLink>(target.section(u'/', -1), target, type);
}

// Collects GetPath of each direct item in order without descending; the detach test expects an
// unnamed subfolder to show up as an empty string.
QStringList Targets(const CNdbFolder& folder)
{
    QStringList targets;
    for (const auto& item : folder.GetItems())
        targets << item->GetPath();
    return targets;
}

// Newsletters: a.kvnl, then folder "Work" holding folder "Old" holding deep.kvnl and b.kvnl.
void FillSample(CNdbShortcuts& store)
{
    // Order matters here: Newsletters holds a.kvnl at 0 and Work at 1, and Work holds Old at 0 and
    // b.kvnl at 1.
    CNdbFolder& letters = store.Newsletters();
    letters.AddItem(Link("/docs/a.kvnl"));
    auto work = std::make_unique<CNdbFolder>(QStringLiteral("Work"));
    auto old = std::make_unique<CNdbFolder>(QStringLiteral("Old"));
    old->AddItem(Link("/docs/deep.kvnl"));
    work->AddItem(std::move(old));
    work->AddItem(Link("/docs/b.kvnl"));
    letters.AddItem(std::move(work));
    store.MailingLists().AddItem(Link("/docs/club.kvmg", NdbKindMailGroup));
    // These recent links are separate objects from the folder links with the same targets. The
    // newest is put first, so Recent reads club.kvmg then b.kvnl.
    store.AddRecentLink(Link("/docs/b.kvnl"));
    store.AddRecentLink(Link("/docs/club.kvmg", NdbKindMailGroup));
}
} // namespace

TEST(NdbShortcutLink, StoresOnlyWhatIsGiven)
{
    // A default link carries no fields at all, not even empty name or path fields.
    const CNdbShortcutLink bare;
    EXPECT_EQ(bare.GetKind(), NdbKindShortcutLink);
    EXPECT_TRUE(bare.GetFields().empty());

    const CNdbShortcutLink list(QStringLiteral("Club"), QStringLiteral("/d/club.kvmg"), NdbKindMailGroup);
    CNdbFieldValue type;
    ASSERT_TRUE(list.GetField(ShortcutLinkType, type));
    // The type is kept under its own value type rather than as a plain int.
    EXPECT_EQ(type.GetType(), NdbValueShortcutLinkType);
    EXPECT_EQ(type.GetInt(), 7);
    EXPECT_EQ(list.GetName(), "Club");
    EXPECT_EQ(list.GetPath(), "/d/club.kvmg");

    // A type of 0 stores no type field, so only name and path remain.
    const CNdbShortcutLink untyped(QStringLiteral("x"), QStringLiteral("/x"), 0);
    EXPECT_FALSE(untyped.GetField(ShortcutLinkType, type));
    // The copy keeps all three of list's fields: name, path and type.
    const CNdbShortcutLink copy(list);
    EXPECT_EQ(copy.GetFields().size(), 3u);
}

TEST(NdbFolder, InsertDeleteDetachOnlyTouchDirectItems)
{
    CNdbFolder folder(QStringLiteral("Top"));
    EXPECT_EQ(folder.GetName(), "Top");
    folder.AddItem(Link("/a"));
    folder.InsertItem(Link("/front"), 0);
    folder.InsertItem(Link("/end"), folder.GetCount());
    // An index past the end (99 with three items) appends instead of failing.
    folder.InsertItem(Link("/beyond"), 99);
    EXPECT_EQ(Targets(folder), QStringList({"/front", "/a", "/end", "/beyond"}));

    auto sub = std::make_unique<CNdbFolder>();
    sub->AddItem(Link("/inner"));
    // Raw pointer taken before ownership of sub moves into folder; it stays valid while the
    // subfolder lives there.
    const CNdbBase* inner = sub->GetItemAt(0);
    folder.AddItem(std::move(sub));
    // DeleteItem looks only at direct items, so the nested link survives and DetachItem and
    // IndexOf on it find nothing.
    folder.DeleteItem(inner);
    EXPECT_EQ(folder.DetachItem(inner), nullptr);
    EXPECT_EQ(folder.IndexOf(inner), -1);

    // After the inserts the order is /front, /a, /end, /beyond, subfolder, so index 1 is /a.
    const CNdbBase* a = folder.GetItemAt(1);
    std::unique_ptr<CNdbBase> detached = folder.DetachItem(a);
    EXPECT_EQ(detached.get(), a);
    // Index 0 removes /front; index 10 is out of range and ignored, leaving /end, /beyond and the
    // unnamed subfolder.
    folder.DeleteItemAt(0);
    folder.DeleteItemAt(10);
    EXPECT_EQ(Targets(folder), QStringList({"/end", "/beyond", ""}));
    folder.DeleteAllItems();
    EXPECT_EQ(folder.GetCount(), 0);
}

TEST(NdbFolder, FindParentOfSearchesDepthFirst)
{
    CNdbShortcuts store;
    FillSample(store);
    CNdbFolder& letters = store.Newsletters();
    auto* work = dynamic_cast<CNdbFolder*>(letters.GetItemAt(1));
    ASSERT_NE(work, nullptr);
    auto* old = dynamic_cast<CNdbFolder*>(work->GetItemAt(0));
    ASSERT_NE(old, nullptr);

    // A direct child yields the searched folder itself; deeper items yield the subfolder that
    // holds them, found by descending.
    EXPECT_EQ(letters.FindParentOf(letters.GetItemAt(0)), &letters);
    EXPECT_EQ(letters.FindParentOf(old->GetItemAt(0)), old);
    EXPECT_EQ(letters.FindParentOf(work->GetItemAt(1)), work);
    CNdbShortcutLink stranger;
    EXPECT_EQ(letters.FindParentOf(&stranger), nullptr);
    // Recent holds distinct objects with the same targets, and the search is by pointer, so it
    // finds nothing.
    EXPECT_EQ(letters.FindParentOf(store.Recent().GetItemAt(0)), nullptr);
}

TEST(NdbShortcuts, FindLinkByTargetIsExactAndPrefersEarlierItems)
{
    CNdbShortcuts store;
    FillSample(store);
    CNdbFolder& letters = store.Newsletters();
    // The target search descends into Work and Old; the match is case-sensitive, as the upper-case
    // query shows.
    const CNdbShortcutLink* deep = CNdbShortcuts::FindLinkByTarget("/docs/deep.kvnl", letters);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetName(), "deep.kvnl");
    EXPECT_EQ(CNdbShortcuts::FindLinkByTarget("/docs/DEEP.kvnl", letters), nullptr);

    // A second link to b.kvnl before the folder wins over the one inside it.
    auto earlier = Link("/docs/b.kvnl");
    const CNdbShortcutLink* first = earlier.get();
    // Inserting at 1 puts this link ahead of Work, so the depth-first search meets it before the
    // b.kvnl inside Work.
    letters.InsertItem(std::move(earlier), 1);
    EXPECT_EQ(CNdbShortcuts::FindLinkByTarget("/docs/b.kvnl", letters), first);
    EXPECT_EQ(CNdbShortcuts::FindLinkByTarget("/docs/none.kvnl", letters), nullptr);
}

TEST(NdbShortcuts, RecentListKeepsTheFiveNewest)
{
    CNdbShortcuts store;
    // Every add reports success, including the sixth, which pushes /d/1.kvnl off the end.
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(store.AddRecentLink(Link(QStringLiteral("/d/%1.kvnl").arg(i))));
    EXPECT_EQ(Targets(store.Recent()),
              QStringList({"/d/6.kvnl", "/d/5.kvnl", "/d/4.kvnl", "/d/3.kvnl", "/d/2.kvnl"}));
    // Re-adding an existing target moves it to the front instead of adding a copy, so the count
    // stays at five.
    store.AddRecentLink(Link("/d/4.kvnl"));
    EXPECT_EQ(Targets(store.Recent()),
              QStringList({"/d/4.kvnl", "/d/6.kvnl", "/d/5.kvnl", "/d/3.kvnl", "/d/2.kvnl"}));
    // Targets match case-sensitively: "/d/6.KVNL" counts as new, goes first and pushes /d/2.kvnl
    // out.
    store.AddRecentLink(Link("/d/6.KVNL"));
    EXPECT_EQ(Targets(store.Recent()),
              QStringList({"/d/6.KVNL", "/d/4.kvnl", "/d/6.kvnl", "/d/5.kvnl", "/d/3.kvnl"}));
}

TEST(NdbShortcuts, FolderHoldingAnotherRecordFailsTheRead)
{
    CNdbUser user;
    // A folder record whose single item is a user; an item of that kind makes the whole read fail.
    const QByteArray bytes = Int(NdbKindFolder) + Int(0) + Int(1) + NdbTest::WriteObject(&user);
    CNdbFolder folder;
    EXPECT_FALSE(NdbTest::ReadRoot(bytes, folder));

    // A link that claims to be a folder stays a link.
    CNdbShortcutLink link(QStringLiteral("x"), QStringLiteral("/x"), 1);
    QByteArray linkObject = NdbTest::WriteObject(&link);
    const QByteArray kind = Int(NdbKindShortcutLink);
    // Overwrites the first occurrence of the link kind inside the written link with the folder
    // kind. The reader still builds a link, and searches treat it as a link rather than a folder
    // to descend into.
    linkObject.replace(linkObject.indexOf(kind), 4, Int(NdbKindFolder));
    CNdbFolder read;
    ASSERT_TRUE(NdbTest::ReadRoot(Int(NdbKindFolder) + Int(0) + Int(1) + linkObject, read));
    EXPECT_EQ(read.GetItemAt(0)->GetKind(), NdbKindShortcutLink);
    CNdbShortcutLink stranger;
    EXPECT_EQ(read.FindParentOf(&stranger), nullptr);
    EXPECT_EQ(CNdbShortcuts::FindLinkByTarget("/x", read), read.GetItemAt(0));
}

class NdbShortcutsFile : public NdbTest::FileTest
{
};

TEST_F(NdbShortcutsFile, RoundTripWithHeader)
{
    CNdbShortcuts store;
    FillSample(store);
    const QString path = Path("newsletter.kvsc");
    ASSERT_TRUE(store.Save(path, "Kelvora"));
    // Save always writes tag KVSC at 2007.1, followed by the given application name and the same
    // 2007.1 as writer version.
    EXPECT_TRUE(NdbTest::ReadAll(path).startsWith(NdbTest::Header("KVSC", 2007, 1, "Kelvora", 2007, 1)));

    CNdbShortcuts read;
    ASSERT_TRUE(read.Load(path));
    // Comparing the serialized bytes of both stores checks the whole tree, not just counts.
    EXPECT_EQ(NdbTest::WriteRoot(read), NdbTest::WriteRoot(store));
    EXPECT_EQ(Targets(read.Recent()), QStringList({"/docs/club.kvmg", "/docs/b.kvnl"}));
    EXPECT_NE(CNdbShortcuts::FindLinkByTarget("/docs/deep.kvnl", read.Newsletters()), nullptr);
}

TEST_F(NdbShortcutsFile, TagAndVersionDecide)
{
    // Only the exact upper-case tag KVSC passes. Versions up to 2007.1 load, so 2006.9 is fine,
    // but 2007.2 and 2008.0 are refused.
    const NdbTest::VersionCase cases[] = {
        {"KVSC", 2007, 1, true},  {"KVSC", 2007, 0, true}, {"KVSC", 2006, 9, true},  {"KVSC", 2007, 2, false},
        {"KVSC", 2008, 0, false}, {"KVN", 2007, 1, false}, {"kvsc", 2007, 1, false},
    };
    CNdbShortcuts store;
    FillSample(store);
    for (const NdbTest::VersionCase& c : cases)
    {
        SCOPED_TRACE(c.ToString());
        const QString path = Path("versions.kvsc");
        ASSERT_TRUE(NdbTest::WriteWithHeader(path, c.ToHeader(), store));
        CNdbShortcuts read;
        EXPECT_EQ(read.Load(path), c.accepted);
        // A refused file loads nothing: both folders stay empty.
        EXPECT_EQ(read.Newsletters().GetCount(), c.accepted ? 2 : 0);
        // Before 2007.1 there is no recent list.
        const bool hasRecent = c.accepted && (c.major == 2007 && c.minor == 1);
        EXPECT_EQ(read.Recent().GetCount(), hasRecent ? 2 : 0);
    }
}

TEST_F(NdbShortcutsFile, OldFormatGainsTheRecentListWhenSaved)
{
    CNdbShortcuts store;
    FillSample(store);
    const QString path = Path("newsletter.kvsc");
    // Writes the full store under a 2007.0 header, so Load skips the recent list that was in
    // memory.
    ASSERT_TRUE(NdbTest::WriteWithHeader(path, {"KVSC", 2007, 0, {}, 0, 0}, store));
    CNdbShortcuts read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.Recent().GetCount(), 0);
    read.AddRecentLink(Link("/docs/a.kvnl"));
    // Save writes the current format, so the recent list added after loading survives the next
    // load.
    ASSERT_TRUE(read.Save(path, "Kelvora"));
    EXPECT_TRUE(NdbTest::ReadAll(path).startsWith(NdbTest::Header("KVSC", 2007, 1, "Kelvora", 2007, 1)));
    CNdbShortcuts again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(Targets(again.Recent()), QStringList({"/docs/a.kvnl"}));
}

TEST_F(NdbShortcutsFile, UnreadableStoreIsNeitherHalfReadNorWrittenOver)
{
    CNdbShortcuts store;
    FillSample(store);
    const QString path = Path("newsletter.kvsc");
    ASSERT_TRUE(store.Save(path, "Kelvora"));
    const QByteArray good = NdbTest::ReadAll(path);

    // Cut inside the mailing-lists folder: the newsletters folder would be complete by then.
    const QByteArray cut = good.left(good.size() - 40);
    ASSERT_TRUE(NdbTest::WriteAll(path, cut));
    CNdbShortcuts read;
    EXPECT_FALSE(read.Load(path));
    EXPECT_EQ(read.Newsletters().GetCount(), 0);
    EXPECT_EQ(read.MailingLists().GetCount(), 0);

    // The program goes on with an empty store; what it changes is not saved over the file.
    read.AddRecentLink(Link("/docs/new.kvnl"));
    // After a failed Load from this path, Save to it returns false and leaves the cut bytes
    // untouched, while another path saves normally.
    EXPECT_FALSE(read.Save(path, "Kelvora"));
    EXPECT_EQ(NdbTest::ReadAll(path), cut);
    EXPECT_TRUE(read.Save(Path("elsewhere.kvsc"), "Kelvora"));
    // Moved aside, the file no longer holds the store back.
    ASSERT_TRUE(QFile::rename(path, path + ".unreadable"));
    EXPECT_TRUE(read.Save(path, "Kelvora"));
    EXPECT_EQ(NdbTest::ReadAll(path + ".unreadable"), cut);

    // A missing file is no reason to hold back.
    CNdbShortcuts fresh;
    // A missing file fails Load but does not hold back a later Save to that path.
    EXPECT_FALSE(fresh.Load(Path("missing.kvsc")));
    EXPECT_TRUE(fresh.Save(Path("missing.kvsc"), "Kelvora"));
}

TEST_F(NdbShortcutsFile, EveryCutOfTheFileIsRefused)
{
    CNdbShortcuts store;
    FillSample(store);
    const QString path = Path("newsletter.kvsc");
    ASSERT_TRUE(store.Save(path, "Kelvora"));
    const QByteArray bytes = NdbTest::ReadAll(path);
    const QString damaged = Path("damaged.kvsc");
    // Each cut gets a fresh store already holding one recent link; a refused Load must keep that
    // link and add no newsletters.
    NdbTest::ForEachCut(damaged, bytes,
                        [&damaged](qsizetype)
                        {
                            CNdbShortcuts read;
                            read.AddRecentLink(Link("/mine.kvnl"));
                            ASSERT_FALSE(read.Load(damaged));
                            EXPECT_EQ(Targets(read.Recent()), QStringList({"/mine.kvnl"}));
                            EXPECT_EQ(read.Newsletters().GetCount(), 0);
                        });
}
