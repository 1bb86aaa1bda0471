/*
 * Tests the application's settings layer, which keeps a user scope and a machine scope through
 * CSettingsStore. The fixture points both scopes at folders inside a fresh temporary directory and
 * derives the program's paths from them. The tests then write values through the raw
 * registry-style calls or the app-level calls, and check which scope a read finds. They cover the
 * user copy winning over the machine copy, writes falling back when a scope refuses them, size
 * limits on reads, the debug flag, and the folders the program derives.
 */
#include "base/AppSettings.h"
#include "support/ScopedEnvironment.h"
#include "platform/core/ModulePath.h"
#include "platform/core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Each test gets its own temporary home with "user" and "machine" subfolders, so no test sees
// another's values.
class AppSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed temporary directory would send every later write to a path that does not exist,
        // so the test stops here.
        ASSERT_TRUE(m_home.isValid());
        CSettingsStore::SetLocations(m_home.filePath("user"), m_home.filePath("machine"));
        // The paths are derived only after the store points at the temporary scopes, so the
        // registry key and folders come from the empty test scopes and not from the real ones.
        InitAppPaths();
    }
    // Empty locations undo the redirection before the temporary directory is removed.
    void TearDown() override { CSettingsStore::SetLocations({}, {}); }

    // A folder below a plain file cannot be created, not even by root.
    QString UnwritableFolder()
    {
        // Opening for writing creates the plain file, and the returned path under it can then
        // never become a folder.
        QFile blocker(m_home.filePath("plain-file"));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return blocker.fileName() + "/scope";
    }

    QString UserString(const QString& name)
    {
        QString text;
        // The "<absent>" marker tells a missing value apart from a stored empty string, which the
        // tests also write.
        return ReadAppSettingString(HKEY_CURRENT_USER, name, text) ? text : QStringLiteral("<absent>");
    }
    QString MachineOnlyString(const QString& name)
    {
        QString text;
        // This reads the machine store directly, without the user-first lookup of ReadAppSetting*,
        // so it shows whether a write really reached the machine scope.
        return ReadRegString(HKEY_LOCAL_MACHINE, GetAppRegistryKey(), name, text)
                   ? text
                   : QStringLiteral("<absent>");
    }

    QTemporaryDir m_home;
};
} // namespace

TEST_F(AppSettings, UserValueWinsOverMachineValue)
{
    const QString key = GetAppRegistryKey();
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, key, "Lang", "de"));
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, key, "Lang", "fr"));
    ASSERT_TRUE(WriteRegDword(HKEY_LOCAL_MACHINE, key, "Count", 1));
    ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, key, "Count", 2));
    ASSERT_TRUE(WriteRegBinary(HKEY_LOCAL_MACHINE, key, "Blob", "machine"));
    ASSERT_TRUE(WriteRegBinary(HKEY_CURRENT_USER, key, "Blob", "user"));

    QString text;
    quint32 number = 0;
    QByteArray bytes;
    // Either root is asked for, yet the user's value comes back, because the app-level reads look
    // in the user scope first.
    for (RegRoot root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    {
        ASSERT_TRUE(ReadAppSettingString(root, "Lang", text));
        EXPECT_EQ(text, "fr");
        ASSERT_TRUE(ReadAppSettingDword(root, "Count", number));
        EXPECT_EQ(number, 2u);
        ASSERT_TRUE(ReadAppSettingBinary(root, "Blob", bytes));
        EXPECT_EQ(bytes, "user");
    }

    // Without the user's copy the machine value shows through, but only for the machine root.
    for (const char* name : {"Lang", "Count", "Blob"})
        ASSERT_TRUE(DeleteRegValueInUser(key, name));
    ASSERT_TRUE(ReadAppSettingString(HKEY_LOCAL_MACHINE, "Lang", text));
    EXPECT_EQ(text, "de");
    ASSERT_TRUE(ReadAppSettingDword(HKEY_LOCAL_MACHINE, "Count", number));
    EXPECT_EQ(number, 1u);
    EXPECT_FALSE(ReadAppSettingString(HKEY_CURRENT_USER, "Lang", text));
    EXPECT_FALSE(ReadAppSettingDword(HKEY_CURRENT_USER, "Count", number));
    EXPECT_FALSE(ReadAppSettingBinary(HKEY_CURRENT_USER, "Blob", bytes));
    // Once the user's copy is gone, a second delete of the same value reports failure.
    EXPECT_FALSE(DeleteRegValueInUser(key, "Lang"));
}

