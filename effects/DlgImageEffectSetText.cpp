/*
 * Dialog with RowCount rows of label and edit box bound to m_texts, where row n uses the first
 * label and edit IDs plus n; only the first m_count rows are enabled, and the note is shown when
 * m_count exceeds RowCount.
 */
#include "effects/DlgImageEffectSetText.h"
#include "res/dialogs/ImageEffectSetText.h"

CDlgImageEffectSetText::CDlgImageEffectSetText(CWnd* parent) : CDialog(IDD_IMAGE_EFFECT_SET_TEXT, parent) {}

CDlgImageEffectSetText::~CDlgImageEffectSetText()
{
    DestroyWindow();
}

void CDlgImageEffectSetText::DoDataExchange(CDataExchange* dx)
{
    for (int row = 0; row < RowCount; ++row)
        DDX_Text(dx, IDC_FIRST_EDIT + row, m_texts[row]);
}

bool CDlgImageEffectSetText::OnInitDialog()
{
    for (int row = 0; row < RowCount; ++row)
    {
        DlgItem(IDC_FIRST_LABEL + row).EnableWindow(m_count > row);
        DlgItem(IDC_FIRST_EDIT + row).EnableWindow(m_count > row);
    }
    DlgItem(IDC_NOTE).ShowWindow(m_count > RowCount ? SW_SHOW : SW_HIDE);
    return CDialog::OnInitDialog();
}
