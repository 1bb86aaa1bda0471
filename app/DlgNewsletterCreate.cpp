/*
 * Runs the modal dialog that collects how a new newsletter starts: a template picked in a gallery,
 * or a web page to import, plus a name and a folder. CreateTabs gives each catalogue folder a tab
 * whose command reaches UpdateMode, which swaps between the gallery browser and the web preview
 * and rebuilds the gallery page through ShowGallery and PictureAddress into the context's web
 * store. The browsers report their navigations back: OnBeforeNavigate turns gallery links into a
 * selection, and OnNavigateComplete copies the previewed address into the field. OnOK checks the
 * input in a fixed order and may import the page, after which Ask copies the members out.
 */
#include "app/DlgNewsletterCreate.h"

#include "app/DocumentOverwrite.h"
#include "app/KVContext.h"
#include "base/AppSettings.h"
#include "base/FileHelpers.h"
#include "base/TextHelpers.h"
#include "dialogs/ShowHelp.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WndClass.h"
#include "res/dialogs/NewsletterCreate.h"
#include "services/ConceptTemplateFile.h"
#include "services/ConceptTemplateFolder.h"
#include "services/GalleryPage.h"
#include "services/TemplateCatalogue.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace
{
// Resource ids, used only through LoadAppString, LoadFromResource and GalleryPage::LoadTemplate.
constexpr UINT TabImage = 276;
constexpr UINT CategoryTabsName = 11619;
constexpr UINT GalleryName = 11620;
constexpr UINT PreviewName = 11621;
constexpr int TemplatePageId = 244;
// A catalogue folder whose name starts with this prefix becomes the web-page tab, captioned with
// the rest of its name.
const QString WebPagePrefix = QStringLiteral("fromwebpage:");

// The full layout size; the fixed coordinates in PlaceControls, GalleryArea and OnPaint assume it,
// less the cuts made in OnInitDialog.
constexpr int ClientWidth = 714;
constexpr int ClientHeight = 604;
constexpr int WebLeft = 24;
constexpr int AreaLeft = 12;
constexpr int Gap = 10;
// How much lower the gallery may be made, where the screen is too low for the dialog, and how
// much narrower the dialog, where it is too narrow: the gallery's page scrolls within.
constexpr int MostGalleryCut = 330;
constexpr int MostWidthCut = 300;

// Looks only at the folder's direct children; a null file is never held, so an empty selection
// stays empty.
bool HoldsTemplate(const CConceptTemplateFolder& folder, const CConceptTemplateFile* file)
{
    for (int index = 0; file && index < folder.GetChildCount(); ++index)
    {
        if (folder.GetChild(index) == file)
            return true;
    }
    return false;
}

} // namespace

