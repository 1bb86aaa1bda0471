/*
 * Tests the binary archive that saves and loads object graphs. The helpers build expected bytes by
 * hand: little-endian 32-bit integers, texts prefixed with their byte length, and object prefixes
 * of index, class index and, on a class's first use, key and name. They run each write or read
 * over an in-memory stream. The fixture resets the LiveObjects and SerializeCalls counters and
 * then checks that LiveObjects is back at zero after each test. That check means every failed load
 * must also free what it built. The groups check the exact byte layout, the graph's sharing and
 * numbering, the reader's refusal of bad input, and write failures when flushing.
 */
#include "ArchiveTestClasses.h"

#include "base/ArchiveValues.h"
#include "base/PSArchive.h"
#include "base/PSFactoryBase.h"
#include "base/PSStreamFile.h"
#include "base/PSStreamMemory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace ArchiveTest;

namespace
{
// Splits the value into four bytes, lowest first. For example, -2 becomes FE FF FF FF.
QByteArray Int(qint32 value)
{
    const auto bits = static_cast<quint32>(value);
    const char bytes[4] = {char(bits), char(bits >> 8), char(bits >> 16), char(bits >> 24)};
    return QByteArray(bytes, 4);
}

QByteArray Text(const QByteArray& bytes)
{
    // A text's prefix counts bytes, not characters, and no terminator follows.
    return Int(static_cast<qint32>(bytes.size())) + bytes;
}

// The bytes of one archive pass over a memory stream.
QByteArray Write(const std::function<void(CPSArchive&)>& write)
{
    CPSStreamMemory stream;
    stream.Open(CPSStreamMemory::ModeWrite);
    {
        // The archive lives in an inner scope so that it is destroyed, and hands over any buffered
        // bytes, before the buffer is read.
        CPSArchive archive(stream);
        write(archive);
        EXPECT_TRUE(archive.Flush());
    }
    return stream.GetBuffer();
}

QByteArray Save(CPSBase& root)
{
    return Write([&](CPSArchive& archive) { EXPECT_TRUE(ArchiveSerializeRoot(archive, root)); });
}

bool Load(const QByteArray& bytes, CPSBase& root)
{
    CPSStreamMemory stream;
    stream.SetBuffer(bytes);
    stream.Open(CPSStreamMemory::ModeRead);
    CPSArchive archive(stream);
    // Unlike Read, this returns the root serialization's own result, with no exception handler
    // around it.
    return ArchiveSerializeRoot(archive, root);
}

// Runs a read over the bytes; true when it read without failure.
bool Read(const QByteArray& bytes, const std::function<void(CPSArchive&)>& read)
{
    CPSStreamMemory stream;
    stream.SetBuffer(bytes);
    stream.Open(CPSStreamMemory::ModeRead);
    CPSArchive archive(stream);
    try
    {
        read(archive);
        return true;
    }
    catch (const CPSArchiveException&)
    {
        // A read failure shows up as a CPSArchiveException, which is turned into false here.
        return false;
    }
}

// The prefix of a new object: its index, its class index and, on first use, key and name.
QByteArray NewObject(int index, int classIndex, const QByteArray& firstName = {})
{
    QByteArray bytes = Int(index) + Int(classIndex);
    if (!firstName.isEmpty())
        bytes += Int(1) + Text(firstName);
    return bytes;
}

class ArchiveFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are shared across tests, so each test starts them at zero.
        LiveObjects = 0;
        SerializeCalls = 0;
    }
    void TearDown() override { EXPECT_EQ(LiveObjects, 0) << "objects leaked or deleted twice"; }
};

using ArchiveWriter = ArchiveFixture;
using ArchiveReader = ArchiveFixture;
using ArchiveGraph = ArchiveFixture;
} // namespace

TEST_F(ArchiveWriter, NullPointerAndEmptyTextAreFourZeroBytes)
{
    const QByteArray bytes = Write(
        [](CPSArchive& archive)
        {
            ArchiveWriteObject(archive, nullptr);
            ArchiveWriteString(archive, QString());
        });
    // A null object is written as index 0, and an empty text as length 0.
    EXPECT_EQ(bytes, QByteArray(8, '\0'));
}

