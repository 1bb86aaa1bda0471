/*
 * A modal dialog for naming a new style and choosing whether to start blank or from a copy of an
 * existing one. The list holds the newsletter's styles of kind NdbKindStyle, each row keeping its
 * style pointer, and is enabled only in clone mode. On OK the trimmed name and the mode are left
 * in m_name and m_mode for the caller. In clone mode the chosen style goes into m_baseStyle;
 * otherwise m_baseStyle becomes null.
 */
#include "dialogs/DlgStyleAdd.h"

#include "dialogs/ShowHelp.h"
#include "ndb/NdbNewsletter.h"
#include "res/dialogs/StyleAdd.h"

using namespace ndb;

const MessageMap* CDlgStyleAdd::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_BLANK, &CDlgStyleAdd::OnModeClicked),
        OnControl(BN_CLICKED, IDC_CLONE, &CDlgStyleAdd::OnModeClicked),
        OnCommand(IDC_HELP, &CDlgStyleAdd::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgStyleAdd::CDlgStyleAdd(CNdbNewsletter* newsletter, CNdbStyle* baseStyle, CWnd* parent)
    : CDialog(IDD_STYLE_ADD, parent), m_baseStyle(baseStyle), m_newsletter(newsletter)
{
}

CDlgStyleAdd::~CDlgStyleAdd()
{
    DestroyWindow();
}

void CDlgStyleAdd::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_STYLES, m_styles);
    DDX_Text(dx, IDC_NAME, m_name);
    DDX_Radio(dx, IDC_BLANK, m_mode);
}

bool CDlgStyleAdd::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const auto& [key, style] : m_newsletter->Styles())
    {
        // Empty slots and styles of any other kind are left out.
        if (!style || style->GetKind() != NdbKindStyle)
            continue;
        const int entry = m_styles.AddString(style->GetString(StyleDisplayName));
        m_styles.SetItemData(entry, UINT_PTR(style.get()));
    }
    int start = 0;
    // Preselects the row of the style passed in as base. When no row matches, row 0 stays
    // selected.
    for (int i = 0; i < m_styles.GetCount(); ++i)
    {
        if (m_styles.GetItemData(i) == UINT_PTR(m_baseStyle))
            start = i;
    }
    m_styles.SetCurSel(start);
    m_styles.EnableWindow(m_mode == Clone);
    return true;
}

LRESULT CDlgStyleAdd::OnModeClicked(WPARAM, LPARAM)
{
    UpdateData(true);
    // UpdateData(true) refreshes m_mode from the radios before it decides whether the list is
    // enabled.
    m_styles.EnableWindow(m_mode == Clone);
    return 0;
}

void CDlgStyleAdd::OnOK()
{
    UpdateData(true);
    m_name = m_name.trimmed();
    const int entry = m_styles.GetCurSel();
    // In clone mode with no row selected (-1), m_baseStyle becomes null, just as in blank mode.
    m_baseStyle =
        m_mode == Clone && entry >= 0 ? reinterpret_cast<CNdbStyle*>(m_styles.GetItemData(entry)) : nullptr;
    EndDialog(IDOK);
}

LRESULT CDlgStyleAdd::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_STYLE_ADD);
    return 0;
}
