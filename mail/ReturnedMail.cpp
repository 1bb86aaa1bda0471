#include "mail/ReturnedMail.h"

#include "mail/BounceChecker.h"
#include "mail/ReceivedMime.h"

#include <QRegularExpression>

#include <optional>

namespace
{
constexpr const char* TrackingField = "X-KV-Message-Id";

bool IsType(GMimeObject* part, const char* type, const char* subtype)
{
    return g_mime_content_type_is_type(g_mime_object_get_content_type(part), type, subtype);
}

bool IsDeliveryStatus(GMimeObject* part)
{
    return GMIME_IS_PART(part) &&
           (IsType(part, "message", "delivery-status") || IsType(part, "message", "global-delivery-status"));
}

QByteArray TrackingIdInFields(const QByteArray& text)
{
    ReceivedMime::CFieldBlocks blocks(text);
    const ReceivedMime::Owned<GMimeObject> fields = blocks.Next();
    return fields ? ReceivedMime::FieldValue(fields.get(), TrackingField) : QByteArray();
}

// The tracking field of the copy a report returns: its headers alone, or the whole message.
QByteArray TrackingIdIn(GMimeObject* part)
{
    if (GMIME_IS_PART(part) &&
        (IsType(part, "text", "rfc822-headers") || IsType(part, "message", "global-headers")))
        return TrackingIdInFields(ReceivedMime::DecodedContent(GMIME_PART(part)));
    if (GMIME_IS_MESSAGE_PART(part))
        if (GMimeMessage* copy = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)))
            return ReceivedMime::FieldValue(GMIME_OBJECT(copy), TrackingField);
    return {};
}

// What the parts of a multipart/report hold: the fields of its first delivery-status part, when
// it has one, and the tracking id of the copy it returns.
struct ReportParts
{
    std::optional<QByteArray> deliveryStatus;
    QByteArray trackingId;
};

ReportParts ReadReportParts(GMimeMultipart* report)
{
    ReportParts parts;
    for (int i = 0; i < g_mime_multipart_get_count(report); ++i)
    {
        GMimeObject* part = g_mime_multipart_get_part(report, i);
        if (!parts.deliveryStatus && IsDeliveryStatus(part))
            parts.deliveryStatus = ReceivedMime::DecodedContent(GMIME_PART(part));
        else if (parts.trackingId.isEmpty())
            parts.trackingId = TrackingIdIn(part);
    }
    return parts;
}

QString TextOf(GMimeTextPart* part)
{
    const std::unique_ptr<char, decltype(&g_free)> text(g_mime_text_part_get_text(part), &g_free);
    return text ? QString::fromUtf8(text.get()) : QString();
}

QString FieldOf(GMimeObject* fields, const char* name)
{
    return QString::fromUtf8(ReceivedMime::FieldValue(fields, name));
}

// The lines of a qmail notice: what it says of the recipient, then the copy after its marker.
const QRegularExpression& QmailRecipientLine()
{
    static const QRegularExpression line(QStringLiteral("^<[^<>\\s]+>:$"));
    return line;
}
} // namespace

CReturnedMail::CReturnedMail(const QByteArray& message)
{
    const ReceivedMime::Owned<GMimeMessage> parsed = ReceivedMime::ParseMessage(message);
    GMimeObject* body = parsed ? g_mime_message_get_mime_part(parsed.get()) : nullptr;
    if (!body)
        return;
    if (GMIME_IS_MULTIPART(body) && IsType(body, "multipart", "report"))
    {
        const ReportParts parts = ReadReportParts(GMIME_MULTIPART(body));
        m_trackingId = parts.trackingId;
        if (parts.deliveryStatus)
            ReadDeliveryStatus(*parts.deliveryStatus);
    }
    else if (GMIME_IS_TEXT_PART(body) && IsType(body, "text", "plain"))
        ReadFailureNotice(TextOf(GMIME_TEXT_PART(body)));
}

void CReturnedMail::ReadDeliveryStatus(const QByteArray& fields)
{
    m_report = true;
    ReceivedMime::CFieldBlocks blocks(fields);
    // The fields of the message come first, then a block for each recipient.
    blocks.Next();
    while (const ReceivedMime::Owned<GMimeObject> recipient = blocks.Next())
    {
        const QString action = FieldOf(recipient.get(), "Action");
        if (action.isEmpty())
            continue;
        m_action = action.section(u' ', 0, 0, QString::SectionSkipEmpty).toLower();
        m_diagnostic = FieldOf(recipient.get(), "Diagnostic-Code");
        ReadCode(FieldOf(recipient.get(), "Status"));
        return;
    }
}

void CReturnedMail::ReadFailureNotice(const QString& text)
{
    const QStringList lines = QString(text).remove(u'\r').split(u'\n');
    if (lines.isEmpty() || !lines.front().startsWith(QLatin1String("Hi. This is the qmail-send program")))
        return;
    qsizetype at = 0;
    while (at < lines.size() && !QmailRecipientLine().match(lines[at]).hasMatch())
        ++at;
    if (at == lines.size())
        return;
    QStringList reply;
    for (++at; at < lines.size() && !lines[at].trimmed().isEmpty(); ++at)
        reply << lines[at].trimmed();
    while (at < lines.size() && !lines[at].startsWith(QLatin1String("--- ")))
        ++at;
    // The copy's headers follow the marker after a blank line.
    m_trackingId = TrackingIdInFields(lines.mid(at + 1).join(u'\n').toUtf8());
    m_report = true;
    // qmail writes a notice only when it has given up.
    m_action = QStringLiteral("failed");
    m_diagnostic = reply.join(u' ');
    ReadCode({});
    if (m_code == 0)
        m_code = 5;
}

void CReturnedMail::ReadCode(const QString& statusField)
{
    static const QRegularExpression enhanced(QStringLiteral("\\b([245])\\.\\d{1,3}\\.\\d{1,3}\\b"));
    static const QRegularExpression reply(QStringLiteral("\\b([245]\\d\\d)\\b"));
    m_status = statusField.section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (!m_status.isEmpty())
    {
        m_code = CBounceChecker::ReadStatusCode(m_status);
        return;
    }
    if (const QRegularExpressionMatch match = enhanced.match(m_diagnostic); match.hasMatch())
    {
        m_status = match.captured(0);
        m_code = match.captured(1).toInt();
    }
    else if (const QRegularExpressionMatch code = reply.match(m_diagnostic); code.hasMatch())
        m_code = code.captured(1).toInt();
}