TEST_F(ArchiveWriter, PrimitivesAreLittleEndian)
{
    const QByteArray bytes = Write(
        [](CPSArchive& archive)
        {
            ArchiveWriteInt(archive, -2);
            ArchiveWriteBool(archive, true);
            ArchiveWriteBool(archive, false);
            ArchiveWriteChar(archive, 'A');
            ArchiveWriteFloat(archive, 12.5f);
            ArchiveWritePair(archive, QPoint(3, -4));
            ArchiveWritePair(archive, QSize(640, 480));
            ArchiveWriteRect(archive, QRect(1, 2, 3, 4));
            ArchiveWriteStdString(archive, "CNdbUser");
        });
    // The bool and char values take one byte each. 0x41480000 is the IEEE single-precision bit
    // pattern of 12.5. The rectangle (1, 2, 3, 4) is written as left, top, left + width and top +
    // height, which gives 1, 2, 4, 6.
    EXPECT_EQ(bytes, Int(-2) + QByteArray("\x01\x00\x41", 3) + Int(0x41480000) + Int(3) + Int(-4) + Int(640) +
                         Int(480) + Int(1) + Int(2) + Int(4) + Int(6) + Text("CNdbUser"));
}

TEST_F(ArchiveReader, PrimitivesReadBack)
{
    // The bytes 07 and 00 are the two bools, and 1, 2, 4, 6 read back as QRect(1, 2, 3, 4).
    const QByteArray bytes = Int(-2) + QByteArray("\x07\x00", 2) + Int(0x41480000) + Int(3) + Int(-4) +
                             Int(1) + Int(2) + Int(4) + Int(6);
    qint32 number = 0;
    bool on = false, off = true;
    float real = 0;
    QPoint point;
    QRect rect;
    ASSERT_TRUE(Read(bytes,
                     [&](CPSArchive& archive)
                     {
                         ArchiveReadInt(archive, number);
                         ArchiveReadBool(archive, on);
                         ArchiveReadBool(archive, off);
                         ArchiveReadFloat(archive, real);
                         ArchiveReadPair(archive, point);
                         ArchiveReadRect(archive, rect);
                     }));
    EXPECT_EQ(number, -2);
    EXPECT_TRUE(on) << "any non-zero byte reads as true";
    EXPECT_FALSE(off);
    EXPECT_EQ(real, 12.5f);
    EXPECT_EQ(point, QPoint(3, -4));
    EXPECT_EQ(rect, QRect(1, 2, 3, 4));
}

TEST_F(ArchiveGraph, ExtremeRectangleEdgesReadBackUnchanged)
{
    // Left and top at INT_MIN with right and bottom at INT_MAX give a width that would overflow an
    // int. The reread rectangle must still write back to the same 16 bytes.
    const QByteArray bytes = Int(INT_MIN) + Int(INT_MAX) + Int(INT_MIN) + Int(INT_MAX);
    QRect rect;
    ASSERT_TRUE(Read(bytes, [&](CPSArchive& archive) { ArchiveReadRect(archive, rect); }));
    EXPECT_EQ(Write([&](CPSArchive& archive) { ArchiveWriteRect(archive, rect); }), bytes);
}

TEST_F(ArchiveWriter, TextsAreUtf8OrWindows1252ByTheFlag)
{
    const QString text = QString::fromUtf16(u"\u00E9\u20AC\u4E2D");
    const QByteArray utf8 = Write([&](CPSArchive& archive) { ArchiveWriteString(archive, text); });
    EXPECT_EQ(utf8, Text("\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"));
    const QByteArray ansi = Write(
        [&](CPSArchive& archive)
        {
            archive.SetUtf8(false);
            ArchiveWriteString(archive, text);
        });
    // In Windows-1252, é is E9 and € is 80. The Chinese character has no code in that set and
    // becomes "?".
    EXPECT_EQ(ansi, Text("\xE9\x80?"));
}

// Short and long texts take different ways to UTF-8; both write what QString::toUtf8 gives, lone
// surrogates included.
TEST_F(ArchiveWriter, EveryTextIsWrittenAsItsUtf8)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    // The long cases straddle 256 characters, with and without an unpaired surrogate at the end.
    const QString cases[] = {
        QString(),
        QStringLiteral("plain"),
        QString(high),
        QStringLiteral("ends in half a pair ") + high,
        QString(low) + QStringLiteral(" begins with the other half"),
        QStringLiteral("a pair ") + high + low + QStringLiteral(" and halves ") + low + high +
            QStringLiteral("x"),
        QString(256, QChar(0x4E2D)),
        QString(255, QChar(0x4E2D)) + high,
        QString(257, QChar(0x4E2D)),
        QString(300, QChar(u'a')) + high,
    };
    for (const QString& text : cases)
    {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(Write([&](CPSArchive& archive) { ArchiveWriteString(archive, text); }),
                  Text(text.toUtf8()));
    }
}

TEST_F(ArchiveGraph, TextWithNulIsWrittenWholeAndReadsBackCut)
{
    const QString text = QString::fromUtf16(u"ab\0cd", 5);
    const QByteArray bytes = Write([&](CPSArchive& archive) { ArchiveWriteString(archive, text); });
    // The NUL is written as an ordinary byte inside the five-byte text.
    EXPECT_EQ(bytes, Text(QByteArray("ab\0cd", 5)));
    QString read = "old";
    ASSERT_TRUE(Read(bytes, [&](CPSArchive& archive) { ArchiveReadString(archive, read); }));
    // On reading, the text stops at the NUL, and "old" is replaced, not appended to.
    EXPECT_EQ(read, "ab");
}

