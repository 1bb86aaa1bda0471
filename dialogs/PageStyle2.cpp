/*
 * Edits a style's alignment, text indent, letter spacing, line height, margins and padding, and
 * keeps a live preview. Letter spacing and line height share the Spacing record: a mode list
 * (default, normal, custom), a value edit, a unit list and a length helper bound to one style
 * field. OnInitDialog sets up the ranges, fills the lists, loads them from the style and registers
 * field groups; margins and padding register their own groups through their sides blocks. Changes
 * reach the style through the base page's UpdatePreview.
 */
#include "dialogs/PageStyle2.h"

#include "dialogs/FieldGroups.h"

#include "ndb/NdbStyle.h"
#include "res/dialogs/PageStyle2.h"

#include <cmath>

using namespace ndb;

namespace
{
// Top, bottom, left, right.
constexpr int MarginIds[] = {IDC_TOP_MARGIN, IDC_BOTTOM_MARGIN, IDC_LEFT_MARGIN, IDC_RIGHT_MARGIN};
constexpr int PaddingIds[] = {IDC_TOP_PADDING, IDC_BOTTOM_PADDING, IDC_LEFT_PADDING, IDC_RIGHT_PADDING};

// The codes DefaultKeyword, 0 and 1 match the mode handling below, where 0 is NormalMode and 1 is
// CustomMode.
constexpr KeywordEntry LetterModes[] = {{8300, DefaultKeyword}, {8301, 0}, {8302, 1}};
constexpr KeywordEntry LineModes[] = {{8320, DefaultKeyword}, {8321, 0}, {8322, 1}};
constexpr int NormalMode = 0;
constexpr int CustomMode = 1;
} // namespace

const MessageMap* CPageStyle2::GetMessageMap() const
{
    // The value edits react to both EN_CHANGE and EN_KILLFOCUS, while the margin and padding edits
    // react to EN_CHANGE only.
    static const MessageMapEntry entries[] = {
        OnControl(CBN_SELCHANGE, IDC_HORIZONTAL, &CPageStyle2::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_VERTICAL, &CPageStyle2::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_LETTERS_UNIT, &CPageStyle2::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_LINES_UNIT, &CPageStyle2::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_MARGIN_UNIT, &CPageStyle2::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_PADDING_UNIT, &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, IDC_INDENT, &CPageStyle2::OnValueChanged),
        OnControl(EN_KILLFOCUS, IDC_INDENT, &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, IDC_LETTERS_VALUE, &CPageStyle2::OnValueChanged),
        OnControl(EN_KILLFOCUS, IDC_LETTERS_VALUE, &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, IDC_LINES_VALUE, &CPageStyle2::OnValueChanged),
        OnControl(EN_KILLFOCUS, IDC_LINES_VALUE, &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, MarginIds[0], &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, MarginIds[1], &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, MarginIds[2], &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, MarginIds[3], &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, PaddingIds[0], &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, PaddingIds[1], &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, PaddingIds[2], &CPageStyle2::OnValueChanged),
        OnControl(EN_CHANGE, PaddingIds[3], &CPageStyle2::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_INDENT_UNIT, &CPageStyle2::OnIndentUnitChange),
        OnControl(CBN_SELCHANGE, IDC_LETTERS, &CPageStyle2::OnLetterSpacingMode),
        OnControl(CBN_SELCHANGE, IDC_LINES, &CPageStyle2::OnLineHeightMode),
        OnControl(BN_CLICKED, IDC_DEFAULT_MARGINS, &CPageStyle2::OnValueChanged),
        OnControl(BN_CLICKED, IDC_DEFAULT_PADDING, &CPageStyle2::OnValueChanged),
    };
    static const MessageMap map{CPageStyleBase::GetMessageMap(), entries};
    return &map;
}

