/*
 * Runs the program's main window: it builds a splitter holding the navigation pane and two
 * document views, routes commands and menu updates, and opens, saves, closes and creates
 * newsletters and mailing lists. The context holds the current document. OpenDocument and
 * CloseDocument replace it, take or drop the lock kept in m_lock, and refresh the views and title
 * through ShowDocumentViews and SetTitle. Start-up runs OnCreate and then the splash's end
 * command, OnSplashEnded, which opens m_pendingDocument or posts the intro menu. Closing goes
 * through CloseDocument's save question before WritePlacement keeps the window's rectangle for the
 * next start.
 */
#include "app/MainWnd.h"

#include "app/DlgAbout.h"
#include "app/DlgOrganizeShortcuts.h"
#include "app/DocumentOverwrite.h"
#include "app/KVContext.h"
#include "app/MainWindowPlacement.h"
#include "app/NewsletterCopies.h"
#include "app/NewsletterCreation.h"
#include "app/ShellHooks.h"
#include "app/ShortcutStore.h"
#include "app/UpdateOnStart.h"
#include "base/AppSettings.h"
#include "base/ArchiveFile.h"
#include "base/FileHelpers.h"
#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "controls/DlgBackgroundWait.h"
#include "controls/OnlinePage.h"
#include "controls/PaneFocus.h"
#include "controls/ReasonText.h"
#include "editor/LayoutCommandIds.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "ndb/NdbShortcuts.h"
#include "platform/core/AppStrings.h"
#include "platform/core/FileKind.h"
#include "platform/gui/WaitCursor.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MenuCmdUI.h"
#include "platform/ui/NestedWait.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/StandardIcons.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WndClass.h"
#include "services/TemplateCatalogue.h"
#include "services/TemplateLocalisation.h"
#include "x2/ActiveContentFilter.h"
#include "x2/SharedPicturePaths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>

#include <cerrno>
#include <functional>
#include <future>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Ids of the program's strings, passed to LoadAppString or used as question and failure ids below;
// each must match a string kept with the program's resources.
constexpr UINT TitleText = 12900;
constexpr UINT CantOpenFileText = 12901;
constexpr UINT SaveNewsletterQuestion = 12902;
constexpr UINT CantSaveNewsletterText = 12903;
constexpr UINT SaveMailingListQuestion = 12904;
constexpr UINT CantSaveMailingListText = 12905;
constexpr UINT OverwriteQuestion = 12914;
constexpr UINT KelvoraFilesText = 12916;
constexpr UINT NewsletterFilesText = 12917;
constexpr UINT MailingListFilesText = 12918;
constexpr UINT NewsletterFilterText = 12919;
constexpr UINT TemplateFilterText = 12920;
constexpr UINT CantSaveTemplateText = 12921;
constexpr UINT TemplateSavedText = 12922;
constexpr UINT CantCreateMailingListText = 12924;
constexpr UINT InUseText = 12928;
constexpr UINT ShortcutsSetAsideText = 12940;
constexpr UINT ForeignLockText = 40100;
constexpr UINT OtherAccountInUseText = 40140;
constexpr UINT ForeignJournalText = 40141;
constexpr UINT ForeignSaveText = 40142;
constexpr UINT JournalMissingQuestion = 40148;
constexpr UINT UnfinishedSendCopyQuestion = 40190;
constexpr UINT RecordNotWrittenText = 40191;
constexpr UINT MailedFromCopyQuestion = 40192;
constexpr UINT SaveAsStoppedText = 40193;
constexpr UINT OpenedWithoutRecordText = 40194;
constexpr UINT ReadingRecordText = 12125;
constexpr UINT NotANewsletterQuestion = 40149;
constexpr UINT FileNotSavedText = 40170;
constexpr UINT FolderMissingText = 40171;
constexpr UINT CantLoadCatalogueText = 12907;
constexpr UINT LoadingGalleryText = 40306;
constexpr UINT DownloadingTemplateText = 40307;
constexpr UINT CantCreateFileText = 12913;
constexpr UINT FileMissingText = 40160;
constexpr UINT FileNotReadableText = 40161;
constexpr UINT NotOurFileText = 40162;
constexpr UINT FileDamagedText = 40163;
constexpr UINT FileTooNewText = 40164;
constexpr UINT FileNotWrittenText = 40167;
constexpr UINT NotAFileText = 40168;

// The creator name that AskToSave, Save As and CreateMailingList write with CreatorMajor and
// CreatorMinor; the other saves here pass an empty name and zero versions instead.
const QString Creator = QStringLiteral("Kelvora");

// Why a document did not load, in the words a person can act on: the loaders only say that it
// did not, so the file is looked at again, from the outside in.
// Why a new document could not be written at the path, after the save failed.
QString CreateFailureReason(const QString& path)
{
    // An empty problem means the check found nothing specific, so the generic not-written text
    // stands in. The two newlines set the reason apart from the message it is appended to.
    const QString problem = CreateFileProblem(path);
    return QStringLiteral("\n\n") + (problem.isEmpty() ? LoadAppString(FileNotWrittenText) : problem);
}

// The header of the archive file at the path; none when it is no archive of ours.
std::optional<ArchiveFileHeader> HeaderOf(const QString& path)
{
    // The header callback keeps a copy and returns false, and the body callback does nothing, so
    // only the header is used. When ReadArchiveFile reports no header, the result stays empty.
    std::optional<ArchiveFileHeader> header;
    ReadArchiveFile(
        path,
        [&header](const ArchiveFileHeader& read)
        {
            header = read;
            return false;
        },
        [](CPSArchive&) {});
    return header;
}

bool IsNewsletterFile(const QString& path)
{
    // Both the newsletter tag and the template tag count, so a template at the path is treated as
    // a newsletter file.
    const std::optional<ArchiveFileHeader> header = HeaderOf(path);
    return header && (header->typeTag == ndb::CNdbNewsletter::FileTypeTag ||
                      header->typeTag == ndb::CNdbNewsletter::TemplateTypeTag);
}

// The tests go from the outside in: whether the path exists, can be read and is a regular file,
// then whether its header carries one of the three tags, and last whether its version is newer
// than this program's. A file that passes every test is reported as damaged. For example, a
// regular file with the mailing-list tag and a version above the list's gives the too-new text.
QString OpenFailureReason(const QString& path)
{
    FileKind kind = FileKind::Missing;
    // The open only probes the path: the kind comes back through kind, and any descriptor it
    // returns is closed at once.
    const int fd = OpenRegularFile(path, O_RDONLY, &kind);
    if (fd >= 0)
        ::close(fd);
    if (kind == FileKind::Missing)
        return LoadAppString(FileMissingText);
    if (kind == FileKind::Unreadable)
        return LoadAppString(FileNotReadableText);
    if (kind != FileKind::Regular)
        return FormatResourceText(LoadAppString(NotAFileText), {DescribeFileKind(kind)});
    const std::optional<ArchiveFileHeader> header = HeaderOf(path);
    const QStringList ourTags = {ndb::CNdbNewsletter::FileTypeTag, ndb::CNdbNewsletter::TemplateTypeTag,
                                 ndb::CNdbMailGroup::FileTypeTag};
    if (!header || !ourTags.contains(header->typeTag))
        return LoadAppString(NotOurFileText);
    // A mailing list is compared with the list's version; every other tag, templates included, is
    // compared with the newsletter's.
    const bool newer = header->typeTag == ndb::CNdbMailGroup::FileTypeTag
                           ? !header->IsNoNewerThan(ndb::CNdbMailGroup::FileMajorVersion,
                                                    ndb::CNdbMailGroup::FileMinorVersion)
                           : !header->IsNoNewerThan(ndb::CNdbNewsletter::FileMajorVersion,
                                                    ndb::CNdbNewsletter::FileMinorVersion);
    return LoadAppString(newer ? FileTooNewText : FileDamagedText);
}
// The version stamp written with Creator by the saves that pass it.
constexpr int CreatorMajor = 2007;
constexpr int CreatorMinor = 1;
// Explorer-style file dialogs that can be resized, shared by Open and Save As.
constexpr DWORD FileDialogFlags = OFN_EXPLORER | OFN_ENABLESIZING;
// When the navigation pane is shown again, a split position below this is raised to it.
constexpr int MinimumShownSplit = 50;

// When the main window enables a command, by what is open and shown.
enum class EnabledWhen
{
    Always,
    NewsletterOpen,
    DocumentOpen,
    // Page 1 is visible and no layout edit is in progress.
    LayoutShown,
    // Page 1 is visible and a layout edit is in progress.
    LayoutEditing,
    // A list that is not dynamic is open, or page 2 is visible.
    RecipientsShown,
    // The recipient cases above, or a layout edit on page 1.
    CutOrPaste,
    MailingListOpen,
    // The open list's kind field says dynamic.
    DynamicListOpen,
    NothingOpen,
};

// An inclusive range of command ids, first to last, and the condition that enables them; a single
// command has first equal to last. The ranges rely on the ids being consecutive between their
// ends.
struct EnableRule
{
    UINT first;
    UINT last;
    EnabledWhen when;
};

