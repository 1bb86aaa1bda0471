// The help window that a dialog's Help button shows is read while the dialog waits: with the X
// mouse and keyboard under a window manager, as a person reads it.
#include "ShellTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "res/dialogs/MailGroupCreate.h"
#include "support/CaseWait.h"
#include "support/PageScript.h"
#include "support/WindowManager.h"
#include "support/WindowWait.h"

#include <QGuiApplication>
#include <QWebEngineView>

using namespace ShellTest;

namespace
{
// The address the help browser shows, read by running script in its page; the waits below poll it
// to tell when a help page has loaded.
QString PageAddress(CWndHelp& help)
{
    return RunInPage(help.GetBrowser(), QStringLiteral("location.href")).toString();
}

// The help page's vertical scroll in whole pixels, so 0 is exactly the top and any positive value
// means the page moved.
int PageScroll(CWndHelp& help)
{
    return RunInPage(help.GetBrowser(), QStringLiteral("Math.round(window.scrollY)")).toInt();
}

// The dialog's control with this id as a widget, or null when the dialog has no window object or
// no such control.
QWidget* Control(QWidget* dialog, int id)
{
    CWnd* wnd = CWnd::FromHandle(dialog);
    CWnd* control = wnd ? wnd->GetDlgItem(id) : nullptr;
    return control ? control->GetSafeHwnd() : nullptr;
}

// The point the clicks below aim at, in the widget's own coordinates.
QPoint Middle(const QWidget* widget)
{
    return widget->rect().center();
}
} // namespace

class HelpBesideDialog : public ShellTest::ShellProgram
{
};

