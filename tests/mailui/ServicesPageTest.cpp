// The services page of the e-mail settings and its More Settings dialog, against a site's
// mailing-list service of our own.
#include "EmailSettingsSupport.h"

#include "base/AppSettings.h"
#include "mailui/DlgServicesMoreSettings.h"
#include "mailui/EmailSettingsSheet.h"
#include "res/dialogs/CreateMailingList.h"
#include "res/dialogs/PageSenderServices.h"
#include "res/dialogs/ServicesMoreSettings.h"
#include "servicesui/SiteAccounts.h"
#include "support/MailingListService.h"

#include <QComboBox>
#include <QPlainTextEdit>

using namespace ndb;
using namespace EmailSettingsTest;
using DialogTest::ClickButton;
using DialogTest::ModalScript;
using DialogTest::SaveArtifact;
using ServicesUi::Click;
using ServicesUi::ClickBox;
using ServicesUi::Item;
using ServicesUi::Type;

namespace
{
// The sheet's tab index of the services page; a refused leave must keep the sheet on it.
constexpr int ServicesIndex = 4;
// ThenTitled finds the More Settings dialog by this exact title.
const QString ServicesMoreSettingsTitle = QStringLiteral("Email Settings - Services - More Settings");
// The fake mailing-list service accepts these credentials, and Account stores them in every
// account, so the service answers for these sites.
const QString AdminUser = QStringLiteral("editor");
const QString AdminPassword = QStringLiteral("Adm1n-Secret");
// Both passwords are also used to check that no saved artifact contains them.
const QString FtpPassword = QStringLiteral("Ftp-Secret");

// Chooses an entry of a drop-down list with the arrow keys, as the user does.
void Choose(QComboBox* combo, const QString& text)
{
    // Focused first so that the key presses reach this list.
    combo->setFocus();
    // ASSERT_GE in a void function returns at once when the text is missing, so the loop never
    // runs for an absent entry.
    const int wanted = combo->findText(text);
    ASSERT_GE(wanted, 0) << text.toStdString();
    // One arrow press per step: from index 0 to wanted 2 this makes two Down presses.
    while (combo->currentIndex() != wanted)
        QTest::keyClick(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
}

// One character per control (message, statistics, mailing list, More Settings), '1' when enabled,
// so "1000" means only the message box can be used.
QString Enabled(const CWnd& page)
{
    QString states;
    for (const int id : {IDC_MESSAGE, IDC_STATISTICS, IDC_MAILING_LIST, IDC_SENDER_SERVICES_MORE_SETTINGS})
        states += Item(page, id)->isEnabled() ? u'1' : u'0';
    return states;
}

// Maps a service field to its check box; any field other than the first two maps to the
// mailing-list box.
int SwitchOf(int service)
{
    return service == SenderWebView    ? IDC_MESSAGE
           : service == SenderTracking ? IDC_STATISTICS
                                       : IDC_MAILING_LIST;
}

// The enabled states of Enabled when only the service's switch can be used.
QString SwitchedOnOnly(int service)
{
    // For example SenderTracking gives "0100", meaning only the statistics box is enabled.
    QString states = QStringLiteral("0000");
    states[service == SenderWebView ? 0 : service == SenderTracking ? 1 : 2] = u'1';
    return states;
}

// ftpChecked is stored in SenderSiteWebView and frameworkChecked in SenderSiteStatistics; the page
// reports a site with either one false as having invalid settings.
CNdbSender Account(const QString& id, const QString& url, bool ftpChecked, bool frameworkChecked)
{
    CNdbSender account;
    // Field 1 holds the account's id, which the saved sender later shows as SenderSiteAccount.
    account.SetField(1, CNdbFieldValue(id));
    account.SetField(SenderSiteAddress, CNdbFieldValue(url));
    account.SetField(SenderFtpServer, CNdbFieldValue(QStringLiteral("ftp.") + QUrl(url).host()));
    account.SetField(SenderFtpUser, CNdbFieldValue(QStringLiteral("uploader")));
    account.SetField(SenderFtpPassword, CNdbFieldValue(FtpPassword));
    account.SetField(SenderSiteType, CNdbFieldValue(QStringLiteral("php")));
    account.SetField(SenderSiteAccess630, CNdbFieldValue(AdminUser));
    account.SetField(SenderSiteAccess631, CNdbFieldValue(AdminPassword));
    account.SetField(SenderSiteWebView, CNdbFieldValue(NdbValueBool, ftpChecked));
    account.SetField(SenderSiteStatistics, CNdbFieldValue(NdbValueBool, frameworkChecked));
    return account;
}

void StoreAccount(int slot, CNdbSender account)
{
    // The test stops if the account cannot be written to its slot.
    ASSERT_TRUE(SiteAccounts::Write(slot, account));
}

class ServicesPageTest : public EmailSettingsFixture
{
protected:
    // Leaving the page for the General tab must be refused with the message.
    void ExpectRefusedLeave(ModalScript& script, EmailSettingsSheet& sheet, const QString& message)
    {
        script.ThenShowing(message, [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
        script.ThenAgain(IsSheet(sheet),
                         [&sheet](QWidget*)
                         {
                             EXPECT_EQ(sheet.Sheet().GetActiveIndex(), ServicesIndex) << "the page stays";
                             Click(sheet.Sheet(), IDCANCEL);
                         });
    }

    // Clicks the centre of the first tab, as a user would, so the page's own leave check decides.
    void LeaveForGeneral(EmailSettingsSheet& sheet)
    {
        auto* tabs = sheet.Sheet().GetSafeHwnd()->findChild<QTabBar*>();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    }
};
} // namespace

TEST_F(ServicesPageTest, TheChosenSiteAndEveryMoreSettingGoIntoTheSavedNewsletter)
{
    // The lists are given out of order; the dialog must show them sorted by name but select the
    // one with the lowest id.
    const MailingListService service(AdminUser, AdminPassword,
                                     {{"{L-2}", "Zebra readers"}, {"{L-1}", "Members"}, {"{L-3}", "Alumni"}});
    StoreAccount(0, Account("{A}", "http://alpha.example/", true, true));
    // Only beta is given the service's address, so its More Settings can fetch the lists.
    CNdbSender beta = Account("{B}", "http://beta.example/", true, true);
    beta.SetField(SenderSiteAccess650, CNdbFieldValue(service.FrameworkUrl()));
    // Slot 50 shows that the accounts are found beyond the first free slot.
    StoreAccount(50, beta);
    const QByteArray unreadable("not an account");
    // Slot 1 holds bytes that are not an account; the site list must skip it and the save must
    // leave it as it was.
    ASSERT_TRUE(WriteAppSettingBinary(HKEY_CURRENT_USER, QStringLiteral("SiteAccount_1"), unreadable));

    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    CPageSenderServices& page = sheet.Services();
                    QComboBox* sites = Combo(page, IDC_SITE);
                    EXPECT_EQ(ComboTexts(sites), (QStringList{"<Not selected>", "http://alpha.example/",
                                                              "http://beta.example/"}));
                    // With no site chosen nothing can be used, because no service is switched on
                    // yet.
                    EXPECT_EQ(sites->currentText(), "<Not selected>");
                    EXPECT_EQ(Enabled(page), "0000");
                    // Choosing a usable site enables all three switches and More Settings.
                    Choose(sites, QStringLiteral("http://beta.example/"));
                    EXPECT_EQ(Enabled(page), "1111");
                    for (const int id : {IDC_MESSAGE, IDC_STATISTICS, IDC_MAILING_LIST})
                        ClickBox(page, id);
                    SaveArtifact(sheet.Sheet(), QStringLiteral("email-settings-services.png"));
                    // Opens More Settings; the next step finds that dialog by its title.
                    Click(page, IDC_SENDER_SERVICES_MORE_SETTINGS);
                });
    script.ThenTitled(ServicesMoreSettingsTitle,
                      [&](QWidget* window)
                      {
                          CWnd& dialog = *CWnd::FromHandle(window);
                          QComboBox* lists = Combo(dialog, IDC_SERVICES_MORE_SETTINGS_MAILING_LIST);
                          EXPECT_EQ(ComboTexts(lists), (QStringList{"Alumni", "Members", "Zebra readers"}));
                          EXPECT_EQ(lists->currentText(), "Members") << "the first list by id";
                          // The address box stays disabled until the custom link box is ticked.
                          EXPECT_FALSE(Item(dialog, IDC_SERVICES_MORE_SETTINGS_ADDRESS)->isEnabled());
                          EXPECT_EQ(qobject_cast<QPlainTextEdit*>(Item(dialog, IDC_MESSAGE))->toPlainText(),
                                    "You have now been removed from this Mailing List.");
                          Type(dialog, IDC_SERVICES_MORE_SETTINGS_FOLDER, QStringLiteral("news/2027"));
                          ClickBox(dialog, IDC_FORCE_EMBEDDING);
                          ClickBox(dialog, IDC_CUSTOM_LINK);
                          EXPECT_TRUE(Item(dialog, IDC_SERVICES_MORE_SETTINGS_ADDRESS)->isEnabled());
                          Type(dialog, IDC_SERVICES_MORE_SETTINGS_ADDRESS,
                               QStringLiteral("http://beta.example/leave"));
                          Choose(lists, QStringLiteral("Zebra readers"));
                          Type(dialog, IDC_MESSAGE, QStringLiteral("Goodbye & thanks"));
                          // Taken before OK, while the dialog still shows what was typed.
                          SaveArtifact(dialog, QStringLiteral("dialog_320.png"));
                          ClickButton(window, QStringLiteral("OK"));
                      });
    // After the dialog closes the sheet is matched again, and OK saves into the newsletter.
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Sheet(), IDOK); });
    script.Start();
    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::ServicesPage));
    EXPECT_TRUE(script.Finished());

    // Saved to a file and loaded into a new newsletter, so every value checked below has made it
    // through the file.
    const QString path = m_dir.filePath(QStringLiteral("letter.kvnl"));
    SaveNewsletter(m_newsletter, path);
    CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    const CNdbSender& sender = reopened.Sender();
    EXPECT_EQ(sender.GetString(SenderSiteAccount), "{B}");
    EXPECT_EQ(sender.GetString(SenderSiteAddress), "http://beta.example/");
    EXPECT_EQ(sender.GetString(SenderFtpServer), "ftp.beta.example");
    EXPECT_EQ(sender.GetString(SenderFtpPassword), FtpPassword);
    EXPECT_EQ(sender.GetString(SenderSiteAccess650), service.FrameworkUrl());
    // Fields the account does not set come out as 21, 1 and true.
    EXPECT_EQ(sender.GetInt(SenderSiteNumber424, 0), 21) << "absent in the account";
    EXPECT_EQ(sender.GetInt(SenderSiteNumber425, 0), 1);
    EXPECT_TRUE(sender.GetBool(SenderSiteSwitch426, false));
    EXPECT_TRUE(sender.GetBool(SenderSiteWebView, false));
    EXPECT_TRUE(sender.GetBool(SenderSiteStatistics, false));
    for (const int id : {SenderWebView, SenderTracking, SenderDynamicList})
        EXPECT_TRUE(sender.GetBool(id, false)) << id;
    EXPECT_EQ(sender.GetString(SenderWebViewFolder), "news/2027");
    EXPECT_TRUE(sender.GetBool(SenderOption830, false));
    EXPECT_EQ(sender.GetString(SenderWebViewUpload), "http://beta.example/leave");
    // The id of "Zebra readers", the list chosen in place of the preselected "Members".
    EXPECT_EQ(sender.GetString(SenderServerListId), "{L-2}");
    EXPECT_EQ(sender.GetString(SenderUnsubscribeMessage), "Goodbye & thanks");
    QByteArray after;
    ASSERT_TRUE(ReadAppSettingBinary(HKEY_CURRENT_USER, QStringLiteral("SiteAccount_1"), after));
    EXPECT_EQ(after, unreadable) << "an account that cannot be read is left alone";
    // No screenshot or other saved artifact may contain either password.
    ExpectNoArtifactHolds({AdminPassword, FtpPassword});
    // The user flags mirror the owner's for the file's owner, so they are masked out; what remains
    // must be exactly owner read and write, leaving group and others no access.
    EXPECT_EQ(QFile::permissions(CSettingsStore::FilePath(HKEY_CURRENT_USER)) &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "the accounts' passwords are in the user's settings";
}

