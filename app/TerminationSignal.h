#pragma once

#include <functional>
#include <memory>

#include <csignal>

class QSocketNotifier;

// Turns SIGTERM, which a desktop sends its programs when the session ends and a person sends
// with kill, into a call on the window thread, so that the program can end as Exit ends it
// instead of where the signal found it. The handler only writes a byte into a pipe whose reading
// end the event loop watches: nothing else is safe there. One at a time; the signal's earlier
// handling comes back when it goes.
class CTerminationSignal
{
public:
    explicit CTerminationSignal(std::function<void()> onSignal);
    ~CTerminationSignal();
    CTerminationSignal(const CTerminationSignal&) = delete;
    CTerminationSignal& operator=(const CTerminationSignal&) = delete;

    // False when the pipe or the handler could not be set up: the signal then ends the program
    // as before.
    bool IsWatching() const { return m_notifier != nullptr; }

private:
    void OnPipeReadable();

    std::function<void()> m_onSignal;
    int m_pipe[2]{-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous
    {
    };
};
