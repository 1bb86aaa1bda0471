/*
 * Edits the one recipient record m_user through text edits, three yes/no combos and a colour
 * combo, in one of four modes. The TextControls and ComboApply tables tie each field code to its
 * control and, in the several-recipients mode, to an apply box. WindowProc passes each WM_COMMAND
 * to NoteFieldChange, which ticks the apply box of a field the user changed. m_exchanging silences
 * this while the dialog writes controls itself. OnOK writes the edited values back into m_user,
 * and in the several-recipients mode it writes only the fields whose boxes are ticked.
 */
#include "recipients/DlgUserAdd.h"

#include "dialogs/ShowHelp.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ResourceModule.h"
#include "recipients/ColorLabelStrip.h"
#include "res/dialogs/UserAdd.h"

#include <QImage>

#include <map>

namespace
{
// One row per text field: its field code in the record, its edit control, and its apply box.
struct TextControl
{
    int code;
    int edit;
    int apply; // 0 for the address, which has none
};

// In the order of the text members: 110, then 120 to 320.
constexpr TextControl TextControls[RecipientTextFieldCount] = {
    {110, IDC_EMAIL, 0},
    {120, IDC_TITLE, IDC_TITLE_CHECK},
    {130, IDC_FIRST, IDC_FIRST_CHECK},
    {140, IDC_MIDDLE, IDC_MIDDLE_CHECK},
    {150, IDC_LAST, IDC_LAST_CHECK},
    {160, IDC_SUFFIX, IDC_SUFFIX_CHECK},
    {170, IDC_COMPANY, IDC_COMPANY_CHECK},
    {180, IDC_DEPARTMENT, IDC_DEPARTMENT_CHECK},
    {190, IDC_BUSINESS, IDC_BUSINESS_CHECK},
    {200, IDC_HOME, IDC_HOME_CHECK},
    {210, IDC_MOBILE, IDC_MOBILE_CHECK},
    {220, IDC_FAX, IDC_FAX_CHECK},
    {230, IDC_USER_ADD_ADDRESS, IDC_ADDRESS_CHECK},
    {240, IDC_CITY, IDC_CITY_CHECK},
    {250, IDC_STATE, IDC_STATE_CHECK},
    {260, IDC_ZIP, IDC_ZIP_CHECK},
    {270, IDC_COUNTRY, IDC_COUNTRY_CHECK},
    {280, IDC_USER_ADD_URL, IDC_URL_CHECK},
    {290, IDC_FIELD_1, IDC_FIELD_1_CHECK},
    {300, IDC_FIELD_2, IDC_FIELD_2_CHECK},
    {310, IDC_FIELD_3, IDC_FIELD_3_CHECK},
    {320, IDC_FIELD_4, IDC_FIELD_4_CHECK},
};

// Each pair is a combo id and its apply box id, matched in NoteFieldChange.
constexpr int ComboApply[][2] = {{IDC_HTML_MAIL, IDC_HTML_EMAILS_CHECK},
                                 {IDC_ENABLED, IDC_ENABLED_CHECK},
                                 {IDC_COLOR, IDC_COLOR_CHECK},
                                 {IDC_BLOCKED, IDC_BLOCK_RECIPIENT_CHECK}};

// Colour label codes by their name strings.
constexpr std::pair<int, quint32> ColorNames[] = {{0, 12505}, {1, 12501}, {2, 12506}, {3, 12504},
                                                  {4, 12507}, {5, 12502}, {6, 12503}, {7, 12508}};
} // namespace

const MessageMap* CDlgUserAdd::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgUserAdd::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgUserAdd::CDlgUserAdd(int mode, CWnd* parent) : CDialog(IDD_USER_ADD, parent), m_mode(mode)
{
    m_user.RemoveField(ndb::UserId);
}

CDlgUserAdd::~CDlgUserAdd()
{
    DestroyWindow();
}

void CDlgUserAdd::DoDataExchange(CDataExchange* dx)
{
    // DDX_Text writing into an edit raises EN_CHANGE; the flag keeps that from ticking apply
    // boxes.
    m_exchanging = true;
    DDX_Control(dx, IDC_HTML_MAIL, m_htmlMail);
    DDX_Control(dx, IDC_ENABLED, m_enabled);
    DDX_Control(dx, IDC_BLOCKED, m_blocked);
    DDX_Control(dx, IDC_COLOR, m_color);
    for (int i = 0; i < RecipientTextFieldCount; ++i)
        DDX_Text(dx, TextControls[i].edit, m_texts[size_t(i)]);
    m_exchanging = false;
}

