/*
 * A modal dialog editing one style name. DoDataExchange ties m_name to the name edit, so the
 * caller sets the current name before DoModal and reads the edited text back after IDOK.
 */
#include "dialogs/DlgStyleRename.h"

#include "dialogs/ShowHelp.h"
#include "res/dialogs/StyleRename.h"

const MessageMap* CDlgStyleRename::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgStyleRename::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgStyleRename::CDlgStyleRename(CWnd* parent) : CDialog(IDD_STYLE_RENAME, parent) {}

CDlgStyleRename::~CDlgStyleRename()
{
    DestroyWindow();
}

void CDlgStyleRename::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_STYLE_RENAME_NAME, m_name);
}

LRESULT CDlgStyleRename::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_STYLE_RENAME);
    return 0;
}
