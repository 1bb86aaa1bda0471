// Linked into every test program: what a case starts ends with it, and a case that hangs says
// where before ctest kills it.
//
// - A watcher process, forked before main(), holds the reading end of a pipe whose writing end
//   only this program holds. The peers' guards list their process groups on the pipe. When the
//   program ends in any way (also killed by ctest at its time-out, where no destructor runs), the
//   pipe closes and the watcher stops every group still listed.
// - Each case gets one bound that its waits share (support/CaseBound.h), ending before ctest's
//   time-out (KV_CASE_TIMEOUT, seconds, set where ctest's time-out is), counted from the start of
//   the case's process tree (tests/case-clock). At the bound a modal window still open fails the
//   case and closes. A thread of its own ends a program that never reached its case, or whose
//   case still runs at its bound, with its message and the stacks (through eu-stack, within a
//   deadline) of the processes it started, first (the programs built here, then the system's), as
//   a case that waits for one of them stands still because of it, then of its own threads; and a
//   program still running near the time-out after its case.
// - Every process a test starts carries KV_TEST_SUITE (the build folder) in its environment, and
//   every peer group has a file in <build folder>/test-peer-groups while it is listed, so that
//   scripts/leftover-processes finds any that outlive the suite.
#include "support/CaseBound.h"
#include "support/PeerGroups.h"
#include "support/ProgramStacks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <source_location>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{
int g_watcherPipe = -1;
pid_t g_watcher = -1;
// One empty file per listed group, named by its id, for scripts/leftover-processes: a peer may
// clear its environment (Dovecot does), so its group is how it is found.
char g_groupFolder[512] = KV_BUILD_DIR "/test-peer-groups";

void GroupFile(pid_t group, bool listed)
{
    char path[600];
    std::snprintf(path, sizeof(path), "%s/%d", g_groupFolder, int(group));
    if (listed)
    {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    else
    {
        ::unlink(path);
    }
}

bool GroupAlive(pid_t group)
{
    return ::kill(-group, 0) == 0 || errno != ESRCH;
}

void Pause(int milliseconds)
{
    const timespec pause{0, long(milliseconds) * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}

// The watcher's life: the groups listed as "+pid" and "-pid" lines; at the end of the pipe,
// SIGTERM to those left, SIGKILL to any still there after three seconds.
[[noreturn]] void Watch(int input)
{
    constexpr int MaxGroups = 256;
    pid_t groups[MaxGroups] = {};
    char line[32];
    int length = 0;
    char c = 0;
    for (;;)
    {
        const ssize_t got = ::read(input, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (c != '\n')
        {
            if (length < int(sizeof(line)) - 1)
                line[length++] = c;
            continue;
        }
        line[length] = 0;
        length = 0;
        const pid_t group = pid_t(std::atol(line + 1));
        for (pid_t& slot : groups)
        {
            if (line[0] == '-' && slot == group)
                slot = 0;
            else if (line[0] == '+' && slot == 0)
            {
                slot = group;
                break;
            }
        }
    }
    bool any = false;
    for (pid_t group : groups)
    {
        if (group > 0 && ::kill(-group, SIGTERM) == 0)
            any = true;
    }
    for (int i = 0; any && i < 30; ++i)
    {
        Pause(100);
        any = false;
        for (pid_t group : groups)
            any = any || (group > 0 && ::kill(-group, 0) == 0);
    }
    for (pid_t group : groups)
    {
        if (group > 0)
        {
            ::kill(-group, SIGKILL);
            GroupFile(group, false);
        }
    }
    ::_exit(0);
}

void StartWatcher()
{
    ::mkdir(g_groupFolder, 0755);
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    const pid_t watcher = ::fork();
    if (watcher == 0)
    {
        // Out of the way of ctest: no output of the case's, no signal sent to the case's group.
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            ::dup2(null, fd);
        for (int fd = 3; fd < 1024; ++fd)
        {
            if (fd != ends[0])
                ::close(fd);
        }
        Watch(ends[0]);
    }
    ::close(ends[0]);
    if (watcher < 0)
    {
        ::close(ends[1]);
        return;
    }
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    g_watcherPipe = ends[1];
    g_watcher = watcher;
}

void Tell(char sign, pid_t group)
{
    if (g_watcherPipe < 0)
        return;
    const std::string line = sign + std::to_string(group) + '\n';
    // One write under PIPE_BUF bytes is never mixed with another thread's.
    std::ignore = ::write(g_watcherPipe, line.data(), line.size());
}

// The threads of the process by id and name, for reading its stacks: a program's main thread has
// the program's id.
void PrintThreads(pid_t process)
{
    std::string list;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        list += (list.empty() ? "" : ", ") + task.path().filename().string() + ' ' + name;
    }
    std::fprintf(stderr, "*** Threads: %s\n", list.c_str());
}

// The children of the process, of all its threads.
std::vector<pid_t> ChildrenOf(pid_t process)
{
    std::vector<pid_t> children;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
    {
        std::ifstream listed(task.path() / "children");
        for (pid_t child = 0; listed >> child;)
            children.push_back(child);
    }
    return children;
}

std::string ExecutableOf(pid_t process)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(process) + "/exe", error).string();
}

