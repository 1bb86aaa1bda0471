#include "platform/core/FileKind.h"

#include "support/GuardedFifo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// What stands at a path where the program keeps a file of its own: only this account's regular
// file is opened, a FIFO does not hold the open up, and what stands there instead is said in the
// same words by the open and by the look at the path.
TEST(FileKind, OwnFileIsOpenedAndAnythingElseIsNamed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("file"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString link = folder.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString subfolder = folder.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(subfolder));
    const QString fifo = folder.filePath(QStringLiteral("fifo"));
    const GuardedFifo guarded(fifo);
    ASSERT_TRUE(guarded.IsMade());

    const struct
    {
        QString path;
        FileKind kind;
    } cases[] = {
        {file, FileKind::Regular},
        {link, FileKind::Link},
        {subfolder, FileKind::Folder},
        {fifo, FileKind::Fifo},
        {folder.filePath(QStringLiteral("missing")), FileKind::Missing},
    };
    for (const auto& c : cases)
    {
        FileKind found = FileKind::Unreadable;
        const int fd = OpenOwnRegularFile(c.path, O_RDONLY, &found);
        EXPECT_EQ(found, c.kind) << c.path.toStdString();
        EXPECT_EQ(fd >= 0, c.kind == FileKind::Regular) << c.path.toStdString();
        if (fd >= 0)
            ::close(fd);
        const bool foreign = c.kind != FileKind::Regular && c.kind != FileKind::Missing;
        EXPECT_EQ(OwnFileKindAt(c.path), c.kind) << c.path.toStdString();
        EXPECT_EQ(IsForeignFile(c.path), foreign) << c.path.toStdString();
        EXPECT_EQ(DescribeForeignFile(c.path), DescribeFileKind(c.kind)) << c.path.toStdString();
        EXPECT_EQ(DescribeFileKind(c.kind).isEmpty(), !foreign) << c.path.toStdString();
    }
    EXPECT_FALSE(guarded.WaitedOn());

    // A file that is only read may be reached through a link.
    FileKind found = FileKind::Unreadable;
    const int fd = OpenRegularFile(link, O_RDONLY, &found);
    EXPECT_EQ(found, FileKind::Regular);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        ::close(fd);
}
