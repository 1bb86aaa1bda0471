/*
 * Edits a copy of one stored image effect in a modal dialog and keeps the key the result is stored
 * under. The effect's root layers appear in a checkbox list, top layer first. A one-row effect
 * list shows the selected layer's drop shadow. Ticks set layer visibility or switch the shadow on
 * and off, and buttons add, delete, reorder and edit layers through their own dialogs. Nearly
 * every change ends in UpdatePreview, which copies the size, size-layer and background controls
 * into m_pipeline and renders it over the resource's picture. OK and Save to Library store the
 * effect in the project under its hash key; the library save also writes a project file and
 * thumbnails.
 */
#include "effects/DlgPipelineProperties.h"

#include "base/TextHelpers.h"
#include "dialogs/DialogContext.h"
#include "dialogs/ShowHelp.h"
#include "dialogs/StyleControls.h"
#include "effects/DlgGreEffectDropShadowProperties.h"
#include "effects/DlgGreLayerImageProperties.h"
#include "effects/DlgGreLayerTextProperties.h"
#include "effects/DlgSaveToLibrary.h"
#include "effects/EffectLibraryFiles.h"
#include "effects/GreDialogValues.h"
#include "effects/GreEffectCommands.h"
#include "effects/GrePreview.h"
#include "effects/ImageResources.h"
#include "gre/GreLayerImage.h"
#include "gre/GreLayerText.h"
#include "gre/GreProject.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/PipelineProperties.h"
#include "services/PipelineCatalogue.h"

#include <QApplication>

using namespace gre;

namespace
{
constexpr quint32 PipelineSourceLayerName = 12000;
constexpr quint32 LayerColumn = 12001;
constexpr quint32 EffectColumn = 12002;
constexpr quint32 DropShadowRow = 12003;
constexpr quint32 DeleteQuestion = 12004;
constexpr quint32 ErrorText = 12005;
constexpr quint32 NewTextName = 12006;
constexpr quint32 NewText = 12007;
constexpr quint32 NameMissingText = 12008;
constexpr quint32 SavedText = 12009;
constexpr quint32 SaveFailedText = 12010;
constexpr quint32 NameUnusableText = 12011;
constexpr quint32 DefaultCategory = 15610;
// Largest width or height the fixed-size edits accept; the smallest is 1.
constexpr int MaximumSize = 8192;

// The shadow that the "Drop Shadow" row stands for: the layer's last one.
CGreEffectDropShadow* DropShadowOf(const CGreLayerBase* layer)
{
    if (!layer)
        return nullptr;
    // Walks from the last effect backwards, so when a layer has several shadows the last one wins;
    // a layer with none gives null.
    for (int i = layer->GetEffectCount() - 1; i >= 0; --i)
    {
        if (auto* shadow = dynamic_cast<CGreEffectDropShadow*>(layer->GetEffect(i)))
            return shadow;
    }
    return nullptr;
}
} // namespace

