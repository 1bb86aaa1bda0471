/*
 * Edits a table cell's width, height, alignments, padding, wrapping and background directly in the
 * caller's style record. OnInitDialog loads each field into members and controls, then registers
 * change groups, each pairing a state text with a store action, and marks them. OnOK stores the
 * background block first and then the groups, so only edited settings reach the record. Mode radio
 * clicks and the default-padding box only re-read the controls and refresh which edits are
 * enabled.
 */
#include "dialogs/DlgHtmlTableCellProperties.h"

#include "dialogs/ShowHelp.h"
#include "dialogs/StyleControls.h"
#include "ndb/NdbStyle.h"
#include "res/dialogs/HtmlTableCellProperties.h"

using namespace ndb;

namespace
{
constexpr int NoWrap = 1;
constexpr BackgroundBlockSetup CellBackground{11100, 11101, 11102, LengthLimit, NumberEditLength};
constexpr KeywordEntry CellVerticalAlignments[] = {{9210, DefaultKeyword}, {9211, 3}, {9212, 4}, {9213, 5}};

// The four paddings: edit, label and field, in the order top, bottom, left, right.
struct PaddingSide
{
    int edit;
    int label;
    int field;
};
constexpr PaddingSide PaddingSides[] = {{IDC_TOP_PADDING, IDC_TOP_PADDING_LABEL, StylePaddingTop},
                                        {IDC_BOTTOM_PADDING, IDC_BOTTOM_PADDING_LABEL, StylePaddingBottom},
                                        {IDC_LEFT_PADDING, IDC_LEFT_PADDING_LABEL, StylePaddingLeft},
                                        {IDC_RIGHT_PADDING, IDC_RIGHT_PADDING_LABEL, StylePaddingRight}};
} // namespace

const MessageMap* CDlgHtmlTableCellProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_WIDTH_DEFAULT, &CDlgHtmlTableCellProperties::OnModeClicked),
        OnControl(BN_CLICKED, IDC_WIDTH_FIXED, &CDlgHtmlTableCellProperties::OnModeClicked),
        OnControl(BN_CLICKED, IDC_HEIGHT_DEFAULT, &CDlgHtmlTableCellProperties::OnModeClicked),
        OnControl(BN_CLICKED, IDC_HEIGHT_FIXED, &CDlgHtmlTableCellProperties::OnModeClicked),
        OnControl(BN_CLICKED, IDC_DEFAULT_PADDING, &CDlgHtmlTableCellProperties::OnModeClicked),
        OnCommand(IDC_HELP, &CDlgHtmlTableCellProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlTableCellProperties::CDlgHtmlTableCellProperties(IDialogContext* context, CNdbStyle* record,
                                                         CWnd* parent)
    : CDialog(IDD_HTML_TABLE_CELL_PROPERTIES, parent), m_record(record),
      m_background(context, record, CellBackground)
{
    m_width.field = StyleWidth;
    m_height.field = StyleHeight;
}

CDlgHtmlTableCellProperties::~CDlgHtmlTableCellProperties()
{
    DestroyWindow();
}

void CDlgHtmlTableCellProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_WIDTH, m_width.edit);
    DDX_Control(dx, IDC_WIDTH_FIXED_UNIT, m_width.unit);
    DDX_Control(dx, IDC_HEIGHT, m_height.edit);
    DDX_Control(dx, IDC_HEIGHT_UNIT, m_height.unit);
    DDX_Control(dx, IDC_ALIGN, m_align);
    DDX_Control(dx, IDC_VERTICAL_ALIGN, m_verticalAlign);
    DDX_Control(dx, IDC_PADDING_UNIT, m_paddingUnit);
    for (int i = 0; i < 4; ++i)
        DDX_Control(dx, PaddingSides[i].edit, m_paddingEdits[i]);
    m_background.BindControls(dx);
    DDX_Radio(dx, IDC_WIDTH_DEFAULT, m_width.mode);
    DDX_Text(dx, IDC_WIDTH, m_width.number);
    DDX_Radio(dx, IDC_HEIGHT_DEFAULT, m_height.mode);
    DDX_Text(dx, IDC_HEIGHT, m_height.number);
    for (int i = 0; i < 4; ++i)
        DDX_Text(dx, PaddingSides[i].edit, m_paddings[i]);
    DDX_Check(dx, IDC_NO_WRAP, m_noWrap);
    DDX_Check(dx, IDC_DEFAULT_PADDING, m_useDefaultPadding);
}

void CDlgHtmlTableCellProperties::LoadSize(Size& size)
{
    // Width and height edits spin from 1 upward; an absent field keeps mode 0 and number 0 from
    // the Size defaults, with px preselected in its unit list.
    SetupNumberEdit(size.edit, 1, LengthLimit);
    FillKeywordList(size.unit, PixelOrPercentUnits);
    CNdbFieldValue value;
    if (!m_record->GetField(size.field, value))
    {
        SelectCode(size.unit, NdbUnitPx);
        return;
    }
    size.mode = SpecifyMode;
    // The stored length is truncated to a whole number: 12.7 shows as 12.
    size.number = int(value.GetFloat());
    // Another stored unit leaves the list without a choice, and the field as it is.
    SelectCode(size.unit, value.GetUnit());
}

bool CDlgHtmlTableCellProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadSize(m_width);
    LoadSize(m_height);
    FillKeywordList(m_align, HorizontalAlignments);
    LoadKeyword(m_align, *m_record, StyleTextAlign);
    FillKeywordList(m_verticalAlign, CellVerticalAlignments);
    LoadKeyword(m_verticalAlign, *m_record, StyleVerticalAlign);
    m_background.Start(this);
    FillUnitList(m_paddingUnit, true);
    CNdbFieldValue value;
    // All four sides share one unit list, preset from the top padding's unit, or px when the top
    // padding is absent.
    SelectUnit(m_paddingUnit, m_record->GetField(StylePaddingTop, value) ? value.GetUnit() : int(NdbUnitPx));
    for (int i = 0; i < 4; ++i)
    {
        SetupNumberEdit(m_paddingEdits[i], 0, LengthLimit);
        // A missing side shows 0, and a stored length is cut to a whole number.
        m_paddings[i] = m_record->GetField(PaddingSides[i].field, value) ? int(value.GetFloat()) : 0;
    }
    // Only the exact no-wrap value ticks the box; an absent field reads as 0 and leaves it
    // unticked.
    m_noWrap = m_record->GetInt(StyleWhiteSpace, 0) == NoWrap ? 1 : 0;
    UpdateData(false);
    UpdateEnabling();
    m_background.Refresh();
    AddGroups();
    // Mark comes last, after every member and list holds its loaded value, so untouched groups
    // match their marked state on OK.
    m_groups.Mark();
    return true;
}

void CDlgHtmlTableCellProperties::AddGroups()
{
    // Width and height each form one group keyed on mode, number and unit, so changing any of the
    // three stores the whole size through StoreSize.
    for (Size* size : {&m_width, &m_height})
    {
        m_groups.Add(
            [size] {
                return QStringLiteral("%1|%2|%3")
                    .arg(size->mode)
                    .arg(size->number)
                    .arg(ListState(size->unit));
            },
            [this, size] { StoreSize(*size); });
    }
    AddKeywordGroup(m_groups, m_align, *m_record, StyleTextAlign, NdbValueTextAlign);
    AddKeywordGroup(m_groups, m_verticalAlign, *m_record, StyleVerticalAlign, NdbValueVerticalAlign);
    // Each side on its own: a side left as it was keeps its own length and unit.
    for (int i = 0; i < 4; ++i)
    {
        m_groups.Add(
            [this, i]
            {
                // Every side's text includes the shared default flag and unit, so toggling the
                // flag or changing the unit stores all four sides, while typing in one edit stores
                // only that side.
                return QStringLiteral("%1|%2|%3")
                    .arg(m_useDefaultPadding)
                    .arg(ListState(m_paddingUnit))
                    .arg(m_paddings[i]);
            },
            [this, i]
            {
                const int chosen = SelectedCode(m_paddingUnit);
                // With default padding on, or no unit chosen, the side is written in px with its
                // current number.
                const int unit = m_useDefaultPadding || chosen == NoEntry ? int(NdbUnitPx) : chosen;
                m_record->SetField(PaddingSides[i].field, CNdbFieldValue(float(m_paddings[i]), unit));
            });
    }
    m_groups.Add([this] { return QString::number(m_noWrap); },
                 [this]
                 {
                     // Unticking removes the field rather than writing a normal wrap value.
                     if (m_noWrap)
                         m_record->SetField(StyleWhiteSpace, CNdbFieldValue(NdbValueWhiteSpace, NoWrap));
                     else
                         m_record->RemoveField(StyleWhiteSpace);
                 });
}

bool CDlgHtmlTableCellProperties::OnCmdMsg(UINT id, UINT code)
{
    // The background block sees each command first; only commands it declines reach the dialog's
    // own routing.
    return m_background.OnCommand(id, code) || CDialog::OnCmdMsg(id, code);
}

void CDlgHtmlTableCellProperties::UpdateEnabling()
{
    for (Size* size : {&m_width, &m_height})
    {
        size->edit.EnableWindow(size->mode == SpecifyMode);
        size->unit.EnableWindow(size->mode == SpecifyMode);
    }
    // Default padding on (1) disables all four padding edits, their labels and the unit list.
    const bool own = m_useDefaultPadding == 0;
    for (int i = 0; i < 4; ++i)
    {
        m_paddingEdits[i].EnableWindow(own);
        DlgItem(PaddingSides[i].label).EnableWindow(own);
    }
    m_paddingUnit.EnableWindow(own);
    DlgItem(IDC_PADDING_UNIT_LABEL).EnableWindow(own);
}

LRESULT CDlgHtmlTableCellProperties::OnModeClicked(WPARAM, LPARAM)
{
    // A click only refreshes enabling; nothing reaches the record until OK.
    UpdateData(true);
    UpdateEnabling();
    return 0;
}

void CDlgHtmlTableCellProperties::StoreSize(const Size& size)
{
    const int unit = SelectedCode(size.unit);
    // Default mode or a zero number removes the field; when the list has no choice, as after
    // loading another stored unit, SelectedCode gives NoEntry and the field is left unchanged.
    if (size.mode != SpecifyMode || size.number == 0)
        m_record->RemoveField(size.field);
    else if (unit != NoEntry)
        m_record->SetField(size.field, CNdbFieldValue(float(size.number), unit));
}

void CDlgHtmlTableCellProperties::OnOK()
{
    // A failed exchange keeps the dialog open and writes nothing to the record.
    if (!UpdateData(true))
        return;
    m_background.Store();
    m_groups.Store();
    EndDialog(IDOK);
}

LRESULT CDlgHtmlTableCellProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_TABLE_CELL_PROPERTIES);
    return 0;
}