// A process the case started, itself or through another: a program built here that it runs (the
// program itself, a test program started again), or a program of the system (a window manager,
// xdotool, wmctrl, a server, the web engine's helpers).
struct CaseProcess
{
    pid_t pid;
    // The process that started it; none for a child of the case's.
    pid_t startedBy;
};

// The process and what it started, each followed by what that started in turn.
void AppendTree(pid_t root, std::vector<CaseProcess>& processes)
{
    for (std::vector<CaseProcess> found{{root, 0}}; !found.empty();)
    {
        const CaseProcess process = found.front();
        found.erase(found.begin());
        processes.push_back(process);
        std::vector<CaseProcess> children;
        for (pid_t grandchild : ChildrenOf(process.pid))
            children.push_back({grandchild, process.pid});
        found.insert(found.begin(), children.begin(), children.end());
    }
}

// Every process of the case's: a case that waits for one of them to end or answer stands still
// because of it, and its stacks tell why. The programs built here come first, as the likeliest to
// hold the case, then the system's programs that the case started; the watcher, a fork of this
// program, is none of them.
std::vector<CaseProcess> CaseProcesses()
{
    std::vector<pid_t> built;
    std::vector<pid_t> system;
    for (pid_t child : ChildrenOf(::getpid()))
    {
        if (child != g_watcher)
            (ExecutableOf(child).starts_with(KV_BUILD_DIR "/") ? built : system).push_back(child);
    }
    std::vector<CaseProcess> processes;
    for (const std::vector<pid_t>* children : {&built, &system})
    {
        for (pid_t child : *children)
            AppendTree(child, processes);
    }
    return processes;
}

// How the keeper of the stacks' tool ended.
enum StacksOutcome
{
    StacksPrinted = 0,
    ToolFailed = 2,
    PastDeadline = 3,
    ToolMissing = 127,
};

