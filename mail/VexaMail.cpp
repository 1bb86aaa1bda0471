/*
 * Builds a MIME message out of a plain text body, an HTML body, inline pictures and attachments,
 * and sends it to one recipient over one SMTP session. Each part is encoded to its written bytes
 * once, when it is added; m_writtenParts stays index-aligned with m_parts, so every message reuses
 * those bytes. Send checks both addresses, connects, builds the top part's headers, and runs
 * StartDialogue (greeting, EHLO, optional authentication, MAIL, RCPT, DATA). It then writes the
 * nested multipart tree through a CSmtpDataOutput, sends the end-of-data line, and reads the final
 * reply in EndDialogue. Failures leave as CMailError, marked by the stage reached. TestServer runs
 * the same dialogue as far as MAIL or RCPT and reports a number instead of throwing.
 */
#include "mail/VexaMail.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "base/AnsiCodePage.h"
#include "base/ProgramName.h"
#include "mail/Base64Encode.h"
#include "mail/FailureReason.h"
#include "mail/MailError.h"
#include "mail/MailOutput.h"
#include "mail/MailSocket.h"
#include "mail/MailText.h"
#include "mail/NtlmHelper.h"
#include "mail/QuotedPrintable.h"
#include "mail/SmtpDataOutput.h"
#include "platform/gui/WaitCursor.h"
#include "platform/net/HttpFile.h"
#include "platform/net/InternetSession.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace
{
// The X-Mailer value a new mailer starts with; CopyFrom carries it over to copies.
const QString DefaultMailerText = ProgramBanner;

// Inside encoded words only what RFC 2047 allows in a phrase stays literal, so an encoded
// display name cannot be read as comments, address lists or a group.
bool IsWordLiteral(unsigned char byte)
{
    // Only letters and "+", "-", "/" go out literally, and every other byte is escaped as =XX.
    // This is stricter than what RFC 2047 permits in a phrase, but it leaves no blank, "_", "=",
    // "?" or special that a parser could misread.
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '+' || byte == '-' ||
           byte == '/';
}

// Writes "=" and two upper-case hex digits, the high nibble first; a byte of 0xE9 becomes "=E9".
void AppendEscaped(QByteArray& output, unsigned char byte)
{
    // Indexed by a nibble 0..15.
    static const char digits[] = "0123456789ABCDEF";
    output += '=';
    output += digits[byte >> 4];
    output += digits[byte & 0x0F];
}

// The bytes of one character: its ISO-8859-1 byte, or its UTF-8 sequence (a surrogate without
// its partner as the replacement character).
int CharacterBytes(const QString& text, qsizetype& index, bool latin1, unsigned char* bytes)
{
    // The caller may advance index here: a valid surrogate pair is read as one character, and
    // index then points at its low half.
    const QChar c = text.at(index);
    // Only valid when the caller has found the whole text to be ISO-8859-1; the low byte of the
    // UTF-16 unit is then the character's byte.
    if (latin1)
    {
        bytes[0] = static_cast<unsigned char>(c.unicode());
        return 1;
    }
    char32_t code = c.unicode();
    // A high surrogate followed by a low one forms one code point above 0xFFFF. A lone surrogate
    // of either kind becomes U+FFFD, so no invalid UTF-8 is produced.
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text.at(++index));
    else if (c.isSurrogate())
        code = QChar::ReplacementCharacter;
    if (code < 0x80)
    {
        bytes[0] = static_cast<unsigned char>(code);
        return 1;
    }
    // Two bytes for code points below 0x800. For example, U+00E9: 0xE9 >> 6 = 3 gives 0xC3, and
    // 0xE9 & 0x3F = 0x29 gives 0xA9.
    if (code < 0x800)
    {
        bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    // Three bytes for the rest of the basic plane, U+FFFD included.
    if (code < 0x10000)
    {
        bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 3;
    }
    // Four bytes for code points from a surrogate pair, at most U+10FFFF.
    bytes[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 4;
}

// RFC 2047 keeps every line that holds an encoded word within 76 characters.
constexpr qsizetype MaxEncodedLine = 76;
// The RFC 2047 limit on one encoded word, prefix and suffix included.
constexpr qsizetype MaxWordLength = 75;

// Encoded words of at most 75 characters each, joined by folds; the first one ends within the
// given length. A character's bytes always stay in one word.
QString EncodeWords(const QString& value, bool latin1, qsizetype firstWordLength)
{
    // The charset prefix counts against each word's room. "=?utf-8?Q?" is 10 characters and the
    // suffix 2, so a later UTF-8 word holds at most 75 - 12 = 63 encoded characters; an ISO-8859-1
    // word holds at most 58.
    const QByteArray prefix = latin1 ? "=?iso-8859-1?Q?" : "=?utf-8?Q?";
    const QByteArray suffix = "?=";
    // For a Subject, used is 9, so firstWordLength is min(75, 67) = 67, and the first UTF-8 word
    // gets 67 - 12 = 55 characters of room.
    qsizetype room = firstWordLength - prefix.size() - suffix.size();
    QByteArray output = prefix;
    output.reserve(value.size() * 4);
    qsizetype wordLength = 0;
    for (qsizetype i = 0; i < value.size(); ++i)
    {
        unsigned char bytes[4];
        // A character's cost in the word is worked out before it is written, so that its escapes
        // never straddle two words.
        const int count = CharacterBytes(value, i, latin1, bytes);
        qsizetype pieceLength = 0;
        for (int b = 0; b < count; ++b)
            pieceLength += IsWordLiteral(bytes[b]) ? 1 : 3;
        // The wordLength > 0 test lets even a character that alone exceeds the room start a word,
        // so the loop always makes progress.
        if (wordLength > 0 && wordLength + pieceLength > room)
        {
            // A fold of CR LF and a tab between words; a reader drops the whitespace between two
            // adjacent encoded words.
            output += suffix + "\r\n\t" + prefix;
            wordLength = 0;
            room = MaxWordLength - prefix.size() - suffix.size();
        }
        for (int b = 0; b < count; ++b)
        {
            if (IsWordLiteral(bytes[b]))
                output += static_cast<char>(bytes[b]);
            else
                AppendEscaped(output, bytes[b]);
        }
        wordLength += pieceLength;
    }
    output += suffix;
    // Every byte of output is ASCII, so reading it back as Latin-1 loses nothing.
    return QString::fromLatin1(output);
}

// The length of the last line of a value that starts after so many characters of its first line.
qsizetype LastLineLength(const QString& value, qsizetype used)
{
    // Only the last fold counts. For "a\r\n\tbc", fold is 1, and the length is 6 - 1 - 2 = 3 (the
    // tab and "bc"); without a fold, the value adds to what the line already held.
    const qsizetype fold = value.lastIndexOf(QLatin1String("\r\n"));
    return fold < 0 ? used + value.size() : value.size() - fold - 2;
}

// Control characters of a text that becomes a header value are blanks: encoded, they would
// reach the reader as line breaks inside a subject or a name.
QString BlankControls(const QString& text)
{
    // Tab counts as a control too, so a name or subject ends up on one visual line.
    QString blanked = text;
    for (QChar& c : blanked)
    {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u' ';
    }
    return blanked;
}

// An RFC 5322 quoted string: whatever the value holds, it stays one word.
QString QuotedString(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString QuotedParameter(const QString& attribute, const QString& value)
{
    return attribute + QLatin1Char('=') + QuotedString(value);
}

// A display name that is plain ASCII goes out as it is unless it holds characters that would
// change how the From line parses; then it becomes a quoted string.
QString FormatDisplayName(const QString& name, qsizetype used)
{
    // At 70 characters or more the name goes through EncodeHeaderWord, which then encodes it into
    // folded words too, because a plain name that long leaves no room for folding.
    if (!IsPrintableAscii(name) || name.size() >= 70)
        return CVexaMail::EncodeHeaderWord(name, used);
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    // A name that is plain but holds "=?" would be taken for the start of an encoded word, so it
    // is quoted like one with specials.
    const bool plain = std::none_of(name.begin(), name.end(), [](QChar c) { return specials.contains(c); }) &&
                       !name.contains(QLatin1String("=?"));
    if (plain)
        return name;
    return QuotedString(name);
}

// The From value: the display name, then the address on the name's last line where it fits.
QString FromValue(const QString& name, const QString& address)
{
    // An empty display name gives only the bracketed address.
    const QString bracketed = QLatin1Char('<') + address + QLatin1Char('>');
    if (name.isEmpty())
        return bracketed;
    const qsizetype used = QStringLiteral("From: ").size();
    const QString phrase = FormatDisplayName(name, used);
    // The 1 counts the blank between name and address; when the result would pass 76, the address
    // moves to a continuation line that starts with a blank.
    const bool fits = LastLineLength(phrase, used) + 1 + bracketed.size() <= MaxEncodedLine;
    return phrase + (fits ? QStringLiteral(" ") : QStringLiteral("\r\n ")) + bracketed;
}

// A structured header value: a type and its parameters, each parameter on the line of the one
// before while that line stays within 76 characters, otherwise on a continuation line.
class ParameterizedValue
{
public:
    // The starting line length is what precedes the first parameter: the header's name, ": " and
    // the type.
    ParameterizedValue(int headerId, const QString& type)
        : m_text(type), m_line(CMailHeader(headerId, QString()).GetName().size() + 2 + type.size())
    {
    }

    ParameterizedValue& Add(const QString& parameter)
    {
        if (m_line + 2 + parameter.size() > MaxEncodedLine)
        {
            m_text += QStringLiteral(";\r\n\t");
            // The tab that begins the continuation line.
            m_line = 1;
        }
        else
        {
            m_text += QStringLiteral("; ");
            m_line += 2;
        }
        m_text += parameter;
        m_line += parameter.size();
        return *this;
    }

    // An empty list adds nothing, so an empty CharsetParameter result leaves the value unchanged.
    ParameterizedValue& Add(const QStringList& parameters)
    {
        for (const QString& parameter : parameters)
            Add(parameter);
        return *this;
    }

    const QString& Text() const { return m_text; }

private:
    QString m_text;
    qsizetype m_line;
};

// A file name parameter: a quoted string when the name is short plain ASCII, otherwise RFC 2231
// pieces of UTF-8 with escapes (encoded words have no place inside a parameter), each short
// enough for a continuation line of its own and never splitting a character.
QStringList NameParameters(const QString& attribute, const QString& value)
{
    // The room of a continuation line that begins with a tab and is followed by ";".
    const qsizetype maxPiece = MaxEncodedLine - 2;
    const QString quoted = QuotedParameter(attribute, value);
    // A short ASCII name stays one quoted string: name="report.pdf".
    if (IsPrintableAscii(value) && quoted.size() <= maxPiece)
        return {quoted};
    QStringList escaped;
    qsizetype total = 0;
    for (qsizetype i = 0; i < value.size(); ++i)
    {
        // A surrogate pair is taken as one unit, so its four UTF-8 bytes are escaped together and
        // never split across pieces.
        const qsizetype length = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        // Each character becomes its UTF-8 bytes, percent-escaped apart from unreserved ASCII; é
        // becomes "%C3%A9".
        escaped += QString::fromLatin1(value.mid(i, length).toUtf8().toPercentEncoding());
        total += escaped.last().size();
        i += length - 1;
    }
    const QString charset = QStringLiteral("utf-8''");
    // The whole escaped value fits in one parameter, name*=utf-8''..., when the attribute, "*="
    // and the charset leave room for it.
    if (attribute.size() + 2 + charset.size() + total <= maxPiece)
        return {attribute + QStringLiteral("*=") + charset + escaped.join(QString())};
    QStringList pieces;
    // Only the first piece names the charset; the later ones are name*1*=, name*2*= and so on,
    // still marked with "*" as escaped.
    QString piece = attribute + QStringLiteral("*0*=") + charset;
    for (const QString& character : escaped)
    {
        if (piece.size() + character.size() > maxPiece)
        {
            pieces += piece;
            // pieces.size() has just grown by one, so the first continuation is numbered 1.
            piece = attribute + QStringLiteral("*%1*=").arg(pieces.size());
        }
        piece += character;
    }
    return pieces << piece;
}

bool IsTextType(const QString& contentType)
{
    // A type with "text/" in any case counts, which decides both line-break conversion and the
    // charset parameter.
    return contentType.startsWith(QLatin1String("text/"), Qt::CaseInsensitive);
}

// Text travels with CR LF line breaks whatever the file used; the reader's side turns them into
// its own.
QByteArray CanonicalLineBreaks(const QByteArray& bytes)
{
    // Reserved with a little slack for the added CR of each LF line break.
    QByteArray canonical;
    canonical.reserve(bytes.size() + bytes.size() / 32);
    for (qsizetype i = 0; i < bytes.size(); ++i)
    {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
        {
            canonical += c;
            continue;
        }
        // A lone CR, a lone LF or a CR LF pair each become one CR LF: "a\rb\n\r\nc" turns into
        // "a\r\nb\r\n\r\nc".
        canonical += "\r\n";
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
    }
    return canonical;
}

// The charset parameter that a text part of 8-bit bytes needs, when its type names none: UTF-8
// when the bytes are UTF-8, otherwise the program's code page.
QStringList CharsetParameter(const QString& contentType, const QByteArray& bytes)
{
    const bool text = IsTextType(contentType);
    // Pure 7-bit bytes need no charset, since they read the same in either charset.
    const bool eightBit = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    // A type that names its own charset keeps it, and no second one is added.
    if (!text || !eightBit || contentType.contains(QLatin1String("charset="), Qt::CaseInsensitive))
        return {};
    // A stateless decoder reports any invalid sequence through hasError after one call; the
    // decoded text itself is not used.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return {utf8.hasError() ? QStringLiteral("charset=\"windows-1252\"")
                            : QStringLiteral("charset=\"utf-8\"")};
}

// The extension of the address's last path segment, from its last "." and lower-cased; empty
// without one. Query and fragment do not count.
QString ExtensionOf(const QString& sourceAddress)
{
    // Cut off the query and the fragment first; indexOf returns -1 when one is missing, and
    // left(-1) keeps the whole string.
    QString path = sourceAddress.left(sourceAddress.indexOf(QLatin1Char('?')));
    path = path.left(path.indexOf(QLatin1Char('#')));
    path = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot).toLower();
}

QString ContentTypeFor(const QString& extension)
{
    // Keyed by the lower-cased extension with its dot, as ExtensionOf returns it.
    static const std::array<std::pair<const char*, const char*>, 12> types = {{
        {".txt", "text/plain"},
        {".zip", "application/x-zip-compressed"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".rtf", "application/rtf"},
        {".doc", "application/msword"},
        {".pdf", "application/pdf"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".xls", "application/vnd.ms-excel"},
    }};
    for (const auto& [ending, type] : types)
    {
        if (extension == QLatin1String(ending))
            return QString::fromLatin1(type);
    }
    // An empty or unknown extension gives plain bytes.
    return QStringLiteral("application/octet-stream");
}

// A picture goes as the type its bytes show: its stored name may end in no extension, or in
// another format's. Other files are typed by their extension.
QString InlineContentType(const QByteArray& bytes, const QString& extension)
{
    // The type is read from the bytes' content, not from a name.
    const QString shown = QMimeDatabase().mimeTypeForData(bytes).name();
    return shown.startsWith(QLatin1String("image/")) ? shown : ContentTypeFor(extension);
}

// A CR or LF may only stand in a header value as a fold (CR LF followed by a blank or tab);
// any other, and any NUL, becomes a blank.
QString SafeHeaderValue(const QString& value)
{
    QString safe = value;
    for (qsizetype i = 0; i < safe.size(); ++i)
    {
        const QChar c = safe.at(i);
        // Only the exact three-character sequence CR, LF, then blank or tab is a fold, and it is
        // left standing; the blank or tab is then checked on the next pass.
        if (c == u'\r' && safe.mid(i + 1, 1) == QLatin1String("\n") &&
            (safe.mid(i + 2, 1) == QLatin1String(" ") || safe.mid(i + 2, 1) == QLatin1String("\t")))
        {
            ++i;
            continue;
        }
        // Every other CR or LF becomes a blank, a stray CR before LF included, so a value cannot
        // end its header line or add another header.
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            safe[i] = QLatin1Char(' ');
    }
    return safe;
}

void WriteLine(CMailOutput& output, const QString& line)
{
    // The CR LF before a boundary line belongs to the boundary, so the part before it does not end
    // in an extra blank line.
    output.Write(QStringLiteral("\r\n") + line + QStringLiteral("\r\n"));
}

// The boundary seed of the second it was made in.
struct BoundarySeed
{
    // -1 matches no time that std::time returns on success, so the first call on each thread makes
    // a seed.
    std::time_t second{-1};
    QString text;
};
} // namespace

