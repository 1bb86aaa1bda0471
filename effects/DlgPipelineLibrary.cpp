/*
 * Dialog for picking an effect pipeline from a catalogue. A list shows the catalogue's subfolders
 * as categories, and an embedded browser shows the chosen category as a generated gallery page.
 * Choosing a category builds the page from a template, hands local pictures to the context's web
 * store, stores the page there and navigates to it. Links in the page are caught before
 * navigation: template and choose links set m_selected and enable OK, and a choose link also
 * presses OK. Without a context no gallery page is shown.
 */
#include "effects/DlgPipelineLibrary.h"

#include "res/dialogs/PipelineLibrary.h"
#include "services/PipelineCatalogue.h"

#include "base/TextHelpers.h"
#include "dialogs/ShowHelp.h"
#include "effects/EffectLibraryContext.h"
#include "gre/GreImage.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/PropertyPage.h"
#include "services/ConceptTemplateFolder.h"
#include "services/GalleryPage.h"
#include "services/TemplateCatalogue.h"

#include <QPainter>
#include <QWidget>

namespace
{
constexpr int BrowserId = 4711;
constexpr int PageTemplateId = 350;
constexpr int CategoryBitmap = 258;
// Size of the category icon; the bitmap is drawn onto a white image of this size.
constexpr int CategoryImageWidth = 64;
constexpr int CategoryImageHeight = 48;
constexpr UINT GalleryName = 12012;

// A path or "file:" address of the catalogue as a local path; empty for any other address.
QString LocalPath(const QString& catalogueUrl)
{
    if (catalogueUrl.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return FileUrlToPath(catalogueUrl);
    return catalogueUrl.contains(QLatin1String("://")) ? QString() : catalogueUrl;
}
} // namespace

const MessageMap* CDlgPipelineLibrary::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(UM_BROWSER_BEFORE_NAVIGATE, &CDlgPipelineLibrary::OnBeforeNavigate),
        OnNotify(LVN_ITEMCHANGED, &CDlgPipelineLibrary::OnCategoryChanged),
        OnCommand(IDC_HELP, &CDlgPipelineLibrary::OnHelp),
        OnNotify(PSN_HELP, &CDlgPipelineLibrary::OnHelp),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgPipelineLibrary::CDlgPipelineLibrary(IEffectLibraryContext* context, CConceptTemplateFolder* catalogue,
                                         bool online, CWnd* parent)
    : CDialog(IDD_PIPELINE_LIBRARY, parent), m_context(context), m_catalogue(catalogue), m_online(online)
{
}

CDlgPipelineLibrary::~CDlgPipelineLibrary()
{
    DestroyWindow();
}

void CDlgPipelineLibrary::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_CATEGORIES, m_categoryList);
}

bool CDlgPipelineLibrary::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect frame;
    DlgItem(IDC_BROWSER_FRAME).GetWindowRect(&frame);
    ScreenToClient(&frame);
    // The browser takes the placeholder frame's rectangle, converted from screen to dialog
    // coordinates.
    m_browser.Create(QStringLiteral("IE"), WS_CHILD | WS_VISIBLE, frame, this, BrowserId);
    m_browser.GetSafeHwnd()->setAccessibleName(LoadAppString(GalleryName));
    // The effect gallery is a page of ours that selects by its own scripts.
    m_browser.SetPageScripts(true);
    // Starts blank; the gallery replaces it once FillCategories shows a category.
    m_browser.Navigate(QStringLiteral("about:blank"));
    FillCategories();
    return true;
}