const MessageMap* CDlgPipelineProperties::GetMessageMap() const
{
    // Colour, size-edit and size-layer changes all lead to a fresh render, and both list
    // notifications go through OnItemChanged and OnDoubleClick. Help comes from the button and
    // from the property-sheet notification alike.
    static const MessageMapEntry entries[] = {
        OnCommand(UM_GRE_APPLIED, &CDlgPipelineProperties::OnApplied),
        OnMessage(UM_COLORBOX_CHANGED, &CDlgPipelineProperties::OnPreviewChange),
        OnControl(EN_CHANGE, IDC_WIDTH, &CDlgPipelineProperties::OnPreviewChange),
        OnControl(EN_CHANGE, IDC_HEIGHT, &CDlgPipelineProperties::OnPreviewChange),
        OnControl(CBN_SELCHANGE, IDC_SIZE_LAYER, &CDlgPipelineProperties::OnPreviewChange),
        OnCommand(IDC_FIXED_SIZE, &CDlgPipelineProperties::OnSizeMode),
        OnCommand(IDC_LAYER_SIZE, &CDlgPipelineProperties::OnSizeMode),
        OnNotify(LVN_ITEMCHANGED, &CDlgPipelineProperties::OnItemChanged),
        OnNotify(NM_DBLCLK, &CDlgPipelineProperties::OnDoubleClick),
        OnCommand(IDC_ADD_TEXT, &CDlgPipelineProperties::OnAddText),
        OnCommand(IDC_ADD_IMAGE, &CDlgPipelineProperties::OnAddImage),
        OnCommand(IDC_PIPELINE_DELETE, &CDlgPipelineProperties::OnDelete),
        OnCommand(IDC_PIPELINE_MOVE_UP, &CDlgPipelineProperties::OnMoveUp),
        OnCommand(IDC_PIPELINE_MOVE_DOWN, &CDlgPipelineProperties::OnMoveDown),
        OnCommand(IDC_EDIT_LAYER, &CDlgPipelineProperties::OnEditLayer),
        OnCommand(IDC_EDIT_EFFECT, &CDlgPipelineProperties::OnEditEffect),
        OnCommand(IDC_SAVE_TO_LIBRARY, &CDlgPipelineProperties::OnSaveToLibrary),
        OnCommand(IDC_HELP, &CDlgPipelineProperties::OnHelp),
        OnNotify(PSN_HELP, &CDlgPipelineProperties::OnHelp),
    };
    // Messages not listed here fall through to the base dialog's map.
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgPipelineProperties::CDlgPipelineProperties(IDialogContext* context, const QString& pipelineId,
                                               const ndb::CNdbResource& resource, CWnd* parent)
    : CDialog(IDD_PIPELINE_PROPERTIES, parent), m_context(context), m_pipelineId(pipelineId),
      m_colorBox(CurrentPalette(context))
{
    // The resource's picture is the source image that every render draws the effect over.
    m_source.LoadFromBytes(resource.GetPayload());
}

CDlgPipelineProperties::~CDlgPipelineProperties()
{
    DestroyWindow();
}

ndb::CNdbNewsletter* CDlgPipelineProperties::GetCurrentNewsletter() const
{
    return m_context->GetCurrentNewsletter();
}

void CDlgPipelineProperties::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_LAYER_LIST, m_layerList);
    DDX_Control(dx, IDC_EFFECT_LIST, m_effectList);
    DDX_Control(dx, IDC_SIZE_LAYER, m_sizeLayerList);
    DDX_Control(dx, IDC_BACKGROUND_COLOR, m_colorFrame);
    DDX_Control(dx, IDC_WIDTH, m_widthEdit);
    DDX_Control(dx, IDC_HEIGHT, m_heightEdit);
    DDX_Radio(dx, IDC_FIXED_SIZE, m_sizeMode);
    DDX_Text(dx, IDC_WIDTH, m_width);
    DDX_Text(dx, IDC_HEIGHT, m_height);
}

void CDlgPipelineProperties::BuildStartingPipeline()
{
    // A new effect starts with one layer that shows the source picture, and the effect takes its
    // size from that layer.
    m_pipeline.GetRootGroup().AddLayer(MakeSourceLayer(PipelineSourceLayerName));
    m_pipeline.SetSizeMode(SizeModeLayer);
}

