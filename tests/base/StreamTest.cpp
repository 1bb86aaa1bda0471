/*
 * Exercises the two stream kinds, CPSStreamFile over files on disk and CPSStreamMemory over a byte
 * buffer, through the calls they share: Open, ReadByte/Read, WriteByte/Write, Seek, Tell,
 * BytesLeft, IsEof, Flush and Close. A file stream opened for reading refuses writes, and one
 * opened for writing refuses reads. A closed file stream refuses everything, and only regular
 * files or links to them open for reading. The memory stream keeps its bytes on Close, empties
 * them when opened for writing, and clamps Seek to the buffer.
 */
#include "base/PSStreamFile.h"
#include "base/PSStreamMemory.h"
#include "support/GuardedFifo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
class StreamFile : public testing::Test
{
protected:
    // Reads the whole file back. A missing file yields the "<missing>" marker, so a comparison
    // fails visibly instead of matching empty content.
    QByteArray Contents() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // ASSERT_TRUE in a void helper leaves only this helper, so the calling test carries on after a
    // failed open.
    void Put(const QByteArray& bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // dir must stay declared before path, since path is built from it during member
    // initialisation.
    QTemporaryDir dir;
    // A name outside ASCII, as a user's document may have.
    const QString path{dir.filePath(QString::fromUtf16(u"Newsletter \u00E9t\u00E9.kvnl"))};
};
} // namespace

TEST_F(StreamFile, ReadStreamRefusesWritingAndWriteStreamRefusesReading)
{
    Put("abc");
    CPSStreamFile reader;
    ASSERT_TRUE(reader.Open(path, true, false));
    EXPECT_TRUE(reader.IsReading());
    EXPECT_FALSE(reader.WriteByte('x'));
    EXPECT_EQ(reader.Write("xy", 2), 0);
    // Flush on a read stream fails as well, not only the writes.
    EXPECT_FALSE(reader.Flush());

    CPSStreamFile writer;
    // The second argument selects reading and the third appending; false, false creates a fresh
    // file for writing.
    ASSERT_TRUE(writer.Open(path + ".new", false, false));
    EXPECT_FALSE(writer.IsReading());
    quint8 byte = 0;
    char block[4];
    EXPECT_FALSE(writer.ReadByte(byte));
    EXPECT_EQ(writer.Read(block, 4), 0);
    EXPECT_EQ(writer.BytesLeft(), 0);
}

TEST_F(StreamFile, ClosedStreamRefusesEverything)
{
    CPSStreamFile stream;
    // A stream that was never opened reports reading, gives Tell 0 and refuses Seek, and a failed
    // Open leaves it closed.
    EXPECT_TRUE(stream.IsReading()) << "a new file stream reads";
    EXPECT_FALSE(stream.IsOpen());
    quint8 byte = 0;
    EXPECT_FALSE(stream.WriteByte('x'));
    EXPECT_FALSE(stream.ReadByte(byte));
    EXPECT_FALSE(stream.Flush());
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_FALSE(stream.Seek(0));
    EXPECT_FALSE(stream.Open(dir.filePath("missing"), true, false));
    EXPECT_FALSE(stream.IsOpen());
}

// Only a regular file opens for reading: a FIFO with nobody at its other end, a device or a folder
// named like a document is refused at once, and a link to a file is followed.
TEST_F(StreamFile, OnlyARegularFileOpensForReading)
{
    Put("abc");
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.kvnl")));
    GuardedFifo fifo(dir.filePath("pipe.kvnl"));
    ASSERT_TRUE(fifo.IsMade());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.kvnl"));
    const struct
    {
        QString path;
        bool opens;
    } cases[] = {
        {path, true},
        {dir.filePath("link.kvnl"), true},
        {dir.filePath("pipe.kvnl"), false},
        {dir.filePath("folder.kvnl"), false},
        {QStringLiteral("/dev/zero"), false},
    };
    for (const auto& entry : cases)
    {
        CPSStreamFile stream;
        // Each path gets a fresh stream, so one refusal cannot leave state behind for the next.
        EXPECT_EQ(stream.Open(entry.path, true, false), entry.opens) << entry.path.toStdString();
        EXPECT_EQ(stream.IsOpen(), entry.opens);
    }
    EXPECT_FALSE(fifo.WaitedOn()) << "the FIFO held the open up";
}

