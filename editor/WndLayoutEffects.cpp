// The image effects of the layout editor: an effect from the library, the effect's texts, its
// removal and its properties. A changed effect is stored under its own new key and the image
// pointed at that key; the stored pipelines themselves never change.
#include "editor/WndLayout.h"

#include "controls/DlgBackgroundWait.h"
#include "editor/ElementMetadata.h"
#include "editor/ElementReaders.h"
#include "editor/LayoutContext.h"
#include "effects/DlgPipelineLibrary.h"
#include "effects/DlgPipelineProperties.h"
#include "effects/ImageEffectText.h"
#include "effects/ImageResources.h"
#include "gre/GreProject.h"
#include "ndb/NdbImageResource.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/HtmlDocument.h"
#include "platform/ui/UndoUnitScope.h"
#include "platform/ui/WinApp.h"
#include "services/ConceptTemplateFile.h"
#include "services/EffectLibraryFile.h"
#include "services/PipelineCatalogue.h"

#include <QUrl>

using namespace ndb;

namespace
{
// Ids of application strings loaded with LoadAppString.
constexpr quint32 RemoveEffectQuestion = 15000;
constexpr quint32 LoadingGalleryText = 40306;
constexpr quint32 DownloadingEffectText = 40307;
constexpr quint32 FetchingPictureText = 40315;
constexpr quint32 PictureNotFetchedText = 40316;

// An address the page loads from another server or from disk, not from the local server that
// draws effects.
bool IsOutsideAddress(const QString& address)
{
    // A protocol-relative address such as "//host/a.png", or one with a scheme, counts as outside;
    // a relative "img/a.png" does not.
    return address.startsWith(QLatin1String("//")) || !QUrl(address).isRelative();
}
} // namespace

// Sets pipelineId from the src even when no resource is found. The resource is looked up by the
// key in the image's name metadata.
const CNdbResource* CWndLayout::FindImageResource(const std::optional<CHtmlElement>& image,
                                                  QString& pipelineId) const
{
    CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!image || !newsletter || image->GetTagName().isEmpty())
        return nullptr;
    pipelineId = PipelineIdOf(Attribute(*image, QStringLiteral("src")));
    return newsletter->Layout().FindResourceById(GetNameMetadata(*image, ResourceKey));
}

// Empty for a missing image, a missing newsletter, or a page-local picture without a stored
// resource. An outside picture without a resource is returned with its address, to be fetched
// later.
std::optional<CWndLayout::EffectPicture>
CWndLayout::FindEffectPicture(const std::optional<CHtmlElement>& image) const
{
    CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!image || !newsletter || image->GetTagName().isEmpty())
        return std::nullopt;
    const QString source = Attribute(*image, QStringLiteral("src"));
    EffectPicture picture{{}, {}, PipelineIdOf(source)};
    const CNdbResource* resource =
        newsletter->Layout().FindResourceById(GetNameMetadata(*image, ResourceKey));
    // An imported page's picture may be held under the address its server gave it.
    const QString address =
        resource ? resource->GetString(ResourcePath) : source.left(source.indexOf(QLatin1String("?pid=")));
    if (resource)
        picture.resourceId = resource->GetString(ResourceId);
    if (IsOutsideAddress(address))
        picture.outsideAddress = address;
    else if (!resource)
        return std::nullopt;
    return picture;
}

// Returns true at once when there is nothing to fetch. After a successful fetch, the outside
// address is cleared, so a second call does nothing.
bool CWndLayout::TakePictureIn(EffectPicture& picture)
{
    if (picture.outsideAddress.isEmpty())
        return true;
    const std::optional<std::shared_ptr<const CNdbResource>> fetched =
        CDlgBackgroundWait::RunFor<std::shared_ptr<const CNdbResource>>(
            this, LoadAppString(FetchingPictureText),
            [address = picture.outsideAddress]() -> std::shared_ptr<const CNdbResource>
            { return FetchImageResource(address, QString()); });
    // An aborted wait returns false silently. A fetch that ran but gave no resource shows a
    // message instead.
    if (!fetched)
        return false;
    if (!*fetched)
    {
        AfxMessageBox(LoadAppString(PictureNotFetchedText).arg(picture.outsideAddress), MB_ICONEXCLAMATION);
        return false;
    }
    // The fetched copy is added under the write lock, and the picture then points at the new
    // resource's id.
    const auto lock = m_context->WriteDocument();
    const CNdbResource* added =
        CurrentNewsletter()->Layout().AddResource(std::make_unique<CNdbResource>(**fetched));
    picture.resourceId = added->GetString(ResourceId);
    picture.outsideAddress.clear();
    return true;
}

