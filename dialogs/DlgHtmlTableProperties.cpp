/*
 * Edits a table's width, height, border colour and width, and background in the caller's style
 * record, while cell padding and spacing pass through plain members. OnInitDialog loads the record
 * into members and controls, then registers three change groups for border, width and height and
 * marks their state. OnOK stores the background block and then the groups, so a group is written
 * only when its text changed. Mode radio clicks just refresh which size edits are enabled.
 */
#include "dialogs/DlgHtmlTableProperties.h"

#include "dialogs/DialogContext.h"
#include "dialogs/ShowHelp.h"
#include "dialogs/StyleControls.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "res/dialogs/HtmlTableProperties.h"

using namespace ndb;

namespace
{
constexpr int TableLengthLimit = 4096;
constexpr BackgroundBlockSetup TableBackground{11200, 11201, 11202, TableLengthLimit, NumberEditLength, true};

// The whole number of a length field, and whether the field is there.
bool LoadNumber(const CNdbStyle& record, int field, int& number, int* unit = nullptr)
{
    CNdbFieldValue value;
    if (!record.GetField(field, value))
        return false;
    // The length is truncated: 99.9 loads as 99.
    number = int(value.GetFloat());
    if (unit)
        *unit = value.GetUnit();
    return true;
}
} // namespace

const MessageMap* CDlgHtmlTableProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_WIDTH_DEFAULT, &CDlgHtmlTableProperties::OnModeClicked),
        OnControl(BN_CLICKED, IDC_WIDTH_FIXED, &CDlgHtmlTableProperties::OnModeClicked),
        OnControl(BN_CLICKED, IDC_HEIGHT_DEFAULT, &CDlgHtmlTableProperties::OnModeClicked),
        OnControl(BN_CLICKED, IDC_HEIGHT_FIXED, &CDlgHtmlTableProperties::OnModeClicked),
        OnCommand(IDC_HELP, &CDlgHtmlTableProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlTableProperties::CDlgHtmlTableProperties(IDialogContext* context, CNdbStyle* record, CWnd* parent)
    : CDialog(IDD_HTML_TABLE_PROPERTIES, parent), m_record(record),
      m_background(context, record, TableBackground), m_borderColor(CurrentPalette(context))
{
}

CDlgHtmlTableProperties::~CDlgHtmlTableProperties()
{
    DestroyWindow();
}

void CDlgHtmlTableProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_WIDTH, m_widthEdit);
    DDX_Control(dx, IDC_WIDTH_FIXED_UNIT, m_widthUnit);
    DDX_Control(dx, IDC_HEIGHT, m_heightEdit);
    DDX_Control(dx, IDC_TABLE_BORDER, m_borderEdit);
    DDX_Control(dx, IDC_CELL_PADDING, m_paddingEdit);
    DDX_Control(dx, IDC_CELL_SPACING, m_spacingEdit);
    m_background.BindControls(dx);
    DDX_Radio(dx, IDC_WIDTH_DEFAULT, m_widthMode);
    DDX_Text(dx, IDC_WIDTH, m_width);
    DDX_Radio(dx, IDC_HEIGHT_DEFAULT, m_heightMode);
    DDX_Text(dx, IDC_HEIGHT, m_height);
    DDX_Text(dx, IDC_TABLE_BORDER, m_border);
    DDX_Text(dx, IDC_CELL_PADDING, m_cellPadding);
    DDX_Text(dx, IDC_CELL_SPACING, m_cellSpacing);
}

