/*
 * Turns the watched signals into a call on the window thread through a pipe. The handler writes
 * one byte, a QSocketNotifier on the reading end wakes the event loop, and OnPipeReadable drains
 * the pipe and calls back.
 */
#include "app/TerminationSignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// The handler cannot reach the object, so the write end lives here; it holds -1 while nobody
// watches.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

void OnTerminate(int)
{
    // write can change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a byte that wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe.load(), &byte, 1);
    errno = savedErrno;
}
} // namespace

CTerminationSignal::CTerminationSignal(std::function<void()> onSignal) : m_onSignal(std::move(onSignal))
{
    // A second instance, or a pipe that cannot be made, changes nothing and leaves IsWatching
    // false.
    if (signalPipe.load() >= 0 || ::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipe = m_pipe[1];
    struct sigaction action
    {
    };
    action.sa_handler = &OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Watched); ++i)
    {
        if (::sigaction(Watched[i], &action, &m_previous[i]) != 0)
        {
            RestorePrevious(i);
            signalPipe = -1;
            return;
        }
        // A program started to outlive its terminal (nohup) keeps ignoring the hang-up.
        if (Watched[i] == SIGHUP && m_previous[i].sa_handler == SIG_IGN)
            ::sigaction(SIGHUP, &m_previous[i], nullptr);
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { OnPipeReadable(); });
}

CTerminationSignal::~CTerminationSignal()
{
    if (m_notifier)
    {
        // The old handlers return before the pipe closes, so no handler writes to a closed
        // descriptor.
        m_notifier.reset();
        RestorePrevious(std::size(Watched));
        signalPipe = -1;
    }
    for (const int fd : m_pipe)
    {
        if (fd >= 0)
            ::close(fd);
    }
}

void CTerminationSignal::RestorePrevious(size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ::sigaction(Watched[i], &m_previous[i], nullptr);
}

void CTerminationSignal::OnPipeReadable()
{
    char bytes[16];
    // Reading until the pipe is empty turns several signals that came together into one call.
    while (::read(m_pipe[0], bytes, sizeof(bytes)) > 0)
    {
    }
    if (m_onSignal)
        m_onSignal();
}
