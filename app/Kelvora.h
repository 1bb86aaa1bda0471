#pragma once

#include "platform/ui/BackgroundCall.h"
#include "platform/ui/WinApp.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class CKVContext;
class CKVWebServer;
class CMainWnd;
class CDisplayLoss;
class CTerminationSignal;

// The program's application object: it owns the application context, the local web server and
// the main window. Start-up finishes pending updates, loads the language module, handles the
// restart switches, starts the web server, builds the main window and then starts the update
// check, which never holds the window.
class CKelvora : public CWinApp
{
public:
    static constexpr UINT UnsubscribeText = 13001;

    CKelvora();
    ~CKelvora() override;

    bool InitInstance() override;
    bool OnIdle(long count) override;
    int ExitInstance() override;
    int DoMessageBox(const QString& prompt, UINT type, UINT helpId) override;

    CKVContext* GetContext() const { return m_context.get(); }
    CKVWebServer* GetWebServer() const { return m_webServer.get(); }
    CMainWnd* GetMainWnd() const { return m_mainWnd.get(); }

    // The steps of start-up, in their order.
    // The data folder beside the program becomes the program's data folder when none is set.
    void InstallDataFolder();
    // Copies the pending copies of the updater and of the language module over the old ones.
    void FinishPendingUpdates();
    // Takes the resources from the language module that the setting "Lang" names, if any.
    void LoadLanguageModule();
    // Tells the person once when the settings file is a link, another account's or no file at
    // all: at the start when it is so then, else when a write finds it so.
    void WatchSettingsFile();
    // From here on SIGTERM, SIGHUP and SIGINT end the program as Exit does, without a question.
    void WatchTerminationSignal();
    // From here on a display that goes away ends the program with what a send has done saved.
    void WatchDisplay();
    // The switches of the command line; false when this start ends here (a restart was begun).
    bool HandleSwitches();
    void StartWebServer();
    bool CreateMainWindow();
    void SetPendingDocument();
    // Asks the store in the background when the check at start-up is on or an update file was
    // named; the person hears of it only when an update is found.
    void StartUpdateCheck();

    // The program's own file; its folder holds the updater and the restart copies.
    QString m_programFile;
    // Attempts and pause of the file copies and deletions that wait for another program.
    int m_fileAttempts;
    int m_filePauseMs;

private:
    QString ProgramFolder() const;
    void EndOnSignal();
    void EndWithoutDisplay();
    QString LanguageModulePath(const QString& code, const QString& suffix) const;

    std::unique_ptr<CKVContext> m_context;
    std::unique_ptr<CKVWebServer> m_webServer;
    std::unique_ptr<CMainWnd> m_mainWnd;
    bool m_restart = false;
    bool m_ending = false;
    CBackgroundCall m_updateCheck;
    std::unique_ptr<CTerminationSignal> m_terminationSignal;
    std::unique_ptr<CDisplayLoss> m_displayLoss;
    // Shared with the settings store's refusal handler, which may still run on another thread
    // while this object goes.
    std::shared_ptr<std::atomic_flag> m_settingsRefusalTold = std::make_shared<std::atomic_flag>();
};
