/*
 * A dialog in which the user picks an import source from a group of radio buttons, with a help
 * button that requests this dialog's help page.
 */
#include "recipients/DlgUserImportSelect.h"

#include "dialogs/ShowHelp.h"
#include "res/dialogs/UserImportSelect.h"

const MessageMap* CDlgUserImportSelect::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgUserImportSelect::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgUserImportSelect::CDlgUserImportSelect(CWnd* parent) : CDialog(IDD_USER_IMPORT_SELECT, parent) {}

CDlgUserImportSelect::~CDlgUserImportSelect()
{
    DestroyWindow();
}

void CDlgUserImportSelect::DoDataExchange(CDataExchange* dx)
{
    // m_source is exchanged with the radio group that starts at IDC_FIRST_SOURCE.
    DDX_Radio(dx, IDC_FIRST_SOURCE, m_source);
}

LRESULT CDlgUserImportSelect::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_USER_IMPORT_SELECT);
    return 0;
}
