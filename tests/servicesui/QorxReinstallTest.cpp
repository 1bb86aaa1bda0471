// Installing the framework again over a working one, as a person does it from the installation
// dialog: an FTP server whose root holds the web site, PHP serving its web root.
#include "ServicesUiSupport.h"
#include "res/dialogs/QorxInstall.h"
#include "support/CurlFetch.h"
#include "support/QorxSite.h"

#include "base/TextHelpers.h"
#include "services/QorxInstaller.h"
#include "servicesui/DlgQorxInstall.h"

#include <gtest/gtest.h>

using namespace DialogTest;
using namespace ServicesUi;

namespace
{
const QString AdminUser = QStringLiteral("editor");
const QString AdminPassword = QStringLiteral("s3cret [x] & more");
const QString Target = QStringLiteral("https://example.com/spring?a=1&b=2");

class QorxReinstall : public testing::Test, protected QorxSite
{
protected:
    // The dialog as the site-account wizard opens it, with the database the account knows.
    void Open(CDlgQorxInstall& dialog, const QString& database) const
    {
        dialog.m_frameworkUrl = AdminUrl();
        dialog.m_languageCode = QStringLiteral("en");
        dialog.m_serverType = QStringLiteral("php");
        dialog.m_ftpServer = m_settings.ftpServer;
        dialog.m_ftpPort = m_settings.ftpPort;
        dialog.m_ftpUser = m_settings.ftpUserName;
        dialog.m_ftpPassword = m_settings.ftpPassword;
        dialog.m_ftpFolder = m_settings.ftpRemoteDirectory;
        dialog.m_databaseServer = database;
        dialog.m_databaseName = m_settings.databaseName;
        dialog.m_adminUser = AdminUser;
        dialog.m_adminPassword = AdminPassword;
    }

    // Presses Install with that database typed in, answers the question about what is there with
    // the button given and returns what the question said.
    QString Reinstall(CDlgQorxInstall& dialog, const QString& typedDatabase, const QString& answer,
                      const QString& picture)
    {
        QString told;
        ModalScript script;
        script
            .ThenTitled("Install Quorvane",
                        [&](QWidget* window)
                        {
                            Type(*CWnd::FromHandle(window), IDC_DATABASE_SERVER, typedDatabase);
                            Click(*CWnd::FromHandle(window), IDC_INSTALL);
                        })
            .ThenShowing("is already installed on this website",
                         [&](QWidget* box)
                         {
                             told = box->property("text").toString();
                             if (!picture.isEmpty())
                                 box->grab().save(ArtifactPath(picture));
                             ClickButton(box, answer);
                         })
            .ThenShowing("Quorvane installed successfully!", [](QWidget* box) { ClickButton(box, "OK"); });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(script.Finished()) << "the installation did not end as the person chose";
        return told;
    }

    QString SiteDatabase() const
    {
        QorxInstalledFramework site;
        EXPECT_EQ(CQorxInstaller().ReadInstalledFramework(AdminUrl(), AdminUser, AdminPassword, site), 0);
        return site.databaseServer;
    }

    ScopedSettings m_programSettings;
};
} // namespace

TEST_F(QorxReinstall, TellsWhatIsThereFirstKeepsTheStatisticsOrLeavesThemAndLinksSentBeforeStillLead)
{
    // A short password is refused before anything goes to the site.
    {
        CDlgQorxInstall dialog;
        Open(dialog, Database("first.sqlite"));
        ModalScript script;
        script
            .ThenTitled("Install Quorvane",
                        [&](QWidget* window)
                        {
                            Type(*CWnd::FromHandle(window), IDC_ADMIN_PASSWORD, "short");
                            Click(*CWnd::FromHandle(window), IDC_INSTALL);
                        })
            .ThenShowing("at least 8 characters", [](QWidget* box) { ClickButton(box, "OK"); })
            .ThenAgain([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                       [](QWidget* window)
                       {
                           Type(*CWnd::FromHandle(window), IDC_ADMIN_PASSWORD, AdminPassword);
                           Click(*CWnd::FromHandle(window), IDC_INSTALL);
                       })
            .ThenShowing("Quorvane installed successfully!", [](QWidget* box) { ClickButton(box, "OK"); });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(script.Finished()) << "the installation after the short password did not end";
    }

    // A newsletter sent with a tracked link, and one reader's click on it.
    CQorxInstaller::IdNameMap trackerByLink;
    ASSERT_EQ(CQorxInstaller().RegisterLinkTrackers(AdminUrl(), AdminUser, AdminPassword,
                                                    {"{G}", "Kelvora", "{N-1}", "Spring"}, {Target},
                                                    trackerByLink),
              0);
    const QString link =
        m_web.Url(QStringLiteral("admin/v.php?u=ann%40x.test&t=") + UrlEncode(trackerByLink[Target]));
    ASSERT_EQ(CurlFetch(link).location, Target);

    // Another database typed in: the person is told what is there, and keeps it.
    {
        CDlgQorxInstall dialog;
        Open(dialog, Database("first.sqlite"));
        const QString told = Reinstall(dialog, Database("second.sqlite"), "Yes", "reinstall-question.png");
        EXPECT_TRUE(told.contains("Quorvane 2 is already installed on this website and working."))
            << told.toStdString();
        EXPECT_TRUE(told.contains("Its database: " + Database("first.sqlite"))) << told.toStdString();
        EXPECT_TRUE(told.contains("Statistics: newsletters 1, tracked links 1, opens 0, clicks 1"))
            << told.toStdString();
        EXPECT_TRUE(told.contains("You entered another database: " + Database("second.sqlite")))
            << told.toStdString();
        EXPECT_TRUE(told.contains("Keep the current database and its statistics?")) << told.toStdString();
        EXPECT_EQ(dialog.m_databaseServer, Database("first.sqlite"))
            << "the account keeps the database in use";
    }
    EXPECT_EQ(SiteDatabase(), Database("first.sqlite"));

    // The same again, and this time the person chooses the new database.
    {
        CDlgQorxInstall dialog;
        Open(dialog, Database("first.sqlite"));
        Reinstall(dialog, Database("second.sqlite"), "No", QString());
        EXPECT_EQ(dialog.m_databaseServer, Database("second.sqlite"));
    }
    EXPECT_EQ(SiteDatabase(), Database("second.sqlite"));
    const CurlAnswer answer = CurlFetch(link);
    EXPECT_EQ(answer.status, 302) << "the link of the mail sent before";
    EXPECT_EQ(answer.location, Target);
}
