/*
 * Edits a style's mouse cursor and a free text of extra settings, with a live preview.
 * OnInitDialog loads both controls from the style and registers one field group for each. A cursor
 * selection or leaving the text edit triggers the base page's OnValueChanged, which stores the
 * groups and redraws the preview.
 */
#include "dialogs/PageStyle4.h"

#include "dialogs/StyleControls.h"
#include "ndb/NdbStyle.h"
#include "res/dialogs/PageStyle4.h"

using namespace ndb;

namespace
{
// "Default" is the cursor of code 1, which the style then leaves unset.
constexpr int DefaultCursor = 1;

// Each entry pairs a list text id with a cursor code; the list order differs from the code order,
// so only the codes matter when storing.
constexpr KeywordEntry Cursors[] = {
    {8400, 1}, {8401, 0}, {8402, 3}, {8403, 15}, {8404, 4},  {8405, 2},  {8406, 13}, {8407, 14}, {14000, 16},
    {8408, 8}, {8409, 6}, {8410, 5}, {8411, 9},  {8412, 11}, {8413, 10}, {8414, 12}, {8415, 7},
};
} // namespace

const MessageMap* CPageStyle4::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(CBN_SELCHANGE, IDC_CURSOR, &CPageStyle4::OnValueChanged),
        OnControl(EN_KILLFOCUS, IDC_CUSTOM_SETTINGS, &CPageStyle4::OnValueChanged),
    };
    static const MessageMap map{CPageStyleBase::GetMessageMap(), entries};
    return &map;
}

CPageStyle4::CPageStyle4(IDialogContext* context, CNdbStyle* style)
    : CPageStyleBase(IDD_PAGE_STYLE4, context, style)
{
}

CPageStyle4::~CPageStyle4()
{
    DestroyWindow();
}

void CPageStyle4::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_CURSOR, m_cursor);
    DDX_Control(dx, IDC_CUSTOM_SETTINGS, m_customSettings);
}

bool CPageStyle4::OnInitDialog()
{
    CPageStyleBase::OnInitDialog();
    CreatePreview(IDC_PREVIEW);
    FillKeywordList(m_cursor, Cursors);
    // A style without a cursor field selects code 1, the default entry.
    SelectCode(m_cursor, m_style->GetInt(StyleCursor, DefaultCursor));
    m_customSettings.SetWindowText(m_style->GetString(StyleFreeCss));
    AddFieldGroup([this] { return ListState(m_cursor); },
                  [this]
                  {
                      const int code = SelectedCode(m_cursor);
                      // With nothing selected, the style is left as it is.
                      if (code == NoEntry)
                          return;
                      if (code == DefaultCursor)
                          m_style->RemoveField(StyleCursor);
                      else
                          m_style->SetField(StyleCursor, CNdbFieldValue(NdbValueCursor, code));
                  });
    AddFieldGroup([this] { return m_customSettings.GetWindowText(); },
                  [this]
                  {
                      const QString text = m_customSettings.GetWindowText();
                      // Empty text removes the field instead of storing an empty declaration.
                      if (text.isEmpty())
                          m_style->RemoveField(StyleFreeCss);
                      else
                          m_style->SetField(StyleFreeCss, CNdbFieldValue(text));
                  });
    // FinishInit precedes UpdatePreview, so the first preview stores both groups.
    FinishInit();
    UpdatePreview();
    return true;
}
