/*
 * Runs one HTTP request and its response over a CHttpChannel. ReadRequest reads the head line by
 * line under one deadline. It parses the method, target, query and known headers into maps keyed
 * by HttpHeaders.h ids. It then checks that Host names this server, and reads a body only for a
 * urlencoded POST. PrepareResponse sets default response headers, ResponseHead serializes them for
 * WriteHead, and Finish reports keep-alive. Each refusal travels as a CHttpServiceError whose
 * status Refuse sends. The static RequestHeadSize and FormBodySize repeat the same reading over
 * bytes already in memory.
 */
#include "webserver/HttpServiceBase.h"

#include "base/AnsiCodePage.h"
#include "base/ProgramName.h"
#include "base/TextHelpers.h"
#include "platform/net/LocalServer.h"
#include "webserver/HttpServiceError.h"
#include "webserver/MemoryChannel.h"
#include "webserver/RequestPath.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

// Sent as the Server header of every response and of every refusal.
const QString ServerBanner = ProgramBanner;

namespace
{
struct HeaderName
{
    int id;
    const char* name;
};

// Holds one entry for each id of HttpHeaders.h. HeaderNameText scans it linearly by id, and
// GetHeaderId indexes it by name. A response header whose id is not here would be written with an
// empty name.
constexpr std::array<HeaderName, 53> HeaderNames = {{
    {HttpHeader::CacheControl, "Cache-Control"},
    {HttpHeader::Connection, "Connection"},
    {HttpHeader::Date, "Date"},
    {HttpHeader::Pragma, "Pragma"},
    {HttpHeader::Trailer, "Trailer"},
    {HttpHeader::TransferEncoding, "Transfer-Encoding"},
    {HttpHeader::Upgrade, "Upgrade"},
    {HttpHeader::Via, "Via"},
    {HttpHeader::Warning, "Warning"},
    {HttpHeader::Accept, "Accept"},
    {HttpHeader::AcceptCharset, "Accept-Charset"},
    {HttpHeader::AcceptEncoding, "Accept-Encoding"},
    {HttpHeader::AcceptLanguage, "Accept-Language"},
    {HttpHeader::Authorization, "Authorization"},
    {HttpHeader::Expect, "Expect"},
    {HttpHeader::From, "From"},
    {HttpHeader::Host, "Host"},
    {HttpHeader::IfMatch, "If-Match"},
    {HttpHeader::IfModifiedSince, "If-Modified-Since"},
    {HttpHeader::IfNoneMatch, "If-None-Match"},
    {HttpHeader::IfRange, "If-Range"},
    {HttpHeader::IfUnmodifiedSince, "If-Unmodified-Since"},
    {HttpHeader::MaxForwards, "Max-Forwards"},
    {HttpHeader::ProxyAuthorization, "Proxy-Authorization"},
    {HttpHeader::Range, "Range"},
    {HttpHeader::Referer, "Referer"},
    {HttpHeader::TE, "TE"},
    {HttpHeader::UserAgent, "User-Agent"},
    {HttpHeader::Origin, "Origin"},
    {HttpHeader::KelvoraKey, "X-Kelvora-Key"},
    {HttpHeader::AcceptRanges, "Accept-Ranges"},
    {HttpHeader::Age, "Age"},
    {HttpHeader::ETag, "ETag"},
    {HttpHeader::Location, "Location"},
    {HttpHeader::ProxyAuthenticate, "Proxy-Authenticate"},
    {HttpHeader::RetryAfter, "Retry-After"},
    {HttpHeader::Server, "Server"},
    {HttpHeader::Vary, "Vary"},
    {HttpHeader::WWWAuthenticate, "WWW-Authenticate"},
    {HttpHeader::ContentSecurityPolicy, "Content-Security-Policy"},
    {HttpHeader::ContentTypeOptions, "X-Content-Type-Options"},
    {HttpHeader::Allow, "Allow"},
    {HttpHeader::ContentEncoding, "Content-Encoding"},
    {HttpHeader::ContentLanguage, "Content-Language"},
    {HttpHeader::ContentLength, "Content-Length"},
    {HttpHeader::ContentLocation, "Content-Location"},
    {HttpHeader::ContentMD5, "Content-MD5"},
    {HttpHeader::ContentRange, "Content-Range"},
    {HttpHeader::ContentType, "Content-Type"},
    {HttpHeader::Expires, "Expires"},
    {HttpHeader::LastModified, "Last-Modified"},
    {HttpHeader::ExtensionHeader, "extension-header"},
    {HttpHeader::ContentDisposition, "Content-Disposition"},
}};

struct ReasonPhrase
{
    int code;
    const char* phrase;
};

// Scanned linearly by code. A code absent here, 418 for instance, gets an empty phrase, so its
// status line reads "HTTP/1.1 418 " and ends there.
constexpr std::array<ReasonPhrase, 41> ReasonPhrases = {{
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
}};

// The table's spelling, or an empty text for an id or code that is not in it.
const char* HeaderNameText(int id)
{
    for (const HeaderName& header : HeaderNames)
    {
        if (header.id == id)
            return header.name;
    }
    // A string literal, so the pointer stays valid for the caller, just as the table's own entries
    // do.
    return "";
}

const char* ReasonPhraseText(int code)
{
    for (const ReasonPhrase& reason : ReasonPhrases)
    {
        if (reason.code == code)
            return reason.phrase;
    }
    return "";
}

// Header names are ASCII: folding only A to Z orders them without regard to case, and much
// faster than a comparison that knows every script.
struct AsciiCaseInsensitiveLess
{
    using is_transparent = void;
    // Only A to Z change, so "Content-Length" and "content-LENGTH" fold to the same units; any
    // other character compares by its code unit.
    static char16_t Fold(QChar c)
    {
        return c >= u'A' && c <= u'Z' ? c.unicode() + (u'a' - u'A') : c.unicode();
    }
    // With is_transparent, GetHeaderId can look up a QStringView without building a QString key
    // for each search.
    bool operator()(QStringView a, QStringView b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](QChar x, QChar y) { return Fold(x) < Fold(y); });
    }
};

