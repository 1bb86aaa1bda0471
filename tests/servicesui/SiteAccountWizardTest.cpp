// The site-account wizard as a user runs it: an FTP server whose root holds the web site, PHP
// serving its web root, the framework installed from the program's own packages.
#include "ServicesUiSupport.h"
#include "SiteAccountWizardSteps.h"
#include "res/dialogs/FtpAdvanced.h"
#include "res/dialogs/PageSiteAccountProperties1.h"
#include "res/dialogs/PageSiteAccountProperties2.h"
#include "res/dialogs/QorxInstall.h"
#include "support/FreeLoopbackPort.h"
#include "support/FtpServer.h"
#include "support/PhpServer.h"

#include "controls/KVPropertySheet.h"
#include "ndb/NdbSender.h"
#include "servicesui/PageSiteAccountProperties1.h"
#include "servicesui/PageSiteAccountProperties2.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace DialogTest;
using namespace ServicesUi;
using namespace ndb;

namespace
{
// Holds both quote marks, a dollar sign, brackets, a blank and a letter outside ASCII. The final
// checks expect it in the account exactly as typed.
const QString Password = QString::fromUtf16(u"p'a\"s$s [x] \u00F6");

// Members are built in declaration order. The site folders therefore exist before the FTP and PHP
// servers start on them, and the account exists before the pages that take its address.
class SiteAccountWizard : public testing::Test
{
protected:
    SiteAccountWizard()
    {
        m_account.SetField(1, CNdbFieldValue(CNdbBase::CreateGuidString()));
        m_sheet.m_backCaption = QStringLiteral("< Back");
        m_sheet.m_nextCaption = QStringLiteral("Next >");
        // Adding the pages in this order makes index 0 step 1 and index 1 step 2, as OnStep counts
        // them. The wizard flag supplies the Back, Next and Finish buttons that the scripts click.
        m_sheet.AddPage(&m_step1);
        m_sheet.AddPage(&m_step2);
        m_sheet.m_psh.dwFlags |= PSH_WIZARD | PSH_HASHELP;
    }

    // The wizard is the active modal window again, showing that step.
    auto OnStep(int index)
    {
        // Matches only while the sheet itself is the active window and shows that page. A step
        // therefore waits until any box or dialog on top is closed. The lambda captures this, so
        // it is valid only while the fixture lives.
        return [this, index](QWidget* w)
        { return w == m_sheet.GetSafeHwnd() && m_sheet.GetActiveIndex() == index; };
    }
    int TestPagesStored() const
    {
        // Each upload of a file with the test-file marker is one folder tried while searching for
        // the web root. Counting these STOR commands measures how far a search got.
        return int(m_ftp.Commands().filter(QRegularExpression("^STOR .*kv_testfile_tmp_")).size());
    }
    QString Website() const { return QStringLiteral("127.0.0.1:%1/news/2008/").arg(m_web.Port()); }
    // Types the site address and the FTP account on step 1, then opens the advanced settings.
    void TypeAccount(const QString& website, const QString& server = QStringLiteral("127.0.0.1"),
                     const QString& user = FtpServer::User)
    {
        // The defaults are the local FTP server and its account. Callers pass other values only to
        // add blanks around them.
        Type(m_step1, IDC_WEBSITE_URL, website);
        Type(m_step1, IDC_FTP_SERVER2, server);
        Type(m_step1, IDC_FTP_USER, user);
        Type(m_step1, IDC_FTP_PASSWORD, FtpServer::Password);
        Click(m_step1, IDC_ADVANCED);
    }

    ScopedSettings m_settings;
    QTemporaryDir m_site;
    QTemporaryDir m_data; // the framework's database, outside the served folders
    // Runs before m_ftp and m_web are built. The extra folders beside public_html give the search
    // other candidates to try. The result itself is never checked.
    const bool m_foldersMade{QDir(m_site.path()).mkpath("public_html") &&
                             QDir(m_site.path()).mkpath("logs") && QDir(m_site.path()).mkpath("mail") &&
                             QDir(m_site.path()).mkpath("tmp")};
    // The FTP root is the whole site folder, while PHP serves only public_html. The folder that
    // serves the address therefore lies below the FTP root and has to be found.
    FtpServer m_ftp{m_site.path()};
    PhpServer m_web{m_site.filePath("public_html")};
    CNdbSender m_account;
    CPageSiteAccountProperties1 m_step1{&m_account};
    CPageSiteAccountProperties2 m_step2{&m_account};
    CKVPropertySheet m_sheet{QStringLiteral("Site Settings")};
};
} // namespace

