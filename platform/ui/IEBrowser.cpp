#include "platform/ui/IEBrowser.h"

#include "platform/core/Shell.h"
#include "platform/ui/BrowserChannel.h"
#include "platform/ui/BrowserProfile.h"
#include "platform/ui/EditingLibrary.h"
#include "platform/ui/FocusFrame.h"
#include "platform/ui/HtmlDocument.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NestedWait.h"
#include "platform/ui/PageAccessible.h"
#include "platform/ui/WndHost.h"

#include <QApplication>
#include <QChildEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <functional>
#include <utility>

namespace
{
// The kind of a failed load: the engine's network error codes, which its domains only group
// coarsely, taken together as a person can be told them.
PageLoadFailureKind LoadFailureKind(const QWebEngineLoadingInfo& info)
{
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return PageLoadFailureKind::HttpStatus;
    if (info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain)
        return PageLoadFailureKind::Certificate;
    switch (info.errorCode())
    {
    case -7:   // timed out
    case -118: // connection timed out
        return PageLoadFailureKind::NoAnswer;
    case -100: // connection closed
    case -101: // connection reset
    case -103: // connection aborted
    case -324: // empty response
        return PageLoadFailureKind::ConnectionLost;
    case -102:
        return PageLoadFailureKind::Refused;
    case -104: // connection failed
    case -109: // address unreachable
        return PageLoadFailureKind::Unreachable;
    case -105: // name not resolved
    case -137: // name resolution failed
        return PageLoadFailureKind::NameNotFound;
    case -106:
        return PageLoadFailureKind::Offline;
    case -107: // SSL protocol error
    case -113: // SSL version or cipher mismatch
        return PageLoadFailureKind::Certificate;
    case -310:
        return PageLoadFailureKind::TooManyRedirects;
    case -311: // unsafe redirect
        return PageLoadFailureKind::UnsafeRedirect;
    case -108: // address invalid
    case -300: // invalid URL
    case -301: // disallowed scheme
    case -302: // unknown scheme
        return PageLoadFailureKind::InvalidAddress;
    default:
        return PageLoadFailureKind::Other;
    }
}

// The page of a browser control: it lets the control decide on each navigation of the top-level
// document, telling how it came (a click on a link, a redirect); frames inside the page navigate
// unasked.
class CBrowserPage : public QWebEnginePage
{
public:
    using Decide = std::function<bool(const QUrl&, NavigationType)>;

    CBrowserPage(QWebEngineProfile* profile, Decide decide)
        : QWebEnginePage(profile), m_decide(std::move(decide))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Page scripts are off where content is shown, so a link is followed only on a real
        // click; a refresh or a redirect comes as a redirect.
        return !isMainFrame || m_decide(url, type);
    }

private:
    Decide m_decide;
};
} // namespace

CIEBrowser::CIEBrowser() = default;

CIEBrowser::~CIEBrowser()
{
    DestroyWindow();
    // The engine wants every page gone before its profile.
    delete m_page;
    delete m_channel;
    m_profile.reset();
}

namespace
{
// Keeps the shortcut override of the keys with Ctrl or Alt from the view's widgets: unanswered,
// the key press itself comes next, through the program's accelerators.
class CHostKeyFilter : public QObject
{
public:
    explicit CHostKeyFilter(const QPointer<QWebEngineView>& view) : m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !m_view || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
        return (modifiers & (Qt::ControlModifier | Qt::AltModifier)) &&
               (widget == m_view || m_view->isAncestorOf(widget));
    }

private:
    QPointer<QWebEngineView> m_view;
};

// Counts the key presses that the engine's widget in the view takes for the page, and the releases
// of those presses: a press the program took for a command is no key of the page's, nor is its
// release. The engine makes that widget anew as pages come and go, and it is always the view's
// focus proxy.
class CPageKeyCounter : public QObject
{
public:
    CPageKeyCounter(QWidget* view, CIEBrowser::KeyCount& count) : m_view(view), m_count(count)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && watched == m_view)
        {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        else if (m_view && watched == m_view->focusProxy())
        {
            Count(event);
        }
        return false;
    }

