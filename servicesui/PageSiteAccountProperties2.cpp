/*
 * The second page of the site-account wizard, where the person gives the admin login of the
 * services framework on the site. Each time the page is shown, it reloads the admin fields and a
 * framework address from the account record that the first page fills. When the page is left, it
 * writes the admin fields back. Check and Finish ask the framework for its status on a worker
 * under a wait window, and only a successful answer turns on the record's dynamic-services and
 * statistics flags. Install opens the installer seeded from the record, and copies its values back
 * once it has installed.
 */
#include "servicesui/PageSiteAccountProperties2.h"

#include "controls/DlgBackgroundWait.h"
#include "dialogs/ShowHelp.h"
#include "ndb/NdbSender.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/PageSiteAccountProperties2.h"
#include "services/QorxInstaller.h"
#include "services/SiteAddress.h"
#include "servicesui/DlgQorxInstall.h"
#include "servicesui/SiteAccounts.h"

using namespace ndb;

namespace
{
constexpr quint32 RefusedText = 10420;
constexpr quint32 NotFoundText = 10421;
constexpr quint32 ConnectedText = 10422;
constexpr quint32 ConnectingText = 40308;
} // namespace

const MessageMap* CPageSiteAccountProperties2::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_SITE_ACCOUNT2_CHECK, &CPageSiteAccountProperties2::OnCheck),
        OnCommand(IDC_SITE_ACCOUNT2_INSTALL, &CPageSiteAccountProperties2::OnInstall),
        OnNotify(PSN_HELP, &CPageSiteAccountProperties2::OnNotifyHelp),
    };
    static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
    return &map;
}

CPageSiteAccountProperties2::CPageSiteAccountProperties2(CNdbSender* account)
    : CPropertyPage(IDD_PAGE_SITE_ACCOUNT_PROPERTIES2), m_account(account)
{
}

// Builds the framework script address from the site address and the server type. For example,
// "example.com\shop" with "php" becomes "example.com/shop/", is passed through
// CSiteAddress::WithScheme and gets "admin/qorx_2_services_lamp.php" appended. Any type other than
// "asp" or "php" gives an empty string.
QString CPageSiteAccountProperties2::FrameworkUrl(const QString& websiteAddress, const QString& serverType)
{
    QString site = websiteAddress;
    site.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    site = CSiteAddress::WithScheme(site);
    if (serverType == QLatin1String("asp"))
        return site + QStringLiteral("admin/qorx_2_services_wisa.asp");
    if (serverType == QLatin1String("php"))
        return site + QStringLiteral("admin/qorx_2_services_lamp.php");
    return QString();
}

void CPageSiteAccountProperties2::LoadFromRecord()
{
    m_adminUser = m_account->GetString(SenderSiteAccess630);
    m_adminPassword = m_account->GetString(SenderSiteAccess631);
    const QString url =
        FrameworkUrl(m_account->GetString(SenderSiteAddress), m_account->GetString(SenderSiteType));
    // Another server type keeps the address the page had.
    if (!url.isEmpty())
        m_frameworkUrl = url;
    // Pushes the reloaded values into the edit controls.
    UpdateData(false);
}

bool CPageSiteAccountProperties2::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    LoadFromRecord();
    return true;
}

void CPageSiteAccountProperties2::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_ADMIN_USER, m_adminUser);
    DDX_Text(dx, IDC_ADMIN_PASSWORD, m_adminPassword);
}

bool CPageSiteAccountProperties2::OnSetActive()
{
    // This is the last page, so only Back and Finish are offered.
    if (CWnd* sheet = GetParent())
        sheet->SendMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
    LoadFromRecord();
    if (!m_firstActivation)
        UpdateData(false);
    m_firstActivation = false;
    return CPropertyPage::OnSetActive();
}

// The last page is left only by Back: never refused, since the site address on the first page
// may be what makes the framework check fail. What was typed here is kept for the way back.
bool CPageSiteAccountProperties2::OnKillActive()
{
    // Whatever was typed is stored, whether it was checked or not, so the first page and a later
    // return here both see it.
    UpdateData(true);
    m_account->SetField(SenderSiteAccess630, CNdbFieldValue(m_adminUser));
    m_account->SetField(SenderSiteAccess631, CNdbFieldValue(m_adminPassword));
    return CPropertyPage::OnKillActive();
}

bool CPageSiteAccountProperties2::OnWizardFinish()
{
    // A quiet check keeps back only the success message. Refusal, failure or an abort shows its
    // own outcome and keeps the wizard open.
    if (!CheckFrameworkConnection(true))
        return false;
    // The framework address is saved only once the check has passed or was skipped. OnKillActive
    // then stores the admin login.
    m_account->SetField(SenderSiteAccess650, CNdbFieldValue(m_frameworkUrl));
    return OnKillActive();
}

bool CPageSiteAccountProperties2::OnQueryCancel()
{
    return SiteAccounts::ConfirmLeavingWizard();
}

