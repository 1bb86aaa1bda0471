// The FTP settings, mailing-list name and framework installation dialogs as the user meets them.
#include "ServicesUiSupport.h"
#include "res/dialogs/CreateMailingList.h"
#include "res/dialogs/FtpAdvanced.h"
#include "res/dialogs/QorxInstall.h"
#include "services/QorxReplies.h"
#include "support/ScriptedHttpServer.h"

#include "platform/ui/ComboBox.h"
#include "servicesui/DlgCreateMailingList.h"
#include "servicesui/DlgFtpAdvanced.h"
#include "servicesui/DlgQorxInstall.h"

#include <QMessageBox>

#include <gtest/gtest.h>

using namespace DialogTest;
using namespace ServicesUi;

namespace
{
// Turns the Qt window passed to a script step back into the CWnd that the dialog helpers need in
// order to find items by their resource id.
CWnd& Wnd(QWidget* window)
{
    return *CWnd::FromHandle(window);
}
} // namespace

TEST(DlgFtpAdvanced, ConnectionsOutsideTheListAreKeptAndThePortMustBeAWholeNumber)
{
    ScopedSettings settings;
    // Checks three connection counts. Only 4 is expected among the ten list entries, at index 3.
    // For 0 and 11 the list shows no selection, yet each count must come back unchanged in
    // m_connections, because the list alone cannot hold it.
    for (const int connections : {0, 11, 4})
    {
        SCOPED_TRACE(connections);
        CDlgFtpAdvanced dialog;
        dialog.m_connections = connections;
        dialog.m_ftpPort = 2121;
        QString told;
        ModalScript script;
        script
            .ThenTitled("FTP and Web Server Advanced Settings",
                        [&](QWidget* window)
                        {
                            auto* list = dynamic_cast<CComboBox*>(Wnd(window).GetDlgItem(IDC_CONNECTIONS));
                            EXPECT_EQ(list->GetCount(), 10);
                            EXPECT_EQ(list->GetCurSel(), connections == 4 ? 3 : -1);
                            // Activating IDC_ACTIVE is what the m_connectionType check after
                            // DoModal relies on. The port is then emptied, so the first OK must be
                            // refused.
                            Click(Wnd(window), IDC_ACTIVE);
                            Type(Wnd(window), IDC_FTP_PORT, QString());
                            ClickButton(window, "OK");
                        })
            .Then([](QWidget* w) { return w->inherits("QMessageBox"); },
                  [&](QWidget* box)
                  {
                      told = box->property("text").toString();
                      ClickButton(box, "OK");
                  })
            .ThenAgain([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                       [&](QWidget* window)
                       {
                           Type(Wnd(window), IDC_FTP_PORT, "21");
                           ClickButton(window, "OK");
                       });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(told, "Please enter an integer.");
        EXPECT_EQ(dialog.m_connections, connections);
        EXPECT_EQ(dialog.m_connectionType, CDlgFtpAdvanced::Active);
        EXPECT_EQ(dialog.m_ftpPort, 21);
    }
}

TEST(DlgCreateMailingList, TakesTheNameAsTypedAlsoEmpty)
{
    ScopedSettings settings;
    // One name has blanks on both sides and a letter outside ASCII, and the other is empty. Each
    // must be stored exactly as typed. The starting value "before" shows that an empty entry
    // replaces the old name rather than being ignored.
    for (const QString& name : {QString::fromUtf16(u" Kunden \u00C4 "), QString()})
    {
        CDlgCreateMailingList dialog;
        dialog.m_name = "before";
        ModalScript script;
        script.ThenTitled("Create Mailing List",
                          [&](QWidget* window)
                          {
                              Type(Wnd(window), IDC_NAME, name);
                              // Only the non-empty run saves a picture, so the artifact is written
                              // once.
                              if (!name.isEmpty())
                                  SaveArtifact(Wnd(window), "dialog_321.png");
                              ClickButton(window, "OK");
                          });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_name, name);
    }
}

