/*
 * Lets the user pick one of the saved site accounts, or none, and switch three site services on or
 * off for the sender record. FillSiteAccounts fills the combo with items whose data points at
 * account records held in m_accounts or at m_embedded, and ChosenSite reads that pointer back.
 * StoreSelection copies the chosen account's fields and the switches into the record on a site
 * change, when the page is left and on OK. Validate then checks the switches against the site
 * capability flags that the copy has put into the record.
 */
#include "mailui/PageSenderServices.h"

#include "dialogs/ShowHelp.h"
#include "mailui/DlgServicesMoreSettings.h"
#include "ndb/SenderFieldTable.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/PageSenderServices.h"
#include "servicesui/SiteAccounts.h"

#include <span>

using namespace ndb;

namespace
{
constexpr quint32 NotSelectedText = 13514;
constexpr quint32 EmbeddedText = 13515;
constexpr quint32 ServicesPageWizardCaption = 13516;

// Field of an account record that holds its name. It is matched against the sender's
// SenderSiteAccount to find the current site and written there by StoreSelection.
constexpr int AccountId = 1;

// Fields copied from the chosen account, by the kind of value.
constexpr int SiteTexts[] = {SenderSiteAddress, SenderFtpServer, SenderFtpUser, SenderFtpPassword,
                             SenderFtpFolder};
constexpr int FrameworkTexts[] = {SenderSiteAccess630, SenderSiteAccess631,    SenderSiteAccess650,
                                  SenderAdminEmail,    SenderDatabaseServer,   SenderDatabaseName,
                                  SenderDatabaseUser,  SenderDatabasePassword, SenderSiteMailServer};

// One rule of Validate: when switchField is on, a site must be chosen and, if checkField is
// nonzero, the sender's checkField must be true. If the rule fails, message is shown.
struct Requirement
{
    int switchField;
    int checkField; // 0: only a chosen site
    quint32 message;
};

// With no site, every service that is switched on fails its entry here, so the first one switched
// on, in this order, gives the message.
constexpr Requirement WithoutSite[] = {
    {SenderWebView, 0, 13500},
    {SenderTracking, 0, 13501},
    {SenderDynamicList, 0, 13502},
};
// Rules are tried in order and the first failure stops Validate. For example, with tracking on,
// the site's web view flag true and its statistics flag false, the second entry passes and the
// third fails with its message.
constexpr Requirement WithSite[] = {
    {SenderWebView, SenderSiteWebView, 13503},        {SenderTracking, SenderSiteWebView, 13505},
    {SenderTracking, SenderSiteStatistics, 13506},    {SenderDynamicList, SenderSiteWebView, 13508},
    {SenderDynamicList, SenderSiteStatistics, 13509},
};

// Takes SenderPageDefault(id) as the value GetInt falls back to, so a site without the field still
// writes a definite value, tagged as int or bool.
void CopyInt(CNdbSender& target, const CNdbSender& source, int id, NdbValueType tag)
{
    target.SetField(id, CNdbFieldValue(tag, source.GetInt(id, SenderPageDefault(id))));
}
} // namespace

// The three service checkboxes share OnSwitch, and anything not listed falls through to the base
// page's map.
const MessageMap* CPageSenderServices::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(CBN_SELCHANGE, IDC_SITE, &CPageSenderServices::OnSiteChanged),
        OnCommand(IDC_SENDER_SERVICES_WEB_VIEW, &CPageSenderServices::OnSwitch),
        OnCommand(IDC_STATISTICS, &CPageSenderServices::OnSwitch),
        OnCommand(IDC_MAILING_LIST, &CPageSenderServices::OnSwitch),
        OnCommand(IDC_MAIL_GROUP_SETTINGS_INSTALL, &CPageSenderServices::OnInstall),
        OnCommand(IDC_SENDER_SERVICES_MORE_SETTINGS, &CPageSenderServices::OnMoreSettings),
        OnNotify(PSN_HELP, &CPageSenderServices::OnNotifyHelp),
    };
    static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
    return &map;
}

// The page reads and writes the record through this pointer, so the record must outlive the page.
CPageSenderServices::CPageSenderServices(CNdbSender* sender)
    : CPropertyPage(IDD_PAGE_SENDER_SERVICES), m_sender(sender)
{
}

