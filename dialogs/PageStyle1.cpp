/*
 * Edits a style's text color, font family, size, weight, style, variant, capitalization and
 * decorations, and keeps a live preview. OnInitDialog fills the combo boxes, loads them from the
 * style, and then registers one field group per setting; each group pairs a state string with a
 * store action. Control notifications end in UpdatePreview, which the base page turns into a store
 * of the field groups followed by a redraw of the preview. StoreSize uses m_loadedSize, set by
 * LoadControls, to tell whether the user changed the size text.
 */
#include "dialogs/PageStyle1.h"

#include "dialogs/DialogContext.h"
#include "dialogs/DlgFontSelect.h"
#include "dialogs/StyleControls.h"
#include "ndb/NdbNewsletter.h"
#include "res/dialogs/PageStyle1.h"

#include <cmath>

using namespace ndb;

namespace
{
// These follow an empty first entry in the size box, so entry 1 is 6 and entry 17 is 72.
const int Sizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 20, 22, 24, 26, 28, 36, 48, 72};

// Each entry pairs a list text id with the code stored in the style; the first entry of every
// table stands for DefaultKeyword.
constexpr KeywordEntry Bold[] = {{8200, DefaultKeyword}, {8201, 1}, {8202, 0}};
constexpr KeywordEntry Italic[] = {{8210, DefaultKeyword}, {8211, 1}, {8212, 0}};
constexpr KeywordEntry SmallCaps[] = {{8220, DefaultKeyword}, {8221, 1}, {8222, 0}};
constexpr KeywordEntry Capitalization[] = {
    {8230, DefaultKeyword}, {8231, 3}, {8232, 2}, {8233, 1}, {8234, 0}};

// Keeps a minus sign in front and the digits.
QString SizeDigits(const QString& text)
{
    // Example: "-1a2" becomes "-12", but "1-2" becomes "12", because a minus is kept only at index
    // 0.
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i].isDigit() || (i == 0 && text[i] == QLatin1Char('-')))
            digits += text[i];
    }
    return digits;
}
} // namespace

const MessageMap* CPageStyle1::GetMessageMap() const
{
    // The entries are built once and chained to CPageStyleBase's map, so anything not listed here
    // falls through to the base page.
    static const MessageMapEntry entries[] = {
        OnControl(CBN_SELCHANGE, IDC_SIZE, &CPageStyle1::OnSizeSelChange),
        OnControl(CBN_EDITCHANGE, IDC_SIZE, &CPageStyle1::OnSizeEditChange),
        OnControl(CBN_KILLFOCUS, IDC_SIZE, &CPageStyle1::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_SIZE_UNIT, &CPageStyle1::OnSizeUnitChange),
        OnControl(BN_CLICKED, IDC_NONE, &CPageStyle1::OnNoDecoration),
        OnControl(BN_CLICKED, IDC_UNDERLINE, &CPageStyle1::OnValueChanged),
        OnControl(BN_CLICKED, IDC_STRIKETHROUGH, &CPageStyle1::OnValueChanged),
        OnControl(BN_CLICKED, IDC_OVERLINE, &CPageStyle1::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_BOLD, &CPageStyle1::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_ITALIC, &CPageStyle1::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_SMALL_CAPS, &CPageStyle1::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_CAPITALIZATION, &CPageStyle1::OnValueChanged),
        OnCommand(IDC_CHOOSE_FAMILY, &CPageStyle1::OnChooseFamily),
        OnMessage(UM_COLORBOX_CHANGED, &CPageStyle1::OnColorChanged),
    };
    static const MessageMap map{CPageStyleBase::GetMessageMap(), entries};
    return &map;
}

// The color box gets the current newsletter's palette, or nullptr when there is no context or no
// current newsletter.
CPageStyle1::CPageStyle1(IDialogContext* context, CNdbStyle* style)
    : CPageStyleBase(IDD_PAGE_STYLE1, context, style),
      m_textColor(context && context->GetCurrentNewsletter() ? &context->GetCurrentNewsletter()->Palette()
                                                             : nullptr)
{
}

CPageStyle1::~CPageStyle1()
{
    DestroyWindow();
}

void CPageStyle1::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_FAMILY, m_family);
    DDX_Control(dx, IDC_SIZE, m_size);
    DDX_Control(dx, IDC_SIZE_UNIT, m_sizeUnit);
    DDX_Control(dx, IDC_BOLD, m_bold);
    DDX_Control(dx, IDC_ITALIC, m_italic);
    DDX_Control(dx, IDC_SMALL_CAPS, m_smallCaps);
    DDX_Control(dx, IDC_CAPITALIZATION, m_capitalization);
    DDX_Control(dx, IDC_NONE, m_none);
    DDX_Control(dx, IDC_UNDERLINE, m_underline);
    DDX_Control(dx, IDC_OVERLINE, m_overline);
    DDX_Control(dx, IDC_STRIKETHROUGH, m_strikethrough);
}