// IsEnabledByTable takes the first rule whose range holds the id, so the order matters only where
// ranges overlap. An id that is in no range gets no Enable call.
constexpr EnableRule EnableRules[] = {
    {ID_APP_EXIT, ID_APP_EXIT, EnabledWhen::Always},
    {ID_FILE_CREATE_NEWSLETTER, ID_FILE_CREATE_NEWSLETTER, EnabledWhen::Always},
    {ID_FILE_CREATE_EMPTY_NEWSLETTER, ID_FILE_CREATE_EMPTY_NEWSLETTER, EnabledWhen::Always},
    {ID_FILE_INTRO_MENU, ID_FILE_INTRO_MENU, EnabledWhen::Always},
    {ID_FILE_ORGANIZE_MAILING_LISTS, ID_FILE_ORGANIZE_NEWSLETTERS, EnabledWhen::Always},
    {ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, EnabledWhen::Always},
    {ID_FILE_CREATE_MAILING_LIST, ID_FILE_CREATE_MAILING_LIST, EnabledWhen::Always},
    {ID_HELP_CONTENTS, ID_HELP_CONTENTS, EnabledWhen::Always},
    {ID_HELP_SUPPORT, ID_HELP_SUPPORT, EnabledWhen::Always},
    {ID_HELP_ABOUT, ID_HELP_ABOUT, EnabledWhen::Always},
    {ID_VIEW_NAVIGATION_PANE, ID_VIEW_NAVIGATION_PANE, EnabledWhen::Always},
    {ID_HELP_INTRO_MOVIE, ID_HELP_INTRO_MOVIE, EnabledWhen::Always},
    {ID_HELP_VISIT, ID_HELP_TUTORIAL, EnabledWhen::Always},
    {ID_TOOLS_SITE_ACCOUNTS, ID_TOOLS_SITE_ACCOUNTS, EnabledWhen::Always},
    {ID_FILE_OPEN, ID_FILE_OPEN, EnabledWhen::Always},
    {ID_VIEW_EMAIL, ID_VIEW_STATISTICS, EnabledWhen::NewsletterOpen},
    {ID_FORMAT_PALETTE, ID_FORMAT_PALETTE, EnabledWhen::NewsletterOpen},
    {ID_EMAIL_SETTINGS, ID_SEND, EnabledWhen::NewsletterOpen},
    {ID_FORMAT_STYLES, ID_FORMAT_STYLES, EnabledWhen::NewsletterOpen},
    {ID_TEST_SEND_SETTINGS, ID_TEST_SEND_SETTINGS, EnabledWhen::NewsletterOpen},
    {ID_VIEW_REPORT_OVERVIEW, ID_VIEW_REPORT_TRACKING, EnabledWhen::NewsletterOpen},
    {ID_FILE_SAVE_AS, ID_FILE_SAVE_AS, EnabledWhen::NewsletterOpen},
    {ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_PREVIEW, EnabledWhen::NewsletterOpen},
    {ID_FILE_PRINT, ID_FILE_PRINT, EnabledWhen::NewsletterOpen},
    {ID_FILE_CLOSE, ID_FILE_SAVE, EnabledWhen::DocumentOpen},
    {ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_ALL, EnabledWhen::DocumentOpen},
    {ID_EDIT_COPY, ID_EDIT_COPY, EnabledWhen::DocumentOpen},
    {ID_LAYOUT_EDIT, ID_LAYOUT_EDIT, EnabledWhen::LayoutShown},
    {ID_LAYOUT_SAVE, ID_LAYOUT_CANCEL, EnabledWhen::LayoutEditing},
    {ID_PASTE_AS_TEXT, ID_PASTE_AS_TEXT, EnabledWhen::LayoutEditing},
    {ID_BOLD, ID_ITALIC, EnabledWhen::LayoutEditing},
    {ID_INSERT_IMAGE, ID_INSERT_IMAGE, EnabledWhen::LayoutEditing},
    {ID_INSERT_LINK, ID_ALIGN_FULL, EnabledWhen::LayoutEditing},
    {ID_SUBSCRIPT, ID_SUPERSCRIPT, EnabledWhen::LayoutEditing},
    {ID_SPAM_CHECK, ID_SPAM_CHECK, EnabledWhen::LayoutEditing},
    {ID_MERGE_MIDDLE_NAME, ID_MERGE_DEPARTMENT, EnabledWhen::LayoutEditing},
    {ID_MERGE_FAX, ID_MERGE_COUNTRY, EnabledWhen::LayoutEditing},
    {ID_MERGE_FIELD_1, ID_MERGE_EMAIL, EnabledWhen::LayoutEditing},
    {ID_MERGE_FIRST_NAME, ID_MERGE_URL, EnabledWhen::LayoutEditing},
    {ID_REMOVE_FORMAT, ID_REMOVE_FORMAT, EnabledWhen::LayoutEditing},
    {ID_INSERT_BOOKMARK, ID_INSERT_BOOKMARK, EnabledWhen::LayoutEditing},
    {ID_LAYOUT_PROPERTIES, ID_LAYOUT_PROPERTIES, EnabledWhen::LayoutEditing},
    {ID_LAYOUT_RESERVED, ID_LAYOUT_RESERVED, EnabledWhen::LayoutEditing},
    {ID_EDIT_UNDO, ID_EDIT_REDO, EnabledWhen::LayoutEditing},
    {ID_RECIPIENTS_IMPORT, ID_RECIPIENTS_ADD, EnabledWhen::RecipientsShown},
    {ID_RECIPIENTS_PROPERTIES, ID_RECIPIENTS_DELETE, EnabledWhen::RecipientsShown},
    {ID_EDIT_CUT, ID_EDIT_CUT, EnabledWhen::CutOrPaste},
    {ID_EDIT_PASTE, ID_EDIT_PASTE, EnabledWhen::CutOrPaste},
    {ID_MAILING_LIST_SETTINGS, ID_MAILING_LIST_SETTINGS, EnabledWhen::MailingListOpen},
    {ID_MAILING_LIST_UPDATE, ID_MAILING_LIST_UPDATE, EnabledWhen::DynamicListOpen},
    {ID_TOOLS_CHECK_UPDATES, ID_TOOLS_CHECK_UPDATES, EnabledWhen::NothingOpen},
};

// Returns everything after the last forward slash. A path with no slash is returned whole, and a
// path ending in a slash gives an empty name. For example, /docs/a.kvnl gives a.kvnl.
QString FileNameOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// The name a document's shortcut gets.
QString DocumentName(const ndb::CNdbBase& document)
{
    // Only newsletters and mailing lists have a name field; any other record gives an empty name.
    if (const auto* newsletter = dynamic_cast<const ndb::CNdbNewsletter*>(&document))
        return newsletter->GetString(ndb::NewsletterName);
    if (const auto* list = dynamic_cast<const ndb::CNdbMailGroup*>(&document))
        return list->GetString(ndb::MailGroupName);
    return {};
}

void ShowError(const QString& text)
{
    AfxMessageBox(text, MB_ICONERROR);
}

// Why the save to the path failed, the system's error number of the failure in hand.
QString SaveFailureReason(const QString& path, int error)
{
    // The folder is tested first, because a missing folder explains any error number. An error of
    // 0 means the failed save set no errno, since the callers clear errno before saving. For
    // example, saving to /gone/x.kvnl when /gone does not exist names /gone.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return FormatResourceText(LoadAppString(FolderMissingText), {folder});
    if (error == 0)
        return LoadAppString(FileNotWrittenText);
    return FormatResourceText(LoadAppString(FileNotSavedText), {path, FileErrorText(error, path)});
}

// A save refused because a link or another account's file took the document's place says so;
// any other names the file and the reason.
void ShowSaveError(UINT saveFailed, const QString& path, int error)
{
    // A foreign file at the path comes before the error number, because it explains the refusal.
    ShowError(IsForeignFile(path)
                  ? FormatResourceText(LoadAppString(ForeignSaveText), {path, DescribeForeignFile(path)})
                  : LoadAppString(saveFailed) + QStringLiteral("\n\n") + SaveFailureReason(path, error));
}

// A new document's name becomes its file name in the folder: it may not leave the folder.
bool IsDocumentName(const QString& name)
{
    // Either kind of slash is refused, so a name such as sub/x or sub\x cannot put the file
    // anywhere but the chosen folder.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\');
}

// A saved newsletter whose record of sends did not take what the person cleared or returned mail
// changed says so: until it does, those recipients are left out as mailed.
void TellRecordNotWritten(const ndb::CNdbNewsletter& newsletter)
{
    // A RecordFailure of 0 means the record was written. Otherwise the message names the record
    // file and that error.
    if (newsletter.RecordFailure() == 0)
        return;
    const QString record = ndb::CNdbSendRecord::PathFor(newsletter.GetString(ndb::NewsletterId));
    AfxMessageBox(
        LoadAppString(RecordNotWrittenText).arg(record, FileErrorText(newsletter.RecordFailure(), record)),
        MB_ICONEXCLAMATION);
}

// Mailing lists have no send record; this empty overload lets AskToSave call TellRecordNotWritten
// for either document type.
void TellRecordNotWritten(const ndb::CNdbMailGroup&) {}

