/*
 * Connects the four border sides of a style to their dialog controls: each side's style list,
 * width edit and colour swatch, one shared unit list, and a "use default" check. The host binds
 * the lists and edits, then calls Start, which fills the lists, creates the swatches, runs Load to
 * show the style's values, and enables or disables the controls to match the check. Load also
 * keeps a text snapshot of every side in m_loaded. Store later either removes all border fields or
 * writes them back. When KeepUntouchedSides is on, Store skips any side whose snapshot still
 * matches.
 */
#include "dialogs/BorderBlock.h"

#include "ndb/NdbStyle.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/PageStyle3.h"

#include <set>

using namespace ndb;

namespace
{
// Top, bottom, left, right: colour swatch of each side.
constexpr int ColorIds[] = {IDC_TOP_BORDER_COLOR, IDC_BOTTOM_BORDER_COLOR, IDC_LEFT_BORDER_COLOR,
                            IDC_RIGHT_BORDER_COLOR};
// The labels of the block, enabled and disabled with its controls by ApplyDefaultBorder.
constexpr int Labels[] = {IDC_BORDER_STYLE_LABEL, IDC_BORDER_WIDTH_LABEL, IDC_BORDER_COLOR_LABEL,
                          IDC_BORDER_UNIT_LABEL,  IDC_TOP_BORDER_LABEL,   IDC_BOTTOM_BORDER_LABEL,
                          IDC_LEFT_BORDER_LABEL,  IDC_RIGHT_BORDER_LABEL};

// Pairs that FillKeywordList puts into each side's style list; SelectCode and SelectedCode go
// between the list and the stored code.
constexpr KeywordEntry BorderStyles[] = {{8100, 0}, {8101, 4}, {8102, 3}, {8103, 2}, {8104, 5},
                                         {8105, 6}, {8106, 7}, {8107, 8}, {8108, 9}};
} // namespace

CBorderBlock::CBorderBlock(CNdbPalette* palette, CNdbStyle* style, const CNdbColor& absentColor)
    : m_style(style), m_absentColor(absentColor)
{
    // Rows are in the same top, bottom, left, right order as ColorIds and BorderStyleIds, so index
    // i names one side in every table.
    const int fields[4][3] = {{StyleBorderTopStyle, StyleBorderTopWidth, StyleBorderTopColor},
                              {StyleBorderBottomStyle, StyleBorderBottomWidth, StyleBorderBottomColor},
                              {StyleBorderLeftStyle, StyleBorderLeftWidth, StyleBorderLeftColor},
                              {StyleBorderRightStyle, StyleBorderRightWidth, StyleBorderRightColor}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        m_borders[i].styleField = fields[i][0];
        m_borders[i].widthField = fields[i][1];
        m_borders[i].colorField = fields[i][2];
        // Every side gets its own swatch on the shared palette; it is only an object here, and its
        // window is made in Start.
        m_borders[i].color = std::make_unique<CColorBoxCtrl>(palette);
    }
}

// The swatches are not bound here: they replace their placeholders in Start. This must run before
// Start, whose calls work on the bound lists and edits.
void CBorderBlock::BindControls(CDataExchange* dx)
{
    DDX_Control(dx, IDC_DEFAULT_BORDER, m_useDefault);
    DDX_Control(dx, IDC_BORDER_UNIT, m_unit);
    for (std::size_t i = 0; i < 4; ++i)
    {
        DDX_Control(dx, BorderStyleIds[i], m_borders[i].style);
        DDX_Control(dx, BorderWidthIds[i], m_borders[i].width);
    }
}

// Requires a non-null host, since it is kept for ApplyDefaultBorder and asked for the swatch
// placeholders. Load must follow the filling of the lists and the creation of the swatches,
// because it selects entries in them and snapshots their text; ApplyDefaultBorder must follow
// Load, which sets the check it reads.
void CBorderBlock::Start(CWnd* host, int widthMinimum, int widthMaximum, int widthLength)
{
    m_host = host;
    for (std::size_t i = 0; i < 4; ++i)
    {
        m_borders[i].width.SetLimitText(widthLength);
        m_borders[i].width.SetupSpin(widthMinimum, widthMaximum);
        m_borders[i].color->CreateFromPlaceholder(host->GetDlgItem(ColorIds[i]), 0);
        // Cleared first, so a second Start still leaves the list holding one copy of each entry.
        m_borders[i].style.ResetContent();
        FillKeywordList(m_borders[i].style, BorderStyles);
    }
    m_unit.ResetContent();
    FillUnitList(m_unit, true);
    Load();
    ApplyDefaultBorder();
}

