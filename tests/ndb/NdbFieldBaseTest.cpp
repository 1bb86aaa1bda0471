/*
 * Tests CNdbBase's defaults, archiving and GUIDs, and the field store of CNdbFieldBase through
 * CTestRecord. The archives are built from NdbTest::Int and Text pieces: the kind, the field
 * count, then each field's id, value type code and payload. Loaded reads such bytes into a record
 * that already holds a stale field, so a test can see that loading replaces every field. The tests
 * cover id ordering, repeated ids, packed loaded fields, the type check and its bypass on load,
 * copies, and damaged input.
 */
#include "ndb/NdbFieldBase.h"
#include "ndb/NdbBase.h"
#include "ndb/NdbColor.h"

#include "ndb/NdbArchiveHelpers.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace ndb;
using NdbTest::Int;
using NdbTest::Text;

namespace
{
// Only these two ids take non-text values in CTestRecord; every other id takes text.
enum TESTFIELDS
{
    TestLength = 210,
    TestFlag = 1,
};

// A record that takes a length under 210, a bool under 1 and a text under every other id.
class CTestRecord : public CNdbFieldBase<TESTFIELDS>
{
public:
    // The kind is NdbKindStyle, which the archives below show as 12.
    CTestRecord() : CNdbFieldBase(NdbKindStyle) {}

    // SetField consults this check; loading does not, as LoadingBypassesTheTypeCheck shows.
    bool IsValidFieldValue(int id, const CNdbFieldValue& value) const override
    {
        if (id == TestLength)
            return value.GetType() == NdbValueLength;
        if (id == TestFlag)
            return value.GetType() == NdbValueBool;
        return value.GetType() == NdbValueText;
    }
};

// Field 999 is set before reading so tests can see the load drop it. expectOk is false for damaged
// bytes, and the record is returned either way.
CTestRecord Loaded(const QByteArray& bytes, bool expectOk = true)
{
    CTestRecord record;
    record.SetField(999, CNdbFieldValue(u"stale"));
    EXPECT_EQ(NdbTest::ReadRoot(bytes, record), expectOk);
    return record;
}
} // namespace

TEST(NdbBase, BareRecordHasKindZeroAndPlaceholderName)
{
    CNdbBase base;
    EXPECT_EQ(base.GetKind(), NdbKindBase);
    EXPECT_EQ(base.GetName(), "<no name>");
    EXPECT_TRUE(base.GetPath().isEmpty());
    EXPECT_EQ(base.GetClassName(), "CNdbBase");
    EXPECT_EQ(base.GetClassKey(), 1);
}

// A folder record archives as its kind alone, 6; ReadObject recreates a CNdbBase from the bytes
// WriteObject makes, kind included.
TEST(NdbBase, ArchivesKindAndIsRecreatedByName)
{
    CNdbBase base(NdbKindFolder);
    EXPECT_EQ(NdbTest::WriteRoot(base), Int(6));
    const std::unique_ptr<CNdbBase> read = NdbTest::ReadObject<CNdbBase>(NdbTest::WriteObject(&base));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetKind(), NdbKindFolder);
}

// 38 characters: 32 upper-case hex digits, four hyphens and two braces. The 100 calls must give
// 100 distinct strings.
TEST(NdbBase, GuidStringsAreRegistryFormAndUnique)
{
    const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    std::set<QString> seen;
    for (int i = 0; i < 100; ++i)
    {
        const QString guid = CNdbBase::CreateGuidString();
        EXPECT_EQ(guid.size(), 38);
        EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        EXPECT_TRUE(seen.insert(guid).second);
    }
}

// Kind 12, then a count of 0 and no field entries.
TEST(NdbFieldBase, NewRecordArchivesKindAndNoFields)
{
    CTestRecord record;
    EXPECT_EQ(NdbTest::WriteRoot(record), Int(12) + Int(0));
}

