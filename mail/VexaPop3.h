#pragma once

#include "base/Reason.h"
#include "mail/MailSocket.h"

#include <QMap>
#include <QString>

#include <vector>

// Reads a POP3 mailbox: logs in, lists unique ids and retrieves single messages. It never
// deletes a message, so the QUIT that ends every visit removes nothing. Every operation returns
// a result code and throws nothing.
class CVexaPop3
{
public:
    enum Result
    {
        Success = 0,
        SocketFailure = 1,
        NotOk = 2,
        NotConnected = 3,
        LoginRefused = 4,
        Unparsable = 10,
        // The message is larger than MaxMessageBytes: as the server lists it, then nothing of it
        // is downloaded, or as it came, then it was read to its end and dropped.
        TooLarge = 11,
        OtherFailure = 999,
    };

    enum LoginMethod
    {
        Automatic = 0,
        UserPass = 100,
        Ntlm = 120,
    };

    // A listing beyond its bound is a socket failure. A message beyond its bound, however long its
    // lines, fails alone (TooLarge): one listed larger is not asked for, one that comes larger is
    // read to its end and dropped, so that the next message of the visit can still be had.
    static constexpr qint64 MaxListingBytes = qint64(8) * 1024 * 1024;
    static constexpr qint64 MaxMessageBytes = qint64(32) * 1024 * 1024;

    CVexaPop3() = default;
    virtual ~CVexaPop3();

    CVexaPop3(const CVexaPop3&) = delete;
    CVexaPop3& operator=(const CVexaPop3&) = delete;

    int Login(const QString& server, const QString& domain, const QString& user, const QString& password,
              int method, int port);
    // Why the last Login failed: the network's reason, the server's greeting, or the server's
    // refusal of the user name or password with its reply line.
    const Reason& GetLoginFailure() const { return m_loginFailure; }
    int ListUniqueIds(QMap<int, QString>& ids);
    // Appends the message, its lines ending in CR LF, to text.
    int Retrieve(int number, QString& text);
    int Close();

    int ReadStatus();
    int Command(const QString& text, QString& reply);
    int LoginUserPass(const QString& user, const QString& password);
    int LoginNtlm(const QString& domain, const QString& user, const QString& password);
    // The lines of a message up to its end line, each with its CR LF; TooLarge, with nothing
    // kept, for a message over MaxMessageBytes.
    int ReadMultiLine(std::vector<QString>& lines);

private:
    bool IsConnected() const { return !m_socket.IsClosed(); }
    // The next line of a listing or message, counted against its byte budget.
    QString ReadCountedLine(qint64& budget);
    // "+" or "+ " and data: the server waits for the client's next token.
    static bool IsContinuation(const QString& line);
    // Leaves an open authentication exchange with "*" and reads the server's answer to it.
    int CancelExchange();

    CMailSocket m_socket;
    Reason m_loginFailure;
};
