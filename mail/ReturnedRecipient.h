#pragma once

#include <QString>

// What returned mail says of one recipient it names: the address the message was delivered to
// last and, where the report gives it, the address it was first sent to (an alias expanded on
// the way), what became of it, its status and the receiving server's reply.
struct ReturnedRecipient
{
    QString finalRecipient;
    QString originalRecipient;
    // The Action word in lower case ("failed", "delayed", "delivered", ...); empty when none.
    QString action;
    // The Status field's code ("5.1.1"), or the enhanced code the server's reply holds when the
    // report has no Status field.
    QString status;
    // The number the status starts with (5 of "5.1.1", 450 of "450"), or the reply code of the
    // server's reply when there is no status; 0 when neither is there.
    int code{0};
    // The receiving server's reply as the report gives it, unfolded.
    QString diagnostic;

    // Fills status and code from the Status field, or from the diagnostic when the field is empty.
    void ReadStatus(const QString& statusField);
    // Whether the address field ("rfc822; Ann@One.test", "utf-8; jos\x{E9}@seven.test", a bare
    // address) names the address, compared case-free.
    static bool SameAddress(const QString& field, const QString& address);
};
