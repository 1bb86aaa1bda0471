/*
 * Implements a POP3 client over a blocking mail socket. Login connects, checks the greeting and
 * authenticates by NTLM, by USER/PASS, or by NTLM falling back to USER/PASS. ListUniqueIds and
 * Retrieve then send UIDL, LIST and RETR on that same connection. Socket errors arrive as
 * heap-allocated exception pointers, which each handler deletes and turns into a result code,
 * mostly through Guarded. Byte budgets bound a listing and a message; a message over its budget is
 * still read to its end line, so the server stays in step for later commands.
 */
#include "mail/VexaPop3.h"

#include "base/TextHelpers.h"
#include "mail/Base64Encode.h"
#include "mail/FailureReason.h"
#include "mail/NtlmHelper.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>

namespace
{
bool IsOk(const QString& line)
{
    // Only a "+OK" prefix counts as success; "-ERR" lines and "+ " continuations do not.
    return line.size() >= 3 && line.startsWith(QLatin1String("+OK"));
}

QString Base64Line(const QByteArray& bytes)
{
    QString text;
    // EncodeBase64 fills text; the CR LF added after it ends the line, as each client token of the
    // exchange must be.
    EncodeBase64(bytes, text);
    return text + QStringLiteral("\r\n");
}

// Runs a reading operation: a socket failure is result 1, told to the watcher when given, anything
// else unexpected 999.
template <typename Operation>
int Guarded(Operation operation, const std::function<void(const CBlockingSocketException&)>& watch = {})
{
    try
    {
        return operation();
    }
    catch (CBlockingSocketException* error)
    {
        // The watcher is optional; its default empty function is skipped.
        if (watch)
            watch(*error);
        // The socket throws exceptions as pointers made with new, so the handler owns each one and
        // must delete it.
        delete error;
        return CVexaPop3::SocketFailure;
    }
    catch (...)
    {
        return CVexaPop3::OtherFailure;
    }
}

// The leading digits of a LIST reply's size; more digits than any message has are past every bound.
qint64 ListedSize(const QString& text)
{
    // A qint64 holds 18 digits safely, so 15 digits never overflow toLongLong. A 21-digit size
    // returns MaxMessageBytes + 1, which Retrieve reports as TooLarge. Text starting with a
    // non-digit gives 0, which Retrieve reports as Unparsable.
    constexpr qsizetype MostDigits = 15;
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].unicode() >= '0' && text[digits].unicode() <= '9')
        ++digits;
    return digits > MostDigits ? CVexaPop3::MaxMessageBytes + 1 : text.left(digits).toLongLong();
}
} // namespace

CVexaPop3::~CVexaPop3()
{
    // Destroying the object ends the visit with QUIT while the socket is still open.
    Close();
}

int CVexaPop3::Close()
{
    if (IsConnected())
        m_socket.Quit();
    try
    {
        m_socket.Close();
        return Success;
    }
    catch (CBlockingSocketException* error)
    {
        delete error;
        return OtherFailure;
    }
}

QString CVexaPop3::ReadCountedLine(qint64& budget)
{
    const QString line = m_socket.ReadLine();
    // The 2 counts the CR LF that ReadLine strips. With a budget of 10, a 9-character line leaves
    // -1 and throws; Guarded turns that into SocketFailure.
    budget -= line.size() + 2;
    if (budget < 0)
        throw new CBlockingSocketException(QStringLiteral("Receive: reply too long"), EMSGSIZE);
    return line;
}

int CVexaPop3::ReadStatus()
{
    if (!IsConnected())
        return NotConnected;
    // Sends nothing; the caller must send its command first. Socket exceptions pass through to the
    // caller.
    return IsOk(m_socket.ReadLine()) ? Success : NotOk;
}

int CVexaPop3::Command(const QString& text, QString& reply)
{
    if (!IsConnected())
        return NotConnected;
    try
    {
        m_socket.SendString(text, CMailSocket::SendSeconds);
        // The reply is stored even when it is "-ERR", so callers can keep the server's own words.
        reply = m_socket.ReadLine();
        return IsOk(reply) ? Success : NotOk;
    }
    catch (CBlockingSocketException* error)
    {
        delete error;
        return OtherFailure;
    }
    catch (...)
    {
        return OtherFailure;
    }
}