TEST_F(ArchiveGraph, SharedObjectIsStoredOnce)
{
    CTestNode root;
    root.value = 7;
    auto leaf = std::make_unique<CTestLeaf>("x");
    root.link = leaf.get();
    root.children.push_back(std::move(leaf));

    const QByteArray bytes = Save(root);
    // The layout is value 7, one child, the leaf written in full as object 1, and then the link as
    // a bare 1 that refers back to it.
    EXPECT_EQ(bytes, Int(7) + Int(1) + NewObject(1, 1, "CTestLeaf") + Text("x") + Int(1));

    CTestNode read;
    ASSERT_TRUE(Load(bytes, read));
    ASSERT_EQ(read.children.size(), 1u);
    // After loading, the link and the child are the same object, not two copies.
    EXPECT_EQ(read.link, read.children[0].get());
    EXPECT_EQ(read.link->text, "x");
}

// Each object keeps the number its last save gave it; a later save in another order must number
// afresh and still point at the right object.
TEST_F(ArchiveGraph, NumbersOfAnEarlierSaveDoNotPassForWritten)
{
    CTestNode root;
    root.children.push_back(std::make_unique<CTestLeaf>("a"));
    root.children.push_back(std::make_unique<CTestLeaf>("b"));
    root.link = dynamic_cast<CTestLeaf*>(root.children[1].get());
    // The link names the second child, object 2.
    EXPECT_EQ(Save(root), Int(0) + Int(2) + NewObject(1, 1, "CTestLeaf") + Text("a") + NewObject(2, 1) +
                              Text("b") + Int(2));

    std::swap(root.children[0], root.children[1]);
    root.link = dynamic_cast<CTestLeaf*>(root.children[1].get());
    // After the swap, "b" is written first and becomes object 1, and the link now refers to "a" as
    // 2. A number left over from the first save would point at the wrong leaf.
    EXPECT_EQ(Save(root), Int(0) + Int(2) + NewObject(1, 1, "CTestLeaf") + Text("b") + NewObject(2, 1) +
                              Text("a") + Int(2));
}

TEST_F(ArchiveGraph, ClassKeyAndNameAppearOncePerClass)
{
    CTestNode root;
    root.children.push_back(std::make_unique<CTestLeaf>("a"));
    root.children.push_back(std::make_unique<CTestNode>());
    root.children.push_back(std::make_unique<CTestLeaf>("b"));
    root.children.push_back(nullptr);

    // The node class is new when the inner node appears, so it gets class index 2 with its key and
    // name. The second leaf reuses class index 1, and the null child is a single 0.
    const QByteArray bytes = Save(root);
    // The inner node: value 0, no children, no link.
    EXPECT_EQ(bytes, Int(0) + Int(4) + NewObject(1, 1, "CTestLeaf") + Text("a") +
                         NewObject(2, 2, "CTestNode") + Int(0) + Int(0) + Int(0) + NewObject(3, 1) +
                         Text("b") + Int(0) + Int(0));

    CTestNode read;
    ASSERT_TRUE(Load(bytes, read));
    ASSERT_EQ(read.children.size(), 4u);
    EXPECT_EQ(dynamic_cast<CTestLeaf&>(*read.children[2]).text, "b");
    EXPECT_NE(dynamic_cast<CTestNode*>(read.children[1].get()), nullptr);
    EXPECT_EQ(read.children[3], nullptr);
}

TEST_F(ArchiveReader, AnyUnknownClassIndexIntroducesANewClass)
{
    // With one class known, index 2 (C+1) and every index outside 1..C are followed by key and
    // name; index 1 is the known class.
    for (qint32 classIndex : {2, 0, -1, 99})
    {
        SCOPED_TRACE(classIndex);
        // The second object claims index 2 and carries the varying class index followed by key and
        // name. The third object uses class index 1 and must still resolve to the leaf class.
        const QByteArray bytes = Int(0) + Int(3) + NewObject(1, 1, "CTestLeaf") + Text("a") + Int(2) +
                                 Int(classIndex) + Int(1) + Text("CTestNode") + Int(0) + Int(0) + Int(0) +
                                 NewObject(3, 1) + Text("c") + Int(0);
        CTestNode read;
        ASSERT_TRUE(Load(bytes, read));
        ASSERT_EQ(read.children.size(), 3u);
        EXPECT_NE(dynamic_cast<CTestNode*>(read.children[1].get()), nullptr);
        EXPECT_EQ(dynamic_cast<CTestLeaf&>(*read.children[2]).text, "c");
    }
}

