#pragma once

#include "support/FreeLoopbackPort.h"
#include "support/ServerProcess.h"
#include "support/WaitForServer.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// PHP's built-in web server on 127.0.0.1 serving a folder of the test, so that scripts put there
// (over FTP, say) run as on a web site.
class PhpServer
{
public:
    explicit PhpServer(const QString& root)
    {
        // php cannot pick its own port.
        m_process.SetPort(StartOnFreeLoopbackPort([&](int port) { return Start(root, port); }));
        if (Port() == 0)
            ADD_FAILURE() << "the PHP server did not start (php-cli installed?)";
    }

    int Port() const { return m_process.Port(); }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port()).arg(path);
    }

private:
    bool Start(const QString& root, int port)
    {
        const QString log = m_logDir.filePath(QStringLiteral("stderr.log"));
        const QStringList arguments{QStringLiteral("/usr/bin/php"), QStringLiteral("-S"),
                                    QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-t"), root};
        // php says on its standard error that it started once it listens, and ends when the port
        // was taken; the log is its own, so another test's server on the port is not taken for it.
        const auto started = [&]
        {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(") started");
        };
        const auto ended = [&] { return m_process.HasEnded(); };
        if (m_process.Start(arguments, log, false) && WaitForServer(started, ended))
            return true;
        m_process.Stop();
        return false;
    }

    QTemporaryDir m_logDir;
    ServerProcess m_process;
};
