#pragma once

#include "platform/ui/PropertyPage.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace ndb
{
class CNdbSender;
}
class BackgroundProgress;
class CSiteAddress;

// "Step 1 - Publishing Settings" of the site-account wizard: the site's address and its FTP
// access. Before the user goes on, the page proves that a page written by FTP is served at the
// address, searching the FTP server for the folder that serves it when the configured one does
// not, and probes whether the site runs PHP or ASP. Each step waits for the servers on a worker
// under a small window whose Abort gives up at once.
class CPageSiteAccountProperties1 : public CPropertyPage
{
public:
    explicit CPageSiteAccountProperties1(ndb::CNdbSender* account);

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnQueryCancel() override;

    // True when the FTP folder serves the site address; may replace the remote folder. The
    // quiet flag keeps only the success message back.
    bool CheckPublishingSettings(bool quiet);
    // Sets the server type: "php", "asp" or empty; false when the person aborted the probe.
    bool ProbeServerType();

protected:
    const MessageMap* GetMessageMap() const override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT OnCheck(WPARAM, LPARAM);
    LRESULT OnAdvanced(WPARAM, LPARAM);
    LRESULT OnNotifyHelp(WPARAM, LPARAM);

private:
    // What the workers need of the FTP account, copied from the page.
    struct FtpAccess
    {
        QString server;
        int port{21};
        QString user;
        QString password;
    };
    FtpAccess Access() const;
    template <class Result>
    std::optional<Result> WaitFor(quint32 statusText, std::function<Result(BackgroundProgress&)> work);

    // The remote folder with "/" between its levels and none at its end; the folder as typed is
    // what the account keeps.
    QString TestedFolder() const;
    bool SearchRemoteFolder(const CSiteAddress& site, bool quiet);
    void Succeed(bool quiet);
    void StoreFields();

    // The workers' steps; they touch nothing of the page.
    // The folder that serves the deepest path of the site, searched among the folders for each
    // path of the site from the top; null when none does or the search was aborted.
    static QString FindServedFolder(const FtpAccess& ftp, const CSiteAddress& site,
                                    const QStringList& folders, const QString& checking,
                                    BackgroundProgress& progress);
    // Makes the folders below the one found that serves URL path u; the deepest folder when it
    // serves the deepest path, else null.
    static QString DeriveDeeperFolders(const FtpAccess& ftp, const QString& found, int u,
                                       const CSiteAddress& site);
    // True when a test page written into the FTP folder is served at the URL path.
    static bool TestUploadFolder(const FtpAccess& ftp, const QString& folder, const CSiteAddress& site,
                                 const QString& urlPath);
    static QString ProbeServerType(const FtpAccess& ftp, const QString& folder, const CSiteAddress& site);
    // Uploads a script, fetches it and deletes it: true when the body holds the marker and not
    // the tell-tale text of unprocessed source.
    static bool ProbeScript(const FtpAccess& ftp, const QString& folder, const CSiteAddress& site,
                            const QString& name, const QString& source, const QString& unprocessedTell,
                            QString& serverHeader);

    ndb::CNdbSender* m_account;
    QString m_websiteUrl;
    QString m_ftpServer;
    QString m_ftpUser;
    QString m_ftpPassword;
    QString m_ftpFolder;
    int m_ftpPort = 21;
    int m_connections = 3;
    bool m_passive = true;
    QString m_publishFolder;
    QString m_serverType;
    bool m_verified = false;
    bool m_firstActivation = true;
};
