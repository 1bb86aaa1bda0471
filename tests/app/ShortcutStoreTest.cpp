#include "app/ShortcutStore.h"
#include "ShellTestSupport.h"
#include "app/DlgMessageBox.h"
#include "base/AppSettings.h"
#include "dialogs/DialogTestSupport.h"
#include "ndb/NdbShortcuts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
QStringList RecentPaths(const ndb::CNdbShortcuts& shortcuts)
{
    QStringList paths;
    for (const auto& item : shortcuts.Recent().GetItems())
        paths << item->GetPath();
    return paths;
}
} // namespace

// Each opened document is saved at once, except one that heads the recent files already: opening
// it again changes nothing.
TEST(ShortcutStore, OpeningADocumentSavesTheStoreUnlessItHeadsTheRecentFilesAlready)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("ShortcutsFullPath"), folder.path()));
    const QString file = CShortcutStore::FilePath(false);
    const QString june = folder.filePath(QStringLiteral("June.kvnl"));
    const QString may = folder.filePath(QStringLiteral("May.kvnl"));
    ndb::CNdbShortcuts shortcuts;
    CShortcutStore store(shortcuts);

    struct Step
    {
        QString path;
        bool saved;
        QStringList recent;
    };
    const Step steps[] = {
        {june, true, {june}},      // new
        {june, false, {june}},     // heads the recent files already
        {may, true, {may, june}},  // another one
        {june, true, {june, may}}, // known, but not the most recent
        {june, false, {june, may}},
    };
    for (const Step& step : steps)
    {
        QFile::remove(file);
        ASSERT_NE(store.AddDocument(step.path, ndb::NdbKindNewsletter, QStringLiteral("name")), nullptr);
        EXPECT_EQ(RecentPaths(shortcuts), step.recent);
        ASSERT_EQ(QFile::exists(file), step.saved) << step.path.toStdString();
        if (step.saved)
        {
            ndb::CNdbShortcuts saved;
            ASSERT_TRUE(saved.Load(file));
            EXPECT_EQ(RecentPaths(saved), step.recent);
        }
    }
}

// A store file that cannot be read is kept under a name of its own beside it, and the documents
// opened from then on are remembered in a new store.
TEST(ShortcutStore, UnreadableStoreIsSetAsideAndDocumentsAreRememberedAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("ShortcutsFullPath"), folder.path()));
    const QString file = CShortcutStore::FilePath(false);
    const QByteArray damaged("KVSC but nothing a store holds");
    for (const QString& name : {file, file + QStringLiteral(".unreadable")})
    {
        QFile write(name);
        ASSERT_TRUE(write.open(QIODevice::WriteOnly));
        write.write(damaged);
    }
    ndb::CNdbShortcuts shortcuts;
    CShortcutStore store(shortcuts);
    EXPECT_EQ(store.Load(), file + QStringLiteral(".unreadable-2")) << "an older one set aside stays";
    QFile aside(file + QStringLiteral(".unreadable-2"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);

    const QString june = folder.filePath(QStringLiteral("June.kvnl"));
    ASSERT_NE(store.AddDocument(june, ndb::NdbKindNewsletter, QStringLiteral("June")), nullptr);
    ndb::CNdbShortcuts saved;
    ASSERT_TRUE(saved.Load(file));
    EXPECT_EQ(RecentPaths(saved), QStringList{june});
    EXPECT_EQ(CShortcutStore(saved).Load(), QString()) << "a readable store stays where it is";
}

// At the start the user is told which store could not be read and where it was kept.
using ShortcutStoreAtStart = ShellTest::ShellProgram;

TEST_F(ShortcutStoreAtStart, AnUnreadableShortcutStoreIsNamedAtTheStart)
{
    const QString file = CShortcutStore::FilePath(false);
    {
        QFile write(file);
        ASSERT_TRUE(write.open(QIODevice::WriteOnly));
        write.write("not a store");
    }
    QString told;
    DialogTest::ModalScript script;
    script.Then([](QWidget* w) { return dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w)) != nullptr; },
                [&told](QWidget* box)
                {
                    told = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(box))->m_text;
                    DialogTest::ClickButton(box, QStringLiteral("OK"));
                });
    script.Start();
    StartProgram();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(told, QStringLiteral("The list of your newsletters and mailing lists could not be read:\n%1\n\n"
                                   "It was kept as %1.unreadable, and a new list was started.")
                        .arg(file));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".unreadable")));
}
