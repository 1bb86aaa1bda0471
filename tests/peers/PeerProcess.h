#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "support/CaseBound.h"
#include "support/PeerGroups.h"
#include "support/SystemProgram.h"

#include <source_location>
#include <sys/types.h>

// A real server or tool that a test talks to, run as a child process: started with its own
// arguments and environment, its standard input and output on pipes, stopped with the object
// together with all it started (its own process group), also when the test program is killed.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();

    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // environment holds "NAME=value" entries added to the test's own.
    bool Start(const QString& program, const QStringList& arguments, const QStringList& environment = {});
    void Stop();
    bool IsRunning() const { return m_pid > 0; }

    bool WriteLine(const QByteArray& line);
    // The next line of the peer's standard output without its line end; empty after the time-out
    // or when the peer closed its output (0: a line that came already, without waiting). The wait
    // ends with the case's bound, failing the case there.
    QByteArray ReadLine(int milliseconds, std::source_location where = std::source_location::current());

    // Whether the process is gone; it is reaped then, so that Stop() never signals a pid that
    // was given to another process since.
    bool HasEnded();
    // The first line that the server at the port sends on a new connection, without its line
    // end; empty when nothing answers or nothing came within a second.
    static QByteArray Greeting(int port, const QString& host = QStringLiteral("127.0.0.1"));

    // The Debian system interpreter, which has the packaged modules the peers import.
    static QString SystemPython() { return ::SystemPython(); }
    // The folder that holds the peers' scripts.
    static QString ScriptFolder();

private:
    pid_t m_pid{-1};
    PeerGroupGuard m_group;
    int m_input{-1};
    int m_output{-1};
    QByteArray m_pending;
};
