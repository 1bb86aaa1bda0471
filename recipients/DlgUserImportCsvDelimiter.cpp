/*
 * Lets the user pick the column delimiter from four fixed radio buttons or an "Other" edit that
 * holds one character. GetDelimiter maps m_choice and m_other to a character. SetDelimiter does
 * the reverse by trying each fixed choice through GetDelimiter. Ask runs the whole round trip, and
 * OnOtherUpdate keeps the edit down to its newest character.
 */
#include "recipients/DlgUserImportCsvDelimiter.h"

#include "dialogs/ShowHelp.h"
#include "platform/ui/Edit.h"
#include "res/dialogs/UserImportCsvDelimiter.h"

const MessageMap* CDlgUserImportCsvDelimiter::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(EN_UPDATE, IDC_OTHER2, &CDlgUserImportCsvDelimiter::OnOtherUpdate),
        OnCommand(IDC_HELP, &CDlgUserImportCsvDelimiter::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgUserImportCsvDelimiter::CDlgUserImportCsvDelimiter(CWnd* parent)
    : CDialog(IDD_USER_IMPORT_CSV_DELIMITER, parent)
{
}

CDlgUserImportCsvDelimiter::~CDlgUserImportCsvDelimiter()
{
    DestroyWindow();
}

bool CDlgUserImportCsvDelimiter::GetDelimiter(QChar& delimiter) const
{
    switch (m_choice)
    {
    case ChoiceTab:
        delimiter = u'\t';
        return true;
    case ChoiceSemicolon:
        delimiter = u';';
        return true;
    case ChoiceComma:
        delimiter = u',';
        return true;
    case ChoiceSpace:
        delimiter = u' ';
        return true;
    // ChoiceOther and any value outside the enum both take the first character of m_other.
    default:
        if (m_other.isEmpty())
            return false;
        delimiter = m_other.front();
        return true;
    }
}

void CDlgUserImportCsvDelimiter::SetDelimiter(QChar delimiter)
{
    m_other.clear();
    // The mapping lives only in GetDelimiter: for example, ';' stops at ChoiceSemicolon with
    // m_other left empty.
    for (const int choice : {ChoiceTab, ChoiceSemicolon, ChoiceComma, ChoiceSpace})
    {
        m_choice = choice;
        QChar offered;
        if (GetDelimiter(offered) && offered == delimiter)
            return;
    }
    // For example, '|' gives ChoiceOther with m_other set to "|".
    m_choice = ChoiceOther;
    m_other = delimiter;
}

bool CDlgUserImportCsvDelimiter::Ask(CWnd* parent, QChar& delimiter)
{
    CDlgUserImportCsvDelimiter dialog(parent);
    dialog.SetDelimiter(delimiter);
    // GetDelimiter runs only after OK, so on cancel the caller's delimiter stays unchanged.
    return dialog.DoModal() == IDOK && dialog.GetDelimiter(delimiter);
}

void CDlgUserImportCsvDelimiter::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, IDC_FIRST_CHOICE, m_choice);
    DDX_Text(dx, IDC_OTHER2, m_other);
}

// Typing always replaces the delimiter by the newest character.
LRESULT CDlgUserImportCsvDelimiter::OnOtherUpdate(WPARAM, LPARAM)
{
    auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_OTHER2));
    const QString text = edit->GetWindowText();
    // For example, typing "x" after ";" gives ";x", which becomes "x". Setting the text raises
    // EN_UPDATE again, but that text has size 1, so the handler does not repeat.
    if (text.size() > 1)
        edit->SetWindowText(text.right(1));
    // Selects the character so the next keystroke replaces it.
    edit->SetSel(0, 1);
    return 0;
}

LRESULT CDlgUserImportCsvDelimiter::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_USER_IMPORT_CSV_DELIMITER);
    return 0;
}
