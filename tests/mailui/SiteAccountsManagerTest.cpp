// The site-account manager as the user meets it.
#include "TreeListSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "res/dialogs/PageSiteAccountProperties2.h"
#include "res/dialogs/SiteAccounts.h"
#include "servicesui/ServicesUiSupport.h"
#include "support/FtpServer.h"
#include "support/PhpServer.h"

#include "base/AppSettings.h"
#include "mailui/DlgSiteAccounts.h"
#include "ndb/NdbSender.h"
#include "platform/ui/PropertySheet.h"
#include "servicesui/SiteAccounts.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ndb;
using DialogTest::ClickButton;
using DialogTest::ModalScript;
using DialogTest::SaveArtifact;
using ServicesUi::Click;
using ServicesUi::Item;

namespace
{
// Window titles and prompt texts that the modal script matches before it acts: Title is the
// manager itself, StepOne is the wizard's first page, and LeaveQuestion is the confirmation that
// the wizard's Cancel brings up.
const QString Title = QStringLiteral("Manage Quorvane");
const QString StepOne = QStringLiteral("Step 1 - Publishing Settings");
const QString LeaveQuestion = QStringLiteral("Are you sure you wish to exit without saving?");

// Writes an account into the given numbered slot. Field 1 gets an ID made from the slot number, so
// slot 50 stores "{ID-50}". A failed write is recorded by ASSERT_TRUE, which leaves only this
// helper.
void StoreSite(int slot, const QString& url)
{
    CNdbSender account;
    account.SetField(1, CNdbFieldValue(QStringLiteral("{ID-%1}").arg(slot)));
    account.SetField(SenderSiteAddress, CNdbFieldValue(url));
    account.SetField(SenderFtpPassword, CNdbFieldValue(QStringLiteral("Ftp-Secret")));
    ASSERT_TRUE(SiteAccounts::Write(slot, account));
}

// Looks the list control up again on every call, so callers always reach the control of the window
// that is currently open.
QTreeWidget* AccountList(CDlgSiteAccounts& dialog)
{
    return TreeList(dialog, IDC_SITE_ACCOUNTS_LIST);
}

// The web address of each account.
QStringList AccountRows(CDlgSiteAccounts& dialog)
{
    // Rows with one column returns the column-0 text of each row on its own, with no "|" joins.
    return Rows(AccountList(dialog), 1);
}

QString SelectedRow(CDlgSiteAccounts& dialog)
{
    const QList<QTreeWidgetItem*> selected = AccountList(dialog)->selectedItems();
    // An empty string stands for both no selection and more than one selected row.
    return selected.size() == 1 ? selected.first()->text(0) : QString();
}

// Leaves the wizard with Cancel, confirmed.
void CancelWizard(ModalScript& script, std::function<void(QWidget*)> look = {})
{
    // Queues two steps in this order: the wizard's first page, then the leave confirmation. The
    // optional look runs before Cancel is clicked, while the page still shows its fields, and the
    // confirmation is answered Yes.
    script.ThenTitled(StepOne,
                      [look](QWidget* wizard)
                      {
                          if (look)
                              look(wizard);
                          ClickButton(wizard, QStringLiteral("Cancel"));
                      });
    script.ThenShowing(LeaveQuestion, [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); });
}

class SiteAccountsManagerTest : public ::testing::Test
{
protected:
    // The predicate matches only the manager's own window. ThenAgain uses it to wait until the
    // manager is on top again after a wizard or message box has closed. It captures the dialog by
    // reference, so the dialog must outlive the script run.
    auto IsManager(CDlgSiteAccounts& dialog)
    {
        return [&dialog](QWidget* w) { return w == dialog.GetSafeHwnd(); };
    }

    ServicesUi::ScopedSettings m_settings;
};
} // namespace