// The Date header's text for now, formatted once a second.
QString HttpDateNow()
{
    // Each thread keeps its own cache, so no lock is needed. A thread formats at most once per
    // second and otherwise returns the stored text.
    thread_local qint64 formattedSecond = -1;
    thread_local QString text;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != formattedSecond)
    {
        // QLocale::c() keeps the day and month names in English whatever the system locale is, as
        // the HTTP date format needs.
        text = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(second, Qt::UTC),
                                     QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        formattedSecond = second;
    }
    return text;
}

// Index i stands for HttpMethod i + 1, so the order must follow the enum. For example, "GET" at
// index 1 becomes HttpGet, which is 2.
constexpr std::array<const char*, 8> MethodNames = {"OPTIONS", "GET",    "HEAD",  "POST",
                                                    "PUT",     "DELETE", "TRACE", "CONNECT"};

// "+" is a blank and "%" with two hexadecimal digits one byte; the bytes are UTF-8. A "%" that
// is not followed by two digits stays as it is.
QString DecodeQueryValue(const QString& value)
{
    // The text was decoded from the request's bytes with the ANSI code page; going back gives
    // those bytes again.
    const QByteArray raw = AnsiCodePage::FromText(value);
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i)
    {
        const char c = raw.at(i);
        if (c == '+')
        {
            bytes.append(' ');
        }
        else if (c == '%' && i + 2 < raw.size() && HexDigitValue(raw.at(i + 1)) >= 0 &&
                 HexDigitValue(raw.at(i + 2)) >= 0)
        {
            // For example, "x%20y+z" gives the bytes "x y z". A "%2" at the very end keeps both
            // bytes, because i + 2 is then not below the size.
            bytes.append(static_cast<char>(HexDigitValue(raw.at(i + 1)) * 16 + HexDigitValue(raw.at(i + 2))));
            i += 2;
        }
        else
        {
            bytes.append(c);
        }
    }
    // Invalid UTF-8 becomes replacement characters; the call does not fail.
    return QString::fromUtf8(bytes);
}

