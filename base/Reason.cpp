/*
 * Converts a Reason to and from one stored string. Reasons of kind None and Text are stored as
 * their bare text. Every other kind is stored as the prefix and the kind's name, followed by its
 * non-default values. FromStored reverses this. Any string it cannot fully read, whether it lacks
 * the prefix, names an unknown kind or holds a bad pair, comes back whole as a Text reason. The
 * two tables map each enum value to its name in both directions.
 */
#include "base/Reason.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <utility>

namespace
{
// The stored form is "kvreason:" and the kind's name, then its values as percent-encoded
// "name=value" pairs after "?", joined by "&". Names, not numbers, so that a file written by
// another version still reads.
const QString StoredPrefix = QStringLiteral("kvreason:");

using Kind = Reason::Kind;
using Stage = Reason::Stage;

// None and Text have no names here. ToStored never looks them up, and a prefixed string cannot
// read back as either of them.
const std::pair<Kind, const char*> KindNames[] = {
    {Kind::ServerReply, "server-reply"},
    {Kind::ServerRefused, "server-refused"},
    {Kind::AddressNotSendable, "address-not-sendable"},
    {Kind::SenderNotSendable, "sender-not-sendable"},
    {Kind::LoginRefused, "login-refused"},
    {Kind::ConnectionFailed, "connection-failed"},
    {Kind::ConnectionRefused, "connection-refused"},
    {Kind::Unreachable, "unreachable"},
    {Kind::Silent, "silent"},
    {Kind::Closed, "closed"},
    {Kind::NotAReply, "not-a-reply"},
    {Kind::AnswerTooLong, "answer-too-long"},
    {Kind::NameNotFound, "name-not-found"},
    {Kind::NameLookUpFailed, "name-look-up-failed"},
    {Kind::NameServerSilent, "name-server-silent"},
    {Kind::NameServerRefused, "name-server-refused"},
    {Kind::DomainNotFound, "domain-not-found"},
    {Kind::NoMailServer, "no-mail-server"},
    {Kind::IPv6Only, "ipv6-only"},
    {Kind::FtpNameNotFound, "ftp-name-not-found"},
    {Kind::FtpRefused, "ftp-refused"},
    {Kind::FtpUnreachable, "ftp-unreachable"},
    {Kind::FtpTimedOut, "ftp-timed-out"},
    {Kind::FtpClosed, "ftp-closed"},
    {Kind::FtpReply, "ftp-reply"},
    {Kind::FtpFailed, "ftp-failed"},
    {Kind::Stopped, "stopped"},
    {Kind::JournalNotWritten, "journal-not-written"},
    {Kind::SetAside, "set-aside"},
};

// ToStored never writes Command, so a stored form without a stage leaves the stage a default
// Reason holds.
const std::pair<Stage, const char*> StageNames[] = {
    {Stage::Connecting, "connecting"}, {Stage::Greeting, "greeting"},           {Stage::Command, "command"},
    {Stage::Message, "message"},       {Stage::EndOfMessage, "end-of-message"},
};

template <typename Value, size_t Count>
const char* NameOf(const std::pair<Value, const char*> (&names)[Count], Value value)
{
    // A linear search that compares each pair's first member with the value.
    const auto found = std::ranges::find(names, value, &std::pair<Value, const char*>::first);
    return found == std::end(names) ? nullptr : found->second;
}

template <typename Value, size_t Count>
bool ValueOf(const std::pair<Value, const char*> (&names)[Count], const QString& name, Value& value)
{
    // The name must match exactly, including letter case.
    const auto found =
        std::ranges::find_if(names, [&](const auto& pair) { return name == QLatin1String(pair.second); });
    if (found == std::end(names))
        return false;
    value = found->first;
    return true;
}

void AddValue(QStringList& pairs, const char* name, const QString& value)
{
    // Empty values are left out. Percent-encoding escapes '&', '=' and '?', so a value such as
    // "a&b", written as "a%26b", cannot split the pairs.
    if (!value.isEmpty())
        pairs << QLatin1String(name) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Reads one "name=value" pair into the reason; false for a pair no version writes.
bool ReadValue(Reason& reason, const QString& name, const QString& value)
{
    // Starts true so the text fields pass. A number that does not parse, such as "reply=abc",
    // makes FromStored give up and return the whole string as text.
    bool number = true;
    if (name == QLatin1String("reply"))
        reason.reply = value.toInt(&number);
    else if (name == QLatin1String("error"))
        reason.errorNumber = value.toInt(&number);
    else if (name == QLatin1String("waited"))
        reason.waitedMs = value.toLongLong(&number);
    else if (name == QLatin1String("text"))
        reason.text = value;
    else if (name == QLatin1String("host"))
        reason.host = value;
    else if (name == QLatin1String("domain"))
        reason.domain = value;
    else if (name == QLatin1String("stage"))
        return ValueOf(StageNames, value, reason.stage);
    else
        return false;
    return number;
}
} // namespace

QString Reason::ToStored() const
{
    // An empty None reason stores as an empty string, which FromStored turns back into a default
    // Reason.
    if (kind == Kind::None || kind == Kind::Text)
        return text;
    QStringList pairs;
    // Zero numbers are left out, and reading leaves the fields at their defaults.
    if (reply != 0)
        AddValue(pairs, "reply", QString::number(reply));
    AddValue(pairs, "text", text);
    AddValue(pairs, "host", host);
    AddValue(pairs, "domain", domain);
    if (errorNumber != 0)
        AddValue(pairs, "error", QString::number(errorNumber));
    if (waitedMs != 0)
        AddValue(pairs, "waited", QString::number(waitedMs));
    if (stage != Stage::Command)
        AddValue(pairs, "stage", QLatin1String(NameOf(StageNames, stage)));
    // For example, a ServerReply with reply 550 and text "no" is stored as
    // "kvreason:server-reply?reply=550&text=no".
    QString stored = StoredPrefix + QLatin1String(NameOf(KindNames, kind));
    if (!pairs.isEmpty())
        stored += u'?' + pairs.join(u'&');
    return stored;
}

Reason Reason::FromStored(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    const Reason asText{.kind = Kind::Text, .text = stored};
    if (!stored.startsWith(StoredPrefix))
        return asText;
    const QString body = stored.mid(StoredPrefix.size());
    // When there is no '?', question is -1, and left(-1) returns the whole body as the kind's
    // name.
    const qsizetype question = body.indexOf(u'?');
    Reason reason;
    if (!ValueOf(KindNames, body.left(question), reason.kind))
        return asText;
    if (question < 0)
        return reason;
    // A trailing '?' with nothing after it splits into one empty pair, which has no '=', so the
    // string reads as text.
    for (const QString& pair : body.mid(question + 1).split(u'&'))
    {
        const qsizetype equals = pair.indexOf(u'=');
        // Only the value is percent-decoded. Names are compared as written.
        if (equals < 0 ||
            !ReadValue(reason, pair.left(equals), QUrl::fromPercentEncoding(pair.mid(equals + 1).toLatin1())))
            return asText;
    }
    return reason;
}