TEST_F(ServicesPageTest, ASwitchedOnServiceKeepsThePageUntilItsSiteIsUsable)
{
    // One site has its ftp flag off and the other the flag for the site's service settings, giving
    // the two kinds of invalid site in the cases.
    StoreAccount(0, Account("{NOFTP}", "http://noftp.example/", false, true));
    StoreAccount(1, Account("{NOFW}", "http://noframework.example/", true, false));
    const struct
    {
        const char* site;
        int service;
        const char* message;
    } cases[] = {
        {nullptr, SenderWebView,
         "Web View has been selected, but no website with Quorvane installed has been selected."},
        {nullptr, SenderTracking,
         "The Dynamic Statistics & Tracking service has been selected, but no website with Quorvane "
         "installed has "
         "been selected."},
        {nullptr, SenderDynamicList,
         "The Dynamics Mailing List service has been selected, but no website with Quorvane installed has "
         "been "
         "selected."},
        {"http://noftp.example/", SenderWebView,
         "Web View has been selected, but the ftp settings for the website are invalid."},
        {"http://noftp.example/", SenderTracking,
         "The Dynamic Statistics & Tracking service has been selected, but the ftp settings for the website "
         "are "
         "invalid."},
        {"http://noframework.example/", SenderTracking,
         "The Dynamic Statistics & Tracking service has been selected, but the Quorvane settings are "
         "invalid."},
        {"http://noftp.example/", SenderDynamicList,
         "The Dynamic Mailing List service has been selected, but the ftp settings for the website are "
         "invalid."},
        {"http://noframework.example/", SenderDynamicList,
         "The Dynamic Mailing List service has been selected, but the Quorvane settings for the website are "
         "invalid."},
    };
    // Each case gets its own newsletter with only its service switched on, so the cases do not
    // affect one another.
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.message);
        CNdbNewsletter newsletter;
        newsletter.Sender().SetField(entry.service, CNdbFieldValue(NdbValueBool, true));
        FakeContext context(&newsletter);
        EmailSettingsSheet sheet(context, newsletter);
        ModalScript script;
        script.Then(IsSheet(sheet),
                    [&](QWidget*)
                    {
                        CPageSenderServices& page = sheet.Services();
                        // With a site the case checks that site's settings; without one it checks
                        // that only the box of the service already on can be changed.
                        if (entry.site)
                            Choose(Combo(page, IDC_SITE), QString::fromLatin1(entry.site));
                        else
                            EXPECT_EQ(Enabled(page), SwitchedOnOnly(entry.service))
                                << "without a site only the switch that is on can be changed";
                        LeaveForGeneral(sheet);
                    });
        ExpectRefusedLeave(script, sheet, QString::fromLatin1(entry.message));
        script.Start();
        // Run returns false because ExpectRefusedLeave ends with Cancel.
        EXPECT_FALSE(sheet.Run(EmailSettingsSheet::ServicesPage));
        EXPECT_TRUE(script.Finished());
    }
}

