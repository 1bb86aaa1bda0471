#pragma once

#include "platform/ui/Dialog.h"
#include "support/ButtonCaption.h"
#include "support/CaseWait.h"
#include "support/ModalScript.h"
#include "support/WindowWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <source_location>

#include <gtest/gtest.h>

namespace DialogTest
{
// Shows a modeless dialog and makes it the active window, so that its controls can hold the focus.
inline bool ShowActive(CDialog& dialog)
{
    dialog.ShowWindow(SW_SHOW);
    QWidget* window = dialog.GetSafeHwnd();
    window->activateWindow();
    return WaitForExposed(window) && WaitForActive(window);
}

inline QWidget* Widget(const CWnd* wnd)
{
    return wnd ? wnd->GetSafeHwnd() : nullptr;
}

// The control with that id among the window's own controls.
inline CWnd* DialogItem(QWidget* window, int id)
{
    return CWnd::FromHandle(window)->GetDlgItem(id);
}

// Gives a control the focus as a click of the user would, once its window is active.
inline bool Focus(QWidget* control, std::source_location where = std::source_location::current())
{
    control->activateWindow();
    return WaitFor(
        [control]
        {
            control->setFocus(Qt::MouseFocusReason);
            return control->hasFocus();
        },
        where);
}

// Gives a control the focus, selects its whole text and types the keys as the user would.
inline void TypeOver(QWidget* edit, const QString& keys,
                     std::source_location where = std::source_location::current())
{
    EXPECT_TRUE(Focus(edit, where));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, keys);
    QCoreApplication::processEvents();
}

inline void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& point,
                      Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The text of every row of the list, top to bottom.
inline QStringList ListRows(QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Clicks the middle of the row as the user does; twice for a double click.
inline void ClickListRow(QListWidget* list, int row, bool twice = false)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    SendMouse(list->viewport(), QEvent::MouseButtonPress, at);
    SendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
    if (!twice)
        return;
    SendMouse(list->viewport(), QEvent::MouseButtonDblClick, at);
    SendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
}

// A press at the first point, moves to the others and a release at the last.
inline void Drag(QWidget* widget, const std::vector<QPoint>& points)
{
    SendMouse(widget, QEvent::MouseButtonPress, points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        SendMouse(widget, QEvent::MouseMove, points[i]);
    SendMouse(widget, QEvent::MouseButtonRelease, points.back());
    QCoreApplication::processEvents();
}

inline QImage Grab(const CWnd& wnd)
{
    return wnd.GetSafeHwnd()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline QString ArtifactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    return QStringLiteral(KV_ARTIFACT_DIR "/") + name;
}

inline void SaveArtifact(const CWnd& wnd, const QString& name)
{
    Grab(wnd).save(ArtifactPath(name));
}

inline void WriteTextArtifact(const QString& name, const QString& text)
{
    QFile file(ArtifactPath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

// Runs the action on the modal window once it is active; the window closes when the action failed
// fatally, which would otherwise leave it open until the case's bound.
inline void RunOnModal(QWidget* modal, const std::function<void()>& action)
{
    const QPointer<QWidget> window = modal;
    EXPECT_TRUE(WaitForActive(window));
    UnansweredModal::Take(window);
    action();
    UnansweredModal::CloseAfterFatalFailure(window);
}

// Runs the action once the next modal loop has started and the window it shows is active.
inline void WhenModal(std::function<void()> action)
{
    QTimer::singleShot(0,
                       [action = std::move(action), awaiting = std::make_shared<UnansweredModal::Awaiting>()]
                       {
                           ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
                           RunOnModal(QApplication::activeModalWidget(), action);
                       });
}

// Runs the action once a modal window other than the current one has come up and is active:
// for a dialog that a modal window opens.
inline void WhenModalAfter(QWidget* current, std::function<void()> action)
{
    QTimer::singleShot(
        0,
        [current, action = std::move(action), awaiting = std::make_shared<UnansweredModal::Awaiting>()]
        {
            ASSERT_TRUE(WaitFor(
                [current]
                {
                    QWidget* modal = QApplication::activeModalWidget();
                    return modal && modal != current;
                }));
            RunOnModal(QApplication::activeModalWidget(), action);
        });
}
using ModalWindows::IsFileDialog;

// Types the paths into the file dialog's name field, each quoted when there are several.
inline void ChooseFiles(QWidget* window, const QStringList& paths)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // While the name field lacks the focus, the dialog adds the file it proposed to the names
    // written there.
    ASSERT_TRUE(Focus(name));
    // Typed character by character, the completer's pop-up would take the Enter key.
    if (paths.size() == 1)
        name->setText(paths.constFirst());
    else
    {
        dialog->setDirectory(QFileInfo(paths.constFirst()).absolutePath());
        QStringList quoted;
        for (const QString& path : paths)
            quoted << u'"' + QFileInfo(path).fileName() + u'"';
        name->setText(quoted.join(u' '));
    }
    QTest::keyClick(name, Qt::Key_Return);
}

using ::ClickButton;
using ::ModalScript;
using ModalWindows::ShowsText;
using ModalWindows::Titled;
} // namespace DialogTest
