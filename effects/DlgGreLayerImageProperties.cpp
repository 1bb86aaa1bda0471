/*
 * Dialog that edits an image layer live and previews the picture the layer shows. The shared layer
 * controls (name, margins, rotation, opacity, blending, placement) go through m_fields, which
 * takes its values from the m_stored copy and keeps its own loaded reading via MarkLoaded. The
 * dialog itself handles the choice between the source image and the layer's own picture. Browse
 * reads a file, keys it by its MD5 digest in the shared image map and points the layer at that id.
 * Changes are written into the layer and announced with NotifyApplied; OK applies once more
 * without notifying.
 */
#include "effects/DlgGreLayerImageProperties.h"

#include "base/AppSettings.h"
#include "base/Md5Digest.h"
#include "dialogs/ShowHelp.h"
#include "effects/GreDialogValues.h"
#include "effects/GreEffectCommands.h"
#include "effects/GrePreview.h"
#include "effects/ImageResources.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/PropertyPage.h"
#include "res/dialogs/GreLayerImageProperties.h"

#include <QFile>
#include <QFileInfo>

using namespace GreDialogValues;

namespace
{
// Passed to ImageFileFilter to build the Browse dialog's file-type filter.
constexpr quint32 LayerImageFilesText = 10600;
// Settings key for the folder Browse opens in, rewritten after each accepted file dialog.
const QString LayerImageFolderSetting = QStringLiteral("SavePath_GreImage");

// The bytes of a regular file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    // Directories and missing paths also give an empty result, which OnBrowse treats as nothing
    // chosen.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
} // namespace

const MessageMap* CDlgGreLayerImageProperties::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnControl(EN_CHANGE, IDC_LAYER_NAME, &CDlgGreLayerImageProperties::OnChange),
        OnControl(EN_CHANGE, LayerMarginIds[0], &CDlgGreLayerImageProperties::OnChange),
        OnControl(EN_CHANGE, LayerMarginIds[1], &CDlgGreLayerImageProperties::OnChange),
        OnControl(EN_CHANGE, LayerMarginIds[2], &CDlgGreLayerImageProperties::OnChange),
        OnControl(EN_CHANGE, LayerMarginIds[3], &CDlgGreLayerImageProperties::OnChange),
        OnControl(EN_CHANGE, IDC_ROTATION, &CDlgGreLayerImageProperties::OnChange),
        OnControl(EN_CHANGE, IDC_OPACITY, &CDlgGreLayerImageProperties::OnChange),
        OnControl(CBN_SELCHANGE, IDC_BLENDING, &CDlgGreLayerImageProperties::OnChange),
        OnControl(CBN_SELCHANGE, IDC_PLACEMENT, &CDlgGreLayerImageProperties::OnChange),
        OnCommand(IDC_USE_SOURCE, &CDlgGreLayerImageProperties::OnUseSource),
        OnCommand(IDC_BROWSE, &CDlgGreLayerImageProperties::OnBrowse),
        OnCommand(UM_GRE_APPLIED, &CDlgGreLayerImageProperties::OnApply),
        OnCommand(IDC_HELP, &CDlgGreLayerImageProperties::OnHelp),
        OnNotify(PSN_HELP, &CDlgGreLayerImageProperties::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgGreLayerImageProperties::CDlgGreLayerImageProperties(gre::CGreLayerImage* layer, gre::GreImageMap* images,
                                                         const gre::CGreImage* source, CWnd* parent)
    : CDialog(IDD_GRE_LAYER_IMAGE_PROPERTIES, parent), m_layer(layer), m_images(images), m_source(source),
      m_stored(*layer), m_fields(m_stored, PercentFromOpacity, OpacityFromPercent),
      m_useSource(layer->IsUseSource())
{
}

CDlgGreLayerImageProperties::~CDlgGreLayerImageProperties()
{
    DestroyWindow();
}

void CDlgGreLayerImageProperties::DoDataExchange(CDataExchange* dx)
{
    m_fields.Exchange(dx);
    DDX_Check(dx, IDC_USE_SOURCE, m_useSource);
}

bool CDlgGreLayerImageProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_fields.Setup();
    // The preview is created over the IDC_PREVIEW_FRAME placeholder before UseSourceClicked first
    // calls RefreshPreview, which does nothing while the preview has no window.
    CreatePreviewOver(m_preview, *this, IDC_PREVIEW_FRAME);
    UpdateData(false);
    // What the controls made of the values is what counts as untouched.
    UpdateData(true);
    m_fields.MarkLoaded();
    m_loading = false;
    // Runs after m_loading is cleared: it sets the Browse button, sends one NotifyApplied and
    // fills the preview.
    UseSourceClicked();
    return true;
}

