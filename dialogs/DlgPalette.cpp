/*
 * Lets the user maintain a palette's named colours in a list box whose rows mirror the palette one
 * for one: row i shows colour i and keeps that colour's pointer as item data. Each button handler
 * changes the palette first and then patches the list row by row, so both keep the same order.
 * Each handler ends with UpdateButtons so that Edit, Delete, Up and Down match the new selection.
 * Adding and editing share AskNameAndColor, which reopens the colour dialog until the name is free
 * or the user cancels.
 */
#include "dialogs/DlgPalette.h"

#include "dialogs/DlgPaletteAddColor.h"
#include "dialogs/ShowHelp.h"
#include "ndb/NdbPalette.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/Palette.h"

using namespace ndb;

namespace
{
// Ids of application strings read through LoadAppString: the captions of the add and edit dialogs,
// the name-taken message and the opening text of the removal question.
constexpr quint32 AddCaptionId = 11900;
constexpr quint32 NameExistsId = 11901;
constexpr quint32 EditCaptionId = 11902;
constexpr quint32 RemoveQuestionId = 11903;
} // namespace

const MessageMap* CDlgPalette::GetMessageMap() const
{
    // Sends list selection changes to UpdateButtons and list double clicks to OnEdit, the same
    // handler the Edit button uses. The table is chained to CDialog's map for every other message.
    static const MessageMapEntry entries[] = {
        OnControl(LBN_SELCHANGE, IDC_LIST, &CDlgPalette::OnSelChange),
        OnControl(LBN_DBLCLK, IDC_LIST, &CDlgPalette::OnEdit),
        OnCommand(IDC_ADD, &CDlgPalette::OnAdd),
        OnCommand(IDC_EDIT, &CDlgPalette::OnEdit),
        OnCommand(IDC_DELETE, &CDlgPalette::OnDelete),
        OnCommand(IDC_MOVE_UP, &CDlgPalette::OnMoveUp),
        OnCommand(IDC_MOVE_DOWN, &CDlgPalette::OnMoveDown),
        OnCommand(IDC_HELP, &CDlgPalette::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgPalette::CDlgPalette(CNdbPalette* palette, CWnd* parent)
    : CDialog(IDD_PALETTE, parent), m_palette(palette)
{
}

CDlgPalette::~CDlgPalette()
{
    DestroyWindow();
}

void CDlgPalette::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LIST, m_list);
    DDX_Control(dx, IDC_EDIT, m_editButton);
    DDX_Control(dx, IDC_DELETE, m_deleteButton);
    DDX_Control(dx, IDC_MOVE_UP, m_moveUpButton);
    DDX_Control(dx, IDC_MOVE_DOWN, m_moveDownButton);
}

bool CDlgPalette::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Rows are built in palette order, so row i and colour i agree from the start.
    for (int i = 0; i < m_palette->GetColorCount(); ++i)
        InsertRow(i);
    UpdateButtons();
    return true;
}

void CDlgPalette::InsertRow(int index)
{
    CNdbPaletteColor* color = m_palette->GetColorAt(index);
    m_list.InsertString(index, color->GetName());
    m_list.SetItemData(index, UINT_PTR(color));
}

void CDlgPalette::UpdateButtons()
{
    const int row = m_list.GetCurSel();
    const bool selected = row >= 0;
    m_editButton.EnableWindow(selected);
    m_deleteButton.EnableWindow(selected);
    // Up needs a row above and Down needs a row below. With three rows, row 0 enables only Down,
    // row 2 only Up and row 1 both. No selection (-1) disables all four buttons.
    m_moveUpButton.EnableWindow(selected && row > 0);
    m_moveDownButton.EnableWindow(selected && row < m_list.GetCount() - 1);
}

LRESULT CDlgPalette::OnSelChange(WPARAM, LPARAM)
{
    UpdateButtons();
    return 0;
}