TEST_F(ServicesPageTest, AServiceSwitchedOnWithoutASiteCanBeSwitchedOff)
{
    for (const int service : {SenderWebView, SenderTracking, SenderDynamicList})
    {
        CNdbNewsletter newsletter;
        newsletter.Sender().SetField(service, CNdbFieldValue(NdbValueBool, true));
        FakeContext context(&newsletter);
        EmailSettingsSheet sheet(context, newsletter);
        ModalScript script;
        script.Then(IsSheet(sheet),
                    [&](QWidget*)
                    {
                        CPageSenderServices& page = sheet.Services();
                        // Clicking the box turns off the service that the newsletter had on.
                        ClickBox(page, SwitchOf(service));
                        EXPECT_EQ(Enabled(page), "0000") << "once off, it needs a site to go on again";
                        LeaveForGeneral(sheet);
                        // With the service off, leaving for the General tab is allowed and the
                        // sheet moves to tab 0.
                        EXPECT_EQ(sheet.Sheet().GetActiveIndex(), 0);
                        Click(sheet.Sheet(), IDOK);
                    });
        script.Start();
        EXPECT_TRUE(sheet.Run(EmailSettingsSheet::ServicesPage)) << service;
        EXPECT_TRUE(script.Finished()) << service;
        // Reading with a default of true proves that false was actually stored.
        EXPECT_FALSE(newsletter.Sender().GetBool(service, true)) << service;
    }
}