TEST_F(SiteAccountWizard, FindsTheWebRootInstallsTheFrameworkAndFillsTheAccount)
{
    int storedBeforeAbort = 0;
    ModalScript script;
    script
        .Then(OnStep(0),
              [&](QWidget*)
              {
                  // A site address whose server is not there: nothing can match.
                  TypeAccount(QStringLiteral("http://127.0.0.1:%1/news/2008/").arg(FreeLoopbackPort()));
              })
        .ThenTitled("FTP and Web Server Advanced Settings",
                    [&](QWidget* dialog)
                    {
                        CWnd* wnd = CWnd::FromHandle(dialog);
                        // The remote folder starts empty, which is why the mismatch question
                        // follows Next.
                        EXPECT_EQ(Item(*wnd, IDC_FTP_FOLDER)->property("text").toString(), QString());
                        Type(*wnd, IDC_FTP_PORT, QString::number(m_ftp.Port()));
                        SaveArtifact(*wnd, "dialog_184.png");
                        ClickButton(dialog, "OK");
                    })
        .ThenAgain(OnStep(0), [&](QWidget*) { Click(m_sheet, ID_WIZNEXT); })
        .ThenShowing("There is a mismatch between the website url and the remote directory",
                     [](QWidget* box) { ClickButton(box, "Yes"); })
        .ThenTitled("Find remote directory",
                    [&](QWidget* progress)
                    {
                        SaveArtifact(*CWnd::FromHandle(progress), "search_progress.png");
                        // Abort is pressed while the progress window is up, and the failure box
                        // follows it.
                        ClickButton(progress, "Abort");
                    })
        .ThenShowing("Failed to match website url with remote directory",
                     [&](QWidget* box)
                     {
                         // Counted at the failure box, so it holds only the uploads made before
                         // Abort.
                         storedBeforeAbort = TestPagesStored();
                         ClickButton(box, "OK");
                     })
        .ThenAgain(OnStep(0),
                   [&](QWidget*)
                   {
                       // A failed search must leave the account without a site address.
                       EXPECT_TRUE(m_account.GetString(SenderSiteAddress).isEmpty()) << "nothing stored yet";
                       // The real address now lets the search find public_html/news/2008.
                       Type(m_step1, IDC_WEBSITE_URL, Website());
                       SaveArtifact(m_sheet, "page_316.png");
                       Click(m_sheet, ID_WIZNEXT);
                   })
        .ThenShowing("There is a mismatch between the website url and the remote directory",
                     [](QWidget* box) { ClickButton(box, "Yes"); })
        .ThenAgain(OnStep(1),
                   [&](QWidget*)
                   {
                       SaveArtifact(m_sheet, "page_318.png");
                       // A user name with a letter outside ASCII. The install dialog below must
                       // show it unchanged.
                       Type(m_step2, IDC_ADMIN_USER, QString::fromUtf16(u"R\u00E9dacteur"));
                       Type(m_step2, IDC_ADMIN_PASSWORD, Password);
                       Click(m_step2, IDC_SITE_ACCOUNT2_INSTALL);
                   })
        .ThenTitled("Install Quorvane",
                    [&](QWidget* dialog)
                    {
                        CWnd* wnd = CWnd::FromHandle(dialog);
                        EXPECT_EQ(Item(*wnd, IDC_ADMIN_USER)->property("text").toString(),
                                  QString::fromUtf16(u"R\u00E9dacteur"));
                        // The database lies in m_data, outside the folders the web server serves.
                        Type(*wnd, IDC_DATABASE_SERVER, "sqlite:" + m_data.filePath("quorvane.sqlite"));
                        Type(*wnd, IDC_DATABASE_NAME, "quorvane");
                        Type(*wnd, IDC_ADMIN_EMAIL, "editor@example.com");
                        SaveArtifact(*wnd, "dialog_239.png");
                        Click(*wnd, IDC_INSTALL);
                    })
        .ThenShowing("Quorvane installed successfully!", [](QWidget* box) { ClickButton(box, "OK"); })
        .ThenAgain(OnStep(1),
                   [&](QWidget*)
                   {
                       // A finished installation sets the statistics flag and copies the admin
                       // e-mail into the account.
                       EXPECT_TRUE(m_account.GetBool(SenderSiteStatistics, false));
                       EXPECT_EQ(m_account.GetString(SenderAdminEmail), "editor@example.com");
                       // A wrong password makes the check fail, and the next step expects the
                       // statistics flag cleared. The right password is then checked again.
                       Type(m_step2, IDC_ADMIN_PASSWORD, Password + "x");
                       Click(m_step2, IDC_SITE_ACCOUNT2_CHECK);
                   })
        .ThenShowing("Quorvane was found, but the username and/or password is incorrect.",
                     [](QWidget* box) { ClickButton(box, "OK"); })
        .ThenAgain(OnStep(1),
                   [&](QWidget*)
                   {
                       EXPECT_FALSE(m_account.GetBool(SenderSiteStatistics, true));
                       Type(m_step2, IDC_ADMIN_PASSWORD, Password);
                       Click(m_step2, IDC_SITE_ACCOUNT2_CHECK);
                   })
        .ThenShowing("Connection to Quorvane was successful!", [](QWidget* box) { ClickButton(box, "OK"); })
        .ThenAgain(OnStep(1), [&](QWidget*) { Click(m_sheet, IDCANCEL); })
        .ThenShowing("Are you sure you wish to exit without saving?",
                     [](QWidget* box) { ClickButton(box, "No"); })
        .ThenAgain(OnStep(1), [&](QWidget*) { Click(m_sheet, ID_WIZFINISH); });
    script.Start();

    EXPECT_EQ(m_sheet.DoModal(), ID_WIZFINISH);
    EXPECT_TRUE(script.Finished());
    // Some folders were tried before Abort, but not all of them, so Abort ended the search early.
    EXPECT_GT(storedBeforeAbort, 0);
    EXPECT_LT(storedBeforeAbort, 3 * 5) << "Abort ended the search before all folders were tried";

    // The stored address gains the scheme that Website() lacks.
    const QString site = QStringLiteral("http://") + Website();
    EXPECT_EQ(m_account.GetString(SenderSiteAddress), site);
    EXPECT_EQ(m_account.GetString(SenderFtpServer), "127.0.0.1");
    EXPECT_EQ(m_account.GetString(SenderFtpUser), FtpServer::User);
    EXPECT_EQ(m_account.GetString(SenderFtpPassword), FtpServer::Password);
    // The folder found is public_html followed by the address path, stored without a trailing
    // slash.
    EXPECT_EQ(m_account.GetString(SenderFtpFolder), "/public_html/news/2008");
    EXPECT_EQ(m_account.GetInt(SenderSiteNumber424, 0), m_ftp.Port());
    EXPECT_EQ(m_account.GetInt(SenderSiteNumber425, 0), 3);
    EXPECT_TRUE(m_account.GetBool(SenderSiteSwitch426, false));
    EXPECT_EQ(m_account.GetString(SenderSiteType), "php");
    EXPECT_TRUE(m_account.GetBool(SenderSiteWebView, false));
    EXPECT_EQ(m_account.GetString(SenderSiteAccess630), QString::fromUtf16(u"R\u00E9dacteur"));
    EXPECT_EQ(m_account.GetString(SenderSiteAccess631), Password);
    // The framework page is the site address plus admin/qorx_2_services_lamp.php, because the
    // detected type is php.
    EXPECT_EQ(m_account.GetString(SenderSiteAccess650), site + "admin/qorx_2_services_lamp.php");
    EXPECT_EQ(m_account.GetString(SenderDatabaseServer), "sqlite:" + m_data.filePath("quorvane.sqlite"));
    EXPECT_EQ(m_account.GetString(SenderDatabaseName), "quorvane");
    EXPECT_TRUE(m_account.GetBool(SenderDynamicServices, false));
    EXPECT_TRUE(m_account.GetBool(SenderSiteStatistics, false));

    // The folders of the address were made below the web root; no test page or probe is left.
    EXPECT_TRUE(QFileInfo(m_site.filePath("public_html/news/2008/admin/qorx_2_services_lamp.php")).isFile());
    // Walks every file under the site, including folders the search only visited.
    QStringList leftOver;
    QDirIterator files(m_site.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
    {
        const QString file = files.next();
        if (file.contains("kv_testfile_tmp_") || file.contains("testtestservertype"))
            leftOver.append(file);
    }
    EXPECT_TRUE(leftOver.isEmpty()) << leftOver.join(' ').toStdString();
    // Both scripts were tried in the folder found.
    const QStringList probes = m_ftp.Commands().filter(QRegularExpression("^STOR .*testtestservertype"));
    // Exactly two probe uploads, both in the folder found, so no probe went to a wrong folder.
    ASSERT_EQ(probes.size(), 2);
    for (const QString& probe : probes)
        EXPECT_TRUE(probe.startsWith("STOR /public_html/news/2008/")) << probe.toStdString();
}

TEST_F(SiteAccountWizard, AFolderTypedWithBackslashesIsCheckedWithSlashesAndKeptAsTyped)
{
    // The folder already exists, so the typed folder serves the address and no search is needed.
    ASSERT_TRUE(QDir(m_site.path()).mkpath("public_html/news"));
    // Written with backslashes and a trailing one. The check must still work, and the stored value
    // must keep this form.
    const QString typed = "\\public_html\\news\\";
    ModalScript script;
    script
        .Then(OnStep(0),
              [&](QWidget*) { TypeAccount(QStringLiteral("127.0.0.1:%1/news").arg(m_web.Port())); })
        .ThenTitled("FTP and Web Server Advanced Settings",
                    [&](QWidget* dialog)
                    {
                        CWnd* wnd = CWnd::FromHandle(dialog);
                        Type(*wnd, IDC_FTP_PORT, QString::number(m_ftp.Port()));
                        Type(*wnd, IDC_FTP_FOLDER, typed);
                        ClickButton(dialog, "OK");
                    })
        .ThenAgain(OnStep(0), [&](QWidget*) { Click(m_step1, IDC_CHECK); })
        .ThenShowing("Successfully checked the FTP and web server settings...",
                     [](QWidget* box) { ClickButton(box, "OK"); })
        .ThenAgain(OnStep(0), [&](QWidget*) { Click(m_sheet, ID_WIZNEXT); })
        .ThenAgain(OnStep(1),
                   [&](QWidget*)
                   {
                       // Stored exactly as typed, although the check used slashes.
                       EXPECT_EQ(m_account.GetString(SenderFtpFolder), typed);
                       EXPECT_EQ(m_account.GetString(SenderSiteType), "php");
                       EXPECT_TRUE(m_account.GetBool(SenderSiteWebView, false));
                       Click(m_sheet, IDCANCEL);
                   })
        .ThenShowing("Are you sure you wish to exit without saving?",
                     [](QWidget* box) { ClickButton(box, "Yes"); });
    script.Start();
    EXPECT_EQ(m_sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
    // Nothing was searched: the folder served the address at once.
    EXPECT_TRUE(m_ftp.Commands().filter(QRegularExpression("^(MLSD|LIST)")).isEmpty());
}

// An address pasted with blanks around it is checked and stored without them, so no folder on
// the server and no link gets a blank. Back from step 2 returns to step 1 also while step 2's
// check would fail: the address there may be what makes it fail.
TEST_F(SiteAccountWizard, BlanksAroundTheAddressGoAndBackFromStep2AlwaysWorks)
{
    ModalScript script;
    script.Then(OnStep(0),
                [&](QWidget*)
                {
                    // Blanks surround the address, the server and the user. A tab is among them.
                    TypeAccount(QStringLiteral("  %1 \t").arg(Website()), QStringLiteral(" 127.0.0.1 "),
                                FtpServer::User + QStringLiteral(" "));
                });
    // The shared steps type the FTP port, press Next on step 1 and answer Yes, so the trimmed
    // address is searched for.
    TypePortAndSearchTheFolder(script, m_sheet, OnStep(0), m_ftp.Port())
        .ThenAgain(OnStep(1),
                   [&](QWidget*)
                   {
                       // No framework answers on the site: this user could not be checked.
                       Type(m_step2, IDC_ADMIN_USER, QStringLiteral("editor"));
                       // No framework runs on this site, so step 2's check cannot succeed. Back
                       // must still reach step 1.
                       Click(m_sheet, ID_WIZBACK);
                   })
        .ThenAgain(OnStep(0),
                   [&](QWidget*)
                   {
                       // Step 1 now shows the address trimmed and with its scheme.
                       EXPECT_EQ(Item(m_step1, IDC_WEBSITE_URL)->property("text").toString(),
                                 "http://" + Website());
                       Click(m_sheet, IDCANCEL);
                   })
        .ThenShowing("Are you sure you wish to exit without saving?",
                     [](QWidget* box) { ClickButton(box, "Yes"); });
    script.Start();
    EXPECT_EQ(m_sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
    // Cancel answered with Yes still leaves the values that were written when the pages were left,
    // including the user from step 2.
    EXPECT_EQ(m_account.GetString(SenderSiteAddress), "http://" + Website());
    EXPECT_EQ(m_account.GetString(SenderFtpServer), "127.0.0.1");
    EXPECT_EQ(m_account.GetString(SenderFtpUser), FtpServer::User);
    EXPECT_EQ(m_account.GetString(SenderFtpFolder), "/public_html/news/2008");
    EXPECT_EQ(m_account.GetString(SenderSiteAccess630), "editor") << "what step 2 held is kept";
    // Every folder that was made is split into its parts. No part may carry blanks from the typed
    // address.
    for (const QString& made : m_ftp.Commands().filter(QRegularExpression("^MKD ")))
    {
        for (const QString& folder : made.mid(4).trimmed().split(u'/', Qt::SkipEmptyParts))
            EXPECT_EQ(folder, folder.trimmed()) << made.toStdString();
    }
}

TEST(SiteAccountWizardStep2, CancelledInstallationKeepsTheAccountAndAnEmptyUserFinishesAtOnce)
{
    ScopedSettings settings;
    CNdbSender account;
    // The address uses a backslash and lacks a trailing slash. The framework URL below expects
    // both made into ordinary slashes.
    account.SetField(SenderSiteAddress, CNdbFieldValue(QStringLiteral("http://example.com\\news")));
    account.SetField(SenderSiteType, CNdbFieldValue(QStringLiteral("php")));
    account.SetField(SenderSiteAccess630, CNdbFieldValue(QStringLiteral("old")));
    // Both flags start set, so the test can show that they are cleared later.
    account.SetField(SenderSiteStatistics, CNdbFieldValue(NdbValueBool, true));
    account.SetField(SenderDynamicServices, CNdbFieldValue(NdbValueBool, true));
    CPageSiteAccountProperties1 step1(&account);
    CPageSiteAccountProperties2 step2(&account);
    CKVPropertySheet sheet(QStringLiteral("Site Settings"));
    sheet.AddPage(&step1);
    sheet.AddPage(&step2);
    sheet.m_psh.dwFlags |= PSH_WIZARD;
    // Opens the wizard on step 2 directly.
    sheet.m_psh.nStartPage = 1;

    QStringList told;
    ModalScript script;
    script.ThenTitled("Step 2 - Quorvane", [&](QWidget*) { Click(step2, IDC_SITE_ACCOUNT2_INSTALL); })
        .ThenTitled("Install Quorvane",
                    [&](QWidget* dialog)
                    {
                        // The install dialog is filled in with the user already stored in the
                        // account.
                        EXPECT_EQ(
                            Item(*CWnd::FromHandle(dialog), IDC_ADMIN_USER)->property("text").toString(),
                            "old");
                        ClickButton(dialog, "Cancel");
                    })
        .ThenAgain([&](QWidget* w) { return w == sheet.GetSafeHwnd(); },
                   [&](QWidget*)
                   {
                       // A cancelled installation leaves the flags as they were.
                       EXPECT_TRUE(account.GetBool(SenderSiteStatistics, false))
                           << "no installation, no change";
                       // An empty user lets Finish end the wizard without a check against the
                       // site.
                       Type(step2, IDC_ADMIN_USER, QString());
                       Click(sheet, ID_WIZFINISH);
                   });
    script.Start();
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    EXPECT_TRUE(script.Finished());
    // Finishing with no user stores the empty user and clears both flags. The framework URL is
    // still derived from the address and type.
    EXPECT_EQ(account.GetString(SenderSiteAccess630), QString());
    EXPECT_EQ(account.GetString(SenderSiteAccess650),
              "http://example.com/news/admin/qorx_2_services_lamp.php");
    EXPECT_FALSE(account.GetBool(SenderDynamicServices, true));
    EXPECT_FALSE(account.GetBool(SenderSiteStatistics, true));
}

TEST(SiteAddress, TheFrameworkPageFollowsTheSiteAndItsServerType)
{
    using Page = CPageSiteAccountProperties2;
    EXPECT_EQ(Page::FrameworkUrl("http://example.com/news", "php"),
              "http://example.com/news/admin/qorx_2_services_lamp.php");
    EXPECT_EQ(Page::FrameworkUrl("example.com\\news\\", "asp"),
              "http://example.com/news/admin/qorx_2_services_wisa.asp");
    EXPECT_EQ(Page::FrameworkUrl("https://example.com/", "php"),
              "https://example.com/admin/qorx_2_services_lamp.php");
    // An empty type, or one differing only in case, gives no framework page.
    EXPECT_TRUE(Page::FrameworkUrl("http://example.com/", "").isEmpty());
    EXPECT_TRUE(Page::FrameworkUrl("http://example.com/", "Php").isEmpty());
}
