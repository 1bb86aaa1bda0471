/*
 * The General page of the e-mail settings edits the subject and importance in public members that
 * the sheet loads and saves. It also edits the four sender addresses, which it writes to the
 * working sender record. LoadControls moves the record's addresses into the controls and rebuilds
 * the importance combo. OnOK and OnKillActive read the controls back. Copy Settings replaces the
 * addresses from another sender and keeps what was typed for the subject and importance.
 */
#include "mailui/PageSenderGeneral.h"

#include "dialogs/ShowHelp.h"
#include "mailui/SenderSettingsImport.h"
#include "ndb/NdbSender.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/PageSenderGeneral.h"

using namespace ndb;

namespace
{
constexpr quint32 ImportanceTexts[] = {13300, 13301, 13302};
constexpr SenderImportTexts AddressImportTexts{13303, 13304, 13305, 13306};
// The order matches the values array in OnOK: address, name, organisation, reply-to.
constexpr int AddressFields[] = {SenderFromAddress, SenderFromName, SenderOrganization, SenderReplyTo};
} // namespace

const MessageMap* CPageSenderGeneral::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_COPY_SETTINGS, &CPageSenderGeneral::OnCopySettings),
        OnNotify(PSN_HELP, &CPageSenderGeneral::OnNotifyHelp),
    };
    static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
    return &map;
}

CPageSenderGeneral::CPageSenderGeneral(CNdbSender* sender)
    : CPropertyPage(IDD_PAGE_SENDER_GENERAL), m_sender(sender)
{
}

bool CPageSenderGeneral::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    LoadControls();
    return true;
}

void CPageSenderGeneral::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_IMPORTANCE, m_importanceCombo);
    DDX_Text(dx, IDC_SUBJECT, m_subject);
    DDX_Text(dx, IDC_FROM_ADDRESS, m_fromAddress);
    DDX_Text(dx, IDC_FROM_NAME, m_fromName);
    DDX_Text(dx, IDC_ORGANIZATION, m_organization);
    DDX_Text(dx, IDC_REPLY_TO, m_replyTo);
}

void CPageSenderGeneral::LoadControls()
{
    m_fromAddress = m_sender->GetString(SenderFromAddress);
    m_fromName = m_sender->GetString(SenderFromName);
    m_organization = m_sender->GetString(SenderOrganization);
    m_replyTo = m_sender->GetString(SenderReplyTo);
    UpdateData(false);
    m_importanceCombo.ResetContent();
    // An m_importance outside 0 to 2 leaves the combo with no selection.
    int selected = -1;
    for (int importance = 0; importance < 3; ++importance)
    {
        const int item = m_importanceCombo.AddString(LoadAppString(ImportanceTexts[importance]));
        // The item data carries the importance, so TakeImportance reads it from the item rather
        // than from the item's position.
        m_importanceCombo.SetItemData(item, importance);
        if (importance == m_importance)
            selected = item;
    }
    m_importanceCombo.SetCurSel(selected);
}

void CPageSenderGeneral::OnOK()
{
    // m_subject stays in the member for the sheet's Commit; only the addresses go to the sender
    // here.
    UpdateData(true);
    const QString* values[] = {&m_fromAddress, &m_fromName, &m_organization, &m_replyTo};
    for (int i = 0; i < 4; ++i)
        m_sender->SetField(AddressFields[i], CNdbFieldValue(*values[i]));
    TakeImportance();
}

bool CPageSenderGeneral::OnKillActive()
{
    UpdateData(true);
    // Only the From address is written, and only when it differs from the stored one.
    if (m_fromAddress != m_sender->GetString(SenderFromAddress))
        m_sender->SetField(SenderFromAddress, CNdbFieldValue(m_fromAddress));
    return CPropertyPage::OnKillActive();
}

void CPageSenderGeneral::TakeImportance()
{
    const int selected = m_importanceCombo.GetCurSel();
    // No selection counts as 0, normal importance.
    m_importance = selected < 0 ? 0 : int(m_importanceCombo.GetItemData(selected));
}

LRESULT CPageSenderGeneral::OnCopySettings(WPARAM, LPARAM)
{
    ImportSenderSettings(this, AddressImportTexts,
                         [this](const CNdbSender& source)
                         {
                             // What the user typed for the subject and importance stays.
                             UpdateData(true);
                             TakeImportance();
                             for (const int id : AddressFields)
                                 m_sender->SetField(id, CNdbFieldValue(source.GetString(id)));
                             // LoadControls pushes m_subject into its control and reselects
                             // m_importance, which is why both were read from the controls first.
                             LoadControls();
                         });
    return 0;
}

LRESULT CPageSenderGeneral::OnNotifyHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PAGE_SENDER_GENERAL);
    return 0;
}
