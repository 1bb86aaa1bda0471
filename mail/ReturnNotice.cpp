#include "mail/ReturnNotice.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace
{
using Lines = QStringList;

// A notice names a few recipients; past this many, what it says is not read, so that a message of
// a million address lines costs no more than one of a few.
constexpr size_t MaxRecipients = 200;

// The first line from the given one whose trimmed text is one the test takes, or the number of
// lines.
qsizetype FindLine(const Lines& lines, qsizetype from, const std::function<bool(const QString&)>& is)
{
    while (from < lines.size() && !is(lines[from].trimmed()))
        ++from;
    return from;
}

qsizetype FindLineStarting(const Lines& lines, qsizetype from, QLatin1String start)
{
    return FindLine(lines, from, [start](const QString& line) { return line.startsWith(start); });
}

qsizetype FirstTextLine(const Lines& lines)
{
    return FindLine(lines, 0, [](const QString& line) { return !line.isEmpty(); });
}

// What the notice returns of the copy: the lines after its marker.
QString CopyAfter(const Lines& lines, qsizetype marker)
{
    return lines.mid(marker + 1).join(u'\n');
}

// A line that holds an address alone, with or without its angle brackets.
QString AddressAlone(const QString& line)
{
    static const QRegularExpression address(QStringLiteral("^\\s*<?([^\\s<>()@]+@[^\\s<>()]+?)>?\\s*$"));
    return address.match(line).captured(1);
}

// A notice's recipients have given up: without a code in the reply, the failure is permanent.
ReturnedRecipient GivenUp(const QString& address, const QString& original, const QString& reply)
{
    ReturnedRecipient recipient;
    recipient.finalRecipient = address;
    recipient.originalRecipient = original;
    recipient.action = QStringLiteral("failed");
    recipient.diagnostic = reply.simplified();
    recipient.ReadStatus({});
    if (recipient.code == 0)
        recipient.code = 5;
    return recipient;
}

std::optional<ReturnNotice> ReadQmailNotice(const Lines& lines)
{
    const qsizetype first = FirstTextLine(lines);
    if (first == lines.size() ||
        !(lines[first].startsWith(QLatin1String("Hi. This is the qmail-send program")) ||
          lines[first].startsWith(QLatin1String("Sorry, we were unable to deliver your message"))))
        return std::nullopt;
    const qsizetype marker = FindLineStarting(lines, first, QLatin1String("--- Below this line is a copy"));
    if (marker == lines.size())
        return std::nullopt;
    static const QRegularExpression recipientLine(QStringLiteral("^<([^<>\\s]+)>:$"));
    ReturnNotice notice;
    for (qsizetype at = first + 1; at < marker && notice.recipients.size() < MaxRecipients; ++at)
    {
        const QRegularExpressionMatch match = recipientLine.match(lines[at].trimmed());
        if (!match.hasMatch())
            continue;
        QStringList reply;
        for (; at + 1 < marker && !lines[at + 1].trimmed().isEmpty(); ++at)
            reply << lines[at + 1].trimmed();
        static const QRegularExpression remoteHostSaid(QStringLiteral("^Remote host said:\\s*"));
        QString said = reply.join(u' ');
        said.remove(remoteHostSaid);
        notice.recipients.push_back(GivenUp(match.captured(1), {}, said));
    }
    notice.copy = CopyAfter(lines, marker);
    return notice;
}

// One address of Exim's list: its line indented by two blanks, its details by more below it.
ReturnedRecipient EximRecipient(const QString& address, const QStringList& details)
{
    static const QRegularExpression generated(QStringLiteral("^\\(generated from (\\S+)\\)$"));
    QString original;
    QStringList said;
    for (const QString& detail : details)
    {
        if (const QRegularExpressionMatch match = generated.match(detail); match.hasMatch())
            original = match.captured(1);
        // What the remote server said follows the line that introduces it.
        else if (detail.startsWith(QLatin1String("SMTP error from remote mail server")))
            said.clear();
        else
            said << detail;
    }
    return GivenUp(address, original, said.join(u' '));
}

std::optional<ReturnNotice> ReadEximNotice(const Lines& lines, const QString& failedRecipients)
{
    if (failedRecipients.trimmed().isEmpty())
        return std::nullopt;
    const qsizetype marker =
        FindLineStarting(lines, 0, QLatin1String("------ This is a copy of the message"));
    if (marker == lines.size())
        return std::nullopt;
    ReturnNotice notice;
    const qsizetype list =
        FindLine(lines, 0,
                 [](const QString& line)
                 { return line.endsWith(QLatin1String("The following address(es) failed:")); });
    for (qsizetype at = list + 1; at < marker && notice.recipients.size() < MaxRecipients; ++at)
    {
        const QString& line = lines[at];
        if (line.trimmed().isEmpty())
            continue;
        if (!line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1String("   ")))
            break;
        QStringList details;
        for (; at + 1 < marker && lines[at + 1].startsWith(QLatin1String("   ")); ++at)
            details << lines[at + 1].trimmed();
        notice.recipients.push_back(EximRecipient(line.trimmed(), details));
    }
    // Without the list in the text, the field still names every address that failed.
    if (notice.recipients.empty())
    {
        for (const QString& address : failedRecipients.split(u',', Qt::SkipEmptyParts).mid(0, MaxRecipients))
            notice.recipients.push_back(GivenUp(address.trimmed(), {}, {}));
    }
    // A copy cut to its headers or its first part says so in more lines of dashes.
    qsizetype copy = marker;
    while (copy + 1 < lines.size() && lines[copy + 1].startsWith(QLatin1String("------")))
        ++copy;
    notice.copy = CopyAfter(lines, copy);
    return notice;
}

