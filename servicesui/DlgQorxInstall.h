#pragma once

#include "platform/ui/Dialog.h"
#include "services/QorxInstallSettings.h"
#include "services/QorxResultCode.h"

#include <optional>

// "Install Quorvane": the database, administrator and mail-server settings of the framework, and
// its installation on the site with the statistics and mailing-list services. The opener fills
// the members before the run and reads them after it.
class CDlgQorxInstall : public CDialog
{
public:
    CDlgQorxInstall();
    ~CDlgQorxInstall() override;

    // The framework's admin service page on the site.
    QString m_frameworkUrl;
    QString m_languageCode;
    // "asp" or "php"; any other type has no packages.
    QString m_serverType;
    QString m_ftpServer;
    int m_ftpPort = 21;
    QString m_ftpUser;
    QString m_ftpPassword;
    QString m_ftpFolder;
    // The framework package went up in the last "Install..." press.
    bool m_installed = false;

    QString m_databaseServer;
    QString m_databaseName;
    QString m_databaseUser;
    QString m_databasePassword;
    QString m_adminUser;
    QString m_adminPassword;
    QString m_adminEmail;
    QString m_mailServer;

    // The manifest of a package ("qorx_system_2_localhost", "ws_stats_newsletter",
    // "ws_mailinglist") for the server type, in the folder given; empty for another type.
    QString ManifestPath(const QString& folder, const QString& package) const;
    // The service page of a package beside the framework's page; empty for another type.
    QString ServiceUrl(const QString& package) const;

protected:
    const MessageMap* GetMessageMap() const override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT OnInstall(WPARAM, LPARAM);
    LRESULT OnHelp(WPARAM, LPARAM);

private:
    struct Database
    {
        QString server;
        QString name;
        QString user;
        QString password;
    };
    // The database the opener gave: the one the site account knows the password of.
    Database m_openedDatabase;

    // Asks before an installation over a working framework, saying what it holds and what the
    // installation replaces; may set the database fields back to the one in use. False when the
    // person chose not to install.
    bool ConfirmReplacing();
    enum class Step
    {
        Framework,
        Service,
        LastService,
    };
    // Shows the outcome of one package; true when the flow goes on with the next package.
    bool Report(QorxResultCode result, Step step);
    // Installs one package on a worker under a window whose Abort gives up at once; nothing when
    // the person aborted.
    std::optional<QorxResultCode> Install(const QString& manifest, const QorxInstallSettings& settings);
};
