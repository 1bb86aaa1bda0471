#pragma once

#include "ShellTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "editor/PageClicks.h"
#include "editor/WndLayout.h"
#include "support/CaseWait.h"
#include "support/PageScript.h"
#include "support/WindowManager.h"
#include "webserver/PageServerSupport.h"

#include <QWebEngineScript>
#include <QWebEngineView>

// A picture of the newsletter's own, 40 by 20 pixels of one colour, as "img/dot.png".
inline std::unique_ptr<ndb::CNdbResource> DotPicture(const QString& id, QRgb colour)
{
    auto resource = std::make_unique<ndb::CNdbResource>();
    resource->SetPayload(PageServerTest::PngBytes(40, 20, colour));
    resource->SetField(ndb::ResourceId, ndb::CNdbFieldValue(id));
    resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(QStringLiteral("img/dot.png")));
    resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(QStringLiteral("dot.png")));
    resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(QStringLiteral("image/png")));
    resource->SetField(ndb::ResourceWidth, ndb::CNdbFieldValue(ndb::NdbValueInt, 40));
    resource->SetField(ndb::ResourceHeight, ndb::CNdbFieldValue(ndb::NdbValueInt, 20));
    return resource;
}

// The program running with a newsletter open in its layout editor, driven as a user drives it:
// clicks on the page, items of its context menu and of the menu bar, dialogs answered by steps.
class EditorSession : public ShellTest::ShellProgram
{
protected:
    // Starts the program, opens the newsletter file and switches to editing once the page shows
    // the text and every picture of it has loaded.
    CWndLayout& EditNewsletter(const QString& path, const QString& shownText)
    {
        CMainWnd& window = StartProgram();
        m_window = &window;
        window.MoveWindow(0, 0, 1000, 740);
        EXPECT_TRUE(window.OpenNewsletter(path));
        m_layout = &window.GetNewsletterView().GetLayout();
        EXPECT_TRUE(WaitInEventLoop([&] { return Body().contains(shownText); }));
        ShellTest::PressKey(window, Qt::Key_E, Qt::ControlModifier);
        EXPECT_TRUE(m_layout->IsEditing());
        EXPECT_TRUE(WaitInEventLoop([&] { return PicturesLoaded(); }));
        return *m_layout;
    }

    CIEBrowser& Browser() { return m_layout->GetBrowser(); }
    QWidget* Page() { return Browser().GetSafeHwnd()->focusProxy(); }

    QString Body()
    {
        std::unique_ptr<CHtmlDocument> document;
        QString body;
        if (!Browser().GetDHtmlDocument(document) || !document->GetBodyInnerHtml(body, 1 << 20))
            return {};
        return body;
    }

    QStringList UndoTitles() { return ShellTest::PageUndoTitles(Browser()); }

    QVariant Run(const QString& script) { return RunInPage(Browser(), script); }

    // Every picture of the page has come and has its size.
    bool PicturesLoaded()
    {
        return Run(QStringLiteral(
                       "Array.from(document.images).every((i) => i.complete && i.naturalWidth > 0)"))
            .toBool();
    }

    // The centre of the first element the selector finds, in the page's coordinates.
    QPoint CentreOf(const QString& selector)
    {
        const QVariantList point =
            Run(QStringLiteral(
                    "(function () { const r = document.querySelector('%1').getBoundingClientRect();"
                    " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")
                    .arg(selector))
                .toList();
        return point.size() == 2 ? QPoint(point[0].toInt(), point[1].toInt()) : QPoint();
    }

    // The centre of the element once the page shows it there: the element under that point is the
    // element or inside it.
    QPoint SettledCentreOf(const QString& selector)
    {
        EXPECT_TRUE(PageMouse::WaitUntilShown(qobject_cast<QWebEngineView*>(Browser().GetSafeHwnd())))
            << "the page never showed";
        QPoint at;
        EXPECT_TRUE(WaitInEventLoop(
            [&]
            {
                at = CentreOf(selector);
                return Run(QStringLiteral("(function () { const e = document.querySelector('%1');"
                                          " const hit = document.elementFromPoint(%2, %3);"
                                          " return !!hit && e.contains(hit); })()")
                               .arg(selector)
                               .arg(at.x())
                               .arg(at.y()))
                    .toBool();
            }))
            << selector.toStdString();
        return at;
    }

