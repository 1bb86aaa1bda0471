/*
 * Runs CFileSync's FTP operations against a local FtpServer that serves a temporary root folder
 * and logs every command of every session, then checks both the files that land in that folder and
 * the commands the client sent. Each test gets a fresh server root and a fresh local folder for
 * source files, and the helpers connect to the loopback address with the server's fixed
 * credentials. The cases cover uploads through a temporary name that is then renamed onto the
 * target, making folders one level at a time, encoding text in a code page, listing trees in both
 * listing formats, refusing names with line breaks or NUL, retrying broken transfers, and writing
 * the class to an archive and reading it back.
 */
#include "FileContents.h"
#include "support/FtpServer.h"

#include "base/AnsiCodePage.h"
#include "base/ArchiveValues.h"
#include "base/PSStreamMemory.h"
#include "services/FileSync.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The server's fixed credentials as QStrings, so only the tests that pass other values expect a
// refused login.
const QString FtpUser = QString::fromLatin1(FtpServer::User);
const QString FtpPassword = QString::fromLatin1(FtpServer::Password);

// Missing parent folders are made first, so a test can place a file anywhere in one call; an
// ASSERT inside this void helper ends only the helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Random content means a mixed-up or cut-off transfer cannot match by chance; bounded(256) gives 0
// to 255, and each value is cast to a char.
QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QStringList Entries(const QString& folder)
{
    // Hidden entries are included and sorted by name, so a leftover temporary upload whose name
    // begins with a dot still shows up in the comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Both QTemporaryDir members remove their folders when the fixture is destroyed, so no test sees
// another's files.
class FileSyncTest : public testing::Test
{
protected:
    QString Root(const QString& path = {}) const { return m_root.filePath(path); }

    // Both wrappers connect to the loopback address on the port the server picked.
    bool UploadBuffer(const FtpServer& server, const QString& folder, const QString& name,
                      const QByteArray& bytes)
    {
        return CFileSync::UploadBuffer("127.0.0.1", server.Port(), FtpUser, FtpPassword, folder, name, bytes);
    }
    bool UploadFile(const FtpServer& server, const QString& local, const QString& folder, const QString& name)
    {
        return CFileSync::UploadFile("127.0.0.1", server.Port(), FtpUser, FtpPassword, local, folder, name);
    }

    QTemporaryDir m_root;
    QTemporaryDir m_local;
};
} // namespace

TEST_F(FileSyncTest, UploadBufferStoresTheBytesOverOneConnectionInTheFolder)
{
    FtpServer server(Root());
    QDir(Root()).mkpath("site/img");
    const QByteArray bytes = RandomBytes(5000);
    ASSERT_TRUE(UploadBuffer(server, "site/img", "logo.png", bytes));
    EXPECT_EQ(ReadFile(Root("site/img/logo.png")), bytes);
    EXPECT_EQ(Entries(Root("site/img")), QStringList{"logo.png"});

    // One login; into the folder; the bytes to a name beside the target, then renamed onto it.
    const QList<QStringList> sessions = server.Sessions();
    // A single session shows that the whole upload, from changing folder to renaming, used one
    // login.
    ASSERT_EQ(sessions.size(), 1);
    // PORT and EPRT are kept in the filter so that an active-mode data connection would raise the
    // count above four.
    const QStringList commands = sessions[0].filter(QRegularExpression("^(CWD|STOR|RNFR|RNTO|PORT|EPRT)"));
    ASSERT_EQ(commands.size(), 4) << commands.join(" | ").toStdString();
    EXPECT_EQ(commands[0], "CWD /site/img");
    // The stored name is the target's folder, then '.kvpart-', then a part the test does not fix,
    // then '-logo.png'.
    EXPECT_TRUE(commands[1].startsWith("STOR /site/img/.kvpart-") && commands[1].endsWith("-logo.png"));
    // mid(5) drops 'STOR ', so the rename must start from exactly the path that was stored.
    EXPECT_EQ(commands[2], "RNFR " + commands[1].mid(5));
    EXPECT_EQ(commands[3], "RNTO /site/img/logo.png");
    // A passive-mode command must appear, so the client opens the data connection itself.
    EXPECT_FALSE(sessions[0].filter(QRegularExpression("^(EPSV|PASV)")).isEmpty());

    // An empty buffer gives an empty file; an existing file is replaced.
    ASSERT_TRUE(UploadBuffer(server, QString(), "empty.txt", QByteArray()));
    // An empty folder means the login folder, so the empty file appears at the root.
    EXPECT_EQ(ReadFile(Root("empty.txt")), QByteArray());
    // A leading slash names the same folder as 'site/img', and the second upload replaces the 5000
    // random bytes.
    ASSERT_TRUE(UploadBuffer(server, "/site/img", "logo.png", "new"));
    EXPECT_EQ(ReadFile(Root("site/img/logo.png")), "new");
}