// Fields stored as 300, 100, 210 are archived as 100, 210, 300. The length is written as type 200,
// the bits of 12.5f and unit 1 for px. Reading the bytes and writing them again gives the same
// bytes.
TEST(NdbFieldBase, FieldsArchiveInAscendingIdOrder)
{
    CTestRecord record;
    EXPECT_TRUE(record.SetField(300, CNdbFieldValue(u"b")));
    EXPECT_TRUE(record.SetField(100, CNdbFieldValue(u"Normal")));
    EXPECT_TRUE(record.SetField(TestLength, CNdbFieldValue(12.5f, NdbUnitPx)));
    const QByteArray bytes = NdbTest::WriteRoot(record);
    EXPECT_EQ(bytes, Int(12) + Int(3) + Int(100) + Int(3) + Text("Normal") + Int(210) + Int(200) +
                         Int(0x41480000) + Int(1) + Int(300) + Int(3) + Text("b"));

    const CTestRecord read = Loaded(bytes);
    EXPECT_EQ(read.GetKind(), NdbKindStyle);
    ASSERT_EQ(read.GetFields().size(), 3u);
    EXPECT_EQ(read.GetString(100), "Normal");
    // WriteRoot takes a non-const record, hence the cast.
    EXPECT_EQ(NdbTest::WriteRoot(const_cast<CTestRecord&>(read)), bytes);
}

// The archive says kind 4, yet the record stays a style: the kind comes from the object, not the
// file. Field 999 is gone.
TEST(NdbFieldBase, LoadingReplacesEveryFieldButKeepsTheKind)
{
    const CTestRecord read = Loaded(Int(4) + Int(1) + Int(100) + Int(3) + Text("x"));
    EXPECT_EQ(read.GetKind(), NdbKindStyle);
    EXPECT_EQ(read.GetFields().size(), 1u);
    EXPECT_TRUE(read.GetString(999).isEmpty());
}

// The archive counts two entries for id 100; one field remains, holding the value read last.
TEST(NdbFieldBase, RepeatedIdLoadsLaterValue)
{
    const CTestRecord read =
        Loaded(Int(12) + Int(2) + Int(100) + Int(3) + Text("first") + Int(100) + Int(3) + Text("second"));
    EXPECT_EQ(read.GetString(100), "second");
    EXPECT_EQ(read.GetFields().size(), 1u);
}

// The four entries load as three: "A" replaces "a" for id 100, and the ids come out sorted. After
// removing 200, lookups of 300 still work.
TEST(NdbFieldBase, FieldsListedOutOfOrderLoadIntoIdOrder)
{
    CTestRecord read = Loaded(Int(12) + Int(4) + Int(300) + Int(3) + Text("c") + Int(100) + Int(3) +
                              Text("a") + Int(200) + Int(3) + Text("b") + Int(100) + Int(3) + Text("A"));
    EXPECT_EQ(NdbTest::WriteRoot(read), Int(12) + Int(3) + Int(100) + Int(3) + Text("A") + Int(200) + Int(3) +
                                            Text("b") + Int(300) + Int(3) + Text("c"));
    read.RemoveField(200);
    EXPECT_EQ(read.GetString(300), "c");
    EXPECT_TRUE(read.GetString(200).isEmpty());
    EXPECT_EQ(read.GetFields().size(), 2u);
}