// The reply under an address in Exchange's diagnostic information: "#550 5.1.1 ... ##" or
// "Remote Server returned '550 5.1.10 ...'".
QString ExchangeReply(const QStringList& details)
{
    static const QRegularExpression returned(QStringLiteral("^Remote Server returned '(.*)'$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList said;
    for (QString detail : details)
    {
        if (const QRegularExpressionMatch match = returned.match(detail); match.hasMatch())
            detail = match.captured(1);
        if (detail.startsWith(u'#'))
            detail = detail.mid(1).section(QStringLiteral("##"), 0, 0);
        said << detail.trimmed();
    }
    return said.join(u' ');
}

std::optional<ReturnNotice> ReadExchangeNotice(const Lines& lines)
{
    const qsizetype first = FirstTextLine(lines);
    if (first == lines.size() ||
        lines[first].trimmed() != QLatin1String("Delivery has failed to these recipients or groups:"))
        return std::nullopt;
    const qsizetype marker = FindLine(
        lines, first, [](const QString& line) { return line == QLatin1String("Original message headers:"); });
    if (marker == lines.size())
        return std::nullopt;
    const qsizetype diagnostics =
        FindLine(lines, first,
                 [](const QString& line)
                 { return line == QLatin1String("Diagnostic information for administrators:"); });
    static const QRegularExpression namedAddress(QStringLiteral("\\(([^\\s()]+@[^\\s()]+)\\)\\s*$"));
    ReturnNotice notice;
    const auto known = [&notice](const QString& address)
    {
        for (ReturnedRecipient& recipient : notice.recipients)
        {
            if (recipient.finalRecipient.compare(address, Qt::CaseInsensitive) == 0)
                return &recipient;
        }
        return static_cast<ReturnedRecipient*>(nullptr);
    };
    size_t listed = 0;
    for (qsizetype at = first + 1; at < std::min(diagnostics, marker) && listed < MaxRecipients; ++at)
    {
        QString address = AddressAlone(lines[at]);
        if (address.isEmpty())
            address = namedAddress.match(lines[at]).captured(1);
        if (address.isEmpty())
            continue;
        ++listed;
        if (!known(address))
            notice.recipients.push_back(GivenUp(address, {}, {}));
    }
    size_t replies = 0;
    for (qsizetype at = diagnostics + 1; at < marker && replies < MaxRecipients; ++at)
    {
        const QString address = AddressAlone(lines[at]);
        if (address.isEmpty())
            continue;
        ++replies;
        QStringList details;
        for (; at + 1 < marker && !lines[at + 1].trimmed().isEmpty(); ++at)
            details << lines[at + 1].trimmed();
        const ReturnedRecipient recipient = GivenUp(address, {}, ExchangeReply(details));
        if (ReturnedRecipient* listed = known(address))
            *listed = recipient;
        else
            notice.recipients.push_back(recipient);
    }
    notice.copy = CopyAfter(lines, marker);
    return notice;
}
} // namespace

std::optional<ReturnNotice> ReadReturnNotice(const QString& text, const QString& failedRecipients)
{
    const Lines lines = QString(text).remove(u'\r').split(u'\n');
    if (std::optional<ReturnNotice> notice = ReadQmailNotice(lines))
        return notice;
    if (std::optional<ReturnNotice> notice = ReadEximNotice(lines, failedRecipients))
        return notice;
    return ReadExchangeNotice(lines);
}
