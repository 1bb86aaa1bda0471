/*
 * Edits how a style lays out an HTML box: in-line or free-floating, the four side offsets,
 * z-index, width, height, wrapping, forcing a new line and overflow. OnInitDialog loads each value
 * from m_record into the controls and pushes the radio and check members to the page. It then
 * applies the enabling rules, registers the groups and calls m_groups.Mark last. Each group pairs
 * a function that turns its controls' state into text with a function that writes that state back
 * to m_record, removing the field where the page shows the default. Radio clicks and the side
 * Default checks rerun the enabling rules.
 */
#include "dialogs/PageHtmlBox1.h"

#include "ndb/NdbStyle.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/PageHtmlBox1.h"

#include <cmath>

using namespace ndb;

namespace
{
// The z-index shown when the style has none.
constexpr int NewBoxZIndex = 10;
// The clear value stored when Force new line is checked.
constexpr int ClearBoth = 3;
// The position value stored for a free-floating box.
constexpr int Absolute = 2;
// A stored width of exactly 100 percent loads in the default width mode.
constexpr int FullWidth = 100;

// Top, bottom, left, right: edit, unit list, "Default" check and label of each offset.
constexpr int SideValues[] = {IDC_TOP, IDC_BOTTOM, IDC_LEFT, IDC_RIGHT};
constexpr int SideUnits[] = {IDC_TOP_SIDE_UNIT, IDC_BOTTOM_SIDE_UNIT, IDC_LEFT_SIDE_UNIT,
                             IDC_RIGHT_SIDE_UNIT};
constexpr int SideDefaults[] = {IDC_TOP_SIDE_DEFAULT, IDC_BOTTOM_SIDE_DEFAULT, IDC_LEFT_SIDE_DEFAULT,
                                IDC_RIGHT_SIDE_DEFAULT};
constexpr int SideLabels[] = {IDC_TOP_SIDE_LABEL, IDC_BOTTOM_SIDE_LABEL, IDC_LEFT_SIDE_LABEL,
                              IDC_RIGHT_SIDE_LABEL};

// "Default" wrapping is no float, stored as such.
constexpr KeywordEntry Wrapping[] = {{8000, 0}, {8001, 1}, {8002, 2}};
constexpr KeywordEntry Overflow[] = {{8020, DefaultKeyword}, {8021, 0}, {8022, 1}, {8023, 2}, {8024, 3}};

// Turns a button's check state into text so it can join a group's state string.
QString CheckState(const CButton& button)
{
    return QString::number(button.GetCheck());
}
} // namespace

const MessageMap* CPageHtmlBox1::GetMessageMap() const
{
    // Every placement radio and every side Default check reruns the type rule; the width and
    // height radios rerun the size rule.
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_IN_LINE, &CPageHtmlBox1::OnTypeRule),
        OnControl(BN_CLICKED, IDC_FREE_FLOATING, &CPageHtmlBox1::OnTypeRule),
        OnControl(BN_CLICKED, SideDefaults[0], &CPageHtmlBox1::OnTypeRule),
        OnControl(BN_CLICKED, SideDefaults[1], &CPageHtmlBox1::OnTypeRule),
        OnControl(BN_CLICKED, SideDefaults[2], &CPageHtmlBox1::OnTypeRule),
        OnControl(BN_CLICKED, SideDefaults[3], &CPageHtmlBox1::OnTypeRule),
        OnControl(BN_CLICKED, IDC_WIDTH_DEFAULT, &CPageHtmlBox1::OnSizeRule),
        OnControl(BN_CLICKED, IDC_WIDTH_FIXED, &CPageHtmlBox1::OnSizeRule),
        OnControl(BN_CLICKED, IDC_HEIGHT_DEFAULT, &CPageHtmlBox1::OnSizeRule),
        OnControl(BN_CLICKED, IDC_HEIGHT_FIXED, &CPageHtmlBox1::OnSizeRule),
    };
    static const MessageMap map{CPageHtmlBoxBase::GetMessageMap(), entries};
    return &map;
}

CPageHtmlBox1::CPageHtmlBox1(CNdbStyle* record) : CPageHtmlBoxBase(IDD_PAGE_HTML_BOX1, record)
{
    // The side order top, bottom, left, right matches the order of the control id tables.
    const int fields[] = {StyleTop, StyleBottom, StyleLeft, StyleRight};
    for (std::size_t i = 0; i < m_sides.size(); ++i)
        m_sides[i].field = fields[i];
}

CPageHtmlBox1::~CPageHtmlBox1()
{
    DestroyWindow();
}