TEST_F(SiteAccountsManagerTest, ListsEveryAccountByAddressAndEditsTheAccountOfTheClickedRow)
{
    // Slots are stored out of address order and with gaps. The list must come out sorted by
    // address: zebra is in slot 0 but shows last.
    StoreSite(0, QStringLiteral("http://zebra.example/"));
    StoreSite(2, QStringLiteral("http://alpha.example/"));
    StoreSite(50, QStringLiteral("http://middle.example/"));
    // Binary data under slot 7's value name must not produce a row: only three rows are expected
    // below.
    ASSERT_TRUE(WriteAppSettingBinary(HKEY_CURRENT_USER, QStringLiteral("SiteAccount_7"), "unreadable"));
    CDlgSiteAccounts dialog;
    ModalScript script;
    script.ThenTitled(
        Title,
        [&](QWidget*)
        {
            EXPECT_EQ(AccountRows(dialog), (QStringList{"http://alpha.example/", "http://middle.example/",
                                                        "http://zebra.example/"}));
            EXPECT_EQ(AccountList(dialog)->headerItem()->text(0), "Website (Url)");
            // alpha comes first after sorting, so the selection starts on slot 2 and not on slot
            // 0.
            EXPECT_EQ(SelectedRow(dialog), "http://alpha.example/") << "the first row at the start";
            EXPECT_EQ(dialog.GetSelectedValueName(), "SiteAccount_2");
            SaveArtifact(dialog, QStringLiteral("dialog_315.png"));
            // A double click on row 1 (middle, slot 50) opens the wizard for that row's account.
            ClickRow(AccountList(dialog), 1, true);
        });
    CancelWizard(script,
                 [](QWidget* wizard)
                 {
                     // The wizard's first page shows the address of the account it edits.
                     QStringList texts;
                     for (const QLineEdit* edit : wizard->findChildren<QLineEdit*>())
                         texts << edit->text();
                     EXPECT_TRUE(texts.contains("http://middle.example/")) << "the account of slot 50";
                 });
    // After the cancelled wizard, the selection and its value name still point at slot 50.
    script.ThenAgain(IsManager(dialog),
                     [&](QWidget* window)
                     {
                         EXPECT_EQ(SelectedRow(dialog), "http://middle.example/") << "the row stays selected";
                         EXPECT_EQ(dialog.GetSelectedValueName(), "SiteAccount_50");
                         ClickButton(window, QStringLiteral("Close"));
                     });
    script.Start();
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
    // The cancelled wizard left slot 50's stored address as it was.
    const auto kept = SiteAccounts::Read(50);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetString(SenderSiteAddress), "http://middle.example/");
}

TEST_F(SiteAccountsManagerTest, DeleteAsksAndLeavesAGapThatTheNextAccountFills)
{
    // Fills slots 0 to 3, so site N sits in slot N.
    for (int slot = 0; slot < 4; ++slot)
        StoreSite(slot, QStringLiteral("http://site%1.example/").arg(slot));
    CDlgSiteAccounts dialog;
    ModalScript script;
    script.ThenTitled(Title,
                      [&](QWidget*)
                      {
                          ClickRow(AccountList(dialog), 3);
                          EXPECT_EQ(dialog.GetSelectedValueName(), "SiteAccount_3");
                          Click(dialog, IDC_SITE_ACCOUNTS_DELETE);
                      });
    script.ThenShowing(QStringLiteral("Are you sure you wish to delete the selected website from the list?"),
                       [](QWidget* box) { ClickButton(box, QStringLiteral("No")); });
    script.ThenAgain(IsManager(dialog),
                     [&](QWidget*)
                     {
                         EXPECT_EQ(AccountRows(dialog).size(), 4);
                         Click(dialog, IDC_SITE_ACCOUNTS_DELETE);
                     });
    script.ThenShowing(QStringLiteral("Are you sure you wish to delete the selected website from the list?"),
                       [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); });
    script.ThenAgain(
        IsManager(dialog),
        [&](QWidget*)
        {
            EXPECT_EQ(AccountRows(dialog), (QStringList{"http://site0.example/", "http://site1.example/",
                                                        "http://site2.example/"}));
            // The deleted row was the last one, so the selection moves to the row that is now
            // last, site2.
            EXPECT_EQ(SelectedRow(dialog), "http://site2.example/") << "the last row takes its place";
            // Add opens the same wizard, and cancelling it must not take a slot.
            Click(dialog, IDC_SITE_ACCOUNTS_ADD);
        });
    CancelWizard(script);
    script.ThenAgain(IsManager(dialog),
                     [&](QWidget* window)
                     {
                         EXPECT_EQ(AccountRows(dialog).size(), 3) << "a cancelled wizard stores nothing";
                         ClickButton(window, QStringLiteral("Close"));
                     });
    script.Start();
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(SiteAccounts::Read(3));
    // Slots 0 to 2 are still in use, so the lowest free slot is the gap at 3 that the deletion
    // left.
    EXPECT_EQ(SiteAccounts::FindFreeSlot(), 3);
}