bool IsDecimal(const QString& text, qsizetype maxDigits)
{
    // maxDigits bounds the value: with 18 digits a length stays below 10^18, inside qint64. A
    // sign, a blank or an empty text fails.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (const QChar c : text)
    {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Whether the byte is white space once the head is decoded as text, so that the line it stands
// in may trim to nothing.
bool IsBlankByte(char c)
{
    // Built once, on first call. Each byte is decoded alone, so RequestHeadSize finds the same
    // empty line that ReadRequestHead's trimmed() test finds.
    static const std::array<bool, 256> blank = []
    {
        std::array<bool, 256> table{};
        for (int byte = 0; byte < 256; ++byte)
        {
            const char text = static_cast<char>(byte);
            table[byte] = AnsiCodePage::ToText(&text, 1).trimmed().isEmpty();
        }
        return table;
    }();
    return blank[static_cast<unsigned char>(c)];
}

// UTF-8 takes at most three bytes for each UTF-16 unit.
qsizetype MaxUtf8Bytes(const QString& value)
{
    return 3 * value.size();
}

// Puts the value as UTF-8 at out and returns the end. A line break inside a value would end its
// header line and let the value write headers, or a body, of its own: it becomes a blank.
char* PutOnOneLine(const QString& value, char* out)
{
    char* const start = out;
    // On the ASCII path each UTF-16 unit already is its UTF-8 byte, so no temporary QByteArray is
    // needed.
    if (IsAsciiText(value))
    {
        for (const QChar c : value)
            *out++ = static_cast<char>(c.unicode());
    }
    else
    {
        const QByteArray bytes = value.toUtf8();
        out = std::copy(bytes.begin(), bytes.end(), out);
    }
    // Covers both paths. CR and LF never occur inside a multibyte UTF-8 sequence, so replacing
    // them cannot split a character.
    std::replace_if(
        start, out, [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

// The value stored under the key of a header or parameter map; false when there is none.
template <typename Map> bool FindValue(const Map& map, const typename Map::key_type& key, QString& value)
{
    // Writes to value only on a hit; on a miss, value keeps whatever the caller passed in.
    const auto found = map.find(key);
    if (found == map.end())
        return false;
    value = found->second;
    return true;
}
} // namespace

CHttpServiceBase::CHttpServiceBase()
{
    // Only the family is set. The rest of the address stays zero until AttachConnection supplies
    // the peer.
    m_peerAddress.sin_family = AF_INET;
}

CHttpServiceBase::~CHttpServiceBase()
{
    CloseConnection();
}

bool CHttpServiceBase::Reset()
{
    // Clears all per-request state so the next request on a kept-alive connection starts fresh.
    // The status code and response version are left alone because PrepareResponse sets both.
    m_method = HttpMethodNone;
    m_requestTarget.clear();
    m_requestVersion.clear();
    m_requestHeaders.clear();
    m_responseHeaders.clear();
    m_queryParameters.clear();
    m_formParameters.clear();
    m_bodyUnread = false;
    return true;
}

bool CHttpServiceBase::ReadRequest()
{
    try
    {
        ReadRequestHead();
        // A page elsewhere can point a host name of its own at 127.0.0.1; only requests that
        // name this server by its local address and port are served.
        if (!IsAddressedToThisServer())
            throw CHttpServiceError(400);
        // The body is read only after the Host check, so a request addressed elsewhere never has
        // its body taken.
        ReadRequestBody();
        return true;
    }
    catch (const CHttpServiceError& error)
    {
        // A CHttpServiceError becomes a bodyless reply with its status; an unknown method, for
        // example, gets 501. Any other exception returns false and sends nothing.
        Refuse(error.Status());
        return false;
    }
    catch (...)
    {
        return false;
    }
}

bool CHttpServiceBase::PrepareResponse()
{
    m_responseVersion = QStringLiteral("HTTP/1.1");
    m_statusCode = 200;
    m_responseHeaders[HttpHeader::Server] = ServerBanner;
    m_responseHeaders[HttpHeader::Date] = HttpDateNow();
    // These are defaults that Handle may overwrite; this Content-Length matches the test page that
    // WriteBody sends.
    SetContentLength(TestPage().size());
    m_responseHeaders[HttpHeader::ContentType] = QStringLiteral("text/html");
    m_responseHeaders[HttpHeader::CacheControl] = QStringLiteral("no-cache");
    // A body left unread would be taken for the next request.
    QString connection;
    // Keep-alive is offered only when the client asked for it and no body was left in the stream.
    // The client's own spelling of the value is echoed back.
    if (!m_bodyUnread && GetRequestHeader(HttpHeader::Connection, connection) &&
        connection.compare(QLatin1String("keep-alive"), Qt::CaseInsensitive) == 0)
        m_responseHeaders[HttpHeader::Connection] = connection;
    else
        m_responseHeaders[HttpHeader::Connection] = QStringLiteral("close");
    return true;
}

bool CHttpServiceBase::Handle()
{
    // The base class has nothing to decide, so the defaults set by PrepareResponse stand.
    return true;
}

bool CHttpServiceBase::WriteHead()
{
    try
    {
        WriteBytes(ResponseHead(), WriteLineSeconds);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// The status line and the header lines, each encoded as UTF-8, as one block. Written into one
// allocation sized for the worst case, since every response of the server passes here.
QByteArray CHttpServiceBase::ResponseHead() const
{
    const QByteArray version = m_responseVersion.toUtf8();
    const char* const reason = ReasonPhraseText(m_statusCode);
    // status becomes " 200 ": a leading blank set here, then the digits, then a trailing blank.
    // Sixteen bytes hold any int this way.
    char status[16] = {' '};
    char* const statusEnd = std::to_chars(status + 1, status + sizeof(status) - 1, m_statusCode).ptr;
    *statusEnd = ' ';
    const int statusLength = static_cast<int>(statusEnd + 1 - status);
    // The status line's four extra bytes are its own CR LF and the CR LF that closes the head. For
    // "HTTP/1.1", 200 and "OK" that is 8 + 5 + 2 + 4 = 19 bytes before any header.
    qsizetype bound = version.size() + statusLength + static_cast<qsizetype>(std::strlen(reason)) + 4;
    for (const auto& [id, value] : m_responseHeaders)
        bound += static_cast<qsizetype>(std::strlen(HeaderNameText(id))) + 4 + MaxUtf8Bytes(value);

    QByteArray head(bound, Qt::Uninitialized);
    char* out = head.data();
    const auto put = [&out](const char* bytes, size_t length)
    {
        std::memcpy(out, bytes, length);
        out += length;
    };
    put(version.constData(), static_cast<size_t>(version.size()));
    put(status, static_cast<size_t>(statusLength));
    put(reason, std::strlen(reason));
    put("\r\n", 2);
    for (const auto& [id, value] : m_responseHeaders)
    {
        const char* const name = HeaderNameText(id);
        put(name, std::strlen(name));
        put(": ", 2);
        // PutOnOneLine writes at most MaxUtf8Bytes(value) bytes, so the bound computed above
        // holds.
        out = PutOnOneLine(value, out);
        put("\r\n", 2);
    }
    put("\r\n", 2);
    // Cuts the slack left by ASCII values and by UTF-8 that came out shorter than three bytes a
    // unit.
    head.truncate(out - head.constData());
    return head;
}

bool CHttpServiceBase::WriteBody()
{
    try
    {
        WriteBytes(TestPage(), WriteLineSeconds);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool CHttpServiceBase::Finish()
{
    QString connection;
    // Reads back the response's header, not the request's, so a subclass that set "close" in
    // Handle ends the connection.
    return GetResponseHeader(HttpHeader::Connection, connection) &&
           connection.compare(QLatin1String("keep-alive"), Qt::CaseInsensitive) == 0;
}

bool CHttpServiceBase::FlushResponse()
{
    try
    {
        // With no channel there is nothing to flush, and that counts as a failure.
        if (!m_channel)
            return false;
        m_channel->Flush();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

qsizetype CHttpServiceBase::RequestHeadSize(QByteArrayView bytes)
{
    // The first line is the request line, which ReadRequest never takes for the end.
    qsizetype start = 0;
    // Mirrors ReadRequestHead: lines end only at CR LF, and the first line is taken even when it
    // is blank.
    for (bool requestLine = true;; requestLine = false)
    {
        const qsizetype end = bytes.indexOf("\r\n", start);
        // No full line is left, so the head is still incomplete, unless it has already passed
        // MaxHeadBytes.
        if (end < 0)
            return bytes.size() > MaxHeadBytes ? -1 : 0;
        const QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 2;
        // For example, "GET / HTTP/1.1\r\nHost: x\r\n\r\n" ends at its empty third line, and the
        // call returns 27, the whole buffer.
        if (!requestLine && std::all_of(line.begin(), line.end(), IsBlankByte))
            return start;
        // Checked after each line, so a head made of many short lines fails as soon as it passes
        // the limit.
        if (start > MaxHeadBytes)
            return -1;
    }
}

qsizetype CHttpServiceBase::FormBodySize(QByteArrayView head)
{
    // Most requests name no length at all; only those are worth a second reading of the head.
    if (!QLatin1String(head.data(), head.size())
             .contains(QLatin1String("content-length"), Qt::CaseInsensitive))
        return 0;
    // A throwaway service reads the head through an in-memory channel, so the limits and header
    // rules are exactly those of ReadRequest. Its port stays 0 because the Host check is never run
    // here.
    CHttpServiceBase reader;
    reader.AttachConnection(std::make_unique<CMemoryChannel>(head.toByteArray(), nullptr), sockaddr_in{}, 0);
    try
    {
        reader.ReadRequestHead();
        // This is nonzero only for a urlencoded POST with a valid length no larger than
        // MaxFormBodyBytes. A larger length throws 413 and returns 0 below.
        return reader.BodyToRead();
    }
    catch (...)
    {
        // ReadRequest refuses the head before it would read a body.
        return 0;
    }
}

void CHttpServiceBase::Refuse(int status)
{
    // A status of 0 ends the exchange without sending any answer.
    if (status == 0 || !m_channel)
        return;
    try
    {
        // Any failure to write or flush is dropped; the caller already learns of the refusal from
        // ReadRequest returning false.
        const QByteArray response = RefusalResponse(status);
        m_channel->Write(response.constData(), response.size(), WriteLineSeconds);
        m_channel->Flush();
    }
    catch (...)
    {
    }
}

QByteArray CHttpServiceBase::RefusalResponse(int status)
{
    // For example, 404 gives "HTTP/1.1 404 Not Found" with Content-Length 0, so the client reads
    // no body.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhraseText(status) +
           "\r\nServer: " + ServerBanner.toUtf8() + "\r\nDate: " + HttpDateNow().toLatin1() +
           "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

void CHttpServiceBase::AttachConnection(std::unique_ptr<CHttpChannel> channel, const sockaddr_in& peerAddress,
                                        int serverPort)
{
    // Move-assigning a unique_ptr destroys any channel attached before.
    m_channel = std::move(channel);
    m_peerAddress = peerAddress;
    m_serverPort = serverPort;
}

void CHttpServiceBase::AbortConnection()
{
    if (m_channel)
        m_channel->Abort();
}

void CHttpServiceBase::CloseConnection()
{
    if (m_channel)
        m_channel->Close();
}

bool CHttpServiceBase::GetRequestPath(QString& host, QString& path) const
{
    QString hostHeader;
    // Returns false when Host is absent or when SplitRequestPath rejects the host and target.
    return GetRequestHeader(HttpHeader::Host, hostHeader) &&
           SplitRequestPath(hostHeader, m_requestTarget, host, path);
}

bool CHttpServiceBase::GetRequestHeader(int id, QString& value) const
{
    return FindValue(m_requestHeaders, id, value);
}

bool CHttpServiceBase::GetResponseHeader(int id, QString& value) const
{
    return FindValue(m_responseHeaders, id, value);
}

void CHttpServiceBase::SetContentLength(qint64 count)
{
    m_responseHeaders[HttpHeader::ContentLength] = QString::number(count);
}

bool CHttpServiceBase::GetQueryParameter(const QString& name, QString& value) const
{
    return FindValue(m_queryParameters, name, value);
}

bool CHttpServiceBase::GetFormParameter(const QString& name, QString& value) const
{
    return FindValue(m_formParameters, name, value);
}

bool CHttpServiceBase::GetParameter(const QString& name, int& value) const
{
    // value is 0 on every path that returns false. The query wins: the form is consulted only when
    // the query lacks the name.
    value = 0;
    QString text;
    if (!GetQueryParameter(name, text) && !GetFormParameter(name, text))
        return false;
    value = ParseIntText(text);
    return true;
}

QString CHttpServiceBase::GetHeaderName(int id)
{
    return QLatin1String(HeaderNameText(id));
}

int CHttpServiceBase::GetHeaderId(const QString& name)
{
    // Built once, on first use. Lookups fold ASCII case, so "HOST" finds Host.
    static const std::map<QString, int, AsciiCaseInsensitiveLess> idByName = []
    {
        std::map<QString, int, AsciiCaseInsensitiveLess> table;
        for (const HeaderName& header : HeaderNames)
            table.emplace(QString::fromLatin1(header.name), header.id);
        return table;
    }();
    const auto found = idByName.find(QStringView(name));
    // No table entry has id 0, so 0 marks an unknown name; ParseHeaderLine drops such lines.
    return found == idByName.end() ? 0 : found->second;
}

QString CHttpServiceBase::GetReasonPhrase(int code)
{
    return QLatin1String(ReasonPhraseText(code));
}

const QByteArray& CHttpServiceBase::TestPage()
{
    static const QByteArray page(
        "<html><head><title>Test</title></head><body "
        "style=\"font-family:verdana;background-color:#336699;color:white\">Pellidor "
        "1.0</body></html>");
    return page;
}

QString CHttpServiceBase::ReadLine(int overlongStatus)
{
    if (!m_channel)
        throw CHttpServiceError();
    std::string line;
    for (;;)
    {
        // Reads one byte at a time, so nothing past the head is consumed and a body stays in the
        // channel. Every line shares the deadline that ReadRequestHead set.
        const char byte = m_channel->ReceiveByte(m_headDeadline);
        line += byte;
        // Only CR LF ends a line; a lone LF stays part of it.
        if (byte == '\n' && line.size() >= 2 && line[line.size() - 2] == '\r')
            break;
        // The count includes the CR LF. Reaching MaxLineBytes + 1 bytes without a line end throws
        // the given status.
        if (std::ssize(line) > MaxLineBytes)
            throw CHttpServiceError(overlongStatus);
    }
    // Drops the CR LF and decodes the bytes with the ANSI code page; DecodeQueryValue and
    // FormBodySize rely on that to recover the raw bytes.
    return AnsiCodePage::ToText(line.data(), std::ssize(line) - 2);
}

void CHttpServiceBase::ParseRequestLine(const QString& line)
{
    // For example, "get /a?x=1 HTTP/1.1" gives HttpGet, the target "/a?x=1", the version
    // "HTTP/1.1" and the query parameter x = "1". Fewer than two blanks throws 400.
    const QString text = line.trimmed();
    qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        throw CHttpServiceError(400);
    const QString methodName = text.left(blank).trimmed().toUpper();
    const QString rest = text.mid(blank + 1).trimmed();
    blank = rest.indexOf(u' ');
    if (blank < 0)
        throw CHttpServiceError(400);

    HttpMethod method = HttpMethodNone;
    for (size_t i = 0; i < MethodNames.size(); ++i)
    {
        if (methodName == QLatin1String(MethodNames[i]))
            method = static_cast<HttpMethod>(i + 1);
    }
    // The line is well formed but its method is not supported, hence 501 and not 400.
    if (method == HttpMethodNone)
        throw CHttpServiceError(501);

    m_method = method;
    m_requestTarget = rest.left(blank);
    m_requestVersion = rest.mid(blank + 1).trimmed();

    const qsizetype question = m_requestTarget.indexOf(u'?');
    // A target ending in "?" has an empty query and adds no parameters. A "#" fragment is cut off
    // before parsing.
    if (question >= 0 && question + 1 < m_requestTarget.size())
    {
        QString query = m_requestTarget.mid(question + 1);
        const qsizetype hash = query.indexOf(u'#');
        if (hash >= 0)
            query.truncate(hash);
        ParseQuery(query, m_queryParameters);
    }
}

void CHttpServiceBase::ParseHeaderLine(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        throw CHttpServiceError(400);
    const int id = GetHeaderId(line.left(colon).trimmed());
    if (id == 0)
        return;
    // Two of them let a proxy in front and this server read two different requests.
    if ((id == HttpHeader::Host || id == HttpHeader::ContentLength) && m_requestHeaders.count(id) > 0)
        throw CHttpServiceError(400);
    // A repeated header of any other id keeps only its last value.
    m_requestHeaders[id] = line.mid(colon + 1).trimmed();
}

void CHttpServiceBase::ParseQuery(const QString& text, ParameterMap& parameters)
{
    if (text.isEmpty())
        return;
    // An empty pair, as in "a=1&&b=2", stores an empty name. A repeated name keeps only its last
    // value.
    for (const QString& pair : text.split(u'&'))
    {
        // Only the first "=" separates; the value keeps any later one.
        const qsizetype equals = pair.indexOf(u'=');
        const QString name = (equals < 0 ? pair : pair.left(equals)).trimmed();
        // A pair without "=" stores its name with an empty value.
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        parameters[name] = DecodeQueryValue(value);
    }
}

void CHttpServiceBase::WriteBytes(const QByteArray& bytes, int seconds)
{
    if (!m_channel)
        throw CHttpServiceError();
    m_channel->Write(bytes.constData(), bytes.size(), seconds);
}

bool CHttpServiceBase::IsAddressedToThisServer() const
{
    QString host;
    // A port of 0, or no Host header at all, means the request is not addressed here.
    if (m_serverPort <= 0 || !GetRequestHeader(HttpHeader::Host, host))
        return false;
    host = host.toLower();
    QString name = host;
    int port = 80;
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0)
    {
        name = host.left(colon);
        const QString portText = host.mid(colon + 1);
        // Up to five digits. An empty or signed port text rejects the request.
        if (!IsDecimal(portText, 5))
            return false;
        port = portText.toInt();
    }
    return (name == QLatin1String("localhost") || name == QLatin1String("127.0.0.1")) && port == m_serverPort;
}

bool CHttpServiceBase::IsFromTheProgram() const
{
    QString key;
    // Without the key, nothing else is checked.
    if (!GetRequestHeader(HttpHeader::KelvoraKey, key) || !LocalServer::IsKey(key.toLatin1()))
        return false;
    QString origin;
    // A request that carries no Origin passes on the key alone.
    if (!GetRequestHeader(HttpHeader::Origin, origin))
        return true;
    origin = origin.toLower();
    const QString port = QString::number(m_serverPort);
    // The origin must be exactly this server's own, with its port and no trailing slash or path.
    return origin == QLatin1String("http://127.0.0.1:") + port ||
           origin == QLatin1String("http://localhost:") + port;
}

void CHttpServiceBase::ReadRequestHead()
{
    // One deadline covers the request line and every header line together.
    m_headDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(RequestHeadSeconds);
    // The request line is mostly its target.
    ParseRequestLine(ReadLine(414));
    for (int lines = 0;;)
    {
        // A line that trims to nothing ends the head; IsBlankByte reproduces this same test.
        const QString line = ReadLine(431).trimmed();
        if (line.isEmpty())
            break;
        // Lines are counted before parsing, so the 1001st header line throws 431.
        if (++lines > MaxHeaderLines)
            throw CHttpServiceError(431);
        ParseHeaderLine(line);
    }
}

bool CHttpServiceBase::HasFormBody() const
{
    // The media type may carry parameters, as in "...; charset=UTF-8".
    QString type;
    // For example, "application/x-www-form-urlencoded; charset=UTF-8" matches on its part before
    // ";".
    return m_method == HttpPost && GetRequestHeader(HttpHeader::ContentType, type) &&
           type.section(u';', 0, 0)
                   .trimmed()
                   .compare(QLatin1String("application/x-www-form-urlencoded"), Qt::CaseInsensitive) == 0;
}

qint64 CHttpServiceBase::BodyToRead()
{
    QString encoding;
    // Any Transfer-Encoding, whatever its value, takes precedence over Content-Length.
    if (GetRequestHeader(HttpHeader::TransferEncoding, encoding))
    {
        // A chunked body is never read; where it ends is not known.
        m_bodyUnread = true;
        return 0;
    }
    QString length;
    if (!GetRequestHeader(HttpHeader::ContentLength, length))
        return 0;
    const bool form = HasFormBody();
    // For a form, a bad length is an error. For any other request the body is only skipped, and
    // marking it unread makes the response close the connection.
    if (!IsDecimal(length, 18))
    {
        if (form)
            throw CHttpServiceError(400);
        m_bodyUnread = true;
        return 0;
    }
    const qint64 count = length.toLongLong();
    // Bodies that are not forms are never read; marking them keeps PrepareResponse from offering
    // keep-alive.
    if (count > 0 && !form)
        m_bodyUnread = true;
    if (count == 0 || !form)
        return 0;
    // For example, a form of 2,000,000 bytes exceeds MaxFormBodyBytes (1,048,576) and throws 413.
    if (count > MaxFormBodyBytes)
        throw CHttpServiceError(413);
    return count;
}

void CHttpServiceBase::ReadRequestBody()
{
    const qint64 count = BodyToRead();
    if (count == 0)
        return;
    QByteArray body(count, Qt::Uninitialized);
    // The buffer is cut to the count ReceiveAll returns. A short body is flagged unread, so the
    // connection is not reused.
    body.resize(m_channel->ReceiveAll(body.data(), count, FormBodySeconds));
    m_bodyUnread = body.size() < count;
    // The ANSI decode here is what DecodeQueryValue undoes to get back the raw bytes.
    ParseQuery(AnsiCodePage::ToText(body), m_formParameters);
}
