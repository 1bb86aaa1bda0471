/*
 * Lists the site accounts stored in numbered slots, one row per account showing its site address,
 * and lets the user add, edit or delete them. Refresh rebuilds the rows and m_valueNames together:
 * each row's item data indexes the setting name of its slot. Add, Edit and Delete each act through
 * that name and then call Refresh. After a rebuild, Refresh selects again the position that was
 * selected before.
 */
#include "mailui/DlgSiteAccounts.h"

#include "base/AppSettings.h"
#include "dialogs/ShowHelp.h"
#include "ndb/NdbSender.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/SiteAccounts.h"
#include "servicesui/SiteAccounts.h"

using namespace ndb;

namespace
{
constexpr quint32 CannotLoad = 12200;
constexpr quint32 ColumnHeading = 12201;
constexpr quint32 DeleteAccountQuestion = 12202;
constexpr quint32 AccountListWizardCaption = 15611;
} // namespace

const MessageMap* CDlgSiteAccounts::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_SITE_ACCOUNTS_ADD, &CDlgSiteAccounts::OnAdd),
        OnCommand(IDC_SITE_ACCOUNTS_EDIT, &CDlgSiteAccounts::OnEdit),
        OnNotify(NM_DBLCLK, &CDlgSiteAccounts::OnDoubleClick),
        OnCommand(IDC_SITE_ACCOUNTS_DELETE, &CDlgSiteAccounts::OnDelete),
        OnCommand(IDC_HELP, &CDlgSiteAccounts::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgSiteAccounts::CDlgSiteAccounts(CWnd* parent) : CDialog(IDD_SITE_ACCOUNTS, parent) {}

void CDlgSiteAccounts::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SITE_ACCOUNTS_LIST, m_list);
}

bool CDlgSiteAccounts::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, LoadAppString(ColumnHeading), LVCFMT_LEFT, client.Width());
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    Refresh();
    return true;
}

void CDlgSiteAccounts::Refresh()
{
    // Read before the rebuild so that the same position can be selected again afterwards.
    const int remembered = m_list.GetSelectionMark();
    m_valueNames.clear();
    m_list.DeleteAllItems();
    // Empty slots give no row, so row numbers and slot numbers can differ. m_valueNames maps each
    // row back to its slot's setting name.
    for (int slot = 0; slot < SiteAccounts::MaxAccounts; ++slot)
    {
        const std::unique_ptr<CNdbSender> account = SiteAccounts::Read(slot);
        if (!account)
            continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), account->GetString(SenderSiteAddress));
        // The item data is the index the setting name gets in m_valueNames on the next line.
        m_list.SetItemData(row, UINT_PTR(m_valueNames.size()));
        m_valueNames.append(SiteAccounts::SettingName(slot));
    }
    const int count = m_list.GetItemCount();
    if (count == 0)
        return;
    // After a delete the remembered row may be past the end: the last row takes its place.
    const int mark = remembered < 0 ? 0 : std::min(remembered, count - 1);
    m_list.SetItemState(mark, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetSelectionMark(mark);
}

QString CDlgSiteAccounts::GetSelectedValueName() const
{
    const int mark = m_list.GetSelectionMark();
    if (mark < 0)
        return {};
    // Item data past the end of m_valueNames gives an empty name, which OnEdit and OnDelete treat
    // as no selection.
    const auto position = qsizetype(m_list.GetItemData(mark));
    return position < m_valueNames.size() ? m_valueNames[position] : QString();
}

void CDlgSiteAccounts::EditAccount(const QString& valueName)
{
    const QString caption = LoadAppString(AccountListWizardCaption);
    // An empty name means a new account, which CreateWithWizard creates and stores by itself.
    if (valueName.isEmpty())
    {
        SiteAccounts::CreateWithWizard(this, caption);
        return;
    }
    const std::unique_ptr<CNdbSender> account = SiteAccounts::Read(valueName);
    if (!account)
    {
        AfxMessageBox(LoadAppString(CannotLoad), MB_OK | MB_ICONERROR);
        return;
    }
    // The account is written back only when the wizard reports success, so a cancelled wizard
    // changes nothing.
    if (SiteAccounts::RunWizard(this, caption, *account))
        SiteAccounts::Write(valueName, *account);
}

LRESULT CDlgSiteAccounts::OnAdd(WPARAM, LPARAM)
{
    EditAccount(QString());
    Refresh();
    return 0;
}

LRESULT CDlgSiteAccounts::OnEdit(WPARAM, LPARAM)
{
    const QString name = GetSelectedValueName();
    if (name.isEmpty())
        return 0;
    EditAccount(name);
    Refresh();
    return 0;
}

LRESULT CDlgSiteAccounts::OnDoubleClick(WPARAM wParam, LPARAM lParam)
{
    // Any NM_DBLCLK notification edits the row that holds the selection mark, the same as the Edit
    // button.
    return OnEdit(wParam, lParam);
}

LRESULT CDlgSiteAccounts::OnDelete(WPARAM, LPARAM)
{
    const QString name = GetSelectedValueName();
    if (name.isEmpty())
        return 0;
    // Only Yes deletes; No and Cancel both keep the account.
    if (AfxMessageBox(LoadAppString(DeleteAccountQuestion), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return 0;
    // The setting is removed by its value name under the application's user key. The list is
    // rebuilt only when the removal succeeded.
    if (DeleteRegValueInUser(GetAppRegistryKey(), name))
        Refresh();
    return 0;
}

LRESULT CDlgSiteAccounts::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_SITE_ACCOUNTS);
    return 0;
}
