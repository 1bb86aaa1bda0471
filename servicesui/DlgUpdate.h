#pragma once

#include "platform/ui/BackgroundCall.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ProgressCtrl.h"
#include "services/UpdatePackage.h"

#include <functional>
#include <vector>

// "Update": asks the store (the setting "StoreAddress") which packages are newer than the last one installed
// for the program's language, lists them, and installs them one after another: each is downloaded into the
// user's own folder, checked against its size and digest, and unpacked whole over the program folder (a
// patch) or the data folder (files). A patch that brings a new program file hands over to it. At
// start-up the store is asked in the background, and the dialog shows only when it offers updates.
class CDlgUpdate : public CDialog
{
public:
    enum QueryResult : int
    {
        QueryFailed = 0,
        QueryInvalid = 1,
        NoUpdates = 2,
        UpdatesFound = 3,
    };

    explicit CDlgUpdate(CWnd* parent = nullptr);
    // Shows the dialog; true when the program must end for the update to finish.
    static bool Run(CWnd* parent);
    // The check at start-up: asks the store on the call's worker and says nothing unless it offers
    // updates; then, once the person has no other dialog open, asks whether to install them now
    // and shows the list over parent. mustEnd runs when the program must end for the update.
    static void CheckOnStart(CWnd* parent, CBackgroundCall& call, std::function<void()> mustEnd);
    ~CDlgUpdate() override;

    // Asks the store on the calling thread and keeps the packages.
    QueryResult QueryUpdates();
    // Size and Status of a package as the list shows them.
    static QString SizeText(int size);
    static QString StatusText(const UpdatePackage& package);

    // Set when another process takes over from the running program: the caller ends it.
    bool m_restart = false;

protected:
    const MessageMap* GetMessageMap() const override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    LRESULT OnHelp(WPARAM, LPARAM);

private:
    struct QueryAnswer
    {
        QueryResult result{QueryFailed};
        std::vector<UpdatePackage> packages;
    };

    // The list of packages the check at start-up found, shown at once.
    CDlgUpdate(std::vector<UpdatePackage> packages, CWnd* parent);

    static QString UpdateIdName();
    static QString StoreAddress();
    static QString QueryAddress();
    // Runs on any thread: it touches nothing of the dialog.
    static QueryAnswer Query(const QString& address);
    void OnQueried(QueryAnswer answer);
    static void OfferWhenFree(CWnd* parent, std::vector<UpdatePackage> packages,
                              std::function<void()> mustEnd);
    void ShowList();
    enum class DownloadEnd
    {
        Done,
        Failed,
        Aborted,
    };
    bool DownloadAndInstall(UpdatePackage& package);
    // The transfer runs on a worker under a window whose Abort gives up at once.
    DownloadEnd Download(UpdatePackage& package, const QString& path);
    void HandOverToNewProgram();
    void FillList();
    void SetStatusLine(const QString& text);

    std::vector<UpdatePackage> m_packages;
    CListCtrl m_list;
    CProgressCtrl m_progress;
    CBackgroundCall m_query;
};
