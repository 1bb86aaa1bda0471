#pragma once

#include "app/DocumentLock.h"
#include "app/ViewMailGroup.h"
#include "app/ViewNav.h"
#include "app/ViewNewsletter.h"
#include "app/WndHelp.h"
#include "app/WndSplash.h"
#include "controls/HorizontalSplitterWnd.h"
#include "platform/ui/Menu.h"

#include <memory>

class CKVContext;
class CMenu;
namespace ndb
{
class CNdbBase;
class CNdbMailGroup;
class CNdbNewsletter;
} // namespace ndb

// The program's one top-level window: the menu bar, a splitter with the navigation pane on the
// left and the open document's view on the right, the open document's lock, the splash, the help
// window and the command route. Every command of the menu and the keys comes here first and goes
// on, in this order, to the splitter's panes (the navigation pane, then the document view), then
// to this window's own
// table. The help window, while it is open, is offered them first when it has the focus and
// else after the splitter. One update handler decides which menu items and buttons are enabled.
class CMainWnd : public CWnd
{
public:
    static constexpr UINT MenuId = 128;
    static constexpr UINT AcceleratorId = 228;
    static constexpr UINT IconId = 128;
    static constexpr UINT SplitterId = 4711;
    static constexpr UINT NavigationViewId = 4712;
    static constexpr int MinimumWidth = 400;
    static constexpr int MinimumHeight = 500;

    explicit CMainWnd(CKVContext* context);
    ~CMainWnd() override;

    // The window with menu 128 at the rectangle, not yet shown.
    bool Create(const CRect& rect);
    // A document named on the command line, opened when the splash ends.
    void SetPendingDocument(const QString& path) { m_pendingDocument = path; }

    bool OnCmdMsg(UINT id, UINT code) override;
    bool PreTranslateMessage(MSG* msg) override;

    // The document life cycle. Every question and error goes through the program's message box.
    bool OpenNewsletter(const QString& path);
    bool OpenMailingList(const QString& path);
    // True when nothing is open afterwards; false when the user cancelled or a save failed.
    bool CloseDocument();
    // Saves the open newsletter under the path: as a template when the path ends in ".kvnlt",
    // else as a copy that is then opened.
    void SaveNewsletterAs(const QString& path);
    // New documents named "<name>.kvnl" and "<name>.kvmg" in the folder, then opened.
    bool CreateEmptyNewsletter(const QString& name, const QString& folder);
    bool CreateMailingList(const QString& name, const QString& folder);
    void SetTitle(const QString& name, bool modified);
    // The display went away: no window can be used any more. A send that stopped has written its
    // results into the open newsletter, which is saved as the send saves it at its end; the lock
    // goes as at any end of the program.
    void EndWithoutDisplay(bool sendStopped);

    CHorizontalSplitterWnd& GetSplitter() { return m_splitter; }
    CWndSplash* GetSplash() const { return m_splash.get(); }
    CWndHelp* GetHelpWindow() const { return m_help.get(); }
    CViewNav& GetNavigationView() { return m_viewNav; }
    CViewNewsletter& GetNewsletterView() { return m_viewNewsletter; }
    CViewMailGroup& GetMailGroupView() { return m_viewMailGroup; }
    const CDocumentLock& GetDocumentLock() const { return m_lock; }

protected:
    const MessageMap* GetMessageMap() const override;
    LRESULT OnCreate(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM lParam);
    LRESULT OnGetMinMaxInfo(WPARAM, LPARAM lParam);
    LRESULT OnInitMenuPopup(WPARAM popup, LPARAM);
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnQueryEndSession(WPARAM, LPARAM);
    LRESULT OnEndSession(WPARAM ending, LPARAM);
    LRESULT OnShowHelp(WPARAM topic, LPARAM);
    LRESULT OnOpenShortcut(WPARAM, LPARAM record);

