/*
 * Checks that with no store address set, opening an online page fails and the user is told why.
 * For the test the settings point into a temporary folder, and afterwards they are reset, with
 * InitAppPaths rerun each time.
 */
#include "controls/OnlinePage.h"

#include "base/AppSettings.h"
#include "platform/core/SettingsStore.h"
#include "support/AnsweringApp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Without a store address the online entries say why nothing opens.
TEST(OnlinePage, WithoutAStoreAddressSaysWhy)
{
    QTemporaryDir home;
    CSettingsStore::SetLocations(home.filePath(QStringLiteral("user")),
                                 home.filePath(QStringLiteral("machine")));
    InitAppPaths();
    AnsweringApp app;
    EXPECT_FALSE(OpenOnlinePageOrSay(1));
    EXPECT_EQ(app.messages, QStringList{"No online page is set.\n\nThis installation does not know the web "
                                        "address of the Kelvora website, so its pages cannot be opened."});
    CSettingsStore::SetLocations({}, {});
    InitAppPaths();
}