void CBorderBlock::Load()
{
    // Any field present on any side clears the default check; a style with no border fields at all
    // opens with it checked.
    bool anyPresent = false;
    std::set<int> units;
    for (Border& border : m_borders)
    {
        CNdbFieldValue value;
        const bool hasStyle = m_style->GetField(border.styleField, value);
        // A side without a stored style shows SolidBorderStyle. Store writes it back only when the
        // check is off and, under KeepUntouchedSides, only if the side changed.
        SelectCode(border.style, hasStyle ? value.GetInt() : SolidBorderStyle);
        // A colour counts only if the field exists and holds an actual colour; otherwise the
        // swatch shows the constructor's absent colour.
        const bool hasColor = m_style->GetField(border.colorField, value) && value.GetColor();
        SetColorBoxColor(hasColor ? *value.GetColor() : m_absentColor, border.color.get());
        border.length.Load(*m_style, border.widthField, border.width, 1);
        if (border.length.IsPresent())
            units.insert(border.length.LoadedUnit());
        anyPresent = anyPresent || hasStyle || hasColor || border.length.IsPresent();
    }
    m_useDefault.SetCheck(anyPresent ? BST_UNCHECKED : BST_CHECKED);
    // Widths in different units show no unit and keep their own.
    if (units.size() <= 1)
        SelectUnit(m_unit, units.empty() ? int(NdbUnitPx) : *units.begin());
    // Taken after every control is filled, so the snapshot matches what the person first sees.
    for (std::size_t i = 0; i < m_borders.size(); ++i)
        m_loaded[i] = SideState(m_borders[i]);
}

QString CBorderBlock::SideState(const Border& border) const
{
    // The unit list is part of every side's text, so changing the unit makes all four sides differ
    // from m_loaded and all are written.
    return ListState(m_unit) + QLatin1Char('|') + ListState(border.style) + QLatin1Char(',') +
           border.width.GetWindowText() + QLatin1Char(',') + border.color->GetColor().ToText();
}

bool CBorderBlock::OnCommand(UINT id, UINT code)
{
    // Returns false even when it acts, so the host still handles the click itself.
    if (id == IDC_DEFAULT_BORDER && code == BN_CLICKED)
        ApplyDefaultBorder();
    return false;
}

void CBorderBlock::ApplyDefaultBorder()
{
    // Checked means default borders: every side control, the unit list and the labels are
    // disabled.
    const bool enabled = m_useDefault.GetCheck() != BST_CHECKED;
    for (Border& border : m_borders)
    {
        border.style.EnableWindow(enabled);
        border.width.EnableWindow(enabled);
        border.color->EnableWindow(enabled);
    }
    m_unit.EnableWindow(enabled);
    for (int id : Labels)
        m_host->DlgItem(id).EnableWindow(enabled);
}

QString CBorderBlock::State() const
{
    // The check value, then ";" and each side's text in top, bottom, left, right order; two calls
    // give equal strings only when every control reads the same.
    QString state = QString::number(m_useDefault.GetCheck());
    for (const Border& border : m_borders)
        state += QLatin1Char(';') + SideState(border);
    return state;
}

void CBorderBlock::Store()
{
    // With the default check on, all three fields of every side are removed, whatever
    // m_keepUntouched says.
    const bool useDefault = m_useDefault.GetCheck() == BST_CHECKED;
    const int unit = SelectedUnit(m_unit);
    for (std::size_t i = 0; i < m_borders.size(); ++i)
    {
        const Border& border = m_borders[i];
        if (useDefault)
        {
            m_style->RemoveField(border.widthField);
            m_style->RemoveField(border.colorField);
            m_style->RemoveField(border.styleField);
            continue;
        }
        // A side the person left keeps what it had: one side set draws no lines on the others.
        if (m_keepUntouched && SideState(border) == m_loaded[i])
            continue;
        m_style->SetField(border.widthField, border.length.Value(unit));
        // A side with no style selected keeps its stored style field, while its width and colour
        // are still written.
        if (border.style.GetCurSel() >= 0)
            m_style->SetField(border.styleField,
                              CNdbFieldValue(NdbValueBorderStyle, SelectedCode(border.style)));
        m_style->SetField(border.colorField, CNdbFieldValue(border.color->GetColor()));
    }
}
