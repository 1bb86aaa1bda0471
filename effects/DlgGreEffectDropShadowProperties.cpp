/*
 * Dialog that edits a drop-shadow effect live: each edit box change or colour pick is written
 * straight into the effect and announced with NotifyApplied. The constructor keeps a copy of the
 * effect as it was (m_stored). OnInitDialog fills the controls, reads them back and keeps that
 * reading as m_loaded. Apply compares each shown field with m_loaded and writes back the stored
 * value for any field that has not moved. OnChange does nothing until OnInitDialog clears
 * m_loading, and OK applies once more without notifying before closing.
 */
#include "effects/DlgGreEffectDropShadowProperties.h"

#include "dialogs/ShowHelp.h"
#include "effects/GreDialogValues.h"
#include "effects/GreEffectCommands.h"
#include "ndb/NdbNewsletter.h"
#include "res/dialogs/GreEffectDropShadowProperties.h"

using namespace GreDialogValues;

const MessageMap* CDlgGreEffectDropShadowProperties::GetMessageMap() const
{
    // Every edit box and the colour box lead to OnChange, so any change applies at once.
    // UM_GRE_APPLIED forces an apply from outside.
    static const MessageMapEntry entries[] = {
        OnControl(EN_CHANGE, IDC_DISTANCE, &CDlgGreEffectDropShadowProperties::OnChange),
        OnControl(EN_CHANGE, IDC_ANGLE, &CDlgGreEffectDropShadowProperties::OnChange),
        OnControl(EN_CHANGE, IDC_EFFECT_DROP_SHADOW_OPACITY, &CDlgGreEffectDropShadowProperties::OnChange),
        OnControl(EN_CHANGE, IDC_SPREAD, &CDlgGreEffectDropShadowProperties::OnChange),
        OnControl(EN_CHANGE, IDC_EFFECT_DROP_SHADOW_SIZE, &CDlgGreEffectDropShadowProperties::OnChange),
        OnMessage(UM_COLORBOX_CHANGED, &CDlgGreEffectDropShadowProperties::OnChange),
        OnCommand(UM_GRE_APPLIED, &CDlgGreEffectDropShadowProperties::OnApply),
        OnCommand(IDC_HELP, &CDlgGreEffectDropShadowProperties::OnHelp),
    };
    // Function-local statics are built on the first call only. The map chains to the base dialog's
    // map for messages not listed here.
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

// m_stored is taken from the effect before any edit and is the source for unchanged fields in
// Apply. The colour box is given the newsletter's palette, so newsletter is dereferenced here.
CDlgGreEffectDropShadowProperties::CDlgGreEffectDropShadowProperties(ndb::CNdbNewsletter* newsletter,
                                                                     gre::CGreEffectDropShadow* effect,
                                                                     CWnd* parent)
    : CDialog(IDD_GRE_EFFECT_DROP_SHADOW_PROPERTIES, parent), m_newsletter(newsletter), m_effect(effect),
      m_stored(*effect), m_colorBox(&newsletter->Palette())
{
}

CDlgGreEffectDropShadowProperties::~CDlgGreEffectDropShadowProperties()
{
    DestroyWindow();
}

void CDlgGreEffectDropShadowProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_DISTANCE, m_distanceEdit);
    DDX_Control(dx, IDC_ANGLE, m_angleEdit);
    DDX_Control(dx, IDC_EFFECT_DROP_SHADOW_OPACITY, m_opacityEdit);
    DDX_Control(dx, IDC_EFFECT_DROP_SHADOW_COLOR, m_colorFrame);
    // Distance, angle and opacity are exchanged as whole numbers. Spread and size go through
    // ExchangeFloatText as floats.
    DDX_Text(dx, IDC_DISTANCE, m_shown.distance);
    DDX_Text(dx, IDC_ANGLE, m_shown.angle);
    DDX_Text(dx, IDC_EFFECT_DROP_SHADOW_OPACITY, m_shown.opacity);
    ExchangeFloatText(dx, IDC_SPREAD, m_shown.spread);
    ExchangeFloatText(dx, IDC_EFFECT_DROP_SHADOW_SIZE, m_shown.size);
    // The colour is read only when saving and only once the box window exists. Before
    // CreateFromPlaceholder, m_shown.color keeps its previous value.
    if (dx->m_bSaveAndValidate && m_colorBox.GetSafeHwnd())
        m_shown.color = m_colorBox.GetColor();
}

bool CDlgGreEffectDropShadowProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Distance spins from -8192 to 8192 and angle from -360 to 360.
    const std::pair<CNumberEditCtrl*, int> ranges[] = {{&m_distanceEdit, 8192}, {&m_angleEdit, 360}};
    for (const auto& [edit, limit] : ranges)
    {
        edit->SetLimitText(4);
        edit->SetupSpin(-limit, limit);
    }
    m_opacityEdit.SetLimitText(4);
    m_opacityEdit.SetupSpin(0, 100);
    m_colorBox.CreateFromPlaceholder(&m_colorFrame, 0);
    SetColorBoxColor(SwatchColor(m_effect->GetColor()), &m_colorBox);
    // Distance and angle are rounded to whole units, the angle after conversion from radians.
    // Example: 0.5 radians is 28.65 degrees and shows as 29.
    m_shown = {qRound(m_effect->GetDistance()),
               qRound(DegreesFromRadians(m_effect->GetAngle())),
               PercentFromOpacity(m_effect->GetOpacity()),
               m_effect->GetSpread(),
               m_effect->GetSize(),
               m_colorBox.GetColor()};
    UpdateData(false);
    // What the controls made of the values is what counts as untouched.
    UpdateData(true);
    m_loaded = m_shown;
    m_loading = false;
    return true;
}

// Only what differs from what the dialog showed is converted back; the rest keeps the stored
// value, so that rounding in the shown form never creeps into the effect.
void CDlgGreEffectDropShadowProperties::Apply(bool notify)
{
    UpdateData(true);
    // Example: a stored angle of 0.5 radians shows as 29. While the box still reads 29, 0.5 is
    // written back instead of 29 degrees converted, about 0.506.
    m_effect->SetDistance(m_shown.distance == m_loaded.distance ? m_stored.GetDistance()
                                                                : float(m_shown.distance));
    m_effect->SetAngle(m_shown.angle == m_loaded.angle ? m_stored.GetAngle()
                                                       : RadiansFromDegrees(float(m_shown.angle)));
    m_effect->SetOpacity(m_shown.opacity == m_loaded.opacity ? m_stored.GetOpacity()
                                                             : OpacityFromPercent(m_shown.opacity));
    m_effect->SetSpread(m_shown.spread == m_loaded.spread ? m_stored.GetSpread() : m_shown.spread);
    m_effect->SetSize(m_shown.size == m_loaded.size ? m_stored.GetSize() : m_shown.size);
    // The colour is compared in its shown form. A changed colour is mapped back through
    // StoredColor against the newsletter's palette.
    m_effect->SetColor(m_shown.color == m_loaded.color ? m_stored.GetColor()
                                                       : StoredColor(m_shown.color, m_newsletter->Palette()));
    if (notify)
        NotifyApplied(this);
}

LRESULT CDlgGreEffectDropShadowProperties::OnChange(WPARAM, LPARAM)
{
    // Without this guard, the EN_CHANGE sent while OnInitDialog fills the boxes would write
    // half-loaded values into the effect.
    if (!m_loading)
        Apply(true);
    return 0;
}

LRESULT CDlgGreEffectDropShadowProperties::OnApply(WPARAM, LPARAM)
{
    Apply(true);
    return 0;
}

void CDlgGreEffectDropShadowProperties::OnOK()
{
    // No notification here, since every change was already applied and announced live.
    Apply(false);
    EndDialog(IDOK);
}

LRESULT CDlgGreEffectDropShadowProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_GRE_EFFECT_DROP_SHADOW_PROPERTIES);
    return 0;
}
