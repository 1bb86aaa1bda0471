#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// One accepted connection of a scripted server, seen from the server's side.
class ScriptedConnection
{
public:
    ScriptedConnection(int handle, std::function<void(const QByteArray&)> record);
    ~ScriptedConnection();

    // False once the client has gone.
    bool Send(const QByteArray& bytes);
    // Sends the bytes one at a time, pausing between them.
    void Trickle(const QByteArray& bytes, int pauseMilliseconds);
    // The next line without its CR LF; nothing once the client has closed or gone quiet.
    std::optional<QByteArray> ReadLine(int milliseconds = 5000);
    // The message after DATA as it came over the wire, up to the CR LF before its end line.
    std::optional<QByteArray> ReadData(int milliseconds = 5000);
    // Takes no more than about so many bytes into the connection's buffer ahead of what the script
    // reads, so that a client writing more than its own buffer holds waits for the script.
    void LimitReceiveBuffer(int bytes);
    // Waits until the client closes its side.
    void WaitForClose(int milliseconds = 5000);
    void Close();
    // Closes the connection with a reset instead of an orderly end.
    void Reset();

private:
    bool Fill(int milliseconds);

    int m_handle;
    std::function<void(const QByteArray&)> m_record;
    QByteArray m_pending;
};

// A TCP server on a loopback address that runs a script against every connection, one
// connection after the other, and records every line it receives.
class ScriptedMailServer
{
public:
    using Script = std::function<void(ScriptedConnection&)>;

    // Reads and records lines until the client closes.
    static void ListenOnly(ScriptedConnection& connection);

    // On a free port of 127.0.0.1, or on the loopback address and port given.
    explicit ScriptedMailServer(Script script, const char* host = "127.0.0.1", int port = 0);
    ~ScriptedMailServer();

    ScriptedMailServer(const ScriptedMailServer&) = delete;
    ScriptedMailServer& operator=(const ScriptedMailServer&) = delete;

    // Serves what has connected so far to its end, then stops; Received is then complete.
    void Stop();

    int Port() const { return m_port; }
    QList<QByteArray> Received() const;
    int Connections() const { return m_connections; }

private:
    void Serve();

    Script m_script;
    int m_listener{-1};
    // The listener's address, in network order.
    uint32_t m_host{0};
    int m_port{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_wakePort{0};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_received;
    std::thread m_thread;
};

// A scripted POP3 server: a greeting, then one answer per command, chosen by the command.
inline ScriptedMailServer::Script Pop3Script(std::function<QByteArray(const QByteArray& command)> answer,
                                             const QByteArray& greeting = "+OK ready\r\n")
{
    return [answer, greeting](ScriptedConnection& connection)
    {
        connection.Send(greeting);
        while (const auto line = connection.ReadLine())
        {
            if (!connection.Send(answer(*line)))
                return;
        }
    };
}