// A loaded record keeps its fields packed until it is changed: every kind of value reads, saves
// and changes as a stored one does, and a copy taken before a change keeps what it had.
TEST(NdbFieldBase, LoadedFieldsReadSaveAndChangeLikeStoredOnes)
{
    const QByteArray bytes =
        Int(12) + Int(8) + Int(1) + Int(NdbValueBool) + Int(1) + Int(100) + Int(NdbValueText) +
        Text(QStringLiteral("Grüße \U0001F600")) + Int(120) + Int(NdbValueText) + Text(QString()) + Int(150) +
        Int(NdbValueTime) + Int(2026) + Int(3) + Int(29) + Int(14) + Int(5) + Int(6) + Int(TestLength) +
        Int(NdbValueLength) + Int(0x41480000) + Int(NdbUnitPt) + Int(250) + Int(NdbValueColor) +
        Int(NdbColorPalette) + Int(-1) + Text(QStringLiteral("brand")) + Int(300) + Int(4242) + Int(70000) +
        Int(NdbValueInt) + Int(-5);
    CTestRecord read = Loaded(bytes);
    EXPECT_EQ(NdbTest::WriteRoot(read), bytes);
    EXPECT_EQ(read.GetFields().size(), 8u);
    EXPECT_TRUE(read.GetBool(1, false));
    EXPECT_EQ(read.GetString(100), QStringLiteral("Grüße \U0001F600"));
    EXPECT_EQ(read.GetFields().at(120).GetType(), NdbValueText);
    EXPECT_EQ(read.GetFields().at(150).GetTime(), QDateTime(QDate(2026, 3, 29), QTime(14, 5, 6)));
    EXPECT_EQ(read.GetFields().at(TestLength).FormatLength(), "12.5pt");
    ASSERT_NE(read.GetFields().at(250).GetColor(), nullptr);
    EXPECT_EQ(read.GetFields().at(250).GetColor()->GetKey(), "brand");
    EXPECT_EQ(read.GetFields().at(300).GetType(), 4242);
    EXPECT_EQ(read.GetInt(70000), -5);
    EXPECT_EQ(read.GetFields().find(200), read.GetFields().end());

    // The copy, taken before the change, must still write the loaded bytes, while the changed
    // record has lost field 300 and has seven fields.
    const CTestRecord before = read;
    EXPECT_TRUE(read.SetField(100, CNdbFieldValue(u"changed")));
    read.RemoveField(300);
    EXPECT_EQ(read.GetString(100), "changed");
    EXPECT_EQ(read.GetInt(70000), -5);
    EXPECT_EQ(read.GetFields().size(), 7u);
    EXPECT_EQ(NdbTest::WriteRoot(const_cast<CTestRecord&>(before)), bytes);
}

// A text loads under TestLength though SetField refuses one there. Storing a length then replaces
// it, and GetString reads empty because the value is no longer text.
TEST(NdbFieldBase, LoadingBypassesTheTypeCheck)
{
    CTestRecord read = Loaded(Int(12) + Int(1) + Int(TestLength) + Int(3) + Text("12px"));
    CNdbFieldValue value;
    ASSERT_TRUE(read.GetField(TestLength, value));
    EXPECT_EQ(value.GetType(), NdbValueText);
    EXPECT_EQ(read.GetString(TestLength), "12px");

    EXPECT_FALSE(read.SetField(TestLength, CNdbFieldValue(u"13px")));
    EXPECT_TRUE(read.SetField(TestLength, CNdbFieldValue(13.0f, NdbUnitPx)));
    EXPECT_TRUE(read.GetString(TestLength).isEmpty());
}

// Refused stores leave the 10pt length in place. Id 500 takes only text, so an int is refused, and
// GetField on the absent id leaves the out-value untouched.
TEST(NdbFieldBase, RefusedStoreKeepsPreviousValue)
{
    CTestRecord record;
    ASSERT_TRUE(record.SetField(TestLength, CNdbFieldValue(10.0f, NdbUnitPt)));
    EXPECT_FALSE(record.SetField(TestLength, CNdbFieldValue(u"big")));
    EXPECT_FALSE(record.SetField(TestLength, CNdbFieldValue(NdbValueInt, 3)));
    CNdbFieldValue value;
    ASSERT_TRUE(record.GetField(TestLength, value));
    EXPECT_EQ(value.FormatLength(), "10pt");
    EXPECT_FALSE(record.SetField(500, CNdbFieldValue(NdbValueInt, 1)));
    EXPECT_FALSE(record.GetField(500, value));
    EXPECT_EQ(value.FormatLength(), "10pt");
}

// Absent ids give 0, the passed default or an empty string; removing one changes nothing.
TEST(NdbFieldBase, AbsentFieldsReadAsDefaults)
{
    CTestRecord record;
    EXPECT_EQ(record.GetInt(5), 0);
    EXPECT_EQ(record.GetInt(5, 7), 7);
    EXPECT_TRUE(record.GetBool(5, true));
    EXPECT_FALSE(record.GetBool(5, false));
    EXPECT_TRUE(record.GetString(5).isEmpty());
    record.RemoveField(5);
    EXPECT_TRUE(record.GetFields().empty());
}

