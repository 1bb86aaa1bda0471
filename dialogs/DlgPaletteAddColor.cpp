/*
 * A modal dialog asking for a colour's name and value. The caller sets the caption and starting
 * colour through the constructor and m_name directly, then runs DoModal. On IDOK the caller reads
 * back m_name and m_color, which OnOK fills from the name edit and the colour box.
 */
#include "dialogs/DlgPaletteAddColor.h"

#include "dialogs/DlgFastColorPicker.h"
#include "dialogs/ShowHelp.h"
#include "res/dialogs/PaletteAddColor.h"

const MessageMap* CDlgPaletteAddColor::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgPaletteAddColor::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgPaletteAddColor::CDlgPaletteAddColor(const QString& caption, const ndb::CNdbColor& color, CWnd* parent)
    : CDialog(IDD_PALETTE_ADD_COLOR, parent), m_caption(caption), m_color(color)
{
}

CDlgPaletteAddColor::~CDlgPaletteAddColor()
{
    DestroyWindow();
}

void CDlgPaletteAddColor::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PLACEHOLDER, m_placeholder);
    DDX_Text(dx, IDC_NAME, m_name);
}

bool CDlgPaletteAddColor::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A palette entry is always a plain colour: neither "No Color" nor another palette entry.
    m_colorBox.CreateFromPlaceholder(&m_placeholder, FCP_NO_NOCOLOR | FCP_NO_PALETTE);
    // The colour box exists only after it is created from the placeholder, so the starting colour
    // can be set only now.
    SetColorBoxColor(m_color, &m_colorBox);
    SetWindowText(m_caption);
    return true;
}

void CDlgPaletteAddColor::OnOK()
{
    // Copies the name edit into m_name, then takes the colour from the box, before closing with
    // IDOK.
    UpdateData(true);
    m_color = m_colorBox.GetColor();
    EndDialog(IDOK);
}

LRESULT CDlgPaletteAddColor::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PALETTE_ADD_COLOR);
    return 0;
}