// A switch missing from the record starts off, and FillSiteAccounts sets the enabled state from
// these values.
bool CPageSenderServices::OnInitDialog()
{
    m_webView = m_sender->GetBool(SenderWebView, false);
    m_statistics = m_sender->GetBool(SenderTracking, false);
    m_mailingList = m_sender->GetBool(SenderDynamicList, false);
    CPropertyPage::OnInitDialog();
    FillSiteAccounts();
    UpdateData(false);
    return true;
}

void CPageSenderServices::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SITE, m_siteCombo);
    DDX_Check(dx, IDC_SENDER_SERVICES_WEB_VIEW, m_webView);
    DDX_Check(dx, IDC_STATISTICS, m_statistics);
    DDX_Check(dx, IDC_MAILING_LIST, m_mailingList);
}

// Item 0 carries data 0, so it reads back as no site. Empty slots are skipped. Each account stays
// owned by m_accounts, and moving the unique_ptr keeps the address stored in the item valid until
// the next fill. If several accounts carry the current name, the last one stays selected.
void CPageSenderServices::FillSiteAccounts()
{
    m_accounts.clear();
    m_siteCombo.ResetContent();
    m_siteCombo.SetItemData(m_siteCombo.AddString(LoadAppString(NotSelectedText)), 0);
    m_siteCombo.SetCurSel(0);
    const QString current = m_sender->GetString(SenderSiteAccount);
    bool found = false;
    for (int slot = 0; slot < SiteAccounts::MaxAccounts; ++slot)
    {
        std::unique_ptr<CNdbSender> account = SiteAccounts::Read(slot);
        if (!account)
            continue;
        const int item = m_siteCombo.AddString(account->GetString(SenderSiteAddress));
        m_siteCombo.SetItemData(item, UINT_PTR(account.get()));
        if (!current.isEmpty() && account->GetString(AccountId) == current)
        {
            m_siteCombo.SetCurSel(item);
            found = true;
        }
        m_accounts.push_back(std::move(account));
    }
    if (!current.isEmpty() && !found)
    {
        // The account is gone from this computer, but the newsletter still carries its site.
        m_embedded = *m_sender;
        const int item = m_siteCombo.AddString(m_sender->GetString(SenderSiteAddress) + QStringLiteral(" (") +
                                               LoadAppString(EmbeddedText) + u')');
        m_siteCombo.SetItemData(item, UINT_PTR(&m_embedded));
        m_siteCombo.SetCurSel(item);
    }
    UpdateButtons();
}

// Gives null both when nothing is selected (-1) and for item 0, whose data is 0.
const CNdbSender* CPageSenderServices::ChosenSite() const
{
    const int selected = m_siteCombo.GetCurSel();
    return selected < 0 ? nullptr : reinterpret_cast<const CNdbSender*>(m_siteCombo.GetItemData(selected));
}

bool CPageSenderServices::IsSiteChosen() const
{
    return ChosenSite() != nullptr;
}

// Reads the member switches, so callers bring them up to date with UpdateData(true) first, as
// OnSwitch does.
void CPageSenderServices::UpdateButtons()
{
    const bool chosen = IsSiteChosen();
    DlgItem(IDC_SENDER_SERVICES_MORE_SETTINGS).EnableWindow(chosen);
    // Without a site a service cannot be switched on, but one that is on can still be switched off.
    for (const auto& [id, on] :
         {std::pair{IDC_STATISTICS, m_statistics}, std::pair{IDC_SENDER_SERVICES_WEB_VIEW, m_webView},
          std::pair{IDC_MAILING_LIST, m_mailingList}})
        DlgItem(int(id)).EnableWindow(chosen || on != 0);
}