void CPageHtmlBox1::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_Z_INDEX, m_zIndex);
    DDX_Control(dx, IDC_WIDTH, m_width);
    DDX_Control(dx, IDC_WIDTH_FIXED_UNIT, m_widthUnit);
    DDX_Control(dx, IDC_HEIGHT, m_height);
    DDX_Control(dx, IDC_WRAPPING, m_wrapping);
    DDX_Control(dx, IDC_OVERFLOW, m_overflow);
    // Each side binds the controls found at its own index in the id tables.
    for (std::size_t i = 0; i < m_sides.size(); ++i)
    {
        DDX_Control(dx, SideValues[i], m_sides[i].value);
        DDX_Control(dx, SideUnits[i], m_sides[i].unit);
        DDX_Control(dx, SideDefaults[i], m_sides[i].useDefault);
    }
    // m_boxType is the index of the chosen radio in the group starting at IDC_IN_LINE;
    // IsFreeFloating treats 1 as free-floating.
    DDX_Radio(dx, IDC_IN_LINE, m_boxType);
    DDX_Check(dx, IDC_FORCE_NEW_LINE, m_forceNewLine);
    DDX_Radio(dx, IDC_WIDTH_DEFAULT, m_widthMode);
    DDX_Radio(dx, IDC_HEIGHT_DEFAULT, m_heightMode);
}

bool CPageHtmlBox1::OnInitDialog()
{
    CPageHtmlBoxBase::OnInitDialog();
    for (CNumberEditCtrl* edit : {&m_sides[0].value, &m_sides[1].value, &m_sides[2].value, &m_sides[3].value,
                                  &m_zIndex, &m_width, &m_height})
        SetupNumberEdit(*edit, edit == &m_width || edit == &m_height ? 0 : -LengthLimit, LengthLimit);
    StartSize();
    StartSides();
    m_zIndex.SetValue(m_record->GetInt(StyleZIndex, NewBoxZIndex));
    FillKeywordList(m_wrapping, Wrapping);
    SelectCode(m_wrapping, m_record->GetInt(StyleFloat, 0));
    // Only a stored clear equal to ClearBoth checks the box. An absent field (-1) or any other
    // value leaves it unchecked.
    m_forceNewLine = m_record->GetInt(StyleClear, -1) == ClearBoth ? 1 : 0;
    FillKeywordList(m_overflow, Overflow);
    LoadKeyword(m_overflow, *m_record, StyleOverflow);
    CNdbFieldValue position;
    // Any stored position, whatever its value, opens the page as free-floating.
    m_boxType = m_record->GetField(StylePosition, position) ? 1 : 0;
    // The members must reach the controls before the rules run. Each rule starts with
    // UpdateData(true), which would otherwise read unset radios back into the members.
    UpdateData(false);
    ApplyTypeRule();
    ApplySizeRule();
    AddGroups();
    // Mark comes after every group is added and after the controls hold the loaded values.
    m_groups.Mark();
    return true;
}

void CPageHtmlBox1::StartSize()
{
    m_widthLength.Load(*m_record, StyleWidth, m_width, FullWidth);
    // With no stored width, the unit list starts on percent.
    const int widthUnit = m_widthLength.IsPresent() ? m_widthLength.LoadedUnit() : int(NdbUnitPercent);
    // Fixed mode applies only to a stored width other than exactly 100 percent. 100% gives mode 0,
    // while 100 px or 80% give mode 1.
    m_widthMode =
        m_widthLength.IsPresent() && !(m_width.GetValue() == FullWidth && widthUnit == NdbUnitPercent);
    FillKeywordList(m_widthUnit, PixelOrPercentUnits);
    SelectUnit(m_widthUnit, widthUnit);
    m_heightLength.Load(*m_record, StyleHeight, m_height, 0);
    // Any stored height selects the fixed-height radio.
    m_heightMode = m_heightLength.IsPresent() ? 1 : 0;
}

void CPageHtmlBox1::StartSides()
{
    for (Side& side : m_sides)
    {
        side.length.Load(*m_record, side.field, side.value, 0);
        // A side without a stored offset starts with Default checked and pixel units.
        side.useDefault.SetCheck(side.length.IsPresent() ? BST_UNCHECKED : BST_CHECKED);
        FillKeywordList(side.unit, PixelOrPercentUnits);
        SelectUnit(side.unit, side.length.IsPresent() ? side.length.LoadedUnit() : int(NdbUnitPx));
    }
}

