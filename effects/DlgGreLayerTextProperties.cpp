/*
 * Dialog that edits a text layer live: the text, font, size, alignment, colour and style checks
 * are handled here, and the fields shared with other layers go through m_fields. The constructor
 * keeps a copy of the layer (m_stored). OnInitDialog fills the controls and reads them back into
 * m_loaded and m_fields' loaded reading. Apply then writes every field, taking the stored value
 * wherever the shown value still matches the loaded one. While the name is automatic, editing the
 * text renames the layer after the text's first line, and editing the name decides whether it
 * stays automatic.
 */
#include "effects/DlgGreLayerTextProperties.h"

#include "controls/InstalledFonts.h"
#include "dialogs/ShowHelp.h"
#include "dialogs/StyleControls.h"
#include "effects/GreDialogValues.h"
#include "effects/GreEffectCommands.h"
#include "ndb/NdbNewsletter.h"
#include "platform/ui/PropertyPage.h"
#include "res/dialogs/GreLayerTextProperties.h"

#include <QRegularExpression>

using namespace GreDialogValues;

namespace
{

// The name a text gives its layer: its first line.
QString FirstLine(const QString& text)
{
    // Either line-break character ends the first line. Text with no break is used whole, and text
    // that starts with a break gives an empty name.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}
// Entries for the alignment list. The second member of each is the code that SelectCode and
// SelectedCode match against the layer's alignment.
constexpr KeywordEntry Alignments[] = {{9950, 0}, {9951, 1}, {9952, 2}};
} // namespace

const MessageMap* CDlgGreLayerTextProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(EN_CHANGE, IDC_LAYER_TEXT_SIZE, &CDlgGreLayerTextProperties::OnChange),
        OnControl(EN_CHANGE, LayerMarginIds[0], &CDlgGreLayerTextProperties::OnChange),
        OnControl(EN_CHANGE, LayerMarginIds[1], &CDlgGreLayerTextProperties::OnChange),
        OnControl(EN_CHANGE, LayerMarginIds[2], &CDlgGreLayerTextProperties::OnChange),
        OnControl(EN_CHANGE, LayerMarginIds[3], &CDlgGreLayerTextProperties::OnChange),
        OnControl(EN_CHANGE, IDC_ROTATION, &CDlgGreLayerTextProperties::OnChange),
        OnControl(EN_CHANGE, IDC_OPACITY, &CDlgGreLayerTextProperties::OnChange),
        OnControl(CBN_SELCHANGE, IDC_FONT, &CDlgGreLayerTextProperties::OnChange),
        OnControl(CBN_SELCHANGE, IDC_LAYER_TEXT_ALIGNMENT, &CDlgGreLayerTextProperties::OnChange),
        OnControl(CBN_SELCHANGE, IDC_BLENDING, &CDlgGreLayerTextProperties::OnChange),
        OnControl(CBN_SELCHANGE, IDC_PLACEMENT, &CDlgGreLayerTextProperties::OnChange),
        OnCommand(IDC_LAYER_TEXT_BOLD, &CDlgGreLayerTextProperties::OnChange),
        OnCommand(IDC_LAYER_TEXT_ITALIC, &CDlgGreLayerTextProperties::OnChange),
        OnCommand(IDC_LAYER_TEXT_UNDERLINE, &CDlgGreLayerTextProperties::OnChange),
        OnCommand(IDC_SMOOTHING, &CDlgGreLayerTextProperties::OnChange),
        OnMessage(UM_COLORBOX_CHANGED, &CDlgGreLayerTextProperties::OnChange),
        OnControl(EN_CHANGE, IDC_LAYER_TEXT_TEXT, &CDlgGreLayerTextProperties::OnTextChange),
        OnControl(EN_CHANGE, IDC_LAYER_NAME, &CDlgGreLayerTextProperties::OnNameChange),
        OnCommand(UM_GRE_APPLIED, &CDlgGreLayerTextProperties::OnApply),
        OnCommand(IDC_HELP, &CDlgGreLayerTextProperties::OnHelp),
        OnNotify(PSN_HELP, &CDlgGreLayerTextProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgGreLayerTextProperties::CDlgGreLayerTextProperties(ndb::CNdbNewsletter* newsletter,
                                                       gre::CGreLayerText* layer, CWnd* parent)
    : CDialog(IDD_GRE_LAYER_TEXT_PROPERTIES, parent), m_newsletter(newsletter), m_layer(layer),
      m_stored(*layer), m_fields(m_stored, TextPercentFromOpacity, TextOpacityFromPercent),
      m_colorBox(&newsletter->Palette())
{
}

CDlgGreLayerTextProperties::~CDlgGreLayerTextProperties()
{
    DestroyWindow();
}

void CDlgGreLayerTextProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_FONT, m_fontList);
    DDX_Control(dx, IDC_LAYER_TEXT_ALIGNMENT, m_alignmentList);
    DDX_Control(dx, IDC_LAYER_TEXT_SIZE, m_sizeEdit);
    DDX_Control(dx, IDC_LAYER_TEXT_COLOR, m_colorFrame);
    m_fields.Exchange(dx);
    DDX_Text(dx, IDC_LAYER_TEXT_TEXT, m_shown.text);
    DDX_Text(dx, IDC_LAYER_TEXT_SIZE, m_shown.size);
    DDX_Check(dx, IDC_LAYER_TEXT_BOLD, m_shown.bold);
    DDX_Check(dx, IDC_LAYER_TEXT_ITALIC, m_shown.italic);
    DDX_Check(dx, IDC_LAYER_TEXT_UNDERLINE, m_shown.underline);
    DDX_Check(dx, IDC_SMOOTHING, m_shown.smoothing);
    // Font, alignment and colour are only read from their controls here. OnInitDialog puts them
    // into the controls directly, not through this exchange.
    if (!dx->m_bSaveAndValidate)
        return;
    const int font = m_fontList.GetCurSel();
    // With no font selected, the previous font name is kept.
    if (font >= 0)
        m_shown.fontName = m_fontList.GetLBText(font);
    m_shown.alignment = SelectedCode(m_alignmentList, m_shown.alignment);
    if (m_colorBox.GetSafeHwnd())
        m_shown.color = m_colorBox.GetColor();
}

