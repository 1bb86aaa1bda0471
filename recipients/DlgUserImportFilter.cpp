/*
 * Shows the users of a CNdbUserList in a checkbox list view, with all of them ticked at first and
 * with select-all and deselect-all buttons. Each row's item data is the address of a user owned by
 * the list. OnOK collects the unticked addresses, detaches every user and adds back only the ones
 * not collected. Cancel leaves the list untouched.
 */
#include "recipients/DlgUserImportFilter.h"

#include "dialogs/ShowHelp.h"
#include "ndb/NdbUserList.h"
#include "platform/core/AppStrings.h"
#include "res/dialogs/UserImportFilter.h"

#include <set>

const MessageMap* CDlgUserImportFilter::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_SELECT_ALL, &CDlgUserImportFilter::OnSelectAll),
        OnCommand(IDC_DESELECT_ALL, &CDlgUserImportFilter::OnDeselectAll),
        OnCommand(IDC_HELP, &CDlgUserImportFilter::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgUserImportFilter::CDlgUserImportFilter(ndb::CNdbUserList& users, CWnd* parent)
    : CDialog(IDD_USER_IMPORT_FILTER, parent), m_users(users)
{
}

CDlgUserImportFilter::~CDlgUserImportFilter()
{
    DestroyWindow();
}

void CDlgUserImportFilter::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_USER_IMPORT_MAP_LIST, m_list);
    DDX_Check(dx, IDC_DISABLE, m_disable);
}

bool CDlgUserImportFilter::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    CRect client;
    m_list.GetClientRect(&client);
    // The first column takes whatever width remains after the two 100-pixel columns.
    m_list.InsertColumn(0, LoadAppString(12600), LVCFMT_LEFT, client.Width() - 200);
    m_list.InsertColumn(1, LoadAppString(12601), LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, LoadAppString(12602), LVCFMT_LEFT, 100);
    for (const auto& user : m_users.GetUsers())
    {
        const int item = m_list.InsertItem(m_list.GetItemCount(), user->GetString(ndb::UserEmail));
        m_list.SetItemText(item, 1, user->GetString(ndb::UserFirstName));
        m_list.SetItemText(item, 2, user->GetString(ndb::UserLastName));
        m_list.SetItemData(item, reinterpret_cast<UINT_PTR>(user.get()));
        m_list.SetCheck(item, true);
    }
    return true;
}

void CDlgUserImportFilter::SetAllChecks(bool checked)
{
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        m_list.SetCheck(i, checked);
}

LRESULT CDlgUserImportFilter::OnSelectAll(WPARAM, LPARAM)
{
    SetAllChecks(true);
    return 0;
}

LRESULT CDlgUserImportFilter::OnDeselectAll(WPARAM, LPARAM)
{
    SetAllChecks(false);
    return 0;
}

void CDlgUserImportFilter::OnOK()
{
    // Addresses are collected before DetachAll. Moving a unique_ptr does not move the object it
    // owns, so they still identify the users afterwards.
    std::set<const ndb::CNdbUser*> unticked;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
    {
        if (!m_list.GetCheck(i))
            unticked.insert(reinterpret_cast<const ndb::CNdbUser*>(m_list.GetItemData(i)));
    }
    for (auto& user : m_users.DetachAll())
    {
        // Only the users not found in the unticked set are added back into m_users.
        if (unticked.count(user.get()) == 0)
            m_users.AddUser(std::move(user));
    }
    CDialog::OnOK();
}

LRESULT CDlgUserImportFilter::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_USER_IMPORT_FILTER);
    return 0;
}