int CVexaPop3::Login(const QString& server, const QString& domain, const QString& user,
                     const QString& password, int method, int port)
{
    // Cleared first, so GetLoginFailure describes only this call.
    m_loginFailure = {};
    // The stage advances with each step; if the socket throws, the watcher builds the reason from
    // the stage reached at that moment.
    Reason::Stage stage = Reason::Stage::Connecting;
    return Guarded(
        [&]() -> int
        {
            m_socket.Create(SOCK_STREAM);
            m_socket.Connect(CBlockingSocket::GetHostByName(server, static_cast<unsigned short>(port)));
            stage = Reason::Stage::Greeting;
            const QString greeting = m_socket.ReadLine();
            if (!IsOk(greeting))
            {
                m_loginFailure = {.kind = Reason::Kind::ServerReply, .text = greeting};
                return NotOk;
            }
            stage = Reason::Stage::Command;
            int result;
            switch (method)
            {
            case Automatic:
                // Automatic tries NTLM first. A failed NTLM exchange is cancelled or refused
                // before USER is sent on the same connection.
                result = LoginNtlm(domain, user, password);
                if (result != Success)
                    result = LoginUserPass(user, password);
                break;
            case UserPass:
                result = LoginUserPass(user, password);
                break;
            case Ntlm:
                result = LoginNtlm(domain, user, password);
                break;
            default:
                // An unknown method is refused without sending any command.
                return LoginRefused;
            }
            // Every failure from the chosen method, including NotOk and NotConnected, is reported
            // as LoginRefused.
            return result == Success ? Success : LoginRefused;
        },
        [&](const CBlockingSocketException& error)
        { m_loginFailure = FailureReason::OfSocket(error, stage); });
}

int CVexaPop3::LoginUserPass(const QString& user, const QString& password)
{
    QString reply;
    // PASS is sent only after USER is accepted; reply holds whichever line came last.
    int result = Command(QStringLiteral("USER %1\r\n").arg(user), reply);
    if (result == Success)
        result =
            Command(QStringLiteral("PASS %1\r\n").arg(password), reply) == Success ? Success : LoginRefused;
    // The server's own words tell a wrong password from a locked or missing mailbox.
    if (result != Success && !reply.isEmpty())
        m_loginFailure = {.kind = Reason::Kind::LoginRefused, .text = reply.trimmed()};
    return result;
}

bool CVexaPop3::IsContinuation(const QString& line)
{
    // "+OK" does not match, because its second character is 'O', not a blank.
    return line == QLatin1String("+") || line.startsWith(QLatin1String("+ "));
}

int CVexaPop3::CancelExchange()
{
    // Sends "*" and reads the server's answer, then discards it. Socket exceptions pass up to
    // LoginNtlm's handlers.
    m_socket.SendString(QStringLiteral("*\r\n"), CMailSocket::SendSeconds);
    m_socket.ReadLine();
    return LoginRefused;
}

int CVexaPop3::LoginNtlm(const QString& domain, const QString& user, const QString& password)
{
    if (!IsConnected())
        return NotConnected;
    try
    {
        m_socket.SendString(QStringLiteral("AUTH NTLM\r\n"), CMailSocket::SendSeconds);
        // Older servers take the command with "+OK", those of the SASL rules with the empty
        // continuation "+ "; either way the exchange is open until its last reply, and a client
        // that leaves it early says "*", or its next command would be read as a token.
        const QString opened = m_socket.ReadLine();
        if (!IsOk(opened) && !IsContinuation(opened))
            return LoginRefused;
        CNtlmHelper ntlm;
        // The first token is made before any challenge exists. If it cannot be made, the exchange,
        // already opened, must still be cancelled.
        if (!ntlm.Init(domain, user, password) || !ntlm.MakeToken())
            return CancelExchange();
        m_socket.SendString(Base64Line(ntlm.GetToken()), CMailSocket::SendSeconds);
        const QString line = m_socket.ReadLine();
        if (!IsContinuation(line))
            return LoginRefused;
        // mid(2) strips the "+ " prefix. A bare "+", or a "+ " with no challenge after it, is
        // cancelled.
        if (line.size() <= 2 || !ntlm.MakeToken(CNtlmHelper::DecodeChallenge(line.mid(2))))
            return CancelExchange();
        m_socket.SendString(Base64Line(ntlm.GetToken()), CMailSocket::SendSeconds);
        // After the last token, the server's status line decides the result.
        return ReadStatus() == Success ? Success : LoginRefused;
    }
    catch (CBlockingSocketException* error)
    {
        delete error;
        return LoginRefused;
    }
    catch (...)
    {
        return LoginRefused;
    }
}

