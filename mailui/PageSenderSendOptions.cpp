/*
 * The Delivery page of the e-mail settings edits the working sender's delivery fields. These are
 * direct or relay sending, the relay server and its login, pausing between batches, and bounce
 * handling over POP3. LoadControls copies the fields into members and controls and applies the
 * enabling rules, and OnOK writes them back. The direct, relay and POP3 checks each run on their
 * own thread and report in a message box when done. Copy Settings and More Settings replace fields
 * of the working sender, the first followed by a reload of the controls.
 */
#include "mailui/PageSenderSendOptions.h"
#include "controls/OnlinePage.h"
#include "mailui/SenderValueCombo.h"

#include "base/TextHelpers.h"
#include "controls/ReasonText.h"
#include "dialogs/ShowHelp.h"
#include "mail/DirectDeliveryTest.h"
#include "mail/MailDomains.h"
#include "mail/VexaMail.h"
#include "mail/VexaPop3.h"
#include "mailui/DlgSendOptionsMoreSettings.h"
#include "mailui/SenderSettingsImport.h"
#include "ndb/NdbSender.h"
#include "ndb/SenderFieldTable.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Static.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/PageSenderSendOptions.h"

using namespace ndb;

namespace
{
// Message counts offered for pausing after a batch.
constexpr int PauseAfterValues[] = {1, 2, 3, 4, 5, 10, 15, 20, 25, 50, 100, 250, 500, 1000};
// Pause lengths in seconds, shown through PauseText: 1800 shows as 30 minutes.
constexpr int PauseSecondsValues[] = {1,  2,  3,   4,   5,   10,  15,  20,   30,
                                      45, 60, 120, 180, 240, 300, 600, 1800, 3600};

constexpr quint32 SecondsFormat = 13400;
constexpr quint32 MinutesFormat = 13401;
constexpr quint32 SecondsPlural = 13402;
constexpr quint32 MinutesPlural = 13403;
constexpr quint32 DirectAllowed = 13404;
constexpr quint32 DirectRefused = 13405;
constexpr quint32 Connected = 13406;
constexpr quint32 CannotConnect = 13407;
constexpr quint32 CannotLogin = 13408;
constexpr quint32 LoginMightBeRequired = 13409;
constexpr quint32 RelayingRefused = 13410;
constexpr quint32 InvalidLogin = 13411;
constexpr SenderImportTexts DeliveryImportTexts{13412, 13413, 13414, 13415};
constexpr quint32 NothingToCheck = 13416;
constexpr quint32 DirectUnproven = 13417;
constexpr quint32 SmtpCannotConnect = 13418;
constexpr quint32 Pop3CannotConnect = 13419;
constexpr quint32 NoServerName = 13420;

constexpr int SmtpServerListPage = 3;

QString CountText(int count)
{
    return QString::number(count);
}

// "%d unit%s": the number, then the plural ending unless it is below two.
QString UnitText(quint32 format, quint32 plural, int count)
{
    // "%d" is replaced first and then "%s". Count 1 gives an empty ending, and count 5 gives the
    // plural text.
    return LoadAppString(format)
        .replace(QStringLiteral("%d"), QString::number(count))
        .replace(QStringLiteral("%s"), count < 2 ? QString() : LoadAppString(plural));
}

void Tell(quint32 text, UINT icon)
{
    AfxMessageBox(LoadAppString(text), MB_OK | icon);
}

// "Can't connect to server." with the server and port tried, why it failed and where the port is
// set: a wrong port looks like a server that refuses or never answers.
void TellCannotConnect(quint32 text, const QString& server, int port, const Reason& reason)
{
    // Without a reason the message is the bare CannotConnect text.
    if (reason.IsEmpty())
    {
        Tell(CannotConnect, MB_ICONEXCLAMATION);
        return;
    }
    // The format's %1 to %4 take, in order, the cannot-connect text, the server, the port and the
    // reason text.
    AfxMessageBox(LoadAppString(text).arg(LoadAppString(CannotConnect), server, QString::number(port),
                                          ReasonText(reason)),
                  MB_OK | MB_ICONEXCLAMATION);
}

// Without a server's name there is nothing to connect to, which the name look-up would call a
// name that does not exist.
bool SaidServerMissing(const QString& server)
{
    // A name made only of spaces counts as missing. The message is shown here, and true tells the
    // caller to stop.
    if (!server.trimmed().isEmpty())
        return false;
    AfxMessageBox(LoadAppString(CannotConnect) + QStringLiteral("\n\n") + LoadAppString(NoServerName),
                  MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void CopyOptional(CNdbSender& target, const CNdbSender& source, int id)
{
    CNdbFieldValue value;
    // A field the source lacks is removed from the target, so the target does not keep a value of
    // its own.
    if (source.GetField(id, value))
        target.SetField(id, value);
    else
        target.RemoveField(id);
}
} // namespace

const MessageMap* CPageSenderSendOptions::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_DIRECT, &CPageSenderSendOptions::OnMethod),
        OnCommand(IDC_RELAY, &CPageSenderSendOptions::OnMethod),
        OnCommand(IDC_AUTHENTICATION, &CPageSenderSendOptions::OnAuthentication),
        OnCommand(IDC_THROTTLE, &CPageSenderSendOptions::OnThrottle),
        OnCommand(IDC_BOUNCES, &CPageSenderSendOptions::OnBounce),
        OnCommand(IDC_CHECK_DIRECT, &CPageSenderSendOptions::OnCheckDirect),
        OnCommand(IDC_CHECK_RELAY, &CPageSenderSendOptions::OnCheckRelay),
        OnCommand(IDC_CHECK_POP3, &CPageSenderSendOptions::OnCheckPop3),
        OnCommand(IDC_MORE_SETTINGS, &CPageSenderSendOptions::OnMoreSettings),
        OnControl(STN_CLICKED, IDC_COMMON_SERVERS, &CPageSenderSendOptions::OnCommonServers),
        OnCommand(IDC_COPY_SETTINGS, &CPageSenderSendOptions::OnCopySettings),
        OnNotify(PSN_HELP, &CPageSenderSendOptions::OnNotifyHelp),
    };
    static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
    return &map;
}