bool CDlgPalette::AskNameAndColor(const QString& caption, const QString& currentName, QString& name,
                                  CNdbRgba& rgba)
{
    // name and rgba are in-out values that seed each pass. After a clash the dialog reopens with
    // what the user just typed. On cancel the function returns false and leaves them as they were
    // before that pass.
    for (;;)
    {
        CDlgPaletteAddColor dialog(caption, CNdbColor(rgba), this);
        dialog.m_name = name;
        if (dialog.DoModal() != IDOK)
            return false;
        name = dialog.m_name;
        rgba = dialog.m_color.GetRgba();
        // An entry may keep its own name in another case; no other entry's name is taken.
        const bool clash = m_palette->FindColorByName(name) &&
                           (currentName.isNull() || name.compare(currentName, Qt::CaseInsensitive) != 0);
        // A null currentName, as OnAdd passes, makes any existing name a clash. After the message
        // the loop opens a fresh dialog.
        if (!clash)
            return true;
        AfxMessageBox(LoadAppString(NameExistsId), MB_OK);
    }
}

LRESULT CDlgPalette::OnAdd(WPARAM, LPARAM)
{
    QString name;
    CNdbRgba rgba(255, 255, 255, 255);
    if (!AskNameAndColor(LoadAppString(AddCaptionId), QString(), name, rgba))
        return 0;
    // Each new colour gets a fresh GUID string as its key.
    m_palette->AddColor(name, CNdbBase::CreateGuidString(), rgba);
    // The new row is taken as the palette's last index. With four colours after the add, the row
    // is 3.
    const int row = m_palette->GetColorCount() - 1;
    InsertRow(row);
    m_list.SetCurSel(row);
    UpdateButtons();
    return 0;
}

LRESULT CDlgPalette::OnEdit(WPARAM, LPARAM)
{
    const int row = m_list.GetCurSel();
    // The list row doubles as the palette index. A null entry ends the edit with nothing changed.
    CNdbPaletteColor* entry = m_palette->GetColorAt(row);
    if (!entry)
        return 0;
    QString name = entry->GetName();
    CNdbRgba rgba = entry->GetRgba();
    // The entry's current name is passed so that it may keep its own name.
    if (!AskNameAndColor(LoadAppString(EditCaptionId), entry->GetName(), name, rgba))
        return 0;
    *entry = CNdbPaletteColor(name, entry->GetKey(), rgba);
    // The entry has just been rewritten in place with its key kept. The new text goes in at row
    // and pushes the old text to row + 1. That old row is removed only after the selection is set,
    // so the highlight stays on the edited colour.
    InsertRow(row);
    m_list.SetCurSel(row);
    m_list.DeleteString(row + 1);
    UpdateButtons();
    return 0;
}

LRESULT CDlgPalette::OnDelete(WPARAM, LPARAM)
{
    const int row = m_list.GetCurSel();
    const CNdbPaletteColor* entry = m_palette->GetColorAt(row);
    if (!entry)
        return 0;
    // The question is the loaded text with the colour's name appended.
    const QString question = LoadAppString(RemoveQuestionId) + entry->GetName();
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    m_palette->DeleteColorAt(row);
    m_list.DeleteString(row);
    // The selection stays at the same index, or moves to the new last row. Deleting row 2 of 3
    // selects row 1. Deleting the only row passes -1 and leaves nothing selected.
    m_list.SetCurSel(std::min(row, m_list.GetCount() - 1));
    UpdateButtons();
    return 0;
}

void CDlgPalette::MoveSelected(int step)
{
    const int row = m_list.GetCurSel();
    const int target = row + step;
    // No selection, or a step past either end, does nothing.
    if (row < 0 || target < 0 || target >= m_list.GetCount())
        return;
    // The palette changes first, then the list. Moving C up in A,B,C gives palette A,C,B. Deleting
    // list row 2 leaves A,B, and InsertRow(1) reads C from the palette, giving A,C,B.
    m_palette->SwapColors(row, target);
    m_list.DeleteString(row);
    InsertRow(target);
    m_list.SetCurSel(target);
    UpdateButtons();
}

LRESULT CDlgPalette::OnMoveUp(WPARAM, LPARAM)
{
    MoveSelected(-1);
    return 0;
}

LRESULT CDlgPalette::OnMoveDown(WPARAM, LPARAM)
{
    MoveSelected(1);
    return 0;
}

LRESULT CDlgPalette::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PALETTE);
    return 0;
}
