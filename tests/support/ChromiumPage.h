#pragma once

#include "support/CaseWait.h"
#include "support/PeerGroups.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"
#include "support/WindowManager.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>

// A real Chromium on the test's X display showing one page in a window of its own (no tabs, no
// address bar): a profile of its own that goes with it, no first-run pages, and no host but this
// machine, every other name resolving to nothing and every other address going to a proxy that
// is not there. Its whole process group is stopped when it goes. Root may not use Chromium's
// sandbox, so the browser runs without it there.
class ChromiumPage
{
public:
    explicit ChromiumPage(const QString& url)
    {
        QStringList arguments{QStringLiteral("--user-data-dir=") + m_profile.path(),
                              QStringLiteral("--no-first-run"),
                              QStringLiteral("--no-default-browser-check"),
                              QStringLiteral("--disable-gpu"),
                              QStringLiteral("--disable-background-networking"),
                              QStringLiteral("--disable-component-update"),
                              QStringLiteral("--disable-sync"),
                              QStringLiteral("--password-store=basic"),
                              QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
                              QStringLiteral("--proxy-server=127.0.0.1:9"),
                              QStringLiteral("--app=") + url};
        if (::geteuid() == 0)
            arguments << QStringLiteral("--no-sandbox");
        // Chromium talks at length about the desktop services a test display lacks.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        PeerGroups::StartInOwnGroup(m_process);
        m_process.start(SystemProgram(QStringLiteral("chromium")), arguments);
        if (WaitForStart(m_process))
            m_group.Guard(m_process);
    }

    // The X id of Chromium's window once it bears the title, as the page names itself; empty
    // when it never does within the case's bound.
    QString WindowTitled(const QString& title)
    {
        QString id;
        WaitFor(
            [&]
            {
                const auto windows = WindowManager::WindowsOf(m_process.processId());
                const auto found =
                    std::find_if(windows.begin(), windows.end(),
                                 [&](const WindowManager::Window& w) { return w.title == title; });
                if (found != windows.end())
                    id = found->id;
                return !id.isEmpty() || m_process.state() == QProcess::NotRunning;
            });
        return id;
    }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    PeerGroupGuard m_group;
};