const MessageMap* CDlgNewsletterCreate::GetMessageMap() const
{
    // Every folder tab and the web-page tab lead to OnTabCommand, which reads the current tab
    // rather than the command it was sent.
    static const MessageMapEntry entries[] = {
        OnMessage(UM_BROWSER_BEFORE_NAVIGATE, &CDlgNewsletterCreate::OnBeforeNavigate),
        OnMessage(UM_BROWSER_NAVIGATE_COMPLETE, &CDlgNewsletterCreate::OnNavigateComplete),
        OnCommandRange(FirstFolderCommand, LastFolderCommand, &CDlgNewsletterCreate::OnTabCommand),
        OnCommand(WebPageCommand, &CDlgNewsletterCreate::OnTabCommand),
        OnCommand(IDC_CHANGE_LOCATION, &CDlgNewsletterCreate::OnChangeLocation),
        OnCommand(IDC_LOAD, &CDlgNewsletterCreate::OnLoadWebPage),
        OnControl(EN_CHANGE, IDC_ADDRESS, &CDlgNewsletterCreate::OnAddressChange),
        OnCommand(IDC_HELP, &CDlgNewsletterCreate::OnHelp),
        OnMessage(WM_PAINT, &CDlgNewsletterCreate::OnPaint),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgNewsletterCreate::CDlgNewsletterCreate(CKVContext* context, CConceptTemplateFolder* catalogue,
                                           bool online, CWnd* parent)
    : CDialog(IDD_NEWSLETTER_CREATE, parent), m_context(context), m_catalogue(catalogue), m_online(online)
{
}

CDlgNewsletterCreate::~CDlgNewsletterCreate()
{
    DestroyWindow();
}

bool CDlgNewsletterCreate::Ask(CKVContext* context, CWnd* parent, CConceptTemplateFolder& catalogue,
                               bool online, NewsletterStart& start)
{
    CDlgNewsletterCreate dialog(context, &catalogue, online, parent);
    // Nothing is copied when the dialog ends any other way; m_imported is set only in web-page
    // mode, so it stays empty for a template start.
    if (dialog.DoModal() != IDOK)
        return false;
    start.webPageMode = dialog.m_webPageMode;
    start.selectedTemplate = dialog.m_selectedTemplate;
    start.webAddress = dialog.m_webAddress;
    start.projectName = dialog.m_projectName;
    start.location = dialog.m_location;
    start.imported = dialog.m_imported;
    return true;
}

QString CDlgNewsletterCreate::ProposeName(const QString& folder)
{
    // The base name is tried first, then the numbered pattern for n = 2 to 999, until no .kvnl
    // file of that name is in folder, which must end with a separator; if all are taken, the name
    // for 999 is returned anyway.
    QString name = LoadAppString(11604);
    for (int n = 2; n <= 999 && QFileInfo::exists(folder + name + QStringLiteral(".kvnl")); ++n)
        name = FormatResourceText(LoadAppString(11605), {QString::number(n)});
    return name;
}

QString CDlgNewsletterCreate::WebPageHelpPage()
{
    // The page the preview shows before an address is loaded; lines end in CRLF, including the
    // last, and the title and both paragraphs come from string resources.
    const QString crlf = QStringLiteral("\r\n");
    QStringList lines{
        QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"),
        QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"),
        QStringLiteral("<style type=\"text/css\">html, body {") + crlf + QStringLiteral("\tcolor: #000000;") +
            crlf + QStringLiteral("\tfont-size: 9pt;") + crlf + QStringLiteral("\tfont-family: Verdana;") +
            crlf + QStringLiteral("\ttext-align: center;") + crlf + QStringLiteral("\tmargin: 0px;") + crlf +
            QStringLiteral("\tpadding: 0px;") + crlf + QStringLiteral("\tbackground-color: #FFFFFF;") + crlf +
            QStringLiteral("}") + crlf + QStringLiteral("p {") + crlf +
            QStringLiteral("\tmargin: 0px 0px 10px 0px;") + crlf + QStringLiteral("}") + crlf +
            QStringLiteral("</style>"),
        QStringLiteral("<title>") + LoadAppString(11601) + QStringLiteral("</title>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<div style=\"margin:10px 10px 10px 10px;padding:10px 10px 0px 10px;text-align:left;"
                       "background-color:#d0d0d0;border:solid 1px #808080;\">"),
        QStringLiteral("<p>") + LoadAppString(11602) + QStringLiteral("</p>"),
        QStringLiteral("<p>") + LoadAppString(11603) + QStringLiteral("</p>"),
        QStringLiteral("</div>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return lines.join(crlf) + crlf;
}

void CDlgNewsletterCreate::DoDataExchange(CDataExchange* dx)
{
    // There is no base call. UpdateData(true) reads all three edits into the members and
    // UpdateData(false) writes all three back, so handlers read first before changing one of them.
    DDX_Text(dx, IDC_ADDRESS, m_webAddress);
    DDX_Text(dx, IDC_NEWSLETTER_CREATE_NAME, m_projectName);
    DDX_Text(dx, IDC_LOCATION, m_location);
}

bool CDlgNewsletterCreate::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Example: with 500 pixels of room in height, 104 come off the gallery; the cut never exceeds
    // 330, and a screen with room enough cuts nothing.
    m_galleryCut = std::clamp(ClientHeight - RoomOnScreen().height(), 0, MostGalleryCut);
    m_widthCut = std::clamp(ClientWidth - RoomOnScreen().width(), 0, MostWidthCut);
    GetSafeHwnd()->setFixedSize(ClientWidth - m_widthCut, ClientHeight - m_galleryCut);
    CenterWindow();
    CreateTabs();

    // Both browsers start at gallery positions; UpdateMode then moves the one out of use to an
    // empty rectangle and hides it.
    m_galleryBrowser.Create(QStringLiteral("IE"), WS_CHILD | WS_VISIBLE, GalleryBrowserRect(), this,
                            GalleryBrowserId);
    m_webBrowser.Create(QStringLiteral("IE"), WS_CHILD | WS_VISIBLE, GalleryArea(), this, WebBrowserId);
    m_galleryBrowser.GetSafeHwnd()->setAccessibleName(LoadAppString(GalleryName));
    m_webBrowser.GetSafeHwnd()->setAccessibleName(LoadAppString(PreviewName));
    // The gallery is a page of ours that selects by its own scripts; a previewed web page is not.
    m_galleryBrowser.SetPageScripts(true);
    // The gallery starts blank; ShowGallery, reached through UpdateMode, loads the real page.
    m_galleryBrowser.Navigate(QStringLiteral("about:blank"));
    if (!m_webAddress.isEmpty())
    {
        m_webBrowser.Navigate(m_webAddress);
    }
    else if (m_context)
    {
        // Without a context the preview stays empty, since the help page is served only from the
        // context's web store.
        m_context->PutPageInWebStore(QLatin1String(HelpPageName), WebPageHelpPage());
        m_webBrowser.Navigate(
            m_context->MakeServerUrl(QStringLiteral("webstore/") + QLatin1String(HelpPageName)));
    }
    // Must come before UpdateMode, which moves the web browser into the m_webRect set here.
    PlaceControls();

    m_location = WithTrailingSlash(GetSettingFolder(NewsletterCreation::FolderSetting));
    m_projectName = ProposeName(m_location);
    // The proposed values go into the edits before UpdateMode, whose UpdateData(true) would
    // otherwise read the empty edits back over them.
    UpdateData(false);
    UpdateMode();
    return true;
}

void CDlgNewsletterCreate::CreateTabs()
{
    if (m_tabs.Create(AfxRegisterWndClass(0), LoadAppString(CategoryTabsName),
                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                      CRect(AreaLeft, 12, AreaRight(), 40), this, TabStripId))
    {
        m_tabs.m_tabImage.LoadFromResource(TabImage);
        m_tabs.m_notifyWnd = this;
        m_tabs.EnableToolTips();
    }
    // The first folder tab is current unless a later folder is marked initial; with several
    // marked, the last one wins.
    bool firstFolder = true;
    for (int index = 0; m_catalogue && index < m_catalogue->GetChildCount(); ++index)
    {
        const CConceptTemplateBase* child = m_catalogue->GetChild(index);
        if (!child->IsFolder())
            continue;
        QString caption = child->GetName();
        // Commands follow the child index, files included, so folder commands can skip numbers,
        // and UpdateMode gets the child back by subtracting FirstFolderCommand.
        UINT command = FirstFolderCommand + UINT(index);
        if (caption.startsWith(WebPagePrefix))
        {
            caption = caption.mid(WebPagePrefix.size());
            command = WebPageCommand;
        }
        // Commands beyond the range would reach nothing: such folders get no tab.
        if (command != WebPageCommand && command > LastFolderCommand)
            continue;
        CKVTabButtonList::TabRecord* tab = m_tabs.AddTab(caption, command);
        if (firstFolder || static_cast<const CConceptTemplateFolder*>(child)->IsInitialFolder())
            m_tabs.m_currentTab = tab;
        firstFolder = false;
    }
    // The strip's background takes the dialog's button colour, converted to a COLORREF.
    const QColor face = GetSafeHwnd()->palette().color(QPalette::Button);
    m_tabs.m_background = RGB(face.red(), face.green(), face.blue());
    m_tabs.ShowWindow(SW_SHOW);
}

void CDlgNewsletterCreate::PlaceControls()
{
    // Controls keep their resource size and are only moved; place skips an id with no control.
    const auto place = [this](int id, const CRect& rect)
    {
        if (CWnd* item = GetDlgItem(id))
            item->MoveWindow(rect);
    };
    const auto sizeOf = [this](int id)
    {
        CRect rect;
        if (CWnd* item = GetDlgItem(id))
            item->GetWindowRect(&rect);
        return CSize(rect.Width(), rect.Height());
    };

    // The web-page controls, from the top: the label at 52, the address row with Load at its
    // right, then the preview label; the preview fills down to 438, less the gallery cut.
    const CSize label = sizeOf(IDC_ADDRESS_LABEL);
    place(IDC_ADDRESS_LABEL, CRect(WebLeft, 52, WebLeft + label.cx, 52 + label.cy));
    const CSize load = sizeOf(IDC_LOAD);
    const CSize edit = sizeOf(IDC_ADDRESS);
    const int addressTop = 52 + label.cy + 2;
    const int webRight = AreaRight() - 12;
    place(IDC_LOAD, CRect(webRight - load.cx, addressTop, webRight, addressTop + load.cy));
    place(IDC_ADDRESS, CRect(WebLeft, addressTop, webRight - load.cx - Gap, addressTop + edit.cy));
    const CSize preview = sizeOf(IDC_PREVIEW_LABEL);
    const int previewTop = addressTop + edit.cy + Gap;
    place(IDC_PREVIEW_LABEL, CRect(WebLeft, previewTop, WebLeft + preview.cx, previewTop + preview.cy));
    m_webRect = CRect(WebLeft, previewTop + preview.cy + 2, webRight, 438 - m_galleryCut);

    // One row: the label at the left edge, the right-hand control at AreaRight, and the field
    // stretched between them with Gap on each side; the field's bottom is returned for the next
    // row.
    const auto row = [&](int top, int labelId, int fieldId, int rightId)
    {
        const CSize left = sizeOf(labelId);
        const CSize right = sizeOf(rightId);
        const CSize field = sizeOf(fieldId);
        place(labelId, CRect(AreaLeft, top, AreaLeft + left.cx, top + left.cy));
        place(rightId, CRect(AreaRight() - right.cx, top, AreaRight(), top + right.cy));
        place(fieldId, CRect(AreaLeft + left.cx + Gap, top, AreaRight() - right.cx - Gap, top + field.cy));
        return top + field.cy;
    };
    // The form starts at 474 less the gallery cut, so a lower gallery pulls everything below it up
    // by the same amount.
    const int nameBottom = row(474 - m_galleryCut, IDC_NAME_LABEL, IDC_NEWSLETTER_CREATE_NAME, IDC_REQUIRED);
    const int locationBottom = row(nameBottom + Gap, IDC_LOCATION_LABEL, IDC_LOCATION, IDC_CHANGE_LOCATION);
    const int separatorTop = locationBottom + 20;
    place(IDC_CREATE_SEPARATOR, CRect(AreaLeft, separatorTop, AreaRight(), separatorTop + 2));
    int right = AreaRight();
    // Buttons are placed from the right edge, so Help ends up rightmost and OK leftmost, each Gap
    // apart and 30 pixels below the separator.
    for (const int id : {IDC_HELP, IDCANCEL, IDOK})
    {
        const CSize button = sizeOf(id);
        place(id, CRect(right - button.cx, separatorTop + 30, right, separatorTop + 30 + button.cy));
        right -= button.cx + Gap;
    }
}

int CDlgNewsletterCreate::AreaRight() const
{
    // With no cut this is 702, leaving on the right of the 714-wide client the same 12-pixel
    // margin AreaLeft leaves on the left.
    return 702 - m_widthCut;
}

CRect CDlgNewsletterCreate::GalleryArea() const
{
    return CRect(AreaLeft, 40, AreaRight(), 450 - m_galleryCut);
}

CRect CDlgNewsletterCreate::GalleryBrowserRect() const
{
    // Lies inside GalleryArea, so the frame OnPaint draws stays visible around the browser.
    return CRect(AreaLeft + 1, 41, AreaRight() - 1, 449 - m_galleryCut);
}

UINT CDlgNewsletterCreate::SelectedCommand() const
{
    // With no tab this gives 0, which is neither WebPageCommand nor in the folder range, so
    // UpdateMode shows no gallery.
    return m_tabs.m_currentTab ? m_tabs.m_currentTab->commandId : 0;
}

void CDlgNewsletterCreate::UpdateMode()
{
    // Reads the edits first, so a typed address and name survive the change of mode.
    UpdateData(true);
    const UINT command = SelectedCommand();
    m_webPageMode = command == WebPageCommand;
    for (const int id : {IDC_ADDRESS_LABEL, IDC_ADDRESS, IDC_LOAD, IDC_PREVIEW_LABEL})
    {
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(m_webPageMode ? SW_SHOW : SW_HIDE);
    }
    // The browser out of use also gets an empty rectangle.
    m_galleryBrowser.MoveWindow(m_webPageMode ? CRect() : GalleryBrowserRect());
    m_webBrowser.MoveWindow(m_webPageMode ? m_webRect : CRect());
    // The browser out of use takes no keys either: Tab passes it.
    m_galleryBrowser.ShowWindow(m_webPageMode ? SW_HIDE : SW_SHOW);
    m_webBrowser.ShowWindow(m_webPageMode ? SW_SHOW : SW_HIDE);

    if (!m_webPageMode && command >= FirstFolderCommand && m_catalogue)
    {
        // The command maps back to the child index CreateTabs used; the index is checked against
        // the child count and the child must be a folder before the cast.
        const int index = int(command - FirstFolderCommand);
        if (index < m_catalogue->GetChildCount() && m_catalogue->GetChild(index)->IsFolder())
        {
            const auto& folder = static_cast<const CConceptTemplateFolder&>(*m_catalogue->GetChild(index));
            // A choice belongs to the gallery it was made in: Create makes only a template the
            // person sees chosen.
            if (!HoldsTemplate(folder, m_selectedTemplate))
                m_selectedTemplate = nullptr;
            ShowGallery(folder);
        }
    }
    // In web-page mode a typed address enables Create; otherwise a selected template does.
    if (CWnd* create = GetDlgItem(IDOK))
        create->EnableWindow(m_webPageMode ? !m_webAddress.isEmpty() : m_selectedTemplate != nullptr);
    ChooseEnterButton();
}

void CDlgNewsletterCreate::ChooseEnterButton()
{
    CWnd* address = GetDlgItem(IDC_ADDRESS);
    // Loaded means the edit still holds exactly the address the preview last reported; any change
    // makes Enter load again.
    const bool loaded = address && !m_shownAddress.isEmpty() && address->GetWindowText() == m_shownAddress;
    SetDefID(m_webPageMode && !loaded ? IDC_LOAD : IDOK);
}

bool CDlgNewsletterCreate::PreTranslateMessage(MSG* msg)
{
    // Only key-down messages carrying a Qt key press are asked for a tab step; everything else,
    // and any key while there are fewer than two tabs, goes to the dialog as usual.
    const int step = msg->message == WM_KEYDOWN && msg->event && msg->event->type() == QEvent::KeyPress
                         ? TabSwitchStep(*static_cast<const QKeyEvent*>(msg->event))
                         : 0;
    const int count = m_tabs.GetTabCount();
    if (step == 0 || count < 2)
        return CDialog::PreTranslateMessage(msg);
    int current = 0;
    // If the current tab is not found, current ends at count and the step counts from there.
    while (current < count && m_tabs.GetTab(current) != m_tabs.m_currentTab)
        ++current;
    // Adding count keeps the sum positive for a step back: with 4 tabs, going back from 0 gives (0
    // - 1 + 4) % 4 = 3, and going on from 3 gives (3 + 1 + 4) % 4 = 0.
    m_tabs.ChooseTab((current + step + count) % count);
    // The focus waits on the tabs, where the next Ctrl+Tab or an arrow goes on, rather than in a
    // field the other tab hides.
    m_tabs.SetFocus();
    return true;
}

QString CDlgNewsletterCreate::PictureAddress(const QString& catalogueUrl)
{
    // The engine shows no local files in a page of the local server: the pictures travel
    // through the web store beside the page.
    if (catalogueUrl.startsWith(QLatin1String("http://")) ||
        catalogueUrl.startsWith(QLatin1String("https://")))
        return catalogueUrl;
    const QString path = catalogueUrl.startsWith(QLatin1String("file:///")) ? FileUrlToPath(catalogueUrl)
                         : catalogueUrl.contains(QLatin1String("://"))
                             ? QString()
                             : GetTemplateImageFolder() + catalogueUrl;
    if (!m_context)
        return QStringLiteral("about:blank");
    const auto store = [this](const QString& entry, const QByteArray& bytes, const QString& type)
    { m_context->StoreInWebStore(entry, bytes, type); };
    // Each picture goes into the context's web store through the callback; m_pictureCount is
    // handed along with a fixed entry prefix.
    return GalleryPage::PublishPicture(path, QStringLiteral("dlgnewslettercreate"), m_pictureCount, store);
}

void CDlgNewsletterCreate::ShowGallery(const CConceptTemplateFolder& folder)
{
    const bool hideAlert = GalleryPage::HidesOfflineNotice(m_online);
    // The page is built from the template page resource; the current selection's id goes in, empty
    // when none.
    const QString page = GalleryPage::Build(
        GalleryPage::LoadTemplate(TemplatePageId), folder, hideAlert,
        [this](const QString& url) { return PictureAddress(url); },
        m_selectedTemplate ? m_selectedTemplate->GetId() : QString());
    // Without a context the page is built but never shown.
    if (!m_context)
        return;
    m_context->PutPageInWebStore(QLatin1String(GalleryPageName), page);
    m_galleryBrowser.Navigate(
        m_context->MakeServerUrl(QStringLiteral("webstore/") + QLatin1String(GalleryPageName)));
}

namespace
{
bool IsWebAddress(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}
} // namespace

LRESULT CDlgNewsletterCreate::OnBeforeNavigate(WPARAM id, LPARAM url)
{
    // url points at a QString, which is copied first; returning 1 stops the navigation and 0 lets
    // it go on.
    const QString address = *reinterpret_cast<const QString*>(url);
    // The preview goes to web pages only; the address is taken once the page shows.
    if (id == WebBrowserId)
        return IsWebAddress(QUrl(address)) ? 0 : 1;
    QString fileId;
    const GalleryPage::LinkKind kind = GalleryPage::ParseLink(address, fileId);
    switch (kind)
    {
    case GalleryPage::LinkKind::Empty:
        return 1;
    case GalleryPage::LinkKind::Template:
    case GalleryPage::LinkKind::Choose:
    {
        // The selection is cleared first, so a link to an unknown id or to a folder leaves nothing
        // chosen and greys Create.
        m_selectedTemplate = nullptr;
        CConceptTemplateBase* entry =
            fileId.isEmpty() || !m_catalogue ? nullptr : m_catalogue->FindById(fileId);
        if (entry && entry->IsFile())
            m_selectedTemplate = static_cast<CConceptTemplateFile*>(entry);
        if (CWnd* create = GetDlgItem(IDOK))
            create->EnableWindow(m_selectedTemplate != nullptr);
        // Enter or a double click on a template presses Create, once the engine is done with
        // the navigation: Create may ask questions.
        if (kind == GalleryPage::LinkKind::Choose && m_selectedTemplate)
            PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Template links never move the gallery away; only the selection changes.
        return 1;
    }
    case GalleryPage::LinkKind::Unclosed:
    case GalleryPage::LinkKind::Other:
        // Unclosed and other links are left to the browser.
        break;
    }
    return 0;
}

LRESULT CDlgNewsletterCreate::OnNavigateComplete(WPARAM id, LPARAM url)
{
    // The address field follows the page the preview shows, wherever it led (a redirect, a
    // refresh, a click): Create imports what was seen. The program's own help page is none.
    const QString address = *reinterpret_cast<const QString*>(url);
    // Ignored: the gallery browser, non-web addresses, and any page under the program's own server
    // URL.
    if (id != WebBrowserId || !IsWebAddress(QUrl(address)) ||
        (m_context && address.startsWith(m_context->MakeServerUrl(QStringLiteral("/")))))
        return 0;
    // Reads the edits before writing them back, so a name or folder typed meanwhile is not lost.
    UpdateData(true);
    m_webAddress = address;
    m_shownAddress = address;
    UpdateData(false);
    // The loaded page enables Create only in web-page mode; in gallery mode the selection decides.
    if (CWnd* create = GetDlgItem(IDOK))
        create->EnableWindow(m_webPageMode);
    ChooseEnterButton();
    return 0;
}

LRESULT CDlgNewsletterCreate::OnAddressChange(WPARAM, LPARAM)
{
    CWnd* address = GetDlgItem(IDC_ADDRESS);
    CWnd* create = GetDlgItem(IDOK);
    if (m_webPageMode && address && create)
        create->EnableWindow(!address->GetWindowText().isEmpty());
    // Any edit may now differ from m_shownAddress, so the Enter button is chosen again.
    ChooseEnterButton();
    return 0;
}

LRESULT CDlgNewsletterCreate::OnTabCommand(WPARAM, LPARAM)
{
    UpdateMode();
    return 0;
}

LRESULT CDlgNewsletterCreate::OnChangeLocation(WPARAM, LPARAM)
{
    // Reads the edits first, so a typed name survives UpdateData(false); an empty result keeps the
    // old folder.
    UpdateData(true);
    const QString chosen = BrowseForFolder(this, LoadAppString(11609), m_location);
    if (chosen.isEmpty())
        return 0;
    m_location = chosen;
    UpdateData(false);
    return 0;
}

LRESULT CDlgNewsletterCreate::OnLoadWebPage(WPARAM, LPARAM)
{
    UpdateData(true);
    if (!m_webAddress.contains(QLatin1String("http://")) && !m_webAddress.contains(QLatin1String("https://")))
        m_webAddress = QStringLiteral("http://") + m_webAddress;
    UpdateData(false);
    m_webBrowser.Navigate(m_webAddress);
    return 0;
}

LRESULT CDlgNewsletterCreate::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_NEWSLETTER_CREATE);
    return 0;
}

LRESULT CDlgNewsletterCreate::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    QPainter& painter = *dc.Painter();
    painter.setPen(QColor(157, 157, 161));
    painter.setBrush(Qt::white);
    // A white frame with a grey edge over GalleryArea, behind the gallery browser placed just
    // inside it.
    painter.drawRect(QRect(AreaLeft, 39, AreaRight() - AreaLeft - 1, 450 - m_galleryCut - 39 - 1));
    return 0;
}

