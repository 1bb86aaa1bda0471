/*
 * Drives one FTP control connection through a libcurl easy handle that CFtpConnection owns. Open
 * configures the handle, logs in with a tolerated FEAT, and records MLST support and the entry
 * folder. Each later operation builds an Exchange and runs it through Perform, whose callbacks
 * collect replies in m_replies and listing data in m_listing. Paths are kept absolute on this side
 * against m_current by Resolve and encoded by UrlOf. RunCommands judges the server's reply codes
 * itself and leaves the reason for a failure in m_failure.
 */
#include "platform/net/FtpConnection.h"

#include "platform/net/CurlLibrary.h"
#include "platform/net/FtpReplies.h"
#include "platform/net/InternetSession.h"
#include "platform/net/NetHost.h"

#include <QIODevice>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace
{
// Cap on all reply text of one exchange; OnReply stops the transfer beyond it.
constexpr qint64 MaxReplyBytes = 256 * 1024;

// A CR, LF or NUL would end or split the command line sent to the server.
bool IsSendable(const QString& text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}

QByteArray Command(const char* verb, const QString& argument)
{
    return QByteArray(verb) + ' ' + argument.toUtf8();
}

// The last reply line in which the server said no (4xx or 5xx); empty when it said no such thing.
QString LastRefusal(const QByteArray& replies)
{
    const QList<QByteArray> lines = replies.split('\n');
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    {
        const QByteArray text = line->trimmed();
        // Three digits and a space mark a reply's last line, so "550-" continuation lines are
        // passed over and "550 No such file" is taken, cut to 300 bytes.
        if (text.size() >= 4 && (text[0] == '4' || text[0] == '5') && std::isdigit(text[1]) &&
            std::isdigit(text[2]) && text[3] == ' ')
            return QString::fromUtf8(text.left(300));
    }
    return {};
}

// Why an exchange failed: the server's refusal where it gave one, else what the transfer met.
FtpFailure FailureOf(CURL* curl, CURLcode result, const QByteArray& replies)
{
    FtpFailure failure;
    failure.reply = LastRefusal(replies);
    if (!failure.reply.isEmpty())
    {
        failure.kind = FtpFailure::Kind::Reply;
        return failure;
    }
    switch (result)
    {
    case CURLE_COULDNT_RESOLVE_HOST:
        failure.kind = FtpFailure::Kind::NameNotFound;
        break;
    case CURLE_COULDNT_CONNECT:
    {
        long error = 0;
        // The system error of the failed connect tells a refusing port (ECONNREFUSED) from a host
        // that could not be reached.
        Curl().easyGetinfo(curl, CURLINFO_OS_ERRNO, &error);
        failure.kind = error == ECONNREFUSED ? FtpFailure::Kind::Refused : FtpFailure::Kind::Unreachable;
        failure.systemError = int(error);
        break;
    }
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    {
        curl_off_t microseconds = 0;
        // The total time comes in microseconds: 5,250,000 becomes a wait of 5250 ms.
        Curl().easyGetinfo(curl, CURLINFO_TOTAL_TIME_T, &microseconds);
        failure.kind = FtpFailure::Kind::TimedOut;
        failure.waitedMs = qint64(microseconds / 1000);
        break;
    }
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        failure.kind = FtpFailure::Kind::Closed;
        break;
    default:
        failure.kind = FtpFailure::Kind::Other;
        failure.reply = QString::fromUtf8(Curl().easyStrerror(result));
        break;
    }
    return failure;
}
} // namespace

CFtpConnection::CFtpConnection(void* curl, const QByteArray& origin) : m_curl(curl), m_origin(origin) {}

CFtpConnection::~CFtpConnection()
{
    Curl().easyCleanup(AsCurlHandle(m_curl));
}

