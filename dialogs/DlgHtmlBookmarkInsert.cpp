/*
 * Asks for a new bookmark's name: the edit is bound to m_name, the base dialog's OK and Cancel are
 * kept, and Help posts a help request for this dialog.
 */
#include "dialogs/DlgHtmlBookmarkInsert.h"

#include "dialogs/ShowHelp.h"
#include "res/dialogs/HtmlBookmarkInsert.h"

const MessageMap* CDlgHtmlBookmarkInsert::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgHtmlBookmarkInsert::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlBookmarkInsert::CDlgHtmlBookmarkInsert(CWnd* parent) : CDialog(IDD_HTML_BOOKMARK_INSERT, parent) {}

CDlgHtmlBookmarkInsert::~CDlgHtmlBookmarkInsert()
{
    DestroyWindow();
}

void CDlgHtmlBookmarkInsert::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_BOOKMARK_INSERT_NAME, m_name);
}

LRESULT CDlgHtmlBookmarkInsert::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_BOOKMARK_INSERT);
    return 0;
}
