/*
 * Edits a font family list in three boxes: installed families, the chosen families in order, and
 * one generic family. OnInitDialog splits m_fontList into the chosen names and a generic code and
 * fills the boxes from it. Add, Up, Down and Delete change only the chosen list box, so its rows
 * are the working state. OnOK joins those rows with the generic code back into m_fontList.
 * m_genericTyped records whether the generic box's text was last typed or last picked from its
 * list.
 */
#include "dialogs/DlgFontSelect.h"

#include "controls/InstalledFonts.h"
#include "dialogs/FontFamilyList.h"
#include "dialogs/ShowHelp.h"
#include "platform/core/AppStrings.h"
#include "res/dialogs/FontSelect.h"

namespace
{
// Text of the generic entry with code 0, which means no generic family.
constexpr quint32 NoneTextId = 3300;
} // namespace

const MessageMap* CDlgFontSelect::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_ADD_AVAILABLE, &CDlgFontSelect::OnAddAvailable),
        OnControl(LBN_DBLCLK, IDC_AVAILABLE, &CDlgFontSelect::OnAddAvailable),
        OnCommand(IDC_ADD_CUSTOM, &CDlgFontSelect::OnAddCustom),
        OnCommand(IDC_UP, &CDlgFontSelect::OnUp),
        OnCommand(IDC_DOWN, &CDlgFontSelect::OnDown),
        OnCommand(IDC_DELETE, &CDlgFontSelect::OnDelete),
        OnCommand(IDC_HELP, &CDlgFontSelect::OnHelp),
        OnControl(CBN_EDITCHANGE, IDC_GENERIC, &CDlgFontSelect::OnGenericTyped),
        OnControl(CBN_SELCHANGE, IDC_GENERIC, &CDlgFontSelect::OnGenericChosen),
    };
    // Built once, with CDialog's map as its base.
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgFontSelect::CDlgFontSelect(CWnd* parent) : CDialog(IDD_FONT_SELECT, parent) {}

CDlgFontSelect::~CDlgFontSelect()
{
    // Runs while the bound controls, which are members, still exist.
    DestroyWindow();
}

void CDlgFontSelect::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_AVAILABLE, m_availableFonts);
    DDX_Control(dx, IDC_SELECTED, m_selectedFonts);
    DDX_Control(dx, IDC_CUSTOM_NAME, m_customName);
    DDX_Control(dx, IDC_GENERIC, m_genericFamily);
}

bool CDlgFontSelect::OnInitDialog()
{
    CDialog::OnInitDialog();
    std::vector<FontFamilyEntry> installed;
    GetInstalledFontFamilies(installed);
    // The generic families have a box of their own.
    for (const FontFamilyEntry& family : installed)
        if (GenericFontFamilyCode(family.name) == 0)
            m_availableFonts.AddString(family.name);
    // Selecting row 0 lets Add work at once; if no family was listed, nothing is selected and Add
    // does nothing.
    m_availableFonts.SetCurSel(0);

    const FontFamilyList list = ParseFontFamilyList(m_fontList);
    for (const QString& name : list.names)
        m_selectedFonts.AddString(name);
    m_selectedFonts.SetCurSel(0);

    // Codes 1 to 5 come first and the "none" entry, code 0, comes last. Each entry's item data
    // holds its code, so OK reads the code and not the position.
    for (int code : {1, 2, 3, 4, 5, 0})
    {
        const int entry =
            m_genericFamily.AddString(code ? GenericFontFamilyName(code) : LoadAppString(NoneTextId));
        m_genericFamily.SetItemData(entry, UINT_PTR(code));
        if (code == list.genericCode)
            m_genericFamily.SetCurSel(entry);
    }
    return true;
}

LRESULT CDlgFontSelect::OnAddAvailable(WPARAM, LPARAM)
{
    const int row = m_availableFonts.GetCurSel();
    // Leading and trailing blanks in the list's text are not kept in the chosen list.
    if (row >= 0)
        m_selectedFonts.AddString(m_availableFonts.GetText(row).trimmed());
    return 0;
}

LRESULT CDlgFontSelect::OnAddCustom(WPARAM, LPARAM)
{
    const QString name = m_customName.GetWindowText().trimmed();
    if (!name.isEmpty())
        m_selectedFonts.AddString(name);
    return 0;
}

void CDlgFontSelect::MoveSelected(int step)
{
    const int row = m_selectedFonts.GetCurSel();
    // Moves past either end are refused. Example: row 0 with step -1 gives target -1, and row 2 of
    // 3 with step 1 gives target 3, the count.
    const int target = row + step;
    if (row < 0 || target < 0 || target >= m_selectedFonts.GetCount())
        return;
    const QString text = m_selectedFonts.GetText(row);
    // Delete, then insert at the target. Example: A,B,C with row 1 moved down gives A,C and then
    // A,C,B, with B selected.
    m_selectedFonts.DeleteString(row);
    m_selectedFonts.InsertString(target, text);
    m_selectedFonts.SetCurSel(target);
}

LRESULT CDlgFontSelect::OnUp(WPARAM, LPARAM)
{
    MoveSelected(-1);
    return 0;
}

LRESULT CDlgFontSelect::OnDown(WPARAM, LPARAM)
{
    MoveSelected(1);
    return 0;
}

LRESULT CDlgFontSelect::OnDelete(WPARAM, LPARAM)
{
    const int row = m_selectedFonts.GetCurSel();
    if (row < 0)
        return 0;
    m_selectedFonts.DeleteString(row);
    // The selection moves up one row, or stays on row 0, which now holds the next name. If the
    // list is now empty, nothing is selected.
    m_selectedFonts.SetCurSel(std::max(row - 1, 0));
    return 0;
}

void CDlgFontSelect::OnOK()
{
    QStringList rows;
    for (int i = 0; i < m_selectedFonts.GetCount(); ++i)
        rows << m_selectedFonts.GetText(i);
    // A typed generic name matches no entry, so it is stored as code 0, the same as "none".
    const int entry = m_genericTyped ? -1 : m_genericFamily.GetCurSel();
    m_fontList = WriteFontFamilyList(rows, entry >= 0 ? int(m_genericFamily.GetItemData(entry)) : 0);
    EndDialog(IDOK);
}

LRESULT CDlgFontSelect::OnGenericTyped(WPARAM, LPARAM)
{
    // Set by an edit of the box's text and cleared by a pick from its list, so the last of the two
    // decides.
    m_genericTyped = true;
    return 0;
}

LRESULT CDlgFontSelect::OnGenericChosen(WPARAM, LPARAM)
{
    m_genericTyped = false;
    return 0;
}

LRESULT CDlgFontSelect::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_FONT_SELECT);
    return 0;
}