private:
    void Count(QEvent* event)
    {
        if (event->type() == QEvent::KeyPress)
        {
            ++m_count.presses;
            m_held.insert(static_cast<QKeyEvent*>(event)->nativeScanCode());
        }
        else if (event->type() == QEvent::KeyRelease)
        {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && m_held.remove(key->nativeScanCode()))
                ++m_count.releases;
        }
    }

    QPointer<QWidget> m_view;
    CIEBrowser::KeyCount& m_count;
    QSet<quint32> m_held;
};
} // namespace

void CIEBrowser::SetHostUndoKeys(bool on)
{
    m_hostUndoKeys = on;
    m_hostKeyFilter.reset();
    if (on && QCoreApplication::instance())
    {
        m_hostKeyFilter = std::make_unique<CHostKeyFilter>(m_view);
        QCoreApplication::instance()->installEventFilter(m_hostKeyFilter.get());
    }
}

bool CIEBrowser::Create(const QString& className, DWORD style, const CRect& rect, CWnd* parent, UINT id,
                        void*)
{
    if (IsWindow())
        return false;
    m_receiver = parent;
    return CWnd::Create(className, QString(), (style & ~WS_POPUP) | WS_CHILD | WS_VISIBLE, rect, parent, id);
}

QWidget* CIEBrowser::CreateHostWidget(QWidget* parent, DWORD, DWORD)
{
    m_profile = SharedBrowserProfile();
    m_page = new CBrowserPage(m_profile.get(),
                              [this](const QUrl& url, QWebEnginePage::NavigationType type)
                              {
                                  const QString address = url.toString();
                                  m_navigationByClick = type == QWebEnginePage::NavigationTypeLinkClicked;
                                  m_refused = SendToParent(UM_BROWSER_BEFORE_NAVIGATE, LPARAM(&address)) == 1;
                                  m_navigationByClick = false;
                                  m_requestTaken = true;
                                  if (!m_refused && type == QWebEnginePage::NavigationTypeRedirect)
                                      OnRedirect(url);
                                  return !m_refused;
                              });
    QObject::connect(m_page, &QWebEnginePage::loadStarted,
                     [this]
                     {
                         m_loadUnreported = true;
                         OnLoadStarted();
                     });
    QObject::connect(m_page, &QWebEnginePage::loadFinished, [this](bool ok) { OnLoadFinished(ok); });
    QObject::connect(
        m_page, &QWebEnginePage::loadingChanged,
        [this](const QWebEngineLoadingInfo& info)
        {
            // A navigation given up (refused by the parent, or overtaken by another)
            // leaves the page that was there: no failure of that page.
            constexpr int Aborted = -3;
            const bool httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                m_loadFailure.reset();
            else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                     (httpStatus || info.errorCode() != Aborted))
                m_loadFailure =
                    LoadFailure{LoadFailureKind(info), httpStatus ? info.errorCode() : 0, info.errorString()};
        });
    QObject::connect(m_page, &QWebEnginePage::urlChanged,
                     [this](const QUrl& url)
                     {
                         const QString address = url.toString();
                         SendToParent(UM_BROWSER_NAVIGATE_COMPLETE, LPARAM(&address));
                         if (!m_requested.isEmpty() && url.matches(m_requested, QUrl::StripTrailingSlash) &&
                             !IsEngineLoading())
                         {
                             // An end the engine has still to report is the page before's; what
                             // was shown is looked at after that end.
                             m_endOfPageBefore = m_endOfPageBefore || m_loadUnreported;
                             QTimer::singleShot(0, m_page, [this] { OnShownWithoutLoad(); });
                         }
                     });
    QObject::connect(m_page, &QWebEnginePage::geometryChangeRequested,
                     [this](const QRect& geometry)
                     {
                         SendToParent(UM_BROWSER_SET_WIDTH, geometry.width());
                         SendToParent(UM_BROWSER_SET_HEIGHT, geometry.height());
                     });
    QObject::connect(m_page, &QWebEnginePage::newWindowRequested,
                     [this](QWebEngineNewWindowRequest& request)
                     {
                         // Only a person's click may hand an address to the desktop.
                         if (request.isUserInitiated())
                             OnNewWindow(request.requestedUrl().toString());
                     });
    m_page->scripts().insert(EditingLibraryScript());
    m_channel = new CBrowserChannel(this);
    auto* channel = new QWebChannel(m_page);
    channel->registerObject(QStringLiteral("kvHost"), m_channel);
    m_page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    auto* view = new CWndHost<QWebEngineView>(this, parent);
    CPageAccessible::Describe(view);
    view->setPage(m_page);
    // The parent decides on the menu before the engine shows its own.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested,
                     [this](const QPoint& position) { OnContextMenuRequested(position); });
    m_view = view;
    m_keyCounter = std::make_unique<CPageKeyCounter>(view, m_keysToPage);
    // The document draws no focus of its own that a person could rely on.
    CFocusFrame::Attach(view);
    return view;
}