bool CDlgUserAdd::OnInitDialog()
{
    // Set before the base call so that every control filled below, including the combos, counts as
    // the dialog's own transfer.
    m_exchanging = true;
    CDialog::OnInitDialog();
    FillColors();
    // The title string is chosen by mode, kept in 0..3; for example, mode 2 gives string 12511.
    SetWindowText(LoadAppString(12509 + quint32(std::clamp(m_mode, 0, 3))));
    if (m_mode == ModeEditSeveral)
    {
        // OnOK never stores the address in this mode.
        DlgItem(IDC_EMAIL).EnableWindow(false);
    }
    else
    {
        // Outside the several-recipients mode no apply box is read, so all of them are hidden.
        for (const TextControl& text : TextControls)
        {
            if (text.apply)
                DlgItem(text.apply).ShowWindow(SW_HIDE);
        }
        for (const auto& [combo, apply] : ComboApply)
            DlgItem(apply).ShowWindow(SW_HIDE);
    }
    for (int i = 0; i < RecipientTextFieldCount; ++i)
        m_texts[size_t(i)] = m_user.GetString(TextControls[i].code);
    // When a field is missing, HTML mail and enabled show yes and blocked shows no.
    FillYesNo(m_htmlMail, m_user.GetBool(ndb::UserHtmlMail, true));
    FillYesNo(m_blocked, m_user.GetBool(ndb::UserBlocked, false));
    FillYesNo(m_enabled, m_user.GetBool(ndb::UserEnabled, true));
    UpdateData(false);
    m_exchanging = false;
    return true;
}

void CDlgUserAdd::FillColors()
{
    // The image list is created and attached only once.
    if (m_images.GetImageCount() == 0)
    {
        m_images.Create(19, 20, 0, 50, 30);
        QByteArray png;
        if (ResourceModule::Load(QStringLiteral("PNG"), ColorLabelStripId, &png))
            m_images.Add(QImage::fromData(png), 0);
        m_color.SetImageList(&m_images);
    }
    // The first item has data -1, which OnOK reads back as an int and treats as no label.
    m_color.InsertItem(0, LoadAppString(12500), -1, UINT_PTR(-1));
    m_color.SetCurSel(0);
    // By name, ordinally, as the list shows them.
    std::map<QString, int> byName;
    for (const auto& [code, name] : ColorNames)
        byName[LoadAppString(name)] = code;
    // GetInt is asked only when the field is present.
    const bool labelled = m_user.GetFields().find(ndb::UserColorLabel) != m_user.GetFields().end();
    for (const auto& [name, code] : byName)
    {
        // Uses the code as both the strip image index and the item data.
        const int item = m_color.InsertItem(-1, name, code, UINT_PTR(code));
        if (labelled && m_user.GetInt(ndb::UserColorLabel) == code)
            m_color.SetCurSel(item);
    }
}

void CDlgUserAdd::FillYesNo(CComboBox& combo, bool value)
{
    combo.ResetContent();
    // Yes carries data 1 and sits at index 0; no carries 0 and sits at index 1, so true selects
    // index 0.
    combo.SetItemData(combo.AddString(LoadAppString(12513)), 1);
    combo.SetItemData(combo.AddString(LoadAppString(12514)), 0);
    combo.SetCurSel(value ? 0 : 1);
}

bool CDlgUserAdd::ReadYesNo(const CComboBox& combo, bool defaultValue) const
{
    const int selected = combo.GetCurSel();
    // With no selection, the caller's default is returned.
    return selected < 0 ? defaultValue : combo.GetItemData(selected) != 0;
}

void CDlgUserAdd::SetApplied(int applyId)
{
    // GetDlgItem may give null, and then nothing is ticked.
    if (auto* box = static_cast<CButton*>(GetDlgItem(applyId)))
        box->SetCheck(BST_CHECKED);
}

