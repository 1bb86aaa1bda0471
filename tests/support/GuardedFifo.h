#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO made at a path where the program expects a file, for code that must refuse it at once.
// Should a reader wait on it all the same, the guard opens the other end after its patience and
// closes it again, and from then on answers every further open at once the same way: each reader
// gets an end of file, and the test fails on what follows instead of hanging. WaitedOn() tells
// whether that happened. Every FIFO a test makes is made through this guard.
class GuardedFifo
{
public:
    explicit GuardedFifo(const QString& path, std::chrono::seconds patience = std::chrono::seconds(30))
        : m_path(QFile::encodeName(path))
    {
        if (::mkfifo(m_path.constData(), 0600) != 0)
            return;
        m_made = true;
        m_guard = std::thread([this, patience] { Guard(patience); });
    }
    ~GuardedFifo()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        if (m_guard.joinable())
        {
            // A guard that ran out of patience may wait for a reader to pair with, now or soon:
            // this one stays until the guard is done.
            const int reader =
                WaitedOn() ? ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
            m_guard.join();
            if (reader >= 0)
                ::close(reader);
        }
        ::unlink(m_path.constData());
    }
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    bool IsMade() const { return m_made; }
    bool WaitedOn() const
    {
        const std::lock_guard lock(m_mutex);
        return m_waitedOn;
    }

private:
    void Guard(std::chrono::seconds patience)
    {
        {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, patience, [this] { return m_released; }))
                return;
            m_waitedOn = true;
        }
        // Each open waits for a reader: one that hangs, or the destructor's, which ends the guard.
        // While a reader keeps the FIFO open, the next open returns at once: the guard then waits
        // a moment for its release between the answers instead of spinning.
        for (;;)
        {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            ::close(fd);
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_released; }))
                return;
        }
    }

    QByteArray m_path;
    bool m_made{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released{false};
    bool m_waitedOn{false};
    std::thread m_guard;
};