// The lists are filled before LoadControls so that the selections it makes can find their entries.
// UpdatePreview runs before FinishInit, so this first preview writes nothing back to the style.
bool CPageStyle1::OnInitDialog()
{
    CPageStyleBase::OnInitDialog();
    CreatePreview(IDC_PREVIEW);
    m_textColor.CreateFromPlaceholder(GetDlgItem(IDC_TEXT_COLOR), 0);
    // The blank first entry lets the size be left empty, which StoreSize turns into removing the
    // field.
    m_size.AddString(QString());
    for (int size : Sizes)
        m_size.AddString(QString::number(size));
    FillUnitList(m_sizeUnit, true);
    FillKeywordList(m_bold, Bold);
    FillKeywordList(m_italic, Italic);
    FillKeywordList(m_smallCaps, SmallCaps);
    FillKeywordList(m_capitalization, Capitalization);
    LoadControls();
    EnableDecorations();
    AddFieldGroups();
    UpdatePreview();
    FinishInit();
    return true;
}

void CPageStyle1::LoadControls()
{
    SetColorBoxColor(LoadColor(*m_style, StyleColor), &m_textColor);
    m_family.SetWindowText(m_style->GetString(StyleFontFamily));
    CNdbFieldValue value;
    const bool hasSize = m_style->GetField(StyleFontSize, value) && value.GetType() == NdbValueLength;
    // The shown size is truncated, for example 10.5 becomes "10"; m_loadedSize keeps that text so
    // StoreSize can restore 10.5 if the user does not change it.
    m_loadedSize = hasSize ? QString::number(int(std::trunc(value.GetFloat()))) : QString();
    m_size.SetWindowText(m_loadedSize);
    // A missing size, or one that is not a length, selects pt.
    SelectUnit(m_sizeUnit, hasSize ? value.GetUnit() : int(NdbUnitPt));
    LoadKeyword(m_bold, *m_style, StyleFontWeight);
    LoadKeyword(m_italic, *m_style, StyleFontStyle);
    LoadKeyword(m_smallCaps, *m_style, StyleFontVariant);
    LoadKeyword(m_capitalization, *m_style, StyleTextTransform);
    const int bits = m_style->GetInt(StyleTextDecoration, 0);
    m_none.SetCheck((bits & NdbDecorationNone) ? BST_CHECKED : BST_UNCHECKED);
    m_underline.SetCheck((bits & NdbDecorationUnderline) ? BST_CHECKED : BST_UNCHECKED);
    m_overline.SetCheck((bits & NdbDecorationOverline) ? BST_CHECKED : BST_UNCHECKED);
    m_strikethrough.SetCheck((bits & NdbDecorationLineThrough) ? BST_CHECKED : BST_UNCHECKED);
}

void CPageStyle1::AddFieldGroups()
{
    // A color of kind NdbColorNone removes the field rather than storing an empty color.
    AddFieldGroup([this] { return m_textColor.GetColor().ToText(); },
                  [this]
                  {
                      const CNdbColor color = m_textColor.GetColor();
                      if (color.GetKind() == NdbColorNone)
                          m_style->RemoveField(StyleColor);
                      else
                          m_style->SetField(StyleColor, CNdbFieldValue(color));
                  });
    AddFieldGroup([this] { return m_family.GetWindowText(); },
                  [this]
                  {
                      // An empty family would write a declaration without a value.
                      const QString family = m_family.GetWindowText();
                      if (family.isEmpty())
                          m_style->RemoveField(StyleFontFamily);
                      else
                          m_style->SetField(StyleFontFamily, CNdbFieldValue(family));
                  });
    // The '|' keeps the size text and the unit state apart in one string.
    AddFieldGroup([this] { return m_size.GetWindowText() + QLatin1Char('|') + ListState(m_sizeUnit); },
                  [this] { StoreSize(); });
    // Each combo box is paired with its style field and value type, so a single loop can register
    // all four keyword groups.
    const std::pair<CComboBox*, std::pair<int, int>> keywords[] = {
        {&m_bold, {StyleFontWeight, NdbValueFontWeight}},
        {&m_italic, {StyleFontStyle, NdbValueFontStyle}},
        {&m_smallCaps, {StyleFontVariant, NdbValueFontVariant}},
        {&m_capitalization, {StyleTextTransform, NdbValueTextTransform}},
    };
    for (const auto& keyword : keywords)
    {
        CComboBox* const list = keyword.first;
        const std::pair<int, int> field = keyword.second;
        // The list pointer and field pair are captured by value, so each group reads and stores
        // its own combo box.
        AddFieldGroup([list] { return ListState(*list); },
                      [this, list, field] { StoreKeyword(*list, *m_style, field.first, field.second); });
    }
    // When all boxes are cleared the field is removed, so the style never holds a decoration value
    // of 0.
    AddFieldGroup([this] { return QString::number(DecorationBits()); },
                  [this]
                  {
                      if (DecorationBits() == 0)
                          m_style->RemoveField(StyleTextDecoration);
                      else
                          m_style->SetField(StyleTextDecoration,
                                            CNdbFieldValue(NdbValueInt, DecorationBits()));
                  });
}