TEST_F(SiteAccountsManagerTest, AnAccountThatVanishedBeforeItsEditIsReported)
{
    StoreSite(4, QStringLiteral("http://gone.example/"));
    CDlgSiteAccounts dialog;
    ModalScript script;
    script.ThenTitled(Title,
                      [&](QWidget*)
                      {
                          // Removes slot 4's stored value while the manager still lists it. The
                          // Edit click below then finds no account behind the selected row.
                          ASSERT_TRUE(
                              DeleteRegValueInUser(GetAppRegistryKey(), QStringLiteral("SiteAccount_4")));
                          Click(dialog, IDC_SITE_ACCOUNTS_EDIT);
                      });
    script.ThenShowing(QStringLiteral("Could not load website settings"),
                       [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
    script.ThenAgain(IsManager(dialog),
                     [&](QWidget* window)
                     {
                         // After the error is acknowledged, the list is read again and holds no
                         // rows.
                         EXPECT_TRUE(AccountRows(dialog).isEmpty());
                         ClickButton(window, QStringLiteral("Close"));
                     });
    script.Start();
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(SiteAccounts::FindFreeSlot(), 0) << "nothing was written back";
}

TEST_F(SiteAccountsManagerTest, EditingAnAccountStoresWhatTheWizardFinishedWith)
{
    // The same directory serves FTP at its root and the web site from public_html. A file uploaded
    // to the FTP folder "/public_html" can therefore be fetched through the PHP server's address,
    // which lets the wizard's publishing check pass.
    QTemporaryDir site;
    ASSERT_TRUE(QDir(site.path()).mkpath(QStringLiteral("public_html")));
    const FtpServer ftp(site.path());
    const PhpServer web(site.filePath(QStringLiteral("public_html")));
    CNdbSender account;
    account.SetField(1, CNdbFieldValue(QStringLiteral("{ID-50}")));
    account.SetField(SenderSiteAddress, CNdbFieldValue(web.Url(QString())));
    account.SetField(SenderFtpServer, CNdbFieldValue(QStringLiteral("127.0.0.1")));
    account.SetField(SenderFtpUser, CNdbFieldValue(QString::fromLatin1(FtpServer::User)));
    account.SetField(SenderFtpPassword, CNdbFieldValue(QString::fromLatin1(FtpServer::Password)));
    account.SetField(SenderFtpFolder, CNdbFieldValue(QStringLiteral("/public_html")));
    // The FTP server's port is stored under SenderSiteNumber424.
    account.SetField(SenderSiteNumber424, CNdbFieldValue(NdbValueInt, ftp.Port()));
    ASSERT_TRUE(SiteAccounts::Write(50, account));

    CDlgSiteAccounts dialog;
    ModalScript script;
    // Edit works on the selected row; slot 50 holds the only account and its row is selected when
    // the dialog opens.
    script.ThenTitled(Title, [&](QWidget*) { Click(dialog, IDC_SITE_ACCOUNTS_EDIT); });
    script.ThenTitled(StepOne, [](QWidget* wizard) { ClickButton(wizard, QStringLiteral("Next")); });
    // The second page is matched by its title through a predicate, because ThenTitled is only used
    // here for the titles declared above.
    script.ThenAgain([](QWidget* w) { return w->windowTitle() == QStringLiteral("Step 2 - Quorvane"); },
                     [](QWidget* wizard)
                     {
                         // Without an administrator there is no framework to check: Finish ends at once.
                         auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(wizard));
                         ASSERT_NE(sheet, nullptr);
                         // Clears the administrator field on the wizard's active page before
                         // Finish is clicked.
                         ServicesUi::Type(*sheet->GetActivePage(), IDC_ADMIN_USER, QString());
                         ClickButton(wizard, QStringLiteral("Finish"));
                     });
    script.ThenAgain(IsManager(dialog),
                     [&](QWidget* window)
                     {
                         EXPECT_EQ(AccountRows(dialog), QStringList{web.Url(QString())});
                         ClickButton(window, QStringLiteral("Close"));
                     });
    script.Start();
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
    const auto stored = SiteAccounts::Read(50);
    ASSERT_TRUE(stored);
    // The account ID written before the edit survives the wizard.
    EXPECT_EQ(stored->GetString(1), "{ID-50}");
    EXPECT_TRUE(stored->GetBool(SenderSiteWebView, false)) << "the publishing check passed in the wizard";
    EXPECT_EQ(stored->GetString(SenderSiteType), "php");
    // Slot 0 is still free, so the finished wizard wrote back into slot 50 instead of taking a new
    // slot.
    EXPECT_EQ(SiteAccounts::FindFreeSlot(), 0) << "the account kept its slot";
}