// Runs the tool on the program and keeps its deadline: past it the tool is killed. The tool stops
// every thread of the program while it reads them, the caller's too, so this runs in a child of
// the program's, outside of what is stopped. Only calls safe after a fork run here.
[[noreturn]] void KeepStacksDeadline(pid_t program, const char* pid, std::chrono::milliseconds allowed)
{
    const pid_t tool = ::fork();
    if (tool == 0)
    {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(2, 1);
        // elfutils' eu-stack names the frames from the symbol tables as it walks them, in a
        // second where gdb took five to eight on two busy cores. A fixed environment: the
        // program's may be changing in another thread, and no symbol server is asked.
        const char* argv[] = {"eu-stack", "-p", pid, nullptr};
        const char* environment[] = {"LC_ALL=C.UTF-8", nullptr};
        ::execve("/usr/bin/eu-stack", const_cast<char**>(argv), const_cast<char**>(environment));
        ::_exit(ToolMissing);
    }
    timespec now{};
    const auto milliseconds = [&]
    {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
    };
    const long long deadline = milliseconds() + allowed.count();
    int status = 0;
    bool ended = tool < 0;
    while (!ended && milliseconds() < deadline)
    {
        ended = ::waitpid(tool, &status, WNOHANG) == tool;
        if (!ended)
            Pause(20);
    }
    if (!ended)
    {
        ::kill(tool, SIGKILL);
        ::waitpid(tool, nullptr, 0);
        // A tracer killed while it held the program leaves its threads stopped.
        ::kill(program, SIGCONT);
        ::_exit(PastDeadline);
    }
    if (tool < 0 || !WIFEXITED(status))
        ::_exit(ToolFailed);
    // 1: some frames could not be walked, the others are there.
    const int code = WEXITSTATUS(status);
    ::_exit(code <= 1 ? StacksPrinted : code == ToolMissing ? ToolMissing : ToolFailed);
}

// Prints the stacks of the process's threads on standard error, where ctest shows it, within the
// time allowed.
void PrintStacks(pid_t process, std::chrono::milliseconds allowed)
{
    PrintThreads(process);
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string pid = std::to_string(process);
    const pid_t keeper = ::fork();
    if (keeper < 0)
    {
        std::fprintf(stderr, "*** the stacks could not be taken: %s\n", std::strerror(errno));
        return;
    }
    if (keeper == 0)
        KeepStacksDeadline(process, pid.c_str(), allowed);
    int status = 0;
    while (::waitpid(keeper, &status, 0) < 0 && errno == EINTR)
    {
    }
    const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : ToolFailed;
    if (outcome == PastDeadline)
        std::fprintf(stderr, "*** eu-stack gave no stacks within %lld s: ended\n",
                     static_cast<long long>(allowed.count() / 1000));
    else if (outcome == ToolMissing)
        std::fprintf(stderr, "*** no stacks: /usr/bin/eu-stack (elfutils) is missing\n");
    else if (outcome != StacksPrinted)
        std::fprintf(stderr, "*** eu-stack could not read the stacks\n");
}

// Prints, once and within the time allowed, the stacks of the processes the case started and then
// of this program's threads. The processes share two thirds of the time, one after the other;
// what they leave goes to this program.
void DumpStacks(std::chrono::milliseconds allowed)
{
    static std::atomic<bool> taken{false};
    if (taken.exchange(true))
        return;
    const auto start = std::chrono::steady_clock::now();
    const auto spent = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     start);
    };
    for (const CaseProcess& process : CaseProcesses())
    {
        std::string which = std::to_string(process.pid) + " (" + ExecutableOf(process.pid) + ")";
        if (process.startedBy != 0)
            which += ", started by " + std::to_string(process.startedBy);
        const auto left = allowed * 2 / 3 - spent();
        if (left <= std::chrono::milliseconds(0))
        {
            std::fprintf(stderr, "\n*** No time was left for the stacks of the case's program %s\n",
                         which.c_str());
            continue;
        }
        std::fprintf(stderr, "\n*** The stacks of the case's program %s:\n", which.c_str());
        PrintStacks(process.pid, left);
    }
    std::fprintf(stderr, "\n*** The stacks of the test program:\n");
    PrintStacks(::getpid(), std::max(allowed - spent(), allowed / 3));
}

