/*
 * Tests CSettingsStore, which keeps registry-style values for a user scope and a machine scope,
 * each in its own settings.conf. The fixture points both scopes into a temporary folder before
 * each case and resets them to the defaults afterwards. The cases cover scope separation, the
 * default folders, scopes that cannot be written, oversized files, links and FIFOs standing at the
 * settings path, file permissions, and concurrent readers and writers. GuardedFifo shows whether
 * an open ever blocked on a FIFO.
 */
#include "platform/core/SettingsStore.h"
#include "platform/core/ModulePath.h"
#include "platform/core/SettingsFile.h"
#include "support/GuardedFifo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
const QString Key = QStringLiteral("Software\\Maker\\App");

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Both scopes live under the temporary folder, so no case reads or writes real settings.
        CSettingsStore::SetLocations(UserFolder(), MachineFolder());
    }
    // Empty locations return the store to its defaults, as the default-scope case relies on.
    void TearDown() override { CSettingsStore::SetLocations({}, {}); }

    QString UserFolder() const { return m_home.filePath("user"); }
    QString MachineFolder() const { return m_home.filePath("machine"); }

    static RegValue Blob(const QByteArray& bytes) { return {REG_BINARY, bytes}; }

    QTemporaryDir m_home;
};
} // namespace

TEST_F(SettingsStoreTest, ScopesAreKeptInTheirOwnFiles)
{
    ASSERT_TRUE(CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, "Name", Blob("user")));
    ASSERT_TRUE(CSettingsStore::SetValue(HKEY_LOCAL_MACHINE, Key, "Name", Blob("machine")));

    RegValue value;
    ASSERT_TRUE(CSettingsStore::QueryValue(HKEY_CURRENT_USER, Key, "Name", value));
    EXPECT_EQ(value.data, "user");
    ASSERT_TRUE(CSettingsStore::QueryValue(HKEY_LOCAL_MACHINE, Key, "Name", value));
    EXPECT_EQ(value.data, "machine");
    EXPECT_EQ(CSettingsStore::FilePath(HKEY_CURRENT_USER), UserFolder() + "/settings.conf");
    EXPECT_EQ(CSettingsStore::FilePath(HKEY_LOCAL_MACHINE), MachineFolder() + "/settings.conf");
    EXPECT_TRUE(QFile::exists(CSettingsStore::FilePath(HKEY_LOCAL_MACHINE)));

    EXPECT_TRUE(CSettingsStore::DeleteValue(HKEY_CURRENT_USER, Key, "Name"));
    EXPECT_FALSE(CSettingsStore::QueryValue(HKEY_CURRENT_USER, Key, "Name", value));
    // Deleting a value that is no longer there reports false.
    EXPECT_FALSE(CSettingsStore::DeleteValue(HKEY_CURRENT_USER, Key, "Name"));
    EXPECT_TRUE(CSettingsStore::QueryValue(HKEY_LOCAL_MACHINE, Key, "Name", value));
}

TEST_F(SettingsStoreTest, DefaultScopesAreTheXdgConfigFolderAndTheProgramFolder)
{
    // Empty locations are set here so that the store derives its default paths.
    CSettingsStore::SetLocations({}, {});
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // EXPECT is used rather than ASSERT, so the variable is always restored on the next line even
    // when the check fails.
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    EXPECT_EQ(CSettingsStore::FilePath(HKEY_CURRENT_USER), m_home.filePath("config/Kelvora/settings.conf"));
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(CSettingsStore::FilePath(HKEY_LOCAL_MACHINE),
              QFileInfo(GetModuleFileName()).absolutePath() + "/settings.conf");
}

