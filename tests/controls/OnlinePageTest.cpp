#include "controls/OnlinePage.h"

#include "base/AppSettings.h"
#include "platform/core/SettingsStore.h"
#include "platform/ui/WinApp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
class CBoxRecorder : public CWinApp
{
public:
    int DoMessageBox(const QString& prompt, UINT, UINT) override
    {
        boxes << prompt;
        return IDOK;
    }
    QStringList boxes;
};
} // namespace

// Without a store address the online entries say why nothing opens.
TEST(OnlinePage, WithoutAStoreAddressSaysWhy)
{
    QTemporaryDir home;
    CSettingsStore::SetLocations(home.filePath(QStringLiteral("user")),
                                 home.filePath(QStringLiteral("machine")));
    InitAppPaths();
    CBoxRecorder app;
    EXPECT_FALSE(OpenOnlinePageOrSay(1));
    EXPECT_EQ(app.boxes, QStringList{"No online page is set.\n\nThis installation does not know the web "
                                     "address of the Kelvora website, so its pages cannot be opened."});
    CSettingsStore::SetLocations({}, {});
    InitAppPaths();
}
