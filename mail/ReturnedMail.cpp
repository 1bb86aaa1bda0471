/*
 * Reads one message from the bounce mailbox into a report flag, a tracking id and a list of
 * recipients. The constructor parses the message once and branches on its top-level part. A
 * multipart/report is walked by ReadReportParts, and ReadDeliveryStatus turns its delivery-status
 * fields into one ReturnedRecipient per block. A text/plain body goes to ReadReturnNotice together
 * with the X-Failed-Recipients field. Any other body, or a message with no MIME part, leaves the
 * object empty and not a report, and RecipientFor searches whatever was gathered.
 */
#include "mail/ReturnedMail.h"

#include "mail/ReceivedMime.h"
#include "mail/ReturnNotice.h"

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
    // Only the first block the text yields is searched, so fields past it are ignored; text with
    // no block gives an empty id.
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
        // A second delivery-status part falls to the else branch, where TrackingIdIn finds nothing
        // in it; the first part that yields a non-empty id wins.
        if (!parts.deliveryStatus && IsDeliveryStatus(part))
            parts.deliveryStatus = ReceivedMime::DecodedContent(GMIME_PART(part));
        else if (parts.trackingId.isEmpty())
            parts.trackingId = TrackingIdIn(part);
    }
    return parts;
}

QString TextOf(GMimeTextPart* part)
{
    // GMime hands back an allocated string that the caller frees with g_free, and unique_ptr frees
    // it on every path.
    const std::unique_ptr<char, decltype(&g_free)> text(g_mime_text_part_get_text(part), &g_free);
    return text ? QString::fromUtf8(text.get()) : QString();
}

QString FieldOf(GMimeObject* fields, const char* name)
{
    return QString::fromUtf8(ReceivedMime::FieldValue(fields, name));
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
        // A multipart/report without a delivery-status part keeps its tracking id but stays not a
        // report, because only ReadDeliveryStatus sets m_report.
        if (parts.deliveryStatus)
            ReadDeliveryStatus(*parts.deliveryStatus);
    }
    else if (GMIME_IS_TEXT_PART(body) && IsType(body, "text", "plain"))
    {
        std::optional<ReturnNotice> notice = ReadReturnNotice(
            TextOf(GMIME_TEXT_PART(body)), FieldOf(GMIME_OBJECT(parsed.get()), "X-Failed-Recipients"));
        if (!notice)
            return;
        m_report = true;
        m_recipients = std::move(notice->recipients);
        // The notice's copy is read like returned headers; an empty copy gives an empty id.
        m_trackingId = TrackingIdInFields(notice->copy.toUtf8());
    }
}

const ReturnedRecipient* CReturnedMail::RecipientFor(const QString& address) const
{
    // Every recipient's Final-Recipient is tried before any Original-Recipient. So if the second
    // block's final address matches and the first block's original address matches too, the second
    // block is returned.
    for (const auto& named : {&ReturnedRecipient::finalRecipient, &ReturnedRecipient::originalRecipient})
    {
        for (const ReturnedRecipient& recipient : m_recipients)
        {
            if (ReturnedRecipient::SameAddress(recipient.*named, address))
                return &recipient;
        }
    }
    return nullptr;
}

void CReturnedMail::ReadDeliveryStatus(const QByteArray& fields)
{
    m_report = true;
    ReceivedMime::CFieldBlocks blocks(fields);
    // The fields of the message come first, then a block for each recipient.
    blocks.Next();
    while (const ReceivedMime::Owned<GMimeObject> block = blocks.Next())
    {
        ReturnedRecipient recipient;
        recipient.finalRecipient = FieldOf(block.get(), "Final-Recipient");
        recipient.originalRecipient = FieldOf(block.get(), "Original-Recipient");
        // Only the first word is kept, lower-cased: " Failed (x)" gives "failed".
        recipient.action =
            FieldOf(block.get(), "Action").section(u' ', 0, 0, QString::SectionSkipEmpty).toLower();
        recipient.diagnostic = FieldOf(block.get(), "Diagnostic-Code");
        // This runs after diagnostic is filled because ReadStatus falls back to the diagnostic
        // when Status is empty.
        recipient.ReadStatus(FieldOf(block.get(), "Status"));
        m_recipients.push_back(std::move(recipient));
    }
}