bool CDlgUserAdd::IsApplied(int applyId) const
{
    const auto* box = static_cast<const CButton*>(GetDlgItem(applyId));
    return box && box->GetCheck() == BST_CHECKED;
}

LRESULT CDlgUserAdd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        NoteFieldChange(LOWORD(wParam), HIWORD(wParam));
    return CDialog::WindowProc(message, wParam, lParam);
}

// A change of a field by the user ticks its apply box; the dialog's own transfers do not.
void CDlgUserAdd::NoteFieldChange(int id, UINT code)
{
    if (!m_exchanging && code == EN_CHANGE)
    {
        for (const TextControl& text : TextControls)
        {
            if (text.edit == id && text.apply)
                SetApplied(text.apply);
        }
    }
    if (!m_exchanging && code == CBN_SELCHANGE)
    {
        for (const auto& [combo, apply] : ComboApply)
        {
            if (combo == id)
                SetApplied(apply);
        }
    }
    // Keeps m_user's address trimmed and current while the user types, and removes it when the
    // field is blank.
    if (!m_exchanging && code == EN_CHANGE && id == IDC_EMAIL)
    {
        const QString address = DlgItem(IDC_EMAIL).GetWindowText().trimmed();
        if (address.isEmpty())
            m_user.RemoveField(ndb::UserEmail);
        else
            m_user.SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
    }
}

void CDlgUserAdd::StoreFlag(int code, const CComboBox& combo, bool defaultValue, int applyId)
{
    // In this mode an unticked flag is removed, so the record carries only the flags to apply.
    if (m_mode == ModeEditSeveral && !IsApplied(applyId))
    {
        m_user.RemoveField(code);
        return;
    }
    m_user.SetField(code, ndb::CNdbFieldValue(ndb::NdbValueBool, ReadYesNo(combo, defaultValue)));
}

void CDlgUserAdd::OnOK()
{
    UpdateData(true);
    for (int i = 0; i < RecipientTextFieldCount; ++i)
    {
        const TextControl& control = TextControls[i];
        const QString& text = m_texts[size_t(i)];
        if (m_mode == ModeEditSeveral)
        {
            // The address is never stored for several recipients. Other fields are stored even
            // when empty if their box is ticked.
            if (control.code == ndb::UserEmail || !IsApplied(control.apply))
                m_user.RemoveField(control.code);
            else
                m_user.SetField(control.code, ndb::CNdbFieldValue(text));
            continue;
        }
        // Only the address is trimmed; for example, "  a@b " is stored as "a@b". An empty result
        // removes the field.
        const QString stored = control.code == ndb::UserEmail ? text.trimmed() : text;
        if (stored.isEmpty())
            m_user.RemoveField(control.code);
        else
            m_user.SetField(control.code, ndb::CNdbFieldValue(stored));
    }
    StoreFlag(ndb::UserHtmlMail, m_htmlMail, true, IDC_HTML_EMAILS_CHECK);
    StoreFlag(ndb::UserBlocked, m_blocked, false, IDC_BLOCK_RECIPIENT_CHECK);
    StoreFlag(ndb::UserEnabled, m_enabled, true, IDC_ENABLED_CHECK);
    // Removed first, so the first item (-1) or an unapplied colour leaves no label. Only codes 0
    // to 7 are stored.
    m_user.RemoveField(ndb::UserColorLabel);
    const int selected = m_color.GetCurSel();
    const int code = selected < 0 ? -1 : int(m_color.GetItemData(selected));
    const bool colorApplies = m_mode != ModeEditSeveral || IsApplied(IDC_COLOR_CHECK);
    if (code >= 0 && code <= 7 && colorApplies)
        m_user.SetField(ndb::UserColorLabel, ndb::CNdbFieldValue(ndb::NdbValueColorLabel, code));
    // Lets the caller tell "None applied" from "colour not applied", since both leave the record
    // without a label.
    if (m_mode == ModeEditSeveral && IsApplied(IDC_COLOR_CHECK))
        m_colorApplied = true;
    // The test recipient is always stored as enabled and unblocked, whatever the combos show.
    if (m_mode == ModeEditTest)
    {
        m_user.RemoveField(ndb::UserBlocked);
        m_user.SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    }
    EndDialog(IDOK);
}

LRESULT CDlgUserAdd::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_USER_ADD);
    return 0;
}
