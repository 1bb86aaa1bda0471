/*
 * Edits a sender's web view and unsubscribe settings and picks or creates its mailing list in a
 * modal dialog. OnInitDialog copies the sender's fields into members, the data exchange moves them
 * to and from the controls, and only OnOK writes them back to the sender. Creating a list writes
 * the new list's id to the sender at once and refills the combo. The combo's item data index
 * m_listIds, which FillMailingListChoice fills and OnOK reads.
 */
#include "mailui/DlgServicesMoreSettings.h"

#include "controls/DlgBackgroundWait.h"
#include "dialogs/ShowHelp.h"
#include "ndb/NdbSender.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/ServicesMoreSettings.h"
#include "services/QorxInstaller.h"
#include "servicesui/DlgCreateMailingList.h"
#include "servicesui/MailingListChoice.h"

using namespace ndb;

namespace
{
constexpr quint32 DefaultMessage = 13001;
constexpr quint32 AddFailed = 15500;
constexpr quint32 AddingListText = 40311;
} // namespace

const MessageMap* CDlgServicesMoreSettings::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_DEFAULT_LINK, &CDlgServicesMoreSettings::OnUnsubscribeChoice),
        OnCommand(IDC_CUSTOM_LINK, &CDlgServicesMoreSettings::OnUnsubscribeChoice),
        OnCommand(IDC_CREATE_LIST, &CDlgServicesMoreSettings::OnCreateMailingList),
        OnCommand(IDC_HELP, &CDlgServicesMoreSettings::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgServicesMoreSettings::CDlgServicesMoreSettings(CNdbSender* sender, CWnd* parent)
    : CDialog(IDD_SERVICES_MORE_SETTINGS, parent), m_sender(sender)
{
}

bool CDlgServicesMoreSettings::OnInitDialog()
{
    m_folder = m_sender->GetString(SenderWebViewFolder);
    m_forceEmbedding = m_sender->GetBool(SenderOption830, false);
    m_address = m_sender->GetString(SenderWebViewUpload);
    // Radio 0 is the default unsubscribe link and 1 a custom address. A stored address means a
    // custom one, so an empty SenderWebViewUpload reopens on the default link.
    m_unsubscribeChoice = m_address.isEmpty() ? 0 : 1;
    CNdbFieldValue message;
    // Without a stored SenderUnsubscribeMessage field the message starts from the program's
    // default text. A field that exists but is empty stays empty.
    m_message = m_sender->GetField(SenderUnsubscribeMessage, message) ? message.GetString()
                                                                      : LoadAppString(DefaultMessage);
    // FillMailingLists below starts with UpdateData(true), which copies the controls back into
    // these members, so it has to follow the base initialisation.
    CDialog::OnInitDialog();
    EnableAddress();
    FillMailingLists();
    return true;
}

void CDlgServicesMoreSettings::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SERVICES_MORE_SETTINGS_MAILING_LIST, m_listCombo);
    DDX_Text(dx, IDC_SERVICES_MORE_SETTINGS_FOLDER, m_folder);
    DDX_Check(dx, IDC_FORCE_EMBEDDING, m_forceEmbedding);
    DDX_Radio(dx, IDC_DEFAULT_LINK, m_unsubscribeChoice);
    DDX_Text(dx, IDC_SERVICES_MORE_SETTINGS_ADDRESS, m_address);
    DDX_Text(dx, IDC_MESSAGE, m_message);
}

void CDlgServicesMoreSettings::EnableAddress()
{
    DlgItem(IDC_SERVICES_MORE_SETTINGS_ADDRESS).EnableWindow(m_unsubscribeChoice == 1);
}

void CDlgServicesMoreSettings::FillMailingLists()
{
    UpdateData(true);
    // The combo's item data become indexes into m_listIds, which OnOK relies on. The sender's
    // stored list id is passed last.
    FillMailingListChoice(this, m_listCombo, m_listIds, m_sender->GetString(SenderSiteAccess650),
                          m_sender->GetString(SenderSiteAccess630), m_sender->GetString(SenderSiteAccess631),
                          m_sender->GetString(SenderServerListId));
}

LRESULT CDlgServicesMoreSettings::OnUnsubscribeChoice(WPARAM, LPARAM)
{
    UpdateData(true);
    EnableAddress();
    return 0;
}

LRESULT CDlgServicesMoreSettings::OnCreateMailingList(WPARAM, LPARAM)
{
    CDlgCreateMailingList dialog;
    if (dialog.DoModal() != IDOK)
        return 0;
    const QString id = CNdbBase::CreateGuidString();
    // The site address, user, password, new id and list name are captured by value when the task
    // starts, so the background call reads nothing of the dialog.
    const std::optional<QorxResultCode> result = CDlgBackgroundWait::RunFor<QorxResultCode>(
        this, LoadAppString(AddingListText),
        [address = m_sender->GetString(SenderSiteAccess650), user = m_sender->GetString(SenderSiteAccess630),
         password = m_sender->GetString(SenderSiteAccess631), id, name = dialog.m_name]
        { return CQorxInstaller().AddMailingList(address, user, password, id, name); });
    // An empty optional leaves the sender untouched and shows no message.
    if (!result)
        return 0;
    // Any code other than 0 counts as a failure, and the list id is not stored.
    if (*result != 0)
    {
        AfxMessageBox(LoadAppString(AddFailed), MB_OK | MB_ICONERROR);
        return 0;
    }
    // The new id is stored before the refill, so the refilled combo is given it as the sender's
    // list.
    m_sender->SetField(SenderServerListId, CNdbFieldValue(id));
    FillMailingLists();
    return 0;
}

void CDlgServicesMoreSettings::OnOK()
{
    // A failed exchange keeps the dialog open with nothing written.
    if (!UpdateData(true))
        return;
    m_sender->SetField(SenderWebViewFolder, CNdbFieldValue(m_folder));
    m_sender->SetField(SenderOption830, CNdbFieldValue(NdbValueBool, m_forceEmbedding != 0));
    // The address is saved only for the custom link. With the default chosen it is stored empty,
    // so the next opening selects the default again.
    m_sender->SetField(SenderWebViewUpload, CNdbFieldValue(m_unsubscribeChoice == 1 ? m_address : QString()));
    m_sender->SetField(SenderUnsubscribeMessage, CNdbFieldValue(m_message));
    const int selected = m_listCombo.GetCurSel();
    // The item data is checked against m_listIds before indexing. No selection or an out-of-range
    // index leaves the stored list id as it was.
    if (selected >= 0 && m_listCombo.GetItemData(selected) < UINT_PTR(m_listIds.size()))
        m_sender->SetField(SenderServerListId,
                           CNdbFieldValue(m_listIds[int(m_listCombo.GetItemData(selected))]));
    EndDialog(IDOK);
}

LRESULT CDlgServicesMoreSettings::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_SERVICES_MORE_SETTINGS);
    return 0;
}