int CVexaPop3::ListUniqueIds(QMap<int, QString>& ids)
{
    if (!IsConnected())
        return NotConnected;
    return Guarded(
        [&]() -> int
        {
            m_socket.SendString(QStringLiteral("UIDL\r\n"), CMailSocket::SendSeconds);
            const int status = ReadStatus();
            if (status != Success)
                return status;
            // One budget covers the whole listing. Going past it throws inside ReadCountedLine,
            // which Guarded reports as SocketFailure.
            qint64 budget = MaxListingBytes;
            for (;;)
            {
                const QString line = ReadCountedLine(budget);
                // Any line starting with '.' ends the listing.
                if (line.startsWith(u'.'))
                    return Success;
                const qsizetype blank = line.indexOf(u' ');
                if (blank < 0)
                    return Unparsable;
                // The key is the line's leading number and the value is the text after the first
                // blank; for example "3 abc" sets ids[3] = "abc". A repeated number overwrites the
                // earlier id.
                ids[ParseIntText(line)] = line.mid(blank + 1).trimmed();
            }
        });
}

int CVexaPop3::Retrieve(int number, QString& text)
{
    if (!IsConnected())
        return NotConnected;
    return Guarded(
        [&]() -> int
        {
            // LIST learns the size first, so an oversized message is refused before any of it is
            // downloaded.
            m_socket.SendString(QStringLiteral("LIST %1\r\n").arg(number), CMailSocket::SendSeconds);
            const QString listing = m_socket.ReadLine();
            if (!IsOk(listing))
                return NotOk;
            // "+OK number size"
            const qsizetype first = listing.indexOf(u' ');
            // From "+OK 3 1200", rest is "3 1200", second is 1, and the size text is "1200".
            const QString rest = first < 0 ? QString() : listing.mid(first + 1).trimmed();
            const qsizetype second = rest.indexOf(u' ');
            // The reply must echo the requested number and must carry a size after it.
            if (first < 0 || ParseIntText(rest) != number || second < 0)
                return Unparsable;
            const qint64 size = ListedSize(rest.mid(second + 1).trimmed());
            if (size < 1)
                return Unparsable;
            // A message listed over the bound is refused without sending RETR.
            if (size > MaxMessageBytes)
                return TooLarge;
            m_socket.SendString(QStringLiteral("RETR %1\r\n").arg(number), CMailSocket::SendSeconds);
            const int status = ReadStatus();
            if (status != Success)
                return status;
            std::vector<QString> lines;
            if (const int read = ReadMultiLine(lines); read != Success)
                return read;
            for (const QString& line : lines)
                text += line;
            return Success;
        });
}

int CVexaPop3::ReadMultiLine(std::vector<QString>& lines)
{
    if (!IsConnected())
        return NotConnected;
    // A line may be as long as the whole message may be. A message past that is still read to
    // its end line, then dropped: the next command meets the server in step.
    std::vector<QString> message;
    qint64 budget = MaxMessageBytes;
    for (;;)
    {
        bool cut = false;
        // One byte is kept at least, so that the end line shows also when nothing else is kept.
        QString line = m_socket.ReadLongLine(std::max<qint64>(budget, 1), cut);
        // A cut line is never taken as the end line, even when it begins with "." and continues.
        if (line == QLatin1String(".") && !cut)
            break;
        budget -= line.size() + 2;
        if (cut || budget < 0)
        {
            // Budget -1 marks the overflow for good. Every later read is capped at 1 character and
            // dropped, until an uncut "." ends the message.
            budget = -1;
            message.clear();
            continue;
        }
        if (line.startsWith(u'.'))
            line.remove(0, 1);
        message.push_back(line + QStringLiteral("\r\n"));
    }
    if (budget < 0)
        return TooLarge;
    // Kept lines are moved to the end of lines; earlier contents stay in place.
    lines.insert(lines.end(), std::make_move_iterator(message.begin()),
                 std::make_move_iterator(message.end()));
    return Success;
}