void CPageStyle1::StoreSize()
{
    const int unit = SelectedUnit(m_sizeUnit);
    // When SelectedUnit gives 0, the size in the style is left unchanged.
    if (unit == 0)
        return;
    const QString text = m_size.GetWindowText();
    // An empty size means that the style sets none.
    if (text.isEmpty())
    {
        m_style->RemoveField(StyleFontSize);
        return;
    }
    CNdbFieldValue loaded;
    // Example: a stored 10.5 pt shows as "10"; if the text is still "10", 10.5 is written back in
    // the selected unit, and if it is "12", 12.0 is written. toInt gives 0 for a bare "-".
    const bool keepFraction = text == m_loadedSize && m_style->GetField(StyleFontSize, loaded) &&
                              loaded.GetType() == NdbValueLength;
    m_style->SetField(StyleFontSize,
                      CNdbFieldValue(keepFraction ? loaded.GetFloat() : float(text.toInt()), unit));
}

int CPageStyle1::DecorationBits() const
{
    int bits = 0;
    if (m_none.GetCheck() == BST_CHECKED)
        bits |= NdbDecorationNone;
    if (m_underline.GetCheck() == BST_CHECKED)
        bits |= NdbDecorationUnderline;
    if (m_overline.GetCheck() == BST_CHECKED)
        bits |= NdbDecorationOverline;
    if (m_strikethrough.GetCheck() == BST_CHECKED)
        bits |= NdbDecorationLineThrough;
    return bits;
}

void CPageStyle1::EnableDecorations()
{
    // Checking None only disables the other three boxes; their checks stay, and DecorationBits
    // still counts them.
    const bool enabled = m_none.GetCheck() != BST_CHECKED;
    m_underline.EnableWindow(enabled);
    m_overline.EnableWindow(enabled);
    m_strikethrough.EnableWindow(enabled);
}

LRESULT CPageStyle1::OnSizeSelChange(WPARAM wParam, LPARAM lParam)
{
    const int entry = m_size.GetCurSel();
    // Copies the chosen entry into the edit text, so that the shared edit handler below filters
    // and previews the new value.
    if (entry >= 0)
        m_size.SetWindowText(m_size.GetLBText(entry));
    return OnSizeEditChange(wParam, lParam);
}

LRESULT CPageStyle1::OnSizeEditChange(WPARAM, LPARAM)
{
    const QString text = m_size.GetWindowText();
    const QString digits = SizeDigits(text);
    // The text is rewritten only when filtering removed something, which keeps the caret in place
    // during normal typing.
    if (digits != text)
    {
        m_size.SetWindowText(digits);
        m_size.SetEditSel(-1, -1);
    }
    // An empty size also moves the unit list to entry 0.
    if (digits.isEmpty())
        m_sizeUnit.SetCurSel(0);
    UpdatePreview();
    return 0;
}

LRESULT CPageStyle1::OnSizeUnitChange(WPARAM, LPARAM)
{
    // Choosing a unit while the size is empty fills in entry 1, which is 6 because entry 0 is
    // blank.
    if (m_sizeUnit.GetCurSel() >= 0 && m_size.GetWindowText().isEmpty())
        m_size.SetWindowText(m_size.GetLBText(1));
    UpdatePreview();
    return 0;
}

LRESULT CPageStyle1::OnNoDecoration(WPARAM, LPARAM)
{
    // Pulls the control states in before EnableDecorations reads the None check.
    UpdateData(true);
    EnableDecorations();
    UpdatePreview();
    return 0;
}

LRESULT CPageStyle1::OnChooseFamily(WPARAM, LPARAM)
{
    CDlgFontSelect dialog(this);
    // The dialog starts from the current family text; on cancel, the field and the preview are
    // left untouched.
    dialog.m_fontList = m_family.GetWindowText();
    if (dialog.DoModal() != IDOK)
        return 0;
    m_family.SetWindowText(dialog.m_fontList);
    UpdatePreview();
    return 0;
}

LRESULT CPageStyle1::OnColorChanged(WPARAM, LPARAM)
{
    UpdatePreview();
    return 0;
}