// Item 0 copies from an empty record: the site texts are emptied and the numbers and flags return
// to their page defaults. The record changes only when there is a current selection.
void CPageSenderServices::StoreSelection()
{
    UpdateData(true);
    if (m_siteCombo.GetCurSel() < 0)
        return;
    const CNdbSender none;
    const CNdbSender* chosen = ChosenSite();
    const CNdbSender& source = chosen ? *chosen : none;
    CNdbSender& target = *m_sender;
    // The embedded site keeps naming its account, so the newsletter shows the same site when the
    // settings are opened again instead of dropping it then.
    const QString identity =
        &source == &m_embedded ? m_embedded.GetString(SenderSiteAccount) : source.GetString(AccountId);
    target.SetField(SenderSiteAccount, CNdbFieldValue(identity));
    for (const int id : SiteTexts)
        target.SetField(id, CNdbFieldValue(source.GetString(id)));
    CopyInt(target, source, SenderSiteNumber424, NdbValueInt);
    CopyInt(target, source, SenderSiteNumber425, NdbValueInt);
    CopyInt(target, source, SenderSiteSwitch426, NdbValueBool);
    target.SetField(SenderSiteType, CNdbFieldValue(source.GetString(SenderSiteType)));
    CopyInt(target, source, SenderDynamicServices, NdbValueBool);
    for (const int id : FrameworkTexts)
        target.SetField(id, CNdbFieldValue(source.GetString(id)));
    CopyInt(target, source, SenderSiteWebView, NdbValueBool);
    CopyInt(target, source, SenderSiteStatistics, NdbValueBool);
    // The services come from the checkboxes, not from the site, and are written last.
    target.SetField(SenderWebView, CNdbFieldValue(NdbValueBool, m_webView != 0));
    target.SetField(SenderTracking, CNdbFieldValue(NdbValueBool, m_statistics != 0));
    target.SetField(SenderDynamicList, CNdbFieldValue(NdbValueBool, m_mailingList != 0));
}

// Reads the capability flags from m_sender rather than from the chosen site, so it is only correct
// after StoreSelection has copied them.
bool CPageSenderServices::Validate()
{
    UpdateData(true);
    const bool chosen = IsSiteChosen();
    const auto isOn = [this](int field)
    {
        return field == SenderWebView    ? m_webView != 0
               : field == SenderTracking ? m_statistics != 0
                                         : m_mailingList != 0;
    };
    const auto failed = [&](const Requirement& requirement)
    {
        return isOn(requirement.switchField) &&
               (!chosen || (requirement.checkField && !m_sender->GetBool(requirement.checkField, false)));
    };
    for (const Requirement& requirement :
         chosen ? std::span<const Requirement>(WithSite) : std::span<const Requirement>(WithoutSite))
    {
        if (failed(requirement))
        {
            AfxMessageBox(LoadAppString(requirement.message), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    return true;
}

// The selection is stored even when Validate then fails, and the store must come first because
// Validate reads what it copies.
bool CPageSenderServices::OnKillActive()
{
    StoreSelection();
    return Validate();
}

void CPageSenderServices::OnOK()
{
    StoreSelection();
}

// Storing at once lets Validate and the More Settings dialog, which both work on the record, see
// the new site's fields.
LRESULT CPageSenderServices::OnSiteChanged(WPARAM, LPARAM)
{
    StoreSelection();
    UpdateButtons();
    return 0;
}

LRESULT CPageSenderServices::OnSwitch(WPARAM, LPARAM)
{
    UpdateData(true);
    UpdateButtons();
    return 0;
}

// An empty name leaves everything as it was. Otherwise the new name becomes current, so the refill
// selects the new account. Its other fields reach the record on the next StoreSelection.
LRESULT CPageSenderServices::OnInstall(WPARAM, LPARAM)
{
    const QString created = SiteAccounts::CreateWithWizard(this, LoadAppString(ServicesPageWizardCaption));
    if (created.isEmpty())
        return 0;
    m_sender->SetField(SenderSiteAccount, CNdbFieldValue(created));
    FillSiteAccounts();
    return 0;
}

// The dialog edits the sender record directly. The button is enabled only while a site is chosen.
LRESULT CPageSenderServices::OnMoreSettings(WPARAM, LPARAM)
{
    CDlgServicesMoreSettings dialog(m_sender, this);
    dialog.DoModal();
    return 0;
}

LRESULT CPageSenderServices::OnNotifyHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PAGE_SENDER_SERVICES);
    return 0;
}