CPageSenderSendOptions::CPageSenderSendOptions(CNdbSender* sender, const CNdbUserList* recipients)
    : CPropertyPage(IDD_PAGE_SENDER_SEND_OPTIONS), m_sender(sender), m_recipients(recipients)
{
}

CPageSenderSendOptions::~CPageSenderSendOptions() = default;

QString CPageSenderSendOptions::PauseText(int seconds)
{
    // Sixty seconds or more are shown in whole minutes, truncated: 90 shows 1 minute and 45 shows
    // 45 seconds.
    const int minutes = seconds / 60;
    if (minutes >= 1)
        return UnitText(MinutesFormat, MinutesPlural, minutes);
    return UnitText(SecondsFormat, SecondsPlural, seconds);
}

bool CPageSenderSendOptions::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (auto* link = dynamic_cast<CStatic*>(GetDlgItem(IDC_COMMON_SERVERS)))
        link->SetTextColor(QColor(0, 0, 255));
    LoadControls();
    return true;
}

void CPageSenderSendOptions::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PAUSE_AFTER, m_pauseAfterCombo);
    DDX_Control(dx, IDC_PAUSE_SECONDS, m_pauseSecondsCombo);
    DDX_Radio(dx, IDC_DIRECT, m_method);
    DDX_Text(dx, IDC_RELAY_SERVER, m_relayServer);
    DDX_Text(dx, IDC_RELAY_USER, m_relayUser);
    DDX_Text(dx, IDC_RELAY_PASSWORD, m_relayPassword);
    DDX_Text(dx, IDC_POP3_SERVER, m_pop3Server);
    DDX_Text(dx, IDC_POP3_USER, m_pop3User);
    DDX_Text(dx, IDC_POP3_PASSWORD, m_pop3Password);
    DDX_Check(dx, IDC_AUTHENTICATION, m_authentication);
    DDX_Check(dx, IDC_THROTTLE, m_throttle);
    DDX_Check(dx, IDC_BOUNCES, m_bounces);
}

