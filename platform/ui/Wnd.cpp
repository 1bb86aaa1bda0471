/*
 * Implements a Windows-style window object, CWnd, on top of Qt widgets. Each CWnd is linked to one
 * host widget, and the host hands its Qt events through CWndHostBase::Route to TranslateEvent.
 * TranslateEvent turns each event into a window message and runs it through WindowProc and the
 * class's message map. Dispatch records the message in progress, so that DefWindowProc or Default
 * can pass the Qt event to the widget's base handler; whether that happened decides if the event
 * is accepted. Unhandled commands climb to parent windows. Mouse capture and the main window are
 * file-level globals, and timers are two maps kept on each CWnd.
 */
#include "platform/ui/Wnd.h"

#include "platform/ui/AppAccessible.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayeredWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Notify.h"
#include "platform/ui/PreTranslateFilter.h"
#include "platform/ui/ToolTipRequest.h"
#include "platform/ui/WindowFit.h"
#include "platform/ui/WndAccessible.h"
#include "platform/ui/WndClientArea.h"
#include "platform/ui/WndHost.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cxxabi.h>
#include <memory>
#include <utility>
#include <vector>

namespace
{
Q_LOGGING_CATEGORY(controlsLog, "kelvora.ui.controls")

CWnd* g_capture = nullptr;
CWnd* g_mainWnd = nullptr;
// Guarded pointer, so AfxGetMainWnd returns null once the main window's widget has been deleted,
// even though g_mainWnd still points at the CWnd.
QPointer<QWidget> g_mainWidget;
// Set while the main window is named but its widget is still being made.
bool g_mainWndPending = false;

// Registered once at static initialisation; TranslateEvent recognises posted messages by this
// type.
const QEvent::Type PostedMessageType = QEvent::Type(QEvent::registerEventType());

class PostedMessageEvent : public QEvent
{
public:
    // Carries one posted window message and its two parameters unchanged until the event loop
    // delivers it to the target's widget.
    PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(PostedMessageType), message(message), wParam(wParam), lParam(lParam)
    {
    }
    // A nested wait holds posted messages and posts copies once it is over.
    PostedMessageEvent* clone() const override { return new PostedMessageEvent(*this); }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Builds the MK_ flags of a mouse message from Qt's button and modifier state. For example, the
// left button held with Shift gives MK_LBUTTON | MK_SHIFT. The middle button and other modifiers
// add nothing.
WPARAM MouseKeyState(const QMouseEvent* e)
{
    WPARAM keys = 0;
    if (e->buttons() & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

bool IsMouseInput(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// Keys that type a character give WM_CHAR; Delete types none although Qt gives it a text.
bool TypesCharacter(const QKeyEvent* e)
{
    return !e->text().isEmpty() && e->key() != Qt::Key_Delete && e->text().at(0) != QChar(0x7F);
}

// Maps a show command onto Qt's window-state calls; any other command, such as SW_SHOW, calls
// show() and keeps the window's current state.
void ShowTopLevel(QWidget* widget, int command)
{
    switch (command)
    {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        widget->showNormal();
        break;
    default:
        widget->show();
        break;
    }
}

// The class of the window as its source names it.
QString ClassName(const CWnd& window)
{
    // The demangler returns a buffer that must be released with free, hence the unique_ptr with
    // free as deleter. If demangling fails (status not 0), the raw mangled name is used.
    const char* mangled = typeid(window).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 ? name.get() : mangled);
}
} // namespace

// Without a linked CWnd the host reports the event as unhandled, so Qt's own handling runs.
bool CWndHostBase::Route(QEvent* event, bool* result)
{
    return m_wnd && m_wnd->TranslateEvent(event, result);
}

void CWndHostBase::Detach()
{
    // The CWnd is told first, so it drops capture, timers and its widget pointer before the link
    // is cut.
    if (m_wnd)
        m_wnd->OnHostDestroyed();
    m_wnd = nullptr;
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // Deletes the widget, so a CWnd and its window go away together.
    DestroyWindow();
}

bool CWnd::Create(const QString& className, const QString& windowName, DWORD style, const CRect& rect,
                  CWnd* parent, UINT id)
{
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

bool CWnd::CreateEx(DWORD exStyle, const QString&, const QString& windowName, DWORD style, const CRect& rect,
                    CWnd* parentOrOwner, UINT id)
{
    // One CWnd holds at most one window; creating it a second time fails.
    if (IsWindow())
        return false;
    // The parent's client widget is used, so children of a window with a menu bar are placed below
    // the bar.
    QWidget* parentWidget = parentOrOwner ? parentOrOwner->ClientWidget() : nullptr;
    if ((style & WS_CHILD) && !parentWidget)
        return false;
    QWidget* widget = CreateHostWidget(parentWidget, style, exStyle);
    if (!widget)
        return false;
    CPreTranslateFilter::Install();
    WndAccessible::Install();
    CAppAccessible::Install();
    CWindowFit::Install();
    const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    std::unique_ptr<CMenu> menu;
    // For an overlapped window the id names a menu resource rather than a control id, so the
    // window's own id is set to 0 when it is attached below.
    if (overlapped && id != 0)
    {
        menu = std::make_unique<CMenu>();
        // If the menu fails to load, the widget is deleted before it is attached. The CWnd stays
        // without a window and Create returns false.
        if (!menu->LoadMenu(id))
        {
            delete widget;
            return false;
        }
    }
    AttachWidget(widget, overlapped ? 0 : id, style);
    if (menu)
    {
        // The menu is owned by the CWnd, so the pointer handed to SetMenu stays valid as long as
        // the window lives.
        m_ownedMenu = std::move(menu);
        SetMenu(m_ownedMenu.get());
    }
    if (!windowName.isEmpty())
        SetWindowText(windowName);
    // Goes through MoveWindow so that negative sizes are clamped, the height is adjusted, and a
    // fixed-size window gets its fixed size.
    MoveWindow(rect, false);
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    if (widget->isWindow())
        ApplyMinimumTrackSize();
    // A WM_CREATE handler that returns -1 cancels creation. The window is destroyed and the caller
    // sees failure, as in Win32.
    if (SendMessage(WM_CREATE) == -1)
    {
        DestroyWindow();
        return false;
    }
    // Qt would show a child that was never hidden together with its parent.
    if (style & WS_VISIBLE)
        widget->show();
    else if (!widget->isWindow())
        widget->hide();
    return true;
}

QWidget* CWnd::CreateHostWidget(QWidget* parent, DWORD style, DWORD exStyle)
{
    // Children and overlapped windows get a plain host; only popups get the frameless tool flags
    // below.
    if (!(style & WS_POPUP))
        return new CWndHost<QWidget>(this, parent);
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    if (exStyle & WS_EX_NOACTIVATE)
        flags |= Qt::WindowDoesNotAcceptFocus;
    // A popup is owned by its parent's top-level window rather than by the parent control, so it
    // belongs to that window and not to the control's layout.
    QWidget* owner = parent ? parent->window() : nullptr;
    if (exStyle & WS_EX_LAYERED)
        return CreateLayeredHost(this, owner, flags);
    auto* widget = new CWndHost<QWidget>(this, owner, flags);
    // Showing the window then does not take activation from the window the user is working in.
    if (exStyle & WS_EX_NOACTIVATE)
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
    return widget;
}

void CWnd::AttachWidget(QWidget* widget, UINT id, DWORD style)
{
    m_widget = widget;
    m_id = id;
    m_style = style;
    // Linking the host here is what makes its events reach TranslateEvent for this CWnd.
    if (auto* host = dynamic_cast<CWndHostBase*>(widget))
        host->Attach(this);
    // Completes AfxSetMainWnd for a main window that was named before its widget existed.
    if (g_mainWndPending && g_mainWnd == this)
    {
        g_mainWidget = widget;
        g_mainWndPending = false;
    }
}

void CWnd::DestroyWindow()
{
    if (!m_widget)
        return;
    QWidget* widget = m_widget;
    // State is cleared first, then Attach(nullptr) unlinks the host, so nothing the host does
    // while it is being deleted reaches this CWnd.
    OnHostDestroyed();
    if (auto* host = dynamic_cast<CWndHostBase*>(widget))
        host->Attach(nullptr);
    delete widget;
}

void CWnd::OnHostDestroyed()
{
    // Capture is dropped silently here; no WM_CAPTURECHANGED is sent to a window that has lost its
    // widget.
    if (g_capture == this)
        g_capture = nullptr;
    // The Qt timers died with the widget, so both maps are simply emptied.
    m_timerIds.clear();
    m_qtTimers.clear();
    m_widget = nullptr;
}

// Takes over another CWnd's control: its widget, style and font move to this CWnd, and
// AttachWidget relinks the host. The old CWnd is left without a window. Fails if the item is
// missing, is this CWnd, or this CWnd already has a window.
bool CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* item = parent ? parent->GetDlgItem(int(id)) : nullptr;
    if (!item || item == this || IsWindow())
        return false;
    QWidget* widget = item->m_widget;
    const DWORD style = item->m_style;
    CFont* font = item->m_font;
    item->m_widget = nullptr;
    AttachWidget(widget, id, style);
    m_font = font;
    return true;
}

// A window's client area maps back to the CWnd that owns it, so the host and its client area
// resolve to the same CWnd; any other widget gives null.
CWnd* CWnd::FromHandle(const QWidget* widget)
{
    if (const auto* clientArea = dynamic_cast<const CWndClientArea*>(widget))
        return clientArea->Wnd();
    const auto* host = dynamic_cast<const CWndHostBase*>(widget);
    return host ? host->Wnd() : nullptr;
}

QWidget* CWnd::ClientWidget() const
{
    // The client area exists only after a menu bar was added; otherwise the host widget is the
    // client.
    return m_clientArea ? m_clientArea.data() : m_widget.data();
}

CWnd* CWnd::GetParent() const
{
    if (!m_widget)
        return nullptr;
    // For a child placed in a client area the parent widget is that area, which FromHandle turns
    // back into the owning CWnd.
    return FromHandle(m_widget->parentWidget());
}

CWnd* CWnd::GetTopLevelParent() const
{
    return m_widget ? FromHandle(m_widget->window()) : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    if (!m_widget)
        return nullptr;
    // Only direct children of the client widget are searched, and the first one with a matching id
    // wins; controls nested deeper are not found.
    for (QObject* child : ClientWidget()->children())
    {
        CWnd* wnd = child->isWidgetType() ? FromHandle(static_cast<QWidget*>(child)) : nullptr;
        if (wnd && wnd->m_id == UINT(id))
            return wnd;
    }
    return nullptr;
}

CWnd& CWnd::DlgItem(int id) const
{
    if (CWnd* item = GetDlgItem(id))
        return *item;
    // In release builds this logs the problem and returns one shared CWnd that has no widget, so
    // calls on it act on no window. Debug builds stop at qFatal.
    const QString report = QStringLiteral("%1 \"%2\" has no control with id %3")
                               .arg(ClassName(*this), m_widget ? m_widget->windowTitle() : QString())
                               .arg(id);
#ifdef NDEBUG
    qCCritical(controlsLog).noquote() << report;
#else
    qFatal("%s", qPrintable(report));
#endif
    static CWnd standIn;
    return standIn;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler's Default() hands a sent message to the default handling too.
    CurrentMessage current{message, wParam, lParam, nullptr, false, false};
    // No Qt event is attached, so Default inside the handler reaches DefWindowProc but never runs
    // a widget's base handler. The outer message is restored afterwards, which lets sends nest.
    CurrentMessage* outer = std::exchange(m_current, &current);
    const LRESULT result = WindowProc(message, wParam, lParam);
    m_current = outer;
    return result;
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_widget)
        return false;
    // Qt owns the posted event. It arrives through TranslateEvent, which sends the message
    // synchronously; if the widget is deleted first, the message is never delivered.
    QCoreApplication::postEvent(m_widget, new PostedMessageEvent(message, wParam, lParam));
    return true;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
    {
        // A menu's or an accelerator's command (no control in lParam) is a plain command; the
        // high word only tells where it came from.
        const UINT code = lParam ? HIWORD(wParam) : 0;
        // The window's own map is tried first; only a command it does not handle travels on.
        if (OnCmdMsg(LOWORD(wParam), code))
            return 0;
        return ForwardCommand(wParam, lParam);
    }
    // For WM_NOTIFY the map is searched by the notification code from the NMHDR that lParam points
    // to. With a null lParam the code is 0.
    const UINT code = message == WM_NOTIFY && lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
    if (const MessageMapEntry* entry = GetMessageMap()->Find(message, code, 0))
        return (this->*entry->handler)(wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

bool CWnd::OnCmdMsg(UINT id, UINT code)
{
    const MessageMapEntry* entry = GetMessageMap()->Find(WM_COMMAND, code, id);
    if (!entry)
        return false;
    // An update handler runs only while a CCmdUI update is in progress; otherwise the entry counts
    // as unhandled.
    if (code == CN_UPDATE_COMMAND_UI)
    {
        CCmdUI* cmdUI = CCmdUI::InProgress();
        if (!cmdUI || !entry->updateHandler)
            return false;
        (this->*entry->updateHandler)(cmdUI);
        return true;
    }
    if (!entry->handler)
        return false;
    (this->*entry->handler)(MAKEWPARAM(id, code), 0);
    return true;
}

LRESULT CWnd::ForwardCommand(WPARAM wParam, LPARAM lParam)
{
    // A child window hands on what it does not handle, as a toolbar hands its buttons' commands to
    // the window it belongs to; a top-level window ends the road. A window that sends the command
    // back down to the child that forwarded it would loop: that second pass ends here. Only
    // commands travel; a control's notification (an edit's change, say) stays with its parent.
    static std::vector<std::pair<const CWnd*, WPARAM>> forwarding;
    // A high word of 0 marks a menu or accelerator command, or a control notification whose code
    // happens to be 0.
    const bool isCommand = HIWORD(wParam) == 0;
    CWnd* parent = isCommand && m_widget && !m_widget->isWindow() ? GetParent() : nullptr;
    const std::pair<const CWnd*, WPARAM> step{this, wParam};
    if (!parent || std::find(forwarding.begin(), forwarding.end(), step) != forwarding.end())
        return DefWindowProc(WM_COMMAND, wParam, lParam);
    forwarding.push_back(step);
    const LRESULT result = parent->SendMessage(WM_COMMAND, wParam, lParam);
    forwarding.pop_back();
    return result;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, bool deep)
{
    if (!m_widget)
        return;
    // A handler may create or destroy windows: walk a snapshot and skip what went away.
    QList<QPointer<QWidget>> children;
    // Only children inside the window are collected. Popups and other top-level children are
    // skipped, even though Qt lists them as children.
    for (QObject* child : ClientWidget()->children())
    {
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            children.append(static_cast<QWidget*>(child));
    }
    for (const QPointer<QWidget>& child : children)
    {
        CWnd* wnd = child ? FromHandle(child) : nullptr;
        if (wnd)
            wnd->SendMessage(message, wParam, lParam);
        // FromHandle is called again because the handler may have destroyed the child or detached
        // its CWnd.
        if (deep && child && (wnd = FromHandle(child)))
            wnd->SendMessageToDescendants(message, wParam, lParam, true);
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM)
{
    CurrentMessage* current = m_current;
    if (message == WM_CLOSE)
    {
        // Closed by the window manager or by a posted WM_CLOSE, a window is destroyed; Qt's own
        // handling of the close event would only hide it and leave the program running.
        if (current && current->message == WM_CLOSE && current->event && !current->defaulted)
        {
            current->defaulted = true;
            current->baseResult = true;
            current->event->accept();
        }
        DestroyTopLevelLater();
        return 0;
    }
    // The Qt event of the message in progress goes to the widget's base handler at most once;
    // defaulted blocks a second Default from repeating it.
    if (current && current->message == message && current->event && !current->defaulted)
    {
        current->defaulted = true;
        auto* host = dynamic_cast<CWndHostBase*>(m_widget.data());
        current->baseResult = host && host->BaseEvent(current->event);
        return 0;
    }
    // WM_CANCELMODE on the capturing window also ends the capture, as EnableWindow relies on.
    if (message == WM_CANCELMODE && g_capture == this)
        ReleaseCapture();
    return 0;
}

void CWnd::DestroyTopLevelLater()
{
    // Only top-level windows are removed this way; a child is left in place.
    if (!m_widget || !m_widget->isWindow())
        return;
    // Hidden at once but deleted from the event loop, so the handler that closed the window can
    // finish while its widget still exists.
    m_widget->hide();
    m_widget->deleteLater();
}

LRESULT CWnd::Default()
{
    // Outside any message, Default does nothing and returns 0.
    if (!m_current)
        return 0;
    return DefWindowProc(m_current->message, m_current->wParam, m_current->lParam);
}

const MessageMap* CWnd::GetMessageMap() const
{
    // An empty map built once. On a plain CWnd every lookup finds nothing, so WindowProc ends at
    // DefWindowProc.
    static const MessageMap map{nullptr, {}};
    return &map;
}

void CWnd::NotifyParent(UINT code)
{
    const WPARAM wParam = MAKEWPARAM(m_id, code);
    // A control first gets the chance to handle its own notification as a reflected OCM_COMMAND;
    // if it does, the parent is never told.
    if (const MessageMapEntry* entry = GetMessageMap()->Find(OCM_COMMAND, code, 0))
    {
        (this->*entry->handler)(wParam, LPARAM(this));
        return;
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, wParam, LPARAM(this));
}

bool CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, QEvent* event, bool* result)
{
    CurrentMessage current{message, wParam, lParam, event, false, false};
    CurrentMessage* outer = m_current;
    m_current = &current;
    WindowProc(message, wParam, lParam);
    m_current = outer;
    // After the default handling ran, a mouse event is still accepted so it never bubbles to the
    // parent widget. Other events keep the result of the base handler.
    if (current.defaulted && IsMouseInput(event->type()))
    {
        // Qt's base handler ignores most mouse events and Qt then offers them to the parent
        // widget; a window's mouse messages are its own, so the parent never sees them. Only a
        // disabled window leaves its mouse input to the parent, and it never gets this far.
        event->accept();
        *result = true;
    }
    else if (current.defaulted)
    {
        *result = current.baseResult;
    }
    else
    {
        // A consumed close keeps the window open; only the default handling closes it.
        if (event->type() == QEvent::Close)
            event->ignore();
        else
            event->accept();
        *result = true;
    }
    return true;
}

bool CWnd::TranslateEvent(QEvent* event, bool* result)
{
    // A disabled window gets no mouse input; Qt passes it on to the parent.
    if (event->isPointerEvent() && m_widget && !m_widget->isEnabled())
        return false;
    switch (event->type())
    {
    case QEvent::Paint:
        // A window with no WM_PAINT handler paints as its Qt widget would.
        if (!TranslatePaint(event))
            return false;
        *result = true;
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    {
        auto* e = static_cast<QMouseEvent*>(event);
        const bool down = event->type() != QEvent::MouseButtonRelease;
        UINT message = 0;
        if (e->button() == Qt::LeftButton)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (e->button() == Qt::RightButton)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        // Buttons other than left and right get no message, so Qt handles them.
        if (!message)
            return false;
        const QPoint p = e->position().toPoint();
        // The position is packed with x in the low word and y in the high word; a press at (10,
        // 20) gives MAKELPARAM(10, 20).
        return Dispatch(message, MouseKeyState(e), MAKELPARAM(p.x(), p.y()), event, result);
    }
    case QEvent::MouseMove:
    {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        return Dispatch(WM_MOUSEMOVE, MouseKeyState(e), MAKELPARAM(p.x(), p.y()), event, result);
    }
    case QEvent::KeyPress:
    {
        auto* e = static_cast<QKeyEvent*>(event);
        // The modifiers of the key press are visible to handlers only while this message is being
        // dispatched, and are reset to none afterwards.
        SetDispatchedKeyModifiers(e->modifiers());
        const bool typed = TypesCharacter(e);
        Dispatch(typed ? WM_CHAR : WM_KEYDOWN,
                 typed ? WPARAM(e->text().at(0).unicode()) : VirtualKeyFromQt(e->key()), 1, event, result);
        SetDispatchedKeyModifiers(Qt::NoModifier);
        // A key press always counts as handled here; Qt's own key handling runs only if a handler
        // calls Default.
        return true;
    }
    case QEvent::Timer:
    {
        // Only timers started by SetTimer are translated; other Qt timers on the widget are left
        // to Qt. WM_TIMER carries the caller's id, not Qt's.
        const auto it = m_timerIds.find(static_cast<QTimerEvent*>(event)->timerId());
        if (it == m_timerIds.end())
            return false;
        SendMessage(WM_TIMER, it->second, 0);
        *result = true;
        return true;
    }
    case QEvent::Resize:
    {
        // Below a menu bar the client area reports its own size.
        if (m_clientArea)
            return false;
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        // The new size is packed with the width in the low word and the height in the high word.
        return Dispatch(WM_SIZE, 0, MAKELPARAM(size.width(), size.height()), event, result);
    }
    case QEvent::FocusIn:
        return Dispatch(WM_SETFOCUS, 0, 0, event, result);
    case QEvent::FocusOut:
        return Dispatch(WM_KILLFOCUS, 0, 0, event, result);
    case QEvent::EnabledChange:
        // wParam is 1 when the widget is now enabled and 0 when it is disabled.
        return Dispatch(WM_ENABLE, m_widget && m_widget->isEnabled() ? 1 : 0, 0, event, result);
    case QEvent::Close:
        return Dispatch(WM_CLOSE, 0, 0, event, result);
    case QEvent::ToolTip:
        if (!m_toolTips)
            return false;
        *result = ShowToolTip(event);
        return true;
    default:
        // A message queued by PostMessage is delivered now as a synchronous send, and the event is
        // consumed.
        if (event->type() == PostedMessageType)
        {
            auto* e = static_cast<PostedMessageEvent*>(event);
            SendMessage(e->message, e->wParam, e->lParam);
            *result = true;
            return true;
        }
        return false;
    }
}

bool CWnd::TranslatePaint(QEvent* event)
{
    // Only windows whose map handles WM_PAINT are painted through a buffer; the rest keep Qt's
    // painting.
    if (!GetMessageMap()->Find(WM_PAINT, 0, 0) || !m_widget)
        return false;
    const qreal ratio = m_widget->devicePixelRatioF();
    // Premultiplied, the window's own format: drawn onto the window without converting each pixel.
    QImage buffer(m_widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(ratio);
    buffer.fill(Qt::transparent);
    QImage* outer = m_paintTarget;
    // The previous paint target is restored afterwards, so a nested paint does not leave a stale
    // buffer in place.
    m_paintTarget = &buffer;
    bool result = false;
    Dispatch(WM_PAINT, 0, 0, event, &result);
    m_paintTarget = outer;
    // The WM_PAINT handler may have destroyed the window; then there is nothing left to draw on.
    if (!m_widget)
        return true;
    // Piece by piece: over a region that opaque children (a web view, a menu bar) cut into
    // pieces, the engine blends pixel span by pixel span on its thread pool, several times
    // slower, and the first paint of the main window waited for the pool's threads to start.
    QPainter painter(m_widget);
    for (const QRect& piece : static_cast<QPaintEvent*>(event)->region())
    {
        painter.setClipRect(piece);
        // The source rectangle is the same piece scaled by the ratio, so each piece of the widget
        // takes its own pixels from the buffer.
        painter.drawImage(piece.topLeft(), buffer,
                          QRectF(QPointF(piece.topLeft()) * ratio, QSizeF(piece.size()) * ratio));
    }
    return true;
}

void CWnd::EnableToolTips(bool enable)
{
    m_toolTips = enable;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* info) const
{
    if (!m_widget)
        return -1;
    // The first visible child control whose geometry contains the point is the tool. Its CWnd
    // pointer is the tool id, and the result is its control id, or -1 when no control is there.
    for (QObject* child : ClientWidget()->children())
    {
        auto* widget = child->isWidgetType() ? static_cast<QWidget*>(child) : nullptr;
        CWnd* wnd = widget && !widget->isWindow() && widget->isVisible() ? FromHandle(widget) : nullptr;
        if (!wnd || !widget->geometry().contains(point.ToQPoint()))
            continue;
        info->hwnd = const_cast<CWnd*>(this);
        info->uId = UINT_PTR(wnd);
        info->uFlags |= TTF_IDISHWND;
        info->rect = CRect::FromQRect(widget->geometry());
        return INT_PTR(wnd->GetDlgCtrlID());
    }
    return -1;
}

bool CWnd::ShowToolTip(QEvent* event)
{
    auto* help = static_cast<QHelpEvent*>(event);
    CRect toolRect;
    const QString text = ToolTipTextAt(*this, CPoint(help->pos()), &toolRect);
    // With no text, any shown tip is hidden and the event is ignored, so no stale tip stays up.
    if (text.isEmpty())
    {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(help->globalPos(), text, m_widget, toolRect.ToQRect());
    return true;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs)
{
    if (!m_widget)
        return 0;
    // Setting an id that is already running restarts it with the new interval instead of adding a
    // second timer.
    KillTimer(id);
    const int qtId = m_widget->startTimer(int(elapseMs));
    // Qt returns 0 when it cannot start a timer; the id is then not recorded and 0 reports
    // failure.
    if (qtId == 0)
        return 0;
    // Kept in both directions: Qt id to caller id for WM_TIMER, and caller id to Qt id for
    // KillTimer.
    m_timerIds[qtId] = id;
    m_qtTimers[id] = qtId;
    return id;
}

bool CWnd::KillTimer(UINT_PTR id)
{
    const auto it = m_qtTimers.find(id);
    if (it == m_qtTimers.end())
        return false;
    // The maps are cleaned even when the widget is already gone.
    if (m_widget)
        m_widget->killTimer(it->second);
    m_timerIds.erase(it->second);
    m_qtTimers.erase(it);
    return true;
}

CWnd* CWnd::SetCapture()
{
    CWnd* previous = g_capture;
    // Asking again while holding capture, or without a widget, changes nothing and returns the
    // current holder.
    if (previous == this || !m_widget)
        return previous;
    g_capture = this;
    if (previous)
    {
        if (previous->m_widget)
            previous->m_widget->releaseMouse();
        // The window that loses capture is told, with lParam naming the new holder.
        previous->SendMessage(WM_CAPTURECHANGED, 0, LPARAM(this));
    }
    m_widget->grabMouse();
    return previous;
}

CWnd* CWnd::GetCapture()
{
    return g_capture;
}

bool CWnd::ReleaseCapture()
{
    CWnd* previous = g_capture;
    if (!previous)
        return true;
    g_capture = nullptr;
    if (previous->m_widget)
        previous->m_widget->releaseMouse();
    // The releasing window gets WM_CAPTURECHANGED with lParam 0. The function returns true even
    // when nobody held capture.
    previous->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return true;
}

bool CWnd::EnableWindow(bool enable)
{
    if (!m_widget)
        return false;
    const bool wasDisabled = !m_widget->isEnabled();
    // The cancel work runs only when an enabled window is being disabled, not when it is already
    // disabled.
    if (!enable && !wasDisabled)
    {
        // A disabled window takes no input: a press, drag or repeat it was tracking ends here.
        SendMessage(WM_CANCELMODE);
        if (g_capture == this)
            ReleaseCapture();
        // A WM_CANCELMODE handler may have destroyed the window.
        if (!m_widget)
            return wasDisabled;
    }
    m_widget->setEnabled(enable);
    // Returns whether the window was disabled before the call, as Win32 does.
    return wasDisabled;
}

bool CWnd::IsWindowEnabled() const
{
    return m_widget && m_widget->isEnabled();
}

bool CWnd::ShowWindow(int command)
{
    if (!m_widget)
        return false;
    // isHidden reflects only this widget's own flag, so a child of a hidden parent counts as
    // shown, and WM_SHOWWINDOW follows that flag rather than actual visibility.
    const bool wasVisible = !m_widget->isHidden();
    const bool show = command != SW_HIDE;
    if (show && m_widget->isWindow())
        ShowTopLevel(m_widget, command);
    else
        m_widget->setVisible(show);
    if (wasVisible != show)
        SendMessage(WM_SHOWWINDOW, show ? 1 : 0, 0);
    return wasVisible;
}

bool CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (!m_widget || !m_widget->isWindow())
        return false;
    if (m_widget->isMinimized())
        placement->showCmd = SW_SHOWMINIMIZED;
    else if (m_widget->isMaximized())
        placement->showCmd = SW_SHOWMAXIMIZED;
    else
        placement->showCmd = SW_SHOWNORMAL;
    // The geometry that MoveWindow gives and that a restored window returns to.
    placement->rcNormalPosition = CRect::FromQRect(m_widget->normalGeometry());
    return true;
}

bool CWnd::IsWindowVisible() const
{
    return m_widget && m_widget->isVisible();
}

void CWnd::SetFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

CWnd* CWnd::GetFocus()
{
    // Walks up from the focused widget to the nearest CWnd, so focus inside a control's inner
    // widgets maps to the control. It stops at the top-level window.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
    {
        if (CWnd* wnd = FromHandle(widget))
            return wnd;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

bool CWnd::ContainsFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return m_widget && focus && (focus == m_widget || m_widget->isAncestorOf(focus));
}

void CWnd::CenterWindow()
{
    if (!m_widget || !m_widget->isWindow())
        return;
    QRect area;
    // Centred over the owner's whole window while the owner is visible, otherwise over the primary
    // screen's free area.
    if (const QWidget* owner = m_widget->parentWidget(); owner && owner->isVisible())
        area = owner->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const QSize size = m_widget->frameGeometry().size();
    // For example, an area of 1920x1080 at the origin and an 800x600 frame give move(560, 240);
    // move places the frame of a top-level window.
    m_widget->move(area.left() + (area.width() - size.width()) / 2,
                   area.top() + (area.height() - size.height()) / 2);
}

bool CWnd::IsIconic() const
{
    return m_widget && m_widget->isMinimized();
}

void CWnd::BringWindowToTop()
{
    if (!m_widget)
        return;
    // Acts on the top-level window even when called on a child.
    m_widget->window()->raise();
    m_widget->window()->activateWindow();
}

void CWnd::ModifyStyleEx(DWORD remove, DWORD add)
{
    // Only the layered bit is acted on. Adding it makes the window's background translucent;
    // removing it restores the normal background.
    if (!m_widget || !m_widget->isWindow() || !((remove | add) & WS_EX_LAYERED))
        return;
    const bool layered = add & WS_EX_LAYERED;
    m_widget->setAttribute(Qt::WA_TranslucentBackground, layered);
    m_widget->setAttribute(Qt::WA_NoSystemBackground, layered);
}

bool CWnd::SetLayeredWindowAttributes(COLORREF, BYTE alpha, DWORD flags)
{
    if (!m_widget || !m_widget->isWindow() || !(flags & LWA_ALPHA))
        return false;
    // The 0 to 255 alpha becomes an opacity from 0 to 1, so 255 is fully opaque. The colour key is
    // not used.
    m_widget->setWindowOpacity(alpha / 255.0);
    return true;
}

void CWnd::Invalidate(bool)
{
    // The erase flag is ignored; the whole widget is scheduled for repainting.
    if (m_widget)
        m_widget->update();
}

void CWnd::UpdateWindow()
{
    // Paints at once rather than from the event loop, and only while the widget is visible.
    if (m_widget && m_widget->isVisible())
        m_widget->repaint();
}

void CWnd::GetClientRect(CRect* rect) const
{
    const QWidget* client = ClientWidget();
    if (!client)
    {
        *rect = CRect();
        return;
    }
    // A scrolled control's client area leaves out its frame and the scroll bars it shows, so that
    // columns sized to it fit without a scroll bar of their own.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(client))
    {
        QSize size = area->contentsRect().size();
        // A scroll bar counts only while it is shown. For example, a 300-wide contents rect with a
        // visible vertical bar 16 wide reports a width of 284.
        if (area->verticalScrollBar()->isVisibleTo(area))
            size.rwidth() -= area->verticalScrollBar()->sizeHint().width();
        if (area->horizontalScrollBar()->isVisibleTo(area))
            size.rheight() -= area->horizontalScrollBar()->sizeHint().height();
        *rect = CRect(0, 0, size.width(), size.height());
        return;
    }
    *rect = CRect(0, 0, client->width(), client->height());
}

void CWnd::GetWindowRect(CRect* rect) const
{
    if (!m_widget)
    {
        *rect = CRect();
        return;
    }
    // A top-level window's rectangle includes its frame; a child's rectangle is its widget mapped
    // to screen coordinates.
    if (m_widget->isWindow())
    {
        *rect = CRect::FromQRect(m_widget->frameGeometry());
        return;
    }
    const QPoint topLeft = m_widget->mapToGlobal(QPoint(0, 0));
    *rect = CRect::FromQRect(QRect(topLeft, m_widget->size()));
}

void CWnd::ScreenToClient(CPoint* point) const
{
    if (m_widget)
        *point = CPoint(ClientWidget()->mapFromGlobal(point->ToQPoint()));
}

void CWnd::ScreenToClient(CRect* rect) const
{
    CPoint topLeft(rect->left, rect->top);
    ScreenToClient(&topLeft);
    // Only the top-left corner is mapped; the rectangle keeps its size and moves by the same
    // offset.
    rect->OffsetRect(topLeft.x - rect->left, topLeft.y - rect->top);
}

void CWnd::ClientToScreen(CPoint* point) const
{
    if (m_widget)
        *point = CPoint(ClientWidget()->mapToGlobal(point->ToQPoint()));
}

void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    if (!m_widget)
        return;
    // Negative sizes become 0 before the height is passed through WindowHeightFor.
    width = std::max(width, 0);
    height = WindowHeightFor(std::max(height, 0));
    // A fixed-size window has equal minimum and maximum sizes, which would hold setGeometry at the
    // old size; they are set to the new size first.
    if (HasFixedSize())
        m_widget->setFixedSize(width, height);
    m_widget->setGeometry(x, y, width, height);
    if (repaint)
        m_widget->update();
}

// The insert-after window is ignored. SWP_NOSIZE and SWP_NOMOVE skip the corresponding step.
bool CWnd::SetWindowPos(const CWnd*, int x, int y, int width, int height, UINT flags)
{
    if (!m_widget)
        return false;
    if (!(flags & SWP_NOSIZE))
    {
        width = std::max(width, 0);
        height = WindowHeightFor(std::max(height, 0));
        if (HasFixedSize())
            m_widget->setFixedSize(width, height);
        m_widget->resize(width, height);
    }
    if (!(flags & SWP_NOMOVE))
        m_widget->move(x, y);
    return true;
}

void CWnd::MoveWindow(const CRect& rect, bool repaint)
{
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

void CWnd::SetIcon(const QIcon& icon)
{
    if (m_widget)
        m_widget->setWindowIcon(icon);
}

void CWnd::SetWindowText(const QString& text)
{
    // The text is always kept. GetWindowText returns it for widgets that match none of the kinds
    // below, and for a combo box without a line edit.
    m_text = text;
    if (auto* combo = qobject_cast<QComboBox*>(m_widget.data()))
    {
        if (combo->lineEdit())
            combo->lineEdit()->setText(text);
    }
    else if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data()))
        edit->setText(text);
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(m_widget.data()))
        lines->setPlainText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data()))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(m_widget.data()))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(m_widget.data()))
        group->setTitle(text);
    else if (m_widget && m_widget->isWindow())
        m_widget->setWindowTitle(text);
}

