#include "mail/ReturnedMail.h"

#include "mail/BounceChecker.h"
#include "mail/MimeEntity.h"

#include <QRegularExpression>

namespace
{
constexpr QByteArrayView TrackingField = "x-kv-message-id";

bool IsDeliveryStatus(const QByteArray& type)
{
    return type == "message/delivery-status" || type == "message/global-delivery-status";
}

// The tracking field of the copy a report returns: its headers alone, or the whole message.
QByteArray TrackingIdIn(const CMimeEntity& part)
{
    const QByteArray type = part.MediaType();
    if (type == "text/rfc822-headers" || type == "message/global-headers")
        for (const auto& [name, value] : CMimeEntity::ReadFields(part.Body()))
            if (name == TrackingField)
                return value;
    if ((type == "message/rfc822" || type == "message/global") && !part.Parts().empty())
        return part.Parts().front().Field(TrackingField);
    return {};
}

QString FieldOf(const CMimeEntity::Fields& fields, QByteArrayView name)
{
    for (const auto& [fieldName, value] : fields)
        if (fieldName == name)
            return QString::fromUtf8(value);
    return {};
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
    const CMimeEntity entity(message);
    if (entity.MediaType() == "multipart/report")
        ReadDeliveryReport(entity);
    else if (entity.MediaType() == "text/plain")
        ReadFailureNotice(entity);
}

void CReturnedMail::ReadDeliveryReport(const CMimeEntity& message)
{
    const CMimeEntity* report = nullptr;
    for (const CMimeEntity& part : message.Parts())
    {
        if (!report && IsDeliveryStatus(part.MediaType()))
            report = &part;
        else if (m_trackingId.isEmpty())
            m_trackingId = TrackingIdIn(part);
    }
    if (!report)
        return;
    m_report = true;
    // The fields of the message come first, then a group for each recipient.
    const std::vector<CMimeEntity::Fields> groups = CMimeEntity::ReadFieldGroups(report->Body());
    for (size_t i = groups.empty() ? 0 : 1; i < groups.size(); ++i)
    {
        const QString action = FieldOf(groups[i], "action");
        if (action.isEmpty())
            continue;
        m_action = action.section(u' ', 0, 0, QString::SectionSkipEmpty).toLower();
        m_diagnostic = FieldOf(groups[i], "diagnostic-code");
        ReadCode(FieldOf(groups[i], "status"));
        return;
    }
}

void CReturnedMail::ReadFailureNotice(const CMimeEntity& message)
{
    const QStringList lines = QString::fromUtf8(message.Body()).remove(u'\r').split(u'\n');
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
    QByteArray copy;
    for (++at; at < lines.size(); ++at)
        copy += lines[at].toUtf8() + '\n';
    // The copy's headers follow the marker after a blank line.
    const CMimeEntity returned(copy.trimmed());
    m_trackingId = returned.Field(TrackingField);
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
