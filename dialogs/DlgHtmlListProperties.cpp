/*
 * Edits an HTML list's wrapping, its ordered or unordered type, and its bullet or numbering style
 * as four radio-group indexes that DoDataExchange moves between the controls and the members.
 * OnInitDialog settles the type from the chosen styles and greys out the style group that does not
 * apply; each click on a type button reads the controls back and swaps which group is enabled.
 */
#include "dialogs/DlgHtmlListProperties.h"

#include "dialogs/ShowHelp.h"
#include "res/dialogs/HtmlListProperties.h"

namespace
{
constexpr int BulletIds[] = {IDC_DEFAULT, IDC_CIRCLE, IDC_DISC, IDC_SQUARE};
constexpr int NumberingIds[] = {IDC_DEFAULT2, IDC_N1_2_3, IDC_B_C, IDC_B_C2, IDC_I_II_III, IDC_I_II_III2};
} // namespace

const MessageMap* CDlgHtmlListProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_UNORDERED, &CDlgHtmlListProperties::OnTypeClicked),
        OnControl(BN_CLICKED, IDC_ORDERED, &CDlgHtmlListProperties::OnTypeClicked),
        OnCommand(IDC_HELP, &CDlgHtmlListProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlListProperties::CDlgHtmlListProperties(CWnd* parent) : CDialog(IDD_HTML_LIST_PROPERTIES, parent) {}

CDlgHtmlListProperties::~CDlgHtmlListProperties()
{
    DestroyWindow();
}

void CDlgHtmlListProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, IDC_LIST_WRAPPING, m_wrapping);
    DDX_Radio(dx, IDC_UNORDERED, m_ordered);
    DDX_Radio(dx, BulletIds[0], m_bullet);
    DDX_Radio(dx, NumberingIds[0], m_numbering);
}

bool CDlgHtmlListProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A chosen numbering wins over a chosen bullet: bullet 2 with numbering 3 ends as ordered (1),
    // while index 0 in either group, the default button, leaves the type alone.
    if (m_bullet > 0)
        m_ordered = 0;
    if (m_numbering > 0)
        m_ordered = 1;
    EnableGroups(m_ordered == 1);
    UpdateData(false);
    return true;
}

void CDlgHtmlListProperties::EnableGroups(bool ordered)
{
    for (const int id : BulletIds)
        DlgItem(id).EnableWindow(!ordered);
    for (const int id : NumberingIds)
        DlgItem(id).EnableWindow(ordered);
}

LRESULT CDlgHtmlListProperties::OnTypeClicked(WPARAM, LPARAM)
{
    UpdateData(true);
    EnableGroups(m_ordered == 1);
    return 0;
}

LRESULT CDlgHtmlListProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_LIST_PROPERTIES);
    return 0;
}