// Asks whether to save the modified document; Yes finishes the edits in progress and saves it.
// False on Cancel or a failed save.
template <class Document>
bool AskToSave(Document& document, UINT question, int nameField, int pathField, UINT saveFailed,
               const std::function<bool()>& finishEdits = {})
{
    // No returns true without saving, so the caller goes on and the changes are given up. Yes runs
    // finishEdits first, so a layout edit that cannot be saved stops everything before the file is
    // written.
    const int answer = AfxMessageBox(
        FormatResourceText(LoadAppString(question), {document.GetString(nameField)}), MB_YESNOCANCEL);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES && finishEdits && !finishEdits())
        return false;
    const QString path = document.GetString(pathField);
    // Cleared so that a Save that fails without setting errno reports 0, which SaveFailureReason
    // turns into its generic text instead of an older error.
    errno = 0;
    if (answer == IDYES && !document.Save(path, Creator, CreatorMajor, CreatorMinor))
    {
        ShowSaveError(saveFailed, path, errno);
        return false;
    }
    if (answer == IDYES)
        TellRecordNotWritten(document);
    return true;
}
} // namespace

// A message or command is handled by the entry whose id it matches. Every menu update from
// ID_COMMAND_FIRST to ID_COMMAND_LAST goes to OnUpdateCommand, and three help ids share
// OnHelpContents.
const MessageMap* CMainWnd::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CMainWnd::OnCreate),
        OnMessage(WM_PAINT, &CMainWnd::OnPaint),
        OnMessage(WM_SIZE, &CMainWnd::OnSize),
        OnMessage(WM_GETMINMAXINFO, &CMainWnd::OnGetMinMaxInfo),
        OnMessage(WM_INITMENUPOPUP, &CMainWnd::OnInitMenuPopup),
        OnMessage(WM_CLOSE, &CMainWnd::OnClose),
        OnMessage(WM_QUERYENDSESSION, &CMainWnd::OnQueryEndSession),
        OnMessage(WM_ENDSESSION, &CMainWnd::OnEndSession),
        OnMessage(UM_SHOW_HELP, &CMainWnd::OnShowHelp),
        OnMessage(UM_OPEN_SHORTCUT, &CMainWnd::OnOpenShortcut),
        OnCommand(ID_FILE_ORGANIZE_NEWSLETTERS, &CMainWnd::OnOrganizeNewsletters),
        OnCommand(ID_FILE_CREATE_MAILING_LIST, &CMainWnd::OnCreateMailingList),
        OnCommand(ID_FILE_ORGANIZE_MAILING_LISTS, &CMainWnd::OnOrganizeMailingLists),
        OnCommand(ID_FILE_OPEN, &CMainWnd::OnFileOpen),
        OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, &CMainWnd::OnOpenRecent),
        OnCommand(ID_FILE_CLOSE, &CMainWnd::OnFileClose),
        OnCommand(ID_FILE_SAVE, &CMainWnd::OnFileSave),
        OnCommand(ID_FILE_SAVE_AS, &CMainWnd::OnFileSaveAs),
        OnCommand(ID_APP_EXIT, &CMainWnd::OnAppExit),
        OnCommand(ID_FILE_CREATE_EMPTY_NEWSLETTER, &CMainWnd::OnCreateEmptyNewsletter),
        OnCommand(ID_FILE_CREATE_NEWSLETTER, &CMainWnd::OnCreateNewsletter),
        OnCommand(ID_FILE_INTRO_MENU, &CMainWnd::OnIntroMenu),
        OnCommand(ID_CURBASE_CHANGED, &CMainWnd::OnDocumentChanged),
        OnMessage(CWndLayout::UM_PAGE_EDITED, &CMainWnd::OnPageEdited),
        OnMessage(CWndLayout::UM_PAGE_EDITS_DROPPED, &CMainWnd::OnPageEditsDropped),
        OnCommand(ID_VIEW_NAVIGATION_PANE, &CMainWnd::OnToggleNavigationPane),
        OnCommand(ID_HELP_ABOUT, &CMainWnd::OnAbout),
        OnCommand(ID_HELP_CONTENTS, &CMainWnd::OnHelpContents),
        OnCommand(ID_HELP, &CMainWnd::OnHelpContents),
        OnCommand(ID_HELP_INDEX, &CMainWnd::OnHelpContents),
        OnCommand(ID_HELP_TUTORIAL, &CMainWnd::OnHelpTutorial),
        OnCommand(ID_HELP_INTRO_MOVIE, &CMainWnd::OnHelpIntroMovie),
        OnCommand(ID_HELP_VISIT, &CMainWnd::OnHelpVisit),
        OnCommand(ID_HELP_SUPPORT, &CMainWnd::OnHelpSupport),
        OnCommand(ID_SPLASH_ENDED, &CMainWnd::OnSplashEnded),
        OnCommand(ID_TOOLS_SITE_ACCOUNTS, &CMainWnd::OnSiteAccounts),
        OnCommand(ID_TOOLS_CHECK_UPDATES, &CMainWnd::OnCheckForUpdates),
        OnCommand(ID_TOOLS_AUTO_UPDATE, &CMainWnd::OnAutoUpdate),
        OnUpdateCommandRange(ID_COMMAND_FIRST, ID_COMMAND_LAST, &CMainWnd::OnUpdateCommand),
    };
    // Built once, with CWnd's map given as its parent.
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

// The views get the context here; their windows are created later, in OnCreate.
CMainWnd::CMainWnd(CKVContext* context)
    : m_context(context), m_viewNav(context), m_viewNewsletter(context), m_viewMailGroup(context)
{
}

CMainWnd::~CMainWnd()
{
    // The window goes first, while every member it may still call on is alive; the lock goes with
    // its member.
    DestroyWindow();
}

bool CMainWnd::Create(const CRect& rect)
{
    // Kept for WritePlacement, which compares the closing rectangle with this placed one through
    // MainWindowPlacement::Unforced.
    m_placedRect = rect;
    return CreateEx(0, AfxRegisterWndClass(0), LoadAppString(TitleText),
                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect, nullptr, MenuId);
}

// ---- Window messages ----

LRESULT CMainWnd::OnCreate(WPARAM, LPARAM)
{
    // Default runs the base creation first. A result of -1 aborts the window's creation, and
    // nothing below runs.
    if (Default() == -1)
        return -1;
    // The splash is shown before the child windows are built, so it is on screen while they are
    // made.
    ShowSplash();
    m_recentPopup = FindRecentPopup();
    // A non-empty result lists shortcuts set aside while loading. OnSplashEnded reports it once
    // the splash is over.
    m_shortcutsSetAside = CShortcutStore(m_context->GetShortcuts()).Load();
    SetIcon(LoadProgramIcon(IconId));
    // If the load fails, PreTranslateMessage skips accelerator translation.
    m_acceleratorsLoaded = m_accelerators.Load(AcceleratorId);
    const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    // The children start at a token size. OnSize later moves the splitter over the client area,
    // and RecalcLayout sizes the panes.
    m_splitter.Create(AfxRegisterWndClass(0), QString(), childStyle, CRect(0, 0, 1, 1), this, SplitterId);
    m_viewNav.Create(AfxRegisterWndClass(0), QString(), childStyle, CRect(0, 0, 1, 1), &m_splitter,
                     NavigationViewId);
    // The newsletter view is the first second pane; ShowDocumentViews switches to the mailing-list
    // view while a list is open.
    m_splitter.m_firstPane = &m_viewNav;
    m_viewNewsletter.Create(&m_splitter, CRect(0, 0, 200, 200));
    m_viewMailGroup.Create(&m_splitter, CRect(0, 0, 200, 200));
    m_splitter.m_secondPane = &m_viewNewsletter;
    m_splitter.RecalcLayout();
    // The window is built: the splash ends now or when its time has run out.
    if (m_splash->IsWindow())
        m_splash->SetReady();
    else
        PostMessage(WM_COMMAND, ID_SPLASH_ENDED);
    return 0;
}

void CMainWnd::ShowSplash()
{
    // The splash object exists after this even when Create fails, so OnCreate can call IsWindow on
    // it without a null check.
    m_splash = std::make_unique<CWndSplash>();
    if (!m_splash->Create(this))
        return;
    // The splash sends ID_SPLASH_ENDED to this window when it ends.
    m_splash->SetEndCommand(this, ID_SPLASH_ENDED);
    m_splash->ShowWindow(SW_SHOW);
    m_splash->UpdateWindow();
    m_splash->SetTimer(CWndSplash::TimerId, CWndSplash::GetElapse());
}

LRESULT CMainWnd::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The client area is painted white; the splitter covers it once it has been sized.
    dc.FillSolidRect(client, 0xFFFFFF);
    return 0;
}

LRESULT CMainWnd::OnSize(WPARAM, LPARAM lParam)
{
    // lParam holds the new client width in its low word and the height in its high word. The
    // splitter is moved only once it exists, since a size message can come before OnCreate has
    // built it.
    Default();
    if (m_splitter.IsWindow())
        m_splitter.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam), true);
    return 0;
}

