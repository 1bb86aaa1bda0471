// Dialogs walked with the X keyboard alone, under a window manager: Tab reaches every control that
// takes the focus, Ctrl+Tab and Ctrl+Page Down change the page of a property sheet, and Escape
// cancels. A picture of each stop is kept for a person to look at.
#include "ShellTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "editor/WndLayout.h"
#include "platform/ui/PropertySheet.h"
#include "support/WindowManager.h"

#include <QGuiApplication>
#include <QSet>

using namespace ShellTest;

namespace
{
// The controls of the window that Tab should reach: shown, enabled and taking the focus by Tab.
QSet<QWidget*> TabStops(QWidget* window)
{
    QSet<QWidget*> stops;
    for (QWidget* widget : window->findChildren<QWidget*>())
    {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy() && widget->window() == window)
            stops.insert(widget);
    }
    return stops;
}

QString Name(QWidget* widget)
{
    CWnd* wnd = CWnd::FromHandle(widget);
    return QStringLiteral("%1 %2").arg(widget->metaObject()->className()).arg(wnd ? wnd->GetDlgCtrlID() : -1);
}

// Presses Tab until the focus comes back to where it started; the widgets it stopped on. A
// picture of each stop goes to the artefacts.
QSet<QWidget*> WalkWithTab(QWidget* window, const QString& pictures)
{
    QSet<QWidget*> reached;
    QWidget* first = QApplication::focusWidget();
    for (int step = 0; step < 80; ++step)
    {
        QWidget* before = QApplication::focusWidget();
        if (!WindowManager::Key(QStringLiteral("Tab")))
            break;
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 3000))
            break;
        // The picture paints the window as it is now, focus frame included.
        QWidget* now = QApplication::focusWidget();
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        window->grab().save(
            QStringLiteral(KV_ARTIFACT_DIR "/%1-%2.png").arg(pictures).arg(step, 2, 10, QChar('0')));
        if (now == first || reached.contains(now))
            break;
        reached.insert(now);
    }
    reached.insert(first);
    return reached;
}

void ExpectEveryStopReached(QWidget* window, const QSet<QWidget*>& reached)
{
    for (QWidget* stop : TabStops(window))
        EXPECT_TRUE(reached.contains(stop)) << Name(stop).toStdString() << " never got the focus by Tab";
}

class KeyboardWalk : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "types on the keyboard of an X display with a window manager: registered on X only";
        ASSERT_TRUE(m_manager.Start());
        ASSERT_TRUE(WriteNewsletter(Document("Walk.kvnl"), "Walk"));
        m_window = &StartProgram();
        m_window->MoveWindow(0, 0, 1100, 800);
        ASSERT_TRUE(m_window->OpenNewsletter(Document("Walk.kvnl")));
    }

    // Opens the dialog from its menu item and runs the steps in its loop; the dialog is cancelled
    // afterwards if the steps left it open.
    void WithDialog(const QStringList& menu, const std::function<void(QWidget*)>& steps)
    {
        bool ran = false;
        DialogTest::ModalScript script;
        script.Then([](QWidget*) { return true; },
                    [&](QWidget* dialog)
                    {
                        ran = true;
                        QPointer<QWidget> shown = dialog;
                        EXPECT_TRUE(WindowManager::Activate(QString::number(dialog->winId())));
                        steps(dialog);
                        if (shown && shown->isVisible())
                            QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
                    });
        script.Start();
        ASSERT_TRUE(ChooseMenuItem(*m_window, menu));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }, 60000));
        EXPECT_TRUE(ran);
    }

    static bool EscapeCloses(QWidget* dialog)
    {
        QPointer<QWidget> shown = dialog;
        return WindowManager::Key(QStringLiteral("Escape")) &&
               QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 10000);
    }

    WindowManager m_manager;
    CMainWnd* m_window = nullptr;
};
} // namespace

// The e-mail settings: every page's controls by Tab, the pages by Ctrl+Tab, Ctrl+Page Down and
// back with Ctrl+Shift+Tab and Ctrl+Page Up, and Escape cancels.
TEST_F(KeyboardWalk, EmailSettingsSheet)
{
    WithDialog({"&Edit", "&Newsletter", "&Email", "&Email Settings..."},
               [&](QWidget* dialog)
               {
                   auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(dialog));
                   ASSERT_NE(sheet, nullptr);
                   ASSERT_GE(sheet->GetPageCount(), 2);
                   const int pages = sheet->GetPageCount();
                   for (int page = 0; page < pages; ++page)
                   {
                       ASSERT_EQ(sheet->GetActiveIndex(), page);
                       ExpectEveryStopReached(
                           dialog, WalkWithTab(dialog, QStringLiteral("email-settings-page%1").arg(page)));
                       ASSERT_TRUE(WindowManager::Key(page % 2 ? QStringLiteral("ctrl+Next")
                                                               : QStringLiteral("ctrl+Tab")));
                       ASSERT_TRUE(QTest::qWaitFor(
                           [&] { return sheet->GetActiveIndex() == (page + 1) % pages; }, 5000))
                           << "the next page after " << page;
                   }
                   ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+shift+Tab")));
                   EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->GetActiveIndex() == pages - 1; }, 5000));
                   ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+Prior")));
                   EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->GetActiveIndex() == pages - 2; }, 5000));
                   EXPECT_TRUE(EscapeCloses(dialog));
               });
}

// Insert Table: every control by Tab, and Escape cancels without a table in the page.
TEST_F(KeyboardWalk, InsertTable)
{
    CWndLayout& layout = m_window->GetNewsletterView().GetLayout();
    PressKey(*m_window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(layout.IsEditing());
    const QString before = PageBody(layout.GetBrowser());
    WithDialog({"&Insert", "Table..."},
               [&](QWidget* dialog)
               {
                   ExpectEveryStopReached(dialog, WalkWithTab(dialog, QStringLiteral("insert-table")));
                   EXPECT_TRUE(EscapeCloses(dialog));
               });
    EXPECT_EQ(PageBody(layout.GetBrowser()), before);
}