// FieldRef skips the type check and creates a default int entry for an absent id, hence four
// fields. Getters read the payload whatever the type: GetInt of a text is 0, not the default 9,
// because the field exists.
TEST(NdbFieldBase, TypedGettersReadPayloadWhateverTheType)
{
    CTestRecord record;
    record.FieldRef(20) = CNdbFieldValue(NdbValueTextAlign, 2);
    record.FieldRef(21) = CNdbFieldValue(NdbValueBool, 1);
    record.SetField(22, CNdbFieldValue(u"text"));
    EXPECT_EQ(record.GetInt(20), 2);
    EXPECT_TRUE(record.GetString(20).isEmpty());
    EXPECT_TRUE(record.GetBool(21, false));
    EXPECT_EQ(record.GetInt(22, 9), 0);
    EXPECT_EQ(record.FieldRef(23).GetType(), NdbValueInt);
    EXPECT_EQ(record.GetFields().size(), 4u);
}

// SetNameValue and TryGetName use id 110.
TEST(NdbFieldBase, NameFieldIs110)
{
    CTestRecord record;
    EXPECT_TRUE(record.SetNameValue(CNdbFieldValue(u"Spring issue")));
    CNdbFieldValue name;
    ASSERT_TRUE(record.TryGetName(name));
    EXPECT_EQ(name.GetString(), "Spring issue");
    EXPECT_EQ(record.GetString(110), "Spring issue");
}

// The copy keeps "a" after the original changes. Assignment drops the target's own field 200, and
// self-assignment keeps the fields.
TEST(NdbFieldBase, CopiesAreDeepAndSelfAssignmentKeepsFields)
{
    CTestRecord record;
    record.SetField(100, CNdbFieldValue(u"a"));
    CTestRecord copy(record);
    record.SetField(100, CNdbFieldValue(u"b"));
    EXPECT_EQ(copy.GetString(100), "a");

    CTestRecord other;
    other.SetField(200, CNdbFieldValue(u"gone"));
    other = copy;
    EXPECT_EQ(other.GetFields().size(), 1u);
    EXPECT_EQ(other.GetString(100), "a");

    const CTestRecord& alias = other;
    other = alias;
    EXPECT_EQ(other.GetString(100), "a");
}

// Stores and removals in any order keep the fields sorted and every value with its id, through
// the array's growth, and a copy taken midway keeps what it had.
TEST(NdbFieldBase, StoresAndRemovalsInAnyOrderKeepEveryValueWithItsId)
{
    // Ids run from 2 to 98. Because 97 is prime and 7919 is not a multiple of it, each block of 97
    // steps visits every id once, e.g. step 0 gives 2 and step 1 gives 2 + 62 = 64. Every third
    // step removes, and step 200 snapshots both record and map.
    CTestRecord record;
    std::map<int, QString> expected;
    CTestRecord copy;
    std::map<int, QString> copied;
    for (int step = 0; step < 400; ++step)
    {
        const int id = 2 + (step * 7919) % 97;
        if (step % 3 == 2)
        {
            record.RemoveField(id);
            expected.erase(id);
        }
        else
        {
            const QString text = QStringLiteral("value %1").arg(step);
            ASSERT_TRUE(record.SetField(id, CNdbFieldValue(text)));
            expected[id] = text;
        }
        if (step == 200)
        {
            copy = record;
            copied = expected;
        }
    }
    const auto contents = [](const CTestRecord& held)
    {
        std::map<int, QString> fields;
        // Starts below the smallest id, 2, so the check demands strictly rising ids from the first
        // field on.
        int previous = 0;
        for (const auto& [id, value] : held.GetFields())
        {
            EXPECT_LT(previous, id);
            previous = id;
            fields[id] = value.GetString();
        }
        return fields;
    };
    EXPECT_EQ(contents(record), expected);
    EXPECT_EQ(contents(copy), copied);
}

// Every strict prefix of a valid archive must fail. So must a negative count, and a count of
// 0x7FFFFFFF followed by one entry.
TEST(NdbFieldBase, DamagedArchivesFailCleanly)
{
    CTestRecord record;
    record.SetField(100, CNdbFieldValue(u"Normal"));
    record.SetField(TestLength, CNdbFieldValue(1.0f, NdbUnitEm));
    const QByteArray bytes = NdbTest::WriteRoot(record);
    for (qsizetype size = 0; size < bytes.size(); ++size)
        Loaded(bytes.left(size), false);
    Loaded(Int(12) + Int(-1), false);
    Loaded(Int(12) + Int(0x7FFFFFFF) + Int(100) + Int(1) + Int(0), false);
}
