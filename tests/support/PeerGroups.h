#pragma once

#include <sys/types.h>

class QProcess;

// The process groups of the peers a case starts: each peer leads a group of its own, so that
// stopping it stops what it started too (Dovecot's login processes, the web engine's helpers).
// The guard of a peer stops its group when the case ends, whatever the outcome. Should the test
// program end first (killed at its time-out, crashed), a watcher process that every test program
// starts with itself stops every group still listed (tests/CaseWatch.cpp).
namespace PeerGroups
{
void Add(pid_t group);
void Remove(pid_t group);

// Stops the group that our child leads: SIGTERM, SIGKILL after the grace; the leader is reaped.
void Stop(pid_t leader, int graceMs);
// The same for the group that a QProcess leads (its process id when it started); the QProcess
// reaps its process.
void Stop(QProcess& leader, pid_t group, int graceMs);

// Makes the process lead a group of its own when it starts (before start()).
void StartInOwnGroup(QProcess& process);
} // namespace PeerGroups

// Lists the group of a started child and stops it when the guard goes.
class PeerGroupGuard
{
public:
    PeerGroupGuard() = default;
    PeerGroupGuard(const PeerGroupGuard&) = delete;
    PeerGroupGuard& operator=(const PeerGroupGuard&) = delete;
    ~PeerGroupGuard() { Stop(); }

    // A child of ours (posix_spawn with its own group).
    void Guard(pid_t leader) { Set(leader, nullptr); }
    // A process that a QProcess started with PeerGroups::StartInOwnGroup.
    void Guard(QProcess& process);

    void Stop(int graceMs = 5000)
    {
        if (m_leader > 0 && m_process)
            PeerGroups::Stop(*m_process, m_leader, graceMs);
        else if (m_leader > 0)
            PeerGroups::Stop(m_leader, graceMs);
        m_leader = -1;
        m_process = nullptr;
    }
    // Forgets a leader that has ended and been reaped by its owner.
    void Release()
    {
        if (m_leader > 0)
            PeerGroups::Remove(m_leader);
        m_leader = -1;
        m_process = nullptr;
    }

private:
    void Set(pid_t leader, QProcess* process)
    {
        Stop();
        m_leader = leader;
        m_process = process;
        if (m_leader > 0)
            PeerGroups::Add(m_leader);
    }

    pid_t m_leader{-1};
    QProcess* m_process{nullptr};
};