void CPageSenderSendOptions::LoadControls()
{
    // Any non-zero SenderDelivery selects radio 1 (relay), and 0 or a missing field selects
    // direct.
    m_method = m_sender->GetInt(SenderDelivery, 0) != 0 ? 1 : 0;
    m_relayServer = m_sender->GetString(SenderRelayServer);
    m_relayUser = m_sender->GetString(SenderRelayUser);
    m_relayPassword = m_sender->GetString(SenderRelayPassword);
    m_pop3Server = m_sender->GetString(SenderPop3Server);
    m_pop3User = m_sender->GetString(SenderPop3User);
    m_pop3Password = m_sender->GetString(SenderPop3Password);
    m_authentication = m_sender->GetBool(SenderRelayAuth, false);
    m_throttle = m_sender->GetBool(SenderPauseEnabled, false);
    m_bounces = m_sender->GetBool(SenderBounceEnabled, false);
    // The members reach the controls before the rules run, because the rules read the members.
    UpdateData(false);
    // Each combo gets its list of values, with the stored value or the page default as the current
    // one.
    FillValueCombo(m_pauseAfterCombo, PauseAfterValues, CountText,
                   m_sender->GetInt(SenderPauseAfter, SenderPageDefault(SenderPauseAfter)));
    FillValueCombo(m_pauseSecondsCombo, PauseSecondsValues, PauseText,
                   m_sender->GetInt(SenderPauseSeconds, SenderPageDefault(SenderPauseSeconds)));
    // ApplyMethodRule also applies the authentication and throttle rules, since both depend on the
    // method.
    ApplyBounceRule();
    ApplyMethodRule();
}

void CPageSenderSendOptions::OnOK()
{
    UpdateData(true);
    // SenderDelivery is stored as 1 when IsRelay() holds and 0 otherwise.
    m_sender->SetField(SenderDelivery, CNdbFieldValue(NdbValueSenderKind, IsRelay() ? 1 : 0));
    m_sender->SetField(SenderRelayServer, CNdbFieldValue(m_relayServer));
    m_sender->SetField(SenderRelayUser, CNdbFieldValue(m_relayUser));
    m_sender->SetField(SenderRelayPassword, CNdbFieldValue(m_relayPassword));
    m_sender->SetField(SenderRelayAuth, CNdbFieldValue(NdbValueBool, m_authentication != 0));
    m_sender->SetField(SenderPauseEnabled, CNdbFieldValue(NdbValueBool, m_throttle != 0));
    m_sender->SetField(SenderBounceEnabled, CNdbFieldValue(NdbValueBool, m_bounces != 0));
    m_sender->SetField(SenderPop3Server, CNdbFieldValue(m_pop3Server));
    m_sender->SetField(SenderPop3User, CNdbFieldValue(m_pop3User));
    m_sender->SetField(SenderPop3Password, CNdbFieldValue(m_pop3Password));
    // The pause values are taken from the combos' current values.
    StoreComboValue(m_pauseAfterCombo, *m_sender, SenderPauseAfter);
    StoreComboValue(m_pauseSecondsCombo, *m_sender, SenderPauseSeconds);
}

void CPageSenderSendOptions::EnableItems(std::initializer_list<int> ids, bool enable)
{
    // Identifiers with no control on the page are skipped.
    for (const int id : ids)
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(enable);
}

void CPageSenderSendOptions::ApplyMethodRule()
{
    const bool relay = IsRelay();
    // Relay controls are enabled only for relay, the direct check only for direct, and the servers
    // link is shown only for relay.
    EnableItems({IDC_RELAY_LABEL, IDC_RELAY_SERVER, IDC_AUTHENTICATION, IDC_THROTTLE, IDC_CHECK_RELAY},
                relay);
    EnableItems({IDC_CHECK_DIRECT}, !relay);
    if (CWnd* link = GetDlgItem(IDC_COMMON_SERVERS))
        link->ShowWindow(relay ? SW_SHOW : SW_HIDE);
    ApplyAuthenticationRule();
    ApplyThrottleRule();
}

void CPageSenderSendOptions::ApplyAuthenticationRule()
{
    EnableItems({IDC_USER_LABEL, IDC_RELAY_USER, IDC_PASSWORD_LABEL, IDC_RELAY_PASSWORD},
                m_authentication && IsRelay());
}

void CPageSenderSendOptions::ApplyThrottleRule()
{
    EnableItems({IDC_PAUSE_AFTER_LABEL, IDC_PAUSE_AFTER, IDC_PAUSE_SECONDS_LABEL, IDC_PAUSE_SECONDS},
                m_throttle && IsRelay());
}

void CPageSenderSendOptions::ApplyBounceRule()
{
    EnableItems({IDC_POP3_LABEL, IDC_POP3_SERVER, IDC_POP3_USER_LABEL, IDC_POP3_USER, IDC_POP3_PASSWORD_LABEL,
                 IDC_POP3_PASSWORD, IDC_CHECK_POP3},
                m_bounces != 0);
}