LRESULT CMainWnd::OnGetMinMaxInfo(WPARAM, LPARAM lParam)
{
    // Sets the smallest size the window can be dragged to, then lets Default run with that value
    // in place. WritePlacement passes the same least size to Unforced.
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = CPoint(MinimumWidth, MinimumHeight);
    return Default();
}

LRESULT CMainWnd::OnInitMenuPopup(WPARAM wParam, LPARAM)
{
    // Each time a popup opens, its check mark follows the splitter's collapsed state. Every item
    // with a command id then gets a CMenuCmdUI update through this window's command route, so
    // OnUpdateCommand decides whether it is enabled; ids 0 and -1 are skipped.
    auto* popup = reinterpret_cast<CMenu*>(wParam);
    popup->CheckMenuItem(ID_VIEW_NAVIGATION_PANE,
                         MF_BYCOMMAND | (m_splitter.IsCollapsed() ? MF_UNCHECKED : MF_CHECKED));
    // The recent-files popup is rebuilt first, so the loop below updates its new items.
    if (popup == m_recentPopup)
        RebuildRecentItems(*popup);
    CMenuCmdUI cmdUI(popup);
    for (int position = 0; position < popup->GetMenuItemCount(); ++position)
    {
        const UINT id = popup->GetMenuItemID(position);
        if (id == 0 || id == UINT(-1))
            continue;
        cmdUI.m_nID = id;
        cmdUI.m_nIndex = UINT(position);
        cmdUI.DoUpdate(this, false);
    }
    return Default();
}

CMenu* CMainWnd::FindRecentPopup() const
{
    // Searches the first top-level menu's submenus for the one holding ID_FILE_MRU_FIRST;
    // GetMenuState returns -1 when the id is absent. RebuildRecentItems can leave this popup
    // without that id, so the popup must be found once, in OnCreate, before any rebuild.
    CMenu* fileMenu = GetMenu() ? GetMenu()->GetSubMenu(0) : nullptr;
    for (int position = 0; fileMenu && position < fileMenu->GetMenuItemCount(); ++position)
    {
        CMenu* popup = fileMenu->GetSubMenu(position);
        if (popup && popup->GetMenuState(ID_FILE_MRU_FIRST, MF_BYCOMMAND) != UINT(-1))
            return popup;
    }
    return nullptr;
}

// The popup lists exactly the recent files, newest first. It is rebuilt whole each time: an
// entry taken out while the list was short must come back when the list grows again.
void CMainWnd::RebuildRecentItems(CMenu& popup) const
{
    // Removing position 0 until the count reaches 0 empties the popup, whatever it held.
    while (popup.GetMenuItemCount() > 0)
        popup.RemoveMenu(0, MF_BYPOSITION);
    const ndb::CNdbFolder& recent = m_context->GetShortcuts().Recent();
    // Positions cover the whole recent-files id range. A slot with no shortcut link, or with an
    // empty path, is skipped, but each id stays tied to its position, so OnOpenRecent can subtract
    // ID_FILE_MRU_FIRST to find the slot again. For example, a link at position 2 gets
    // ID_FILE_MRU_FIRST + 2 and the text &3.
    for (int position = 0; position <= int(ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST); ++position)
    {
        const ndb::CNdbBase* link = recent.GetItemAt(position);
        if (link && link->GetKind() == ndb::NdbKindShortcutLink && !link->GetPath().isEmpty())
        {
            // The number is the item's letter; an "&" of the path is shown as itself.
            const QString text = QStringLiteral("&%1 %2")
                                     .arg(position + 1)
                                     .arg(QString(link->GetPath()).replace(u'&', QStringLiteral("&&")));
            popup.AppendMenu(MF_STRING, ID_FILE_MRU_FIRST + position, text);
        }
    }
}

LRESULT CMainWnd::OnClose(WPARAM, LPARAM)
{
    // A Cancel or a failed save keeps the window open. The placement is written, and Default
    // destroys the window, only after the document has closed.
    if (!CloseDocument())
        return 0;
    WritePlacement();
    return Default();
}

LRESULT CMainWnd::OnQueryEndSession(WPARAM, LPARAM)
{
    // Page edits are first collected into the record, so a changed page counts as a modification.
    // A modified document answers 0, refusing the end of the session.
    m_viewNewsletter.GetLayout().CollectPageEdits();
    return IsDocumentModified() ? 0 : 1;
}

// The session ends, or the program was told to end: what Exit leaves behind is left, without a
// question, since nobody may be there to answer one. Changes not saved are given up.
LRESULT CMainWnd::OnEndSession(WPARAM ending, LPARAM)
{
    // ending is false when the end of the session was called off; nothing is dropped then.
    if (!ending)
        return 0;
    m_lock.Delete();
    WritePlacement();
    return 0;
}

// Only a stopped send with a modified newsletter saves, without the creator stamp. The lock is
// removed in every case.
void CMainWnd::EndWithoutDisplay(bool sendStopped)
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    if (sendStopped && newsletter && newsletter->IsModified())
        newsletter->Save(newsletter->GetString(ndb::NewsletterPath), QString(), 0, 0);
    m_lock.Delete();
}

void CMainWnd::WritePlacement()
{
    // rcNormalPosition is the restored rectangle even when the window closes minimised or
    // maximised, and showCmd keeps that state. Nothing is written if GetWindowPlacement fails.
    WINDOWPLACEMENT placement;
    if (GetWindowPlacement(&placement))
        MainWindowPlacement::Write(placement.showCmd,
                                   MainWindowPlacement::Unforced(placement.rcNormalPosition, m_placedRect,
                                                                 QSize(MinimumWidth, MinimumHeight)));
}

LRESULT CMainWnd::OnShowHelp(WPARAM topic, LPARAM)
{
    // Closing the help window destroys only the window; the next request makes a new one.
    if (!IsHelpWindowOpen())
    {
        m_help = std::make_unique<CWndHelp>();
        m_help->CreateHelpWindow();
    }
    // The topic comes in wParam: OnHelpContents sends 0, and OnHelpTutorial sends
    // ID_HELP_TUTORIAL.
    m_help->ShowTopic(UINT(topic));
    return 0;
}

LRESULT CMainWnd::OnOpenShortcut(WPARAM, LPARAM lParam)
{
    // lParam carries a record pointer from the sender, and only a shortcut link is acted on. A
    // link to the document already open returns 0, since reopening it would meet this program's
    // own lock. The result is 1 only when the document opened.
    const auto* record = reinterpret_cast<const ndb::CNdbBase*>(lParam);
    if (!record || record->GetKind() != ndb::NdbKindShortcutLink)
        return 0;
    const ndb::CNdbBase* document = m_context->GetCurrentDocument();
    if (document && record->GetPath() == document->GetPath())
        return 0;
    return OpenLink(record) ? 1 : 0;
}

// ---- Command route ----

bool CMainWnd::OnCmdMsg(UINT id, UINT code)
{
    // The help window is tried first only while it holds the focus, then the splitter with its
    // views, then help again whatever the focus, and last the base class. So a command given
    // inside help goes to help, while one from the menu reaches the document views first.
    if (IsHelpWindowOpen() && m_help->ContainsFocus() && m_help->OnCmdMsg(id, code))
        return true;
    if (m_splitter.IsWindow() && m_splitter.OnCmdMsg(id, code))
        return true;
    if (IsHelpWindowOpen() && m_help->OnCmdMsg(id, code))
        return true;
    return CWnd::OnCmdMsg(id, code);
}

bool CMainWnd::PreTranslateMessage(MSG* msg)
{
    // F6 moves the focus over FocusPanes before accelerators are tried. Key-down messages then go
    // through the accelerator table, if it loaded.
    if (PaneFocus::MoveOnF6(*msg, FocusPanes()))
        return true;
    if (m_acceleratorsLoaded && msg->message == WM_KEYDOWN &&
        m_accelerators.TranslateAccelerator(this, static_cast<const QKeyEvent*>(msg->event)))
        return true;
    return CWnd::PreTranslateMessage(msg);
}

void CMainWnd::GiveKeysToView()
{
    // Only the open document's view shows: an empty window leaves the navigation pane.
    PaneFocus::MoveToFirst({&m_viewNewsletter.GetLayout().GetBrowser(),
                            &m_viewMailGroup.GetUsersWindow().GetList(), &m_viewNav});
}

std::vector<CWnd*> CMainWnd::FocusPanes()
{
    // The list's order is the F6 order: the navigation pane, the tab strip, each page's toolbar
    // before its content, and last the mailing-list view's toolbar and list.
    CWndLayout& layout = m_viewNewsletter.GetLayout();
    CWndUsers& recipients = m_viewNewsletter.GetUsersWindow();
    CWndSummary& report = m_viewNewsletter.GetReportWindow();
    CWndUsers& members = m_viewMailGroup.GetUsersWindow();
    return {&m_viewNav,
            &m_viewNewsletter.GetTabStrip(),
            &layout.GetToolbar(),
            &layout.GetBrowser(),
            &recipients.GetToolbar(),
            &recipients.GetList(),
            &report.GetToolbar(),
            &report.GetBrowser(),
            &members.GetToolbar(),
            &members.GetList()};
}

