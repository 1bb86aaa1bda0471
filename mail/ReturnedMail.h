#pragma once

#include <QByteArray>
#include <QString>

// What a message in the bounce mailbox says about a copy it returns, read by its structure as a
// mail system reads it: a delivery report is a multipart/report whose delivery-status part (or
// its UTF-8 form) holds the recipient's fields, and whose returned headers or message carry the
// copy's tracking header; a qmail "failure notice" says it in its decoded text, the copy's
// headers after it. Anything else (a forward that quotes a report, an out-of-office reply) is no
// report, whatever its text mentions.
class CReturnedMail
{
public:
    explicit CReturnedMail(const QByteArray& message);

    bool IsReport() const { return m_report; }
    // The value of the returned copy's X-KV-Message-Id field; empty when it returns none.
    const QByteArray& TrackingId() const { return m_trackingId; }
    // The recipient's Action word in lower case ("failed", "delayed", "delivered", ...); empty
    // when the report has none.
    const QString& Action() const { return m_action; }
    // The Status field's code ("5.1.1"), or the enhanced code the server's reply holds when the
    // report has no Status field.
    const QString& Status() const { return m_status; }
    // The number the status starts with (5 of "5.1.1", 450 of "450"), or the reply code of the
    // server's reply when there is no status; 0 when neither is there.
    int Code() const { return m_code; }
    // The receiving server's reply as the report gives it, unfolded.
    const QString& Diagnostic() const { return m_diagnostic; }

private:
    void ReadDeliveryStatus(const QByteArray& fields);
    void ReadFailureNotice(const QString& text);
    void ReadCode(const QString& statusField);

    bool m_report{false};
    QByteArray m_trackingId;
    QString m_action;
    QString m_status;
    int m_code{0};
    QString m_diagnostic;
};
