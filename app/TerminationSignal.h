#pragma once

#include <functional>
#include <iterator>
#include <memory>

#include <csignal>

class QSocketNotifier;

// Turns the signals that ask the program to end into a call on the window thread, so that the
// program can end as Exit ends it instead of where the signal found it: SIGTERM, which a desktop
// sends its programs when the session ends and a person sends with kill, SIGHUP, which comes when
// the terminal or the session that started the program goes, and SIGINT, Ctrl+C in that
// terminal. The handler only writes a byte into a pipe whose reading end the event loop watches:
// nothing else is safe there. One at a time; the signals' earlier handling comes back when it goes.
class CTerminationSignal
{
public:
    explicit CTerminationSignal(std::function<void()> onSignal);
    ~CTerminationSignal();
    CTerminationSignal(const CTerminationSignal&) = delete;
    CTerminationSignal& operator=(const CTerminationSignal&) = delete;

    // False when the pipe or the handlers could not be set up: the signals then end the program
    // as before.
    bool IsWatching() const { return m_notifier != nullptr; }

private:
    static constexpr int Watched[] = {SIGTERM, SIGHUP, SIGINT};

    void OnPipeReadable();
    void RestorePrevious(size_t count);

    std::function<void()> m_onSignal;
    int m_pipe[2]{-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[std::size(Watched)]{};
};
