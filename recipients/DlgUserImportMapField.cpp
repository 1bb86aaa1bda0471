/*
 * A dialog that binds one recipient field, given by its code, to a source column: it lists the
 * columns of the table's first row with their sample cells, preselects the column the profile
 * already maps to the field, and on OK writes the chosen column back into the profile.
 */
#include "recipients/DlgUserImportMapField.h"

#include "dialogs/ShowHelp.h"
#include "recipients/DlgUserImportMap.h"
#include "recipients/RecipientFields.h"
#include "recipients/UserImportProfile.h"
#include "res/dialogs/UserImportMapField.h"

const MessageMap* CDlgUserImportMapField::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgUserImportMapField::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgUserImportMapField::CDlgUserImportMapField(int code, CUserImportProfile& profile, const TextRows& rows,
                                               CWnd* parent)
    : CDialog(IDD_USER_IMPORT_MAP_FIELD, parent), m_code(code), m_profile(profile), m_rows(rows)
{
    GetRecipientFieldName(code, m_fieldName);
}

CDlgUserImportMapField::~CDlgUserImportMapField()
{
    DestroyWindow();
}

void CDlgUserImportMapField::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_USER_IMPORT_MAP_FIELD_COLUMNS, m_columns);
    DDX_Text(dx, IDC_FIELD_NAME, m_fieldName);
}

bool CDlgUserImportMapField::OnInitDialog()
{
    CDialog::OnInitDialog();
    const QStringList sample = m_rows.isEmpty() ? QStringList() : m_rows.front();
    // List entries are added in column order, so a list index is a column index; both the
    // preselection below and OnOK rely on that.
    for (int column = 0; column < sample.size(); ++column)
        m_columns.AddString(FormatSourceColumn(column, sample[column]));
    const int mapped = m_profile.FindColumn(m_code);
    // A mapped column past the sample's last cell, or no mapping at all (negative), leaves the
    // list without a selection.
    if (mapped >= 0 && mapped < sample.size())
        m_columns.SetCurSel(mapped);
    return true;
}

void CDlgUserImportMapField::OnOK()
{
    const int selected = m_columns.GetCurSel();
    // With nothing selected, the profile keeps whatever mapping it had for this field.
    if (selected >= 0)
        m_profile.SetColumn(m_code, selected);
    CDialog::OnOK();
}

LRESULT CDlgUserImportMapField::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_USER_IMPORT_MAP_FIELD);
    return 0;
}