bool CDlgHtmlTableProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Width and height spin from 1, border and spacings from 0, all up to 4096.
    SetupNumberEdit(m_widthEdit, 1, TableLengthLimit);
    SetupNumberEdit(m_heightEdit, 1, TableLengthLimit);
    SetupNumberEdit(m_borderEdit, 0, TableLengthLimit);
    SetupNumberEdit(m_paddingEdit, 0, TableLengthLimit);
    SetupNumberEdit(m_spacingEdit, 0, TableLengthLimit);
    m_background.Start(this);
    m_borderColor.CreateFromPlaceholder(GetDlgItem(IDC_BORDER_COLOR), 0);
    // The border colour and width come from the top edge only, with black when no colour is
    // stored.
    SetColorBoxColor(LoadColor(*m_record, StyleBorderTopColor, CNdbColor(0, 0, 0)), &m_borderColor);
    LoadNumber(*m_record, StyleBorderTopWidth, m_border);
    int unit = NdbUnitPx;
    m_widthMode = LoadNumber(*m_record, StyleWidth, m_width, &unit) ? SpecifyMode : 0;
    FillKeywordList(m_widthUnit, PixelOrPercentUnits);
    // Any stored unit other than percent shows as px, so a 10em width opens as 10 px; it is
    // written back as px only if the width group changes.
    SelectCode(m_widthUnit, unit == NdbUnitPercent ? int(NdbUnitPercent) : int(NdbUnitPx));
    // Height has no unit list and is always treated as px.
    m_heightMode = LoadNumber(*m_record, StyleHeight, m_height) ? SpecifyMode : 0;
    UpdateData(false);
    UpdateSizeEnabling();
    m_background.Refresh();
    AddGroups();
    // Marking after all loading makes untouched groups compare equal on OK.
    m_groups.Mark();
    return true;
}

void CDlgHtmlTableProperties::AddGroups()
{
    // Border colour and number form one group: changing either writes colour, px width and a solid
    // style together to the top border fields.
    m_groups.Add(
        [this] { return m_borderColor.GetColor().ToText() + QLatin1Char('|') + QString::number(m_border); },
        [this]
        {
            m_record->SetField(StyleBorderTopColor, CNdbFieldValue(m_borderColor.GetColor()));
            m_record->SetField(StyleBorderTopWidth, CNdbFieldValue(float(m_border), NdbUnitPx));
            m_record->SetField(StyleBorderTopStyle, CNdbFieldValue(NdbValueBorderStyle, SolidBorderStyle));
        });
    m_groups.Add(
        [this]
        { return QStringLiteral("%1|%2|%3").arg(m_widthMode).arg(m_width).arg(ListState(m_widthUnit)); },
        [this]
        {
            const int unit = SelectedCode(m_widthUnit);
            // Default mode or width 0 removes the field; no selected unit leaves the field as it
            // was.
            if (m_widthMode != SpecifyMode || m_width == 0)
                m_record->RemoveField(StyleWidth);
            else if (unit != NoEntry)
                m_record->SetField(StyleWidth, CNdbFieldValue(float(m_width), unit));
        });
    m_groups.Add([this] { return QStringLiteral("%1|%2").arg(m_heightMode).arg(m_height); },
                 [this]
                 {
                     // Height always stores in px, and 0 or default mode removes it.
                     if (m_heightMode != SpecifyMode || m_height == 0)
                         m_record->RemoveField(StyleHeight);
                     else
                         m_record->SetField(StyleHeight, CNdbFieldValue(float(m_height), NdbUnitPx));
                 });
}

bool CDlgHtmlTableProperties::OnCmdMsg(UINT id, UINT code)
{
    // The background block sees each command first; only commands it declines reach the dialog.
    return m_background.OnCommand(id, code) || CDialog::OnCmdMsg(id, code);
}

void CDlgHtmlTableProperties::UpdateSizeEnabling()
{
    m_widthEdit.EnableWindow(m_widthMode == SpecifyMode);
    m_widthUnit.EnableWindow(m_widthMode == SpecifyMode);
    m_heightEdit.EnableWindow(m_heightMode == SpecifyMode);
}

LRESULT CDlgHtmlTableProperties::OnModeClicked(WPARAM, LPARAM)
{
    UpdateData(true);
    UpdateSizeEnabling();
    return 0;
}

void CDlgHtmlTableProperties::OnOK()
{
    // A failed exchange keeps the dialog open and nothing is stored.
    if (!UpdateData(true))
        return;
    m_background.Store();
    m_groups.Store();
    EndDialog(IDOK);
}

LRESULT CDlgHtmlTableProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_TABLE_PROPERTIES);
    return 0;
}