TEST_F(AppSettings, MachineWriteGoesToTheUsersCopyWhenThereIsOne)
{
    ASSERT_TRUE(WriteAppSettingString(HKEY_CURRENT_USER, "Folder", "/home/a/"));
    // A machine write finds the existing user copy and overwrites that copy instead, so the
    // machine scope stays empty.
    EXPECT_TRUE(WriteAppSettingString(HKEY_LOCAL_MACHINE, "Folder", "/home/b/"));
    EXPECT_EQ(UserString("Folder"), "/home/b/");
    EXPECT_EQ(MachineOnlyString("Folder"), "<absent>");

    // Without a user copy it lands in the machine scope.
    EXPECT_TRUE(WriteAppSettingString(HKEY_LOCAL_MACHINE, "Other", "m"));
    EXPECT_EQ(MachineOnlyString("Other"), "m");
    EXPECT_EQ(UserString("Other"), "<absent>");
}

TEST_F(AppSettings, RefusedMachineWriteLandsInTheUserScope)
{
    // Only the machine location is made unwritable here, so each machine write below must fall
    // back to the user scope and still report success.
    CSettingsStore::SetLocations(m_home.filePath("user"), UnwritableFolder());
    EXPECT_TRUE(WriteAppSettingString(HKEY_LOCAL_MACHINE, "Name", "private"));
    EXPECT_TRUE(WriteAppSettingDword(HKEY_LOCAL_MACHINE, "UpdateOnStart", 0));
    // An empty binary value is still stored: the read below succeeds and replaces the "x" with
    // nothing.
    EXPECT_TRUE(WriteAppSettingBinary(HKEY_LOCAL_MACHINE, "Blob", QByteArray()));
    EXPECT_EQ(UserString("Name"), "private");
    quint32 number = 7;
    EXPECT_TRUE(ReadAppSettingDword(HKEY_CURRENT_USER, "UpdateOnStart", number));
    EXPECT_EQ(number, 0u);
    QByteArray bytes = "x";
    // Asking through the machine root finds the copy that the fallback left in the user scope.
    EXPECT_TRUE(ReadAppSettingBinary(HKEY_LOCAL_MACHINE, "Blob", bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(AppSettings, RefusedUserWriteFailsWithoutTouchingTheMachineScope)
{
    // When the user scope refuses a write, the write fails outright and nothing spills over into
    // the machine scope.
    CSettingsStore::SetLocations(UnwritableFolder(), m_home.filePath("machine"));
    EXPECT_FALSE(WriteAppSettingString(HKEY_CURRENT_USER, "Name", "x"));
    EXPECT_FALSE(WriteAppSettingDword(HKEY_CURRENT_USER, "Name", 1));
    EXPECT_EQ(MachineOnlyString("Name"), "<absent>");
}

TEST_F(AppSettings, TextOverTheSizeLimitCountsAsAbsent)
{
    const QString key = GetAppRegistryKey();
    // 1023 characters and the terminator fill the 2048 bytes exactly.
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, key, "Fits", QString(1023, u'x')));
    // 1024 characters and the terminator need 2050 bytes, two more than the limit. The write still
    // succeeds, but the read treats the value as absent.
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, key, "TooLong", QString(1024, u'x')));
    QString text;
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "Fits", text));
    EXPECT_EQ(text.size(), 1023);
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, key, "TooLong", text));
}

TEST_F(AppSettings, NumberReadRefusesValuesLongerThanFourBytes)
{
    const QString key = GetAppRegistryKey();
    // Eight bytes are stored, so the four-byte number read must refuse them instead of taking a
    // prefix.
    ASSERT_TRUE(WriteRegBinary(HKEY_CURRENT_USER, key, "Long", QByteArray(8, '\1')));
    // The largest 32-bit value checks that a full four-byte value reads back unchanged.
    ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, key, "Max", 0xFFFFFFFFu));
    quint32 number = 0;
    EXPECT_FALSE(ReadRegDword(HKEY_CURRENT_USER, key, "Long", number));
    EXPECT_TRUE(ReadRegDword(HKEY_CURRENT_USER, key, "Max", number));
    EXPECT_EQ(number, 0xFFFFFFFFu);
}

TEST_F(AppSettings, DebugModeOnlyForTheNumberOne)
{
    struct Case
    {
        // A user value, when present, hides the machine value. So {2, 1} and {0, 1} give false
        // even though the machine holds 1, and {-1, 1} gives true.
        int user; // -1: absent
        int machine;
        bool debug;
    };
    const Case cases[] = {
        {-1, -1, false}, {1, -1, true}, {-1, 1, true}, {2, -1, false}, {0, 1, false}, {2, 1, false},
    };
    const QString key = GetAppRegistryKey();
    for (const Case& c : cases)
    {
        // Both scopes are cleared on each round so that a value from an earlier case cannot decide
        // this one.
        DeleteRegValueInUser(key, "DebugMode");
        CSettingsStore::DeleteValue(HKEY_LOCAL_MACHINE, key, "DebugMode");
        if (c.user >= 0)
            WriteRegDword(HKEY_CURRENT_USER, key, "DebugMode", quint32(c.user));
        if (c.machine >= 0)
            WriteRegDword(HKEY_LOCAL_MACHINE, key, "DebugMode", quint32(c.machine));
        EXPECT_EQ(IsDebugMode(), c.debug) << "user " << c.user << ", machine " << c.machine;
    }
}

