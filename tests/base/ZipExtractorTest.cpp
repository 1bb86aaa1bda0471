/*
 * Tests CZipExtractor against archives that MakeZip builds on the spot with minizip, and checks
 * results with Tree, which lists everything under a folder. ExtractAll returns how many entries
 * failed, and the tests use that count to show which entries are refused. Refused entries include
 * names with '..', absolute or drive-letter paths, link entries, paths through a link in the
 * target, entries whose place is taken and entries with a bad checksum. Names starting with a dot
 * are skipped without being counted, and read-only files are replaced. AsOrdinaryUser drops the
 * override that lets root ignore permission bits, so those bits matter even when the tests run as
 * root.
 */
#include "base/ZipExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// One archive entry to build. The defaults give a compressed file with no attributes and no
// packing system recorded.
struct Entry
{
    QByteArray name;
    QByteArray data;
    unsigned long externalAttributes = 0;
    int method = Z_DEFLATED;
    unsigned long versionMadeBy = 0; // the packing system in the high byte: 3 for Unix
};

constexpr unsigned long MadeOnUnix = (3ul << 8) | 20;
// External attributes carry the Unix mode in their upper 16 bits; 0120777 is a symbolic link's
// file type with all permission bits set.
constexpr unsigned long SymbolicLink = 0120777ul << 16;

// Read-only both as the DOS attribute and as the Unix mode.
constexpr unsigned long ReadOnly = 0x01 | (0100444ul << 16);

