#include "app/Kelvora.h"

#include "app/CommandLineSwitches.h"
#include "app/DlgMessageBox.h"
#include "app/DlgNewsletterCreate.h"
#include "app/DlgNewsletterCreateEmpty.h"
#include "app/KVContext.h"
#include "app/KVWebServer.h"
#include "app/MainWindowPlacement.h"
#include "app/MainWnd.h"
#include "app/ShellHooks.h"
#include "app/StartupFiles.h"
#include "app/TerminationSignal.h"
#include "app/UpdateOnStart.h"
#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "mailui/DlgSiteAccounts.h"
#include "platform/core/AppStrings.h"
#include "platform/core/FileKind.h"
#include "platform/core/ModulePath.h"
#include "platform/core/SettingsStore.h"
#include "platform/ui/DisplayLoss.h"
#include "platform/ui/EndDuty.h"
#include "platform/ui/IdleLoop.h"
#include "platform/ui/Keyboard.h"
#include "recipients/DlgMailGroupCreate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>

#include <cstdlib>
#include <thread>

namespace
{
const QString LanguageValue = QStringLiteral("Lang");
const QString DataFolderValue = QStringLiteral("SystemPath");
constexpr UINT ForeignSettingsText = 40143;

QString LanguageCode()
{
    QString code;
    ReadAppSettingString(HKEY_LOCAL_MACHINE, LanguageValue, code);
    return code;
}
} // namespace

CKelvora::CKelvora()
    : m_programFile(GetModuleFileName()), m_fileAttempts(StartupFiles::Attempts),
      m_filePauseMs(StartupFiles::PauseMilliseconds), m_context(std::make_unique<CKVContext>()),
      m_webServer(std::make_unique<CKVWebServer>(m_context.get()))
{
}

CKelvora::~CKelvora()
{
    m_webServer.reset();
    if (m_mainWnd && AfxGetMainWnd() == m_mainWnd.get())
        AfxSetMainWnd(nullptr);
    m_mainWnd.reset();
    m_context.reset();
}

bool CKelvora::InitInstance()
{
    // Qt has set the C library's locale to the user's already.
    if (!CWinApp::InitInstance())
        return false;
    // The font database is read on a worker meanwhile: the first window needs it, and reading it
    // is a good part of the start.
    const std::jthread fontDatabase([] { QFontDatabase::families(); });
    InitAppPaths();
    InstallDataFolder();
    FinishPendingUpdates();
    LoadLanguageModule();
    WatchSettingsFile();
    if (!HandleSwitches())
        return true;
    WatchTerminationSignal();
    WatchDisplay();
    m_context->SetUnsubscribeText(LoadAppString(UnsubscribeText));
    StartWebServer();
    if (!CreateMainWindow())
        return false;
    SetPendingDocument();
    StartUpdateCheck();
    // A signal taken while the start waited ends the program before its loop begins.
    return !m_ending;
}

QString CKelvora::ProgramFolder() const
{
    return QFileInfo(m_programFile).absolutePath() + u'/';
}

QString CKelvora::LanguageModulePath(const QString& code, const QString& suffix) const
{
    return GetSystemPath() + QStringLiteral("KelvoraRes") + code + suffix;
}

void CKelvora::InstallDataFolder()
{
    const QString dataFolder = ProgramFolder() + QStringLiteral("data/");
    if (!GetSystemPath().isEmpty() || !QFileInfo(dataFolder).isDir())
        return;
    // What an installer does: the installation's settings name the data folder.
    WriteAppSettingString(HKEY_LOCAL_MACHINE, DataFolderValue, dataFolder);
    InitAppPaths();
}

void CKelvora::FinishPendingUpdates()
{
    const QString updater = ProgramFolder() + QFileInfo(m_programFile).fileName();
    StartupFiles::FinishPendingCopy(updater + QStringLiteral("_va_new"), updater + QStringLiteral("_va"),
                                    m_fileAttempts, m_filePauseMs);
    const QString code = LanguageCode();
    StartupFiles::FinishPendingCopy(LanguageModulePath(code, QStringLiteral("_new.rcc")),
                                    LanguageModulePath(code, QStringLiteral(".rcc")), m_fileAttempts,
                                    m_filePauseMs);
}

void CKelvora::LoadLanguageModule()
{
    const QString code = LanguageCode();
    if (code.isEmpty() || code == QLatin1String("en"))
        return;
    if (!LoadResourceModule(LanguageModulePath(code, QStringLiteral(".rcc"))))
        AfxMessageBox(QStringLiteral("Can't load resource library for language (langcode = ") + code +
                          QStringLiteral(")\nReverting to English"),
                      MB_ICONERROR);
}

bool CKelvora::HandleSwitches()
{
    namespace Switches = CommandLineSwitches;
    const QString folder = ProgramFolder();
    QString name;
    if (Switches::FindFileName(m_lpCmdLine, Switches::UpdateForVista, name))
        ShellHooks::Get().updateFile = folder + name;
    if (Switches::FindFileName(m_lpCmdLine, Switches::Restart, name) && Switches::IsProgramFolderName(name))
    {
        m_restart = true;
        const QString target = folder + name;
        if (StartupFiles::Retry([&] { return StartupFiles::CopyOver(m_programFile, target); }, m_fileAttempts,
                                m_filePauseMs))
        {
            const QString cleanup =
                Switches::RestartCleanup + u'"' + QFileInfo(m_programFile).fileName() + u'"';
            QProcess::startDetached(target, {cleanup});
            return false;
        }
    }
    if (Switches::FindFileName(m_lpCmdLine, Switches::RestartCleanup, name) &&
        Switches::IsProgramFolderName(name))
    {
        m_restart = true;
        const QString leftOver = folder + name;
        StartupFiles::Retry([&] { return QFile::remove(leftOver) || !QFileInfo::exists(leftOver); },
                            m_fileAttempts, m_filePauseMs);
    }
    return true;
}

