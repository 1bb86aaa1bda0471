/*
 * Edits a site's web address and FTP settings and picks a connection count from 1 to
 * MaxConnections. Text fields are trimmed but the password is kept exactly as typed. OnInitDialog
 * fills the count list and selects the entry equal to m_connections, and OnOK reads the chosen
 * entry's item data back into m_connections.
 */
#include "servicesui/DlgFtpAdvanced.h"

#include "dialogs/ShowHelp.h"
#include "res/dialogs/FtpAdvanced.h"

namespace
{
constexpr int MaxConnections = 10;
} // namespace

const MessageMap* CDlgFtpAdvanced::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgFtpAdvanced::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgFtpAdvanced::CDlgFtpAdvanced(CWnd* parent) : CDialog(IDD_FTP_ADVANCED, parent) {}

CDlgFtpAdvanced::~CDlgFtpAdvanced()
{
    DestroyWindow();
}

void CDlgFtpAdvanced::DoDataExchange(CDataExchange* dx)
{
    DDX_TextTrimmed(dx, IDC_WEBSITE_URL, m_websiteUrl);
    DDX_TextTrimmed(dx, IDC_FTP_SERVER, m_ftpServer);
    DDX_TextTrimmed(dx, IDC_FTP_USER, m_ftpUser);
    DDX_Text(dx, IDC_FTP_PASSWORD, m_ftpPassword);
    DDX_TextTrimmed(dx, IDC_FTP_FOLDER, m_ftpFolder);
    DDX_TextInteger(dx, IDC_FTP_PORT, m_ftpPort);
    DDX_Control(dx, IDC_CONNECTIONS, m_connectionList);
    DDX_Radio(dx, IDC_PASSIVE, m_connectionType);
}

bool CDlgFtpAdvanced::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Cleared first so that a second initialisation does not add the counts twice.
    m_connectionList.ResetContent();
    for (int count = 1; count <= MaxConnections; ++count)
    {
        const int item = m_connectionList.AddString(QString::number(count));
        // Each entry carries its count as item data, so OnOK gets the number without parsing the
        // text.
        m_connectionList.SetItemData(item, UINT_PTR(count));
        // A starting count outside 1 to 10, such as 0, leaves no entry selected, and OnOK then
        // keeps that count.
        if (count == m_connections)
            m_connectionList.SetCurSel(item);
    }
    return true;
}

void CDlgFtpAdvanced::OnOK()
{
    // Typed text that names no entry keeps the count the dialog began with.
    const int item = m_connectionList.GetCurSel();
    if (item >= 0)
        m_connections = int(m_connectionList.GetItemData(item));
    CDialog::OnOK();
}

LRESULT CDlgFtpAdvanced::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_FTP_ADVANCED);
    return 0;
}