bool CDlgPipelineProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    // Without a newsletter there is no project to read the effect from or store it in, so the
    // dialog closes at once as cancelled.
    if (!newsletter)
    {
        EndDialog(IDCANCEL);
        return true;
    }
    // The dialog works on its own copy, so the stored effect itself is never changed here.
    if (const CGrePipeline* stored = newsletter->Project().GetPipeline(m_pipelineId))
        m_pipeline = *stored;
    else
        BuildStartingPipeline();
    // The preview is rendered once, by ApplySizeMode at the end.
    CreatePreviewOver(m_preview, *this, IDC_PREVIEW_FRAME);

    CRect client;
    m_layerList.GetClientRect(&client);
    m_layerList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    m_layerList.InsertColumn(0, LoadAppString(LayerColumn), LVCFMT_LEFT, client.Width());
    const auto& layers = m_pipeline.GetRootGroup().GetLayers();
    // Root layers are kept bottom-up, so walking them in reverse puts the top layer in row 0; for
    // example, layers A, B, C become rows C, B, A.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
    {
        InsertLayerRow(m_layerList.GetItemCount(), layer->get(), false);
        const int entry = AddSizeLayerEntry(layer->get());
        // The first entry is selected by default and replaced by the effect's size layer when one
        // matches, so the combo box has a choice whenever there are layers.
        if (m_sizeLayerList.GetCurSel() < 0 || layer->get() == m_pipeline.GetSizeLayer())
            m_sizeLayerList.SetCurSel(entry);
    }
    if (m_layerList.GetItemCount() > 0)
    {
        m_layerList.SetSelectionMark(0);
        m_layerList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    m_effectList.GetClientRect(&client);
    m_effectList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    m_effectList.InsertColumn(0, LoadAppString(EffectColumn), LVCFMT_LEFT, client.Width());
    // The effect list has a single row, the drop shadow, whose tick and edit button follow the
    // selected layer.
    m_effectList.InsertItem(0, LoadAppString(DropShadowRow));
    m_effectList.SetItemData(0, EffectKindDropShadow);
    m_effectList.SetSelectionMark(0);
    m_effectList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    for (CNumberEditCtrl* edit : {&m_widthEdit, &m_heightEdit})
        SetupNumberEdit(*edit, 1, MaximumSize);
    // Any mode other than fixed is shown as layer sizing.
    m_sizeMode = m_pipeline.GetSizeMode() != SizeModeFixed ? SizeModeLayer : SizeModeFixed;
    m_width = m_pipeline.GetSize().width();
    m_height = m_pipeline.GetSize().height();

    m_colorBox.CreateFromPlaceholder(&m_colorFrame, 0);
    const CGreColor background = m_pipeline.GetBackgroundColor();
    // A named colour is shown as a palette reference only while the palette still holds that key;
    // otherwise its RGB values are used.
    if (!background.GetName().isEmpty() && newsletter->Palette().FindColorByKey(background.GetName()))
        SetColorBoxColor(ndb::CNdbColor(background.GetName()), &m_colorBox);
    else
        SetColorBoxColor(ndb::CNdbColor(background.GetRed(), background.GetGreen(), background.GetBlue()),
                         &m_colorBox);

    UpdateData(false);
    // Set only now, so that notifications raised while the controls were being filled are ignored
    // by OnItemChanged and OnPreviewChange.
    m_opened = true;
    ShowLayerEffects(SelectedLayer());
    ApplySizeMode();
    return true;
}

void CDlgPipelineProperties::UpdatePreview()
{
    ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    if (!newsletter)
        return;
    UpdateData(true);
    // The controls are read first and then copied into m_pipeline, so the rendered picture and
    // anything stored later match what the dialog shows.
    m_pipeline.SetSizeMode(m_sizeMode != 0 ? SizeModeLayer : SizeModeFixed);
    m_pipeline.SetSize(QSize(m_width, m_height));
    const int sizeLayer = m_sizeLayerList.GetCurSel();
    // Each combo entry carries its layer pointer as item data; with nothing selected, the size
    // layer stays as it was.
    if (sizeLayer >= 0)
        m_pipeline.SetSizeLayer(reinterpret_cast<CGreLayerBase*>(m_sizeLayerList.GetItemData(sizeLayer)));
    m_pipeline.SetBackgroundColor(GreDialogValues::StoredColor(m_colorBox.GetColor(), newsletter->Palette()));
    m_pipeline.Render(&newsletter->Project().GetImages(), m_source, m_preview.m_image);
    // The render can run before the preview window exists; in that case only the image is updated.
    if (m_preview.GetSafeHwnd())
    {
        m_preview.UpdateScrollBars();
        m_preview.Invalidate();
    }
}