bool CMainWnd::IsEnabledByTable(UINT id, bool& enabled) const
{
    // The state the rules test is worked out once, before the table is scanned.
    const ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    const ndb::CNdbMailGroup* list = m_context->GetOpenMailingList();
    // A list without a type is a normal one, as its view treats it.
    const bool dynamicList =
        list && list->GetInt(ndb::MailGroupKind, ndb::NdbMailGroupNormal) == ndb::NdbMailGroupDynamic;
    const bool staticList = list && !dynamicList;
    // page is 0 when no newsletter is open, so no rule that needs a page passes then.
    const int page = newsletter ? m_viewNewsletter.GetVisiblePage() : 0;
    const bool editing = m_viewNewsletter.IsEditing();
    for (const EnableRule& rule : EnableRules)
    {
        // The first rule whose range holds the id sets enabled and returns true. For example,
        // ID_EDIT_CUT with a static list open and page 0 matches CutOrPaste and gives true.
        if (id < rule.first || id > rule.last)
            continue;
        switch (rule.when)
        {
        case EnabledWhen::Always:
            enabled = true;
            break;
        case EnabledWhen::NewsletterOpen:
            enabled = newsletter != nullptr;
            break;
        case EnabledWhen::DocumentOpen:
            enabled = newsletter || list;
            break;
        case EnabledWhen::LayoutShown:
            enabled = page == 1 && !editing;
            break;
        case EnabledWhen::LayoutEditing:
            enabled = page == 1 && editing;
            break;
        case EnabledWhen::RecipientsShown:
            enabled = staticList || page == 2;
            break;
        case EnabledWhen::CutOrPaste:
            enabled = staticList || page == 2 || (page == 1 && editing);
            break;
        case EnabledWhen::MailingListOpen:
            enabled = list != nullptr;
            break;
        case EnabledWhen::DynamicListOpen:
            enabled = dynamicList;
            break;
        case EnabledWhen::NothingOpen:
            enabled = !newsletter && !list;
            break;
        }
        return true;
    }
    // False tells OnUpdateCommand to leave the item's enabled state as it is.
    return false;
}

void CMainWnd::OnUpdateCommand(CCmdUI* cmdUI)
{
    // Auto update is a check item and is not in the table: its mark follows UpdateOnStart.
    if (cmdUI->m_nID == ID_TOOLS_AUTO_UPDATE)
    {
        cmdUI->SetCheck(UpdateOnStart::IsOn() ? 1 : 0);
        return;
    }
    bool enabled = false;
    if (IsEnabledByTable(cmdUI->m_nID, enabled))
        cmdUI->Enable(enabled);
}

// ---- Documents ----

bool CMainWnd::IsDocumentModified() const
{
    // An open newsletter decides before a mailing list is looked at.
    if (const ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter())
        return newsletter->IsModified();
    if (const ndb::CNdbMailGroup* list = m_context->GetOpenMailingList())
        return list->IsModified();
    return false;
}

void CMainWnd::SetTitle(const QString& name, bool modified)
{
    // For example, the name a.kvnl with modified true gives "a.kvnl* - " followed by the title. An
    // empty name shows the title alone.
    const QString title = LoadAppString(TitleText);
    if (name.isEmpty())
        SetWindowText(title);
    else
        SetWindowText(name + (modified ? QStringLiteral("* - ") : QStringLiteral(" - ")) + title);
}

bool CMainWnd::OpenNewsletter(const QString& path)
{
    return OpenDocument(path, ndb::NdbKindNewsletter);
}

bool CMainWnd::OpenMailingList(const QString& path)
{
    return OpenDocument(path, ndb::NdbKindMailGroup);
}

std::unique_ptr<ndb::CNdbBase> CMainWnd::LoadDocument(const QString& path, int kind) const
{
    // The path and file-name fields are set after Load, so they follow where the file was opened
    // from, not what it had stored.
    const ndb::CNdbFieldValue pathValue(path);
    const ndb::CNdbFieldValue fileName(FileNameOf(path));
    if (kind == ndb::NdbKindNewsletter)
    {
        auto newsletter = std::make_unique<ndb::CNdbNewsletter>();
        if (!newsletter->Load(path))
            return nullptr;
        // A newsletter file may come from anyone; what it holds is data, never code.
        RemoveActiveContent(*newsletter);
        SeparateSharedPicturePaths(*newsletter);
        NamePicturesByFormat(*newsletter);
        newsletter->SetField(ndb::NewsletterPath, pathValue);
        newsletter->SetField(ndb::NewsletterFileName, fileName);
        return newsletter;
    }
    // Any kind other than a newsletter is loaded as a mailing list.
    auto list = std::make_unique<ndb::CNdbMailGroup>();
    if (!list->Load(path))
        return nullptr;
    list->SetField(ndb::MailGroupPath, pathValue);
    list->SetField(ndb::MailGroupFileName, fileName);
    return list;
}

bool CMainWnd::OpenDocument(const QString& path, int kind)
{
    // The layout editor waits for a page of the open document: nothing replaces it meanwhile.
    if (m_viewNewsletter.GetLayout().IsWaiting())
        return false;
    // IsInUse fills owner and computer from the lock, and fills account when the lock belongs to
    // another account.
    QString owner;
    QString computer;
    QString account;
    if (CDocumentLock::IsInUse(path, owner, computer, &account))
    {
        // Another account's lock names that account in our words: the texts in its file are its
        // own to choose, and could pose as anything.
        ShowError(account.isEmpty() ? FormatResourceText(LoadAppString(InUseText), {owner, computer})
                                    : FormatResourceText(LoadAppString(OtherAccountInUseText), {account}));
        return false;
    }
    // The wait cursor lasts until the method returns. Page edits are collected before
    // IsDocumentModified is asked, so unsaved page changes reach the save question.
    const WaitCursor wait;
    m_viewNewsletter.GetLayout().CollectPageEdits();
    // A document that is not modified is not asked about; the new record replaces it below.
    if (IsDocumentModified() && !CloseDocument())
        return false;
    // If the load fails, the open document stays as it was, unless CloseDocument closed it just
    // above.
    std::unique_ptr<ndb::CNdbBase> record = LoadDocument(path, kind);
    if (!record)
    {
        ShowError(LoadAppString(CantOpenFileText) + u' ' + path + QStringLiteral("\n\n") +
                  OpenFailureReason(path));
        return false;
    }
    // If the person declines the unfinished send, the loaded record is freed with record, and the
    // open document is unchanged.
    if (auto* newsletter = dynamic_cast<ndb::CNdbNewsletter*>(record.get());
        newsletter && !AcceptUnfinishedSend(*newsletter))
        return false;
    const QString name = DocumentName(*record);
    const QString fileName = FileNameOf(path);
    // The web server's threads read the document: the context swaps it under its lock.
    m_context->SetCurrentDocument(std::move(record));
    // The store adds the path to the shortcuts, and the link it returns is selected in the
    // navigation pane.
    ndb::CNdbShortcutLink* link = CShortcutStore(m_context->GetShortcuts()).AddDocument(path, kind, name);
    ShowDocumentViews(link);
    // A newly opened document starts unmarked, so a later OnPageEditsDropped cannot clear a
    // modification it did not set.
    m_markedByPageOnly = false;
    SetTitle(fileName, false);
    // Whatever stands in the "~" file's place instead of our own file is named and left as it is.
    const QString lockPath = CDocumentLock::LockPathOf(path);
    // A failed Create is reported only when a foreign file holds the lock's place; either way the
    // document stays open.
    if (!m_lock.Create(path) && IsForeignFile(lockPath))
        ShowError(
            FormatResourceText(LoadAppString(ForeignLockText), {lockPath, DescribeForeignFile(lockPath)}));
    // A journal that was not read because it may have been planted, or is no file at all.
    const QString journal = ndb::CNdbSendJournal::PathFor(path);
    // Only a newsletter has a send journal beside it. A foreign one is named, and the open goes
    // on.
    if (kind == ndb::NdbKindNewsletter && IsForeignFile(journal))
        ShowError(
            FormatResourceText(LoadAppString(ForeignJournalText), {journal, DescribeForeignFile(journal)}));
    return true;
}

