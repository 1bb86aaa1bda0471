/*
 * Moves the fields that text and image layer dialogs share between a stored layer and the dialog's
 * controls. The constructor converts the stored values into what the controls show, such as
 * rounded degrees and percent through percentOf, and keeps a snapshot of them as loaded. Exchange
 * binds the controls and moves the values both ways, and WriteTo writes them back. Any field whose
 * shown value still equals its loaded one is written in its stored form, so rounding never alters
 * a value the user left alone.
 */
#include "effects/GreLayerFields.h"

#include "dialogs/StyleControls.h"
#include "effects/GreDialogValues.h"
#include "platform/ui/DataExchange.h"
#include "res/dialogs/GreLayerTextProperties.h"

using namespace GreDialogValues;

CGreLayerFields::CGreLayerFields(const gre::CGreLayerBase& stored, PercentOf percentOf, OpacityOf opacityOf)
    : m_stored(stored), m_opacityOf(opacityOf)
{
    m_shown.name = stored.GetName();
    m_shown.placement = stored.GetPlacement();
    m_shown.margins = stored.GetMargins();
    // For example, a stored rotation of 0.5 radians shows as 29 degrees; unless it is edited,
    // WriteTo writes back 0.5 rather than the radians of 29.
    m_shown.rotation = qRound(DegreesFromRadians(stored.GetRotation()));
    m_shown.opacity = percentOf(stored.GetOpacity());
    m_shown.blending = stored.GetBlending();
    m_loaded = m_shown;
}

void CGreLayerFields::Exchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PLACEMENT, m_placementList);
    DDX_Control(dx, IDC_BLENDING, m_blendingList);
    for (int i = 0; i < 4; ++i)
        DDX_Control(dx, LayerMarginIds[i], m_marginEdits[i]);
    DDX_Control(dx, IDC_ROTATION, m_rotationEdit);
    DDX_Control(dx, IDC_OPACITY, m_opacityEdit);
    DDX_Text(dx, IDC_LAYER_NAME, m_shown.name);
    // The four margins pass through a local array in left, top, right, bottom order, matching
    // LayerMarginIds, and are rebuilt into a QMargins on save.
    int margins[4] = {m_shown.margins.left(), m_shown.margins.top(), m_shown.margins.right(),
                      m_shown.margins.bottom()};
    for (int i = 0; i < 4; ++i)
        DDX_Text(dx, LayerMarginIds[i], margins[i]);
    DDX_Text(dx, IDC_ROTATION, m_shown.rotation);
    DDX_Text(dx, IDC_OPACITY, m_shown.opacity);
    // Loading stops here; on save, the margins and the list choices are copied back into m_shown.
    if (!dx->m_bSaveAndValidate)
        return;
    m_shown.margins = QMargins(margins[0], margins[1], margins[2], margins[3]);
    m_shown.placement = SelectedCode(m_placementList, m_shown.placement);
    m_shown.blending = SelectedCode(m_blendingList, m_shown.blending);
}

void CGreLayerFields::Setup()
{
    for (CNumberEditCtrl& edit : m_marginEdits)
        SetupNumberEdit(edit, -8192, 8192);
    SetupNumberEdit(m_rotationEdit, -360, 360);
    SetupNumberEdit(m_opacityEdit, 0, 100);
    FillPlacementList(m_placementList, m_stored.GetPlacement());
    FillBlendingList(m_blendingList, m_stored.GetBlending());
}

void CGreLayerFields::WriteTo(gre::CGreLayerBase& layer) const
{
    const Shown& s = m_shown;
    const Shown& l = m_loaded;
    layer.SetName(s.name == l.name ? m_stored.GetName() : s.name);
    layer.SetPlacement(s.placement == l.placement ? m_stored.GetPlacement() : s.placement);
    layer.SetMargins(s.margins == l.margins ? m_stored.GetMargins() : s.margins);
    layer.SetRotation(s.rotation == l.rotation ? m_stored.GetRotation()
                                               : RadiansFromDegrees(float(s.rotation)));
    layer.SetOpacity(s.opacity == l.opacity ? m_stored.GetOpacity() : m_opacityOf(s.opacity));
    layer.SetBlending(s.blending == l.blending ? m_stored.GetBlending() : s.blending);
}