QString CWnd::GetWindowText() const
{
    if (auto* combo = qobject_cast<QComboBox*>(m_widget.data()))
        return combo->lineEdit() ? combo->lineEdit()->text() : combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data()))
        return edit->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(m_widget.data()))
        return lines->toPlainText();
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data()))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(m_widget.data()))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(m_widget.data()))
        return group->title();
    if (m_widget && m_widget->isWindow())
        return m_widget->windowTitle();
    return m_text;
}

void CWnd::SetFont(CFont* font, bool redraw)
{
    // Only the pointer is kept; the font must outlive its use here, and GetFont returns the same
    // pointer.
    m_font = font;
    if (m_widget && font)
        m_widget->setFont(font->ToQFont());
    if (redraw)
        Invalidate();
}

CFont* CWnd::GetFont() const
{
    return m_font;
}

bool CWnd::HasFixedSize() const
{
    // Only a sizing border lets the user change a top-level window's size.
    return m_widget && m_widget->isWindow() && !(m_style & WS_THICKFRAME);
}

void CWnd::ApplyMinimumTrackSize()
{
    MINMAXINFO info;
    SendMessage(WM_GETMINMAXINFO, 0, LPARAM(&info));
    if (!HasFixedSize())
        m_widget->setMinimumSize(std::max(info.ptMinTrackSize.x, 0), std::max(info.ptMinTrackSize.y, 0));
}