bool CMainWnd::AcceptUnfinishedSend(ndb::CNdbNewsletter& newsletter)
{
    // An empty journal path means no send was left unfinished.
    const QString journal = newsletter.UnfinishedSendJournal();
    if (journal.isEmpty())
        return true;
    // The start of the send is shown in the locale's short date and time format.
    const QString started = QLocale().toString(newsletter.UnfinishedSendStart(), QLocale::ShortFormat);
    if (AfxMessageBox(FormatResourceText(LoadAppString(JournalMissingQuestion),
                                         {newsletter.GetPath(), started, journal}),
                      MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    // Stopped, the open knows nothing of what the record says that send did: every recipient it
    // may have mailed is asked about before it is mailed again.
    if (!ReadSendRecord([&newsletter](const std::atomic<bool>* stop)
                        { newsletter.TakeUnfinishedSendAsUnknown(stop); }))
        AfxMessageBox(LoadAppString(OpenedWithoutRecordText), MB_ICONINFORMATION);
    return true;
}

bool CMainWnd::ReadSendRecord(const std::function<void(const std::atomic<bool>* stop)>& read)
{
    // done is true only when Run gave a value. The future then waits until the worker has actually
    // left read, because read may hold references to the caller's locals, as in SaveNewsletterAs.
    // The promise is shared with the worker's lambda, so it lives as long as the worker needs it,
    // and read is captured by copy for the same reason.
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> end = ended->get_future();
    CDlgBackgroundWait wait(this, CDlgBackgroundWait::PleaseWaitCaption(), LoadAppString(ReadingRecordText));
    const bool done = wait.Run<bool>(
                              [read, ended](BackgroundProgress& progress)
                              {
                                  read(progress.AbortFlag());
                                  ended->set_value();
                                  return true;
                              })
                          .has_value();
    // A stopped reading ends within a few thousand lines of the record.
    end.wait();
    // True when the whole record was read.
    return done;
}

void CMainWnd::ShowDocumentViews(const ndb::CNdbBase* selectInPane)
{
    // Both views learn of the change. The view that matches the open document is shown and becomes
    // the splitter's second pane; with nothing open, the newsletter view shows. Each tree is
    // rebuilt, and selectInPane is selected only in the tree of its own kind.
    m_viewNewsletter.OnDocumentChanged();
    m_viewMailGroup.OnDocumentChanged();
    const bool list = m_context->GetOpenMailingList() != nullptr;
    m_viewNewsletter.ShowWindow(list ? SW_HIDE : SW_SHOW);
    m_viewMailGroup.ShowWindow(list ? SW_SHOW : SW_HIDE);
    m_splitter.m_secondPane = list ? static_cast<CWnd*>(&m_viewMailGroup) : &m_viewNewsletter;
    m_splitter.RecalcLayout();
    ndb::CNdbShortcuts& shortcuts = m_context->GetShortcuts();
    m_viewNav.RebuildTree(&shortcuts.Newsletters(), m_viewNav.FindTreeTab(CViewNav::NewsletterGroupId),
                          list ? nullptr : selectInPane);
    m_viewNav.RebuildTree(&shortcuts.MailingLists(), m_viewNav.FindTreeTab(CViewNav::MailingListGroupId),
                          list ? selectInPane : nullptr);
}

bool CMainWnd::CloseDocument()
{
    // A layout waiting for a page stops the close altogether. The newsletter's lock is dropped
    // only after its changes have been saved or given up.
    if (ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter())
    {
        CWndLayout& layout = m_viewNewsletter.GetLayout();
        if (layout.IsWaiting())
            return false;
        layout.CollectPageEdits();
        // Used only when the answer is Yes. A layout that is not editing passes; otherwise its
        // edit is saved, and a failed save stops the close before the file is written.
        const auto saveEdit = [&layout] { return !layout.IsEditing() || layout.SaveEdit(); };
        if (newsletter->IsModified() && !AskToSave(*newsletter, SaveNewsletterQuestion, ndb::NewsletterName,
                                                   ndb::NewsletterPath, CantSaveNewsletterText, saveEdit))
            return false;
        // Any edit still open is cancelled, after No or a save, so the layout keeps nothing of the
        // closing document.
        layout.CancelEdit();
        m_lock.Delete();
    }
    if (ndb::CNdbMailGroup* list = m_context->GetOpenMailingList())
    {
        if (list->IsModified() && !AskToSave(*list, SaveMailingListQuestion, ndb::MailGroupName,
                                             ndb::MailGroupPath, CantSaveMailingListText))
            return false;
        m_lock.Delete();
    }
    // Also reached with nothing open, which only resets the views and the title.
    m_context->SetCurrentDocument(nullptr);
    ShowDocumentViews(nullptr);
    SetTitle(QString(), false);
    return true;
}

void CMainWnd::ShowOpenDocument()
{
    // A minimised window is restored before it is raised.
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    BringWindowToTop();
}

bool CMainWnd::OpenLink(const ndb::CNdbBase* link)
{
    // Only shortcut links open. The link's type field picks the loader, and any other type returns
    // false.
    const auto* shortcut = dynamic_cast<const ndb::CNdbShortcutLink*>(link);
    if (!shortcut)
        return false;
    switch (shortcut->GetInt(ndb::ShortcutLinkType))
    {
    case ndb::NdbKindNewsletter:
        return OpenNewsletter(shortcut->GetPath());
    case ndb::NdbKindMailGroup:
        return OpenMailingList(shortcut->GetPath());
    default:
        return false;
    }
}

bool CMainWnd::ConfirmOverwrite(const QString& path, bool newsletter)
{
    // A newsletter's place taken by anything else is named: the usual question would hide its loss.
    const QString question = !newsletter || !QFileInfo(path).isFile() || IsNewsletterFile(path)
                                 ? LoadAppString(OverwriteQuestion)
                                 : FormatResourceText(LoadAppString(NotANewsletterQuestion), {path});
    // The usual question is used for a mailing list, for a path with no file yet, and for a file
    // that already holds a newsletter or template. MayWriteOver is also given the open document.
    return DocumentOverwrite::MayWriteOver(path, m_context->GetCurrentDocument(), question, MB_YESNO);
}

void CMainWnd::SaveNewsletterAs(const QString& path)
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    if (!newsletter)
        return;
    // A path ending in .kvnlt saves a template copy and stops there: the open newsletter is
    // untouched and keeps its lock.
    if (path.endsWith(QLatin1String(".kvnlt")))
    {
        if (SaveTemplate(path))
            AfxMessageBox(LoadAppString(TemplateSavedText), MB_OK);
        else
            ShowError(LoadAppString(CantSaveTemplateText));
        return;
    }
    // A send that is not over goes on in the copy, unless the person starts a new issue knowing
    // that everyone is mailed again: going on waits under Enter.
    ndb::CNdbSendRecord::Mailing fromCopy;
    // newIssue becomes true when the record says the send is over; the copy then starts fresh
    // without a question. fromCopy is filled when the record shows a mailing done from a copy.
    bool newIssue = false;
    // Stopped, the copy is not written: whether it goes on with the send is not known.
    if (!ReadSendRecord([&](const std::atomic<bool>* stop)
                        { newIssue = ndb::IsSendOver(*newsletter, &fromCopy, stop); }))
    {
        AfxMessageBox(LoadAppString(SaveAsStoppedText), MB_ICONINFORMATION);
        return;
    }
    // Yes goes on with the send in the copy, and No starts a new issue. Cancel, which is also the
    // default button, ends the Save As.
    if (!newIssue)
    {
        // A backup of a newsletter mailed from its original is told which copy mailed and when.
        const QString question =
            fromCopy.file.isEmpty()
                ? LoadAppString(UnfinishedSendCopyQuestion)
                : LoadAppString(MailedFromCopyQuestion)
                      .arg(fromCopy.file, QLocale().toString(fromCopy.When(), QLocale::ShortFormat));
        const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
        if (answer == IDCANCEL)
            return;
        newIssue = answer == IDNO;
    }
    // The open document keeps its lock until the copy is written and can be opened in its place.
    std::unique_ptr<ndb::CNdbNewsletter> copy = NewsletterCopies::MakeCopy(*newsletter, newIssue);
    // Cleared so that a Save that fails without setting errno reports 0.
    errno = 0;
    if (!copy || !copy->Save(path, Creator, CreatorMajor, CreatorMinor))
    {
        ShowSaveError(CantSaveNewsletterText, path, errno);
        return;
    }
    TellRecordNotWritten(*copy);
    // The old path is read before anything changes, since OpenNewsletter replaces the current
    // newsletter. The lock is freed for the copy's open. It is taken again on the old path only
    // when that open failed and the old newsletter is still current.
    const QString openPath = newsletter->GetString(ndb::NewsletterPath);
    m_lock.Delete();
    if (!OpenNewsletter(path) && m_context->GetCurrentNewsletter() == newsletter)
        m_lock.Create(openPath);
}

bool CMainWnd::SaveTemplate(const QString& path)
{
    // Expects an open newsletter, which SaveNewsletterAs checks before calling.
    std::unique_ptr<ndb::CNdbNewsletter> copy =
        NewsletterCopies::MakeTemplate(*m_context->GetCurrentNewsletter());
    return copy && copy->SaveTemplate(path, {}, {}, Creator);
}

bool CMainWnd::CreateEmptyNewsletter(const QString& name, const QString& folder)
{
    // For example, the name Spring and the folder /docs give the file name Spring.kvnl, joined to
    // the folder through WithTrailingSlash.
    const QString fileName = name + QStringLiteral(".kvnl");
    const QString path = WithTrailingSlash(folder) + fileName;
    // The name is checked after the path is built, so the error can show the path that was
    // refused.
    if (!IsDocumentName(name))
    {
        ShowError(LoadAppString(NewsletterCreation::CantCreateText) + path);
        return false;
    }
    ndb::CNdbNewsletter newsletter(name);
    // The new newsletter gets a fresh id and the creation time, and it is saved without the
    // creator stamp.
    newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    newsletter.SetField(ndb::NewsletterCreated, ndb::CNdbFieldValue(QDateTime::currentDateTime()));
    newsletter.SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(path));
    newsletter.SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(fileName));
    // Overwriting is asked about before anything is written; declining writes nothing.
    if (!ConfirmOverwrite(path, true))
        return false;
    if (!newsletter.Save(path, QString(), 0, 0))
    {
        ShowError(LoadAppString(NewsletterCreation::CantCreateText) + path + CreateFailureReason(path));
        return false;
    }
    // The new file is then opened like any other, which takes the lock and adds a shortcut.
    return OpenNewsletter(path);
}