// Builds the archive entry by entry. Once a step fails, ok makes the later steps skip, yet
// zipClose still runs. -MAX_WBITS asks for raw deflate data, and method 0 stores the data
// unchanged.
bool MakeZip(const QString& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const Entry& entry : entries)
    {
        zip_fileinfo info{};
        info.external_fa = entry.externalAttributes;
        ok = ok &&
             zipOpenNewFileInZip4_64(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     entry.method, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                     Z_DEFAULT_STRATEGY, nullptr, 0, entry.versionMadeBy, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file and folder below root, relative to it, sorted and joined by blanks.
std::string Tree(const QString& root)
{
    QStringList paths;
    // Hidden and system entries are included so that skipped dot-names would show. The iterator
    // does not descend into a linked folder, so a link is listed by name only.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths.join(' ').toStdString();
}

// Runs the work on a thread that may not write where the permission bits forbid it, as the
// program's user may not; the tests may run as root, who otherwise may. Capabilities belong to
// the thread, so the rest of the test keeps its own.
template <class Work> void AsOrdinaryUser(Work&& work)
{
    std::thread thread(
        [&work]
        {
            // Version 3 headers take two data structs; CAP_DAC_OVERRIDE is below 32, so it sits in
            // the first.
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
            data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            // Dropping it from the permitted set as well means the thread cannot take it back. The
            // thread ends after work, so no other code runs without the capability.
            data[0].permitted &= ~(1u << CAP_DAC_OVERRIDE);
            ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
            work();
        });
    thread.join();
}

class ZipExtractorTest : public testing::Test
{
protected:
    // The previous archive is removed first, so a failed build cannot leave the last archive in
    // use.
    QString Zip(const std::vector<Entry>& entries)
    {
        const QString path = m_dir.filePath("package.zip");
        QFile::remove(path);
        EXPECT_TRUE(MakeZip(path, entries));
        return path;
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, whose path it is built from.
    const QString m_target = m_dir.filePath("target");
};
} // namespace

TEST_F(ZipExtractorTest, ExtractsFilesAndFoldersWithEitherSeparator)
{
    CZipExtractor zip;
    // Backslashes in names count as folder separators, and folders missing from the listing are
    // made. The lone 0xE9 byte in a name without the UTF-8 flag is read as é.
    ASSERT_TRUE(zip.Open(Zip({{"docs/", ""},
                              {"docs/readme.txt", "read me"},
                              {"bin\\tool.sh", "#!/bin/sh\n"},
                              {"deep/a/b/c.txt", "unlisted folders"},
                              {"caf\xE9.txt", "code page name"},
                              {"top.txt", QByteArray(100000, 'z')}})));
    // Entries are numbered from 0, so 1 is the second entry and 6 is past the end, which gives an
    // empty name.
    ASSERT_EQ(zip.GetEntryCount(), 6);
    EXPECT_EQ(zip.GetEntryName(1), "docs/readme.txt");
    EXPECT_EQ(zip.GetEntryName(4), QString::fromUtf16(u"caf\u00E9.txt"));
    EXPECT_EQ(zip.GetEntryName(6), QString());

    // 0 means no entry failed.
    EXPECT_EQ(zip.ExtractAll(m_target), 0);
    EXPECT_EQ(
        Tree(m_target),
        "bin bin/tool.sh caf\u00E9.txt deep deep/a deep/a/b deep/a/b/c.txt docs docs/readme.txt top.txt");
    EXPECT_EQ(ReadFile(m_target + "/docs/readme.txt"), "read me");
    EXPECT_EQ(ReadFile(m_target + "/bin/tool.sh"), "#!/bin/sh\n");
    EXPECT_EQ(ReadFile(m_target + "/top.txt"), QByteArray(100000, 'z'));

    // A target written with backslashes and a trailing separator names the same folder.
    QString windowsTarget = m_target + "\\";
    // Running again over the existing files also reports no failures.
    EXPECT_EQ(zip.ExtractAll(windowsTarget.replace('/', '\\')), 0);
    EXPECT_EQ(
        Tree(m_target),
        "bin bin/tool.sh caf\u00E9.txt deep deep/a deep/a/b deep/a/b/c.txt docs docs/readme.txt top.txt");
}

TEST_F(ZipExtractorTest, NamesStartingWithADotAreNotWritten)
{
    CZipExtractor zip;
    // The dot test looks at the entry's whole name, not each part. ".config/settings" is skipped
    // after its folder was made, while "data/.keep" is written. Skipped entries are not counted as
    // failures.
    ASSERT_TRUE(zip.Open(Zip({{".hidden", "x"}, {".config/settings", "x"}, {"data/.keep", "kept"}})));
    EXPECT_EQ(zip.ExtractAll(m_target), 0);
    // The folder part of an entry is made before its name is looked at.
    EXPECT_EQ(Tree(m_target), ".config data data/.keep");
}

TEST_F(ZipExtractorTest, ReadOnlyFilesAreReplaced)
{
    CZipExtractor zip;
    // locked.txt carries read-only attributes from the archive, and plain.txt already exists
    // read-only on disk; both must end up with the new content.
    ASSERT_TRUE(zip.Open(Zip({{"app/locked.txt", "new", ReadOnly}, {"app/plain.txt", "new"}})));
    ASSERT_TRUE(QDir().mkpath(m_target + "/app"));
    QFile old(m_target + "/app/plain.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old installation");
    old.close();
    ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    AsOrdinaryUser(
        [&]
        {
            EXPECT_EQ(zip.ExtractAll(m_target), 0);
            // Twice: whatever the first run left must not stop the second.
            EXPECT_EQ(zip.ExtractAll(m_target), 0);
        });
    EXPECT_EQ(ReadFile(m_target + "/app/plain.txt"), "new");
    EXPECT_EQ(ReadFile(m_target + "/app/locked.txt"), "new");
    // The entry has no attributes, so the replacing file can be written again.
    EXPECT_TRUE(QFileInfo(m_target + "/app/plain.txt").permissions().testFlag(QFileDevice::WriteOwner));
}

TEST_F(ZipExtractorTest, RefusesEntriesOutsideTheTarget)
{
    const QByteArray outside = QFile::encodeName(m_dir.filePath("escaped.txt"));
    QByteArray outsideWithBackslashes = outside;
    outsideWithBackslashes.replace('/', '\\');
    // Ten entries try to leave the target: '..' with either separator, an absolute path into the
    // real temporary folder, or a drive letter with or without a backslash. Each must count as one
    // failure.
    const std::vector<Entry> hostile = {
        {"../escaped.txt", "x"},  {"sub/../../escaped.txt", "x"},
        {"..\\escaped.txt", "x"}, {"sub\\..\\..\\escaped.txt", "x"},
        {"../escape/", ""},       {"../newfolder/escaped.txt", "x"},
        {outside, "x"},           {outsideWithBackslashes, "x"},
        {"C:\\escaped.txt", "x"}, {"c:escaped.txt", "x"},
    };
    std::vector<Entry> entries = hostile;
    entries.push_back({"good.txt", "good"});

    CZipExtractor zip;
    ASSERT_TRUE(zip.Open(Zip(entries)));
    EXPECT_EQ(zip.ExtractAll(m_target), int(hostile.size()));
    // Nothing but the archive and good.txt appears anywhere under the temporary folder, so no
    // escape landed beside the target.
    EXPECT_EQ(Tree(m_dir.path()), "package.zip target target/good.txt");
}

// A link entry is neither made a link nor a file of its target's name, and no entry is written
// through a link that stands in the target, to where that link leads.
TEST_F(ZipExtractorTest, NothingIsWrittenThroughOrAsALink)
{
    const QString outside = m_dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(m_target));
    // target/shared leads to a folder outside the target.
    ASSERT_TRUE(QFile::link(outside, m_target + "/shared"));
    CZipExtractor zip;
    ASSERT_TRUE(zip.Open(Zip({{"passwd", "/etc/passwd", SymbolicLink, Z_DEFLATED, MadeOnUnix},
                              {"shared/new.txt", "x"},
                              {"shared/deeper/new.txt", "x"},
                              {"shared/folder/", ""},
                              {"ok.txt", "ok", 0100644ul << 16, Z_DEFLATED, MadeOnUnix}})));
    // Link entries are reported before any extraction.
    EXPECT_EQ(zip.GetLinkNames(), QStringList{"passwd"});
    // There are four failures: the link entry and the three entries under shared. Only ok.txt is
    // written.
    EXPECT_EQ(zip.ExtractAll(m_target), 4);
    EXPECT_EQ(Tree(m_target), "ok.txt shared");
    EXPECT_EQ(Tree(outside), "");
}

TEST_F(ZipExtractorTest, EntriesThatCannotBeWrittenAreReported)
{
    // A folder stands where a file goes, and a file where a folder goes.
    ASSERT_TRUE(QDir().mkpath(m_target + "/taken.txt"));
    QFile blocker(m_target + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CZipExtractor zip;
    ASSERT_TRUE(
        zip.Open(Zip({{"taken.txt", "x"}, {"blocker/", ""}, {"blocker/inner.txt", "x"}, {"ok.txt", "ok"}})));
    // There are three failures: the file blocked by a folder, the folder blocked by a file, and
    // the file that would go inside it. ok.txt still comes through, so one failure does not stop
    // the rest.
    EXPECT_EQ(zip.ExtractAll(m_target), 3);
    EXPECT_EQ(ReadFile(m_target + "/ok.txt"), "ok");
}

TEST_F(ZipExtractorTest, CorruptEntryLeavesTheOldFileInPlace)
{
    const QByteArray data = "fresh content of the update";
    QByteArray archive;
    {
        // Method 0 stores the data uncompressed, so it can be found and changed byte for byte.
        const QString path = Zip({{"file.txt", data, 0, 0}});
        archive = ReadFile(path);
    }
    // Stored without compression: the data stands in the archive as it is; damage it so that only
    // the checksum shows it.
    const qsizetype at = archive.indexOf(data);
    ASSERT_GE(at, 0);
    // Changing 'f' to 'F' keeps the size and structure, so only the checksum can catch it.
    archive[at] = 'F';
    QFile damaged(m_dir.filePath("damaged.zip"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(archive);
    damaged.close();

    ASSERT_TRUE(QDir().mkpath(m_target));
    QFile old(m_target + "/file.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();

    CZipExtractor zip;
    ASSERT_TRUE(zip.Open(damaged.fileName()));
    EXPECT_EQ(zip.ExtractAll(m_target), 1);
    EXPECT_EQ(ReadFile(m_target + "/file.txt"), "previous");
    // Tree lists only file.txt, so no other file was left beside the old one.
    EXPECT_EQ(Tree(m_target), "file.txt");
}

TEST_F(ZipExtractorTest, OpensOnlyZipFilesAndAnEmptyOneExtractsNothing)
{
    CZipExtractor zip;
    EXPECT_FALSE(zip.Open(m_dir.filePath("missing.zip")));
    QFile text(m_dir.filePath("text.zip"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("PK\x03\x04 but not a zip file at all");
    text.close();
    // The signature alone is not enough. After the failed Open the extractor has no entries, and
    // ExtractAll does not even make the target folder.
    EXPECT_FALSE(zip.Open(text.fileName()));
    EXPECT_EQ(zip.GetEntryCount(), 0);
    EXPECT_EQ(zip.ExtractAll(m_target), 0);
    EXPECT_FALSE(QFileInfo::exists(m_target));

    ASSERT_TRUE(zip.Open(Zip({})));
    EXPECT_EQ(zip.GetEntryCount(), 0);
    EXPECT_EQ(zip.ExtractAll(m_target), 0);
    // An empty archive opens, and extracting it makes the target folder, which now shows in the
    // tree.
    EXPECT_EQ(Tree(m_dir.path()), "package.zip target text.zip");

    ASSERT_TRUE(zip.Open(Zip({{"a.txt", "a"}})));
    EXPECT_EQ(zip.GetEntryCount(), 1);
    // Close drops the entries, so the count falls back to 0 and names come back empty.
    zip.Close();
    EXPECT_EQ(zip.GetEntryCount(), 0);
    EXPECT_EQ(zip.GetEntryName(0), QString());
}

TEST_F(ZipExtractorTest, CreateFolderPathMakesMissingParents)
{
    const QString base = m_dir.path();
    // Missing parents are made, and a trailing separator is accepted.
    EXPECT_TRUE(CZipExtractor::CreateFolderPath(base + "/a/b/c/"));
    EXPECT_TRUE(QFileInfo(base + "/a/b/c").isDir());
    // The whole path, base included, is written with backslashes and still lands in a/x/y.
    EXPECT_TRUE(CZipExtractor::CreateFolderPath(QString(base + "/a/x\\y").replace('/', '\\')));
    EXPECT_TRUE(QFileInfo(base + "/a/x/y").isDir());
    // An existing folder counts as not created.
    EXPECT_FALSE(CZipExtractor::CreateFolderPath(base + "/a/b"));
    EXPECT_FALSE(CZipExtractor::CreateFolderPath(QString()));
}
