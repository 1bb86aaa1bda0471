#pragma once

#include "support/ButtonCaption.h"
#include "support/UnansweredModal.h"
#include "support/WindowManager.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

// Modal windows told apart as a person tells them apart.
namespace ModalWindows
{
// A message box: Qt's, or the program's own, which names itself an alert to a screen reader.
inline bool IsMessageBox(QWidget* window)
{
    if (qobject_cast<QMessageBox*>(window))
        return true;
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(window);
    return described && described->role() == QAccessible::AlertMessage;
}

inline bool IsFileDialog(QWidget* window)
{
    return qobject_cast<QFileDialog*>(window) != nullptr;
}

// Whether a window shows a label holding the text.
inline bool ShowsText(QWidget* window, const QString& text)
{
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text().contains(text); });
}

// A test for windows whose caption is the title.
inline std::function<bool(QWidget*)> Titled(const QString& title)
{
    return [title](QWidget* w) { return w->windowTitle() == title; };
}

inline bool AnyWindow(QWidget*)
{
    return true;
}
} // namespace ModalWindows

// Answers the modal windows that come while a case acts, as a person would, each by a step of the
// script; every window a step took is the case's own, and while steps wait, the windows that come
// are the case's business (the case fails on one that shows while nothing waits).
//
// Steps of two kinds come one after another, also for windows inside each other:
// - Then: waits for an active modal window that its test accepts and that no earlier step took,
//   letting other windows pass meanwhile, and acts on it. Windows are told apart by what they
//   show, since one may reuse another's address.
// - Box, File, Escape, Leave: the window that must come next. Another window fails the case at
//   once, with its title and text, and is closed; such a step never taken fails the case when the
//   script ends.
// Every: a step for each window its test accepts, for as long as the script lives.
// A pop-up menu is answered by Menu, in the order of the steps.
class ModalScript
{
public:
    using Test = std::function<bool(QWidget*)>;
    using Step = std::function<void(QWidget*)>;

    // An item of a menu as the person sees it when the menu opens.
    struct MenuItem
    {
        QString text;
        bool enabled;
        bool checked;
    };

    ModalScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_sinceStep.start();
    }
    ~ModalScript()
    {
        const auto named =
            std::count_if(m_steps.begin(), m_steps.end(),
                          [](const Pending& p) { return p.kind != Kind::Then && p.kind != Kind::Again; });
        EXPECT_EQ(named, 0) << "modal windows named as the next one never came"
                            << (m_unfocusedFileDialog ? "; a file dialog showed, its name field "
                                                        "never took the keyboard focus"
                                                      : "");
    }

    ModalScript& Then(Test accepts, Step step)
    {
        m_steps.push_back({std::move(accepts), std::move(step)});
        return *this;
    }
    ModalScript& ThenTitled(const QString& title, Step step)
    {
        return Then(ModalWindows::Titled(title), std::move(step));
    }
    ModalScript& ThenShowing(const QString& text, Step step)
    {
        return Then([text](QWidget* w) { return ModalWindows::ShowsText(w, text); }, std::move(step));
    }
    // A step on a window that an earlier step took already, once it is the active modal window
    // again: taken only a while after the previous step, so that a dialog that step closed has
    // left its own loop.
    ModalScript& ThenAgain(Test accepts, Step step)
    {
        m_steps.push_back({std::move(accepts), std::move(step), Kind::Again});
        return *this;
    }

    // The next window is a message box: its text is kept and the button with the caption clicked.
    ModalScript& Box(const QString& caption)
    {
        return Next(ModalWindows::IsMessageBox,
                    [caption](QWidget* box)
                    {
                        if (!ClickButton(box, caption))
                            UnansweredModal::FailAndClose(box,
                                                          ("no button " + caption.toStdString()).c_str());
                    });
    }
    // The next window is a file dialog: the path is typed into its name field and Enter pressed
    // once the field has the keyboard focus, as a person types once the caret is in it (while the
    // field lacks it, the dialog writes the file its list selects there). An empty path cancels.
    ModalScript& File(const QString& path)
    {
        return Next(
            [this](QWidget* window)
            {
                m_unfocusedFileDialog = ModalWindows::IsFileDialog(window) && !NameField(window)->hasFocus();
                return ModalWindows::IsFileDialog(window) && !m_unfocusedFileDialog;
            },
            [path](QWidget* window)
            {
                if (path.isEmpty())
                {
                    static_cast<QFileDialog*>(window)->reject();
                    return;
                }
                NameField(window)->setText(path);
                QTest::keyClick(NameField(window), Qt::Key_Return);
            },
            ModalWindows::IsFileDialog);
    }
    // The next window, whatever it is, is closed with Escape.
    ModalScript& Escape()
    {
        return Next(ModalWindows::AnyWindow,
                    [](QWidget* window)
                    {
                        QWidget* focus = QApplication::focusWidget();
                        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window,
                                        Qt::Key_Escape);
                    });
    }
    // The next window is one that ends by itself (a window that shows the progress of a job); a
    // message box that comes first takes the step after this one.
    ModalScript& Leave()
    {
        m_steps.push_back(
            {[](QWidget* w) { return !ModalWindows::IsMessageBox(w); }, [](QWidget*) {}, Kind::Leave});
        return *this;
    }
    // A pop-up menu: the item with the text is clicked.
    ModalScript& Menu(const QString& item)
    {
        Pending pending({}, {}, Kind::Menu);
        pending.menuItem = item;
        m_steps.push_back(std::move(pending));
        return *this;
    }

    ModalScript& Every(Test accepts, Step step)
    {
        m_every.push_back({std::move(accepts), std::move(step)});
        return *this;
    }
    // Every message box: its text is kept and the button with the caption clicked.
    ModalScript& EveryBox(const QString& caption)
    {
        return Every(ModalWindows::IsMessageBox, [caption](QWidget* box) { ClickButton(box, caption); });
    }

    ModalScript& Start()
    {
        m_timer.start();
        return *this;
    }
    bool Finished() const { return m_steps.empty(); }
    bool AwaitsWindow() const { return m_timer.isActive() && (!m_steps.empty() || !m_every.empty()); }

    // The text of every message box a step took, in order.
    QStringList boxTexts;
    // The items of the last pop-up menu answered.
    std::vector<MenuItem> popupItems;

