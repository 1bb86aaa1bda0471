/*
 * Lets the user make a mail group a normal list or a dynamic one, which is tied to a mailing list
 * on a site account that has the framework installed. FillSites fills the site combo from the
 * accounts and keeps the owned records in m_sites; each item's data is a record pointer that
 * SelectedSite reads back. LoadMailingLists then fills the list combo for that site and records in
 * m_connected whether it could. The site fields (m_siteId, m_siteName, m_siteAddress, m_user,
 * m_password) are shared by all steps. OnOK copies them from the chosen record and looks up the
 * service address in a background wait before the dialog may close.
 */
#include "recipients/DlgMailGroupSettings.h"

#include "controls/DlgBackgroundWait.h"
#include "dialogs/ShowHelp.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/MailGroupSettings.h"
#include "services/QorxInstaller.h"
#include "servicesui/MailingListChoice.h"
#include "servicesui/SiteAccounts.h"

namespace
{
constexpr quint32 ConnectingText = 40308;
// Field codes read from a site account record through GetString and GetBool.
constexpr int SiteId = 1;
constexpr int SiteName = 410;
constexpr int SiteUser = 630;
constexpr int SitePassword = 631;
constexpr int SiteFramework = 644;
constexpr int SiteAddress = 650;

// Only accounts with the framework installed offer mailing lists.
std::unique_ptr<ndb::CNdbSender> ReadFrameworkSite(int slot)
{
    // An empty slot gives null, and so does a record whose SiteFramework flag is false or missing,
    // since the flag defaults to false.
    std::unique_ptr<ndb::CNdbSender> site = SiteAccounts::Read(slot);
    return site && site->GetBool(SiteFramework, false) ? std::move(site) : nullptr;
}
} // namespace

const MessageMap* CDlgMailGroupSettings::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_NORMAL, &CDlgMailGroupSettings::OnTypeClicked),
        OnCommand(IDC_DYNAMIC, &CDlgMailGroupSettings::OnTypeClicked),
        OnControl(CBN_SELCHANGE, IDC_SITE_CHOICE, &CDlgMailGroupSettings::OnSiteChanged),
        OnCommand(IDC_MAIL_GROUP_SETTINGS_INSTALL, &CDlgMailGroupSettings::OnInstallFramework),
        OnCommand(IDC_HELP, &CDlgMailGroupSettings::OnHelp),
    };
    // Chains to the base dialog's map, so commands not listed here still reach CDialog.
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgMailGroupSettings::CDlgMailGroupSettings(CWnd* parent) : CDialog(IDD_MAIL_GROUP_SETTINGS, parent) {}

CDlgMailGroupSettings::~CDlgMailGroupSettings()
{
    DestroyWindow();
}

void CDlgMailGroupSettings::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SITE_CHOICE, m_siteChoice);
    DDX_Control(dx, IDC_LIST_CHOICE, m_listChoice);
    // The radio index is 0 for IDC_NORMAL and 1 for the next button in the group; EnableControls
    // and OnOK treat 1 as dynamic.
    DDX_Radio(dx, IDC_NORMAL, m_listType);
    DDX_Check(dx, IDC_UPDATE_ON_OPEN, m_updateOnOpen);
}

bool CDlgMailGroupSettings::OnInitDialog()
{
    // FillSites must come before UpdateData(false), and UpdateData(false) before EnableControls.
    // EnableControls starts with UpdateData(true), so the controls must already hold the member
    // values, or the defaults would be read back over them.
    CDialog::OnInitDialog();
    FillSites();
    UpdateData(false);
    EnableControls();
    return true;
}

void CDlgMailGroupSettings::FillSites()
{
    // m_sites owns the records whose addresses the combo items hold, so those pointers stay valid
    // until the next FillSites.
    m_sites.clear();
    m_embedded = false;
    m_siteChoice.ResetContent();
    // The first entry has item data 0, so SelectedSite returns null for it and the list controls
    // stay disabled.
    m_siteChoice.SetItemData(m_siteChoice.AddString(LoadAppString(11410)), 0);
    m_siteChoice.SetCurSel(0);
    bool matched = false;
    for (int n = 0; n < SiteAccounts::MaxAccounts; ++n)
    {
        std::unique_ptr<ndb::CNdbSender> site = ReadFrameworkSite(n);
        if (!site)
            continue;
        const int item = m_siteChoice.AddString(site->GetString(SiteName));
        m_siteChoice.SetItemData(item, reinterpret_cast<UINT_PTR>(site.get()));
        // Selects the account whose id matches the stored one. If several match, the last one
        // wins.
        if (site->GetString(SiteId) == m_siteId)
        {
            m_siteChoice.SetCurSel(item);
            matched = true;
        }
        m_sites.push_back(std::move(site));
    }
    // A stored site that is no longer among the framework accounts is still offered as its own
    // entry. That entry points at m_embeddedSite, and its access data comes from the stored
    // members instead of an account record.
    if (!m_siteId.isEmpty() && !matched)
    {
        const int item = m_siteChoice.AddString(m_siteName + u' ' + LoadAppString(11411));
        m_siteChoice.SetItemData(item, reinterpret_cast<UINT_PTR>(&m_embeddedSite));
        m_siteChoice.SetCurSel(item);
        m_embedded = true;
    }
    if (SelectedSite())
        LoadMailingLists();
}