CVexaMail::CVexaMail(const QString& ehloDomain, const QString& server, int port, const QString& userName,
                     const QString& password)
    : m_ehloDomain(ehloDomain), m_server(server), m_port(port), m_userName(userName), m_password(password),
      m_mailerText(DefaultMailerText)
{
}

// Copying goes through CopyFrom, so that the parts are copied one by one rather than shared.
CVexaMail::CVexaMail(const CVexaMail& other)
{
    CopyFrom(other);
}

CVexaMail& CVexaMail::operator=(const CVexaMail& other)
{
    // Self-assignment is skipped: ClearParts would empty the very list the loop then copies.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CVexaMail::~CVexaMail() = default;

void CVexaMail::CopyFrom(const CVexaMail& other)
{
    m_ehloDomain = other.m_ehloDomain;
    m_server = other.m_server;
    m_port = other.m_port;
    m_userName = other.m_userName;
    m_password = other.m_password;
    m_mailerText = other.m_mailerText;
    MessageId = other.MessageId;
    m_organization = other.m_organization;
    m_replyTo = other.m_replyTo;
    m_plainTextBody = other.m_plainTextBody;
    m_htmlBody = other.m_htmlBody;
    m_htmlPartBody = other.m_htmlPartBody;
    m_htmlBodyEncoded = other.m_htmlBodyEncoded;
    ClearParts();
    // Each part is copied into a new object. m_writtenParts is copied with the same order and
    // length, so the index alignment that WriteParts relies on holds in the copy too.
    for (const auto& part : other.m_parts)
        m_parts.push_back(std::make_unique<CMailPart>(*part));
    m_writtenParts = other.m_writtenParts;
    m_writtenPlainText = other.m_writtenPlainText;
}

void CVexaMail::AddMessageHeaders(CMailPart& topPart, const QString& fromAddress, const QString& fromName,
                                  const QString& toAddress, const QString& subject, int importance) const
{
    topPart.SetHeader(CMailHeader::To, toAddress);
    // Control characters of the name are blanked before the From value is formed, so an encoded
    // name cannot hold line breaks.
    topPart.SetHeader(CMailHeader::From, FromValue(BlankControls(fromName), fromAddress));
    topPart.SetHeader(CMailHeader::Subject,
                      EncodeHeaderWord(BlankControls(subject), QStringLiteral("Subject: ").size()));
    // The date is taken when the top part is built, which Send does once the connection stands.
    topPart.SetHeader(CMailHeader::Date, FormatDate(std::time(nullptr)));
    // A fresh identifier for every message, on the domain MessageIdDomain chooses.
    topPart.SetHeader(CMailHeader::MessageId,
                      QStringLiteral("<%1@%2>").arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                    MessageIdDomain(fromAddress)));
    // 1 marks a high-importance message and 2 a low one; any other value adds no Importance
    // header.
    if (importance == 1)
        topPart.SetHeader(CMailHeader::Importance, QStringLiteral("High"));
    else if (importance == 2)
        topPart.SetHeader(CMailHeader::Importance, QStringLiteral("Low"));
    topPart.SetHeader(CMailHeader::XMailer, m_mailerText);
    if (!MessageId.isEmpty())
        topPart.SetHeader(CMailHeader::XKVMessageId, QLatin1Char('<') + MessageId + QLatin1Char('>'));
    if (!m_organization.isEmpty())
        topPart.SetHeader(
            CMailHeader::Organization,
            EncodeHeaderWord(BlankControls(m_organization), QStringLiteral("Organization: ").size()));
    const QString replyTo = m_replyTo.trimmed();
    // Only a reply address that passes IsPlainMailAddress once trimmed is written; any other
    // leaves the header out.
    if (IsPlainMailAddress(replyTo))
        topPart.SetHeader(CMailHeader::ReplyTo, replyTo);
}