TEST_F(HelpBesideDialog, HelpFromADialogIsReadWhileTheDialogWaits)
{
    // Fails instead of passing on other platforms, since the test drives the X pointer and
    // keyboard.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "clicks and types on an X display with a window manager: registered on X only";
    // Activation and the stacking order checked at the end are decided by this running window
    // manager.
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(WriteNewsletter(Document("Help.kvnl"), "Help"));
    CMainWnd& window = StartProgram();
    window.MoveWindow(0, 0, 1000, 700);
    ASSERT_TRUE(window.OpenNewsletter(Document("Help.kvnl")));

    // Set inside the modal script and checked after the dialog has closed: read once the help was
    // searched with the dialog still modal, answered once Cancel closed it.
    bool read = false;
    bool answered = false;
    DialogTest::ModalScript script;
    // Runs inside the dialog's modal loop; a failed ASSERT only returns from this lambda, which is
    // why the caller rejects a dialog left open.
    const auto readHelp = [&](QWidget* dialog)
    {
        ASSERT_TRUE(WindowManager::Click(Control(dialog, IDC_HELP), Middle(Control(dialog, IDC_HELP))));
        ASSERT_TRUE(
            WaitFor([&] { return window.GetHelpWindow() && window.GetHelpWindow()->IsWindowVisible(); }));
        CWndHelp& help = *window.GetHelpWindow();
        QWidget* helpWidget = help.GetSafeHwnd();
        ASSERT_TRUE(WaitForExposed(helpWidget));
        // A help page is loaded once the address ends in .htm, or has .htm before an anchor such
        // as "#section".
        ASSERT_TRUE(WaitFor(
            [&] { return PageAddress(help).endsWith(".htm") || PageAddress(help).contains(".htm#"); }));
        // Small, so that its page scrolls, and below the dialog.
        help.MoveWindow(700, 700, 420, 160);
        // The window manager applies the new size later, so the height is awaited before the page
        // is measured.
        ASSERT_TRUE(WaitFor([&] { return helpWidget->height() == 160; }));

        // Activated by a click into it; its page scrolls under the wheel.
        QWidget* page = help.GetBrowser().GetSafeHwnd();
        // A click into the page must make the help window active even though the dialog is modal.
        ASSERT_TRUE(WindowManager::Click(page, Middle(page)));
        EXPECT_TRUE(WaitFor([&] { return helpWidget->isActiveWindow(); })) << "the help window is active";
        ASSERT_TRUE(WaitFor(
            [&]
            {
                // Scrolling can only show when the content is taller than the 160-pixel window.
                return RunInPage(help.GetBrowser(),
                                 "document.documentElement.scrollHeight > window.innerHeight")
                    .toBool();
            }));
        // Five clicks of X button 5, the wheel-down button, each one notch of the wheel.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(WindowManager::Click(page, Middle(page), 5));
        EXPECT_TRUE(WaitFor([&] { return PageScroll(help) > 0; }))
            << "the page scrolled under the wheel, of "
            << RunInPage(help.GetBrowser(), "document.documentElement.scrollHeight").toInt();
        // Back to 0 first, so that the scroll after Page Down ("Next" in X key names) is its own.
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+Home")));
        EXPECT_TRUE(WaitFor([&] { return PageScroll(help) == 0; })) << "back to the top";
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("Next")));
        EXPECT_TRUE(WaitFor([&] { return PageScroll(help) > 0; })) << "the page scrolled with Page Down";

        // Searched from its field with the keyboard.
        QWidget* search = help.GetToolbar().GetSearchField()->GetSafeHwnd();
        ASSERT_TRUE(WindowManager::Click(search, Middle(search)));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == search; }));
        ASSERT_TRUE(WindowManager::Type(QStringLiteral("recipients")));
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        // Return in the search field loads the result page, the proof that the typed word reached
        // the help window.
        EXPECT_TRUE(WaitFor([&] { return PageAddress(help).contains("SearchResult.htm"); }))
            << PageAddress(help).toStdString();
        // The help window neither ended the dialog's modal loop nor replaced it.
        EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "the dialog still waits";
        read = true;

        // The dialog still answers the mouse and the keys.
        QWidget* name = Control(dialog, IDC_NAME);
        ASSERT_TRUE(WindowManager::Click(name, Middle(name)));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == name; }));
        ASSERT_TRUE(WindowManager::Type(QStringLiteral("Readers")));
        EXPECT_TRUE(WaitFor([&] { return CWnd::FromHandle(name)->GetWindowText().endsWith("Readers"); }))
            << CWnd::FromHandle(name)->GetWindowText().toStdString();
        // A QPointer turns null if closing deletes the dialog, so the wait accepts a dialog gone
        // or hidden.
        QPointer<QWidget> shown = dialog;
        ASSERT_TRUE(WindowManager::Click(Control(dialog, IDCANCEL), Middle(Control(dialog, IDCANCEL))));
        answered = WaitFor([&] { return !shown || !shown->isVisible(); });
    };
    script.ThenTitled(QStringLiteral("Create Mailing List"),
                      [&](QWidget* dialog)
                      {
                          // Guarded in case readHelp returned early and deleted the dialog.
                          QPointer<QWidget> shown = dialog;
                          readHelp(dialog);
                          // A step that failed half-way leaves no dialog behind.
                          if (shown && shown->isVisible())
                              QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
                      });
    // Armed before the menu item is chosen, so that it is waiting when the dialog comes up.
    script.Start();
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "Create &Mailing List..."}));
    // Both the script ran and no modal loop remains.
    ASSERT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(read);
    EXPECT_TRUE(answered) << "Cancel closed the dialog";
    // Cancel left the opened newsletter as the current document.
    EXPECT_EQ(m_app->GetContext()->GetCurrentDocument()->GetPath(), Document("Help.kvnl"));

    // With the dialog gone the help window stays above the main window, also when the main
    // window is clicked.
    ASSERT_NE(window.GetHelpWindow(), nullptr);
    // Window ids as decimal strings, the form the stacking order is compared in.
    const QString helpId = QString::number(window.GetHelpWindow()->GetSafeHwnd()->winId());
    const QString mainId = QString::number(window.GetSafeHwnd()->winId());
    ASSERT_TRUE(WindowManager::Click(window.GetSafeHwnd(), QPoint(200, 60)));
    ASSERT_TRUE(WaitFor([&] { return window.GetSafeHwnd()->isActiveWindow(); }));
    const auto above = [&]
    {
        const QStringList order = WindowManager::StackingOrder();
        // A higher index counts as higher in the stack; a help id missing from the list fails.
        return order.contains(helpId) && order.indexOf(helpId) > order.indexOf(mainId);
    };
    // On failure the message shows the order, both ids and whether the help window is transient
    // for the main window.
    EXPECT_TRUE(WaitFor(above))
        << WindowManager::StackingOrder().join(' ').toStdString() << " help " << helpId.toStdString()
        << " main " << mainId.toStdString() << ", the help window belongs to the main window: "
        << (window.GetHelpWindow()->GetSafeHwnd()->windowHandle()->transientParent() ==
            window.GetSafeHwnd()->windowHandle());
}