bool CDlgGreLayerTextProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetupNumberEdit(m_sizeEdit, 1, 8192);
    m_fields.Setup();
    // The lists and the colour box are filled before the first UpdateData, so the loaded reading
    // already holds their font, alignment and colour.
    FillFontList();
    FillKeywordList(m_alignmentList, Alignments);
    SelectCode(m_alignmentList, m_layer->GetAlignment());
    m_colorBox.CreateFromPlaceholder(&m_colorFrame, 0);
    SetColorBoxColor(SwatchColor(m_layer->GetColor()), &m_colorBox);

    m_shown.text = m_layer->GetText();
    m_shown.size = qRound(m_layer->GetSize());
    m_shown.bold = m_layer->IsBold();
    m_shown.italic = m_layer->IsItalic();
    m_shown.underline = m_layer->IsUnderline();
    m_shown.smoothing = m_layer->IsSmoothing();
    UpdateData(false);
    // What the controls made of the values is what counts as untouched.
    UpdateData(true);
    m_loaded = m_shown;
    m_fields.MarkLoaded();
    m_loading = false;
    return true;
}

void CDlgGreLayerTextProperties::FillFontList()
{
    std::vector<FontFamilyEntry> families;
    GetInstalledFontFamilies(families);
    int selected = -1;
    for (const FontFamilyEntry& family : families)
    {
        const int index = m_fontList.AddString(family.name);
        // Matches case-insensitively, and the first match wins. If no family matches, the first
        // entry is selected; because m_loaded records that entry too, Apply keeps the stored font
        // name until the user picks one.
        if (selected < 0 && family.name.compare(m_layer->GetFontName(), Qt::CaseInsensitive) == 0)
            selected = index;
    }
    m_fontList.SetCurSel(selected < 0 ? 0 : selected);
}

// Only what differs from what the dialog showed is converted back; the rest keeps the stored
// value, so that rounding in the shown form never creeps into the layer.
void CDlgGreLayerTextProperties::Apply(bool notify)
{
    UpdateData(true);
    const Shown& s = m_shown;
    const Shown& l = m_loaded;
    // The shared fields are written first, then the text-specific ones.
    m_fields.WriteTo(*m_layer);
    m_layer->SetText(s.text == l.text ? m_stored.GetText() : s.text);
    m_layer->SetFontName(s.fontName == l.fontName ? m_stored.GetFontName() : s.fontName);
    // Example: a stored size of 12.6 shows as 13. An untouched box writes 12.6 back, not 13.
    m_layer->SetSize(s.size == l.size ? m_stored.GetSize() : float(s.size));
    m_layer->SetAlignment(s.alignment == l.alignment ? m_stored.GetAlignment() : s.alignment);
    m_layer->SetColor(s.color == l.color ? m_stored.GetColor()
                                         : StoredColor(s.color, m_newsletter->Palette()));
    // The checks are ints; a changed one is written as a bool.
    m_layer->SetBold(s.bold == l.bold ? m_stored.IsBold() : s.bold != 0);
    m_layer->SetItalic(s.italic == l.italic ? m_stored.IsItalic() : s.italic != 0);
    m_layer->SetUnderline(s.underline == l.underline ? m_stored.IsUnderline() : s.underline != 0);
    m_layer->SetSmoothing(s.smoothing == l.smoothing ? m_stored.IsSmoothing() : s.smoothing != 0);
    if (notify)
        NotifyApplied(this);
}

LRESULT CDlgGreLayerTextProperties::OnChange(WPARAM, LPARAM)
{
    if (!m_loading)
        Apply(true);
    return 0;
}

LRESULT CDlgGreLayerTextProperties::OnTextChange(WPARAM, LPARAM)
{
    if (m_loading)
        return 0;
    if (m_automaticName)
    {
        UpdateData(true);
        // Raising m_loading keeps the EN_CHANGE from SetWindowText out of OnNameChange, so an
        // automatic rename does not end the automatic naming.
        m_loading = true;
        DlgItem(IDC_LAYER_NAME).SetWindowText(FirstLine(m_shown.text));
        m_loading = false;
    }
    Apply(true);
    return 0;
}

LRESULT CDlgGreLayerTextProperties::OnNameChange(WPARAM, LPARAM)
{
    if (m_loading)
        return 0;
    UpdateData(true);
    // The name stays automatic only while it equals the whole text. With text "Sale", a name of
    // "Sale" keeps it on and any other name turns it off.
    m_automaticName = m_fields.GetName() == m_shown.text;
    Apply(true);
    return 0;
}

LRESULT CDlgGreLayerTextProperties::OnApply(WPARAM, LPARAM)
{
    Apply(true);
    return 0;
}

void CDlgGreLayerTextProperties::OnOK()
{
    Apply(false);
    EndDialog(IDOK);
}

LRESULT CDlgGreLayerTextProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_GRE_LAYER_TEXT_PROPERTIES);
    return 0;
}