bool CMainWnd::CreateMailingList(const QString& name, const QString& folder)
{
    const QString fileName = name + QStringLiteral(".kvmg");
    const QString path = WithTrailingSlash(folder) + fileName;
    if (!IsDocumentName(name))
    {
        ShowError(LoadAppString(CantCreateMailingListText) + path);
        return false;
    }
    ndb::CNdbMailGroup list(name);
    list.SetField(ndb::MailGroupId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    list.SetField(ndb::MailGroupPath, ndb::CNdbFieldValue(path));
    list.SetField(ndb::MailGroupFileName, ndb::CNdbFieldValue(fileName));
    if (!ConfirmOverwrite(path, false))
        return false;
    // Unlike the empty newsletter, the list is saved with the creator stamp.
    if (!list.Save(path, Creator, CreatorMajor, CreatorMinor))
    {
        ShowError(LoadAppString(CantCreateMailingListText) + path + CreateFailureReason(path));
        return false;
    }
    return OpenMailingList(path);
}

// ---- Commands ----

void CMainWnd::OrganizeShortcuts(UINT groupId)
{
    // The dialog works on the group's folder. Afterwards the shortcuts are saved and the tree is
    // rebuilt with nothing selected, whatever DoModal returned.
    CDlgOrganizeShortcuts dialog(m_viewNav.FolderOfGroup(groupId), this);
    dialog.DoModal();
    CShortcutStore(m_context->GetShortcuts()).Save();
    m_viewNav.RebuildTree(m_viewNav.FolderOfGroup(groupId), m_viewNav.FindTreeTab(groupId), nullptr);
}

LRESULT CMainWnd::OnOrganizeNewsletters(WPARAM, LPARAM)
{
    OrganizeShortcuts(CViewNav::NewsletterGroupId);
    return 0;
}

LRESULT CMainWnd::OnOrganizeMailingLists(WPARAM, LPARAM)
{
    OrganizeShortcuts(CViewNav::MailingListGroupId);
    return 0;
}

LRESULT CMainWnd::OnCreateMailingList(WPARAM, LPARAM)
{
    QString name;
    QString folder;
    // Only a confirmed answer, with its name and folder, creates the list.
    if (ShellHooks::Get().askNewMailingList(this, name, folder))
        CreateMailingList(name, folder);
    return 0;
}

LRESULT CMainWnd::OnCreateEmptyNewsletter(WPARAM, LPARAM)
{
    QString name;
    QString folder;
    if (ShellHooks::Get().askNewNewsletter(this, name, folder))
        CreateEmptyNewsletter(name, folder);
    return 0;
}

LRESULT CMainWnd::OnCreateNewsletter(WPARAM, LPARAM)
{
    // The store may be slow or silent: its gallery and the chosen template come on a worker,
    // under a window whose Abort gives up at once.
    const std::optional<std::shared_ptr<CConceptTemplateFolder>> online =
        CDlgBackgroundWait::RunFor<std::shared_ptr<CConceptTemplateFolder>>(
            this, LoadAppString(LoadingGalleryText),
            []
            {
                // Runs on the worker. A failed online load gives a null pointer, not an empty
                // optional.
                auto root = std::make_shared<CConceptTemplateFolder>();
                return LoadOnlineTemplateCatalogue(*root) ? root : nullptr;
            });
    // No value means the wait was aborted. A null pointer means the store failed, and the offline
    // catalogue is loaded in its place.
    if (!online)
        return 0;
    const std::shared_ptr<CConceptTemplateFolder> catalogue =
        *online ? *online : std::make_shared<CConceptTemplateFolder>();
    if (!*online && !LoadOfflineTemplateCatalogue(*catalogue))
    {
        AfxMessageBox(LoadAppString(CantLoadCatalogueText), MB_ICONEXCLAMATION);
        return 0;
    }
    // Custom templates are added to whichever catalogue loaded.
    AddCustomTemplates(*catalogue);
    NewsletterStart start;
    // The start dialog is told whether the online catalogue is the one in use.
    if (!ShellHooks::Get().chooseNewsletterStart(nullptr, *catalogue, *online != nullptr, start))
        return 0;

    // A newsletter the dialog has already imported is used as it is; otherwise an empty one is
    // filled below.
    const std::shared_ptr<ndb::CNdbNewsletter> made =
        start.imported ? start.imported : std::make_shared<ndb::CNdbNewsletter>();
    ndb::CNdbNewsletter& newsletter = *made;
    // Web-page mode imports the page unless the dialog already did, then localises with the
    // program's own map.
    if (start.webPageMode)
    {
        if (!start.imported && !NewsletterCreation::ImportPage(this, newsletter, start.webAddress))
            return 0;
        NewsletterCreation::Localise(newsletter, LocalisationMap());
    }
    else
    {
        // Without a chosen template, the command ends without a message.
        if (!start.selectedTemplate)
            return 0;
        // The worker keeps the catalogue, whose entry it fills with the store's answer, alive.
        const std::optional<NewsletterCreation::FetchedTemplate> fetched =
            CDlgBackgroundWait::RunFor<NewsletterCreation::FetchedTemplate>(
                this, LoadAppString(DownloadingTemplateText),
                [catalogue, file = start.selectedTemplate]
                { return NewsletterCreation::FetchTemplate(*file); });
        // No value means the download was aborted.
        if (!fetched)
            return 0;
        // LoadTemplate returns 0 on success; otherwise it returns the id of the string to show.
        if (const quint32 failure = NewsletterCreation::LoadTemplate(newsletter, *fetched))
        {
            ShowError(LoadAppString(failure));
            return 0;
        }
        // Template mode localises with the map that came with the template.
        NewsletterCreation::Localise(newsletter, fetched->localisation);
    }
    // In debug mode, the localisation keys that were not known are listed, separated by commas.
    if (IsDebugMode() && !UnknownLocalisationKeys().empty())
    {
        const QStringList keys(UnknownLocalisationKeys().begin(), UnknownLocalisationKeys().end());
        AfxMessageBox(QStringLiteral("Unknown keywords:\n\n") + keys.join(QStringLiteral(", ")) + u'.',
                      MB_ICONEXCLAMATION);
    }
    // GiveIdentity sets the newsletter's path from the project name and the location; the path is
    // read back to save the file.
    NewsletterCreation::GiveIdentity(newsletter, start.projectName, WithTrailingSlash(start.location));
    const QString path = newsletter.GetString(ndb::NewsletterPath);
    // The dialog asked before the template came, which may take a while: the file may have been
    // opened since.
    if (DocumentOverwrite::RefuseOpen(path, m_context->GetCurrentDocument()))
        return 0;
    // Saved without the creator stamp, then opened like any other file.
    if (!newsletter.Save(path, QString(), 0, 0))
    {
        ShowError(LoadAppString(CantCreateFileText) + u' ' + path + CreateFailureReason(path));
        return 0;
    }
    // The keys go to the view only when the open succeeded.
    if (OpenNewsletter(path))
        GiveKeysToView();
    return 0;
}

LRESULT CMainWnd::OnIntroMenu(WPARAM, LPARAM)
{
    // The chosen work runs once the menu has closed.
    const UINT command = ShellHooks::Get().runIntroMenu(m_context, this);
    // Only these commands are passed on; anything else the intro menu returns is dropped. Posting
    // them lets them run after this handler has returned.
    if (command == ID_FILE_CREATE_NEWSLETTER || command == ID_FILE_OPEN ||
        (command >= ID_FILE_MRU_FIRST && command <= ID_FILE_MRU_LAST))
        PostMessage(WM_COMMAND, command);
    return 0;
}

LRESULT CMainWnd::OnFileOpen(WPARAM, LPARAM)
{
    // Each filter pair is separated by "|", and the list ends with "||". The first entry shows
    // both kinds of file.
    const QString filter = LoadAppString(KelvoraFilesText) +
                           QStringLiteral(" (*.kvnl;*.kvmg)|*.kvnl;*.kvmg|") +
                           LoadAppString(NewsletterFilesText) + QStringLiteral(" (*.kvnl)|*.kvnl|") +
                           LoadAppString(MailingListFilesText) + QStringLiteral(" (*.kvmg)|*.kvmg||");
    CFileDialog dialog(true, QString(), GetMyDocumentsFolder(), FileDialogFlags, filter, this);
    if (dialog.DoModal() != IDOK)
        return 0;
    // The extension, not the chosen filter, picks the loader, compared without regard to case. Any
    // other extension opens nothing and shows no message.
    const QString extension = dialog.GetFileExt();
    const bool opened = extension.compare(QLatin1String("kvnl"), Qt::CaseInsensitive) == 0
                            ? OpenNewsletter(dialog.GetPathName())
                        : extension.compare(QLatin1String("kvmg"), Qt::CaseInsensitive) == 0
                            ? OpenMailingList(dialog.GetPathName())
                            : false;
    if (opened)
        GiveKeysToView();
    return 0;
}

LRESULT CMainWnd::OnOpenRecent(WPARAM wParam, LPARAM)
{
    // The command id maps back to the position RebuildRecentItems gave it; an empty slot does
    // nothing.
    const int position = int(LOWORD(wParam) - ID_FILE_MRU_FIRST);
    const ndb::CNdbBase* link = m_context->GetShortcuts().Recent().GetItemAt(position);
    if (!link)
        return 0;
    // The document open here is this program's own lock holder: it is shown, not refused as in use.
    const ndb::CNdbBase* document = m_context->GetCurrentDocument();
    if (document && link->GetPath() == document->GetPath())
        ShowOpenDocument();
    else if (OpenLink(link))
        GiveKeysToView();
    return 0;
}

LRESULT CMainWnd::OnFileClose(WPARAM, LPARAM)
{
    // Cancel or a failed save keeps the document open; the result is not needed here.
    CloseDocument();
    return 0;
}

LRESULT CMainWnd::OnFileSave(WPARAM, LPARAM)
{
    // Save first ends the layout editing, keeping the edits in the record; a second Save writes.
    if (CWndLayout& layout = m_viewNewsletter.GetLayout(); layout.IsEditing())
    {
        // The result of SaveEdit is not checked here; the next Save writes the file.
        layout.SaveEdit();
        return 0;
    }
    // The lock stays on while the file is written beside the old one and renamed over it.
    if (ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
        newsletter && newsletter->IsModified())
    {
        const QString path = newsletter->GetString(ndb::NewsletterPath);
        errno = 0;
        if (newsletter->Save(path, QString(), 0, 0))
        {
            SetTitle(newsletter->GetString(ndb::NewsletterFileName), false);
            TellRecordNotWritten(*newsletter);
        }
        else
            ShowSaveError(CantSaveNewsletterText, path, errno);
    }
    else if (ndb::CNdbMailGroup* list = m_context->GetOpenMailingList(); list && list->IsModified())
    {
        const QString path = list->GetString(ndb::MailGroupPath);
        errno = 0;
        if (list->Save(path, QString(), 0, 0))
            SetTitle(list->GetString(ndb::MailGroupFileName), false);
        else
            ShowSaveError(CantSaveMailingListText, path, errno);
    }
    else
    {
        return 0;
    }
    // Reached only after a save was tried, whether or not it succeeded. A lock that is not held,
    // for example one whose Create failed at open, is taken again on the document's path.
    if (!m_lock.IsHeld())
        m_lock.Create(m_context->GetCurrentDocument()->GetPath());
    return 0;
}

LRESULT CMainWnd::OnFileSaveAs(WPARAM, LPARAM)
{
    // Save As exists only for newsletters.
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    if (!newsletter)
        return 0;
    // The copy takes the edits: the layout editing ends first, keeping them in the record.
    if (CWndLayout& layout = m_viewNewsletter.GetLayout(); layout.IsEditing() && !layout.SaveEdit())
        return 0;
    const QString filter = LoadAppString(NewsletterFilterText) + QStringLiteral(" (*.kvnl)|*.kvnl|") +
                           LoadAppString(TemplateFilterText) + QStringLiteral(" (*.kvnlt)|*.kvnlt||");
    QString path;
    for (;;)
    {
        // The dialog starts at the newsletter's path and opens again each time overwriting is
        // declined, until a path is accepted or the dialog is cancelled.
        CFileDialog dialog(false, QString(), newsletter->GetString(ndb::NewsletterPath), FileDialogFlags,
                           filter, this);
        if (dialog.DoModal() != IDOK)
            return 0;
        path = dialog.GetPathName();
        if (ConfirmOverwrite(path, true))
            break;
    }
    SaveNewsletterAs(path);
    return 0;
}

LRESULT CMainWnd::OnAppExit(WPARAM, LPARAM)
{
    // Posting WM_CLOSE goes through OnClose, so exiting asks to save just as closing the window
    // does.
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CMainWnd::OnDocumentChanged(WPARAM, LPARAM)
{
    // A change made anywhere else clears the page-only mark, so a later drop of page edits no
    // longer unmarks the document.
    m_markedByPageOnly = false;
    MarkDocumentModified();
    return 0;
}

// Both documents are marked if both are open; the title takes the newsletter's file name first.
void CMainWnd::MarkDocumentModified()
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    ndb::CNdbMailGroup* list = m_context->GetOpenMailingList();
    if (newsletter)
        newsletter->SetModified(true);
    if (list)
        list->SetModified(true);
    QString fileName;
    if (newsletter)
        fileName = newsletter->GetString(ndb::NewsletterFileName);
    else if (list)
        fileName = list->GetString(ndb::MailGroupFileName);
    SetTitle(fileName, true);
}

LRESULT CMainWnd::OnPageEdited(WPARAM, LPARAM)
{
    const ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    // A page edit marks only a newsletter that is not already modified, and remembers that the
    // mark came from the page alone.
    if (!newsletter || newsletter->IsModified())
        return 0;
    m_markedByPageOnly = true;
    MarkDocumentModified();
    return 0;
}

LRESULT CMainWnd::OnPageEditsDropped(WPARAM, LPARAM)
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    // The mark is cleared in every case, and only a modification set by page edits alone is
    // undone. For example, a page edited and then dropped gets back its clean title; a page
    // edited, then a field changed, then the page dropped stays modified.
    if (!std::exchange(m_markedByPageOnly, false) || !newsletter)
        return 0;
    newsletter->SetModified(false);
    SetTitle(newsletter->GetString(ndb::NewsletterFileName), false);
    return 0;
}

