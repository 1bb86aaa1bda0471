#pragma once

#include <QString>

#include <functional>

class CBackgroundCall;
class CConceptTemplateFolder;
class CKVContext;
class CWnd;
struct NewsletterStart;

// The steps of the shell that run dialogs of other parts of the program. Each part installs its
// dialog here at start-up; until then the shell goes on as if the dialog had nothing to do.
struct ShellHooks
{
    // The update dialog of the Tools menu: true when the program must end.
    std::function<bool(CWnd* parent)> runUpdate = [](CWnd*) { return false; };
    // The update check at start-up, once the main window shows: the store is asked on the call's
    // worker, and the person over parent only when it offers updates; mustEnd runs when the
    // program must end for an installed update.
    std::function<void(CWnd* parent, CBackgroundCall& call, std::function<void()> mustEnd)>
        checkUpdateOnStart = [](CWnd*, CBackgroundCall&, std::function<void()>) {};
    // The site accounts dialog of the Tools menu.
    std::function<void(CWnd* parent)> runSiteAccounts = [](CWnd*) {};
    // The dialogs that name a new empty newsletter and a new mailing list: false when cancelled.
    std::function<bool(CWnd* parent, QString& name, QString& folder)> askNewNewsletter =
        [](CWnd*, QString&, QString&) { return false; };
    std::function<bool(CWnd* parent, QString& name, QString& folder)> askNewMailingList =
        [](CWnd*, QString&, QString&) { return false; };

    // The Create Newsletter dialog over the catalogue (online: read from the store): false when
    // cancelled.
    std::function<bool(CWnd* parent, CConceptTemplateFolder& catalogue, bool online, NewsletterStart& start)>
        chooseNewsletterStart = [](CWnd*, CConceptTemplateFolder&, bool, NewsletterStart&) { return false; };

    // The Intro Menu: the command it ended with, or IDCANCEL (2), which is also the answer while
    // no menu is installed.
    std::function<unsigned(CKVContext* context, CWnd* parent)> runIntroMenu = [](CKVContext*, CWnd*)
    { return 2u; };

    // The update file named on the command line ("-updateforvista:"): it asks for the update
    // check at start-up even when the check is switched off.
    QString updateFile;

    static ShellHooks& Get();
};