void CDlgPipelineProperties::ApplySizeMode()
{
    // The radio is read first so the enabled state follows the click, and the values are written
    // back afterwards to keep the edits and the members in step.
    UpdateData(true);
    const bool fixed = m_sizeMode == SizeModeFixed;
    for (const int id : {IDC_PIPELINE_WIDTH_LABEL, IDC_PIPELINE_HEIGHT_LABEL, IDC_WIDTH, IDC_HEIGHT})
        DlgItem(id).EnableWindow(fixed);
    // Fixed size uses the width and height edits, while layer size uses the size-layer list, so
    // only one of the two groups is enabled at a time.
    m_sizeLayerList.EnableWindow(!fixed);
    UpdateData(false);
    UpdatePreview();
    // A picture larger than the preview shows whole rather than its top-left corner; one that
    // fits shows at its own size.
    m_preview.ZoomToFit();
}

gre::CGreLayerBase* CDlgPipelineProperties::SelectedLayer() const
{
    const int row = SelectedRow();
    // Rows store their layer pointer as item data; when no row is selected the result is null.
    return row < 0 ? nullptr : reinterpret_cast<CGreLayerBase*>(m_layerList.GetItemData(row));
}

int CDlgPipelineProperties::SelectedRow() const
{
    return m_layerList.GetNextItem(-1, LVNI_SELECTED);
}

void CDlgPipelineProperties::SetShadowCheck(bool checked)
{
    // The flag makes OnItemChanged ignore the notification this tick raises, so showing a state
    // never toggles the shadow.
    m_settingChecks = true;
    m_effectList.SetCheck(0, checked);
    m_settingChecks = false;
}