void CWndLayout::PointImageAtEffect(CHtmlElement& image, const EffectPicture& picture,
                                    const QString& pipelineId, const QString& undoTitle)
{
    std::unique_ptr<CHtmlDocument> document;
    CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!newsletter || !m_browser.GetDHtmlDocument(document))
        return;
    // The undo scope opens before the lookup. The metadata key is only rewritten when it differs,
    // and an empty pipeline id is passed through as given.
    const CUndoUnitScope unit(*document, undoTitle);
    const CNdbResource* resource = newsletter->Layout().FindResourceById(picture.resourceId);
    if (!resource)
        return;
    if (GetNameMetadata(image, ResourceKey) != picture.resourceId)
        SetNameMetadata(image, ResourceKey, picture.resourceId);
    SetImageSource(image, resource, pipelineId);
}

void CWndLayout::ChangeImageEffect(std::optional<CHtmlElement> image)
{
    std::optional<EffectPicture> picture = FindEffectPicture(image);
    if (!picture)
        return;
    // The store may be slow or silent: its list and the chosen effect come on a worker, under a
    // window whose Abort gives up at once.
    const std::optional<std::shared_ptr<CConceptTemplateFolder>> online =
        CDlgBackgroundWait::RunFor<std::shared_ptr<CConceptTemplateFolder>>(
            this, LoadAppString(LoadingGalleryText),
            []
            {
                auto root = std::make_shared<CConceptTemplateFolder>();
                return LoadOnlinePipelineList(*root) ? root : nullptr;
            });
    // An aborted wait gives nullopt and ends the command. A list that failed to load gives a null
    // folder.
    if (!online)
        return;
    // When the online list failed, a fresh folder is filled from the local library folder instead.
    // Custom effects are added in both cases.
    const std::shared_ptr<CConceptTemplateFolder> catalogue =
        *online ? *online : std::make_shared<CConceptTemplateFolder>();
    if (!*online)
        LoadPipelineLibraryFolder(*catalogue, GetPipelineLibraryFolder());
    LoadCustomPipelineLibrary(*catalogue);
    CDlgPipelineLibrary dialog(m_context, catalogue.get(), *online != nullptr, this);
    // Only a file entry can be loaded. A cancelled dialog or a folder choice ends the command.
    if (dialog.DoModal() != IDOK || !dialog.GetSelectedEffect() || !dialog.GetSelectedEffect()->IsFile())
        return;

    struct Fetched
    {
        // 0 means the effect loaded; any other value is the id of the error string shown.
        quint32 message{0};
        std::shared_ptr<gre::CGreProject> project;
        LocalisationMap tokens;
    };
    const std::optional<Fetched> fetched = CDlgBackgroundWait::RunFor<Fetched>(
        this, LoadAppString(DownloadingEffectText),
        // The worker keeps the catalogue, whose entry it fills with the store's answer, alive.
        [catalogue, entry = static_cast<CConceptTemplateFile*>(dialog.GetSelectedEffect())]
        {
            Fetched result{0, std::make_shared<gre::CGreProject>(), {}};
            result.message = EffectLibraryFile::Load(*entry, *result.project);
            // Failed localisation data is dropped, and the effect is then localised with empty
            // tokens.
            if (result.message == 0 && !entry->GetLocalisationUrl().isEmpty() &&
                !LoadLocalisationData(entry->GetLocalisationUrl(), result.tokens))
                result.tokens.clear();
            return result;
        });
    if (!fetched)
        return;
    if (fetched->message)
    {
        AfxMessageBox(LoadAppString(fetched->message), MB_ICONHAND);
        return;
    }
    gre::CGreProject& loaded = *fetched->project;
    QString effect = EffectLibraryFile::Localise(fetched->tokens, loaded);
    // The image's placed size is read before the picture is fetched and the project changes.
    const QSize placed = PlacedSize(*image);
    // An empty localised effect, or a picture that could not be fetched, ends the command before
    // the project is touched.
    if (effect.isEmpty() || !TakePictureIn(*picture))
        return;
    {
        const auto lock = m_context->WriteDocument();
        gre::CGreProject& project = CurrentNewsletter()->Project();
        EffectLibraryFile::MoveInto(loaded, project);
        // Under the write lock, the loaded effect is moved into the newsletter's project. Its key
        // then passes through KeepPictureTexts with the image's old pipeline and, when the
        // resource exists, through KeepPlacedSize with the stored width and height (0 when
        // missing).
        effect = KeepPictureTexts(project, picture->pipelineId, effect);
        if (const CNdbResource* file = CurrentNewsletter()->Layout().FindResourceById(picture->resourceId))
            effect = KeepPlacedSize(project, effect, placed,
                                    QSize(file->GetInt(ResourceWidth, 0), file->GetInt(ResourceHeight, 0)));
    }
    PointImageAtEffect(*image, *picture, effect, QStringLiteral("Image Pipeline Library"));
}