LRESULT CIEBrowser::SendToParent(UINT message, LPARAM lParam)
{
    if (!m_receiver || !m_receiver->IsWindow())
        return 0;
    return m_receiver->SendMessage(message, GetDlgCtrlID(), lParam);
}

void CIEBrowser::SetPageScripts(bool on)
{
    if (m_page)
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
}

bool CIEBrowser::Navigate(const QString& url)
{
    // A page in view mode has nothing to switch off; asking it would wait for its renderer.
    if (m_editFlag)
        SetEditMode(false);
    const QUrl address(url);
    if (!m_page || !address.isValid() || address.isRelative())
        return false;
    OnLoadStarted();
    m_endOfPageBefore = m_endOfPageBefore || IsEndReportOnItsWay();
    m_requested = address;
    m_requestTaken = false;
    m_page->load(address);
    m_navigated = true;
    return true;
}

bool CIEBrowser::SetDocumentHTML(const QString& html, const QString& baseUrl)
{
    // The engine takes the text as a data address, which it refuses beyond 2 MB.
    constexpr qsizetype MaxHtmlBytes = 1536 * 1024;
    if (!m_page || !m_navigated)
        return false;
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() > MaxHtmlBytes)
        return false;
    OnLoadStarted();
    m_endOfPageBefore = m_endOfPageBefore || IsEndReportOnItsWay();
    ForgetRequestedAddress();
    m_page->setContent(bytes, QStringLiteral("text/html;charset=UTF-8"), QUrl(baseUrl));
    return true;
}

// A document given as text or a step in the history takes the place of the address asked for.
void CIEBrowser::ForgetRequestedAddress()
{
    m_requested.clear();
    m_requestTaken = false;
}

bool CIEBrowser::IsEngineLoading() const
{
    // The engine's Stop command is enabled exactly while it loads.
    return m_page->action(QWebEnginePage::Stop)->isEnabled();
}

void CIEBrowser::OnLoadStarted()
{
    m_status.clear();
    m_selectionText = {};
    m_statusSerial = -1;
    if (!m_loaded)
        return;
    m_loadedBefore = true;
    m_loaded = false;
}

void CIEBrowser::OnLoadFinished(bool ok)
{
    m_loadUnreported = false;
    // The engine had ended the page before's load when the document now asked for was asked
    // for, and reports that end only now: the document asked for comes with a load of its own,
    // or is shown without one.
    if (std::exchange(m_endOfPageBefore, false))
        return;
    const QUrl requested = std::exchange(m_requested, QUrl());
    // A navigation the parent refused leaves the document that was there.
    if (!ok && m_refused)
    {
        m_refused = false;
        m_loaded = m_loadedBefore;
        return;
    }
    m_refused = false;
    // A click that ends without a new document (an embedded file handed out as a download that
    // nobody takes) leaves the document that was there, as a refused navigation does.
    if (!ok && m_loadedBefore && requested.isEmpty() && m_page->url().toString() == m_url)
    {
        m_loaded = true;
        m_loadedBefore = false;
        return;
    }
    const bool otherPage =
        !requested.isEmpty() && !m_page->url().matches(requested, QUrl::StripTrailingSlash);
    // The engine reports loads that overlap as one: an address asked for while the page before
    // still loads may have no start of its own, and the page before's end may come first. The
    // address is then shown later, with or without a load of its own.
    if (ok && otherPage)
    {
        m_requested = requested;
        return;
    }
    ReportDocumentComplete(ok);
}