QString CVexaMail::MessageIdDomain(const QString& fromAddress) const
{
    // The EHLO domain is used first, then the sender's domain after its first "@".
    QString domain = m_ehloDomain.trimmed();
    if (domain.isEmpty() && fromAddress.contains(QLatin1Char('@')))
        domain = fromAddress.mid(fromAddress.indexOf(QLatin1Char('@')) + 1);
    return IdDomain(domain);
}

QString CVexaMail::IdDomain(const QString& domain)
{
    QString kept;
    for (const QChar c : domain)
    {
        // Only letters, digits, dots and hyphens stay: "mail ex_ample.org" becomes
        // "mailexample.org". A value with none of them left becomes "localhost".
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
            c == u'-')
            kept += c;
    }
    return kept.isEmpty() ? QStringLiteral("localhost") : kept;
}

QString CVexaMail::MakeBoundarySeed()
{
    // Seeded anew with the second for every message: boundaries only need to differ from the
    // encoded bodies, which can never hold "_----------=_". The seed is the same all through a
    // second, so a worker makes it once a second rather than for each of its messages.
    thread_local BoundarySeed seed;
    // Within the same second, the stored text returns at once.
    const std::time_t now = std::time(nullptr);
    if (now == seed.second)
        return seed.text;
    // The generator is seeded with the second, so two threads within one second make the same
    // seed.
    std::mt19937 generator(static_cast<std::mt19937::result_type>(now));
    std::uniform_int_distribution<int> value(0, 32767);
    const int first = value(generator);
    const int second = value(generator);
    const int third = value(generator);
    // Three draws of 0..32767: the third in decimal, the second in upper-case hex padded to three
    // digits (10 becomes "00A"), then the first in decimal.
    seed = {now, QStringLiteral("_Part_%1%2%3")
                     .arg(third)
                     .arg(QString::number(second, 16).toUpper().rightJustified(3, QLatin1Char('0')))
                     .arg(first)};
    return seed.text;
}

