// Every settings page and dialog of the sender and the site accounts asks for its own help page.
#include "EmailSettingsSupport.h"
#include "support/HelpRecorder.h"

#include "controls/CommandIds.h"
#include "mailui/DlgSendOptionsMoreSettings.h"
#include "mailui/DlgServicesMoreSettings.h"
#include "mailui/DlgSiteAccounts.h"
#include "mailui/EmailSettingsSheet.h"
#include "res/dialogs/PageSenderSendOptions.h"
#include "res/dialogs/PageSenderServices.h"
#include "res/dialogs/SendOptionsMoreSettings.h"
#include "res/dialogs/ServicesMoreSettings.h"
#include "res/dialogs/SiteAccounts.h"

using namespace ndb;
using DialogTest::ClickButton;
using DialogTest::ModalScript;

namespace
{
// Runs the dialog, presses its Help button and closes it.
void PressHelp(CDialog& dialog, const QString& close)
{
    // The script is started before DoModal because DoModal does not return until the dialog
    // closes, so the step has to be in place to act on the dialog while it is up; its matcher
    // accepts only this dialog's own window.
    ModalScript script;
    script.Then([&](QWidget* w) { return w == dialog.GetSafeHwnd(); },
                [&](QWidget* window)
                {
                    // Help is pressed first and the closing button second, because the closing
                    // button ends DoModal.
                    ClickButton(window, QStringLiteral("Help"));
                    ClickButton(window, close);
                });
    script.Start();
    dialog.DoModal();
    // Fails when the dialog closed without the scripted step having run.
    EXPECT_TRUE(script.Finished());
}
} // namespace

TEST(SenderHelp, EachPageAndDialogAsksForItsOwnTopic)
{
    ServicesUi::ScopedSettings settings;
    CHelpRecorder mainWnd;
    // The recorder becomes the main window so that the help requests go to it and are kept in its
    // topics, which the end of the test compares.
    ASSERT_TRUE(mainWnd.Create(QString(), QString(), 0, CRect(0, 0, 10, 10), nullptr, 0));
    AfxSetMainWnd(&mainWnd);
    CNdbNewsletter newsletter;
    EmailSettingsTest::FakeContext context(&newsletter);
    // A fresh sheet is opened for each page, starting on that page, so each of the two pages asks
    // for help once.
    for (const int page : {EmailSettingsSheet::DeliveryPage, EmailSettingsSheet::ServicesPage})
    {
        EmailSettingsSheet sheet(context, newsletter);
        sheet.Sheet().m_psh.nStartPage = UINT(page);
        PressHelp(sheet.Sheet(), QStringLiteral("Cancel"));
    }
    CNdbSender sender;
    CDlgSendOptionsMoreSettings delivery(&sender);
    PressHelp(delivery, QStringLiteral("Cancel"));
    CDlgServicesMoreSettings services(&sender);
    PressHelp(services, QStringLiteral("Cancel"));
    CDlgSiteAccounts accounts;
    PressHelp(accounts, QStringLiteral("Close"));
    // Delivers pending events before the recorder stops being the main window, so a help request
    // that is still queued is recorded.
    QCoreApplication::processEvents();
    AfxSetMainWnd(nullptr);
    // The topics must arrive in the order the dialogs were shown, one per dialog, each equal to
    // the dialog's resource ID.
    EXPECT_EQ(mainWnd.topics, (std::vector<WPARAM>{IDD_PAGE_SENDER_SEND_OPTIONS, IDD_PAGE_SENDER_SERVICES,
                                                   IDD_SEND_OPTIONS_MORE_SETTINGS, IDD_SERVICES_MORE_SETTINGS,
                                                   IDD_SITE_ACCOUNTS}));
}