void CKelvora::StartUpdateCheck()
{
    // The update file asks for nothing but this check, and the check needs the store: it waits
    // for the network like the automatic one, so it runs on a worker as well.
    ShellHooks& hooks = ShellHooks::Get();
    if (!UpdateOnStart::IsOn() && hooks.updateFile.isEmpty())
        return;
    // An update that must end the program closes the window as Exit does, so that an unsaved
    // newsletter is asked about first.
    hooks.checkUpdateOnStart(m_mainWnd.get(), m_updateCheck,
                             [this]
                             {
                                 if (m_mainWnd && m_mainWnd->IsWindow())
                                     m_mainWnd->PostMessage(WM_CLOSE);
                             });
}

void CKelvora::StartWebServer()
{
    if (!m_webServer->IsRunning())
        m_webServer->Start();
}

bool CKelvora::CreateMainWindow()
{
    ShellHooks::Get().askNewMailingList = &CDlgMailGroupCreate::Ask;
    ShellHooks::Get().askNewNewsletter = &CDlgNewsletterCreateEmpty::Ask;
    ShellHooks::Get().runSiteAccounts = [](CWnd* parent) { CDlgSiteAccounts(parent).DoModal(); };
    ShellHooks::Get().chooseNewsletterStart = [context = m_context.get()](CWnd* parent,
                                                                          CConceptTemplateFolder& catalogue,
                                                                          bool online, NewsletterStart& start)
    { return CDlgNewsletterCreate::Ask(context, parent, catalogue, online, start); };
    const bool shiftHeld = GetAsyncKeyState(VK_SHIFT) & 0x8000;
    const MainWindowPlacement placement = MainWindowPlacement::Read(shiftHeld);
    m_mainWnd = std::make_unique<CMainWnd>(m_context.get());
    // Its toolbars, made while it is created, send their buttons' commands to the main window.
    AfxSetMainWnd(m_mainWnd.get());
    if (!m_mainWnd->Create(placement.rect))
    {
        AfxSetMainWnd(nullptr);
        return false;
    }
    if (placement.showCommand)
        m_mainWnd->ShowWindow(placement.ShowCommandToApply());
    m_mainWnd->ShowWindow(SW_SHOW);
    return true;
}

void CKelvora::SetPendingDocument()
{
    if (m_restart || m_lpCmdLine.trimmed().isEmpty())
        return;
    const QString document = CommandLineSwitches::FindDocument(m_arguments);
    if (!document.isEmpty())
        m_mainWnd->SetPendingDocument(QFileInfo(document).absoluteFilePath());
}

bool CKelvora::OnIdle(long count)
{
    return CIdleLoop::SendIdleToWindows(count);
}

void CKelvora::WatchSettingsFile()
{
    // The person hears of it once, on the window thread, whichever thread found it.
    const auto tell = [told = m_settingsRefusalTold](const QString& path)
    {
        if (told->test_and_set())
            return;
        const QString text =
            FormatResourceText(LoadAppString(ForeignSettingsText), {path, DescribeForeignFile(path)});
        QMetaObject::invokeMethod(
            qApp, [text] { AfxMessageBox(text, MB_ICONERROR); }, Qt::QueuedConnection);
    };
    CSettingsStore::SetRefusalHandler(tell);
    if (CSettingsStore::IsRefused(HKEY_CURRENT_USER))
        tell(CSettingsStore::FilePath(HKEY_CURRENT_USER));
}

void CKelvora::WatchTerminationSignal()
{
    m_terminationSignal = std::make_unique<CTerminationSignal>([this] { EndOnSignal(); });
}

void CKelvora::EndOnSignal()
{
    m_ending = true;
    if (m_mainWnd && m_mainWnd->IsWindow())
        m_mainWnd->SendMessage(WM_ENDSESSION, 1);
    // Every loop ends, those of open dialogs too, and none starts again: the program goes on to
    // its exit.
    QCoreApplication::exit(0);
}

void CKelvora::WatchDisplay()
{
    m_displayLoss = std::make_unique<CDisplayLoss>([this] { EndWithoutDisplay(); });
}

void CKelvora::EndWithoutDisplay()
{
    // Qt's X platform cannot go on: the next event would end the process again. What a logout
    // does happens here without a window: a running send stops as Abort does and writes its
    // results, and they are saved.
    const bool sendStopped = CEndDuty::RunAll();
    if (m_mainWnd)
        m_mainWnd->EndWithoutDisplay(sendStopped);
    // The exit that Qt would go on with destroys windows whose display is gone, and crashes there.
    std::_Exit(1);
}

int CKelvora::ExitInstance()
{
    m_displayLoss.reset();
    m_terminationSignal.reset();
    m_updateCheck.Abandon();
    CSettingsStore::SetRefusalHandler({});
    AfxSetMainWnd(nullptr);
    m_mainWnd.reset();
    m_webServer->Stop();
    return CWinApp::ExitInstance();
}

int CKelvora::DoMessageBox(const QString& prompt, UINT type, UINT)
{
    // The box belongs to the window the user is in: over a dialog but owned by the main window,
    // the window manager raises the main window's group and the dialog drops behind the others.
    CWnd* owner = AfxGetMainWnd();
    if (QWidget* modal = QApplication::activeModalWidget())
    {
        if (CWnd* window = CWnd::FromHandle(modal))
            owner = window;
    }
    CDlgMessageBox box(owner);
    box.m_text = prompt;
    box.m_type = type;
    return int(box.DoModal());
}
