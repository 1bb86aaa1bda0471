/*
 * A dialog whose only work is moving one typed name between its IDC_NAME field and m_name.
 */
#include "servicesui/DlgCreateMailingList.h"

#include "res/dialogs/CreateMailingList.h"

CDlgCreateMailingList::CDlgCreateMailingList() : CDialog(IDD_CREATE_MAILING_LIST) {}

CDlgCreateMailingList::~CDlgCreateMailingList()
{
    DestroyWindow();
}

void CDlgCreateMailingList::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_NAME, m_name);
}