void CIEBrowser::OnRedirect(const QUrl& target)
{
    // A server sends the address asked for on before the engine has shown anything of it: the page
    // it ends at is the page asked for, and its end is that page's end. A refresh written in a page
    // comes from the page shown, which stays what was asked for.
    if (!m_requested.isEmpty() && !ShownAddress().matches(m_requested, QUrl::StripTrailingSlash))
        m_requested = target;
}

QUrl CIEBrowser::ShownAddress() const
{
    // The history's current entry is the last document the engine showed, not one it loads.
    QWebEngineHistory* history = m_page->history();
    return history->count() > 0 ? history->currentItem().url() : QUrl();
}

void CIEBrowser::OnShownWithoutLoad()
{
    if (m_requested.isEmpty() || !m_page->url().matches(m_requested, QUrl::StripTrailingSlash) ||
        IsEngineLoading())
        return;
    // Another document that the engine showed without reporting its load may not be all there
    // yet: loaded again, its load is reported from start to end. A part of the document shown is
    // there once it is shown.
    if (m_requestTaken)
    {
        m_page->triggerAction(QWebEnginePage::Reload);
        return;
    }
    m_requested.clear();
    ReportDocumentComplete(true);
}

void CIEBrowser::ReportDocumentComplete(bool ok)
{
    m_loadedBefore = false;
    m_loaded = ok;
    m_url = m_page->url().toString();
    // A failed load completes too, so that a waiting caller learns of it at once.
    SendToParent(UM_BROWSER_DOCUMENT_COMPLETE, LPARAM(&m_url));
}

void CIEBrowser::OnContextMenuRequested(const QPoint& position)
{
    // The engine asks for the menu after the page's menu event has run, so the page's answer names
    // what was clicked and the keys held then. A report over the channel could come after the
    // engine's request, or wait for a channel still connecting right after a load.
    WhenPageSettles(EditingLibraryCall("takeMenuEvent"),
                    [this, position](const QVariant& answer)
                    {
                        const QVariantMap event = answer.toMap();
                        const QPoint at(event.value(QStringLiteral("x")).toInt(),
                                        event.value(QStringLiteral("y")).toInt());
                        // A page without the library reports nothing: its keys are those held now.
                        const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
                        if (event.isEmpty() || at != position)
                            ShowContextMenu(
                                position, QVariant(),
                                {held.testFlag(Qt::ControlModifier), held.testFlag(Qt::ShiftModifier)});
                        else
                            ShowContextMenu(position, event.value(QStringLiteral("ref")),
                                            {event.value(QStringLiteral("ctrlKey")).toBool(),
                                             event.value(QStringLiteral("shiftKey")).toBool()});
                    });
}

void CIEBrowser::ShowContextMenu(const QPoint& position, const QVariant& ref, HtmlEventKeys keys)
{
    QPointer<QWebEngineView> view = m_view;
    if (ReportPointerEvent(UM_BROWSER_CONTEXT_MENU, position, ref, keys) == 0 || !view)
        return;
    QMenu* menu = view->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view->mapToGlobal(position));
}