// The box chooses the source image; clearing it means the layer's own picture, which a layer
// without one gets only through "Browse...".
void CDlgGreLayerImageProperties::UseSourceClicked()
{
    UpdateData(true);
    DlgItem(IDC_BROWSE).EnableWindow(!m_useSource);
    // Ticking the box always switches the layer to the source. Unticking switches away only if the
    // layer already has an image id; otherwise the layer stays on the source until Browse gives it
    // one.
    if (m_useSource)
        m_layer->SetUseSource(true);
    else if (!m_layer->GetImageId().isEmpty())
        m_layer->SetUseSource(false);
    NotifyApplied(this);
    RefreshPreview();
}

void CDlgGreLayerImageProperties::RefreshPreview()
{
    // Shows the source image when the layer uses it, or else the layer's image looked up by id. An
    // id missing from the map leaves the preview as it was.
    const gre::CGreImage* shown = m_source;
    if (!m_layer->IsUseSource())
    {
        const auto found = m_images->find(m_layer->GetImageId());
        shown = found == m_images->end() ? nullptr : found->second.get();
    }
    if (!shown || !m_preview.GetSafeHwnd())
        return;
    m_preview.m_image = *shown;
    m_preview.UpdateScrollBars();
    m_preview.ZoomToFit();
}

void CDlgGreLayerImageProperties::Apply(bool notify)
{
    UpdateData(true);
    m_fields.WriteTo(*m_layer);
    // A layer without an image id stays on the source even when the box is clear.
    m_layer->SetUseSource(m_useSource || m_layer->GetImageId().isEmpty());
    if (notify)
        NotifyApplied(this);
}

LRESULT CDlgGreLayerImageProperties::OnChange(WPARAM, LPARAM)
{
    if (!m_loading)
        Apply(true);
    return 0;
}

LRESULT CDlgGreLayerImageProperties::OnUseSource(WPARAM, LPARAM)
{
    UseSourceClicked();
    return 0;
}

LRESULT CDlgGreLayerImageProperties::OnBrowse(WPARAM, LPARAM)
{
    CFileDialog dialog(true, QString(), GetSettingFolder(LayerImageFolderSetting),
                       OFN_EXPLORER | OFN_ENABLESIZING, ImageFileFilter(LayerImageFilesText), this);
    if (dialog.DoModal() != IDOK)
        return 0;
    const QString path = dialog.GetPathName();
    // Stores the folder with its trailing slash: "C:/pics/a.png" stores "C:/pics/". A path with no
    // '/' stores an empty string.
    WriteAppSettingString(HKEY_CURRENT_USER, LayerImageFolderSetting, path.left(path.lastIndexOf(u'/') + 1));
    const QByteArray bytes = ReadFileBytes(path);
    // An unreadable or empty file leaves the layer unchanged.
    if (bytes.isEmpty())
        return 0;
    // One picture per content: the same file chosen twice is stored once.
    const QString id = CMd5Digest(bytes.constData(), int(bytes.size())).GetDigest();
    // The map is written only for a new id. An image that fails to load returns before the map or
    // the layer is touched.
    if (!m_images->count(id))
    {
        auto image = std::make_unique<gre::CGreImage>();
        if (!image->LoadFromBytes(bytes))
            return 0;
        // A default-constructed lock owns nothing, so without m_writeDocument the insert runs
        // unlocked; with it, the lock is held until the end of this block.
        std::unique_lock<std::shared_mutex> lock;
        if (m_writeDocument)
            lock = m_writeDocument();
        (*m_images)[id] = std::move(image);
    }
    // The layer points at the file's id and away from the source, whether the picture was new or
    // already stored.
    m_layer->SetImageId(id);
    m_layer->SetUseSource(false);
    RefreshPreview();
    NotifyApplied(this);
    return 0;
}

LRESULT CDlgGreLayerImageProperties::OnApply(WPARAM, LPARAM)
{
    Apply(true);
    return 0;
}

void CDlgGreLayerImageProperties::OnOK()
{
    Apply(false);
    EndDialog(IDOK);
}

LRESULT CDlgGreLayerImageProperties::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_GRE_LAYER_IMAGE_PROPERTIES);
    return 0;
}
