/*
 * Collects the shape of a new table: column and row counts, width with a px or percent unit,
 * height, border, cell padding and spacing. OnInitDialog gives every edit a spin range and
 * preselects the unit held in m_widthValue; mode clicks only refresh which edits are enabled. OnOK
 * clamps every number into its range, zeroes sizes left in default mode and packs width and unit
 * into m_widthValue for the caller.
 */
#include "dialogs/DlgHtmlTableInsert.h"

#include "dialogs/ShowHelp.h"
#include "dialogs/StyleControls.h"
#include "res/dialogs/HtmlTableInsert.h"

#include <algorithm>

namespace
{
constexpr int MaxCount = 128;
constexpr int MaxSize = 4096;
constexpr int MaxSpacing = 1024;

} // namespace

const MessageMap* CDlgHtmlTableInsert::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_DEFAULT_WIDTH, &CDlgHtmlTableInsert::OnModeClicked),
        OnControl(BN_CLICKED, IDC_SPECIFY_WIDTH, &CDlgHtmlTableInsert::OnModeClicked),
        OnControl(BN_CLICKED, IDC_DEFAULT_HEIGHT, &CDlgHtmlTableInsert::OnModeClicked),
        OnControl(BN_CLICKED, IDC_SPECIFY_HEIGHT, &CDlgHtmlTableInsert::OnModeClicked),
        OnCommand(IDC_HELP, &CDlgHtmlTableInsert::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlTableInsert::CDlgHtmlTableInsert(CWnd* parent) : CDialog(IDD_HTML_TABLE_INSERT, parent) {}

CDlgHtmlTableInsert::~CDlgHtmlTableInsert()
{
    DestroyWindow();
}

void CDlgHtmlTableInsert::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_COLUMNS, m_columnsEdit);
    DDX_Control(dx, IDC_ROWS, m_rowsEdit);
    DDX_Control(dx, IDC_WIDTH, m_widthEdit);
    DDX_Control(dx, IDC_WIDTH_UNIT, m_unit);
    DDX_Control(dx, IDC_HEIGHT, m_heightEdit);
    DDX_Control(dx, IDC_BORDER, m_borderEdit);
    DDX_Control(dx, IDC_CELL_PADDING, m_paddingEdit);
    DDX_Control(dx, IDC_CELL_SPACING, m_spacingEdit);
    DDX_Text(dx, IDC_COLUMNS, m_columns);
    DDX_Text(dx, IDC_ROWS, m_rows);
    DDX_Radio(dx, IDC_DEFAULT_WIDTH, m_widthMode);
    DDX_Text(dx, IDC_WIDTH, m_width);
    DDX_Radio(dx, IDC_DEFAULT_HEIGHT, m_heightMode);
    DDX_Text(dx, IDC_HEIGHT, m_height);
    DDX_Text(dx, IDC_BORDER, m_border);
    DDX_Text(dx, IDC_CELL_PADDING, m_cellPadding);
    DDX_Text(dx, IDC_CELL_SPACING, m_cellSpacing);
}

bool CDlgHtmlTableInsert::OnInitDialog()
{
    // Both size modes reset to default each time the dialog opens, whatever the caller set.
    m_widthMode = 0;
    m_heightMode = 0;
    CDialog::OnInitDialog();
    SetupNumberEdit(m_columnsEdit, 1, MaxCount);
    SetupNumberEdit(m_rowsEdit, 1, MaxCount);
    SetupNumberEdit(m_widthEdit, 0, MaxSize);
    SetupNumberEdit(m_heightEdit, 0, MaxSize);
    SetupNumberEdit(m_borderEdit, 0, MaxSpacing);
    SetupNumberEdit(m_paddingEdit, 0, MaxSpacing);
    SetupNumberEdit(m_spacingEdit, 0, MaxSpacing);
    FillKeywordList(m_unit, PixelOrPercentUnits);
    // A unit outside the px/percent list leaves it without a choice, which OnOK later reads as px.
    SelectCode(m_unit, m_widthValue.GetUnit());
    UpdateData(false);
    UpdateEnabling();
    return true;
}

void CDlgHtmlTableInsert::UpdateEnabling()
{
    const bool width = m_widthMode == SpecifyMode;
    const bool height = m_heightMode == SpecifyMode;
    m_widthEdit.EnableWindow(width);
    m_unit.EnableWindow(width);
    // Height has no unit list; only its edit follows the mode.
    m_heightEdit.EnableWindow(height);
}

LRESULT CDlgHtmlTableInsert::OnModeClicked(WPARAM, LPARAM)
{
    UpdateData(true);
    UpdateEnabling();
    return 0;
}

void CDlgHtmlTableInsert::OnOK()
{
    // A failed exchange keeps the dialog open and skips the clamping below.
    if (!UpdateData(true))
        return;
    // A typed number can leave the spin range; a table of thousands of rows would stall the page.
    m_columns = std::clamp(m_columns, 1, MaxCount);
    // Example: 500 typed rows become 128, and 0 columns becomes 1.
    m_rows = std::clamp(m_rows, 1, MaxCount);
    m_width = std::clamp(m_width, 0, MaxSize);
    m_height = std::clamp(m_height, 0, MaxSize);
    m_border = std::clamp(m_border, 0, MaxSpacing);
    m_cellPadding = std::clamp(m_cellPadding, 0, MaxSpacing);
    m_cellSpacing = std::clamp(m_cellSpacing, 0, MaxSpacing);
    const int unit = SelectedCode(m_unit);
    // A size in default mode becomes 0 whatever was typed: width 300 with default mode ends as 0.
    if (m_widthMode != SpecifyMode)
        m_width = 0;
    if (m_heightMode != SpecifyMode)
        m_height = 0;
    // No selected unit falls back to px; the width is packed even when 0, with the chosen unit.
    m_widthValue = ndb::CNdbFieldValue(float(m_width), unit == NoEntry ? int(ndb::NdbUnitPx) : unit);
    EndDialog(IDOK);
}

LRESULT CDlgHtmlTableInsert::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_TABLE_INSERT);
    return 0;
}
