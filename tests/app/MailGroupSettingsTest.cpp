/*
 * Drives the mail-group view's list settings dialog against a scripted HTTP server that stands in
 * for a site's admin and mailing-list services, and also checks the site-account store and the
 * create dialog's proposed name. The fixture points settings at a private folder, stores two site
 * accounts, registers canned replies and opens a one-user list document in a main window and view.
 * Each dialog test queues a ModalScript, starts it, then sends the settings command to the view,
 * so the scripted steps run inside the modal loop that command opens. Message-box answers are set
 * in app.answers beforehand and the shown texts are checked in app.messages afterwards.
 */
#include "res/dialogs/MailGroupSettings.h"
#include "SitePaths.h"
#include "app/KVContext.h"
#include "app/ViewMailGroup.h"
#include "base/AppSettings.h"
#include "base/ArchiveValues.h"
#include "base/INetFile.h"
#include "base/PSStreamMemory.h"
#include "controls/CommandIds.h"
#include "dialogs/DialogTestSupport.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbSender.h"
#include "platform/core/AppStrings.h"
#include "platform/core/SettingsStore.h"
#include "platform/ui/WinApp.h"
#include "recipients/DlgMailGroupCreate.h"
#include "res/dialogs/MailGroupCreate.h"
#include "services/QorxReplies.h"
#include "servicesui/SiteAccounts.h"
#include "support/AnsweringApp.h"
#include "support/CaseWait.h"
#include "support/NoProxy.h"
#include "support/ScriptedHttpServer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

#include <gtest/gtest.h>

using namespace DialogTest;
using namespace QorxReplies;

