#include "app/ShortcutStore.h"
#include "base/AppSettings.h"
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
