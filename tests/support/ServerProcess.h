#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "support/BoundFailure.h"
#include "support/PeerGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <source_location>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// A server program that a test starts on 127.0.0.1 and stops again when the object goes. Its
// standard error goes to a file; its standard output is read only for the "PORT <n>" line with
// which the peers written for the tests say where they listen.
class ServerProcess
{
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(); }

    // Starts the program; with readPort, waits for its "PORT <n>" line.
    bool Start(const QStringList& arguments, const QString& errorLog, bool readPort,
               std::source_location where = std::source_location::current())
    {
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            return false;
        std::vector<QByteArray> bytes;
        for (const QString& argument : arguments)
            bytes.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& argument : bytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const QByteArray log = errorLog.toLocal8Bit();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Its own process group, so that stopping it also stops what it starts.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            m_pid = -1;
        if (m_pid > 0)
            m_group.Guard(m_pid);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        if (readPort && m_pid > 0)
        {
            // A program that never says its port fails the start instead of holding the case up.
            constexpr int PortWaitMs = 30000;
            const bool cut = CaseBound::RemainingMs() < PortWaitMs;
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(CaseBound::Share(PortWaitMs));
            QByteArray line;
            char c = 0;
            pollfd entry{output[0], POLLIN, 0};
            while (!line.endsWith('\n') && poll(&entry, 1, MillisecondsUntil(deadline)) > 0 &&
                   read(output[0], &c, 1) == 1)
                line += c;
            if (line.startsWith("PORT "))
                m_port = line.mid(5).trimmed().toInt();
            else
                CaseBound::FailAtBound(cut, where);
        }
        close(output[0]);
        return m_pid > 0 && (!readPort || m_port > 0);
    }

    void Stop()
    {
        m_group.Stop();
        m_pid = -1;
    }

    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }

    // Whether the program is gone; it is reaped then, so that Stop() never signals a process
    // group that was given to others since.
    bool HasEnded()
    {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
        {
            m_group.Stop(0);
            m_pid = -1;
        }
        return m_pid <= 0;
    }

private:
    static int MillisecondsUntil(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

    pid_t m_pid{-1};
    PeerGroupGuard m_group;
    int m_port{0};
};