// The sides blocks get their style fields and control ids from the tables in SidesBlock.cpp, in
// the order top, bottom, left, right.
CPageStyle2::CPageStyle2(IDialogContext* context, CNdbStyle* style)
    : CPageStyleBase(IDD_PAGE_STYLE2, context, style), m_margins(style, MarginFields(), MarginControls),
      m_padding(style, PaddingFields(), PaddingControls)
{
    // The field ids must be set before OnInitDialog, since LoadSpacing and StoreSpacing read them.
    m_letters.field = StyleLetterSpacing;
    m_lines.field = StyleLineHeight;
}

CPageStyle2::~CPageStyle2()
{
    DestroyWindow();
}

void CPageStyle2::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_HORIZONTAL, m_horizontal);
    DDX_Control(dx, IDC_VERTICAL, m_vertical);
    DDX_Control(dx, IDC_INDENT, m_indent);
    DDX_Control(dx, IDC_INDENT_UNIT, m_indentUnit);
    DDX_Control(dx, IDC_LETTERS, m_letters.mode);
    DDX_Control(dx, IDC_LETTERS_VALUE, m_letters.value);
    DDX_Control(dx, IDC_LETTERS_UNIT, m_letters.unit);
    DDX_Control(dx, IDC_LINES, m_lines.mode);
    DDX_Control(dx, IDC_LINES_VALUE, m_lines.value);
    DDX_Control(dx, IDC_LINES_UNIT, m_lines.unit);
    m_margins.BindControls(dx);
    m_padding.BindControls(dx);
}

bool CPageStyle2::OnInitDialog()
{
    CPageStyleBase::OnInitDialog();
    CreatePreview(IDC_PREVIEW);
    // The indent and letter spacing may be negative, while the line height ranges from 0 to
    // LengthLimit.
    SetupNumberEdit(m_indent, -LengthLimit, LengthLimit);
    SetupNumberEdit(m_letters.value, -LengthLimit, LengthLimit);
    SetupNumberEdit(m_lines.value, 0, LengthLimit);
    m_margins.Start(this, -LengthLimit, LengthLimit, NumberEditLength);
    m_padding.Start(this, 0, LengthLimit, NumberEditLength);
    FillKeywordList(m_horizontal, HorizontalAlignments);
    FillKeywordList(m_vertical, VerticalAlignments);
    FillUnitList(m_indentUnit, true);
    FillKeywordList(m_letters.mode, LetterModes);
    FillUnitList(m_letters.unit, false);
    FillKeywordList(m_lines.mode, LineModes);
    FillUnitList(m_lines.unit, true);

    // Loading follows list filling, so that SelectCode and SelectUnit find their entries.
    LoadKeyword(m_horizontal, *m_style, StyleTextAlign);
    LoadKeyword(m_vertical, *m_style, StyleVerticalAlign);
    m_indentLength.Load(*m_style, StyleTextIndent, m_indent, 0);
    // A missing indent selects px.
    SelectUnit(m_indentUnit, m_indentLength.IsPresent() ? m_indentLength.LoadedUnit() : int(NdbUnitPx));
    LoadSpacing(m_letters);
    LoadSpacing(m_lines);

    // Passing false updates which controls are enabled without moving the focus while the page
    // opens.
    ApplySpacingMode(m_letters, false);
    ApplySpacingMode(m_lines, false);
    AddFieldGroups();
    UpdatePreview();
    FinishInit();
    return true;
}

void CPageStyle2::LoadSpacing(Spacing& spacing)
{
    spacing.length.Load(*m_style, spacing.field, spacing.value, 0);
    if (!spacing.length.IsPresent())
    {
        SelectCode(spacing.mode, DefaultKeyword);
        SelectUnit(spacing.unit, NdbUnitPx);
        return;
    }
    // A value below one counts as "Normal", as the page shows whole numbers only.
    const bool normal = spacing.value.GetValue() == 0;
    // Example: a stored 0.4 loads as 0 and selects Normal, and storing in that mode then writes 0
    // with NdbUnitNone.
    SelectCode(spacing.mode, normal ? NormalMode : CustomMode);
    SelectUnit(spacing.unit, spacing.length.LoadedUnit());
}

