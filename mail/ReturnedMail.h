#pragma once

#include "mail/ReturnedRecipient.h"

#include <QByteArray>
#include <QString>

#include <vector>

// What a message in the bounce mailbox says about a copy it returns, read by its structure as a
// mail system reads it: a delivery report is a multipart/report whose delivery-status part (or
// its UTF-8 form) holds a block of fields for each recipient, and whose returned headers or
// message carry the copy's tracking header; a classic notice in plain text says it in its decoded
// text, the copy after its marker line (mail/ReturnNotice.h). Anything else (a forward that quotes
// a report, an out-of-office reply) is no report, whatever its text mentions.
class CReturnedMail
{
public:
    explicit CReturnedMail(const QByteArray& message);

    bool IsReport() const { return m_report; }
    // The value of the returned copy's X-KV-Message-Id field; empty when it returns none.
    const QByteArray& TrackingId() const { return m_trackingId; }
    // What the report says of each recipient it names, in its order.
    const std::vector<ReturnedRecipient>& Recipients() const { return m_recipients; }
    // What it says of the address the copy was sent to: the block whose Final-Recipient names it,
    // else one whose Original-Recipient does (the copy went on to an alias's target); null when
    // the report names it in neither, for then it says nothing about that copy.
    const ReturnedRecipient* RecipientFor(const QString& address) const;

private:
    void ReadDeliveryStatus(const QByteArray& fields);

    bool m_report{false};
    QByteArray m_trackingId;
    std::vector<ReturnedRecipient> m_recipients;
};