TEST_F(ArchiveReader, NewObjectTakesTheNextIndexWhateverTheFileSays)
{
    // The first object claims index 40; it is still object 1, so the link's 1 finds it.
    const QByteArray bytes = Int(0) + Int(1) + NewObject(40, 1, "CTestLeaf") + Text("a") + Int(1);
    CTestNode read;
    ASSERT_TRUE(Load(bytes, read));
    EXPECT_EQ(read.link, read.children[0].get());
}

TEST_F(ArchiveReader, ArchiveWithoutHeaderStartsAtVersion256AndUtf8)
{
    CPSStreamMemory stream;
    CPSArchive archive(stream);
    // A fresh archive with no header read reports version 256 and UTF-8 texts.
    EXPECT_EQ(archive.GetVersion(), 256);
    EXPECT_TRUE(archive.IsUtf8());
    // 513794 equals 2007 * 256 + 2.
    EXPECT_EQ(CPSArchive::MakeVersion(2007, 2), 513794);
}

TEST_F(ArchiveWriter, HeaderRoundTrip)
{
    const QByteArray bytes =
        Write([](CPSArchive& archive)
              { EXPECT_TRUE(ArchiveWriteHeader(archive, true, "KVN", 2007, 2, "Kelvora", 3, 1)); });
    // The first five bytes are the archive's magic value and the UTF-8 flag byte 1. After them
    // come the tag, the format version, the creator and the creator's version.
    EXPECT_EQ(bytes, QByteArray("\x53\x50\x51\x5A\x01", 5) + Text("KVN") + Int(2007) + Int(2) +
                         Text("Kelvora") + Int(3) + Int(1));

    bool utf8 = false;
    QString tag, creator;
    int major = 0, minor = 0, creatorMajor = 0, creatorMinor = 0;
    ASSERT_TRUE(Read(bytes,
                     [&](CPSArchive& archive) {
                         EXPECT_TRUE(ArchiveReadHeader(archive, utf8, tag, major, minor, creator,
                                                       creatorMajor, creatorMinor));
                     }));
    EXPECT_TRUE(utf8);
    EXPECT_EQ(tag, "KVN");
    EXPECT_EQ(creator, "Kelvora");
    EXPECT_EQ(std::tie(major, minor, creatorMajor, creatorMinor), std::make_tuple(2007, 2, 3, 1));
}

TEST_F(ArchiveReader, HeaderFlagZeroReadsEveryTextInWindows1252)
{
    // The flag covers the header's own tag and creator and every later text.
    const QByteArray bytes = Int(ArchiveMagic) + QByteArray(1, '\0') + Text("K\x80N") + Int(2007) + Int(2) +
                             Text("Caf\xE9") + Int(1) + Int(0) + Text("\x93quoted\x94");
    bool utf8 = true;
    QString tag, creator, later;
    int major = 0, minor = 0, creatorMajor = 0, creatorMinor = 0;
    ASSERT_TRUE(Read(bytes,
                     [&](CPSArchive& archive)
                     {
                         ASSERT_TRUE(ArchiveReadHeader(archive, utf8, tag, major, minor, creator,
                                                       creatorMajor, creatorMinor));
                         ArchiveReadString(archive, later);
                     }));
    EXPECT_FALSE(utf8);
    EXPECT_EQ(tag, QString::fromUtf16(u"K\u20ACN"));
    EXPECT_EQ(creator, QString::fromUtf16(u"Caf\u00E9"));
    EXPECT_EQ(later, QString::fromUtf16(u"\u201Cquoted\u201D"));
}

TEST_F(ArchiveReader, HeaderFailsOnWrongMagicOrShortData)
{
    const QByteArray good = Int(ArchiveMagic) + QByteArray(1, '\1') + Text("KVN") + Int(2007) + Int(2) +
                            Text("Kelvora") + Int(1) + Int(0);
    QByteArray wrongMagic = good;
    // This changes the last magic byte, so only that comparison can fail.
    wrongMagic[3] = 'z';
    // The inputs are a wrong magic, data one byte short, data cut inside the tag's length, and no
    // bytes at all.
    for (const QByteArray& bytes : {wrongMagic, good.left(good.size() - 1), good.left(6), QByteArray()})
    {
        bool utf8;
        QString tag, creator;
        int major, minor, creatorMajor, creatorMinor;
        Read(bytes,
             [&](CPSArchive& archive) {
                 EXPECT_FALSE(ArchiveReadHeader(archive, utf8, tag, major, minor, creator, creatorMajor,
                                                creatorMinor));
             });
    }
}