// Shows the layer's state only: nothing is switched on or off by it.
void CDlgPipelineProperties::ShowLayerEffects(CGreLayerBase* layer)
{
    m_lastShownLayer = layer;
    const CGreEffectDropShadow* shadow = DropShadowOf(layer);
    // A layer without a shadow shows an unticked row and a disabled edit button.
    const bool on = shadow && shadow->IsEnabled();
    SetShadowCheck(on);
    if (layer)
    {
        m_effectList.SetSelectionMark(0);
        m_effectList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Editing is offered only for an enabled shadow; a disabled one has to be switched on through
    // its tick first.
    DlgItem(IDC_EDIT_EFFECT).EnableWindow(on);
}

void CDlgPipelineProperties::InsertLayerRow(int row, CGreLayerBase* layer, bool select)
{
    // Guarded so that inserting and ticking the row does not reach LayerCheckChanged.
    m_settingChecks = true;
    // InsertItem answers the row it actually used, and that answer is the one used below.
    row = m_layerList.InsertItem(row, layer->GetName());
    m_layerList.SetItemData(row, UINT_PTR(layer));
    m_layerList.SetCheck(row, layer->IsVisible());
    m_settingChecks = false;
    if (select)
    {
        m_layerList.SetSelectionMark(row);
        m_layerList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

LRESULT CDlgPipelineProperties::OnItemChanged(WPARAM, LPARAM lParam)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
    // Ignored while the dialog is being filled and while the code itself is setting ticks or rows.
    if (!m_opened || m_settingChecks)
        return 0;
    // Only state changes on a real item count as possible tick changes; list-wide notifications
    // carry item -1.
    const bool checkChanged = (change->uChanged & LVIF_STATE) && change->iItem >= 0;
    if (change->hdr.idFrom == IDC_LAYER_LIST)
    {
        // A state change goes to LayerCheckChanged, which acts only when the tick differs from the
        // layer's visibility. Otherwise the shadow row is refreshed, but only when a different
        // layer is now selected.
        if (checkChanged)
            LayerCheckChanged(change->iItem);
        else if (SelectedLayer() != m_lastShownLayer)
            ShowLayerEffects(SelectedLayer());
    }
    else if (change->hdr.idFrom == IDC_EFFECT_LIST && checkChanged)
        ShadowCheckChanged();
    return 0;
}

void CDlgPipelineProperties::LayerCheckChanged(int row)
{
    auto* layer = reinterpret_cast<CGreLayerBase*>(m_layerList.GetItemData(row));
    // This also covers rows whose item data was cleared before deletion.
    if (!layer || layer->IsVisible() == m_layerList.GetCheck(row))
        return;
    layer->SetVisible(m_layerList.GetCheck(row));
    UpdatePreview();
}

void CDlgPipelineProperties::ShadowCheckChanged()
{
    CGreLayerBase* layer = SelectedLayer();
    if (!layer)
        return;
    const bool checked = m_effectList.GetCheck(0);
    // When a shadow is already present, the tick only switches it on or off, and the edit button
    // follows.
    if (CGreEffectDropShadow* shadow = DropShadowOf(layer))
    {
        if (shadow->IsEnabled() == checked)
            return;
        shadow->SetEnabled(checked);
        DlgItem(IDC_EDIT_EFFECT).EnableWindow(checked);
        UpdatePreview();
        return;
    }
    // Unticking a layer that has no shadow changes nothing in the effect.
    if (!checked)
    {
        UpdatePreview();
        return;
    }
    // Ticking a layer without a shadow creates one, shows it at once and opens its dialog. The
    // layer owns the shadow from AddEffect on, and the dialog and RemoveEffect both use the raw
    // pointer.
    auto created = std::make_unique<CGreEffectDropShadow>();
    CGreEffectDropShadow* shadow = created.get();
    layer->AddEffect(std::move(created));
    UpdatePreview();
    CDlgGreEffectDropShadowProperties dialog(GetCurrentNewsletter(), shadow, this);
    if (dialog.DoModal() == IDOK)
        DlgItem(IDC_EDIT_EFFECT).EnableWindow(true);
    else
    {
        // Cancel undoes the creation: the tick is cleared without re-entering this method, and the
        // shadow leaves the layer.
        SetShadowCheck(false);
        layer->RemoveEffect(shadow);
    }
    UpdatePreview();
}

LRESULT CDlgPipelineProperties::OnApplied(WPARAM, LPARAM)
{
    // After a layer dialog applies its values, the selected row takes the layer's name, which may
    // have changed.
    const int row = SelectedRow();
    if (row >= 0)
        m_layerList.SetItemText(row, 0, SelectedLayer()->GetName());
    UpdatePreview();
    return 0;
}

LRESULT CDlgPipelineProperties::OnPreviewChange(WPARAM, LPARAM)
{
    // Changes that arrive during OnInitDialog come before m_opened is set and are skipped.
    if (m_opened)
        UpdatePreview();
    return 0;
}

LRESULT CDlgPipelineProperties::OnSizeMode(WPARAM, LPARAM)
{
    ApplySizeMode();
    return 0;
}

LRESULT CDlgPipelineProperties::OnDoubleClick(WPARAM, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Double-clicking a list does the same as its edit button.
    if (header->idFrom == IDC_LAYER_LIST)
        return OnEditLayer(0, 0);
    if (header->idFrom == IDC_EFFECT_LIST)
        return OnEditEffect(0, 0);
    return 0;
}

// The new layer is drawn on top: last child, first row, selected and ticked.
void CDlgPipelineProperties::AddNewLayer(std::unique_ptr<CGreLayerBase> created)
{
    CGreLayerBase* layer = created.get();
    // AddLayer appends, so the new layer draws on top, and row 0 is where the top layer is listed.
    m_pipeline.GetRootGroup().AddLayer(std::move(created));
    InsertLayerRow(0, layer, true);
    AddSizeLayerEntry(layer);
    UpdatePreview();
}

int CDlgPipelineProperties::AddSizeLayerEntry(CGreLayerBase* layer)
{
    // Entries carry the layer pointer, so the size layer is found by identity rather than by name.
    const int entry = m_sizeLayerList.AddString(layer->GetName());
    m_sizeLayerList.SetItemData(entry, UINT_PTR(layer));
    return entry;
}

void CDlgPipelineProperties::RemoveSizeLayerEntry(const CGreLayerBase* layer)
{
    // Entries are matched by pointer, so layers that share a name are still told apart.
    for (int i = 0; i < m_sizeLayerList.GetCount(); ++i)
    {
        if (m_sizeLayerList.GetItemData(i) == UINT_PTR(layer))
            m_sizeLayerList.DeleteString(i);
    }
}

LRESULT CDlgPipelineProperties::OnAddText(WPARAM, LPARAM)
{
    // A new text layer starts with a sample name and text, in opaque black, smoothed, at size 22.
    auto created = std::make_unique<CGreLayerText>();
    created->SetName(LoadAppString(NewTextName));
    created->SetText(LoadAppString(NewText));
    created->SetFontName(QStringLiteral("Verdana"));
    created->SetSize(22);
    created->SetColor(CGreColor(0, 0, 0, 0xFF));
    created->SetSmoothing(true);
    CGreLayerText* layer = created.get();
    // The layer is added before its dialog opens, so the preview shows it while it is being
    // edited.
    AddNewLayer(std::move(created));
    CDlgGreLayerTextProperties dialog(GetCurrentNewsletter(), layer, this);
    if (dialog.DoModal() != IDOK)
    {
        // On Cancel the row and the size entry are removed first, while the pointer they hold
        // still names a layer of the group, and then the layer itself.
        for (int row = 0; row < m_layerList.GetItemCount(); ++row)
        {
            if (m_layerList.GetItemData(row) == UINT_PTR(layer))
                m_layerList.DeleteItem(row);
        }
        RemoveSizeLayerEntry(layer);
        m_pipeline.GetRootGroup().RemoveLayer(layer);
    }
    UpdatePreview();
    return 0;
}

LRESULT CDlgPipelineProperties::OnAddImage(WPARAM, LPARAM)
{
    std::unique_ptr<ndb::CNdbResource> resource;
    // Cancel and a failed load both end here silently; only a success that yields no resource
    // reports an error.
    if (ChooseImageFile(QString(), resource, this) != ImageResourceDone)
        return 0;
    if (!resource)
    {
        AfxMessageBox(LoadAppString(ErrorText), MB_OK | MB_ICONERROR);
        return 0;
    }
    // The resource id names the picture both in the project's image table and in the layer, which
    // draws that picture instead of the source picture.
    const QString id = resource->GetString(ndb::ResourceId);
    auto created = std::make_unique<CGreLayerImage>();
    created->SetName(resource->GetString(ndb::ResourceFileName));
    created->SetUseSource(false);
    created->SetImageId(id);
    auto image = std::make_unique<CGreImage>();
    image->LoadFromBytes(resource->GetPayload());
    {
        // The write lock is held only while the image enters the project; the scope releases it
        // before the layer is added.
        const auto lock = m_context->WriteDocument();
        GetCurrentNewsletter()->Project().SetImage(id, std::move(image));
    }
    AddNewLayer(std::move(created));
    return 0;
}

LRESULT CDlgPipelineProperties::OnDelete(WPARAM, LPARAM)
{
    const int row = SelectedRow();
    CGreLayerBase* layer = SelectedLayer();
    if (!layer)
        return 0;
    const QString question = FormatResourceText(LoadAppString(DeleteQuestion), {layer->GetName()});
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    CGreLayerGroup& root = m_pipeline.GetRootGroup();
    // If the deleted layer sizes the effect, the first other root layer takes over that role; with
    // no other layer, the setting is left unchanged.
    if (layer == m_pipeline.GetSizeLayer())
    {
        for (const auto& other : root.GetLayers())
        {
            if (other.get() != layer)
            {
                m_pipeline.SetSizeLayer(other.get());
                break;
            }
        }
    }
    // If removal fails, the lists stay as they were and the error is shown.
    if (!root.RemoveLayer(layer))
    {
        AfxMessageBox(LoadAppString(ErrorText), MB_OK);
        return 0;
    }
    // Clearing the item data first means any notification raised by DeleteItem finds no layer, so
    // LayerCheckChanged returns early.
    m_layerList.SetItemData(row, 0);
    m_layerList.DeleteItem(row);
    RemoveSizeLayerEntry(layer);
    // The size layer may have moved on: the list shows the one the effect uses now.
    for (int i = 0; i < m_sizeLayerList.GetCount(); ++i)
    {
        if (m_sizeLayerList.GetItemData(i) == UINT_PTR(m_pipeline.GetSizeLayer()))
            m_sizeLayerList.SetCurSel(i);
    }
    UpdatePreview();
    return 0;
}

void CDlgPipelineProperties::MoveSelectedLayer(int step)
{
    const int row = SelectedRow();
    CGreLayerBase* layer = SelectedLayer();
    // A move past the first or last row does nothing; for example, with 3 rows, row 2 stepping +1
    // reaches 3 and stops.
    if (!layer || row + step < 0 || row + step >= m_layerList.GetItemCount())
        return;
    // Notifications from the deletion are suppressed; the reinsert guards its own.
    m_settingChecks = true;
    m_layerList.DeleteItem(row);
    m_settingChecks = false;
    InsertLayerRow(row + step, layer, true);
    // Rows run from the top layer down: a step up the list is a step up the drawing order.
    if (step < 0)
        m_pipeline.GetRootGroup().MoveLayerUp(layer);
    else
        m_pipeline.GetRootGroup().MoveLayerDown(layer);
    UpdatePreview();
}

LRESULT CDlgPipelineProperties::OnMoveUp(WPARAM, LPARAM)
{
    MoveSelectedLayer(-1);
    return 0;
}

LRESULT CDlgPipelineProperties::OnMoveDown(WPARAM, LPARAM)
{
    MoveSelectedLayer(1);
    return 0;
}

LRESULT CDlgPipelineProperties::OnEditLayer(WPARAM, LPARAM)
{
    const int row = SelectedRow();
    CGreLayerBase* layer = SelectedLayer();
    if (!layer)
        return 0;
    ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    bool confirmed = true;
    // Image and text layers are edited in their own dialogs on the live layer, so the preview can
    // follow the edits, and a copy taken first is restored on Cancel. Other layer kinds open no
    // dialog and count as confirmed.
    if (auto* image = dynamic_cast<CGreLayerImage*>(layer))
    {
        const CGreLayerImage copy(*image);
        CDlgGreLayerImageProperties dialog(image, &newsletter->Project().GetImages(), &m_source, this);
        // Gives the image dialog a way to take the document's write lock.
        dialog.m_writeDocument = [this] { return m_context->WriteDocument(); };
        confirmed = dialog.DoModal() == IDOK;
        if (!confirmed)
            *image = copy;
    }
    else if (auto* text = dynamic_cast<CGreLayerText*>(layer))
    {
        const CGreLayerText copy(*text);
        CDlgGreLayerTextProperties dialog(newsletter, text, this);
        confirmed = dialog.DoModal() == IDOK;
        if (!confirmed)
            *text = copy;
    }
    // Only a confirmed edit refreshes the row's name and tick, and the tick is guarded so it does
    // not feed back into LayerCheckChanged.
    if (confirmed)
    {
        m_layerList.SetItemText(row, 0, layer->GetName());
        m_settingChecks = true;
        m_layerList.SetCheck(row, layer->IsVisible());
        m_settingChecks = false;
    }
    UpdatePreview();
    return 0;
}

// The shadow keeps its enabled flag while it is edited; Cancel gives back all its values.
LRESULT CDlgPipelineProperties::OnEditEffect(WPARAM, LPARAM)
{
    CGreLayerBase* layer = SelectedLayer();
    // Needs both a selected layer and a selected shadow row.
    if (!layer || m_effectList.GetSelectionMark() < 0)
        return 0;
    CGreEffectDropShadow* shadow = DropShadowOf(layer);
    // A layer without a shadow has nothing to edit here; ticking its row creates one.
    if (!shadow)
        return 0;
    const CGreEffectDropShadow copy(*shadow);
    CDlgGreEffectDropShadowProperties dialog(GetCurrentNewsletter(), shadow, this);
    if (dialog.DoModal() != IDOK)
    {
        *shadow = copy;
        // The restored enabled flag is shown again, in case the dialog's values had changed it.
        SetShadowCheck(shadow->IsEnabled());
    }
    UpdatePreview();
    return 0;
}

QString CDlgPipelineProperties::StorePipeline()
{
    // The key comes from the effect's contents, so equal effects share one key, and an entry
    // already stored under it is reused, not overwritten.
    const QString key = m_pipeline.GetHashKey();
    ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    // Without a newsletter the key is still returned, but nothing is stored.
    if (newsletter && !newsletter->Project().GetPipeline(key))
    {
        const auto lock = m_context->WriteDocument();
        // The project gets a clone, so m_pipeline remains the dialog's own.
        newsletter->Project().SetPipeline(key, m_pipeline.Clone());
    }
    return key;
}

void CDlgPipelineProperties::OnOK()
{
    // The controls' last values enter m_pipeline before its key is taken.
    UpdatePreview();
    m_resultKey = StorePipeline();
    EndDialog(IDOK);
}

// The name becomes a file name inside the library folder: one that would lead elsewhere brings
// the dialog back, and success is reported only once the project file and its thumbnail exist.
LRESULT CDlgPipelineProperties::OnSaveToLibrary(WPARAM, LPARAM)
{
    using namespace EffectLibraryFiles;
    ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    if (!newsletter)
        return 0;
    CDlgSaveToLibrary dialog(this);
    QString baseName;
    for (;;)
    {
        // Cancelling in any round ends without saving.
        if (dialog.DoModal() != IDOK)
            return 0;
        // An empty category falls back to the default one.
        if (dialog.m_category.isEmpty())
            dialog.m_category = LoadAppString(DefaultCategory);
        // A missing name, or one that BaseName cannot turn into a usable file name, shows a
        // message and reopens the dialog with the user's input kept.
        baseName = BaseName(dialog.m_name);
        if (dialog.m_name.isEmpty())
            AfxMessageBox(LoadAppString(NameMissingText), MB_OK);
        else if (!IsUsableBaseName(baseName))
            AfxMessageBox(LoadAppString(NameUnusableText), MB_OK);
        else
            break;
    }
    UpdatePreview();
    // The effect is stored in the newsletter first, so that CopyPipelineTo can copy it by key into
    // an empty library project.
    const QString key = StorePipeline();
    CGreProject library;
    newsletter->Project().CopyPipelineTo(library, key);
    CGrePipeline* saved = library.GetPipeline(key);
    // Name and category are set on the library copy only.
    saved->SetName(dialog.m_name);
    saved->SetCategory(dialog.m_category);
    const QString folder = GetCustomPipelineFolder();
    bool written = library.SaveToFile(ProjectPath(folder, baseName), QString());
    if (written)
    {
        const CGreImage thumbnail = MakeThumbnail(*saved, &library.GetImages(), m_source);
        // Because of the &&, the first failed thumbnail stops any further writes, and a failed
        // project file skips the thumbnails altogether.
        for (const QString& path : ThumbnailPaths(folder, baseName))
            written = written && thumbnail.SaveToFile(path, QStringLiteral("image/png"));
    }
    if (!written)
        AfxMessageBox(FormatResourceText(LoadAppString(SaveFailedText), {dialog.m_category, dialog.m_name}),
                      MB_OK);
    else
        AfxMessageBox(FormatResourceText(LoadAppString(SavedText), {dialog.m_category, dialog.m_name}),
                      MB_OK | MB_ICONINFORMATION);
    return 0;
}

LRESULT CDlgPipelineProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PIPELINE_PROPERTIES);
    return 0;
}