bool CWnd::SetMenu(CMenu* menu)
{
    // Only an overlapped top-level window can carry a menu bar.
    if (!m_widget || !m_widget->isWindow() || (m_style & (WS_CHILD | WS_POPUP)))
        return false;
    // The menu bar and client area are created once; later calls only refill the bar.
    if (!m_clientArea)
        CreateClientArea();
    m_menu = menu;
    m_menuBar->clear();
    for (int position = 0; menu && position < menu->GetMenuItemCount(); ++position)
    {
        CMenu* popup = menu->GetSubMenu(position);
        // Top-level items that are not popups get no entry in the bar.
        if (!popup)
            continue;
        QMenu* qtPopup = m_menuBar->addMenu(menu->GetMenuString(position, MF_BYPOSITION));
        qtPopup->setEnabled(!(menu->GetMenuState(position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)));
        QObject::connect(qtPopup, &QMenu::aboutToShow, qtPopup,
                         [this, popup, position, qtPopup]
                         {
                             // Each time a popup opens, the window first gets WM_INITMENUPOPUP so
                             // it can update the items, and then the Qt menu is rebuilt from them.
                             SendMessage(WM_INITMENUPOPUP, WPARAM(popup), LPARAM(position));
                             popup->FillQtMenu(qtPopup, this);
                         });
        // Filled now as well, so that the menu's keys and texts are there before it first opens.
        popup->FillQtMenu(qtPopup, this);
    }
    return true;
}