LRESULT CPageSiteAccountProperties2::OnNotifyHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PAGE_SITE_ACCOUNT_PROPERTIES2);
    return 0;
}

LRESULT CPageSiteAccountProperties2::OnCheck(WPARAM, LPARAM)
{
    CheckFrameworkConnection(false);
    return 0;
}

bool CPageSiteAccountProperties2::CheckFrameworkConnection(bool quiet)
{
    UpdateData(true);
    // Both flags are cleared first, so an abort, a refusal or an empty admin user leaves them off.
    m_account->SetField(SenderDynamicServices, CNdbFieldValue(NdbValueBool, false));
    m_account->SetField(SenderSiteStatistics, CNdbFieldValue(NdbValueBool, false));
    // With no admin user there is nothing to check, so the page may finish without the services.
    if (m_adminUser.isEmpty())
        return true;
    // The worker gets copies of the address and the login, so it reads nothing of the page while
    // it runs.
    const std::optional<QorxResultCode> answer = CDlgBackgroundWait::RunFor<QorxResultCode>(
        this, LoadAppString(ConnectingText),
        [address = m_frameworkUrl, user = m_adminUser, password = m_adminPassword]
        {
            QString packageId;
            int packageVersion = 0;
            return CQorxInstaller().GetStatus(QString(), address, user, password, packageId, packageVersion);
        });
    // No answer means the wait window was aborted. That fails without a message of its own.
    if (!answer)
        return false;
    const QorxResultCode result = *answer;
    // A refusal gets its own message; every other non-success result is reported as not found.
    if (result == QorxResult::Refused)
    {
        AfxMessageBox(LoadAppString(RefusedText), MB_OK | MB_ICONERROR);
        return false;
    }
    if (result != QorxResult::Success)
    {
        AfxMessageBox(LoadAppString(NotFoundText), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!quiet)
        AfxMessageBox(LoadAppString(ConnectedText), MB_OK | MB_ICONINFORMATION);
    m_account->SetField(SenderDynamicServices, CNdbFieldValue(NdbValueBool, true));
    m_account->SetField(SenderSiteStatistics, CNdbFieldValue(NdbValueBool, true));
    return true;
}

LRESULT CPageSiteAccountProperties2::OnInstall(WPARAM, LPARAM)
{
    // Reads the typed login first, so the installer starts from it and not from the record.
    UpdateData(true);
    CDlgQorxInstall dialog;
    dialog.m_frameworkUrl = m_frameworkUrl;
    dialog.m_languageCode = GetLanguageCode();
    dialog.m_serverType = m_account->GetString(SenderSiteType);
    dialog.m_ftpServer = m_account->GetString(SenderFtpServer);
    // Port 21 is used when the record holds no port.
    dialog.m_ftpPort = m_account->GetInt(SenderSiteNumber424, 21);
    dialog.m_ftpUser = m_account->GetString(SenderFtpUser);
    dialog.m_ftpPassword = m_account->GetString(SenderFtpPassword);
    dialog.m_ftpFolder = m_account->GetString(SenderFtpFolder);
    dialog.m_adminUser = m_adminUser;
    dialog.m_adminPassword = m_adminPassword;
    dialog.m_adminEmail = m_account->GetString(SenderAdminEmail);
    dialog.m_databaseServer = m_account->GetString(SenderDatabaseServer);
    dialog.m_databaseName = m_account->GetString(SenderDatabaseName);
    dialog.m_databaseUser = m_account->GetString(SenderDatabaseUser);
    dialog.m_databasePassword = m_account->GetString(SenderDatabasePassword);
    dialog.m_mailServer = m_account->GetString(SenderSiteMailServer);
    dialog.DoModal();
    // Once the framework went up, the site holds these values, whatever the services did and
    // however the dialog was closed; without an installation the account stays as it was.
    if (!dialog.m_installed)
        return 0;
    m_account->SetField(SenderSiteAccess630, CNdbFieldValue(dialog.m_adminUser));
    m_account->SetField(SenderSiteAccess631, CNdbFieldValue(dialog.m_adminPassword));
    m_account->SetField(SenderAdminEmail, CNdbFieldValue(dialog.m_adminEmail));
    m_account->SetField(SenderDatabaseServer, CNdbFieldValue(dialog.m_databaseServer));
    m_account->SetField(SenderDatabaseName, CNdbFieldValue(dialog.m_databaseName));
    m_account->SetField(SenderDatabaseUser, CNdbFieldValue(dialog.m_databaseUser));
    m_account->SetField(SenderDatabasePassword, CNdbFieldValue(dialog.m_databasePassword));
    m_account->SetField(SenderSiteMailServer, CNdbFieldValue(dialog.m_mailServer));
    m_account->SetField(SenderSiteStatistics, CNdbFieldValue(NdbValueBool, true));
    // Shows the admin login the installer stored and recomputes the framework address.
    LoadFromRecord();
    return 0;
}