TEST_F(FileSyncTest, UploadIntoAMissingFolderSendsNothing)
{
    FtpServer server(Root());
    // UploadBuffer makes no folders, so a missing parent fails the call.
    EXPECT_FALSE(UploadBuffer(server, "missing/deeper", "page.htm", "x"));
    EXPECT_TRUE(Entries(Root()).isEmpty());
    // The check is that nothing was sent at all, not just that no file appeared: no STOR and no
    // MKD.
    EXPECT_TRUE(server.Commands().filter(QRegularExpression("^(STOR|MKD)")).isEmpty());
}

TEST_F(FileSyncTest, UploadTextEncodesInTheCodePageOrSendsNothing)
{
    FtpServer server(Root());
    // A Latin letter with an accent, the euro sign and a Cyrillic letter, so each code page shows
    // which characters it can hold.
    const QString text = QString::fromUtf16(u"Caf\u00E9 \u20AC \u0416");
    // 65001 is the UTF-8 code page, so the stored bytes equal text.toUtf8().
    ASSERT_TRUE(
        CFileSync::UploadText("127.0.0.1", server.Port(), FtpUser, FtpPassword, {}, "utf8.htm", text, 65001));
    EXPECT_EQ(ReadFile(Root("utf8.htm")), text.toUtf8());
    ASSERT_TRUE(
        CFileSync::UploadText("127.0.0.1", server.Port(), FtpUser, FtpPassword, {}, "ansi.htm", text, 0));
    // With code page 0 the accented e becomes 0xE9, the euro becomes 0x80 and the Cyrillic letter,
    // which has no byte there, becomes '?'.
    EXPECT_EQ(ReadFile(Root("ansi.htm")), QByteArray("Caf\xE9 \x80 ?"));

    // With the log cleared, the next check sees only the commands of the call that fails.
    server.ClearLog();
    // EncodeText rejects 4711 (see below), so UploadText fails before it connects: the log stays
    // empty and no file is made.
    EXPECT_FALSE(
        CFileSync::UploadText("127.0.0.1", server.Port(), FtpUser, FtpPassword, {}, "odd.htm", text, 4711));
    EXPECT_FALSE(QFile::exists(Root("odd.htm")));
    EXPECT_TRUE(server.Commands().isEmpty());

    QByteArray bytes("kept");
    // On failure the output buffer keeps its old content.
    EXPECT_FALSE(CFileSync::EncodeText(bytes, text, 3, 4711));
    EXPECT_EQ(bytes, "kept");
    // The third argument limits the result: with 3 only 'Caf' remains, and with 0 the buffer is
    // emptied.
    EXPECT_TRUE(CFileSync::EncodeText(bytes, text, 3, 65001));
    EXPECT_EQ(bytes, "Caf");
    EXPECT_TRUE(CFileSync::EncodeText(bytes, text, 0, 65001));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(FileSyncTest, UploadFileMakesTheWholeFolderAndCopiesALargeFile)
{
    FtpServer server(Root());
    // 3 * 32768 + 123 = 98427 bytes, which is not a multiple of 32768.
    const QByteArray bytes = RandomBytes(3 * 32768 + 123);
    const QString local = m_local.filePath("big.bin");
    WriteFile(local, bytes);
    // Only /x exists beforehand, so y and z must be made.
    QDir(Root()).mkpath("x");
    ASSERT_TRUE(UploadFile(server, local, "/x/y/z", "big.bin"));
    EXPECT_EQ(ReadFile(Root("x/y/z/big.bin")), bytes);
    EXPECT_EQ(server.Logins(), 1) << server.Commands().join(" | ").toStdString();
    const QStringList folders = server.Commands().filter(QRegularExpression("^(CWD|MKD)"));
    // The order shows the walk: CWD to the full folder, then one level up at a time until a CWD
    // succeeds at /x; then, for each level on the way down, CWD, MKD when that fails, and CWD
    // again.
    EXPECT_EQ(folders, (QStringList{"CWD /x/y/z", "CWD /x/y", "CWD /x", "CWD /x/y", "MKD /x/y", "CWD /x/y",
                                    "CWD /x/y/z", "MKD /x/y/z", "CWD /x/y/z"}));

    // Backslashes separate as well, relative to the login folder; an empty folder is the login
    // folder itself.
    ASSERT_TRUE(UploadFile(server, local, "a\\b\\", "copy.bin"));
    // Backslashes and a trailing separator still lead to a/b below the root.
    EXPECT_EQ(ReadFile(Root("a/b/copy.bin")), bytes);
    ASSERT_TRUE(UploadFile(server, local, QString(), "top.bin"));
    EXPECT_EQ(ReadFile(Root("top.bin")), bytes);

    server.ClearLog();
    // A local file that cannot be read fails before any login.
    EXPECT_FALSE(UploadFile(server, m_local.filePath("missing.bin"), "x", "missing.bin"));
    EXPECT_EQ(server.Logins(), 0);
}

TEST_F(FileSyncTest, UploadFileWhoseFolderCannotBeMadeSendsNothing)
{
    FtpServer server(Root());
    // A plain file named 'blocked' makes it impossible to create the folder 'blocked'.
    WriteFile(Root("blocked"), "a file where a folder should go");
    const QString local = m_local.filePath("page.htm");
    WriteFile(local, "<p>page</p>");
    EXPECT_FALSE(UploadFile(server, local, "blocked/news", "page.htm"));
    EXPECT_TRUE(server.Commands().filter(QRegularExpression("^STOR")).isEmpty());
    // The root still holds only the blocking file, with no folder and no partial upload.
    EXPECT_EQ(Entries(Root()), QStringList{"blocked"});
}

TEST_F(FileSyncTest, FoldersAreCreatedAndFilesDeletedOneLevelAtATime)
{
    FtpServer server(Root());
    const int port = server.Port();
    // An empty folder name fails without even logging in.
    EXPECT_FALSE(CFileSync::CreateRemoteDirectory("127.0.0.1", port, FtpUser, FtpPassword, QString()));
    EXPECT_EQ(server.Logins(), 0);
    // Only one level is made per call: 'news' and then '/news/2008' succeed because each parent
    // exists, a second 'news' fails because it already exists, and 'a/b' fails because 'a' is
    // missing.
    EXPECT_TRUE(CFileSync::CreateRemoteDirectory("127.0.0.1", port, FtpUser, FtpPassword, "news"));
    EXPECT_TRUE(CFileSync::CreateRemoteDirectory("127.0.0.1", port, FtpUser, FtpPassword, "/news/2008"));
    EXPECT_FALSE(CFileSync::CreateRemoteDirectory("127.0.0.1", port, FtpUser, FtpPassword, "news"));
    EXPECT_FALSE(CFileSync::CreateRemoteDirectory("127.0.0.1", port, FtpUser, FtpPassword, "a/b"));
    EXPECT_TRUE(QFileInfo(Root("news/2008")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Root("a")));

    // CreateRemoteFolders, unlike CreateRemoteDirectory, makes every missing level, and it accepts
    // leading and trailing slashes.
    EXPECT_TRUE(CFileSync::CreateRemoteFolders("127.0.0.1", port, FtpUser, FtpPassword, "/deep/er/est/"));
    EXPECT_TRUE(QFileInfo(Root("deep/er/est")).isDir());

    WriteFile(Root("news/2008/old.htm"), "old");
    // Deleting in a missing folder fails, and so does deleting the same file a second time, so
    // false also covers a file that is gone.
    EXPECT_FALSE(
        CFileSync::DeleteRemoteFile("127.0.0.1", port, FtpUser, FtpPassword, "news/2009", "old.htm"));
    EXPECT_TRUE(CFileSync::DeleteRemoteFile("127.0.0.1", port, FtpUser, FtpPassword, "news/2008", "old.htm"));
    EXPECT_FALSE(QFile::exists(Root("news/2008/old.htm")));
    EXPECT_FALSE(
        CFileSync::DeleteRemoteFile("127.0.0.1", port, FtpUser, FtpPassword, "news/2008", "old.htm"));
}

TEST_F(FileSyncTest, ListRemoteTreeWalksFoldersBreadthFirst)
{
    // Each case runs once against a server that offers MLSD and once against one that offers only
    // LIST, and the results must be the same.
    for (const FtpServer::Options& listing : {FtpServer::Options{true}, FtpServer::Options{false}})
    {
        SCOPED_TRACE(listing.machineListing ? "MLSD" : "LIST");
        QTemporaryDir root;
        for (const char* folder : {"public_html/news", "logs", "only files", "empty"})
            QDir(root.path()).mkpath(folder);
        WriteFile(root.filePath("index.htm"), "x");
        WriteFile(root.filePath("only files/a.txt"), "x");
        FtpServer server(root.path(), listing);
        const int port = server.Port();

        // Found folders are appended to the list: 'kept' must stay in front.
        QStringList folders{"kept"};
        EXPECT_TRUE(
            CFileSync::ListRemoteTree("127.0.0.1", port, FtpUser, FtpPassword, QString(), folders, 1));
        // Only the appended part is sorted, since the test does not fix the order of folders on
        // the same level.
        std::sort(folders.begin() + 1, folders.end());
        // Folders come back as absolute paths; index.htm is a file and is left out, and
        // public_html/news is not in this result.
        EXPECT_EQ(folders, (QStringList{"kept", "/empty", "/logs", "/only files", "/public_html"}));
        // MLSD is sent exactly when the server offers it, and LIST exactly when it does not.
        EXPECT_EQ(server.Commands().filter(QRegularExpression("^MLSD")).isEmpty(), !listing.machineListing);
        EXPECT_EQ(server.Commands().filter(QRegularExpression("^LIST")).isEmpty(), listing.machineListing);

        folders.clear();
        EXPECT_TRUE(
            CFileSync::ListRemoteTree("127.0.0.1", port, FtpUser, FtpPassword, "/public_html", folders, 2));
        EXPECT_EQ(folders, QStringList{"/public_html/news"});
        folders.clear();
        EXPECT_TRUE(
            CFileSync::ListRemoteTree("127.0.0.1", port, FtpUser, FtpPassword, "/only files", folders, 3));
        EXPECT_TRUE(folders.isEmpty());
        EXPECT_FALSE(
            CFileSync::ListRemoteTree("127.0.0.1", port, FtpUser, FtpPassword, "/empty", folders, 3));
        EXPECT_FALSE(
            CFileSync::ListRemoteTree("127.0.0.1", port, FtpUser, FtpPassword, "/missing", folders, 3));
        EXPECT_TRUE(folders.isEmpty());
    }
}

TEST_F(FileSyncTest, WrongCredentialsOpenNothing)
{
    FtpServer server(Root());
    EXPECT_TRUE(CFileSync::TestConnection("127.0.0.1", server.Port(), FtpUser, FtpPassword));
    EXPECT_FALSE(CFileSync::TestConnection("127.0.0.1", server.Port(), FtpUser, "wrong"));
    EXPECT_FALSE(CFileSync::TestConnection("127.0.0.1", server.Port(), "nobody", FtpPassword));
    EXPECT_FALSE(CFileSync::UploadBuffer("127.0.0.1", server.Port(), FtpUser, "wrong", {}, "x.htm", "x"));
    // A host name that cannot be resolved fails like wrong credentials.
    EXPECT_FALSE(CFileSync::TestConnection("no host name", server.Port(), FtpUser, FtpPassword));
    EXPECT_TRUE(Entries(Root()).isEmpty());
}

TEST_F(FileSyncTest, NamesWithLineBreaksOrNulAreNeverSent)
{
    FtpServer server(Root());
    WriteFile(Root("victim.htm"), "keep me");
    // Each name would become a second command line if it were sent as it is; the length of 7 keeps
    // the NUL inside the QString.
    const QString hostile[] = {"x.htm\r\nDELE victim.htm", QString("x.htm\nDELE victim.htm"),
                               QString::fromUtf16(u"x\0y.htm", 7)};
    for (const QString& name : hostile)
    {
        EXPECT_FALSE(UploadBuffer(server, {}, name, "x"));
        // The same names are refused when passed as file names and as folder names.
        EXPECT_FALSE(UploadBuffer(server, name, "x.htm", "x"));
        EXPECT_FALSE(CFileSync::DeleteRemoteFile("127.0.0.1", server.Port(), FtpUser, FtpPassword, {}, name));
        EXPECT_FALSE(
            CFileSync::CreateRemoteDirectory("127.0.0.1", server.Port(), FtpUser, FtpPassword, name));
    }
    EXPECT_FALSE(
        CFileSync::TestConnection("127.0.0.1", server.Port(), FtpUser, FtpPassword + "\r\nDELE victim.htm"));
    EXPECT_EQ(ReadFile(Root("victim.htm")), "keep me");
    // Besides the file surviving, no STOR, DELE or MKD reached the server.
    EXPECT_TRUE(server.Commands().filter(QRegularExpression("^(STOR|DELE|MKD)")).isEmpty());
}

TEST_F(FileSyncTest, AnUploadThatBreaksOffLeavesNoCutOffFile)
{
    const QByteArray bytes = RandomBytes(400000);
    const QString local = m_local.filePath("big.bin");
    WriteFile(local, bytes);
    {
        // Two uploads break off; the third attempt gets through whole.
        FtpServer server(Root(), {true, 65536, 2});
        // UploadFile retries on its own: three STOR commands for one call, and the finished file
        // is the only entry left.
        ASSERT_TRUE(UploadFile(server, local, "files", "big.bin"));
        EXPECT_EQ(ReadFile(Root("files/big.bin")), bytes);
        EXPECT_EQ(server.Commands().filter(QRegularExpression("^STOR")).size(), 3);
        EXPECT_EQ(Entries(Root("files")), QStringList{"big.bin"});
    }
    {
        // Every attempt breaks off: the old file stays as it was.
        FtpServer server(Root(), {true, 65536, 100});
        EXPECT_FALSE(UploadFile(server, local, "files", "big.bin"));
        // When every attempt breaks off, the number of STOR commands equals
        // CFileSync::UploadAttempts, which is therefore the retry limit.
        EXPECT_EQ(server.Commands().filter(QRegularExpression("^STOR")).size(), CFileSync::UploadAttempts);
        // An upload from a buffer fails the same way and leaves the earlier whole file untouched,
        // with no temporary file beside it.
        EXPECT_FALSE(UploadBuffer(server, "files", "big.bin", RandomBytes(300000)));
        EXPECT_EQ(ReadFile(Root("files/big.bin")), bytes);
        EXPECT_EQ(Entries(Root("files")), QStringList{"big.bin"});
    }
}

TEST_F(FileSyncTest, AServerThatWillNotRenameOntoAFileNeverLosesTheOldOne)
{
    WriteFile(Root("site/page.htm"), "old page");
    {
        // Even when the server will not rename onto an existing file, the upload still replaces
        // it, and only page.htm remains.
        FtpServer server(Root(), {.noRenameOver = true});
        ASSERT_TRUE(UploadBuffer(server, "site", "page.htm", "new page"));
        EXPECT_EQ(ReadFile(Root("site/page.htm")), "new page");
        EXPECT_EQ(Entries(Root("site")), QStringList{"page.htm"});
    }
    {
        // The new file cannot be moved in either: the old one is back in its place.
        FtpServer server(Root(), {.noRenameOver = true, .refuseRenameFrom = "^\\.kvpart-"});
        // When the temporary '.kvpart-' file cannot be renamed either, the call fails and the
        // previous content is back under the name.
        EXPECT_FALSE(UploadBuffer(server, "site", "page.htm", "newer page"));
        EXPECT_EQ(ReadFile(Root("site/page.htm")), "new page");
        EXPECT_EQ(Entries(Root("site")), QStringList{"page.htm"});
    }
}

TEST_F(FileSyncTest, PersistsItsThreeValues)
{
    CFileSync sync;
    EXPECT_EQ(sync.GetClassName(), "CFileSync");
    EXPECT_EQ(sync.GetClassKey(), 1);

    CPSStreamMemory stream;
    stream.Open(CPSStreamMemory::ModeWrite);
    {
        CPSArchive archive(stream);
        ArchiveWriteObject(archive, &sync);
        ASSERT_TRUE(archive.Flush());
    }
    // Only the end of the stream is compared, since this test does not fix the bytes of the class
    // reference.
    const QByteArray written = stream.GetBuffer();
    // Behind the class reference: an empty text, 0 and the time 0 as six local-time fields.
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);
    QByteArray values;
    for (const qint32 value : {0, 0, epoch.date().year(), epoch.date().month(), epoch.date().day(),
                               epoch.time().hour(), epoch.time().minute(), epoch.time().second()})
        values.append(reinterpret_cast<const char*>(&value), 4);
    EXPECT_TRUE(written.endsWith(values));

    CPSStreamMemory input;
    input.SetBuffer(written);
    input.Open(CPSStreamMemory::ModeRead);
    CPSArchive archive(input);
    std::unique_ptr<CFileSync> read;
    // Reading back must create a new CFileSync from the class reference without throwing.
    ASSERT_NO_THROW(ArchiveReadObject(archive, read));
    ASSERT_NE(read, nullptr);
}