// Starts each case's bound, and at its end runs the check of a modal window nobody answered. The
// timer fires in whatever loop runs then, a modal window's own too.
class BoundWatch : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override
    {
        CaseBound::Start();
        if (!QCoreApplication::instance())
            return;
        if (!m_timer)
        {
            // A coarse timer may fire up to a twentieth early, when the check still spares the
            // windows a step awaits, and never again: it is started again for what is left.
            m_timer = new QTimer(QCoreApplication::instance());
            m_timer->setSingleShot(true);
            m_timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(m_timer, &QTimer::timeout,
                             [timer = m_timer.data()]
                             {
                                 if (CaseBound::RemainingMs() > 0)
                                 {
                                     timer->start(CaseBound::RemainingMs());
                                     return;
                                 }
                                 CaseBound::TimeUp();
                             });
        }
        m_timer->start(CaseBound::RemainingMs());
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (m_timer)
            m_timer->stop();
    }

    QPointer<QTimer> m_timer;
};

// Watches the case's clock from another thread, where a case that hangs outside every wait (or
// before its body) cannot stop it. A program that has not reached its case by the bound says
// which start-up step it waits on; a case still running at its bound says where it stood (after
// the failure of its wait, which the case's own thread is given a moment to report), prints its
// stacks and ends; a program still running near the time-out after its case ends. Each ends
// before ctest's time-out, so that ctest shows its messages as a failure.
class ClockWatch : public testing::EmptyTestEventListener
{
public:
    explicit ClockWatch(std::chrono::milliseconds timeout) : m_timeout(timeout), m_bound(CaseBound::Bound())
    {
        // eu-stack runs as our grandchild, which a restricted ptrace scope lets attach only when asked.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        // The clock reads the environment, which the main thread changes as the program starts
        // (the test home's folders) and a read beside a change may meet freed memory: it is read
        // here, and the thread never reads the environment.
        CaseBound::ClockStart();
        m_thread = std::thread([this] { Run(); });
    }
    ~ClockWatch() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    enum class Phase
    {
        BeforeCase,
        InCase,
        AfterCase,
    };