namespace
{
// The installed-packages reply names this file for the mailing-list package, so the list service's
// replies are registered under it, and a dynamic list is expected to store site.Url(ListPath) as
// its address.
const QString ListPath = QStringLiteral("/site/admin/ws_mailinglist_services_lamp.php");

// Serializes a sender record into the user setting SiteAccount_<n>, replacing whatever that slot
// held. Field 1 gets "{SITE-n}", which a dynamic list built from slot 1 is expected to carry as
// its site id.
void StoreSiteAccount(int n, const QString& name, const QString& address, bool framework)
{
    ndb::CNdbSender site;
    site.SetField(1, ndb::CNdbFieldValue(QStringLiteral("{SITE-%1}").arg(n)));
    site.SetField(410, ndb::CNdbFieldValue(name));
    site.SetField(650, ndb::CNdbFieldValue(address));
    site.SetField(630, ndb::CNdbFieldValue(QStringLiteral("admin")));
    site.SetField(631, ndb::CNdbFieldValue(QStringLiteral("secret")));
    site.SetField(644, ndb::CNdbFieldValue(ndb::NdbValueBool, framework));
    CPSStreamMemory stream;
    stream.Open(CPSStreamMemory::ModeWrite);
    {
        CPSArchive archive(stream);
        site.Serialize(archive);
        archive.Flush();
    }
    WriteAppSettingBinary(HKEY_CURRENT_USER, QStringLiteral("SiteAccount_%1").arg(n), stream.GetBuffer());
}

QComboBox* Combo(QWidget* window, int id)
{
    // qobject_cast yields null when the control with that id is not a QComboBox, so callers
    // dereference it only for the two combo ids.
    return qobject_cast<QComboBox*>(CWnd::FromHandle(window)->GetDlgItem(id)->GetSafeHwnd());
}

// Picks an entry of a drop-down list with the keyboard, as the user would.
void PickWithKeys(QComboBox* combo, int index)
{
    combo->setFocus();
    // Home first makes the number of Down presses equal the index whatever was selected before:
    // index 1 is Home, then one Down.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// Site accounts of the test's own: test programs run side by side, and the others' accounts
// would come and go under this one's feet.
class PrivateSettings
{
public:
    PrivateSettings()
    {
        // User and machine stores go to subfolders of the temporary directory; InitAppPaths runs
        // afterwards so paths built from these locations follow them.
        CSettingsStore::SetLocations(m_home.filePath(QStringLiteral("user")),
                                     m_home.filePath(QStringLiteral("machine")));
        InitAppPaths();
    }
    ~PrivateSettings()
    {
        // Runs before m_home is destroyed, so the stores are pointed back at their defaults while
        // the temporary folder still exists.
        CSettingsStore::SetLocations({}, {});
        InitAppPaths();
    }

private:
    QTemporaryDir m_home;
};

class MailGroupSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearProxyEnvironment();
        CINetFile::SetTimeout(10000);
        // Clears slots 0 to 99 so only the two accounts stored next exist, which is why the site
        // combo is expected to hold exactly 2 entries.
        for (int n = 0; n < 100; ++n)
            DeleteRegValueInUser(GetAppRegistryKey(), QStringLiteral("SiteAccount_%1").arg(n));
        StoreSiteAccount(0, QStringLiteral("Plain site"), site.Url(AdminPath), false);
        StoreSiteAccount(1, QStringLiteral("Shop"), site.Url(AdminPath), true);
        site.SetReply(AdminPath + "?cmd=getstatus", Status("qorxsystem"));
        site.SetReply(AdminPath + "?cmd=getinstalledpackages",
                      InstalledPackages(Package("ws_mailinglist", "ws_mailinglist_services_lamp.php")));
        site.SetReply(ListPath + "?cmd=getstatus", Status("ws_mailinglist"));
        // The service lists Zebra before Alpha, yet the dialog is expected to show Alpha first;
        // index 1 therefore picks Zebra, whose id is g2.
        site.SetReply(ListPath + "?cmd=mailinglistgetall",
                      Document(Element(
                          "ws_mailinglist_list_mailinglistgetall", "status=\"ok\"",
                          Element("channelgroup", "channelgroupid=\"g2\" channelgroupname=\"Zebra\"") +
                              Element("channelgroup", "channelgroupid=\"g1\" channelgroupname=\"Alpha\""))));
        site.SetReply(
            ListPath + "?cmd=getsubscriptionusers",
            Document(Element("ws_mailinglist_list_getsubscriptionusers", "status=\"ok\"",
                             Element("user", "email=\"sub@x.com\" subscribe=\"true\" html=\"true\""))));
        auto list = std::make_unique<ndb::CNdbMailGroup>();
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("own@x.com")));
        list->Users().AddUser(std::move(user));
        context.SetCurrentDocument(std::move(list));
        // The view needs a parent window; OnDocumentChanged loads the current document into it
        // before any command is sent.
        ASSERT_TRUE(main.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
        ASSERT_TRUE(view.Create(&main, CRect(0, 0, 800, 400)));
        view.OnDocumentChanged();
    }

    // Chooses the dynamic type, the site "Shop" and the list "Zebra", then OK.
    void ChooseShopZebra(ModalScript& script)
    {
        script.ThenTitled(QStringLiteral("Mailing List Settings"),
                          [](QWidget* w)
                          {
                              EXPECT_TRUE(ClickButtonMark(w, QStringLiteral("Dynamic Mailing List")));
                              QComboBox* sites = Combo(w, IDC_SITE_CHOICE);
                              EXPECT_EQ(sites->count(), 2);
                              PickWithKeys(sites, 1);
                              QComboBox* lists = Combo(w, IDC_LIST_CHOICE);
                              EXPECT_EQ(lists->count(), 2);
                              EXPECT_EQ(lists->itemText(0), QStringLiteral("Alpha"));
                              PickWithKeys(lists, 1);
                              SaveArtifact(*CWnd::FromHandle(w), QStringLiteral("recipients-300.png"));
                              ClickButton(w, QStringLiteral("OK"));
                          });
    }

    // Declared first, so it is constructed before and destroyed after the other members, and every
    // account SetUp stores lands in the private folder.
    PrivateSettings settings;
    AnsweringApp app;
    ScriptedHttpServer site;
    CKVContext context;
    CWnd main;
    CViewMailGroup view{&context};
};
} // namespace