LRESULT CPageSenderSendOptions::OnMethod(WPARAM command, LPARAM)
{
    // Reads the radio into m_method before the rules use it.
    UpdateData(true);
    // The focus is taken before the rules run, because greying the focused control moves the
    // focus.
    CWnd* focused = CWnd::GetFocus();
    ApplyMethodRule();
    // A control greyed with the focus (the other way's check, say) handed it on to a field the
    // person did not choose: the chosen way takes it. A focus the person has already moved on
    // (a mnemonic's click comes a moment after its key) stays where it is.
    if (focused && !focused->IsWindowEnabled())
    {
        if (CWnd* chosen = GetDlgItem(LOWORD(command)))
            chosen->SetFocus();
    }
    return 0;
}

LRESULT CPageSenderSendOptions::OnAuthentication(WPARAM, LPARAM)
{
    UpdateData(true);
    ApplyAuthenticationRule();
    return 0;
}

LRESULT CPageSenderSendOptions::OnThrottle(WPARAM, LPARAM)
{
    UpdateData(true);
    ApplyThrottleRule();
    return 0;
}

LRESULT CPageSenderSendOptions::OnBounce(WPARAM, LPARAM)
{
    UpdateData(true);
    ApplyBounceRule();
    return 0;
}

// Each check talks to a server that may keep silent for minutes: it runs on a thread of its own
// while the page keeps answering, its button off until the answer; closing the settings drops it.
LRESULT CPageSenderSendOptions::OnCheckDirect(WPARAM, LPARAM)
{
    UpdateData(true);
    EnableItems({IDC_CHECK_DIRECT}, false);
    // The plan is built here from the working sender and the recipients, and only the copied plan
    // goes to the thread.
    const DirectDeliveryTest::Plan plan = DirectDeliveryTest::MakePlan(*m_sender, *m_recipients);
    m_directCheck.Start<DirectDeliveryTest::Verdict>([plan] { return DirectDeliveryTest::Check(plan); },
                                                     [this](DirectDeliveryTest::Verdict verdict)
                                                     { OnDirectChecked(verdict); });
    return 0;
}

// Servers that were reached but took no test message prove nothing against this computer: only
// a check that could connect to no server at all says that direct delivery is not possible.
void CPageSenderSendOptions::OnDirectChecked(DirectDeliveryTest::Verdict verdict)
{
    using DirectDeliveryTest::Verdict;
    // The button comes back only if direct is still chosen when the answer arrives.
    EnableItems({IDC_CHECK_DIRECT}, !IsRelay());
    switch (verdict)
    {
    case Verdict::Allowed:
        Tell(DirectAllowed, MB_ICONINFORMATION);
        break;
    case Verdict::NothingToAsk:
        Tell(NothingToCheck, MB_ICONINFORMATION);
        break;
    case Verdict::Unproven:
        Tell(DirectUnproven, MB_ICONINFORMATION);
        break;
    case Verdict::Blocked:
        Tell(DirectRefused, MB_ICONEXCLAMATION);
        break;
    }
}

LRESULT CPageSenderSendOptions::OnCheckRelay(WPARAM, LPARAM)
{
    UpdateData(true);
    if (SaidServerMissing(m_relayServer))
        return 0;
    // Without authentication the test runs with an empty user and password.
    const QString user = m_authentication ? m_relayUser : QString();
    const QString password = m_authentication ? m_relayPassword : QString();
    const bool authentication = m_authentication != 0;
    // The port comes from the sender, or from the page default when the field is absent.
    const int port = m_sender->GetInt(SenderRelayPort, SenderPageDefault(SenderRelayPort));
    CVexaMail mail(CheckEhloDomain(*m_sender), m_relayServer, port, user, password);
    EnableItems({IDC_CHECK_RELAY}, false);
    m_relayCheck.Start<std::pair<int, Reason>>(
        [mail, user, password]() mutable
        {
            Reason failure;
            const int result = mail.TestServer(user, password, true, {}, nullptr, &failure);
            return std::pair{result, failure};
        },
        [this, authentication, server = m_relayServer, port](const std::pair<int, Reason>& outcome)
        {
            // The button is re-enabled only if relay is still chosen.
            EnableItems({IDC_CHECK_RELAY}, IsRelay());
            // Result 0 means connected, 1 connect failure with a reason, 2 login failure, and 3 a
            // refusal. Under authentication a refusal means relaying was refused, and without it a
            // login might be required. Other codes show nothing.
            switch (outcome.first)
            {
            case 0:
                Tell(Connected, MB_ICONINFORMATION);
                break;
            case 1:
                TellCannotConnect(SmtpCannotConnect, server, port, outcome.second);
                break;
            case 2:
                Tell(CannotLogin, MB_ICONEXCLAMATION);
                break;
            case 3:
                Tell(authentication ? RelayingRefused : LoginMightBeRequired, MB_ICONEXCLAMATION);
                break;
            default:
                break;
            }
        });
    return 0;
}

