/*
 * Runs the program as an application object. The constructor makes the object the one AfxGetApp
 * returns. Run gathers the arguments, calls InitInstance, runs Qt's event loop while the main
 * window lives, and ends with ExitInstance. InitInstance ties the session's end to QueryEndSession
 * and starts the idle loop that calls OnIdle, and ExitInstance releases both.
 */
#include "platform/ui/WinApp.h"

#include "platform/ui/IdleLoop.h"
#include "platform/ui/SystemMessageBox.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>

namespace
{
CWinApp* g_app = nullptr;

// Any button other than Cancel, Yes or No, Ok among them, counts as IDOK.
int PlainMessageBox(const QString& text, UINT type)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, MessageBoxButtons(type));
    switch (box.exec())
    {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}
} // namespace

CWinApp::CWinApp()
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    // A later object may have taken the pointer since, and it is left in place.
    if (g_app == this)
        g_app = nullptr;
}

bool CWinApp::InitInstance()
{
    if (!m_session)
    {
        // The connection belongs to this object, so ExitInstance's reset cuts it before the
        // lambda's this could outlive the application.
        m_session = std::make_unique<QObject>();
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, m_session.get(),
                         [this](QSessionManager& manager)
                         {
                             if (!QueryEndSession())
                                 manager.cancel();
                         });
    }
    if (!m_idleLoop)
        m_idleLoop = std::make_unique<CIdleLoop>([this](long count) { return OnIdle(count); });
    return true;
}

bool CWinApp::OnIdle(long count)
{
    return count < 1;
}

int CWinApp::ExitInstance()
{
    m_idleLoop.reset();
    m_session.reset();
    return 0;
}

int CWinApp::DoMessageBox(const QString& prompt, UINT type, UINT)
{
    return PlainMessageBox(prompt, type);
}

int CWinApp::Run()
{
    // The program's own name is dropped, and the rest is joined with spaces: "a b" and "c" read as
    // "a b c", so an argument with a space cannot be split back out.
    m_arguments = QCoreApplication::arguments().mid(1);
    m_lpCmdLine = m_arguments.join(u' ');
    // Only the main window's destruction ends the loop, not its closing or hiding.
    QApplication::setQuitOnLastWindowClosed(false);
    if (InitInstance())
    {
        CWnd* mainWnd = AfxGetMainWnd();
        if (mainWnd && mainWnd->IsWindow())
        {
            // The program ends when its main window is destroyed.
            QObject::connect(mainWnd->GetSafeHwnd(), &QObject::destroyed, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
        }
    }
    return ExitInstance();
}

bool CWinApp::QueryEndSession()
{
    CWnd* mainWnd = AfxGetMainWnd();
    // With no main window the session may end; otherwise a zero reply from the main window cancels
    // it.
    return !mainWnd || mainWnd->SendMessage(WM_QUERYENDSESSION) != 0;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

int AfxMessageBox(const QString& text, UINT type, UINT helpId)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(text, type, helpId);
    return PlainMessageBox(text, type);
}