void CWnd::CreateClientArea()
{
    // The menu bar sits above the client area in a layout with no margins or spacing, so the
    // client area fills all the space below the bar.
    auto* layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(m_widget);
    layout->setMenuBar(m_menuBar);
    m_clientArea = new CWndClientArea(this, m_widget);
    layout->addWidget(m_clientArea);
    // Children made before the menu move below it, keeping their places in the client area.
    for (QObject* child : m_widget->children())
    {
        auto* widget = child->isWidgetType() ? static_cast<QWidget*>(child) : nullptr;
        if (!widget || widget == m_menuBar || widget == m_clientArea || widget->isWindow())
            continue;
        const QRect geometry = widget->geometry();
        const bool hidden = widget->isHidden();
        // setParent hides a widget, so its geometry and its own hidden state are restored after
        // the move.
        widget->setParent(m_clientArea);
        widget->setGeometry(geometry);
        widget->setVisible(!hidden);
    }
}

bool CWnd::PreTranslateMessage(MSG*)
{
    return false;
}

CWnd* AfxGetMainWnd()
{
    // Returns the main window while its widget is alive or still being made, and null once the
    // widget is gone.
    return g_mainWidget || g_mainWndPending ? g_mainWnd : nullptr;
}

void AfxSetMainWnd(CWnd* wnd)
{
    g_mainWnd = wnd;
    g_mainWidget = wnd ? wnd->GetSafeHwnd() : nullptr;
    // Pending when the window is named before it has a widget; AttachWidget then records the
    // widget once it is created.
    g_mainWndPending = wnd && !g_mainWidget;
}