TEST_F(ServicesPageTest, AnEmbeddedSiteSurvivesTheSheetUntilTheUserChoosesNoSite)
{
    CNdbSender& sender = m_newsletter.Sender();
    // This account is never stored, so its fields exist only inside the newsletter.
    const CNdbSender gone = Account("{GONE}", "http://old.example/", true, true);
    // Every field except the id in field 1 is copied; the id goes into SenderSiteAccount instead.
    for (const auto& [id, value] : gone.GetFields())
        if (id != 1)
            sender.SetField(id, value);
    sender.SetField(SenderSiteAccount, CNdbFieldValue(QStringLiteral("{GONE}")));
    // A value other than the default 21, to show that reopening the sheet keeps it rather than
    // resetting it.
    sender.SetField(SenderSiteNumber424, CNdbFieldValue(NdbValueInt, 2121));
    sender.SetField(SenderWebView, CNdbFieldValue(NdbValueBool, true));
    StoreAccount(0, Account("{A}", "http://alpha.example/", true, true));

    // Two rounds show that saving with OK keeps the embedded site, so it is still there the next
    // time the sheet opens.
    for (int opening = 0; opening < 2; ++opening)
    {
        EmailSettingsSheet sheet(m_context, m_newsletter);
        ModalScript script;
        script.Then(IsSheet(sheet),
                    [&](QWidget*)
                    {
                        CPageSenderServices& page = sheet.Services();
                        // A site that is not among the stored accounts is listed by its address
                        // with the "(embedded)" suffix.
                        EXPECT_EQ(Combo(page, IDC_SITE)->currentText(), "http://old.example/ (embedded)");
                        EXPECT_EQ(Enabled(page), "1111");
                        LeaveForGeneral(sheet);
                        EXPECT_EQ(sheet.Sheet().GetActiveIndex(), 0);
                        Click(sheet.Sheet(), IDOK);
                    });
        script.Start();
        EXPECT_TRUE(sheet.Run(EmailSettingsSheet::ServicesPage));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(sender.GetString(SenderSiteAccount), "{GONE}") << opening;
        EXPECT_EQ(sender.GetString(SenderSiteAddress), "http://old.example/") << opening;
        EXPECT_EQ(sender.GetString(SenderFtpPassword), FtpPassword) << opening;
        EXPECT_EQ(sender.GetInt(SenderSiteNumber424, 0), 2121) << opening;
    }

    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    CPageSenderServices& page = sheet.Services();
                    // Turns off Web View, which was switched on before the sheet opened, before
                    // the site is cleared.
                    ClickBox(page, IDC_MESSAGE);
                    Choose(Combo(page, IDC_SITE), QStringLiteral("<Not selected>"));
                    EXPECT_EQ(Enabled(page), "0000");
                    Click(sheet.Sheet(), IDOK);
                });
    script.Start();
    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::ServicesPage));
    // Choosing no site clears the site fields copied from the account and puts back the 21, 1 and
    // true defaults.
    EXPECT_EQ(sender.GetString(SenderSiteAccount), "");
    EXPECT_EQ(sender.GetString(SenderSiteAddress), "");
    EXPECT_EQ(sender.GetString(SenderFtpPassword), "");
    EXPECT_EQ(sender.GetString(SenderSiteAccess631), "");
    EXPECT_EQ(sender.GetInt(SenderSiteNumber424, 0), 21);
    EXPECT_EQ(sender.GetInt(SenderSiteNumber425, 0), 1);
    EXPECT_TRUE(sender.GetBool(SenderSiteSwitch426, false));
    EXPECT_FALSE(sender.GetBool(SenderWebView, true));
}