TEST_F(MailGroupSettings, AnsweringNoToTheTypeChangeKeepsEverything)
{
    // IDNO answers the one question, app string 14602, shown on the type change; the list then
    // keeps kind 0, its one user and no field MailGroupServerList270.
    app.answers = {IDNO};
    ModalScript script;
    ChooseShopZebra(script);
    script.Start();
    view.SendMessage(WM_COMMAND, ID_MAILING_LIST_SETTINGS, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(app.messages, QStringList({LoadAppString(14602)}));
    const ndb::CNdbMailGroup* list = context.GetOpenMailingList();
    EXPECT_EQ(list->GetInt(ndb::MailGroupKind, 0), 0);
    EXPECT_EQ(list->Users().GetCount(), 1);
    EXPECT_EQ(list->GetFields().find(ndb::MailGroupServerList270), list->GetFields().end());
}

TEST_F(MailGroupSettings, ChoosingASiteAndListMakesTheListDynamic)
{
    // IDYES accepts the type change; the list becomes kind 1 with the Zebra group, the Shop
    // account's id and the list URL, its users come from the service, and the users window turns
    // read-only.
    app.answers = {IDYES};
    QTimer spy;
    spy.setInterval(500);
    QObject::connect(&spy, &QTimer::timeout,
                     []
                     {
                         QWidget* m = QApplication::activeModalWidget();
                         fprintf(stderr, "modal %p '%s' active=%d\n", (void*)m,
                                 m ? qPrintable(m->windowTitle()) : "", m ? m->isActiveWindow() : -1);
                     });
    spy.start();
    ModalScript script;
    ChooseShopZebra(script);
    script.Start();
    view.SendMessage(WM_COMMAND, ID_MAILING_LIST_SETTINGS, 0);
    EXPECT_TRUE(script.Finished());
    const ndb::CNdbMailGroup* list = context.GetOpenMailingList();
    EXPECT_EQ(list->GetInt(ndb::MailGroupKind, 0), 1);
    EXPECT_TRUE(list->GetBool(ndb::MailGroupDynamicOn, false));
    EXPECT_EQ(list->GetString(ndb::MailGroupServerList270), QStringLiteral("g2"));
    EXPECT_EQ(list->GetString(ndb::MailGroupServerList271), QStringLiteral("Zebra"));
    EXPECT_EQ(list->GetString(ndb::MailGroupSite10), QStringLiteral("{SITE-1}"));
    EXPECT_EQ(list->GetString(ndb::MailGroupSite251), site.Url(ListPath));
    ASSERT_EQ(list->Users().GetCount(), 1);
    EXPECT_EQ(list->Users().GetUserAt(0)->GetString(ndb::UserEmail), QStringLiteral("sub@x.com"));
    EXPECT_TRUE(view.GetUsersWindow().IsReadOnly());
}

TEST_F(MailGroupSettings, UnreachableSiteKeepsTheDialogOpen)
{
    // Overwrites slot 1 with an address the test expects to be unreachable: the list combo stays
    // empty, OK shows app string 11408 and leaves the dialog open, and Cancel leaves the list
    // normal.
    StoreSiteAccount(1, QStringLiteral("Shop"), QStringLiteral("http://127.0.0.1:1/admin/qorx.php"), true);
    ModalScript script;
    script.ThenTitled(QStringLiteral("Mailing List Settings"),
                      [this](QWidget* w)
                      {
                          EXPECT_TRUE(ClickButtonMark(w, QStringLiteral("Dynamic Mailing List")));
                          PickWithKeys(Combo(w, IDC_SITE_CHOICE), 1);
                          EXPECT_EQ(Combo(w, IDC_LIST_CHOICE)->count(), 0);
                          ClickButton(w, QStringLiteral("OK"));
                          EXPECT_EQ(app.messages, QStringList({LoadAppString(11408)}));
                          EXPECT_TRUE(w->isVisible());
                          ClickButton(w, QStringLiteral("Cancel"));
                      });
    script.Start();
    view.SendMessage(WM_COMMAND, ID_MAILING_LIST_SETTINGS, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(context.GetOpenMailingList()->GetInt(ndb::MailGroupKind, 0), 0);
}

TEST_F(MailGroupSettings, InstallRunsTheSiteWizardAndACancelledOneStoresNothing)
{
    // The single IDYES answers the wizard's question on cancelling; afterwards the dialog still
    // lists 2 sites and slot 2 is still the first free one, so nothing was stored.
    app.answers = {IDYES};
    ModalScript script;
    script
        .ThenTitled(QStringLiteral("Mailing List Settings"),
                    [](QWidget* w)
                    {
                        EXPECT_TRUE(ClickButtonMark(w, QStringLiteral("Dynamic Mailing List")));
                        ClickButton(w, QStringLiteral("Install Quorvane..."));
                    })
        // The wizard shows its page's caption as its title.
        .ThenTitled(QStringLiteral("Step 1 - Publishing Settings"),
                    [](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); })
        .ThenAgain([](QWidget* w) { return w->windowTitle() == QStringLiteral("Mailing List Settings"); },
                   [](QWidget* w)
                   {
                       EXPECT_EQ(Combo(w, IDC_SITE_CHOICE)->count(), 2);
                       ClickButton(w, QStringLiteral("Cancel"));
                   });
    script.Start();
    view.SendMessage(WM_COMMAND, ID_MAILING_LIST_SETTINGS, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(app.messages.size(), 1); // whether to quit the wizard
    EXPECT_EQ(SiteAccounts::FindFreeSlot(), 2);
}

TEST(SiteAccountStore, AccountsRoundTripAndTheFirstEmptySlotIsFound)
{
    PrivateSettings settings;
    for (int n = 0; n < SiteAccounts::MaxAccounts; ++n)
        DeleteRegValueInUser(GetAppRegistryKey(), QStringLiteral("SiteAccount_%1").arg(n));
    // With every slot cleared the first free one is 0; writing slots 0 and 2 makes it 1.
    EXPECT_EQ(SiteAccounts::FindFreeSlot(), 0);
    ndb::CNdbSender account;
    account.SetField(1, ndb::CNdbFieldValue(QStringLiteral("{A}")));
    account.SetField(410, ndb::CNdbFieldValue(QStringLiteral("Shop")));
    ASSERT_TRUE(SiteAccounts::Write(0, account));
    ASSERT_TRUE(SiteAccounts::Write(2, account));
    EXPECT_EQ(SiteAccounts::FindFreeSlot(), 1);
    const std::unique_ptr<ndb::CNdbSender> read = SiteAccounts::Read(2);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetString(410), QStringLiteral("Shop"));
    EXPECT_FALSE(SiteAccounts::Read(1));
    // A slot holding bytes that do not read as a record gives no account from Read, yet it still
    // counts as taken, so the first free slot moves on to 3.
    WriteAppSettingBinary(HKEY_CURRENT_USER, QStringLiteral("SiteAccount_1"), QByteArray("not a record"));
    EXPECT_FALSE(SiteAccounts::Read(1));
    EXPECT_EQ(SiteAccounts::FindFreeSlot(), 3);
}

TEST(MailGroupCreate, ProposesTheFirstFreeName)
{
    QTemporaryDir folder;
    const QString path = folder.path() + u'/';
    // The base name is proposed while no file of that name exists; with the base and "2" taken as
    // .kvmg files, the proposal becomes "My Mailing List 3".
    EXPECT_EQ(CDlgMailGroupCreate::ProposeName(path), QStringLiteral("My Mailing List"));
    for (const char* name : {"My Mailing List.kvmg", "My Mailing List 2.kvmg"})
    {
        QFile file(path + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(CDlgMailGroupCreate::ProposeName(path), QStringLiteral("My Mailing List 3"));

    // The create dialog takes its folder from SavePath_Create and proposes the first free name
    // there, so both fields are expected to match the check above.
    WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("SavePath_Create"), path);
    CDlgMailGroupCreate dialog;
    ASSERT_TRUE(dialog.Create(IDD_MAIL_GROUP_CREATE, nullptr));
    ASSERT_TRUE(ShowActive(dialog));
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAME)->GetWindowText(), QStringLiteral("My Mailing List 3"));
    EXPECT_EQ(dialog.GetDlgItem(IDC_FOLDER)->GetWindowText(), path);
    SaveArtifact(dialog, QStringLiteral("recipients-299.png"));
}