std::unique_ptr<CFtpConnection> CFtpConnection::Open(const CInternetSession& session, const QString& server,
                                                     int port, const QString& user, const QString& password,
                                                     bool passive, FtpFailure* failure)
{
    FtpFailure unused;
    // Results go to the caller's failure when given, else to a local that is dropped, so nothing
    // below tests for null.
    FtpFailure& why = failure ? *failure : unused;
    // Until the server has been asked, nothing but this program's own setting up can fail.
    why = FtpFailure();
    why.kind = FtpFailure::Kind::Other;
    const QByteArray host = HostForUrl(server);
    // A bad host, a port outside 0..65535, or a user or password that cannot be sent fails before
    // any handle is made.
    if (host.isEmpty() || port < 0 || port > 65535 || !IsSendable(user) || !IsSendable(password))
        return nullptr;
    CURL* curl = NewCurlHandle();
    if (!curl)
        return nullptr;
    const QByteArray origin = "ftp://" + host + ":" + QByteArray::number(port == 0 ? 21 : port);
    // Made before the options because the callbacks are given this object's address. Returning
    // null afterwards destroys it and, through the destructor, its handle.
    std::unique_ptr<CFtpConnection> connection(new CFtpConnection(curl, origin));

    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    bool ok = Curl().easySetopt(curl, CURLOPT_PROTOCOLS_STR, "ftp") == CURLE_OK;
    if (!user.isEmpty())
    {
        ok = ok && Curl().easySetopt(curl, CURLOPT_USERNAME, userBytes.constData()) == CURLE_OK;
        ok = ok && Curl().easySetopt(curl, CURLOPT_PASSWORD, passwordBytes.constData()) == CURLE_OK;
    }
    // Paths go to the server whole; curl must not walk folders on its own between commands.
    ok = ok && Curl().easySetopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD)) == CURLE_OK;
    // A null FTPPORT leaves libcurl in passive mode; "-" asks for active mode on the default
    // address.
    ok = ok && Curl().easySetopt(curl, CURLOPT_FTPPORT, passive ? nullptr : "-") == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok &&
         Curl().easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(session.GetConnectTimeout())) == CURLE_OK;
    // Set in whole seconds: a transfer timeout of 1500 ms becomes 2 s, and 0 ms becomes 1 s.
    ok = ok && Curl().easySetopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                                 WholeSecondsAtLeastOne(session.GetTransferTimeout())) == CURLE_OK;
    ok = ok &&
         Curl().easySetopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(session.GetConnectTimeout())) == CURLE_OK;
    // With the next option, a transfer slower than 1 byte per second for that many seconds is
    // aborted.
    ok = ok && Curl().easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_LOW_SPEED_TIME,
                                 WholeSecondsAtLeastOne(session.GetTransferTimeout())) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_HEADERFUNCTION, &CFtpConnection::OnReply) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_HEADERDATA, connection.get()) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_WRITEFUNCTION, &CFtpConnection::OnListing) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_WRITEDATA, connection.get()) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_READFUNCTION, &CFtpConnection::OnUploadRead) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_READDATA, connection.get()) == CURLE_OK;
    ok = ok && Curl().easySetopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, long(TransferChunkSize)) == CURLE_OK;
    // Logging in reads the folder the login starts in; the features tell how to list folders.
    if (!ok)
        return nullptr;
    // The URL names only the login folder and Perform sets NOBODY, so nothing is downloaded. The
    // leading * lets the exchange go on if the server rejects FEAT.
    if (!connection->Perform({origin + "/", {"*FEAT"}, nullptr, {}}))
    {
        why = connection->m_failure;
        return nullptr;
    }
    why = {};
    // The FEAT reply, still in m_replies, decides whether listings may use MLSD.
    connection->m_machineListing = FtpReplies::AnnouncesFeature(connection->m_replies, "MLST");
    const char* entry = nullptr;
    // libcurl's entry path is the folder the login started in; without one, m_current stays /.
    if (Curl().easyGetinfo(curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && *entry)
        connection->m_current = QString::fromUtf8(entry);
    return connection;
}

bool CFtpConnection::SetCurrentDirectory(const QString& folder)
{
    const QString target = Resolve(folder);
    // CWD checks that the server accepts the folder; PWD then gives the server's own name for it.
    if (folder.isEmpty() || target.isEmpty() || !RunCommands({Command("CWD", target), "PWD"}))
        return false;
    QString named;
    m_current = FtpReplies::ParseFolderReply(m_replies, named) ? named : target;
    return true;
}

bool CFtpConnection::CreateDirectory(const QString& folder)
{
    const QString target = Resolve(folder);
    return !folder.isEmpty() && !target.isEmpty() && RunCommands({Command("MKD", target)});
}

bool CFtpConnection::Remove(const QString& file)
{
    const QString target = Resolve(file);
    return !file.isEmpty() && !target.isEmpty() && RunCommands({Command("DELE", target)});
}

bool CFtpConnection::Rename(const QString& from, const QString& to)
{
    const QString source = Resolve(from);
    const QString target = Resolve(to);
    if (from.isEmpty() || to.isEmpty() || source.isEmpty() || target.isEmpty())
        return false;
    return RunCommands({Command("RNFR", source), Command("RNTO", target)});
}

bool CFtpConnection::WriteFile(const QString& name, QIODevice& source)
{
    const QString target = Resolve(name);
    // The root is refused as a file name.
    if (name.isEmpty() || target.isEmpty() || target == QLatin1String("/"))
        return false;
    return Perform({UrlOf(target), {}, &source, {}});
}

bool CFtpConnection::ListCurrentDirectory(QList<FtpDirectoryEntry>& entries)
{
    // A URL ending in a slash is listed as a folder; the root's URL already ends in the encoded
    // slash %2F.
    QByteArray url = UrlOf(m_current);
    if (m_current != QLatin1String("/"))
        url += '/';
    if (m_machineListing && Perform({url, {}, nullptr, "MLSD"}))
    {
        entries = FtpReplies::ParseMachineListing(m_listing);
        return true;
    }
    if (!Perform({url, {}, nullptr, "LIST"}))
        return false;
    entries = FtpReplies::ParseListListing(m_listing);
    return true;
}

