/*
 * Edits a style's background and borders through two helper blocks, and keeps a live preview. The
 * blocks bind their controls in DoDataExchange, start in OnInitDialog and each register as one
 * field group, so the base page stores them on every preview and on OK. The message map sends the
 * background and border controls to OnValueChanged, and commands go to the background block, then
 * the borders block, then the base page.
 */
#include "dialogs/PageStyle3.h"

#include "dialogs/DialogContext.h"
#include "ndb/NdbNewsletter.h"
#include "res/dialogs/PageStyle3.h"

using namespace ndb;

namespace
{
// These text ids are handed to the background block together with the length limits.
constexpr quint32 ImageWarningText = 13900;
constexpr quint32 ImageErrorText = 13901;
constexpr quint32 RemoveImageQuestionId = 13902;
constexpr BackgroundBlockSetup StyleBackground{ImageWarningText, ImageErrorText, RemoveImageQuestionId,
                                               LengthLimit, NumberEditLength};
} // namespace

const MessageMap* CPageStyle3::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(UM_COLORBOX_CHANGED, &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_BACKGROUND_POS_X, &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_BACKGROUND_POS_Y, &CPageStyle3::OnValueChanged),
        OnControl(BN_CLICKED, IDC_DEFAULT_BORDER, &CPageStyle3::OnValueChanged),
        OnControl(EN_CHANGE, BorderWidthIds[0], &CPageStyle3::OnValueChanged),
        OnControl(EN_CHANGE, BorderWidthIds[1], &CPageStyle3::OnValueChanged),
        OnControl(EN_CHANGE, BorderWidthIds[2], &CPageStyle3::OnValueChanged),
        OnControl(EN_CHANGE, BorderWidthIds[3], &CPageStyle3::OnValueChanged),
        OnControl(EN_CHANGE, IDC_BACKGROUND_POS_X_VALUE, &CPageStyle3::OnValueChanged),
        OnControl(EN_CHANGE, IDC_BACKGROUND_POS_Y_VALUE, &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_BACKGROUND_TILING, &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_BACKGROUND_POS_X_UNIT, &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_BACKGROUND_POS_Y_UNIT, &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, BorderStyleIds[0], &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, BorderStyleIds[1], &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, BorderStyleIds[2], &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, BorderStyleIds[3], &CPageStyle3::OnValueChanged),
        OnControl(CBN_SELCHANGE, IDC_BORDER_UNIT, &CPageStyle3::OnValueChanged),
    };
    static const MessageMap map{CPageStyleBase::GetMessageMap(), entries};
    return &map;
}

// The borders get CNdbColor(0, 0, 0) as their color argument, where PageHtmlBox3 passes a
// default-constructed color.
CPageStyle3::CPageStyle3(IDialogContext* context, CNdbStyle* style)
    : CPageStyleBase(IDD_PAGE_STYLE3, context, style), m_background(context, style, StyleBackground),
      m_borders(CurrentPalette(context), style, CNdbColor(0, 0, 0))
{
    // Lets the background block refresh the preview after it changes the style itself.
    m_background.onRecordChanged = [this] { UpdatePreview(); };
}

CPageStyle3::~CPageStyle3()
{
    DestroyWindow();
}

void CPageStyle3::DoDataExchange(CDataExchange* dx)
{
    m_background.BindControls(dx);
    m_borders.BindControls(dx);
}

bool CPageStyle3::OnInitDialog()
{
    CPageStyleBase::OnInitDialog();
    CreatePreview(IDC_STYLE3_PREVIEW);
    m_background.Start(this);
    // Border widths here may range from -LengthLimit to LengthLimit, while PageHtmlBox3 allows 0
    // to LengthLimit.
    m_borders.Start(this, -LengthLimit, LengthLimit, NumberEditLength);
    AddFieldGroup([this] { return m_background.State(); }, [this] { m_background.Store(); });
    AddFieldGroup([this] { return m_borders.State(); }, [this] { m_borders.Store(); });
    // FinishInit runs before UpdatePreview here, so the first preview already stores both groups
    // into the style.
    FinishInit();
    UpdatePreview();
    return true;
}

bool CPageStyle3::OnCmdMsg(UINT id, UINT code)
{
    return m_background.OnCommand(id, code) || m_borders.OnCommand(id, code) ||
           CPageStyleBase::OnCmdMsg(id, code);
}