TEST(DlgQorxInstall, PackagesAndServicePagesFollowTheServerType)
{
    CDlgQorxInstall dialog;
    // The framework URL and server type are the only inputs of both helpers. "php" gives the lamp
    // suffix with a .php page, and "asp" gives wisa with .asp. The manifest path also ends in the
    // language code.
    dialog.m_languageCode = "de";
    dialog.m_frameworkUrl = "http://example.com/news/admin/qorx_2_services_lamp.php";
    dialog.m_serverType = "php";
    EXPECT_EQ(dialog.ManifestPath("/q/", "ws_stats_newsletter"), "/q/ws_stats_newsletter_lamp_de.xml");
    EXPECT_EQ(dialog.ServiceUrl("ws_mailinglist"),
              "http://example.com/news/admin/ws_mailinglist_services_lamp.php");
    dialog.m_serverType = "asp";
    EXPECT_EQ(dialog.ManifestPath("/q/", "qorx_system_2_localhost"),
              "/q/qorx_system_2_localhost_wisa_de.xml");
    EXPECT_EQ(dialog.ServiceUrl("ws_stats_newsletter"),
              "http://example.com/news/admin/ws_stats_newsletter_services_wisa.asp");
    // With no folder in the framework URL, the service page has none either. The whole URL's last
    // part is replaced, not appended to.
    dialog.m_frameworkUrl = "page.asp";
    EXPECT_EQ(dialog.ServiceUrl("ws_mailinglist"), "ws_mailinglist_services_wisa.asp");
    // Upper-case "PHP" yields empty results, so the server type is matched by exact case.
    dialog.m_serverType = "PHP";
    EXPECT_TRUE(dialog.ManifestPath("/q/", "ws_mailinglist").isEmpty());
    EXPECT_TRUE(dialog.ServiceUrl("ws_mailinglist").isEmpty());
}

TEST(DlgQorxInstall, TellsEachOutcomeAndEndsOnlyWhenTheFlowIsOver)
{
    ScopedSettings settings;
    ScriptedHttpServer framework;
    // The scripted server gives the same status answer to both cases. Only the server type differs
    // between them.
    const QString adminPath = "/site/admin/qorx_2_services_lamp.php";
    framework.SetReply(adminPath + "?cmd=getstatus", QorxReplies::Status("qorxsystem", "ok", 99));
    struct Case
    {
        QString serverType;
        QString told;
        INT_PTR result;
    };
    // For "php", confirming the replacement leads to a report and the dialog closes with IDOK. For
    // "static", the status cannot be used, and the dialog stays open after the error box.
    for (const Case& c : {Case{"php", "Newer version of Quorvane already exists!", IDOK},
                          Case{"static", "Unknown error in FrameworkGetStatus()", IDCANCEL}})
    {
        SCOPED_TRACE(c.serverType.toStdString());
        CDlgQorxInstall dialog;
        dialog.m_frameworkUrl = framework.Url(adminPath);
        dialog.m_languageCode = "en";
        dialog.m_serverType = c.serverType;
        dialog.m_ftpServer = "127.0.0.1";
        dialog.m_ftpPort = 1;
        dialog.m_adminPassword = "long enough";
        QString told;
        ModalScript script;
        script
            .ThenTitled("Install Quorvane", [](QWidget* window) { Click(Wnd(window), IDC_INSTALL); })
            // The framework answers: the person is asked before it is replaced.
            .ThenShowing("is already installed on this website",
                         [](QWidget* box) { ClickButton(box, "Yes"); })
            .Then([](QWidget* w) { return w->inherits("QMessageBox"); },
                  [&](QWidget* box)
                  {
                      told = box->property("text").toString();
                      ClickButton(box, "OK");
                  });
        // The Cancel step is added only for the case whose dialog stays open. In the other case an
        // extra step would never run and Finished() would be false.
        if (c.result == IDCANCEL)
            script.ThenAgain([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                             [](QWidget* window) { ClickButton(window, "Cancel"); });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(told, c.told);
        // Neither outcome counts as an installation.
        EXPECT_FALSE(dialog.m_installed);
    }
}