TEST_F(SettingsStoreTest, ScopeThatCannotBeWrittenRefusesWrites)
{
    // A folder below a plain file can be created by nobody, root included.
    QFile blocker(m_home.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The machine folder lies below a plain file, so it can never be created.
    CSettingsStore::SetLocations(UserFolder(), blocker.fileName() + "/machine");

    EXPECT_FALSE(CSettingsStore::SetValue(HKEY_LOCAL_MACHINE, Key, "Name", Blob("x")));
    EXPECT_FALSE(CSettingsStore::DeleteValue(HKEY_LOCAL_MACHINE, Key, "Name"));
    RegValue value;
    // A scope whose file cannot exist also fails reads.
    EXPECT_FALSE(CSettingsStore::QueryValue(HKEY_LOCAL_MACHINE, Key, "Name", value));
    // The user scope is unaffected by the broken machine scope.
    EXPECT_TRUE(CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, "Name", Blob("x")));
}

TEST_F(SettingsStoreTest, UnreadableFileIsLeftAloneByWrites)
{
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    const QString path = CSettingsStore::FilePath(HKEY_CURRENT_USER);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Ten bytes over the limit, so the store cannot load the file.
    const QByteArray oversized(CSettingsFile::MaxFileSize + 10, '#');
    file.write(oversized);
    file.close();

    // The write is refused rather than replacing a file the store could not parse; the unchanged
    // size shows the file was not rewritten.
    EXPECT_FALSE(CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, "Name", Blob("x")));
    EXPECT_EQ(QFileInfo(path).size(), oversized.size());
}

// A link or a FIFO at the user's settings file is neither read nor written through, and the
// refusal is reported with the path; the link and what it points at stay as they were. (A file
// of another account is refused by the same check; planting one needs root: see the document
// tests' other-account cases.)
TEST_F(SettingsStoreTest, ALinkOrFifoAtTheUsersFileIsRefusedAndReported)
{
    QStringList refused;
    // The handler captures the local list by reference, so it is cleared again before the list
    // goes out of scope.
    CSettingsStore::SetRefusalHandler([&](const QString& path) { refused.append(path); });
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    const QString path = CSettingsStore::FilePath(HKEY_CURRENT_USER);
    const QString target = m_home.filePath("elsewhere.conf");
    CSettingsFile planted;
    planted.Set(Key, "Name", Blob("planted"));
    for (const bool fifo : {false, true})
    {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        refused.clear();
        // Removes the link or FIFO left by the previous pass.
        QFile::remove(path);
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(planted.Serialize());
        out.close();
        const QByteArray before = planted.Serialize();
        // The FIFO guard is declared inside the loop, so each FIFO is torn down at the end of its
        // pass.
        std::optional<GuardedFifo> pipe;
        if (fifo)
        {
            pipe.emplace(path);
            ASSERT_TRUE(pipe->IsMade());
        }
        else
        {
            ASSERT_TRUE(QFile::link(target, path));
        }

        RegValue value;
        EXPECT_TRUE(CSettingsStore::IsRefused(HKEY_CURRENT_USER));
        EXPECT_FALSE(CSettingsStore::QueryValue(HKEY_CURRENT_USER, Key, "Name", value)) << "not read";
        EXPECT_FALSE(CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, "Name", Blob("mine")));
        // After the check, the read and the write, the path has been reported exactly once.
        EXPECT_EQ(refused, QStringList{path});
        QFile in(target);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), before) << "what the link points at is untouched";
        // A link pass must leave the link itself in place.
        EXPECT_EQ(QFileInfo(path).isSymLink(), !fifo);
        EXPECT_FALSE(pipe && pipe->WaitedOn()) << "the FIFO was waited on";
    }
    QFile::remove(path);
    refused.clear();
    // With nothing at the path, the scope is not refused, and a fresh write succeeds without
    // reporting anything.
    EXPECT_FALSE(CSettingsStore::IsRefused(HKEY_CURRENT_USER)) << "nothing there";
    EXPECT_TRUE(CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, "Name", Blob("mine")))
        << "a file of our own";
    EXPECT_FALSE(CSettingsStore::IsRefused(HKEY_CURRENT_USER));
    EXPECT_TRUE(refused.isEmpty());
    CSettingsStore::SetRefusalHandler({});
}