void CPageHtmlBox1::AddGroups()
{
    AddSizeGroups();
    for (Side& item : m_sides)
    {
        // Each lambda captures the address of its own element of m_sides, not the loop variable.
        Side* side = &item;
        m_groups.Add([side]
                     { return CheckState(side->useDefault) + side->length.Text() + ListState(side->unit); },
                     [this, side]
                     {
                         // A checked Default removes the offset. Otherwise the offset is written
                         // only when a unit is selected; a zero from SelectedUnit leaves the field
                         // as it is.
                         if (side->useDefault.GetCheck() == BST_CHECKED)
                             m_record->RemoveField(side->field);
                         else if (const int unit = SelectedUnit(side->unit))
                             m_record->SetField(side->field, side->length.Value(unit));
                     });
    }
    // The z-index group compares the edit's raw text and writes its numeric value.
    m_groups.Add([this] { return m_zIndex.GetWindowText(); }, [this]
                 { m_record->SetField(StyleZIndex, CNdbFieldValue(NdbValueInt, m_zIndex.GetValue())); });
    AddKeywordGroup(m_groups, m_wrapping, *m_record, StyleFloat, NdbValueFloatKeyword);
    m_groups.Add([this] { return QString::number(m_forceNewLine); },
                 [this]
                 {
                     // Unchecking removes the clear field entirely instead of storing some other
                     // value.
                     if (m_forceNewLine)
                         m_record->SetField(StyleClear, CNdbFieldValue(NdbValueClear, ClearBoth));
                     else
                         m_record->RemoveField(StyleClear);
                 });
    AddKeywordGroup(m_groups, m_overflow, *m_record, StyleOverflow, NdbValueOverflow);
    m_groups.Add([this] { return QString::number(m_boxType); },
                 [this]
                 {
                     // In-line removes the position field, so the next load sees m_boxType 0.
                     if (m_boxType == 1)
                         m_record->SetField(StylePosition, CNdbFieldValue(NdbValuePosition, Absolute));
                     else
                         m_record->RemoveField(StylePosition);
                 });
}

void CPageHtmlBox1::AddSizeGroups()
{
    m_groups.Add([this]
                 { return QString::number(m_widthMode) + m_widthLength.Text() + ListState(m_widthUnit); },
                 [this]
                 {
                     // The default width removes the field. A fixed width needs a selected unit,
                     // as the sides do.
                     if (m_widthMode == 0)
                         m_record->RemoveField(StyleWidth);
                     else if (const int unit = SelectedUnit(m_widthUnit))
                         m_record->SetField(StyleWidth, m_widthLength.Value(unit));
                 });
    // The height is shown in pixels; a height left alone keeps its own unit.
    m_groups.Add([this] { return QString::number(m_heightMode) + m_heightLength.Text(); },
                 [this]
                 {
                     if (m_heightMode == 0)
                         m_record->RemoveField(StyleHeight);
                     else
                         m_record->SetField(
                             StyleHeight, m_heightLength.Value(m_heightLength.Edited() ? int(NdbUnitPx) : 0));
                 });
}

bool CPageHtmlBox1::IsFreeFloating() const
{
    return m_boxType == 1;
}

void CPageHtmlBox1::ApplyTypeRule()
{
    UpdateData(true);
    const bool inLine = !IsFreeFloating();
    // In-line boxes use wrapping and force new line, while free-floating boxes use offsets and
    // z-index; each set is disabled in the other mode.
    for (int id : {IDC_WRAPPING_LABEL, IDC_WRAPPING, IDC_FORCE_NEW_LINE_LABEL, IDC_FORCE_NEW_LINE})
        DlgItem(id).EnableWindow(inLine);
    for (int id : SideLabels)
        DlgItem(id).EnableWindow(!inLine);
    m_zIndex.EnableWindow(!inLine);
    DlgItem(IDC_Z_INDEX_LABEL).EnableWindow(!inLine);
    for (Side& side : m_sides)
    {
        side.useDefault.EnableWindow(!inLine);
        // A side's value and unit are enabled only when the box is free-floating and that side's
        // Default is unchecked. For example, free-floating with top Default checked disables the
        // top edit but keeps the check itself enabled.
        const bool custom = !inLine && side.useDefault.GetCheck() != BST_CHECKED;
        side.value.EnableWindow(custom);
        side.unit.EnableWindow(custom);
    }
}

void CPageHtmlBox1::ApplySizeRule()
{
    UpdateData(true);
    // The width unit follows the width edit; the height has no unit list to enable.
    m_width.EnableWindow(m_widthMode == 1);
    m_widthUnit.EnableWindow(m_widthMode == 1);
    m_height.EnableWindow(m_heightMode == 1);
}

LRESULT CPageHtmlBox1::OnTypeRule(WPARAM, LPARAM)
{
    ApplyTypeRule();
    return 0;
}

LRESULT CPageHtmlBox1::OnSizeRule(WPARAM, LPARAM)
{
    ApplySizeRule();
    return 0;
}