TEST_F(AppSettings, FoldersComeFromTheInstallationsSettings)
{
    // An installer writes the machine scope as text.
    QDir().mkpath(m_home.filePath("machine"));
    // The machine scope is kept as a text file, whose path the store gives for the machine root.
    QFile file(CSettingsStore::FilePath(HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each value is written with its "sz:" prefix, and it reads back below without the prefix and
    // with a trailing slash added.
    file.write("[Software\\Talvecor\\Kelvora\\2007]\n"
               "AppPath=sz:/opt/kelvora\n"
               "SystemPath=sz:/opt/kelvora/data\n");
    file.close();

    // The paths are derived again so that the registry key is taken from the file's section and
    // the folders from its values.
    InitAppPaths();
    EXPECT_EQ(GetAppRegistryKey(), "Software\\Talvecor\\Kelvora\\2007");
    EXPECT_EQ(GetAppPath(), "/opt/kelvora/");
    EXPECT_EQ(GetSystemPath(), "/opt/kelvora/data/");
    // The intro folder is the data folder plus "help/intro/".
    EXPECT_EQ(GetIntroFolder(), "/opt/kelvora/data/help/intro/");

    // A user's own value wins; an empty data folder stays empty.
    WriteAppSettingString(HKEY_CURRENT_USER, "AppPath", "/home/me/kelvora/");
    // An empty user value wins over the machine's data folder. This leaves the intro folder
    // relative: "" plus "help/intro/".
    WriteAppSettingString(HKEY_CURRENT_USER, "SystemPath", "");
    InitAppPaths();
    EXPECT_EQ(GetAppPath(), "/home/me/kelvora/");
    EXPECT_EQ(GetSystemPath(), "");
    EXPECT_EQ(GetIntroFolder(), "help/intro/");
}

TEST_F(AppSettings, ProgramFolderDefaultsToTheProgramsOwnFolder)
{
    // With nothing stored, the program folder is the folder of the running module with a slash
    // added, and the data folder stays empty.
    InitAppPaths();
    EXPECT_EQ(GetAppPath(), QFileInfo(GetModuleFileName()).absolutePath() + "/");
    EXPECT_EQ(GetSystemPath(), "");
}

TEST_F(AppSettings, SettingFolderIsTheUsersValueElseTheDocumentsFolder)
{
    // HOME and XDG_CONFIG_HOME are redirected into the temporary directory, so the documents
    // folder resolves to its "Documents" subfolder.
    const ScopedEnvironment home("HOME", m_home.path().toUtf8());
    const ScopedEnvironment config("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());

    EXPECT_EQ(GetMyDocumentsFolder(), m_home.filePath("Documents") + "/");
    // Only the user's own value counts: a machine value is no folder of this user.
    WriteRegString(HKEY_LOCAL_MACHINE, GetAppRegistryKey(), "SavePath_Create", "/srv/shared/");
    // Only the user scope is consulted, so the machine's value is ignored and the documents folder
    // is returned.
    EXPECT_EQ(GetSettingFolder("SavePath_Create"), m_home.filePath("Documents") + "/");
    WriteAppSettingString(HKEY_CURRENT_USER, "SavePath_Create", "");
    EXPECT_EQ(GetSettingFolder("SavePath_Create"), m_home.filePath("Documents") + "/") << "empty is none";
    WriteAppSettingString(HKEY_CURRENT_USER, "SavePath_Create", "/home/me/letters");
    // A user's value is returned as written: unlike the documents folder, no trailing slash is
    // added.
    EXPECT_EQ(GetSettingFolder("SavePath_Create"), "/home/me/letters");
}

// An account without a documents folder gets one; where none can be made (a file of that name is
// in the way), documents go to the home folder.
TEST_F(AppSettings, DocumentsFolderIsMadeElseTheHomeFolder)
{
    const ScopedEnvironment home("HOME", m_home.path().toUtf8());
    const ScopedEnvironment config("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    QDir(m_home.filePath("Documents")).removeRecursively();
    // The missing Documents folder is created by the call itself, as the next check confirms.
    EXPECT_EQ(GetMyDocumentsFolder(), m_home.filePath("Documents") + "/");
    EXPECT_TRUE(QFileInfo(m_home.filePath("Documents")).isDir());

    ASSERT_TRUE(QDir(m_home.filePath("Documents")).removeRecursively());
    // A plain file named Documents makes the folder impossible to create, so the call falls back
    // to the home folder with a slash.
    QFile blocker(m_home.filePath("Documents"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(GetMyDocumentsFolder(), m_home.path() + "/");
}

TEST_F(AppSettings, TemporaryFolderEndsInASlash)
{
    // The temporary folder follows TMPDIR and gains a trailing slash.
    const ScopedEnvironment temp("TMPDIR", m_home.path().toUtf8());
    EXPECT_EQ(GetTempFolder(), m_home.path() + "/");
}