TEST_F(ArchiveGraph, ArchiveLargerThanTheBufferCrossesRefillsBothWays)
{
    // Texts of odd lengths put values across every 8192-byte boundary.
    CTestNode root;
    // Text lengths from 1 to 97, plus one text of 20000 characters, give over three buffers of
    // data. The values therefore land across many refill points, both when writing and when
    // reading.
    for (int i = 0; i < 300; ++i)
        root.children.push_back(std::make_unique<CTestLeaf>(QString(i % 97 + 1, QChar(u'a' + i % 26))));
    root.children.push_back(std::make_unique<CTestLeaf>(QString(20000, u'z')));
    const QByteArray bytes = Save(root);
    ASSERT_GT(bytes.size(), 3 * CPSArchive::BufferCapacity);

    CTestNode read;
    ASSERT_TRUE(Load(bytes, read));
    ASSERT_EQ(read.children.size(), root.children.size());
    for (size_t i = 0; i < root.children.size(); ++i)
        EXPECT_EQ(dynamic_cast<CTestLeaf&>(*read.children[i]).text,
                  dynamic_cast<CTestLeaf&>(*root.children[i]).text);
    // Saving the loaded graph must reproduce the original bytes exactly.
    EXPECT_EQ(Save(read), bytes);
}

TEST_F(ArchiveReader, EveryTruncationFailsTheLoadAndLeavesNothingBehind)
{
    CTestNode root;
    root.value = 5;
    auto inner = std::make_unique<CTestNode>();
    inner->children.push_back(std::make_unique<CTestLeaf>("deep"));
    inner->link = dynamic_cast<CTestLeaf*>(inner->children[0].get());
    root.children.push_back(std::move(inner));
    root.children.push_back(std::make_unique<CTestLeaf>("second"));
    root.link = dynamic_cast<CTestLeaf*>(root.children[1].get());
    const QByteArray bytes = Save(root);

    // Every prefix of the saved bytes, including the empty one, must fail to load. The fixture's
    // teardown then proves that each partly built graph was freed.
    for (qsizetype size = 0; size < bytes.size(); ++size)
    {
        auto read = std::make_unique<CTestNode>();
        EXPECT_FALSE(Load(bytes.left(size), *read)) << size;
    }
    auto read = std::make_unique<CTestNode>();
    EXPECT_TRUE(Load(bytes, *read));
}