    void OnTestSuiteStart(const testing::TestSuite&) override
    {
        std::lock_guard lock(m_mutex);
        if (m_phase == Phase::BeforeCase)
            CaseBound::StartupStep() = "the suite's set-up";
    }
    void OnTestStart(const testing::TestInfo& info) override
    {
        SetPhase(Phase::InCase, std::string(info.test_suite_name()) + '.' + info.name());
    }
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        // The failure of a wait at the bound says where the case stood: the watch goes on once it
        // is printed (the printer comes first among the listeners). It is the fatal one that ends
        // the case's step; a failure before it (a modal window closed at the bound) is not.
        if (!result.fatally_failed() || !CaseBound::BoundReported())
            return;
        std::unique_lock lock(m_mutex);
        m_changed.notify_all();
        // The watch takes the stacks and ends the program: the thread that failed waits here, where
        // the case stood, so that its way out stops none of the case's programs before their
        // stacks are taken.
        m_changed.wait(lock, [&] { return m_ending; });
    }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        SetPhase(Phase::AfterCase, std::string(info.test_suite_name()) + '.' + info.name());
    }

    void SetPhase(Phase phase, std::string name)
    {
        std::lock_guard lock(m_mutex);
        m_phase = phase;
        m_name = std::move(name);
        m_changed.notify_all();
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_ending)
        {
            const Phase phase = m_phase;
            const auto at = CaseBound::ClockStart().load() + NextCheck();
            m_changed.wait_until(lock, at, [&] { return m_ending || m_phase != phase || Reported(); });
            if (!m_ending && m_phase == phase && (Reported() || std::chrono::steady_clock::now() >= at))
                Check(lock);
        }
    }

    // Whether a case past its bound has said where it stood.
    bool Reported() const { return m_phase == Phase::InCase && CaseBound::BoundReported(); }

    // The time after the bound that the case's own thread has to report the failure of its wait:
    // on busy cores its way back from a page's answer took seconds. The stacks take one or two.
    std::chrono::milliseconds Grace() const { return (m_timeout - m_bound) / 5; }

    // When the phase is looked at, from the start of the case's clock.
    std::chrono::milliseconds NextCheck() const
    {
        switch (m_phase)
        {
        case Phase::BeforeCase:
            return m_bound;
        case Phase::InCase:
            return m_bound + Grace();
        case Phase::AfterCase:
            break;
        }
        return m_timeout - (m_timeout - m_bound) / 4;
    }

    void Check(std::unique_lock<std::mutex>& lock)
    {
        const Phase phase = m_phase;
        const std::string name = m_name;
        lock.unlock();
        // What the case's own thread printed comes before the watch's words.
        std::fflush(stdout);
        switch (phase)
        {
        case Phase::BeforeCase:
        {
            const char* step = CaseBound::StartupStep();
            std::fprintf(stderr, "\n*** No case started within the bound of %ld s: the program waits on %s\n",
                         Seconds(m_bound), step ? step : "the case's start");
            DumpStacksInTime();
            EndBeforeTimeout();
        }
        case Phase::InCase:
            std::fprintf(stderr, "\n*** %s still runs at its bound of %ld s, %s\n", name.c_str(),
                         Seconds(m_bound), WhereItStands().c_str());
            DumpStacksInTime();
            EndBeforeTimeout();
        case Phase::AfterCase:
            std::fprintf(stderr,
                         "\n*** The program of %s still runs %ld s after the case's start: ended here, "
                         "before ctest's time-out of %ld s\n",
                         name.c_str(), Seconds(NextCheck()), Seconds(m_timeout));
            End();
        }
    }

    static std::string WhereItStands()
    {
        if (CaseBound::BoundReported())
            return "after the failure above";
        const std::source_location place = CaseBound::WaitPlace();
        const std::string at = std::string(place.file_name()) + ':' + std::to_string(place.line());
        if (CaseBound::WaitDepth() > 0)
            return "in its wait at " + at;
        if (place.line() == 0)
            return "in a step of its own before its first wait";
        return "in a step of its own after its last wait, at " + at;
    }

    // The stacks within what is left before ctest's time-out, less a margin to end in.
    void DumpStacksInTime() const
    {
        const auto timeOut = CaseBound::ClockStart().load() + m_timeout - (m_timeout - m_bound) / 6;
        DumpStacks(std::max(
            std::chrono::duration_cast<std::chrono::milliseconds>(timeOut - std::chrono::steady_clock::now()),
            std::chrono::milliseconds(1000)));
    }

    [[noreturn]] void EndBeforeTimeout() const
    {
        const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - CaseBound::ClockStart().load());
        std::fprintf(stderr,
                     "*** Ended here, %ld s after the case's start, before ctest's time-out of %ld s\n",
                     Seconds(ran), Seconds(m_timeout));
        End();
    }

    static long Seconds(std::chrono::milliseconds time) { return long(time.count() / 1000); }

    // Ends the program where it stands, as a failure: its peers go with it through the watcher's
    // pipe.
    [[noreturn]] static void End()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        EndChildren();
        ::_exit(1);
    }

    // The program's children but the watcher (the web engine's processes above all) hold ctest's
    // end of the output open after the program ends, and on a busy machine they took ctest's
    // time-out to notice that it had: they end with it. The watcher stops the peers' groups.
    static void EndChildren()
    {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
        {
            std::ifstream children(task.path() / "children");
            for (pid_t child = 0; children >> child;)
            {
                if (child != g_watcher)
                    ::kill(child, SIGKILL);
            }
        }
    }

    const std::chrono::milliseconds m_timeout;
    const std::chrono::milliseconds m_bound;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_name;
    Phase m_phase = Phase::BeforeCase;
    bool m_ending = false;
    std::thread m_thread;
};