QString CVexaMail::MakeBoundary(int level, const QString& seed)
{
    // The level takes three digits, so level 2 with seed S gives "_----------=_002_S"; boundaries
    // of different levels in one message differ.
    return QStringLiteral("_----------=_%1_%2").arg(level, 3, 10, QLatin1Char('0')).arg(seed);
}

QString CVexaMail::MakeBoundaryLine(int level, const QString& seed)
{
    return QStringLiteral("--") + MakeBoundary(level, seed);
}

QString CVexaMail::MakeBoundaryEndLine(int level, const QString& seed)
{
    return MakeBoundaryLine(level, seed) + QStringLiteral("--");
}

QString CVexaMail::FormatDate(std::time_t moment)
{
    static const std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    // Always UTC, so the zone is written as +0000.
    gmtime_r(&moment, &utc);
    char text[64];
    // at() checks the weekday and month indexes that gmtime_r filled.
    std::snprintf(text, sizeof(text), "%s, %d %s %04d %02d:%02d:%02d +0000", days.at(utc.tm_wday),
                  utc.tm_mday, months.at(utc.tm_mon), utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return QString::fromLatin1(text);
}

QString CVexaMail::EncodeQP(const QString& text, int maximum, const QString& prefix, const QString& suffix,
                            const QString& lineBreak, bool ansi)
{
    // Empty text gives an empty result, without the prefix or the suffix.
    if (text.isEmpty())
        return {};
    QByteArray output = prefix.toLatin1();
    QuotedPrintable::AppendLine(output, text, ansi, maximum, lineBreak.toLatin1());
    return QString::fromLatin1(output) + suffix;
}

QString CVexaMail::EncodeQPLine(const QString& line, bool ansi)
{
    // Lines of at most 70 characters, each soft break written as "=" and CR LF.
    return EncodeQP(line, 70, QString(), QString(), QStringLiteral("=\r\n"), ansi);
}

QString CVexaMail::EncodeQPBody(const QString& text, bool ansi)
{
    QByteArray encoded;
    QuotedPrintable::AppendBody(encoded, text, ansi);
    return QString::fromLatin1(encoded);
}

QString CVexaMail::EncodeHeaderWord(const QString& value, qsizetype used)
{
    // Short printable ASCII stays as it is; anything else, or ASCII of 70 characters or more,
    // becomes encoded words.
    if (value.isEmpty() || (IsPrintableAscii(value) && value.size() < 70))
        return value;
    // ISO-8859-1 is used when every character fits it, otherwise UTF-8. The first word ends within
    // what is left of the header's line after used characters, and never exceeds 75.
    return EncodeWords(value, IsLatin1Text(value), std::min(MaxWordLength, MaxEncodedLine - used));
}

void CVexaMail::AddInlinePart(const QString& sourceAddress, const QString& name, const QString& contentId,
                              const QString& folder, const QString& contentType)
{
    // The file lies in the given folder or in the system's temporary folder, under a unique name
    // made from the six X's, and it is removed when this call ends.
    QTemporaryFile file(
        QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(QStringLiteral("_vx_XXXXXX")));
    // Opened only to create the file under its unique name, then closed, so that DownloadToFile
    // can open it by its path.
    if (!file.open())
        throw CMailError(CMailError::PartNotAdded, 0);
    file.close();
    DownloadToFile(sourceAddress, file.fileName());
    QFile downloaded(file.fileName());
    if (!downloaded.open(QIODevice::ReadOnly))
        throw CMailError(CMailError::PartNotAdded, 0);
    // An address that DownloadToFile skipped leaves the file empty; the size check then throws
    // PartNotAdded, as does a short read.
    const qint64 size = downloaded.size();
    const QByteArray bytes = size > 0 ? downloaded.readAll() : QByteArray();
    if (size <= 0 || bytes.size() != size)
        throw CMailError(CMailError::PartNotAdded, 0);
    // The name's extension comes from the address, not from the type detected.
    const QString extension = ExtensionOf(sourceAddress);
    AppendBase64Part(CMailPart::Base64Inline, name + extension, bytes,
                     contentType.isEmpty() ? InlineContentType(bytes, extension) : contentType, contentId);
}

void CVexaMail::AddInlinePicture(const QByteArray& bytes, const ndb::PictureFormat& format,
                                 const QString& name, const QString& contentId)
{
    // The name takes the format's extension, and the part takes its MIME type.
    AppendBase64Part(CMailPart::Base64Inline, name + u'.' + format.extension, bytes, format.mimeType,
                     contentId);
}

void CVexaMail::AddAttachment(const QString& fileName, const QByteArray& bytes, const QString& contentType,
                              const QString& contentId)
{
    AppendBase64Part(CMailPart::Base64Attachment, fileName, bytes, contentType, contentId);
}

void CVexaMail::AppendBase64Part(int kind, const QString& fileName, const QByteArray& bytes,
                                 const QString& givenType, const QString& contentId)
{
    auto part = std::make_unique<CMailPart>(kind);
    // A record without a type (or with a blank one) goes as plain bytes: an empty type would
    // leave the header without its value.
    const QString contentType =
        givenType.trimmed().isEmpty() ? QStringLiteral("application/octet-stream") : givenType.trimmed();
    QString body;
    // Text is converted to CR LF line breaks before encoding; other types go byte for byte.
    EncodeBase64(IsTextType(contentType) ? CanonicalLineBreaks(bytes) : bytes, body);
    part->SetBody(body);
    const QString name = BlankControls(fileName);
    // The charset parameter is decided on the original bytes. The name parameter follows the rules
    // of NameParameters and may fold across lines.
    part->SetHeader(CMailHeader::ContentType, ParameterizedValue(CMailHeader::ContentType, contentType)
                                                  .Add(CharsetParameter(contentType, bytes))
                                                  .Add(NameParameters(QStringLiteral("name"), name))
                                                  .Text());
    part->SetHeader(CMailHeader::ContentDescription,
                    EncodeHeaderWord(name, QStringLiteral("Content-Description: ").size()));
    // A location is a URI, whose characters outside its own set are escaped.
    part->SetHeader(CMailHeader::ContentLocation, QString::fromLatin1(name.toUtf8().toPercentEncoding()));
    if (!contentId.isEmpty())
        part->SetHeader(CMailHeader::ContentId, QLatin1Char('<') + contentId + QLatin1Char('>'));
    // Only attachments get a disposition header here; WritePart writes "inline" for inline parts.
    if (kind == CMailPart::Base64Attachment)
        part->SetHeader(CMailHeader::ContentDisposition,
                        ParameterizedValue(CMailHeader::ContentDisposition, QStringLiteral("attachment"))
                            .Add(NameParameters(QStringLiteral("filename"), name))
                            .Text());
    // The written form is made once and pushed before the part, at the same index; WriteParts
    // reads both lists by that index.
    m_writtenParts.push_back(WrittenForm(*part));
    m_parts.push_back(std::move(part));
}

void CVexaMail::DownloadToFile(const QString& sourceAddress, const QString& filePath)
{
    // The wait cursor shows for the whole download, until this call returns.
    const WaitCursor waitCursor;
    QFile file(filePath);
    // The file is truncated first, so on every early return it is left empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw CMailError(CMailError::TemporaryFileNotCreated, 0);
    const QUrl url(sourceAddress.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An invalid address, an address without a host, or a scheme other than http or https
    // downloads nothing and returns without an error.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    CInternetSession session(QStringLiteral("Kelvora"));
    // The session is limited in both body size and total time.
    session.SetMaxBodySize(MaxDownloadBytes);
    session.SetTotalTimeout(DownloadTimeBudgetMs);
    const std::unique_ptr<CHttpFile> request = CHttpFile::Open(session, "GET", url.toEncoded(), true);
    // An error page is not the picture that was asked for.
    if (!request || !request->SendRequest(QByteArray()) || request->GetStatusCode() / 100 != 2)
        throw CMailError(CMailError::DownloadFailed, 0);
    char block[4096];
    // Read returns 0 at the end of the body, which ends the loop; a short write throws.
    while (const qint64 count = request->Read(block, sizeof(block)))
    {
        if (file.write(block, count) != count)
            throw CMailError(CMailError::DownloadFailed, 0);
    }
    if (!file.flush())
        throw CMailError(CMailError::DownloadFailed, 0);
}

CMailPart CVexaMail::BuildTopPart(const QString& fromAddress, const QString& fromName,
                                  const QString& toAddress, const QString& subject, int importance,
                                  const QString& seed) const
{
    CMailPart topPart(CMailPart::SevenBit);
    AddMessageHeaders(topPart, fromAddress, fromName, toAddress, subject, importance);
    // With attachments the top is multipart/mixed at level 1; without them, it is
    // multipart/related at level 1.
    topPart.SetHeader(CMailHeader::ContentType,
                      HasPartsOf(CMailPart::Base64Attachment)
                          ? ParameterizedValue(CMailHeader::ContentType, QStringLiteral("multipart/mixed"))
                                .Add(QuotedParameter(QStringLiteral("boundary"), MakeBoundary(1, seed)))
                                .Text()
                          : RelatedType(1, seed));
    topPart.SetHeader(CMailHeader::MimeVersion, QStringLiteral("1.0"));
    // The preamble is shown only by readers that do not understand MIME.
    topPart.SetBody(QStringLiteral("This is a multi-part message in MIME format."));
    return topPart;
}

void CVexaMail::WriteMessage(CMailOutput& output, const CMailPart& topPart, const QString& seed) const
{
    WritePart(output, topPart);
    // The blank line that ends the top part before its first boundary.
    output.Write(QStringLiteral("\r\n"));
    // Without attachments: related at level 1, holding alternative at level 2.
    if (!HasPartsOf(CMailPart::Base64Attachment))
    {
        WriteRelatedBody(output, 1, seed);
        return;
    }
    // Attachments sit beside the content in multipart/mixed: inside multipart/related they
    // would be resources of the HTML.
    WriteLine(output, MakeBoundaryLine(1, seed));
    // With inline parts: mixed at 1, related at 2, alternative at 3. With none: mixed at 1,
    // alternative at 2.
    if (HasPartsOf(CMailPart::Base64Inline))
    {
        WritePart(output, ContainerPart(RelatedType(2, seed)));
        WriteRelatedBody(output, 2, seed);
    }
    else
    {
        WritePart(output, ContainerPart(AlternativeType(2, seed)));
        WriteAlternativeBody(output, 2, seed);
    }
    // The attachments follow the content as parts of the mixed level.
    WriteParts(output, CMailPart::Base64Attachment, 1, seed);
    WriteLine(output, MakeBoundaryEndLine(1, seed));
}

bool CVexaMail::HasPartsOf(int kind) const
{
    // True when at least one part is of the given kind; false with no parts.
    return std::any_of(m_parts.begin(), m_parts.end(),
                       [kind](const std::unique_ptr<CMailPart>& part) { return part->GetKind() == kind; });
}

QString CVexaMail::RelatedType(int level, const QString& seed)
{
    // The type parameter names the root part's type, the multipart/alternative that
    // WriteRelatedBody writes first.
    return ParameterizedValue(CMailHeader::ContentType, QStringLiteral("multipart/related"))
        .Add(QuotedParameter(QStringLiteral("type"), QStringLiteral("multipart/alternative")))
        .Add(QuotedParameter(QStringLiteral("boundary"), MakeBoundary(level, seed)))
        .Text();
}

QString CVexaMail::AlternativeType(int level, const QString& seed)
{
    return ParameterizedValue(CMailHeader::ContentType, QStringLiteral("multipart/alternative"))
        .Add(QuotedParameter(QStringLiteral("boundary"), MakeBoundary(level, seed)))
        .Text();
}

CMailPart CVexaMail::ContainerPart(const QString& contentType)
{
    // A part with only a Content-Type header. As SevenBit, WritePart adds its transfer encoding
    // and its empty body.
    CMailPart container(CMailPart::SevenBit);
    container.SetHeader(CMailHeader::ContentType, contentType);
    return container;
}

void CVexaMail::WriteRelatedBody(CMailOutput& output, int level, const QString& seed) const
{
    // The first part of the related body is the alternative container one level down, and the
    // inline parts of this level follow it.
    WriteLine(output, MakeBoundaryLine(level, seed));
    WritePart(output, ContainerPart(AlternativeType(level + 1, seed)));
    WriteAlternativeBody(output, level + 1, seed);
    WriteParts(output, CMailPart::Base64Inline, level, seed);
    WriteLine(output, MakeBoundaryEndLine(level, seed));
}

void CVexaMail::WriteAlternativeBody(CMailOutput& output, int level, const QString& seed) const
{
    WriteLine(output, MakeBoundaryLine(level, seed));
    // The plain text part is first: readers show the last alternative they can display, so HTML is
    // preferred.
    output.WriteSharedWithoutDotLines(WrittenPlainText());
    WriteLine(output, MakeBoundaryLine(level, seed));

    // Escaped to ASCII, the HTML's UTF-8 bytes are its ISO-8859-1 bytes.
    output.WriteBytes("Content-Type: text/html; charset=\"iso-8859-1\"\r\n"
                      "Content-Transfer-Encoding: Quoted-Printable\r\n\r\n");
    if (!m_htmlBodyEncoded)
    {
        // Rebuilt on every message unless a caller filled it through EncodedHtmlBodyToFill; the
        // member is written from a const method.
        m_htmlPartBody.resize(0);
        QuotedPrintable::AppendHtmlBody(m_htmlPartBody, m_htmlBody);
    }
    // The same bytes are handed on for every recipient without a copy.
    output.WriteSharedWithoutDotLines(m_htmlPartBody);
    output.WriteBytes("\r\n");
    WriteLine(output, MakeBoundaryEndLine(level, seed));
}

QByteArray& CVexaMail::EncodedHtmlBodyToFill()
{
    // From now on the caller's bytes are used as they stand, and WriteAlternativeBody no longer
    // encodes m_htmlBody.
    m_htmlBodyEncoded = true;
    m_htmlPartBody.resize(0);
    return m_htmlPartBody;
}

void CVexaMail::SetPlainTextBody(const QString& text)
{
    m_plainTextBody = text;
    // The written bytes are cached together with the text they came from, and made again only when
    // the text changes.
    if (m_writtenPlainText.bytes.isEmpty() || m_writtenPlainText.text != text)
        m_writtenPlainText = {text, WrittenPlainText(text)};
}

QByteArray CVexaMail::WrittenPlainText() const
{
    // The cache is used only while it belongs to the current body; otherwise the bytes are made
    // afresh without being stored.
    if (!m_writtenPlainText.bytes.isEmpty() && m_writtenPlainText.text == m_plainTextBody)
        return m_writtenPlainText.bytes;
    return WrittenPlainText(m_plainTextBody);
}

QByteArray CVexaMail::WrittenPlainText(const QString& text)
{
    const bool latin1 = IsLatin1Text(text);
    // ISO-8859-1 text is encoded byte for byte and labelled as such; anything else goes as UTF-8.
    CMailPart plainText(latin1 ? CMailPart::QuotedPrintableAnsi : CMailPart::QuotedPrintableUtf8);
    plainText.SetHeader(CMailHeader::ContentType, latin1
                                                      ? QStringLiteral("text/plain; charset=\"iso-8859-1\"")
                                                      : QStringLiteral("text/plain; charset=\"utf-8\""));
    plainText.SetBody(text);
    return WrittenForm(plainText);
}

QByteArray CVexaMail::WrittenForm(const CMailPart& part)
{
    // The part is written into memory; AppendBase64Part and the plain text cache keep these bytes.
    CMailBytesOutput output;
    WritePart(output, part);
    return output.Bytes();
}

void CVexaMail::WriteParts(CMailOutput& output, int kind, int level, const QString& seed) const
{
    // The parts of the given kind, each after a boundary of the given level, in the order they
    // were added.
    for (size_t i = 0; i < m_parts.size(); ++i)
    {
        if (m_parts[i]->GetKind() != kind)
            continue;
        WriteLine(output, MakeBoundaryLine(level, seed));
        output.WriteSharedWithoutDotLines(m_writtenParts[i]);
    }
}

void CVexaMail::WritePart(CMailOutput& output, const CMailPart& part)
{
    for (int i = 0; i < part.GetHeaderCount(); ++i)
    {
        const CMailHeader& header = part.GetHeaderAt(i);
        // Each header value passes SafeHeaderValue, so only real folds survive as line breaks.
        output.Write(header.GetName() + QStringLiteral(": ") + SafeHeaderValue(header.GetValue()) +
                     QStringLiteral("\r\n"));
    }
    switch (part.GetKind())
    {
    case CMailPart::QuotedPrintableUtf8:
    case CMailPart::QuotedPrintableAnsi:
    {
        // The header and the blank line before the body go into the same array as the body, so
        // they are handed on in one write.
        QByteArray body = "Content-Transfer-Encoding: Quoted-Printable\r\n\r\n";
        QuotedPrintable::AppendBody(body, part.GetBody(), part.GetKind() == CMailPart::QuotedPrintableAnsi);
        body += "\r\n";
        output.WriteShared(body);
        break;
    }
    case CMailPart::Base64Inline:
    case CMailPart::Base64Attachment:
    {
        // RFC 2045 lines of 76 characters, handed on in blocks rather than line by line: one
        // write per line would cost a system call each.
        constexpr qsizetype LineLength = 76;
        constexpr qsizetype LinesPerBlock = 256;
        // The Content-Disposition header of an attachment is among its own headers already; this
        // adds the one for inline parts.
        if (part.GetKind() == CMailPart::Base64Inline)
            output.Write(QStringLiteral("Content-Disposition: inline\r\n"));
        output.Write(QStringLiteral("Content-Transfer-Encoding: Base64\r\n\r\n"));
        const QString& body = part.GetBody();
        QString block;
        for (qsizetype start = 0; start < body.size(); start += LineLength)
        {
            block += QStringView(body).mid(start, LineLength);
            block += QStringLiteral("\r\n");
            // A block is written once it holds 256 lines of 78 characters each (76 and CR LF),
            // which is 19968 characters.
            if (block.size() >= LinesPerBlock * (LineLength + 2))
            {
                output.Write(block);
                block.clear();
            }
        }
        // The last block may be short, and an empty body writes none.
        if (!block.isEmpty())
            output.Write(block);
        break;
    }
    default:
        // SevenBit parts, such as the top part and the containers, write their body as it is.
        output.Write(QStringLiteral("Content-Transfer-Encoding: 7bit\r\n\r\n"));
        output.Write(part.GetBody());
        output.Write(QStringLiteral("\r\n"));
        break;
    }
}

namespace
{
// The mechanisms an EHLO reply advertises on its "AUTH " lines.
struct AuthMechanisms
{
    bool ntlm{false};
    bool plain{false};
    bool login{false};
};

AuthMechanisms ScanCapabilities(const std::vector<QString>& lines)
{
    AuthMechanisms mechanisms;
    for (const QString& line : lines)
    {
        // Lines are lower-cased and trimmed, and only those that hold "auth " are looked at.
        // "250-AUTH LOGIN PLAIN" sets both plain and login; the names are found as substrings.
        const QString capability = line.toLower().trimmed();
        if (!capability.contains(QLatin1String("auth ")))
            continue;
        mechanisms.ntlm = mechanisms.ntlm || capability.contains(QLatin1String("ntlm"));
        mechanisms.plain = mechanisms.plain || capability.contains(QLatin1String("plain"));
        mechanisms.login = mechanisms.login || capability.contains(QLatin1String("login"));
    }
    return mechanisms;
}

int LastReplyNumber(const std::vector<QString>& lines)
{
    // A reply without lines counts as 0, which no check here accepts.
    return lines.empty() ? 0 : ReplyNumber(lines.back());
}

QString Base64Of(const QByteArray& bytes)
{
    QString text;
    EncodeBase64(bytes, text);
    return text;
}

// "DOMAIN\account" names a domain only with something before the backslash and at least two
// characters after it.
void SplitNtlmUser(const QString& userName, QString* domain, QString* account)
{
    // "AB\cd" gives domain "AB" and account "cd". "\name" (nothing before) and "AB\c" (one
    // character after) give no domain, and the whole name is the account.
    const qsizetype backslash = userName.indexOf(u'\\');
    if (backslash >= 1 && userName.size() - backslash - 1 >= 2)
    {
        *domain = userName.left(backslash);
        *account = userName.mid(backslash + 1);
        return;
    }
    domain->clear();
    *account = userName;
}

// Connects the socket to the server; socket failures are thrown.
void Connect(CMailSocket& socket, const QString& server, int port)
{
    // May throw CBlockingSocketException, which the callers catch.
    socket.Create(SOCK_STREAM);
    socket.Connect(CBlockingSocket::GetHostByName(server, static_cast<unsigned short>(port)));
    // Every write is a whole command or a large piece of the message; held back for the
    // acknowledgement of the previous one, the end-of-data line would wait out the peer's
    // delayed acknowledgement on every message.
    const int noDelay = 1;
    // Set after the connection stands; the result is not checked.
    setsockopt(socket.GetHandle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
}

void CloseQuietly(CMailSocket& socket)
{
    // Errors of a close in a failure path are dropped, so that the first error is the one thrown.
    try
    {
        socket.Close();
    }
    catch (CBlockingSocketException* error)
    {
        // Socket exceptions are thrown as pointers, so whoever catches one deletes it.
        delete error;
    }
}
} // namespace

void CVexaMail::Send(const QString& fromAddress, const QString& fromName, const QString& toAddress,
                     const QString& subject, int importance)
{
    // An address goes into a command as it stands, so one that could end the command or start
    // another never reaches the server.
    if (!IsPlainMailAddress(fromAddress))
        throw CMailError(CMailError::SenderRefused, 0);
    if (!IsPlainMailAddress(toAddress))
        throw CMailError(CMailError::RecipientRefused, 0);
    CMailSocket socket;
    using Stage = Reason::Stage;
    // stage records how far the dialogue got; the catch blocks use it to decide what a failure
    // means.
    Stage stage = Stage::Connecting;
    try
    {
        Reach(stage);
        Connect(socket, m_server, m_port);
        stage = Stage::Greeting;
        Reach(stage);
        // The seed and the top part are built after the connection stands and before the greeting
        // is read.
        const QString seed = MakeBoundarySeed();
        const CMailPart topPart = BuildTopPart(fromAddress, fromName, toAddress, subject, importance, seed);
        // Advances stage to Command after the greeting; throws CMailError on any refused step.
        StartDialogue(socket, fromAddress, toAddress, &stage);
        stage = Stage::Message;
        Reach(stage);
        CSmtpDataOutput output(socket);
        WriteMessage(output, topPart, seed);
        // Everything held back goes out before the end-of-data line; without Flush, the final
        // end-of-data line could come before held-back content.
        output.Flush();
        // Without the end-of-data line the server drops what it has of the message.
        Reach(Stage::EndOfMessage);
        // The stage is set to EndOfMessage only after this line has been sent. A failure while
        // sending it still counts as Message, so the message is not taken to have gone over.
        socket.SendString(QStringLiteral("\r\n.\r\n"), CMailSocket::DataWriteSeconds());
        stage = Stage::EndOfMessage;
        // Reads the reply to the message, then sends QUIT.
        EndDialogue(socket);
        socket.Close();
    }
    catch (CBlockingSocketException* error)
    {
        // The reason records the stage the failure came in.
        CMailError failure(CMailError::SocketFailure, 0, FailureReason::OfSocket(*error, stage));
        delete error;
        CloseQuietly(socket);
        // A server is reached once it greeted; a connection that broke or stayed silent before
        // is no attempt.
        if (stage != Stage::Connecting && stage != Stage::Greeting)
            failure.SetReachedServer();
        // Once the end-of-data line has gone, a broken or silent connection leaves the message
        // with the server, for all anybody knows.
        if (stage == Stage::EndOfMessage)
            failure.SetWentOverUnanswered();
        throw failure;
    }
    catch (CMailError& error)
    {
        // A server that refused a step hears QUIT, so it ends the session instead of seeing a
        // dropped connection.
        socket.Quit();
        CloseQuietly(socket);
        // Every CMailError caught here comes after the connection stood and the server answered.
        error.SetReachedServer();
        throw;
    }
    catch (...)
    {
        CloseQuietly(socket);
        throw;
    }
}

int CVexaMail::Authenticate(CMailSocket& socket, const std::vector<QString>& ehloReply,
                            const QString& userName, const QString& password)
{
    const AuthMechanisms advertised = ScanCapabilities(ehloReply);
    // NTLM is tried first, then PLAIN, then LOGIN; those the server did not advertise are skipped.
    const std::pair<bool, int (CVexaMail::*)(CMailSocket&, const QString&, const QString&)> mechanisms[] = {
        {advertised.ntlm, &CVexaMail::AuthNtlm},
        {advertised.plain, &CVexaMail::AuthPlain},
        {advertised.login, &CVexaMail::AuthLogin}};
    int reply = 0;
    for (const auto& [offered, attempt] : mechanisms)
    {
        if (!offered)
            continue;
        reply = (this->*attempt)(socket, userName, password);
        // 235 is success, and it ends the trials. Otherwise the next mechanism is tried, and the
        // last reply is returned; the result is 0 when none was advertised.
        if (reply == 235)
            return reply;
    }
    return reply;
}

void CVexaMail::StartDialogue(CMailSocket& socket, const QString& fromAddress, const QString& toAddress,
                              Reason::Stage* stage)
{
    std::vector<QString> greeting;
    // The server speaks first; anything but 220 ends the dialogue with GreetingRefused.
    socket.ReadReply(greeting);
    if (LastReplyNumber(greeting) != 220)
        throw CMailError(CMailError::GreetingRefused, LastReplyNumber(greeting), socket.GetLastReply());
    // stage may be null, and then only Reach is told.
    if (stage)
        *stage = Reason::Stage::Command;
    Reach(Reason::Stage::Command);

    // Without an EHLO domain, the sender's domain is used, as for the message identifier.
    QString domain = m_ehloDomain;
    if (domain.isEmpty() && fromAddress.contains(u'@'))
        domain = fromAddress.mid(fromAddress.indexOf(u'@') + 1);
    socket.SendString(QStringLiteral("EHLO %1\r\n").arg(domain), CMailSocket::SendSeconds);
    std::vector<QString> ehloReply;
    socket.ReadReply(ehloReply);
    if (LastReplyNumber(ehloReply) != 250)
        throw CMailError(CMailError::EhloRefused, LastReplyNumber(ehloReply), socket.GetLastReply());

    // Authentication happens only with a user name, and then only 235 lets the dialogue go on.
    if (!m_userName.isEmpty())
    {
        const int authReply = Authenticate(socket, ehloReply, m_userName, m_password);
        if (authReply != 235)
            throw CMailError(CMailError::AuthenticationFailed, authReply, socket.GetLastReply());
    }

    // Both addresses passed IsPlainMailAddress in Send before reaching these commands.
    int reply = socket.SendCommand(QStringLiteral("MAIL FROM:<%1>\r\n").arg(fromAddress));
    if (reply != 250)
        throw CMailError(CMailError::SenderRefused, reply, socket.GetLastReply());
    reply = socket.SendCommand(QStringLiteral("RCPT TO:<%1>\r\n").arg(toAddress));
    if (reply != 250)
        throw CMailError(CMailError::RecipientRefused, reply, socket.GetLastReply());
    reply = socket.SendCommand(QStringLiteral("DATA\r\n"));
    // 354 invites the message's data; any other reply ends the dialogue.
    if (reply != 354)
        throw CMailError(CMailError::DataRefused, reply, socket.GetLastReply());
}

void CVexaMail::EndDialogue(CMailSocket& socket)
{
    // The reply to the message may take longer than a command's.
    socket.AwaitSlowReply();
    std::vector<QString> lines;
    socket.ReadReply(lines);
    const int reply = LastReplyNumber(lines);
    // A line without a reply code says nothing about the message, which the server has in full:
    // it may have arrived, as when the server had closed instead.
    if (reply < 200 || reply > 599)
    {
        CMailError failure(CMailError::EndOfDataRefused, 0,
                           Reason{.kind = Reason::Kind::NotAReply, .text = socket.GetLastReply()});
        failure.SetWentOverUnanswered();
        throw failure;
    }
    // The reply travels with the error, so that a temporary refusal of the message itself
    // defers the recipient like one at RCPT does.
    if (reply != 250)
        throw CMailError(CMailError::EndOfDataRefused, reply, socket.GetLastReply());
    // The server accepted the message; QUIT ends the session.
    socket.Quit();
}

int CVexaMail::AuthNtlm(CMailSocket& socket, const QString& userName, const QString& password)
{
    QString domain;
    QString account;
    SplitNtlmUser(userName, &domain, &account);
    CNtlmHelper ntlm;
    // A helper that cannot start or make the first token returns 0, which Authenticate treats as a
    // failure and moves on.
    if (!ntlm.Init(domain, account, password) || !ntlm.MakeToken())
        return 0;
    socket.SendString(QStringLiteral("AUTH NTLM %1\r\n").arg(Base64Of(ntlm.GetToken())),
                      CMailSocket::SendSeconds);
    const QString line = socket.ReadLine();
    const qsizetype blank = line.indexOf(u' ');
    // The server's challenge follows the first blank of a 334 line; any other reply number is
    // returned as it is.
    if (ReplyNumber(line) != 334 || blank < 0)
        return ReplyNumber(line);
    if (!ntlm.MakeToken(CNtlmHelper::DecodeChallenge(line.mid(blank + 1).trimmed())))
        return 0;
    // The answer to the challenge; the reply to it is the result.
    return socket.SendCommand(Base64Of(ntlm.GetToken()) + QStringLiteral("\r\n"));
}

int CVexaMail::AuthPlain(CMailSocket& socket, const QString& userName, const QString& password)
{
    const int reply = socket.SendCommand(QStringLiteral("AUTH PLAIN\r\n"));
    if (reply != 334)
        return reply;
    // PLAIN carries an empty authorization identity, then the user name and the password, each
    // after a NUL, in the program's code page.
    const QByteArray credentials =
        '\0' + AnsiCodePage::FromText(userName) + '\0' + AnsiCodePage::FromText(password);
    return socket.SendCommand(Base64Of(credentials) + QStringLiteral("\r\n"));
}

int CVexaMail::AuthLogin(CMailSocket& socket, const QString& userName, const QString& password)
{
    int reply = socket.SendCommand(QStringLiteral("AUTH LOGIN\r\n"));
    // LOGIN asks for the user name, then the password, each after a 334; the first reply that is
    // not 334 is returned.
    if (reply == 334)
        reply = socket.SendCommand(Base64Of(AnsiCodePage::FromText(userName)) + QStringLiteral("\r\n"));
    if (reply == 334)
        reply = socket.SendCommand(Base64Of(AnsiCodePage::FromText(password)) + QStringLiteral("\r\n"));
    return reply;
}

int CVexaMail::TestServer(const QString& userName, const QString& password, bool recipientStep,
                          const std::function<void(const QString&)>& heard, CConnectionCut* cut,
                          Reason* failure)
{
    CMailSocket socket;
    // 0 all steps passed; 1 no connection, no greeting or a refused EHLO; 2 authentication failed;
    // 3 MAIL or RCPT refused.
    int result = 0;
    Reason reason;
    Reason::Stage stage = Reason::Stage::Connecting;
    try
    {
        Connect(socket, m_server, m_port);
        stage = Reason::Stage::Greeting;
        // The cut gets the socket's handle from here on, until Detach below.
        if (cut)
            cut->Attach(socket.GetHandle());
        // heard is called with an empty string once connected, then with the greeting's text.
        if (heard)
            heard(QString());
        std::vector<QString> greeting;
        socket.ReadReply(greeting);
        stage = Reason::Stage::Command;
        if (heard)
            heard(socket.GetLastReply());
        std::vector<QString> ehloReply;
        // EHLO is sent only after a 220 greeting. Otherwise ehloReply stays empty, and the result
        // is 1 with the greeting's reply number.
        if (LastReplyNumber(greeting) == 220)
        {
            // Unlike StartDialogue, the EHLO here carries m_ehloDomain as it stands, with no
            // fallback to a sender's domain.
            socket.SendString(QStringLiteral("EHLO %1\r\n").arg(m_ehloDomain), CMailSocket::SendSeconds);
            socket.ReadReply(ehloReply);
        }
        if (LastReplyNumber(ehloReply) != 250)
        {
            result = 1;
            // The reason is filled only for result 1; a refused authentication, MAIL or RCPT
            // leaves it at its default.
            reason = {.kind = Reason::Kind::ServerReply,
                      .reply = LastReplyNumber(ehloReply.empty() ? greeting : ehloReply),
                      .text = socket.GetLastReply()};
        }
        else if (!userName.isEmpty() && Authenticate(socket, ehloReply, userName, password) != 235)
            result = 2;
        else if (socket.SendCommand(QStringLiteral("MAIL FROM:<%1>\r\n").arg(QLatin1String(TestSender))) !=
                 250)
            result = 3;
        else if (recipientStep &&
                 socket.SendCommand(QStringLiteral("RCPT TO:<%1>\r\n").arg(QLatin1String(TestRecipient))) !=
                     250)
            result = 3;
        // QUIT is sent on every path that did not throw, whatever the result.
        socket.Quit();
    }
    catch (CBlockingSocketException* error)
    {
        reason = FailureReason::OfSocket(*error, stage);
        delete error;
        // A socket failure at any stage counts as result 1, with the stage in the reason.
        result = 1;
    }
    // Detached before the close, so the cut no longer holds the socket's handle when it closes.
    if (cut)
        cut->Detach();
    CloseQuietly(socket);
    // failure may be null, and then the reason is not returned.
    if (failure)
        *failure = reason;
    return result;
}
