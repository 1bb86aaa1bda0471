/*
 * Edits a horizontal rule's style record: width with a default-width box and a pixel-or-percent
 * unit, height, border size, and background and border colours. OnInitDialog loads the controls
 * from the record, and OnOK writes every field back. With no record, the controls start from an
 * empty style and OK only closes. The colour boxes use the newsletter's palette, or none when
 * there is no newsletter.
 */
#include "dialogs/DlgHtmlHRProperties.h"

#include "dialogs/ShowHelp.h"
#include "dialogs/StyleControls.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "res/dialogs/HtmlHrProperties.h"

using namespace ndb;

namespace
{
// Five digits are enough for the largest value, 65535.
constexpr int DigitsOfMaximum = 5;
constexpr int Maximum = 65535;
constexpr int DefaultWidth = 100;

CNdbPalette* PaletteOf(CNdbNewsletter* newsletter)
{
    return newsletter ? &newsletter->Palette() : nullptr;
}

} // namespace

const MessageMap* CDlgHtmlHRProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(BN_CLICKED, IDC_HR_DEFAULT_WIDTH, &CDlgHtmlHRProperties::OnDefaultWidth),
        OnCommand(IDC_HELP, &CDlgHtmlHRProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgHtmlHRProperties::CDlgHtmlHRProperties(CNdbNewsletter* newsletter, CNdbStyle* style, CWnd* parent)
    : CDialog(IDD_HTML_HR_PROPERTIES, parent), m_style(style), m_background(PaletteOf(newsletter)),
      m_border(PaletteOf(newsletter))
{
}

CDlgHtmlHRProperties::~CDlgHtmlHRProperties()
{
    DestroyWindow();
}

void CDlgHtmlHRProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_HR_DEFAULT_WIDTH, m_defaultWidth);
    DDX_Control(dx, IDC_WIDTH, m_width);
    DDX_Control(dx, IDC_HEIGHT, m_height);
    DDX_Control(dx, IDC_BORDER_SIZE, m_borderSize);
    DDX_Control(dx, IDC_WIDTH_FIXED_UNIT, m_unit);
}

bool CDlgHtmlHRProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_width.SetupSpin(1, Maximum);
    m_height.SetupSpin(1, Maximum);
    m_borderSize.SetupSpin(0, Maximum);
    for (CNumberEditCtrl* edit : {&m_width, &m_height, &m_borderSize})
        edit->SetLimitText(DigitsOfMaximum);
    m_background.CreateFromPlaceholder(GetDlgItem(IDC_BACKGROUND), 0);
    m_border.CreateFromPlaceholder(GetDlgItem(IDC_HR_BORDER), 0);
    FillKeywordList(m_unit, PixelOrPercentUnits);

    // With no record, no field is found. Width is then checked as the default, with the percent
    // unit.
    const CNdbStyle empty;
    const CNdbStyle& style = m_style ? *m_style : empty;
    m_widthValue.Load(style, StyleWidth, m_width, DefaultWidth);
    // Checked exactly when the record has no width.
    m_defaultWidth.SetCheck(m_widthValue.IsPresent() ? BST_UNCHECKED : BST_CHECKED);
    SelectUnit(m_unit, m_widthValue.IsPresent() ? m_widthValue.LoadedUnit() : int(NdbUnitPercent));
    m_heightValue.Load(style, StyleHeight, m_height, 0);
    m_borderValue.Load(style, StyleBorderTopWidth, m_borderSize, 0);
    SetColorBoxColor(m_style ? LoadColor(*m_style, StyleBackgroundColor) : CNdbColor(), &m_background);
    SetColorBoxColor(m_style ? LoadColor(*m_style, StyleBorderTopColor) : CNdbColor(), &m_border);
    EnableWidth();
    return true;
}

void CDlgHtmlHRProperties::EnableWidth()
{
    // The width and its unit can be edited only while the box is unchecked.
    const bool custom = m_defaultWidth.GetCheck() != BST_CHECKED;
    m_width.EnableWindow(custom);
    m_unit.EnableWindow(custom);
}

LRESULT CDlgHtmlHRProperties::OnDefaultWidth(WPARAM, LPARAM)
{
    EnableWidth();
    return 0;
}

void CDlgHtmlHRProperties::OnOK()
{
    if (!m_style)
    {
        EndDialog(IDOK);
        return;
    }
    // A checked box removes the width. Otherwise, when no unit is chosen (unit 0), the width field
    // stays as it was.
    if (m_defaultWidth.GetCheck() == BST_CHECKED)
        m_style->RemoveField(StyleWidth);
    else if (const int unit = SelectedUnit(m_unit); unit != 0)
        m_style->SetField(StyleWidth, m_widthValue.Value(unit));
    // Height and border width are written in pixels on every OK, even at 0, whether or not they
    // changed.
    m_style->SetField(StyleHeight, m_heightValue.Value(NdbUnitPx));
    StoreColor(*m_style, StyleBackgroundColor, m_background.GetColor());
    StoreColor(*m_style, StyleBorderTopColor, m_border.GetColor());
    m_style->SetField(StyleBorderTopWidth, m_borderValue.Value(NdbUnitPx));
    EndDialog(IDOK);
}

LRESULT CDlgHtmlHRProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_HTML_HR_PROPERTIES);
    return 0;
}
