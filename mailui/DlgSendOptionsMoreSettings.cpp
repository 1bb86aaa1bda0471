/*
 * Edits a sender's less common sending settings: the HELO domain, the SMTP relay and POP3 ports,
 * and how many connections to use at once. OnInitDialog copies the sender's stored values, or page
 * defaults, into members. The data exchange moves them between members and controls and checks
 * both ports. OnOK writes the checked values back to the sender only when every check passes.
 */
#include "mailui/DlgSendOptionsMoreSettings.h"

#include "dialogs/ShowHelp.h"
#include "mailui/SenderValueCombo.h"
#include "ndb/NdbSender.h"
#include "ndb/SenderFieldTable.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/SendOptionsMoreSettings.h"

using namespace ndb;

namespace
{
// The connection counts the combo offers; FillValueCombo selects the stored SenderThreads value
// among them.
constexpr int ConnectionCounts[] = {1, 5, 10, 25, 50, 100};
// Both ends count as valid ports, so DDV_MinMaxInt accepts 1 and 65535 and refuses 0 or 65536.
constexpr int LowestPort = 1;
constexpr int HighestPort = 65535;
} // namespace

const MessageMap* CDlgSendOptionsMoreSettings::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_DEFAULT_DOMAIN, &CDlgSendOptionsMoreSettings::OnDomainChoice),
        OnCommand(IDC_CUSTOM_DOMAIN, &CDlgSendOptionsMoreSettings::OnDomainChoice),
        OnCommand(IDC_HELP, &CDlgSendOptionsMoreSettings::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgSendOptionsMoreSettings::CDlgSendOptionsMoreSettings(CNdbSender* sender, CWnd* parent)
    : CDialog(IDD_SEND_OPTIONS_MORE_SETTINGS, parent), m_sender(sender)
{
}

bool CDlgSendOptionsMoreSettings::OnInitDialog()
{
    CNdbFieldValue domain;
    if (m_sender->GetField(SenderHeloDomain, domain))
    {
        // A stored HELO domain selects the second radio button (value 1) and fills the box; with
        // none stored, the choice keeps its initial value.
        m_domainChoice = 1;
        m_domain = domain.GetString();
    }
    m_smtpPort = m_sender->GetInt(SenderRelayPort, SenderPageDefault(SenderRelayPort));
    m_pop3Port = m_sender->GetInt(SenderPop3Port, SenderPageDefault(SenderPop3Port));
    CDialog::OnInitDialog();
    const int threads = m_sender->GetInt(SenderThreads, SenderPageDefault(SenderThreads));
    FillValueCombo(
        m_connectionsCombo, ConnectionCounts, [](int count) { return QString::number(count); }, threads);
    EnableDomain();
    return true;
}

void CDlgSendOptionsMoreSettings::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SEND_OPTIONS_MORE_SETTINGS_CONNECTIONS, m_connectionsCombo);
    DDX_Radio(dx, IDC_DEFAULT_DOMAIN, m_domainChoice);
    DDX_Text(dx, IDC_DOMAIN, m_domain);
    DDX_TextInteger(dx, IDC_SMTP_PORT, m_smtpPort);
    DDV_MinMaxInt(dx, IDC_SMTP_PORT, m_smtpPort, LowestPort, HighestPort);
    DDX_TextInteger(dx, IDC_POP3_PORT, m_pop3Port);
    DDV_MinMaxInt(dx, IDC_POP3_PORT, m_pop3Port, LowestPort, HighestPort);
}

void CDlgSendOptionsMoreSettings::EnableDomain()
{
    // The domain box takes input only while the custom choice (1) is selected.
    DlgItem(IDC_DOMAIN).EnableWindow(m_domainChoice == 1);
}

LRESULT CDlgSendOptionsMoreSettings::OnDomainChoice(WPARAM, LPARAM)
{
    // Reads the radio choice back first; this exchange covers every field, so the port checks run
    // here too.
    UpdateData(true);
    EnableDomain();
    return 0;
}

void CDlgSendOptionsMoreSettings::OnOK()
{
    // When a check fails, the dialog stays open and nothing is written to the sender.
    if (!UpdateData(true))
        return;
    // The default choice removes the field rather than storing an empty domain, so reopening the
    // dialog selects the default again.
    if (m_domainChoice == 1)
        m_sender->SetField(SenderHeloDomain, CNdbFieldValue(m_domain));
    else
        m_sender->RemoveField(SenderHeloDomain);
    m_sender->SetField(SenderRelayPort, CNdbFieldValue(NdbValueInt, m_smtpPort));
    m_sender->SetField(SenderPop3Port, CNdbFieldValue(NdbValueInt, m_pop3Port));
    StoreComboValue(m_connectionsCombo, *m_sender, SenderThreads);
    EndDialog(IDOK);
}

LRESULT CDlgSendOptionsMoreSettings::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_SEND_OPTIONS_MORE_SETTINGS);
    return 0;
}