void CDlgPipelineLibrary::FillCategories()
{
    m_categoryList.DeleteAllItems();
    // A fresh image list on each fill. It holds one icon, at index 0, which every row uses.
    m_categoryImages = CImageList();
    m_categoryImages.Create(CategoryImageWidth, CategoryImageHeight, ILC_COLOR24 | ILC_MASK, 50, 30);
    gre::CGreImage icon;
    // The bitmap is drawn over white, which is also the mask colour. If it fails to load, the icon
    // stays plain white.
    QImage opaque(CategoryImageWidth, CategoryImageHeight, QImage::Format_ARGB32);
    opaque.fill(Qt::white);
    if (icon.LoadFromResource(CategoryBitmap))
        QPainter(&opaque).drawImage(0, 0, icon.GetBitmap());
    m_categoryImages.Add(opaque, RGB(255, 255, 255));
    m_categoryList.SetImageList(&m_categoryImages, LVSIL_NORMAL);
    CRect client;
    m_categoryList.GetClientRect(&client);
    m_categoryList.InsertColumn(0, QString(), LVCFMT_LEFT, client.Width());
    int selected = -1;
    // Only direct children that are folders become rows. Each row stores its folder pointer, which
    // OnCategoryChanged reads back.
    for (int i = 0; m_catalogue && i < m_catalogue->GetChildCount(); ++i)
    {
        auto* folder = dynamic_cast<CConceptTemplateFolder*>(m_catalogue->GetChild(i));
        if (!folder)
            continue;
        const int row = m_categoryList.InsertItem(m_categoryList.GetItemCount(), folder->GetName(), 0);
        m_categoryList.SetItemData(row, UINT_PTR(folder));
        // Row 0 is selected by default; a later folder marked initial replaces it, and the last
        // such folder wins.
        if (row == 0 || folder->IsInitialFolder())
            selected = row;
    }
    if (selected >= 0)
    {
        m_categoryList.SetSelectionMark(selected);
        m_categoryList.SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Called directly so a category is shown even without a change notification. A repeat for the
    // same folder does nothing, because m_shownCategory is checked.
    OnCategoryChanged(0, 0);
}

// Clicks and keys both move the selection, which is what counts.
LRESULT CDlgPipelineLibrary::OnCategoryChanged(WPARAM, LPARAM)
{
    const int row = m_categoryList.GetNextItem(-1, LVNI_SELECTED);
    const auto* folder =
        row < 0 ? nullptr : reinterpret_cast<const CConceptTemplateFolder*>(m_categoryList.GetItemData(row));
    if (folder && folder != m_shownCategory)
        ShowCategory(*folder);
    return 0;
}

QString CDlgPipelineLibrary::PictureAddress(const QString& catalogueUrl)
{
    // Remote addresses go into the page unchanged. Local paths and "file:" addresses are passed to
    // PublishPicture with m_pictureCount and a callback that writes into the context's web store.
    if (catalogueUrl.contains(QLatin1String("://")) &&
        !catalogueUrl.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return catalogueUrl;
    const QString path = LocalPath(catalogueUrl);
    if (!m_context)
        return QStringLiteral("about:blank");
    const auto store = [this](const QString& entry, const QByteArray& bytes, const QString& type)
    { m_context->StoreInWebStore(entry, bytes, type); };
    return GalleryPage::PublishPicture(path, QStringLiteral("dlgpipelinelibrary"), m_pictureCount, store);
}

void CDlgPipelineLibrary::ShowCategory(const CConceptTemplateFolder& folder)
{
    // Set before the page is built, so a repeated notification for this folder skips the rebuild.
    m_shownCategory = &folder;
    const bool hideAlert = GalleryPage::HidesOfflineNotice(m_online);
    const QString frame = GetPipelineLibraryFolder() + QStringLiteral("img/select_frame.gif");
    const QString page =
        GalleryPage::Build(GalleryPage::LoadTemplate(PageTemplateId), folder, hideAlert,
                           [this, &frame](const QString& url) {
                               // The template's "select_frame.gif" is taken from the pipeline
                               // library folder; every other address goes through PictureAddress.
                               return PictureAddress(url == QLatin1String("select_frame.gif") ? frame : url);
                           });
    // Without a context the page is built but never stored or shown.
    if (!m_context)
        return;
    m_context->PutPageInWebStore(QLatin1String(PageName), page);
    m_browser.Navigate(m_context->MakeServerUrl(QStringLiteral("webstore/") + QLatin1String(PageName)));
}

LRESULT CDlgPipelineLibrary::OnBeforeNavigate(WPARAM, LPARAM url)
{
    QString fileId;
    // The LPARAM carries a pointer to the address being navigated to.
    const GalleryPage::LinkKind kind = GalleryPage::ParseLink(*reinterpret_cast<const QString*>(url), fileId);
    switch (kind)
    {
    case GalleryPage::LinkKind::Empty:
        return 1;
    case GalleryPage::LinkKind::Template:
    case GalleryPage::LinkKind::Choose:
    {
        // Only an entry found by id that is a file counts as a choice. A folder, an unknown id or
        // an empty id clears the selection and disables OK.
        CConceptTemplateBase* entry =
            fileId.isEmpty() || !m_catalogue ? nullptr : m_catalogue->FindById(fileId);
        m_selected = entry && entry->IsFile() ? entry : nullptr;
        DlgItem(IDOK).EnableWindow(m_selected != nullptr);
        // Enter or a double click on an effect presses Select, once the engine is done with the
        // navigation.
        if (kind == GalleryPage::LinkKind::Choose && m_selected)
            PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 1;
    }
    case GalleryPage::LinkKind::Other:
    case GalleryPage::LinkKind::Unclosed:
        break;
    }
    return 0;
}

LRESULT CDlgPipelineLibrary::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_PIPELINE_LIBRARY);
    return 0;
}