void CPageStyle2::AddFieldGroups()
{
    AddFieldGroup([this] { return ListState(m_horizontal); },
                  [this] { StoreKeyword(m_horizontal, *m_style, StyleTextAlign, NdbValueTextAlign); });
    AddFieldGroup([this] { return ListState(m_vertical); },
                  [this] { StoreKeyword(m_vertical, *m_style, StyleVerticalAlign, NdbValueVerticalAlign); });
    AddFieldGroup([this] { return m_indent.GetWindowText() + ListState(m_indentUnit); },
                  [this]
                  {
                      // With no selected unit the indent stays as it is; this group never removes
                      // the indent field.
                      const int unit = SelectedUnit(m_indentUnit);
                      if (unit != 0)
                          m_style->SetField(StyleTextIndent, m_indentLength.Value(unit));
                  });
    // Each pointer is captured by value, so each pair of lambdas serves its own Spacing record.
    for (Spacing* spacing : {&m_letters, &m_lines})
    {
        AddFieldGroup(
            [spacing] {
                return ListState(spacing->mode) + ListState(spacing->unit) + '|' +
                       spacing->value.GetWindowText();
            },
            [this, spacing] { StoreSpacing(*spacing); });
    }
    // These register the blocks' State and Store as further groups in the same list as the page's
    // own groups.
    m_margins.AddGroup(Groups());
    m_padding.AddGroup(Groups());
}

void CPageStyle2::StoreSpacing(Spacing& spacing)
{
    // Default removes the field, Normal writes a unitless 0, and Custom writes the value only when
    // a unit is selected; any other code leaves the field as it is.
    switch (SelectedCode(spacing.mode))
    {
    case DefaultKeyword:
        m_style->RemoveField(spacing.field);
        break;
    case NormalMode:
        m_style->SetField(spacing.field, CNdbFieldValue(0.0f, NdbUnitNone));
        break;
    case CustomMode:
        if (const int unit = SelectedUnit(spacing.unit))
            m_style->SetField(spacing.field, spacing.length.Value(unit));
        break;
    default:
        break;
    }
}

void CPageStyle2::ApplySpacingMode(Spacing& spacing, bool focusValue)
{
    // With no mode selected, the enabled state of the controls is left unchanged.
    if (spacing.mode.GetCurSel() < 0)
        return;
    const bool custom = SelectedCode(spacing.mode) == CustomMode;
    spacing.unit.EnableWindow(custom);
    spacing.value.EnableWindow(custom);
    // The focus moves to the value only on a user change to Custom, and the whole text is selected
    // for retyping.
    if (custom && focusValue)
    {
        spacing.value.SetFocus();
        spacing.value.SetSel(0, -1);
    }
}

LRESULT CPageStyle2::OnIndentUnitChange(WPARAM, LPARAM)
{
    // With no selected unit, StoreSpacing-style checks would skip the indent anyway, so no preview
    // is drawn.
    if (m_indentUnit.GetCurSel() >= 0)
        UpdatePreview();
    return 0;
}

LRESULT CPageStyle2::OnLetterSpacingMode(WPARAM, LPARAM)
{
    ApplySpacingMode(m_letters, true);
    UpdatePreview();
    return 0;
}

LRESULT CPageStyle2::OnLineHeightMode(WPARAM, LPARAM)
{
    ApplySpacingMode(m_lines, true);
    UpdatePreview();
    return 0;
}

bool CPageStyle2::OnCmdMsg(UINT id, UINT code)
{
    // A sides block reacts only to its default checkbox and returns false, so every command still
    // reaches the base page.
    return m_margins.OnCommand(id, code) || m_padding.OnCommand(id, code) ||
           CPageStyleBase::OnCmdMsg(id, code);
}