TEST_F(StreamFile, AppendKeepsAndWriteTruncates)
{
    Put("old");
    {
        // Each stream sits in its own block, so its destructor closes the file before Contents
        // reads it.
        CPSStreamFile stream;
        ASSERT_TRUE(stream.Open(path, false, true));
        EXPECT_EQ(stream.Write("+new", 4), 4);
    }
    EXPECT_EQ(Contents(), "old+new");
    {
        CPSStreamFile stream;
        ASSERT_TRUE(stream.Open(path, false, false));
        EXPECT_TRUE(stream.WriteByte('x'));
        // The second Open fails on the already open stream and leaves the writer's file alone. The
        // result is therefore the single 'x' that replaced "old+new".
        EXPECT_FALSE(stream.Open(path, true, false)) << "a stream is opened once";
    }
    EXPECT_EQ(Contents(), "x");
}

TEST_F(StreamFile, ReadsSeeksAndReportsTheEnd)
{
    Put("0123456789");
    CPSStreamFile stream;
    ASSERT_TRUE(stream.Open(path, true, false));
    EXPECT_EQ(stream.BytesLeft(), 10);
    char block[16] = {};
    EXPECT_EQ(stream.Read(block, 4), 4);
    EXPECT_EQ(QByteArray(block, 4), "0123");
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_EQ(stream.BytesLeft(), 6);
    ASSERT_TRUE(stream.Seek(8));
    quint8 byte = 0;
    EXPECT_TRUE(stream.ReadByte(byte));
    EXPECT_EQ(byte, '8');
    // After '8' is read, one byte remains, so no end is reported yet. Only the Read that comes up
    // short at position 9 sets it.
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.Read(block, 16), 1);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_FALSE(stream.ReadByte(byte));
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
}

TEST(StreamMemory, NewStreamIsClosedEmptyAndReading)
{
    CPSStreamMemory stream;
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_TRUE(stream.IsReading());
    EXPECT_TRUE(stream.GetBuffer().isEmpty());
}

TEST(StreamMemory, WrittenBytesReadBackAfterOpenForReading)
{
    CPSStreamMemory stream;
    ASSERT_TRUE(stream.Open(CPSStreamMemory::ModeWrite));
    EXPECT_FALSE(stream.IsReading());
    EXPECT_TRUE(stream.WriteByte('a'));
    EXPECT_EQ(stream.Write("bcde", 4), 4);
    // A zero-length write succeeds and returns 0.
    EXPECT_EQ(stream.Write("", 0), 0);
    EXPECT_TRUE(stream.Flush());
    stream.Close();
    EXPECT_EQ(stream.GetBuffer(), "abcde") << "closing keeps the bytes";

    ASSERT_TRUE(stream.Open(CPSStreamMemory::ModeRead));
    EXPECT_TRUE(stream.IsReading());
    char block[8] = {};
    EXPECT_EQ(stream.Read(block, 3), 3);
    EXPECT_EQ(stream.Tell(), 3);
    EXPECT_EQ(stream.BytesLeft(), 2);
    EXPECT_EQ(stream.Read(block, 8), 2) << "only what is left";
    EXPECT_EQ(QByteArray(block, 2), "de");
    quint8 byte = 0;
    EXPECT_FALSE(stream.ReadByte(byte));
    EXPECT_EQ(stream.Read(block, 8), 0);
    // A negative count reads nothing and returns 0.
    EXPECT_EQ(stream.Read(block, -1), 0);

    ASSERT_TRUE(stream.Open(CPSStreamMemory::ModeWrite));
    EXPECT_TRUE(stream.GetBuffer().isEmpty()) << "writing starts empty";
}

TEST(StreamMemory, SeekIsClampedToTheBytes)
{
    CPSStreamMemory stream;
    stream.SetBuffer("abcdef");
    stream.Open(CPSStreamMemory::ModeRead);
    // Seek clamps instead of failing: -5 lands on 0 and 100 on the end of the six bytes, and both
    // report success.
    EXPECT_TRUE(stream.Seek(-5));
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_TRUE(stream.Seek(100));
    EXPECT_EQ(stream.Tell(), 6);
    EXPECT_TRUE(stream.Seek(2));
    stream.SetBuffer("xyz123");
    EXPECT_EQ(stream.Tell(), 2) << "replacing the bytes keeps the position";
    quint8 byte = 0;
    EXPECT_TRUE(stream.ReadByte(byte));
    EXPECT_EQ(byte, 'z');
}

TEST(StreamMemory, BytesShorterThanThePositionLeaveNothingToRead)
{
    // A negative count would read as "size unknown" and lift the bound on what an archive may
    // allocate for a stored count.
    CPSStreamMemory stream;
    stream.SetBuffer("abcdef");
    stream.Open(CPSStreamMemory::ModeRead);
    stream.Seek(5);
    // Position 5 now lies past the two bytes, so BytesLeft must report 0 rather than 2 − 5 = −3.
    stream.SetBuffer("ab");
    EXPECT_EQ(stream.BytesLeft(), 0);
    quint8 byte = 0;
    EXPECT_FALSE(stream.ReadByte(byte));
}
