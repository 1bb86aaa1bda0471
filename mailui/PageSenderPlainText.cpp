/*
 * The Plain Text page edits the newsletter's plain-text version in m_text, which the e-mail
 * settings sheet fills before the dialog and reads after OK.
 */
#include "mailui/PageSenderPlainText.h"

#include "dialogs/ShowHelp.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/PageSenderPlainText.h"

const MessageMap* CPageSenderPlainText::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnNotify(PSN_HELP, &CPageSenderPlainText::OnNotifyHelp),
    };
    static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
    return &map;
}

CPageSenderPlainText::CPageSenderPlainText() : CPropertyPage(IDD_PAGE_SENDER_PLAIN_TEXT) {}

void CPageSenderPlainText::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_SENDER_PLAIN_TEXT_TEXT, m_text);
}

void CPageSenderPlainText::OnOK()
{
    // Copies the edit box into m_text, which the sheet reads after the dialog has closed.
    UpdateData(true);
}

LRESULT CPageSenderPlainText::OnNotifyHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PAGE_SENDER_PLAIN_TEXT);
    return 0;
}
