/*
 * A modal dialog that asks for a library name and category, exchanged through m_name and
 * m_category.
 */
#include "effects/DlgSaveToLibrary.h"
#include "res/dialogs/SaveToLibrary.h"

CDlgSaveToLibrary::CDlgSaveToLibrary(CWnd* parent) : CDialog(IDD_SAVE_TO_LIBRARY, parent) {}

CDlgSaveToLibrary::~CDlgSaveToLibrary()
{
    DestroyWindow();
}

void CDlgSaveToLibrary::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_NAME, m_name);
    DDX_Text(dx, IDC_CATEGORY, m_category);
}