bool CIEBrowser::PreTranslateMessage(MSG* msg)
{
    if (IsContextMenuKeyIn(*msg, this))
    {
        OpenMenuAtCaret();
        return true;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CIEBrowser::OpenMenuAtCaret()
{
    WhenPageSettles(EditingLibraryCall("caretMenuTarget"),
                    [this](const QVariant& answer)
                    {
                        const QVariantMap target = answer.toMap();
                        const QPoint at(target.value(QStringLiteral("x")).toInt(),
                                        target.value(QStringLiteral("y")).toInt());
                        // No key counts as held: Shift belongs to the key that asked for the menu.
                        ShowContextMenu(at, target.value(QStringLiteral("ref")), {});
                    });
}

void CIEBrowser::WhenPageSettles(std::function<void()> report)
{
    // The answer to an empty script comes after everything the page had started.
    WhenPageSettles(QStringLiteral("0"), [report = std::move(report)](const QVariant&) { report(); });
}

void CIEBrowser::WhenPageSettles(const QString& script, std::function<void(const QVariant&)> report)
{
    QPointer<QWebEngineView> view = m_view;
    // A timer of its own, not a queued call: a call queued from inside the engine's work runs
    // before the engine is back in the event loop.
    // A report that comes while the program waits on a page reaches the parent after the wait.
    auto later = [view, report = std::move(report)](const QVariant& answer)
    {
        if (view)
            QTimer::singleShot(1, view,
                               [view, report, answer]
                               {
                                   CNestedWait::RunOutside(
                                       [view, report, answer]
                                       {
                                           if (view)
                                               report(answer);
                                       });
                               });
    };
    if (m_page)
        m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, later);
    else
        later(QVariant());
}

LRESULT CIEBrowser::ReportPointerEvent(UINT message, const QPoint& client, const QVariant& ref,
                                       HtmlEventKeys keys)
{
    if (!m_view)
        return 0;
    const QPoint screen = m_view->mapToGlobal(client);
    m_event.emplace(CPoint(screen), CPoint(client),
                    CHtmlElement::FromAnswer(m_page, ref, CHtmlDocument::DefaultTimeout), keys);
    const LRESULT reply = SendToParent(message);
    m_event.reset();
    return reply;
}

void CIEBrowser::OnNewWindow(const QString& address)
{
    // Allowed new windows leave the program, and only for addresses the desktop may be given.
    if (SendToParent(UM_BROWSER_NEW_WINDOW, LPARAM(&address)) == 0 && IsDesktopAddress(address))
        ShellOpen(address);
}

std::unique_ptr<CHtmlEventObj> CIEBrowser::GetEvent() const
{
    return m_event ? std::make_unique<CHtmlEventObj>(*m_event) : nullptr;
}

bool CIEBrowser::CanGoBack() const
{
    return m_page && m_page->history()->canGoBack();
}

bool CIEBrowser::CanGoForward() const
{
    return m_page && m_page->history()->canGoForward();
}

bool CIEBrowser::GoBack()
{
    if (!CanGoBack())
        return false;
    ForgetRequestedAddress();
    m_page->history()->back();
    return true;
}

bool CIEBrowser::GoForward()
{
    if (!CanGoForward())
        return false;
    ForgetRequestedAddress();
    m_page->history()->forward();
    return true;
}

DWORD CIEBrowser::QueryStatus(UINT commandId) const
{
    if (!m_page || !m_loaded)
        return 0;
    switch (commandId)
    {
    case IDM_COPY:
        return OLECMDF_SUPPORTED | (m_page->hasSelection() ? OLECMDF_ENABLED : 0);
    case IDM_CUT:
        return OLECMDF_SUPPORTED | (m_editFlag && m_page->hasSelection() ? OLECMDF_ENABLED : 0);
    case IDM_PRINT:
    case IDM_PRINTPREVIEW:
        // The engine prints one job at a time.
        return OLECMDF_SUPPORTED | (m_printing ? 0 : OLECMDF_ENABLED);
    default:
        return m_status.value(commandId, 0);
    }
}

void CIEBrowser::ApplyStatus(const QVariantMap& state)
{
    // Reports travel apart from the answers of the bridge; an older one must not win.
    const qint64 serial = state.value(QStringLiteral("serial")).toLongLong();
    if (serial < m_statusSerial)
        return;
    m_statusSerial = serial;
    m_status.clear();
    const QVariantMap states = state.value(QStringLiteral("states")).toMap();
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        m_status.insert(it.key().toUInt(), DWORD(it.value().toUInt()));
    const QVariantMap text = state.value(QStringLiteral("text")).toMap();
    m_selectionText = {text.value(QStringLiteral("style")).toString(),
                       text.value(QStringLiteral("font")).toString(),
                       text.value(QStringLiteral("size")).toInt()};
}

void CIEBrowser::RefreshStatus()
{
    std::unique_ptr<CHtmlDocument> document;
    QVariant status;
    if (GetDHtmlDocument(document) && document->Call(QStringLiteral("status"), {}, status))
        ApplyStatus(status.toMap());
}

bool CIEBrowser::IsCommandEnabled(UINT commandId) const
{
    const DWORD wanted = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    return (QueryStatus(commandId) & wanted) == wanted;
}

void CIEBrowser::ExecCommandIfEnabled(UINT commandId)
{
    if (IsCommandEnabled(commandId))
        ExecCommand(commandId, OLECMDEXECOPT_DODEFAULT);
}

HRESULT CIEBrowser::ExecCommand(UINT commandId, DWORD, const QVariant* in, QVariant* out)
{
    if (!m_page || !m_loaded || !m_view)
        return E_FAIL;
    switch (commandId)
    {
    case IDM_COPY:
        m_page->triggerAction(QWebEnginePage::Copy);
        return S_OK;
    case IDM_CUT:
        if (!m_editFlag)
            return E_FAIL;
        m_page->triggerAction(QWebEnginePage::Cut);
        return S_OK;
    case IDM_PRINT:
        Print();
        return S_OK;
    case IDM_PRINTPREVIEW:
        PrintPreview();
        return S_OK;
    default:
        break;
    }
    QVariant answer;
    if (!CHtmlDocument(m_page).Call(QStringLiteral("exec"), {commandId, in ? *in : QVariant()}, answer))
        return E_FAIL;
    const QVariantMap result = answer.toMap();
    ApplyStatus(result.value(QStringLiteral("status")).toMap());
    if (!result.value(QStringLiteral("known")).toBool())
        return E_NOTIMPL;
    if (out)
        *out = result.value(QStringLiteral("out"));
    return result.value(QStringLiteral("ok")).toBool() ? S_OK : E_FAIL;
}

HRESULT CIEBrowser::SetEditOption(UINT commandId, const QVariant& value, DWORD minimumStatus)
{
    if ((QueryStatus(commandId) & minimumStatus) != minimumStatus)
        return E_FAIL;
    return ExecCommand(commandId, OLECMDEXECOPT_DODEFAULT, &value);
}

HRESULT CIEBrowser::ExecCommandWithValue(DWORD minimumStatus, const QString* value, UINT commandId,
                                         DWORD option)
{
    if ((QueryStatus(commandId) & minimumStatus) != minimumStatus)
        return E_FAIL;
    if (!value)
        return ExecCommand(commandId, option);
    const QVariant input(*value);
    return ExecCommand(commandId, option, &input);
}

bool CIEBrowser::HasSeenEveryKey(const QVariantMap& edits) const
{
    return edits.value(QStringLiteral("keyPresses")).toLongLong() >= m_keysToPage.presses &&
           edits.value(QStringLiteral("keyReleases")).toLongLong() >= m_keysToPage.releases;
}

void CIEBrowser::SetEditMode(bool on)
{
    // The page counts the keys of its edit mode from here on too.
    if (on)
        m_keysToPage = {};
    // A page that could not switch (still loading, gone) stays in view mode.
    const bool switched = SetDesignMode(on);
    m_editFlag = on && switched;
}

bool CIEBrowser::SetDesignMode(bool on)
{
    QVariant result;
    if (!m_page || !m_loaded ||
        !CHtmlDocument(m_page).Call(QStringLiteral("setEditMode"),
                                    {on, m_hostUndoKeys, m_view ? m_view->accessibleName() : QString()},
                                    result))
        return false;
    ApplyStatus(result.toMap());
    return true;
}

bool CIEBrowser::LoadHtml(const QString& html)
{
    QVariant result;
    return m_page && m_loaded && CHtmlDocument(m_page).Call(QStringLiteral("loadHtml"), {html}, result) &&
           result.toBool();
}

bool CIEBrowser::CallLibrary(CIEBrowser& browser, const QString& function, const QVariantList& args,
                             QVariant& result)
{
    std::unique_ptr<CHtmlDocument> document;
    if (!browser.GetDHtmlDocument(document) || !document->Call(function, args, result))
        return false;
    // The operation may have changed what the commands can do at the selection.
    browser.RefreshStatus();
    return true;
}

bool CIEBrowser::SetSelection(CIEBrowser& browser, const CHtmlElement& element, bool collapse)
{
    QVariant result;
    return CallLibrary(browser, QStringLiteral("setSelection"), {element.GetRef(), collapse}, result) &&
           result.toBool();
}

bool CIEBrowser::InsertHtml(CIEBrowser& browser, const QString& html)
{
    QVariant result;
    return CallLibrary(browser, QStringLiteral("insertHtml"), {html}, result) && result.toBool();
}

bool CIEBrowser::InsertTable(CIEBrowser& browser, const QString& html)
{
    QVariant result;
    return CallLibrary(browser, QStringLiteral("insertTable"), {html}, result) && result.toBool();
}

std::optional<CHtmlElement> CIEBrowser::FindBlockContainer(const CHtmlElement& element, int& depth)
{
    depth = 0;
    QVariant result;
    if (!CHtmlDocument(element.GetPage()).Call(QStringLiteral("blockContainer"), {element.GetRef()}, result))
        return std::nullopt;
    const QVariantMap answer = result.toMap();
    depth = answer.value(QStringLiteral("depth")).toInt();
    return CHtmlElement::FromAnswer(element.GetPage(), answer.value(QStringLiteral("ref")),
                                    CHtmlDocument::DefaultTimeout);
}

std::optional<CHtmlElement> CIEBrowser::FindAncestorByTag(const CHtmlElement& element, const QString& tagName)
{
    QVariant result;
    if (!CHtmlDocument(element.GetPage())
             .Call(QStringLiteral("ancestorByTag"), {element.GetRef(), tagName}, result))
        return std::nullopt;
    return CHtmlElement::FromAnswer(element.GetPage(), result, CHtmlDocument::DefaultTimeout);
}

std::optional<CHtmlElement> CIEBrowser::FindElementByName(CIEBrowser& browser, const QString& name)
{
    QVariant result;
    if (!CallLibrary(browser, QStringLiteral("byName"), {name}, result))
        return std::nullopt;
    return CHtmlElement::FromAnswer(browser.m_page, result, CHtmlDocument::DefaultTimeout);
}

QString CIEBrowser::GetBlockStyleName(const CHtmlElement& element)
{
    QVariant result;
    if (!CHtmlDocument(element.GetPage()).Call(QStringLiteral("blockStyleName"), {element.GetRef()}, result))
        return QString();
    return result.toString();
}

QString CIEBrowser::GetSelectionStyleName(CIEBrowser& browser)
{
    QVariant result;
    return CallLibrary(browser, QStringLiteral("selectionStyleName"), {}, result) ? result.toString()
                                                                                  : QString();
}

int CIEBrowser::GetSelectionFontSize(CIEBrowser& browser)
{
    QVariant result;
    return CallLibrary(browser, QStringLiteral("selectionFontSize"), {}, result) ? result.toInt() : 0;
}

bool CIEBrowser::SetDefaultFontSize(CIEBrowser& browser)
{
    QVariant result;
    return CallLibrary(browser, QStringLiteral("setFontSize"), {0, QString()}, result) && result.toBool();
}

bool CIEBrowser::SetFontSize(CIEBrowser& browser, int size, const QString& unit)
{
    QVariant result;
    return CallLibrary(browser, QStringLiteral("setFontSize"), {size, unit}, result) && result.toBool();
}

void CIEBrowser::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, m_view);
    if (dialog.exec() == QDialog::Accepted)
        PrintAndWait(&printer);
}

