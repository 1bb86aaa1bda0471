/*
 * Handles the four sides (top, bottom, left, right) of margins or padding: a use-default checkbox,
 * four number edits, one shared unit list and their labels. BindControls must run before Start,
 * which sets up the edits, fills the unit list, loads the style and applies the checkbox state.
 * State and Store form the field group that AddGroup registers with a page.
 */
#include "dialogs/SidesBlock.h"

#include "dialogs/FieldGroups.h"
#include "ndb/NdbStyle.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/PageStyle2.h"

#include <set>

using namespace ndb;

// The values follow the order of MarginFields and PaddingFields; labels also include the unit
// label, so ApplyDefault disables it too.
const SidesControls MarginControls{IDC_DEFAULT_MARGINS,
                                   {IDC_TOP_MARGIN, IDC_BOTTOM_MARGIN, IDC_LEFT_MARGIN, IDC_RIGHT_MARGIN},
                                   IDC_MARGIN_UNIT,
                                   {IDC_TOP_MARGIN_LABEL, IDC_BOTTOM_MARGIN_LABEL, IDC_LEFT_MARGIN_LABEL,
                                    IDC_RIGHT_MARGIN_LABEL, IDC_MARGIN_UNIT_LABEL}};
const SidesControls PaddingControls{
    IDC_DEFAULT_PADDING,
    {IDC_TOP_PADDING, IDC_BOTTOM_PADDING, IDC_LEFT_PADDING, IDC_RIGHT_PADDING},
    IDC_PADDING_UNIT,
    {IDC_TOP_PADDING_LABEL, IDC_BOTTOM_PADDING_LABEL, IDC_LEFT_PADDING_LABEL, IDC_RIGHT_PADDING_LABEL,
     IDC_PADDING_UNIT_LABEL}};

std::array<int, 4> MarginFields()
{
    return {StyleMarginTop, StyleMarginBottom, StyleMarginLeft, StyleMarginRight};
}

std::array<int, 4> PaddingFields()
{
    return {StylePaddingTop, StylePaddingBottom, StylePaddingLeft, StylePaddingRight};
}

CSidesBlock::CSidesBlock(CNdbStyle* style, const std::array<int, 4>& fields, const SidesControls& controls)
    : m_style(style), m_fields(fields), m_controls(controls)
{
}

void CSidesBlock::BindControls(CDataExchange* dx)
{
    DDX_Control(dx, m_controls.useDefault, m_useDefault);
    DDX_Control(dx, m_controls.unit, m_unit);
    for (std::size_t i = 0; i < 4; ++i)
        DDX_Control(dx, m_controls.values[i], m_values[i]);
}

void CSidesBlock::Start(CWnd* host, int minimum, int maximum, int length)
{
    // The host is kept so that ApplyDefault can find the labels by id.
    m_host = host;
    for (CNumberEditCtrl& value : m_values)
    {
        value.SetLimitText(length);
        value.SetupSpin(minimum, maximum);
    }
    // Clearing the list first keeps a second Start from adding the units twice.
    m_unit.ResetContent();
    FillUnitList(m_unit, true);
    Load();
    ApplyDefault();
}

void CSidesBlock::Load()
{
    std::set<int> units;
    for (std::size_t i = 0; i < 4; ++i)
    {
        m_lengths[i].Load(*m_style, m_fields[i], m_values[i], 0);
        if (m_lengths[i].IsPresent())
            units.insert(m_lengths[i].LoadedUnit());
    }
    // The default box is checked only when none of the four sides is present in the style.
    m_useDefault.SetCheck(units.empty() ? BST_CHECKED : BST_UNCHECKED);
    // Sides in different units show no unit and keep their own.
    if (units.size() <= 1)
        SelectUnit(m_unit, units.empty() ? int(NdbUnitPx) : *units.begin());
    // The unit state is recorded after loading, so that Store can tell whether the user changed
    // the unit.
    m_loadedUnit = ListState(m_unit);
}

bool CSidesBlock::OnCommand(UINT id, UINT code)
{
    // Only the default checkbox is handled, and false is returned so that the host still processes
    // the command.
    if (int(id) == m_controls.useDefault && code == BN_CLICKED)
        ApplyDefault();
    return false;
}

void CSidesBlock::ApplyDefault()
{
    const bool enabled = m_useDefault.GetCheck() != BST_CHECKED;
    for (CNumberEditCtrl& value : m_values)
        value.EnableWindow(enabled);
    m_unit.EnableWindow(enabled);
    for (int id : m_controls.labels)
    {
        if (CWnd* label = m_host->GetDlgItem(id))
            label->EnableWindow(enabled);
    }
}

QString CSidesBlock::State() const
{
    QString state = QString::number(m_useDefault.GetCheck()) + ListState(m_unit);
    for (const CNumberEditCtrl& value : m_values)
        state += QLatin1Char('|') + value.GetWindowText();
    return state;
}

void CSidesBlock::Store()
{
    const bool useDefault = m_useDefault.GetCheck() == BST_CHECKED;
    for (std::size_t i = 0; i < 4; ++i)
    {
        // With default checked, all four fields are removed. Otherwise each side is written unless
        // keep-untouched is set, the side was not edited and the unit is unchanged. Example: top
        // 5px and left 2em load with no unit shown, and an unedited left side keeps its em.
        if (useDefault)
            m_style->RemoveField(m_fields[i]);
        else if (!m_keepUntouched || m_lengths[i].Edited() || ListState(m_unit) != m_loadedUnit)
            m_style->SetField(m_fields[i], m_lengths[i].Value(SelectedUnit(m_unit)));
    }
}

void CSidesBlock::AddGroup(CFieldGroups& groups)
{
    groups.Add([this] { return State(); }, [this] { Store(); });
}
