#include "app/ProgramMain.h"

#include "app/DlgIntroMenu.h"
#include "app/Kelvora.h"
#include "app/ShellHooks.h"
#include "platform/ui/WebEngineSetup.h"
#include "servicesui/DlgUpdate.h"

#include <QApplication>

// Prepares the web engine before the QApplication exists. It then installs the update and Intro
// Menu hooks and runs the application object within that QApplication's lifetime.
int RunProgram(CKelvora& app, int argc, char* argv[])
{
    PrepareWebEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    ShellHooks::Get().runUpdate = &CDlgUpdate::Run;
    ShellHooks::Get().checkUpdateOnStart = &CDlgUpdate::CheckOnStart;
    ShellHooks::Get().runIntroMenu = &CDlgIntroMenu::Run;
    return app.Run();
}