    LRESULT OnOrganizeNewsletters(WPARAM, LPARAM);
    LRESULT OnOrganizeMailingLists(WPARAM, LPARAM);
    LRESULT OnCreateMailingList(WPARAM, LPARAM);
    LRESULT OnFileOpen(WPARAM, LPARAM);
    LRESULT OnOpenRecent(WPARAM command, LPARAM);
    LRESULT OnFileClose(WPARAM, LPARAM);
    LRESULT OnFileSave(WPARAM, LPARAM);
    LRESULT OnFileSaveAs(WPARAM, LPARAM);
    LRESULT OnAppExit(WPARAM, LPARAM);
    LRESULT OnCreateEmptyNewsletter(WPARAM, LPARAM);
    LRESULT OnCreateNewsletter(WPARAM, LPARAM);
    LRESULT OnIntroMenu(WPARAM, LPARAM);
    LRESULT OnDocumentChanged(WPARAM, LPARAM);
    LRESULT OnPageEdited(WPARAM, LPARAM);
    LRESULT OnPageEditsDropped(WPARAM, LPARAM);
    LRESULT OnToggleNavigationPane(WPARAM, LPARAM);
    LRESULT OnAbout(WPARAM, LPARAM);
    LRESULT OnHelpContents(WPARAM, LPARAM);
    LRESULT OnHelpTutorial(WPARAM, LPARAM);
    LRESULT OnHelpIntroMovie(WPARAM, LPARAM);
    LRESULT OnHelpVisit(WPARAM, LPARAM);
    LRESULT OnHelpSupport(WPARAM, LPARAM);
    LRESULT OnSplashEnded(WPARAM, LPARAM);
    LRESULT OnSiteAccounts(WPARAM, LPARAM);
    LRESULT OnCheckForUpdates(WPARAM, LPARAM);
    LRESULT OnAutoUpdate(WPARAM, LPARAM);
    void OnUpdateCommand(CCmdUI* cmdUI);

private:
    bool OpenDocument(const QString& path, int kind);
    std::unique_ptr<ndb::CNdbBase> LoadDocument(const QString& path, int kind) const;
    // Whether the open document has changes. Edits the layout page still holds count only once
    // collected (CWndLayout::CollectPageEdits, which waits for the page).
    bool IsDocumentModified() const;
    // Sets the open document's modified flag and shows the mark in the title.
    void MarkDocumentModified();
    // Brings the views, the splitter and the navigation pane in line with the open document; the
    // record (a shortcut) is selected in the pane.
    void ShowDocumentViews(const ndb::CNdbBase* selectInPane);
    bool OpenLink(const ndb::CNdbBase* link);
    // Brings the window with the open document forward, as it stands, edits and page alike.
    void ShowOpenDocument();
    void OrganizeShortcuts(UINT groupId);
    void ShowSplash();
    bool IsHelpWindowOpen() const { return m_help && m_help->IsWindow(); }
    bool SaveTemplate(const QString& path);
    // An open document is refused at once; an existing file is written over only on Yes.
    bool ConfirmOverwrite(const QString& path, bool newsletter);
    // A newsletter whose file was marked by a send whose journal is gone is opened only when the
    // person agrees to have that send's recipients taken as unknown.
    bool AcceptUnfinishedSend(ndb::CNdbNewsletter& newsletter);
    // Runs a reading of the record of an issue's sends beside the window, under a wait that says
    // so and offers Abort: a record to a million takes seconds. False when the person stopped it.
    // The reading touches the document: it has ended when this returns, stopped or not.
    bool ReadSendRecord(const std::function<void(const std::atomic<bool>* stop)>& read);
    void RebuildRecentItems(CMenu& popup) const;
    CMenu* FindRecentPopup() const;
    bool IsEnabledByTable(UINT id, bool& enabled) const;
    // The parts of the window that F6 goes through, in the order they stand.
    std::vector<CWnd*> FocusPanes();
    // The keys go into the open document's page or list, else into the navigation pane.
    void GiveKeysToView();
    // Keeps where the window is, for the next start.
    void WritePlacement();

    CHorizontalSplitterWnd m_splitter;
    std::unique_ptr<CWndHelp> m_help;
    std::unique_ptr<CWndSplash> m_splash;
    QString m_pendingDocument;
    // The unreadable shortcut store moved aside at the start, told once the splash has ended.
    QString m_shortcutsSetAside;
    CDocumentLock m_lock;
    CKVContext* m_context;
    CViewNav m_viewNav;
    CViewNewsletter m_viewNewsletter;
    CViewMailGroup m_viewMailGroup;
    CAcceleratorTable m_accelerators;
    bool m_acceleratorsLoaded = false;
    // Whether the modified mark stands for the layout page's edits alone, so that dropping them
    // takes it back.
    bool m_markedByPageOnly = false;
    // The File menu's "Open Recent" popup, found by its entries when the menu is new.
    CMenu* m_recentPopup = nullptr;
    // Where the window was placed when it was made, before its least size and the screen had
    // their say.
    CRect m_placedRect;
};