void CIEBrowser::PrintPreview()
{
    QPrintPreviewDialog preview(m_view);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [this](QPrinter* printer) { PrintAndWait(printer); });
    preview.exec();
}

bool CIEBrowser::PrintAndWait(QPrinter* printer)
{
    if (!m_view || m_printing)
        return false;
    // The engine draws on the printer after print() has returned, so the printer has to outlive
    // the job: the wait ends only when the engine reports the job done.
    m_printing = true;
    QPointer<QWebEngineView> view = m_view;
    bool printed = false;
    CNestedWait wait;
    const QMetaObject::Connection finished = QObject::connect(view, &QWebEngineView::printFinished,
                                                              [&](bool success)
                                                              {
                                                                  printed = success;
                                                                  wait.Quit();
                                                              });
    const QMetaObject::Connection gone = QObject::connect(view, &QObject::destroyed, [&] { wait.Quit(); });
    view->print(printer);
    wait.Run(-1);
    QObject::disconnect(finished);
    QObject::disconnect(gone);
    m_printing = false;
    return printed;
}

bool CIEBrowser::GetDHtmlDocument(std::unique_ptr<CHtmlDocument>& document) const
{
    if (!m_page || !m_loaded)
        return false;
    document = std::make_unique<CHtmlDocument>(m_page);
    return true;
}

bool CIEBrowser::GetLoadingDocument(std::unique_ptr<CHtmlDocument>& document) const
{
    if (!m_page)
        return false;
    document = std::make_unique<CHtmlDocument>(m_page);
    return true;
}