TEST_F(ServicesPageTest, InstallWithACancelledWizardStoresNoAccount)
{
    StoreAccount(0, Account("{A}", "http://alpha.example/", true, true));
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    // After Install, the next window that is not the sheet is taken to be the wizard.
    script.Then(IsSheet(sheet), [&](QWidget*) { Click(sheet.Services(), IDC_MAIL_GROUP_SETTINGS_INSTALL); })
        .Then([&](QWidget* w) { return !IsSheet(sheet)(w); },
              [](QWidget* wizard) { ClickButton(wizard, "Cancel"); })
        .ThenShowing(QStringLiteral("Are you sure you wish to exit without saving?"),
                     [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); })
        .ThenAgain(IsSheet(sheet),
                   [&](QWidget*)
                   {
                       // Still only "<Not selected>" and the one stored site: the cancelled wizard
                       // added nothing.
                       EXPECT_EQ(Combo(sheet.Services(), IDC_SITE)->count(), 2);
                       Click(sheet.Sheet(), IDCANCEL);
                   });
    script.Start();
    EXPECT_FALSE(sheet.Run(EmailSettingsSheet::ServicesPage));
    EXPECT_TRUE(script.Finished());
    // Slot 1 is still the first free slot, so only slot 0 holds an account.
    EXPECT_EQ(SiteAccounts::FindFreeSlot(), 1);
}