    // A left click on the element, then its context menu and the item in it; the steps answer
    // the dialogs the item opens.
    void UseContextItem(const QString& selector, const QString& item, DialogTest::ModalScript& script)
    {
        const QPoint at = SettledCentreOf(selector);
        // The page notes where its next button release lands: the click has been handled then.
        Run(QStringLiteral("window.kvReleasedOn = null; document.addEventListener('mouseup',"
                           " (e) => { window.kvReleasedOn = e.target; }, {capture: true, once: true});"));
        QTest::mouseClick(Page(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_TRUE(WaitInEventLoop(
            [&]
            {
                return Run(QStringLiteral("!!window.kvReleasedOn &&"
                                          " document.querySelector('%1').contains(window.kvReleasedOn)")
                               .arg(selector))
                    .toBool();
            }))
            << selector.toStdString();
        // The item's command runs its dialogs before the menu's wait ends.
        bool closed = false;
        QTimer guard;
        CloseForgottenDialogs(guard, closed);
        script.Start();
        EXPECT_TRUE(ChooseContextItem(Browser(), at, item))
            << "no item " << item.toStdString() << " at " << at.x() << "," << at.y();
        FinishScript(script, closed);
    }

    void UseMenuItem(const QStringList& path, DialogTest::ModalScript& script)
    {
        script.Start();
        QTimer::singleShot(0, [this, path] { EXPECT_TRUE(ShellTest::ChooseMenuItem(*m_window, path)); });
        WaitForScript(script);
    }

    // Dialogs still open after a while are closed, so a wrong turn cannot hang the run; the flag
    // tells that it happened.
    static void CloseForgottenDialogs(QTimer& guard, bool& closed)
    {
        QObject::connect(&guard, &QTimer::timeout,
                         [&closed]
                         {
                             if (QWidget* modal = QApplication::activeModalWidget())
                             {
                                 ADD_FAILURE() << "left open: " << modal->windowTitle().toStdString();
                                 closed = true;
                                 // A message box that wants an answer ignores a plain close.
                                 if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(modal)))
                                     dialog->EndDialog(IDCANCEL);
                                 else
                                     modal->close();
                             }
                         });
        guard.start(CaseBound::RemainingMs());
    }

    static void WaitForScript(DialogTest::ModalScript& script)
    {
        bool closed = false;
        QTimer guard;
        CloseForgottenDialogs(guard, closed);
        FinishScript(script, closed);
    }

    // Waits until every step has run and no dialog is open, or a forgotten dialog was closed.
    static void FinishScript(const DialogTest::ModalScript& script, const bool& closed)
    {
        EXPECT_TRUE(WaitInEventLoop(
            [&] { return closed || (script.Finished() && !QApplication::activeModalWidget()); }));
        EXPECT_TRUE(script.Finished()) << "steps left: their dialogs never came or were not recognised";
    }

    bool OnX() const { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

    // Leaves the editor by its Save command and saves the newsletter by Ctrl+S on the X keyboard;
    // the layout that the newsletter's file then holds.
    void SaveOnX(const QString& path, QString& storedLayout)
    {
        ASSERT_TRUE(ShellTest::ChooseMenuItem(*m_window, {"&Edit", "&Newsletter", "&Email", "&Save"}));
        ASSERT_FALSE(m_layout->IsEditing());
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+s")));
        ndb::CNdbNewsletter* open = m_app->GetContext()->GetCurrentNewsletter();
        ASSERT_TRUE(WaitFor([&] { return !open->IsModified(); }));
        ndb::CNdbNewsletter saved;
        ASSERT_TRUE(saved.Load(path));
        storedLayout = saved.Layout().GetString(ndb::LayoutHtml);
    }

    // Raises the program's window and gives the page the focus of the X display.
    void ActivateOnX()
    {
        const auto windows = WindowManager::WindowsOf(QCoreApplication::applicationPid());
        const auto main = std::find_if(windows.begin(), windows.end(),
                                       [&](const WindowManager::Window& w)
                                       { return w.title == m_window->GetSafeHwnd()->windowTitle(); });
        ASSERT_NE(main, windows.end());
        ASSERT_TRUE(WindowManager::Activate(main->id));
        Page()->setFocus();
        ASSERT_TRUE(WaitFor([&] { return Page()->hasFocus(); }));
    }

    CMainWnd* m_window = nullptr;
    CWndLayout* m_layout = nullptr;
};