private:
    enum class Kind
    {
        Then,
        Again,
        Next,
        Leave,
        Menu,
    };
    struct Pending
    {
        Pending(Test accepts, Step step, Kind kind = Kind::Then)
            : accepts(std::move(accepts)), step(std::move(step)), kind(kind)
        {
        }

        Test accepts;
        Step step;
        Kind kind;
        QString menuItem;
        // For a window that must come next: the windows of its kind, which may still be getting
        // ready for the person (accepts tells when).
        Test ofItsKind;
    };

    ModalScript& Next(Test accepts, Step step, Test ofItsKind = {})
    {
        Pending pending(std::move(accepts), std::move(step), Kind::Next);
        pending.ofItsKind = ofItsKind ? std::move(ofItsKind) : pending.accepts;
        m_steps.push_back(std::move(pending));
        return *this;
    }

    static QLineEdit* NameField(QWidget* fileDialog)
    {
        return fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }

    bool ChooseFromPopup()
    {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup || m_steps.empty() || m_steps.front().kind != Kind::Menu || !popup->isVisible())
            return false;
        const QString item = m_steps.front().menuItem;
        m_steps.erase(m_steps.begin());
        popupItems.clear();
        for (QAction* action : popup->actions())
        {
            if (!action->isSeparator())
                popupItems.push_back({action->text(), action->isEnabled(), action->isChecked()});
        }
        for (QAction* action : popup->actions())
        {
            if (action->text() == item && action->isEnabled())
            {
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
                return true;
            }
        }
        ADD_FAILURE() << "no item " << item.toStdString() << " to choose";
        popup->close();
        return true;
    }

    void Poll()
    {
        if (ChooseFromPopup())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (m_steps.empty() && m_every.empty()))
            return;
        // A window left on top when the modal window above it closed may not get the focus back.
        // Without a step left to take, the script leaves the focus where the case put it.
        if (!modal->isActiveWindow())
        {
            if (!m_steps.empty())
                Activate(modal);
            return;
        }
        const bool taken = m_taken.contains(modal);
        if (!m_steps.empty() && TakeNextStep(modal, taken))
            return;
        if (taken)
            return;
        for (const Pending& every : m_every)
        {
            if (every.accepts(modal))
                return Take(modal, every.step);
        }
        // A message box that no step takes, while nothing else of the case answers windows,
        // stays for good: the case fails at once with its words instead of at its bound.
        const bool againLater = !m_steps.empty() && m_steps.front().kind == Kind::Again;
        if (ModalWindows::IsMessageBox(modal) && !againLater && m_expectation.IsSole() &&
            !UnansweredModal::Answered().contains(modal))
        {
            m_taken.append(modal);
            UnansweredModal::FailAndClose(modal, "a message box came that no step of the case answers");
        }
    }

    // Whether the next step took the window or judged it.
    bool TakeNextStep(QWidget* modal, bool taken)
    {
        Pending& next = m_steps.front();
        switch (next.kind)
        {
        case Kind::Menu:
            return false;
        case Kind::Again:
            if (m_sinceStep.elapsed() < SettleMs || !next.accepts(modal))
                return false;
            break;
        case Kind::Leave:
            if (taken)
                return false;
            if (ModalWindows::IsMessageBox(modal))
            {
                m_steps.erase(m_steps.begin());
                return !m_steps.empty() && TakeNextStep(modal, taken);
            }
            break;
        case Kind::Then:
            if (taken || !next.accepts(modal))
                return false;
            break;
        case Kind::Next:
            // A window another answerer took, or one that ends by itself, is none of this step's.
            if (taken || UnansweredModal::Answered().contains(modal) || UnansweredModal::EndsByItself(modal))
                return false;
            if (next.ofItsKind(modal) && !next.accepts(modal))
                return false;
            if (!next.accepts(modal))
            {
                m_taken.append(modal);
                UnansweredModal::FailAndClose(modal, "a modal window came where another was expected");
                return true;
            }
            break;
        }
        Take(modal, std::move(next.step));
        m_steps.erase(m_steps.begin());
        return true;
    }

    // A window manager may keep the focus from a window that asks for it itself (one it mapped
    // while starting, or one it judges to steal the focus); it gives the focus when asked for it
    // as a person asks, once per window, once it shows the window: a request for a window it has
    // not taken yet is lost. The poll goes on meanwhile and sees the window take the focus.
    void Activate(QWidget* modal)
    {
        if (!WindowManager::Running() || m_activatedByManager.contains(modal))
        {
            modal->activateWindow();
            return;
        }
        if (!modal->windowHandle() || !modal->windowHandle()->isExposed())
            return;
        m_activatedByManager.append(modal);
        WindowManager::RequestActivation(QString::number(modal->winId()));
    }

    void Take(QWidget* modal, Step step)
    {
        if (!m_taken.contains(modal))
            m_taken.append(modal);
        UnansweredModal::Take(modal);
        if (ModalWindows::IsMessageBox(modal))
            boxTexts << UnansweredModal::BoxText(modal);
        m_sinceStep.start();
        // A timer never fires again while its own call is under way, and a step may run a modal
        // loop in which later steps must be found: the step runs from a timer of its own.
        QTimer::singleShot(0,
                           [step = std::move(step), window = QPointer<QWidget>(modal)]
                           {
                               if (!window)
                                   return;
                               step(window);
                               UnansweredModal::CloseAfterFatalFailure(window);
                           });
    }

    static constexpr int SettleMs = 60;

    std::vector<Pending> m_steps;
    std::vector<Pending> m_every;
    QList<QPointer<QWidget>> m_taken;
    QList<QPointer<QWidget>> m_activatedByManager;
    QTimer m_timer;
    QElapsedTimer m_sinceStep;
    bool m_unfocusedFileDialog = false;
    // Last, so that it ends first, while what it reads is whole.
    const UnansweredModal::Expectation m_expectation{[this] { return AwaitsWindow(); }};
};