TEST_F(ServicesPageTest, ANewMailingListIsChosenAtOnceAndFailuresChangeNothing)
{
    const MailingListService service(AdminUser, AdminPassword,
                                     {{"{L-1}", "Members"}, {"{L-2}", "Zebra readers"}});
    const MailingListService refusing(AdminUser, AdminPassword, {{"{L-1}", "Members"}},
                                      MailingListService::Adding::Refused);
    CNdbSender record = Account("{B}", "http://beta.example/", true, true);
    record.SetField(SenderSiteAccess650, CNdbFieldValue(service.FrameworkUrl()));
    // The record starts with "{L-2}", so the dialog must open with "Zebra readers" selected.
    record.SetField(SenderServerListId, CNdbFieldValue(QStringLiteral("{L-2}")));
    {
        CDlgServicesMoreSettings dialog(&record);
        ModalScript script;
        script
            .ThenTitled(ServicesMoreSettingsTitle,
                        [&](QWidget*)
                        {
                            EXPECT_EQ(Combo(dialog, IDC_SERVICES_MORE_SETTINGS_MAILING_LIST)->currentText(),
                                      "Zebra readers");
                            Click(dialog, IDC_CREATE_LIST);
                        })
            .ThenTitled(QStringLiteral("Create Mailing List"),
                        [](QWidget* window)
                        {
                            Type(*CWnd::FromHandle(window), IDC_NAME, QStringLiteral("Autumn readers"));
                            ClickButton(window, QStringLiteral("OK"));
                        })
            .ThenAgain(
                [](QWidget* w) { return w->windowTitle() == ServicesMoreSettingsTitle; },
                [&](QWidget* window)
                {
                    QComboBox* lists = Combo(dialog, IDC_SERVICES_MORE_SETTINGS_MAILING_LIST);
                    EXPECT_EQ(ComboTexts(lists), (QStringList{"Autumn readers", "Members", "Zebra readers"}));
                    // The new list is selected as soon as it is created.
                    EXPECT_EQ(lists->currentText(), "Autumn readers");
                    ClickButton(window, QStringLiteral("Cancel"));
                });
        script.Start();
        // Cancel is pressed after the list was created.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(script.Finished());
    }
    // Even though the dialog was cancelled, the record holds the new list's id: braces around 36
    // uppercase hex digits or hyphens, the form of a GUID.
    const QString created = record.GetString(SenderServerListId);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(created).hasMatch())
        << created.toStdString();

    // A refused list and a service that does not answer leave the choice as it was.
    record.SetField(SenderSiteAccess650, CNdbFieldValue(refusing.FrameworkUrl()));
    {
        // The refusing service accepts the login but turns down the new list, which brings up the
        // error box.
        CDlgServicesMoreSettings dialog(&record);
        ModalScript script;
        script.ThenTitled(ServicesMoreSettingsTitle, [&](QWidget*) { Click(dialog, IDC_CREATE_LIST); })
            .ThenTitled(QStringLiteral("Create Mailing List"),
                        [](QWidget* window) { ClickButton(window, QStringLiteral("OK")); })
            .ThenShowing(QStringLiteral("Can't add Dynamic Mailing List"),
                         [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); })
            .ThenAgain([](QWidget* w) { return w->windowTitle() == ServicesMoreSettingsTitle; },
                       [&](QWidget* window)
                       {
                           // Only the refusing service's own list is shown; the failed name was
                           // not added.
                           EXPECT_EQ(ComboTexts(Combo(dialog, IDC_SERVICES_MORE_SETTINGS_MAILING_LIST)),
                                     QStringList{"Members"});
                           ClickButton(window, QStringLiteral("Cancel"));
                       });
        script.Start();
        dialog.DoModal();
        EXPECT_TRUE(script.Finished());
    }
    // The refused creation left the chosen list id unchanged.
    EXPECT_EQ(record.GetString(SenderServerListId), created);
    // Replaces the value Account stored there (AdminPassword), after which the service gives the
    // dialog no lists.
    record.SetField(SenderSiteAccess631, CNdbFieldValue(QStringLiteral("wrong")));
    {
        CDlgServicesMoreSettings dialog(&record);
        ModalScript script;
        script.ThenTitled(ServicesMoreSettingsTitle,
                          [&](QWidget* window)
                          {
                              // No lists arrive, and pressing OK must still keep the list id
                              // already chosen.
                              EXPECT_EQ(Combo(dialog, IDC_SERVICES_MORE_SETTINGS_MAILING_LIST)->count(), 0);
                              ClickButton(window, QStringLiteral("OK"));
                          });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(record.GetString(SenderServerListId), created);
    CNdbFieldValue link;
    // The link field must be present, which shows that OK wrote it even though it is empty.
    ASSERT_TRUE(record.GetField(SenderWebViewUpload, link));
    EXPECT_EQ(link.GetString(), "") << "the default link is stored empty";
    // OK stores the dialog's default unsubscribe text, since the message was not edited.
    EXPECT_EQ(record.GetString(SenderUnsubscribeMessage),
              "You have now been removed from this Mailing List.");
}
