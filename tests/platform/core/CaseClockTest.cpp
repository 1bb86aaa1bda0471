#include "support/CaseBound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <source_location>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The helpers below hang where a case can hang past every wait of its own; the cases start this
// program again to run one of them, with a clock that started long before, as under a busy X
// server and web engine, and read what it printed.
namespace
{
class HangsInItsSuiteSetUp : public testing::Test
{
public:
    static void SetUpTestSuite() { ::pause(); }
};

struct Helper
{
    const char* filter;
    // How long before the helper's start its process tree started.
    std::chrono::seconds ago;
    // What the program must have printed before it ended.
    std::vector<std::string> said;
};

struct Ending
{
    bool endedByItself = false;
    int exitCode = -1;
    std::string output;
};

constexpr std::chrono::seconds HelperTimeout{80};

// Runs the helper as ctest would run a case whose process tree started `ago` before; it is killed
// at its time-out if it has not ended by itself.
Ending RunHelper(const char* filter, std::chrono::seconds ago)
{
    const auto started = std::chrono::system_clock::now() - ago;
    const std::string startedMs = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(started.time_since_epoch()).count());
    std::vector<std::string> environment = {"KV_CASE_STARTED=" + startedMs,
                                            "KV_CASE_TIMEOUT=" + std::to_string(HelperTimeout.count())};
    for (char** variable = environ; *variable; ++variable)
    {
        const std::string text = *variable;
        if (text.rfind("KV_CASE_", 0) != 0)
            environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    const std::string filterArgument = std::string("--gtest_filter=") + filter;
    char self[] = "/proc/self/exe";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, const_cast<char*>(filterArgument.c_str()), disabled, nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    Ending ending;
    if (spawned != 0)
    {
        ::close(output[0]);
        return ending;
    }
    const auto timeout = started + HelperTimeout;
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(timeout - std::chrono::system_clock::now());
        pollfd readable{output[0], POLLIN, 0};
        if (left.count() <= 0 ||
            ::poll(&readable, 1, int(std::min<long long>(left.count(), CaseBound::RemainingMs()))) <= 0)
            break;
        char chunk[4096];
        const ssize_t got = ::read(output[0], chunk, sizeof(chunk));
        if (got <= 0)
        {
            ending.endedByItself = true;
            break;
        }
        ending.output.append(chunk, size_t(got));
    }
    ::close(output[0]);
    if (!ending.endedByItself)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ending.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ending;
}
} // namespace

TEST_F(HangsInItsSuiteSetUp, DISABLED_NeverReachesItsBody) {}

TEST(CaseClock, DISABLED_HangsInItsBody)
{
    ::pause();
}

constexpr int WaitLine = __LINE__ + 4;
TEST(CaseClock, DISABLED_HangsInAWait)
{
    // A wait whose state never returns, as one that reads a page that never answers.
    const CaseBound::WaitNote note(std::source_location::current());
    ::pause();
}

// A case that waits on a program of the system's that it started, which never answers.
TEST(CaseClock, DISABLED_HangsOnAProgramItStarted)
{
    char program[] = "/usr/bin/sleep";
    char seconds[] = "1000";
    char* argv[] = {program, seconds, nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);
    const CaseBound::WaitNote note(std::source_location::current());
    ::pause();
}

// A case whose program hangs where no wait of the case ends, before its body or in it, ends with
// its own message saying where it stood, then the stacks of the programs it started and of its
// threads, named down to the case's own function, before its time-out, counted from the start of its process
// tree: ctest would otherwise report a time-out with nothing to read.
TEST(CaseClock, AProgramThatHangsEndsWithItsMessageAndStacksBeforeItsTimeout)
{
    const Helper helpers[] = {
        {"HangsInItsSuiteSetUp.DISABLED_NeverReachesItsBody",
         std::chrono::seconds(58),
         {"No case started within the bound of 60 s: the program waits on the suite's set-up",
          "*** Threads: ", "HangsInItsSuiteSetUp::SetUpTestSuite()", "before ctest's time-out of 80 s"}},
        {"CaseClock.DISABLED_HangsInItsBody",
         std::chrono::seconds(50),
         {"CaseClock.DISABLED_HangsInItsBody still runs at its bound of 60 s, in a step of its own before "
          "its first wait",
          "*** The stacks of the test program:", "*** Threads: ",
          "CaseClock_DISABLED_HangsInItsBody_Test::TestBody()", "before ctest's time-out of 80 s"}},
        {"CaseClock.DISABLED_HangsInAWait",
         std::chrono::seconds(50),
         {"CaseClock.DISABLED_HangsInAWait still runs at its bound of 60 s, in its wait at ",
          "CaseClockTest.cpp:" + std::to_string(WaitLine), "*** The stacks of the test program:",
          "*** Threads: ", "CaseClock_DISABLED_HangsInAWait_Test::TestBody()",
          "before ctest's time-out of 80 s"}},
        // The program it waits on shows where that stands, first.
        {"CaseClock.DISABLED_HangsOnAProgramItStarted",
         std::chrono::seconds(50),
         {"CaseClock.DISABLED_HangsOnAProgramItStarted still runs at its bound of 60 s, in its wait at ",
          "*** The stacks of the case's program ", " (/usr/bin/sleep):", "nanosleep",
          "*** The stacks of the test program:",
          "CaseClock_DISABLED_HangsOnAProgramItStarted_Test::TestBody()", "before ctest's time-out of 80 s"}},
    };
    // The tree started so long ago that the helper's bound ends soon after its start: at once
    // where it never reaches its body, ten seconds on where it does. The helpers wait side by
    // side, each in a process of its own.
    std::vector<std::future<Ending>> endings;
    for (const Helper& helper : helpers)
        endings.push_back(std::async(std::launch::async, RunHelper, helper.filter, helper.ago));
    for (size_t i = 0; i < std::size(helpers); ++i)
    {
        const Helper& helper = helpers[i];
        SCOPED_TRACE(helper.filter);
        const Ending ending = endings[i].get();
        EXPECT_TRUE(ending.endedByItself) << "it ran to its time-out:\n" << ending.output;
        EXPECT_EQ(ending.exitCode, 1) << ending.output;
        // In this order: where it stood before anything of its stacks.
        size_t from = 0;
        for (const std::string& words : helper.said)
        {
            const size_t found = ending.output.find(words, from);
            EXPECT_NE(found, std::string::npos) << words << "\nnot in (after what came before it):\n"
                                                << ending.output;
            from = found == std::string::npos ? from : found + words.size();
        }
    }
}