LRESULT CPageSenderSendOptions::OnCheckPop3(WPARAM, LPARAM)
{
    UpdateData(true);
    if (SaidServerMissing(m_pop3Server))
        return 0;
    const int port = m_sender->GetInt(SenderPop3Port, SenderPageDefault(SenderPop3Port));
    EnableItems({IDC_CHECK_POP3}, false);
    m_pop3Check.Start<std::pair<int, Reason>>(
        [server = m_pop3Server, user = m_pop3User, password = m_pop3Password, port]
        {
            // Each check builds its own client on the worker thread.
            CVexaPop3 client;
            const int result = client.Login(server, QString(), user, password, CVexaPop3::Automatic, port);
            return std::pair{result, client.GetLoginFailure()};
        },
        [this, server = m_pop3Server, port](const std::pair<int, Reason>& outcome)
        {
            // The button is re-enabled only if bounce handling is still checked.
            EnableItems({IDC_CHECK_POP3}, m_bounces != 0);
            // Success and LoginRefused each have their own message, and every other result is
            // reported as a connect failure with the client's reason.
            if (outcome.first == CVexaPop3::Success)
                Tell(Connected, MB_ICONINFORMATION);
            else if (outcome.first == CVexaPop3::LoginRefused)
                Tell(InvalidLogin, MB_ICONEXCLAMATION);
            else
                TellCannotConnect(Pop3CannotConnect, server, port, outcome.second);
        });
    return 0;
}

LRESULT CPageSenderSendOptions::OnMoreSettings(WPARAM, LPARAM)
{
    // The dialog edits a copy, which replaces the working sender only on OK.
    CNdbSender copy(*m_sender);
    CDlgSendOptionsMoreSettings dialog(&copy, this);
    if (dialog.DoModal() == IDOK)
        *m_sender = copy;
    return 0;
}

LRESULT CPageSenderSendOptions::OnCommonServers(WPARAM, LPARAM)
{
    // Opens the online page with the list of SMTP servers, or says why it cannot.
    OpenOnlinePageOrSay(SmtpServerListPage);
    return 0;
}

LRESULT CPageSenderSendOptions::OnCopySettings(WPARAM, LPARAM)
{
    ImportSenderSettings(this, DeliveryImportTexts,
                         [this](const CNdbSender& source)
                         {
                             CopyDeliveryFrom(source);
                             // Shows the copied fields and re-applies the enabling rules.
                             LoadControls();
                         });
    return 0;
}

void CPageSenderSendOptions::CopyDeliveryFrom(const CNdbSender& source)
{
    CNdbSender& target = *m_sender;
    // The method and the HELO domain keep their absence. Strings missing in the source are copied
    // as empty, switches as off and pause values as 0.
    CopyOptional(target, source, SenderDelivery);
    for (const int id : {SenderRelayServer, SenderRelayUser, SenderRelayPassword})
        target.SetField(id, CNdbFieldValue(source.GetString(id)));
    for (const int id : {SenderRelayAuth, SenderPauseEnabled})
        target.SetField(id, CNdbFieldValue(NdbValueBool, source.GetBool(id, false)));
    for (const int id : {SenderPauseAfter, SenderPauseSeconds})
        target.SetField(id, CNdbFieldValue(NdbValueInt, source.GetInt(id, 0)));
    target.SetField(SenderBounceEnabled,
                    CNdbFieldValue(NdbValueBool, source.GetBool(SenderBounceEnabled, false)));
    for (const int id : {SenderPop3Server, SenderPop3User, SenderPop3Password})
        target.SetField(id, CNdbFieldValue(source.GetString(id)));
    CopyOptional(target, source, SenderHeloDomain);
    // Ports and threads missing in the source take the page defaults.
    for (const int id : {SenderRelayPort, SenderPop3Port, SenderThreads})
        target.SetField(id, CNdbFieldValue(NdbValueInt, source.GetInt(id, SenderPageDefault(id))));
}

LRESULT CPageSenderSendOptions::OnNotifyHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PAGE_SENDER_SEND_OPTIONS);
    return 0;
}