void CDlgNewsletterCreate::OnOK()
{
    // Enter reaches here also while Create is greyed.
    if (CWnd* create = GetDlgItem(IDOK); create && !create->IsWindowEnabled())
        return;
    // The checks run in this order, and each failure leaves the dialog open with the input kept:
    // an empty address, an empty name, refused characters, a refused overwrite, a file that cannot
    // be created, then a failed import.
    UpdateData(true);
    if (m_webPageMode && m_webAddress.isEmpty())
    {
        AfxMessageBox(LoadAppString(11606));
        return;
    }
    if (m_projectName.isEmpty())
    {
        AfxMessageBox(LoadAppString(NewsletterCreation::CantCreateText) + m_location, MB_ICONERROR);
        return;
    }
    // m_location ends with a separator when OnInitDialog set it, so the name joins it directly.
    const QString path = m_location + m_projectName + QStringLiteral(".kvnl");
    if (const QString refused = NewsletterCreation::RefusedCharacterReason(m_projectName); !refused.isEmpty())
    {
        AfxMessageBox(LoadAppString(NewsletterCreation::CantCreateText) + path + QStringLiteral("\n\n") +
                          refused,
                      MB_ICONERROR);
        return;
    }
    // MayWriteOver asks with string 16100 and three buttons; when it returns false, nothing
    // further happens.
    if (!DocumentOverwrite::MayWriteOver(path, m_context ? m_context->GetCurrentDocument() : nullptr, 16100,
                                         MB_YESNOCANCEL))
        return;
    // A folder that cannot take the file is said now, while the choices are still on screen.
    if (const QString problem = CreateFileProblem(path); !problem.isEmpty())
    {
        AfxMessageBox(LoadAppString(NewsletterCreation::CantCreateText) + path + QStringLiteral("\n\n") +
                          problem,
                      MB_ICONERROR);
        return;
    }
    if (m_webPageMode)
    {
        // The page is taken while the dialog is there: one that cannot come leaves the address on
        // screen to correct or try again.
        auto newsletter = std::make_shared<ndb::CNdbNewsletter>();
        QString note;
        if (!NewsletterCreation::ImportPage(this, *newsletter, m_webAddress, &note))
            return;
        // The import's note is shown while the dialog is still open.
        AfxMessageBox(note, MB_ICONINFORMATION);
        m_imported = newsletter;
    }
    // The folder is remembered only once everything has succeeded; CDialog::OnOK then ends the
    // dialog with IDOK, for Ask to copy the members out.
    WriteAppSettingString(HKEY_CURRENT_USER, NewsletterCreation::FolderSetting, m_location);
    CDialog::OnOK();
}
