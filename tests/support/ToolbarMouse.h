#pragma once

#include "controls/DlgBackgroundWait.h"
#include "controls/KVImageButton.h"
#include "controls/ToolbarBase.h"
#include "dialogs/DialogTestSupport.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <typeinfo>
#include <vector>

// Drives the program's toolbars as a person does: finds the buttons a person sees and clicks them
// with the mouse.
namespace ToolbarMouse
{
// A button a person sees on a toolbar. Dividers carry no command and are left out.
struct Button
{
    CToolbarBase* toolbar = nullptr;
    CKVImageButton* button = nullptr;
    UINT command = 0;

    QWidget* Widget() const { return button->GetSafeHwnd(); }
};

// The toolbars shown in the widget or below it.
inline std::vector<CToolbarBase*> VisibleToolbars(QWidget* root)
{
    std::vector<CToolbarBase*> toolbars;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets)
    {
        if (auto* toolbar = dynamic_cast<CToolbarBase*>(CWnd::FromHandle(widget));
            toolbar && widget->isVisible())
            toolbars.push_back(toolbar);
    }
    return toolbars;
}

// The toolbars shown in every window of the program.
inline std::vector<CToolbarBase*> AllVisibleToolbars()
{
    std::vector<CToolbarBase*> toolbars;
    for (QWidget* window : QApplication::topLevelWidgets())
    {
        if (!window->isVisible())
            continue;
        for (CToolbarBase* toolbar : VisibleToolbars(window))
            toolbars.push_back(toolbar);
    }
    return toolbars;
}

// The visible buttons of a toolbar, left to right and row by row as they are shown.
inline std::vector<Button> VisibleButtons(CToolbarBase& toolbar)
{
    std::vector<Button> buttons;
    for (const CToolbarItem& item : toolbar.GetItems())
    {
        auto* button = dynamic_cast<CKVImageButton*>(item.window.get());
        if (!button || !button->IsWindow() || !button->GetSafeHwnd()->isVisible() ||
            button->GetDlgCtrlID() == 0)
            continue;
        buttons.push_back({&toolbar, button, UINT(button->GetDlgCtrlID())});
    }
    return buttons;
}

// The visible button with the command on any shown toolbar; null when there is none.
inline CKVImageButton* FindButton(UINT command)
{
    for (CToolbarBase* toolbar : AllVisibleToolbars())
    {
        for (const Button& button : VisibleButtons(*toolbar))
        {
            if (button.command == command)
                return button.button;
        }
    }
    return nullptr;
}

// Moves the pointer onto the button and clicks it there, as a person does. A command that opens
// a modal window returns only when that window has closed.
inline void Click(CKVImageButton& button)
{
    QWidget* widget = button.GetSafeHwnd();
    const QPoint centre = widget->rect().center();
    QTest::mouseMove(widget, centre);
    QTest::mouseClick(widget, Qt::LeftButton, {}, centre);
}

// Clicks the visible button with the command; false when no toolbar shows it.
inline bool ClickCommand(UINT command)
{
    CKVImageButton* button = FindButton(command);
    if (!button)
        return false;
    Click(*button);
    return true;
}

// The windows that a click opens: every modal window that comes up while the click runs is noted
// and handed to the closer (Escape on its focus by default, as a person closes it); a window
// the closer left open fails the case at its bound. Pop-up and
// modeless windows that stay open afterwards are in NewWindows().
class OpenedWindows
{
public:
    OpenedWindows()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
        {
            if (window->isVisible())
                m_before.append(window);
        }
        // A person waits for the network without a word: that window ends by itself.
        m_answers
            .Every([](QWidget* modal) { return !UnansweredModal::EndsByItself(modal); },
                   [this](QWidget* modal)
                   {
                       modalTitles << TitleOf(modal);
                       modalTemplates.push_back(TemplateOf(modal));
                       closer(modal);
                   })
            .Start();
    }

    // Titles (or class names, for windows without a title) of the modal windows, in order.
    QStringList modalTitles;
    // Their templates, in the same order (TemplateOf).
    std::vector<UINT> modalTemplates;
    std::function<void(QWidget*)> closer = [](QWidget* modal)
    {
        // A question that cannot be escaped is answered the harmless way, as a person would.
        for (const char* answer : {"Cancel", "No"})
        {
            if (DialogTest::ClickButton(modal, QLatin1String(answer)))
                return;
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Escape);
    };

    std::vector<QWidget*> NewWindows() const
    {
        std::vector<QWidget*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
        {
            if (window->isVisible() && !m_before.contains(window))
                windows.push_back(window);
        }
        return windows;
    }

    // The template a dialog was made from; of a property sheet, that of its first page; 0 for a
    // window of no template.
    static UINT TemplateOf(const QWidget* window)
    {
        CWnd* wnd = CWnd::FromHandle(window);
        if (auto* sheet = dynamic_cast<CPropertySheet*>(wnd))
            return sheet->GetPageCount() > 0 ? sheet->GetPage(0)->GetTemplateId() : 0;
        if (auto* dialog = dynamic_cast<CDialog*>(wnd))
            return dialog->GetTemplateId();
        return 0;
    }

    static QString TitleOf(const QWidget* window)
    {
        return window->windowTitle().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                               : window->windowTitle();
    }

private:
    QList<QPointer<QWidget>> m_before;
    ModalScript m_answers;
};
} // namespace ToolbarMouse