// A dynamic list goes back to a normal one while its service cannot be reached: the change needs
// no service, and OK takes it without the message that there is no connection.
TEST_F(MailGroupSettings, ADynamicListGoesBackToNormalWithNoServiceReachable)
{
    // The first script makes the list dynamic; afterwards every service path answers 503, so
    // nothing the dialog asks for can succeed.
    app.answers = {IDYES};
    {
        ModalScript script;
        ChooseShopZebra(script);
        script.Start();
        view.SendMessage(WM_COMMAND, ID_MAILING_LIST_SETTINGS, 0);
        ASSERT_TRUE(script.Finished());
    }
    ASSERT_EQ(context.GetOpenMailingList()->GetInt(ndb::MailGroupKind, 0), 1);
    for (const QString& path : {AdminPath + "?cmd=getstatus", ListPath + "?cmd=getstatus",
                                ListPath + "?cmd=mailinglistgetall", ListPath + "?cmd=getsubscriptionusers"})
        site.SetReply(path, QString(), 503);

    app.messages.clear();
    // Two IDYES answers cover any questions the switch back raises; the check afterwards is only
    // that the no-connection text, app string 11408, is not among the messages.
    app.answers = {IDYES, IDYES};
    bool stayed = true;
    ModalScript script;
    script.ThenTitled(QStringLiteral("Mailing List Settings"),
                      [&](QWidget* w)
                      {
                          EXPECT_TRUE(ClickButtonMark(w, QStringLiteral("Normal Mailing List")));
                          QPointer<QWidget> shown = w;
                          ClickButton(w, QStringLiteral("OK"));
                          // WaitFor returning false means the dialog was still shown when waiting
                          // ended, so stayed becomes true; Cancel is then clicked so the modal
                          // loop ends and the script can finish.
                          stayed = WaitFor([&] { return !shown || !shown->isVisible(); }) == false;
                          if (shown && shown->isVisible())
                              ClickButton(w, QStringLiteral("Cancel"));
                      });
    script.Start();
    view.SendMessage(WM_COMMAND, ID_MAILING_LIST_SETTINGS, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(stayed) << "OK closed the dialog";
    EXPECT_FALSE(app.messages.contains(LoadAppString(11408))) << app.messages.join('\n').toStdString();
    EXPECT_EQ(context.GetOpenMailingList()->GetInt(ndb::MailGroupKind, 0), 0);
}