LRESULT CMainWnd::OnToggleNavigationPane(WPARAM, LPARAM)
{
    // When the pane is shown again, a split below MinimumShownSplit is raised to it. The layout is
    // recalculated and repainted in both cases.
    if (m_splitter.IsCollapsed())
    {
        m_splitter.SetCollapsed(false);
        if (m_splitter.GetSplitPosition() < MinimumShownSplit)
            m_splitter.SetSplitPosition(MinimumShownSplit);
    }
    else
    {
        m_splitter.SetCollapsed(true);
    }
    m_splitter.RecalcLayout();
    m_splitter.Invalidate();
    return 0;
}

LRESULT CMainWnd::OnAbout(WPARAM, LPARAM)
{
    CDlgAbout dialog(m_context, this);
    dialog.DoModal();
    return 0;
}

LRESULT CMainWnd::OnHelpContents(WPARAM, LPARAM)
{
    // Help is shown through UM_SHOW_HELP, with topic 0 for the contents.
    SendMessage(UM_SHOW_HELP, 0);
    return 0;
}

LRESULT CMainWnd::OnHelpTutorial(WPARAM, LPARAM)
{
    SendMessage(UM_SHOW_HELP, ID_HELP_TUTORIAL);
    return 0;
}

LRESULT CMainWnd::OnHelpIntroMovie(WPARAM, LPARAM)
{
    RunIntroMovie(GetLanguageCode());
    return 0;
}

LRESULT CMainWnd::OnHelpVisit(WPARAM, LPARAM)
{
    OpenOnlinePageOrSay(1);
    return 0;
}

LRESULT CMainWnd::OnHelpSupport(WPARAM, LPARAM)
{
    OpenOnlinePageOrSay(2);
    return 0;
}

LRESULT CMainWnd::OnSplashEnded(WPARAM, LPARAM)
{
    // Shortcuts set aside at load are reported once, together with the shortcut file's path, and
    // then forgotten.
    if (!m_shortcutsSetAside.isEmpty())
    {
        AfxMessageBox(FormatResourceText(LoadAppString(ShortcutsSetAsideText),
                                         {CShortcutStore::FilePath(false), m_shortcutsSetAside}),
                      MB_ICONEXCLAMATION);
        m_shortcutsSetAside.clear();
    }
    // The pending path picks its loader by whether it contains the extension, and the newsletter
    // test comes first. An empty path opens nothing.
    const bool opened =
        (m_pendingDocument.contains(QLatin1String(".kvnl")) && OpenNewsletter(m_pendingDocument)) ||
        (m_pendingDocument.contains(QLatin1String(".kvmg")) && OpenMailingList(m_pendingDocument));
    // The window's first keys, where every dialog that finds none gives them back.
    GiveKeysToView();
    // When nothing was opened, the intro menu is posted, to run after this handler.
    if (!opened)
        PostMessage(WM_COMMAND, ID_FILE_INTRO_MENU);
    return 0;
}

LRESULT CMainWnd::OnSiteAccounts(WPARAM, LPARAM)
{
    ShellHooks::Get().runSiteAccounts(this);
    return 0;
}

LRESULT CMainWnd::OnCheckForUpdates(WPARAM, LPARAM)
{
    // A true result from the update closes the program through WM_CLOSE, with the usual save
    // question.
    if (ShellHooks::Get().runUpdate(this))
        PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CMainWnd::OnAutoUpdate(WPARAM, LPARAM)
{
    // The check mark changes at the next menu update, through OnUpdateCommand.
    UpdateOnStart::Toggle();
    return 0;
}