// A case registered with ctest by its name runs alone; renamed or gone, it would pass without
// running at all.
class NoCaseRan : public testing::EmptyTestEventListener
{
    void OnTestProgramEnd(const testing::UnitTest& unitTest) override
    {
        const std::string filter = testing::GTEST_FLAG(filter);
        if (unitTest.test_to_run_count() > 0 || filter == "*")
            return;
        std::fprintf(stderr, "\n*** No case of the program matches %s\n", filter.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(1);
    }
};

// A fatal failure ends the case where it happens, also inside a helper: the helper's caller would
// otherwise go on, and its next steps fail one after another with messages that mislead. Only on
// the case's own stack: an exception must not pass through the dispatch of an event (the event
// loop is C code that keeps its own state), leave a thread of a peer, or start while another
// unwinds. A failure inside an event's handler ends the wait around it instead (support/CaseWait.h).
class FailureEndsCase : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override
    {
        m_caseThread = std::this_thread::get_id();
        m_caseDepth = DispatchDepth();
    }
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (result.fatally_failed() && std::this_thread::get_id() == m_caseThread &&
            std::uncaught_exceptions() == 0 && DispatchDepth() == m_caseDepth)
            throw testing::AssertionException(result);
    }

    // How deep in the dispatch of events the thread is; Qt's loop runs on GLib's where the
    // program has it, found at run time so that programs without it need nothing.
    static unsigned DispatchDepth()
    {
        using Depth = int (*)();
        static const auto depth = reinterpret_cast<Depth>(::dlsym(RTLD_DEFAULT, "g_main_depth"));
        return depth ? unsigned(depth()) : 0;
    }

    std::thread::id m_caseThread;
    unsigned m_caseDepth = 0;
};

struct CaseWatch
{
    CaseWatch()
    {
        ::setenv("KV_TEST_SUITE", KV_BUILD_DIR, 1);
        StartWatcher();
        // Listeners are deleted by gtest at its end, and the thread with them.
        testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
        listeners.Append(new BoundWatch);
        // Before the listener that ends the case at a failure, which the watch hears of.
        if (std::getenv("KV_CASE_TIMEOUT"))
        {
            const auto timeout =
                std::chrono::duration_cast<std::chrono::milliseconds>(CaseBound::CaseTimeout());
            listeners.Append(new ClockWatch(timeout));
        }
        listeners.Append(new FailureEndsCase);
        listeners.Append(new NoCaseRan);
    }
};

const CaseWatch watch;
} // namespace

namespace ProgramStacks
{
void Print(pid_t program, std::chrono::milliseconds allowed)
{
    std::fprintf(stderr, "\n*** The stacks of the case's program %d (%s):\n", int(program),
                 ExecutableOf(program).c_str());
    PrintStacks(program, allowed);
}
} // namespace ProgramStacks

namespace PeerGroups
{
void Add(pid_t group)
{
    GroupFile(group, true);
    Tell('+', group);
}

void Remove(pid_t group)
{
    Tell('-', group);
    GroupFile(group, false);
}

void Stop(pid_t leader, int graceMs)
{
    if (leader <= 1)
        return;
    ::kill(-leader, SIGTERM);
    const auto gone = [&]
    {
        ::waitpid(leader, nullptr, WNOHANG);
        return !GroupAlive(leader);
    };
    for (int waited = 0; !gone() && waited < graceMs; waited += 10)
        Pause(10);
    if (!gone())
    {
        ::kill(-leader, SIGKILL);
        ::waitpid(leader, nullptr, 0);
    }
    Remove(leader);
}

void Stop(QProcess& leader, pid_t group, int graceMs)
{
    if (group > 1)
    {
        ::kill(-group, SIGTERM);
        if (!leader.waitForFinished(graceMs))
            ::kill(-group, SIGKILL);
        leader.waitForFinished(2000);
        // What the leader started and left behind in its group goes with it.
        ::kill(-group, SIGKILL);
    }
    Remove(group);
}

void StartInOwnGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}
} // namespace PeerGroups

void PeerGroupGuard::Guard(QProcess& process)
{
    Set(pid_t(process.processId()), &process);
}