TEST_F(ArchiveReader, CountsBeyondTheDataFailBeforeAllocating)
{
    // 100 bytes of padding follow each count. So 104 is just past the data, 0x7FFFFFFF is far past
    // it, and -1 is negative.
    const QByteArray pad(100, 'x');
    struct Case
    {
        const char* what;
        std::function<void(CPSArchive&)> read;
    };
    QString text;
    std::string name;
    std::vector<std::unique_ptr<CPSBase>> objects;
    std::map<QString, std::unique_ptr<CTestLeaf>> map;
    const Case cases[] = {
        {"text", [&](CPSArchive& archive) { ArchiveReadString(archive, text); }},
        {"narrow", [&](CPSArchive& archive) { ArchiveReadStdString(archive, name); }},
        {"vector", [&](CPSArchive& archive) { ArchiveReadObjectVector(archive, objects); }},
        {"map", [&](CPSArchive& archive) { ArchiveReadObjectMap(archive, map); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Read(Int(0x7FFFFFFF) + pad, c.read));
        EXPECT_FALSE(Read(Int(-1) + pad, c.read));
        EXPECT_FALSE(Read(Int(104) + pad, c.read));
    }
}

TEST_F(ArchiveReader, TextCountBeyondTheDataFailsOnAStreamThatCannotTellItsSize)
{
    class CUnsizedStream : public CPSStreamMemory
    {
    public:
        // -1 means the stream cannot tell how much remains, so the size check before allocating
        // cannot use it.
        qint64 BytesLeft() override { return -1; }
    };
    CUnsizedStream stream;
    stream.SetBuffer(Int(0x7FFFFFFF) + QByteArray(100, 'x'));
    stream.Open(CPSStreamMemory::ModeRead);
    CPSArchive archive(stream);
    QString text;
    // Without a known size, the oversized count must still end in an exception rather than a huge
    // allocation.
    EXPECT_THROW(ArchiveReadString(archive, text), CPSArchiveException);
}

TEST_F(ArchiveReader, UnknownClassFailsWithoutCreatingAnything)
{
    // A name that differs only in case, or stops one letter short, does not match a registered
    // class.
    for (const QByteArray& name :
         {QByteArray("CTestMissing"), QByteArray("ctestleaf"), QByteArray("CTestLea")})
    {
        SCOPED_TRACE(name.constData());
        CTestNode read;
        EXPECT_FALSE(Load(Int(0) + Int(1) + NewObject(1, 1, name) + Text("a") + Int(0), read));
    }
    // The right name under another key is another class too.
    CTestNode read;
    EXPECT_FALSE(
        Load(Int(0) + Int(1) + Int(1) + Int(1) + Int(2) + Text("CTestLeaf") + Text("a") + Int(0), read));
    // One call per load, from the root, shows that no object was created for any of the four
    // refused classes.
    EXPECT_EQ(SerializeCalls, 4);
}

TEST(ArchiveRegistry, CreatesByExactKeyAndName)
{
    std::unique_ptr<CPSBase> leaf(CreatePersistentObject(1, "CTestLeaf"));
    ASSERT_NE(dynamic_cast<CTestLeaf*>(leaf.get()), nullptr);
    EXPECT_EQ(leaf->GetClassKey(), 1);
    EXPECT_EQ(leaf->GetClassName(), "CTestLeaf");
    EXPECT_EQ(CreatePersistentObject(1, "CTestLeaf "), nullptr);
    EXPECT_EQ(CreatePersistentObject(1, std::string("CTestLeaf\0", 10)), nullptr);
    // Only the exact key 1 with the exact name creates a leaf. A trailing space, a trailing NUL
    // inside the string, or key 0 all give null.
    EXPECT_EQ(CreatePersistentObject(0, "CTestLeaf"), nullptr);
}

TEST_F(ArchiveReader, ObjectOfAnotherClassFailsBeforeItsSerializeRuns)
{
    // A directory holds only leaves; a node in its map is refused.
    const QByteArray bytes =
        Int(1) + Text("k") + NewObject(1, 1, "CTestNode") + Int(0) + Int(0) + Int(0) + Int(0);
    CTestDirectory read;
    EXPECT_FALSE(Load(bytes, read));
    EXPECT_EQ(SerializeCalls, 1) << "only the root ran";
    EXPECT_TRUE(read.leaves.empty());
}

TEST_F(ArchiveReader, BackReferenceIntoAnOwningSlotFails)
{
    // A leaf owned twice, and a node that owns itself: both would be deleted twice.
    const QByteArray ownedTwice =
        Int(0) + Int(2) + NewObject(1, 1, "CTestLeaf") + Text("a") + Int(1) + Int(0);
    const QByteArray ownsItself =
        Int(0) + Int(1) + NewObject(1, 1, "CTestNode") + Int(0) + Int(1) + Int(1) + Int(0) + Int(0);
    for (const QByteArray& bytes : {ownedTwice, ownsItself})
    {
        auto read = std::make_unique<CTestNode>();
        EXPECT_FALSE(Load(bytes, *read));
    }
}

TEST_F(ArchiveReader, ReferenceMustNameAnObjectAlreadyRead)
{
    struct Case
    {
        const char* what;
        QByteArray link;
    };
    const Case cases[] = {
        {"a new object", NewObject(2, 1) + Text("b")},
        {"an index past the table", Int(2)},
        {"a negative index", Int(-1)},
        {"an object of another class", Int(1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // For the last case, the only child is a node, so the link's 1 points at an object that is
        // not a leaf.
        const QByteArray child = std::string_view(c.what) == "an object of another class"
                                     ? NewObject(1, 1, "CTestNode") + Int(0) + Int(0) + Int(0)
                                     : NewObject(1, 1, "CTestLeaf") + Text("a");
        auto read = std::make_unique<CTestNode>();
        // The layout is root value 0, one child, that child, and then the link under test.
        EXPECT_FALSE(Load(Int(0) + Int(1) + child + c.link, *read));
    }
}

TEST_F(ArchiveReader, DuplicateMapKeyKeepsTheFirstEntry)
{
    // There are three entries: "a" as first, "a" again as second, and "b" as a null pointer.
    const QByteArray entries = Int(3) + Text("a") + NewObject(1, 1, "CTestLeaf") + Text("first") + Text("a") +
                               NewObject(2, 1) + Text("second") + Text("b") + Int(0);
    {
        CTestDirectory read;
        // The trailing 1 refers to the kept object. The map holds "a" and "b", with the second "a"
        // dropped.
        ASSERT_TRUE(Load(entries + Int(1), read));
        ASSERT_EQ(read.leaves.size(), 2u);
        EXPECT_EQ(read.leaves.at("a")->text, "first");
        EXPECT_EQ(read.leaves.at("b"), nullptr);
        EXPECT_EQ(read.link, read.leaves.at("a").get());
    }
    // The dropped object is gone: a reference to it fails instead of dangling.
    CTestDirectory read;
    // A trailing 2 refers to the dropped duplicate. The reference fails, and the fixture confirms
    // that the dropped object was freed.
    EXPECT_FALSE(Load(entries + Int(2), read));
}

// Leaves read into a container's own storage, then a reference to the first of them.
TEST_F(ArchiveReader, InPlaceObjectsAreOfExactlyTheClassAndJoinTheObjectTable)
{
    struct Case
    {
        const char* what;
        QByteArray objects;
        bool loads;
        std::vector<QString> texts;
    };
    const QByteArray leaf = NewObject(1, 1, "CTestLeaf") + Text("a");
    const Case cases[] = {
        {"leaves and a null pointer", leaf + Int(0) + NewObject(2, 1) + Text("b"), true, {"a", "b"}},
        {"a node after a leaf", leaf + NewObject(2, 2, "CTestNode") + Int(0) + Int(0) + Int(0), false, {"a"}},
        {"a node first", NewObject(1, 1, "CTestNode") + Int(0) + Int(0) + Int(0), false, {}},
        {"a leaf owned twice", leaf + Int(1), false, {"a"}},
        {"a class no one registered", NewObject(1, 1, "CTestGone"), false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SerializeCalls = 0;
        // A deque keeps the addresses of its elements when it grows at the end. So the reader can
        // record earlier elements as it appends new ones, and the final reference can point at the
        // first.
        std::deque<CTestLeaf> leaves;
        CTestLeaf* first = nullptr;
        const bool loaded =
            Read(c.objects + Int(1),
                 [&](CPSArchive& archive)
                 {
                     ArchiveDetail::CInPlaceObjectReader<CTestLeaf> reader;
                     // The last four bytes are left for the reference that follows the objects.
                     while (archive.BytesLeft() > 4)
                         reader.Read(archive, [&]() -> CTestLeaf& { return leaves.emplace_back(); });
                     ArchiveReadObjectReference(archive, first);
                 });
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(SerializeCalls, int(c.texts.size())) << "nothing runs on an object of another class";
        std::vector<QString> texts;
        for (const CTestLeaf& read : leaves)
            texts.push_back(read.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(first, c.loads ? &leaves.front() : nullptr);
    }
}

TEST_F(ArchiveReader, RawPointerContainersFillAndDropDuplicates)
{
    // The map's second "a" is dropped. Then the vector's count of 2 is followed by a new leaf and
    // a null pointer.
    const QByteArray bytes = Int(2) + Text("a") + NewObject(1, 1, "CTestLeaf") + Text("first") + Text("a") +
                             NewObject(2, 1) + Text("second") + Int(2) + NewObject(3, 1) + Text("v") + Int(0);
    std::map<QString, CTestLeaf*> map;
    // The vector starts with three elements, and after reading it holds exactly the two that were
    // read.
    std::vector<CTestLeaf*> vector{nullptr, nullptr, nullptr};
    ASSERT_TRUE(Read(bytes,
                     [&](CPSArchive& archive)
                     {
                         ArchiveReadObjectMap(archive, map);
                         ArchiveReadObjectVector(archive, vector);
                     }));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map["a"]->text, "first");
    ASSERT_EQ(vector.size(), 2u);
    EXPECT_EQ(vector[0]->text, "v");
    EXPECT_EQ(vector[1], nullptr);
    // Raw-pointer containers own nothing, so the test frees the leaves itself and the live count
    // returns to zero.
    delete map["a"];
    delete vector[0];
}

TEST_F(ArchiveReader, NestingDeeperThanTheLimitFails)
{
    const auto nested = [](int depth)
    {
        // Each level is a node with value 0, one child and a new node inside it. The innermost
        // node has value 0, no children and no link, and each enclosing node then ends with a null
        // link.
        QByteArray bytes = Int(0) + Int(1) + NewObject(1, 1, "CTestNode");
        for (int i = 2; i <= depth; ++i)
            bytes += Int(0) + Int(1) + NewObject(i, 1);
        bytes += Int(0) + Int(0) + Int(0);
        for (int i = 1; i < depth; ++i)
            bytes += Int(0);
        return bytes + Int(0);
    };
    CTestNode shallow;
    // Nesting exactly as deep as the limit loads, and one level more is refused.
    EXPECT_TRUE(Load(nested(CPSArchive::MaxObjectDepth), shallow));
    CTestNode deep;
    EXPECT_FALSE(Load(nested(CPSArchive::MaxObjectDepth + 1), deep));
}

TEST_F(ArchiveReader, NothingIsReadAfterAFailure)
{
    CPSStreamMemory stream;
    // The count -1 makes the text read fail, and five more bytes follow that could still be read
    // as an integer.
    stream.SetBuffer(Int(-1) + Int(5));
    stream.Open(CPSStreamMemory::ModeRead);
    CPSArchive archive(stream);
    QString text;
    EXPECT_THROW(ArchiveReadString(archive, text), CPSArchiveException);
    qint32 value = 0;
    EXPECT_THROW(ArchiveReadInt(archive, value), CPSArchiveException);
    // After the first failure, the archive stays failed: the integer read also throws and leaves
    // the value untouched.
    EXPECT_EQ(value, 0);
}

TEST(ArchiveFlush, StreamThatRefusesBytesMakesTheClosingFlushFail)
{
    // A stream that takes at most 10000 bytes in all, the rest of a block refused.
    class CLimitedStream : public CPSStreamMemory
    {
    public:
        qint64 Write(const void* bytes, qint64 count) override
        {
            // Each write is cut so the stream's total never passes 10000 bytes, and the caller
            // learns of the cut from the smaller return value.
            const qint64 taken = std::min<qint64>(count, 10000 - GetBuffer().size());
            return CPSStreamMemory::Write(bytes, taken);
        }
    };
    CLimitedStream stream;
    stream.Open(CPSStreamMemory::ModeWrite);
    QByteArray expected;
    {
        CPSArchive archive(stream);
        // 5000 integers are 20000 bytes, twice what the stream will take.
        for (qint32 i = 0; i < 5000; ++i)
        {
            ArchiveWriteInt(archive, i);
            expected += Int(i);
        }
        EXPECT_FALSE(archive.Flush());
        EXPECT_TRUE(archive.HasWriteFailed());
        // Once a write has failed, writing a header also reports failure.
        EXPECT_FALSE(ArchiveWriteHeader(archive, true, "KVN", 1, 0, "Kelvora", 1, 0));
    }
    // What the stream took is an exact prefix: no block was handed over twice.
    EXPECT_EQ(stream.GetBuffer(), expected.left(10000));
}

TEST(ArchiveFlush, FileWithoutRoomMakesTheClosingFlushFail)
{
    // A full disk: the file opens but no byte written to it is kept. The save must learn that
    // from the archive's Flush, before it renames the file over the old document.
    CPSStreamFile stream;
    // Writes to /dev/full fail because the device reports no space left. Only the final flush sees
    // the failure, since the header alone stays in the buffer.
    ASSERT_TRUE(stream.Open(QStringLiteral("/dev/full"), false, false));
    CPSArchive archive(stream);
    ASSERT_TRUE(ArchiveWriteHeader(archive, true, "KVN", 2007, 2, "Kelvora", 1, 0));
    EXPECT_FALSE(archive.Flush());
}

TEST(ArchiveFlush, DestructorHandsOverBufferedBytes)
{
    CPSStreamMemory stream;
    stream.Open(CPSStreamMemory::ModeWrite);
    {
        CPSArchive archive(stream);
        ArchiveWriteInt(archive, 42);
    }
    // Without an explicit Flush, the destructor still hands the four buffered bytes to the stream.
    EXPECT_EQ(stream.GetBuffer(), Int(42));
}

TEST_F(ArchiveGraph, DocumentSavedToAFileLoadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("letter.kvnl");
    CTestNode root;
    root.value = 2007;
    for (int i = 0; i < 2000; ++i)
        root.children.push_back(std::make_unique<CTestLeaf>(QString::number(i)));
    {
        CPSStreamFile stream;
        ASSERT_TRUE(stream.Open(path, false, false));
        CPSArchive archive(stream);
        ASSERT_TRUE(ArchiveWriteHeader(archive, true, "KVN", 2007, 2, "Kelvora", 1, 0));
        // The version is set after the header is written, as a save would set it from the header's
        // 2007.2.
        archive.SetVersion(CPSArchive::MakeVersion(2007, 2));
        ASSERT_TRUE(ArchiveSerializeRoot(archive, root));
        ASSERT_TRUE(archive.Flush());
    }
    CPSStreamFile stream;
    ASSERT_TRUE(stream.Open(path, true, false));
    // The 2000 leaves make the file larger than one buffer, so loading must refill from the file.
    ASSERT_GT(stream.BytesLeft(), CPSArchive::BufferCapacity);
    CPSArchive archive(stream);
    bool utf8 = false;
    QString tag, creator;
    int major = 0, minor = 0, creatorMajor = 0, creatorMinor = 0;
    ASSERT_TRUE(ArchiveReadHeader(archive, utf8, tag, major, minor, creator, creatorMajor, creatorMinor));
    EXPECT_EQ(tag, "KVN");
    CTestNode read;
    ASSERT_TRUE(ArchiveSerializeRoot(archive, read));
    EXPECT_EQ(read.value, 2007);
    ASSERT_EQ(read.children.size(), 2000u);
    EXPECT_EQ(dynamic_cast<CTestLeaf&>(*read.children[1999]).text, "1999");
}
