#include "platform/ui/PreTranslateFilter.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Wnd.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace
{
// The innermost window at or around the widget, within its top-level window.
CWnd* WindowAround(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
    {
        if (CWnd* wnd = CWnd::FromHandle(widget))
            return wnd;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

// Qt offers an unaccepted press to each parent in turn; only its first receiver counts. A key
// press starts at the focus widget (or the window when nothing has the focus), a mouse press at
// the innermost widget under the pointer.
bool IsFirstReceiver(QWidget* widget, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus ? widget == focus : widget->isWindow();
    }
    const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
    return widget->childAt(position) == nullptr;
}

// Redo as the fields of other programs on this desktop know it as well. Qt's fields take only
// Ctrl+Shift+Z here, and the same key in the main window would redo in the page behind the field.
bool RedoInField(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field); line && !line->isReadOnly())
        line->redo();
    else if (auto* text = qobject_cast<QTextEdit*>(field); text && !text->isReadOnly())
        text->redo();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field); plain && !plain->isReadOnly())
        plain->redo();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->redo();
    return true;
}

// A key that the text field with the focus uses itself (copy, paste, undo, select all, Delete,
// Backspace, Home, End, the arrows) is the field's alone: no window around it and no
// accelerator of the main window sees it. The field says which keys it uses through Qt's shortcut
// override, the question Qt itself asks before a shortcut may take a key. Returns true when the
// key was used up here.
bool FieldKeepsKey(QWidget* focus, QKeyEvent* event, bool* usedUp)
{
    *usedUp = false;
    // An editable combo box has the focus for its edit field, and hands it the question.
    const auto* combo = qobject_cast<QComboBox*>(focus);
    const bool field = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                       qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
                       (combo && combo->isEditable());
    if (!field)
        return false;
    // Typing goes the usual way: no window turns a plain character into a command.
    const bool typing = !(event->modifiers() & Qt::ControlModifier) && !event->text().isEmpty() &&
                        event->text().at(0).isPrint();
    if (typing)
        return false;
    // Tab moves the focus on, which no field keeps from its windows. Asked in a nested event,
    // Qt would forget that the key press moves the focus, and the focus marks of the control it
    // lands on would stay hidden.
    const bool focusKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (focusKey && !(event->modifiers() & Qt::ControlModifier))
        return false;
    if (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)
    {
        *usedUp = RedoInField(focus);
        return true;
    }
    QKeyEvent question(QEvent::ShortcutOverride, event->key(), event->modifiers(), event->text(),
                       event->isAutoRepeat(), ushort(event->count()));
    question.ignore();
    QCoreApplication::sendEvent(focus, &question);
    return question.isAccepted();
}

bool MakeKeyMessage(QKeyEvent* event, MSG& msg)
{
    msg.message = WM_KEYDOWN;
    msg.wParam = VirtualKeyFromQt(event->key());
    msg.lParam = 1;
    return true;
}

bool MakeMouseMessage(QMouseEvent* event, QWidget* widget, MSG& msg)
{
    WPARAM keys = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        keys |= MK_CONTROL;
    // Of the releases only those of the extra buttons are offered.
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (release && event->button() != Qt::BackButton && event->button() != Qt::ForwardButton)
        return false;
    switch (event->button())
    {
    case Qt::LeftButton:
        msg.message = WM_LBUTTONDOWN;
        break;
    case Qt::RightButton:
        msg.message = WM_RBUTTONDOWN;
        break;
    case Qt::BackButton:
        msg.message = release ? WM_XBUTTONUP : WM_XBUTTONDOWN;
        keys |= WPARAM(XBUTTON1) << 16;
        break;
    case Qt::ForwardButton:
        msg.message = release ? WM_XBUTTONUP : WM_XBUTTONDOWN;
        keys |= WPARAM(XBUTTON2) << 16;
        break;
    default:
        return false;
    }
    const QPoint position =
        msg.hwnd->GetSafeHwnd()->mapFromGlobal(widget->mapToGlobal(event->position().toPoint()));
    msg.wParam = keys;
    msg.lParam = MAKELPARAM(position.x(), position.y());
    return true;
}
} // namespace

void CPreTranslateFilter::Install()
{
    static CPreTranslateFilter* filter = nullptr;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new CPreTranslateFilter;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool CPreTranslateFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
         type != QEvent::MouseButtonRelease) ||
        !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!IsFirstReceiver(widget, event))
        return false;
    if (type == QEvent::KeyPress)
    {
        bool usedUp = false;
        if (FieldKeepsKey(widget, static_cast<QKeyEvent*>(event), &usedUp))
            return usedUp;
    }
    MSG msg;
    msg.hwnd = WindowAround(widget);
    msg.event = event;
    if (!msg.hwnd)
        return false;
    const bool made = type == QEvent::KeyPress
                          ? MakeKeyMessage(static_cast<QKeyEvent*>(event), msg)
                          : MakeMouseMessage(static_cast<QMouseEvent*>(event), widget, msg);
    return made && Offer(msg);
}

bool CPreTranslateFilter::Offer(MSG& msg)
{
    // A handler may destroy windows: each step looks its window up again.
    QPointer<QWidget> widget = msg.hwnd->GetSafeHwnd();
    bool reachedMain = false;
    while (widget)
    {
        if (CWnd* wnd = CWnd::FromHandle(widget))
        {
            reachedMain = reachedMain || wnd == AfxGetMainWnd();
            if (wnd->PreTranslateMessage(&msg))
                return true;
        }
        if (!widget || widget->isWindow())
            break;
        widget = widget->parentWidget();
    }
    CWnd* mainWnd = AfxGetMainWnd();
    if (reachedMain || !mainWnd || QApplication::activeModalWidget())
        return false;
    return mainWnd->PreTranslateMessage(&msg);
}
