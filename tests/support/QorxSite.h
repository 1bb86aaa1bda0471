#pragma once

#include "support/FtpServer.h"
#include "support/NoProxy.h"
#include "support/PhpServer.h"

#include "services/QorxInstaller.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A user's web site for the framework's PHP packages: an FTP server whose root holds the site,
// PHP's own server running its web root, and the settings that install the program's packages
// there with a SQLite database outside the served folders. Cases derive from it beside their
// test class.
class QorxSite
{
protected:
    QorxSite()
    {
        ClearProxyEnvironment();
        m_settings.databaseServerUrl = Database(QStringLiteral("quorvane.sqlite"));
        m_settings.databaseName = QStringLiteral("quorvane");
        m_settings.ftpServer = QStringLiteral("127.0.0.1");
        m_settings.ftpPort = m_ftp.Port();
        m_settings.ftpUserName = QString::fromLatin1(FtpServer::User);
        m_settings.ftpPassword = QString::fromLatin1(FtpServer::Password);
        m_settings.ftpRemoteDirectory = QStringLiteral("/public_html");
    }

    // A SQLite database address of a file outside what the web server serves.
    QString Database(const QString& file) const { return QStringLiteral("sqlite:") + m_data.filePath(file); }
    QString AdminFolder() const { return m_site.filePath(QStringLiteral("public_html/admin")); }
    QString AdminUrl() const { return m_web.Url(QStringLiteral("admin/qorx_2_services_lamp.php")); }

    // Installs a package of the program's data folder with the settings, its service page given.
    int Install(const QString& package, const QString& script) const
    {
        QorxInstallSettings settings = m_settings;
        settings.serviceUrl = m_web.Url(QStringLiteral("admin/") + script);
        return CQorxInstaller().InstallPackage(
            QStringLiteral(KV_SOURCE_DIR "/data/qorx/") + package + QStringLiteral("_lamp_en.xml"), settings);
    }
    void InstallAll() const
    {
        ASSERT_EQ(
            Install(QStringLiteral("qorx_system_2_localhost"), QStringLiteral("qorx_2_services_lamp.php")),
            0);
        ASSERT_EQ(Install(QStringLiteral("ws_stats_newsletter"),
                          QStringLiteral("ws_stats_newsletter_services_lamp.php")),
                  0);
        ASSERT_EQ(
            Install(QStringLiteral("ws_mailinglist"), QStringLiteral("ws_mailinglist_services_lamp.php")), 0);
    }

    QTemporaryDir m_site;
    QTemporaryDir m_data; // outside what the web server serves
    const bool m_webRootMade{QDir(m_site.path()).mkpath(QStringLiteral("public_html"))};
    FtpServer m_ftp{m_site.path()};
    PhpServer m_web{m_site.filePath(QStringLiteral("public_html"))};
    QorxInstallSettings m_settings;
};
