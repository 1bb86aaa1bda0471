/*
 * Runs a helper program as a child in its own process group and talks to it through pipes joined
 * to its standard input and output. Start spawns it, WriteLine and ReadLine exchange newline-ended
 * lines, and HasEnded reaps it without blocking. Stop or the destructor close the pipes and stop
 * the group. ReadLine keeps bytes past the first newline in m_pending for the next call. Greeting
 * opens its own TCP connection to read a server's first line and uses none of that state.
 */
#include "peers/PeerProcess.h"

#include "support/BoundFailure.h"
#include "support/FreeLoopbackPort.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// inet_pton fills sin_addr from the dotted text, and the port goes in network byte order.
sockaddr_in Loopback(int port, const char* host = "127.0.0.1")
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host, &address.sin_addr);
    return address;
}
} // namespace

PeerProcess::~PeerProcess()
{
    Stop();
}

bool PeerProcess::Start(const QString& program, const QStringList& arguments, const QStringList& environment)
{
    // Both pipes close on exec; the dup2 copies lack that flag, so only stdin and stdout reach the
    // program.
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        close(input[0]);
        close(input[1]);
        return false;
    }
    // Every string is stored first, and pointers are taken only after the vector stops growing,
    // since a reallocation would move them. The first argumentCount entries form argv; the rest
    // are the inherited environment followed by the given entries.
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    const size_t argumentCount = storage.size();
    for (char** entry = environ; *entry; ++entry)
        storage.emplace_back(*entry);
    for (const QString& entry : environment)
        storage.push_back(entry.toLocal8Bit());
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (size_t i = 0; i < storage.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(storage[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of 0 puts the child in a new group whose ID is its own pid.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const bool started = posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started)
        m_group.Guard(m_pid);
    // The parent closes the child's ends, so reading m_output ends once the child's side closes.
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    m_output = output[0];
    if (!started)
    {
        // Stop then closes the two parent ends that remain.
        m_pid = -1;
        Stop();
    }
    return started;
}

void PeerProcess::Stop()
{
    // Input is closed first, so a child reading standard input sees its end.
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
    m_group.Stop();
    m_pid = -1;
    if (m_output >= 0)
        close(m_output);
    m_output = -1;
    // Bytes left by a stopped child must not reach the next child's ReadLine.
    m_pending.clear();
}

bool PeerProcess::WriteLine(const QByteArray& line)
{
    const QByteArray bytes = line + '\n';
    qsizetype written = 0;
    // A partial write continues where it stopped, and EINTR retries. With no input pipe nothing is
    // written and the result is false.
    while (m_input >= 0 && written < bytes.size())
    {
        const ssize_t result =
            write(m_input, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += result;
    }
    return written == bytes.size();
}

QByteArray PeerProcess::ReadLine(int milliseconds, std::source_location where)
{
    // cut records whether the case's bound, rather than the caller's wait, is the shorter one, for
    // FailAtBound.
    const bool cut = CaseBound::RemainingMs() < milliseconds;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(CaseBound::Share(milliseconds));
    while (!m_pending.contains('\n') && m_output >= 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{m_output, POLLIN, 0};
        // A time of 0 still looks once at what came, without waiting.
        if (left.count() < 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
        {
            CaseBound::FailAtBound(cut, where);
            return {};
        }
        char buffer[4096];
        const ssize_t received = read(m_output, buffer, sizeof(buffer));
        // End of file or a read error returns an empty line without a bound failure.
        if (received <= 0)
            return {};
        m_pending.append(buffer, received);
    }
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0)
        return {};
    // The rest stays pending: from "ready\r\nheld\n" this returns "ready" and keeps "held\n". An
    // empty line looks the same as a failure.
    QByteArray line = m_pending.left(end);
    m_pending.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool PeerProcess::HasEnded()
{
    // WNOHANG reaps an ended child without waiting; a process never started or already reaped
    // reports as ended.
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
    {
        // What it started goes with it.
        m_group.Stop(0);
        m_pid = -1;
    }
    return m_pid <= 0;
}

QByteArray PeerProcess::Greeting(int port, const QString& host)
{
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const QByteArray hostBytes = host.toLatin1();
    const sockaddr_in address = Loopback(port, hostBytes.constData());
    QByteArray received;
    if (connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        pollfd entry{handle, POLLIN, 0};
        char buffer[512];
        ssize_t count = 0;
        // Reads until a newline, waiting up to a second for each chunk; a silent or closed peer
        // ends the loop with what has come.
        while (!received.contains('\n') && poll(&entry, 1, 1000) > 0 &&
               (count = read(handle, buffer, sizeof(buffer))) > 0)
            received.append(buffer, count);
    }
    close(handle);
    // With no newline, indexOf gives -1 and left keeps every received byte; a failed connect gives
    // an empty result.
    return received.left(received.indexOf('\n')).trimmed();
}

QString PeerProcess::ScriptFolder()
{
    // The folder comes from the KV_PEER_SCRIPTS macro.
    return QStringLiteral(KV_PEER_SCRIPTS);
}