// The installation's settings are read through a link, but a FIFO there is not waited on: the
// settings read as absent at once.
TEST_F(SettingsStoreTest, AFifoAtTheMachinesFileIsNotWaitedOn)
{
    // The folder must exist first, or the FIFO could not be made at the machine path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(CSettingsStore::FilePath(HKEY_LOCAL_MACHINE)).path()));
    GuardedFifo fifo(CSettingsStore::FilePath(HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(fifo.IsMade());
    RegValue value;
    EXPECT_FALSE(CSettingsStore::QueryValue(HKEY_LOCAL_MACHINE, Key, "Name", value));
    // Writes to the machine scope are refused as well while a FIFO stands there.
    EXPECT_FALSE(CSettingsStore::SetValue(HKEY_LOCAL_MACHINE, Key, "Name", Blob("x")));
    EXPECT_FALSE(fifo.WaitedOn());
}

TEST_F(SettingsStoreTest, WritesReplaceTheFileAndLeaveNothingBehind)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, QString("V%1").arg(i), Blob("x")));
    // Hidden entries are listed too, so a leftover temporary file from replacing settings.conf
    // would show up.
    EXPECT_EQ(QDir(UserFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.conf"});
    // The user's settings may hold account data.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const QString path = CSettingsStore::FilePath(HKEY_CURRENT_USER);
    // No group or other bit may be set on the user's file.
    EXPECT_FALSE(QFile::permissions(path) & others);
    // A file opened up by hand is private again after the next write.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));
    ASSERT_TRUE(CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, "Again", Blob("x")));
    // ReadUser and WriteUser are masked off, since for the file's owner they mirror the owner
    // bits; what remains must be exactly owner read and write, so the ReadOther added above is
    // gone.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(SettingsStoreTest, ReadersOnOtherThreadsAlwaysSeeAWholeValue)
{
    // The two values have different lengths, so a torn or mixed read equals neither of them and is
    // counted as bad.
    const QByteArray first(3000, 'a');
    const QByteArray second(5000, 'b');
    ASSERT_TRUE(CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, "Shared", Blob(first)));

    std::atomic<bool> stop = false;
    std::atomic<int> badReads = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
    {
        readers.emplace_back(
            [&]
            {
                // Readers loop until stop is set, which happens only after every writer has
                // joined, so they overlap every write.
                while (!stop)
                {
                    RegValue value;
                    if (!CSettingsStore::QueryValue(HKEY_CURRENT_USER, Key, "Shared", value) ||
                        (value.data != first && value.data != second))
                        ++badReads;
                }
            });
    }
    // Writers on two threads, each with its own values: none may be lost.
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
    {
        writers.emplace_back(
            [&, w]
            {
                for (int i = 0; i < 25; ++i)
                {
                    // Passes alternate between the two values: pass 0 writes second, pass 1 writes
                    // first, and so on.
                    CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, "Shared", Blob(i % 2 ? first : second));
                    // Each writer adds names of its own, W0_0 to W1_24, 50 in all; each one is
                    // checked at the end, so a write that replaced the file from a stale copy
                    // would lose one of them.
                    CSettingsStore::SetValue(HKEY_CURRENT_USER, Key, QString("W%1_%2").arg(w).arg(i),
                                             Blob("x"));
                }
            });
    }
    for (std::thread& writer : writers)
        writer.join();
    stop = true;
    for (std::thread& reader : readers)
        reader.join();

    // A failed or mixed read on any reader thread fails the case.
    EXPECT_EQ(badReads, 0);
    for (int w = 0; w < 2; ++w)
    {
        for (int i = 0; i < 25; ++i)
        {
            RegValue value;
            EXPECT_TRUE(
                CSettingsStore::QueryValue(HKEY_CURRENT_USER, Key, QString("W%1_%2").arg(w).arg(i), value));
        }
    }
}