// Returns null when nothing is selected and also for the first entry, whose item data is 0. The
// embedded entry returns &m_embeddedSite, which callers compare by address.
const ndb::CNdbSender* CDlgMailGroupSettings::SelectedSite() const
{
    const int selected = m_siteChoice.GetCurSel();
    return selected < 0 ? nullptr
                        : reinterpret_cast<const ndb::CNdbSender*>(m_siteChoice.GetItemData(selected));
}

void CDlgMailGroupSettings::SiteAccess(QString& address, QString& user, QString& password) const
{
    const ndb::CNdbSender* site = SelectedSite();
    // For the embedded entry, the stored members are used rather than anything read from
    // m_embeddedSite.
    if (site == &m_embeddedSite)
    {
        address = m_siteAddress;
        user = m_user;
        password = m_password;
        return;
    }
    address = site->GetString(SiteAddress);
    user = site->GetString(SiteUser);
    password = site->GetString(SitePassword);
}

void CDlgMailGroupSettings::EnableControls()
{
    // Reads the radio first, because the click that triggers this has not yet reached m_listType.
    UpdateData(true);
    const bool dynamic = m_listType == 1;
    for (int id : {IDC_EXPLANATION, IDC_SITE_LABEL, IDC_SITE_CHOICE, IDC_MAIL_GROUP_SETTINGS_INSTALL})
        DlgItem(id).EnableWindow(dynamic);
    // For example, a dynamic list with the first entry selected enables the site controls but
    // leaves the list label, list combo and update box disabled.
    const bool withSite = dynamic && SelectedSite();
    for (int id : {IDC_LIST_LABEL, IDC_LIST_CHOICE, IDC_UPDATE_ON_OPEN})
        DlgItem(id).EnableWindow(withSite);
}

void CDlgMailGroupSettings::LoadMailingLists()
{
    // Reset first, so that having no site or a failed fill leaves the dialog not connected; OnOK
    // refuses a dynamic site in that state.
    m_connected = false;
    if (!SelectedSite())
        return;
    QString address;
    QString user;
    QString password;
    SiteAccess(address, user, password);
    m_connected = FillMailingListChoice(this, m_listChoice, m_offeredIds, address, user, password, m_listId);
}

LRESULT CDlgMailGroupSettings::OnTypeClicked(WPARAM, LPARAM)
{
    EnableControls();
    return 0;
}

LRESULT CDlgMailGroupSettings::OnSiteChanged(WPARAM, LPARAM)
{
    if (SelectedSite())
        LoadMailingLists();
    EnableControls();
    return 0;
}

LRESULT CDlgMailGroupSettings::OnInstallFramework(WPARAM, LPARAM)
{
    const QString created = SiteAccounts::CreateWithWizard(this, LoadAppString(11412));
    if (created.isEmpty())
        return 0;
    // Saves the current control values before FillSites rebuilds the combo.
    UpdateData(true);
    // FillSites selects the new account if it reads with the framework flag; otherwise the account
    // shows up as the embedded entry.
    m_siteId = created;
    FillSites();
    EnableControls();
    return 0;
}

void CDlgMailGroupSettings::OnOK()
{
    UpdateData(true);
    // A list switched back to a normal one needs no service: it must go back even when no site
    // can be reached.
    const bool dynamic = m_listType == 1;
    const ndb::CNdbSender* site = SelectedSite();
    if (site && dynamic)
    {
        // For an account record, the site members are refreshed from it. For the embedded entry
        // they already hold the values and are kept as they are.
        if (site != &m_embeddedSite)
        {
            m_siteId = site->GetString(SiteId);
            m_siteName = site->GetString(SiteName);
            m_siteAddress = site->GetString(SiteAddress);
            m_user = site->GetString(SiteUser);
            m_password = site->GetString(SitePassword);
        }
        const std::optional<QString> service = CDlgBackgroundWait::RunFor<QString>(
            this, LoadAppString(ConnectingText),
            [address = m_siteAddress, user = m_user, password = m_password]
            {
                QString found;
                CQorxInstaller().GetServiceUrl(address, QStringLiteral("ws_mailinglist"), user, password,
                                               found);
                return found;
            });
        // If the lookup was cancelled or found nothing, the earlier service address is kept.
        if (service && !service->isEmpty())
            m_serviceAddress = *service;
    }
    else if (!m_embedded)
    {
        m_siteId.clear();
        m_siteName.clear();
        m_siteAddress.clear();
        m_serviceAddress.clear();
        m_connected = false;
        m_listType = 0;
        UpdateData(false);
    }
    const int selected = m_listChoice.GetCurSel();
    if (selected >= 0)
    {
        // The list item's data is an index into m_offeredIds.
        m_listId = m_offeredIds.value(int(m_listChoice.GetItemData(selected)));
        m_listName = m_listChoice.GetLBText(selected);
    }
    // At this point the site members have already been updated, but the dialog stays open.
    if (site && dynamic && !m_connected)
    {
        AfxMessageBox(LoadAppString(11408), MB_ICONHAND);
        return;
    }
    EndDialog(IDOK);
}

LRESULT CDlgMailGroupSettings::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_MAIL_GROUP_SETTINGS);
    return 0;
}