// A refused command is a reply to read, not a failure of the transfer: curl would drop the
// control connection on it and log in anew for the next command.
bool CFtpConnection::RunCommands(const QList<QByteArray>& commands)
{
    // The * prefix makes libcurl go on past a refused command, so acceptance is judged below from
    // the codes.
    QList<QByteArray> tolerated;
    for (const QByteArray& command : commands)
        tolerated.append('*' + command);
    if (!Perform({m_origin + "/%2F", tolerated, nullptr, {}}))
        return false;
    const QList<int> codes = FtpReplies::FinalReplyCodes(m_replies);
    // Other replies, such as the login's, may come first, so only the last codes, one per command,
    // are judged. RNFR answered with 350 and RNTO with 250 pass; a 550 to either fails.
    const bool accepted =
        codes.size() >= commands.size() && std::all_of(codes.end() - commands.size(), codes.end(),
                                                       [](int code) { return code >= 200 && code < 400; });
    if (!accepted)
        m_failure = FailureOf(AsCurlHandle(m_curl), CURLE_QUOTE_ERROR, m_replies);
    return accepted;
}

bool CFtpConnection::Perform(const Exchange& exchange)
{
    CURL* curl = AsCurlHandle(m_curl);
    // Each exchange starts with empty buffers, so afterwards they hold only its own replies and
    // data.
    m_replies.clear();
    m_listing.clear();
    m_upload = exchange.upload;

    curl_slist* commands = nullptr;
    for (const QByteArray& command : exchange.commands)
        commands = Curl().slistAppend(commands, command.constData());
    const bool listing = !exchange.listCommand.isEmpty();
    Curl().easySetopt(curl, CURLOPT_URL, exchange.url.constData());
    Curl().easySetopt(curl, CURLOPT_QUOTE, commands);
    Curl().easySetopt(curl, CURLOPT_UPLOAD, exchange.upload ? 1L : 0L);
    // With no upload and no listing, NOBODY keeps libcurl from fetching the URL, so only the login
    // and the commands run.
    Curl().easySetopt(curl, CURLOPT_NOBODY, (exchange.upload || listing) ? 0L : 1L);
    // A null request restores libcurl's default so an earlier listing command does not carry over.
    Curl().easySetopt(curl, CURLOPT_CUSTOMREQUEST, listing ? exchange.listCommand.constData() : nullptr);
    const CURLcode result = Curl().easyPerform(curl);
    // The handle stops pointing at the list before the list is freed, so a later exchange never
    // sees freed commands.
    Curl().easySetopt(curl, CURLOPT_QUOTE, nullptr);
    Curl().slistFreeAll(commands);
    m_upload = nullptr;
    m_failure = result == CURLE_OK ? FtpFailure() : FailureOf(curl, result, m_replies);
    return result == CURLE_OK;
}

QString CFtpConnection::Resolve(const QString& path) const
{
    if (!IsSendable(path))
        return {};
    // A relative path is joined to m_current and doubled slashes collapse: m_current / with name a
    // gives //a, then /a.
    QString absolute = path.startsWith(QLatin1Char('/')) ? path : m_current + QLatin1Char('/') + path;
    while (absolute.contains(QLatin1String("//")))
        absolute.replace(QLatin1String("//"), QLatin1String("/"));
    if (absolute.size() > 1 && absolute.endsWith(QLatin1Char('/')))
        absolute.chop(1);
    return absolute;
}

// The leading "/" goes into the URL as %2F: curl then hands the absolute path to the server as it
// stands. Everything but unreserved characters and the separators is percent-encoded, so that no
// name can carry URL syntax (";type=", "?", "#") into the request.
QByteArray CFtpConnection::UrlOf(const QString& absolutePath) const
{
    QByteArray url = m_origin + "/%2F";
    const QByteArray bytes = absolutePath.toUtf8();
    // Starts after the leading slash, which is already in the URL as %2F: /a b/c becomes
    // origin/%2Fa%20b/c.
    for (qsizetype i = 1; i < bytes.size(); ++i)
    {
        const char c = bytes.at(i);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        // Every other byte becomes % and two upper-case hex digits: a newline is %0A, a UTF-8 byte
        // 0xC3 is %C3.
        if (plain)
            url += c;
        else
            url +=
                '%' + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0').toUpper();
    }
    return url;
}

size_t CFtpConnection::OnReply(char* data, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<CFtpConnection*>(self);
    const size_t length = size * count;
    // Returning a count other than length makes libcurl abort the transfer with a write error.
    if (connection->m_replies.size() + static_cast<qint64>(length) > MaxReplyBytes)
        return 0;
    connection->m_replies.append(data, static_cast<qsizetype>(length));
    return length;
}

size_t CFtpConnection::OnListing(char* data, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<CFtpConnection*>(self);
    const size_t length = size * count;
    if (connection->m_listing.size() + static_cast<qint64>(length) > MaxListingSize)
        return 0;
    connection->m_listing.append(data, static_cast<qsizetype>(length));
    return length;
}

size_t CFtpConnection::OnUploadRead(char* buffer, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<CFtpConnection*>(self);
    if (!connection->m_upload)
        return 0;
    const qint64 wanted = std::min<qint64>(static_cast<qint64>(size * count), TransferChunkSize);
    const qint64 read = connection->m_upload->read(buffer, wanted);
    // A read error aborts the transfer; a read of 0 ends the upload.
    return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}