void CWndLayout::ChangeImageText(std::optional<CHtmlElement> image)
{
    std::optional<EffectPicture> picture = FindEffectPicture(image);
    if (!picture)
        return;
    QString newKey;
    // The image is only repointed when the texts really changed and the picture could be taken in.
    if (ChangeImageEffectText(*m_context, picture->pipelineId, newKey, this) == ImageTextChange::Changed &&
        TakePictureIn(*picture))
        PointImageAtEffect(*image, *picture, newKey, QStringLiteral("Image Pipeline Library"));
}

void CWndLayout::ResetImageEffect(std::optional<CHtmlElement> image)
{
    const std::optional<EffectPicture> picture = FindEffectPicture(image);
    // Nothing to reset unless the image has a resource and a pipeline that still exists in the
    // project.
    if (!picture || picture->resourceId.isEmpty() || picture->pipelineId.isEmpty() ||
        !CurrentNewsletter()->Project().GetPipeline(picture->pipelineId))
        return;
    if (AfxMessageBox(LoadAppString(RemoveEffectQuestion), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // An empty pipeline id points the image back at its plain picture.
    PointImageAtEffect(*image, *picture, QString(), QStringLiteral("Image Pipeline Reset"));
}

void CWndLayout::EditImageEffect(std::optional<CHtmlElement> image)
{
    std::optional<EffectPicture> picture = FindEffectPicture(image);
    // The dialog draws the effect on the picture as it is edited: the picture comes in first.
    if (!picture || !TakePictureIn(*picture))
        return;
    const CNdbResource* resource = CurrentNewsletter()->Layout().FindResourceById(picture->resourceId);
    // The resource is read after TakePictureIn, so a fetched picture is found under its new id.
    CDlgPipelineProperties dialog(m_context, picture->pipelineId, *resource, this);
    if (dialog.DoModal() == IDOK)
        PointImageAtEffect(*image, *picture, dialog.GetResultKey(),
                           QStringLiteral("Image Pipeline Properties"));
}

// Returns 1 for a double click it leaves alone, outside edit mode or off an image, and 0 for one
// it takes or swallows.
LRESULT CWndLayout::OnDoubleClickEvent(WPARAM, LPARAM)
{
    if (!IsEditing())
        return 1;
    // One dialog for one double click: the engine may report it twice, and a report that comes
    // while its dialog runs belongs to that double click.
    if (m_doubleClickedImage || m_imageDialogRunning)
        return 0;
    std::unique_ptr<CHtmlEventObj> event = m_browser.GetEvent();
    const std::optional<CHtmlElement> source = event ? event->GetSrcElement() : std::nullopt;
    std::optional<CHtmlElement> image =
        source ? CIEBrowser::FindAncestorByTag(*source, QStringLiteral("img")) : std::nullopt;
    if (!image)
        return 1;
    // The engine waits for this reply: the dialogs follow once it has it.
    m_doubleClickedImage = std::move(image);
    // Control held is passed on as 1, which opens the effect properties instead of the effect
    // library.
    PostMessage(UM_IMAGE_DOUBLE_CLICKED, event->GetCtrlKey() ? 1 : 0);
    return 0;
}

LRESULT CWndLayout::OnImageDoubleClicked(WPARAM withControl, LPARAM)
{
    // A moved-from optional keeps holding a value, so the reset is needed for the next double
    // click to be taken.
    std::optional<CHtmlElement> image = std::move(m_doubleClickedImage);
    m_doubleClickedImage.reset();
    // Set while either dialog runs, so double-click reports arriving meanwhile are swallowed by
    // OnDoubleClickEvent.
    m_imageDialogRunning = true;
    if (withControl)
        EditImageEffect(std::move(image));
    else
        ChangeImageEffect(std::move(image));
    m_imageDialogRunning = false;
    return 0;
}
