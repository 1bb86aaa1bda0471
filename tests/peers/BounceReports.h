/*
 * Builds returned-mail messages as raw text for tests of the bounce check, each tied to one
 * newsletter recipient through the tracking header that TrackingHeader writes and CopyHeaders puts
 * into the returned copy. RealReport holds four full reports with the status, diagnostic and flags
 * a reader should find in them. MarkedMessage holds sixteen more shapes, plus the four real ones
 * after conversion, each with the Mark expected from it. TwentyReturnedMessages gathers all of
 * them in a fixed order and labels each with a shape name for tables of results, and MarkName
 * turns a Mark into text.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Returned mail as a relay sends it back, for the bounce check's tests.
namespace BounceReports
{
// The header that carries a sent copy's tracking id: the newsletter id, then the recipient id.
inline QByteArray TrackingHeader(const QString& newsletterId, const char* recipientId)
{
    // Joins the two ids with three underscores inside angle brackets and ends with a newline so
    // the line can sit among other header lines; newsletter "N1" and recipient "{U-R01}" give
    // X-KV-Message-Id: <N1___{U-R01}@sender.test> and a line break. The newsletter id goes through
    // Latin-1, so characters outside that set do not survive.
    return "X-KV-Message-Id: <" + newsletterId.toLatin1() + "___" + recipientId + "@sender.test>\n";
}

// A delivery status notification about the newsletter's copy to one recipient: by default one
// that returns it ("failed"); "delayed" says the receiving server goes on trying.
inline QByteArray Report(const QString& newsletterId, const char* recipientId, const QByteArray& address,
                         const QByteArray& statusLine, const QByteArray& action = "failed")
{
    // Three parts under the boundary "b": a note for people, the machine-readable status block,
    // and the copy's headers holding the tracking line. statusLine goes in verbatim after the
    // Action line, so callers pass the whole field, such as "Status: 5.1.1", and may pass several
    // lines or none.
    return "From: MAILER-DAEMON@relay.test\nSubject: Undelivered Mail Returned to Sender\n"
           "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b\"\n\n"
           "--b\nContent-Type: text/plain\n\nYour message could not be delivered.\n\n"
           "--b\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; relay.test\n\n"
           "Final-Recipient: rfc822; " +
           address + "\nAction: " + action + "\n" + statusLine +
           "\n--b\nContent-Type: text/rfc822-headers\n\nFrom: news@sender.test\n" +
           TrackingHeader(newsletterId, recipientId) + "\n--b--\n";
}

// Returned mail in the shapes that real mail systems send, each for one recipient: the copy's
// headers follow the report, as they do there.
struct RealReport
{
    // Goes into the tracking header, so it is what ties the report back to its recipient.
    QByteArray recipientId;
    QByteArray address;
    // What the report says, as a person should read it.
    QByteArray status;
    // The reply as one line: where the report folds or continues it, the expected value joins the
    // pieces with single spaces, as in WebmailDelay, where three 452 lines become one.
    QByteArray diagnostic;
    // True for a 4.x.x status that the mail system will retry; here only WebmailDelay sets it,
    // together with delayed.
    bool temporary;
    // A notice that the message waits, not that it failed.
    bool delayed;
    // The whole message as it lands in the bounce mailbox, headers first, each line ending in a
    // bare newline.
    QByteArray text;
};

inline QByteArray CopyHeaders(const QString& newsletterId, const char* recipientId, const char* address)
{
    // The copy's own header block. It ends without the blank line that would close it, so callers
    // append a body type, a blank line or a boundary, and the tracking line sits among ordinary
    // headers as a sent copy carries it.
    return QByteArray("Return-Path: <bounces@sender.test>\nFrom: Spring Team <news@sender.test>\nTo: ") +
           address + "\nSubject: Spring news\nDate: Sat, 12 Dec 2026 09:58:01 +0000\n" +
           TrackingHeader(newsletterId, recipientId) + "MIME-Version: 1.0\n";
}

// Postfix: the reply to RCPT of a host that knows no such user.
inline RealReport PostfixUserUnknown(const QString& newsletterId, const char* recipientId,
                                     const char* address)
{
    const QByteArray to(address);
    // The expected status and diagnostic come from the Status and Diagnostic-Code fields. Their
    // diagnostic is folded after "User" and must read back as one line with a single space there.
    // With neither flag set, the report counts as a permanent failure.
    return {recipientId,
            address,
            "5.1.1",
            "550 5.1.1 <" + to + ">: Recipient address rejected: User unknown in local recipient table",
            false,
            false,
            "Return-Path: <>\nDelivered-To: bounces@sender.test\n"
            "Date: Sat, 12 Dec 2026 10:00:02 +0000 (UTC)\n"
            "From: MAILER-DAEMON@mx.sender.test (Mail Delivery System)\n"
            "Subject: Undelivered Mail Returned to Sender\nTo: bounces@sender.test\n"
            "Auto-Submitted: auto-replied\nMIME-Version: 1.0\n"
            "Content-Type: multipart/report; report-type=delivery-status;\n"
            "\tboundary=\"3F2A41C0012.1765533602/mx.sender.test\"\n"
            "Content-Transfer-Encoding: 7bit\nMessage-Id: <20261212100002.4B1C21C0099@mx.sender.test>\n\n"
            "This is a MIME-encapsulated message.\n\n"
            "--3F2A41C0012.1765533602/mx.sender.test\nContent-Description: Notification\n"
            "Content-Type: text/plain; charset=us-ascii\n\n"
            "This is the mail system at host mx.sender.test.\n\n"
            "I'm sorry to have to inform you that your message could not\n"
            "be delivered to one or more recipients. It's attached below.\n\n"
            "                   The mail system\n\n<" +
                to + ">: host mail.one.test[192.0.2.10] said: 550 5.1.1\n    <" + to +
                ">: Recipient address rejected: User unknown in local recipient\n"
                "    table (in reply to RCPT TO command)\n\n"
                "--3F2A41C0012.1765533602/mx.sender.test\nContent-Description: Delivery report\n"
                "Content-Type: message/delivery-status\n\n"
                "Reporting-MTA: dns; mx.sender.test\nX-Postfix-Queue-ID: 3F2A41C0012\n"
                "X-Postfix-Sender: rfc822; bounces@sender.test\n"
                "Arrival-Date: Sat, 12 Dec 2026 09:58:01 +0000 (UTC)\n\n"
                "Final-Recipient: rfc822; " +
                to + "\nOriginal-Recipient: rfc822;" + to +
                "\nAction: failed\nStatus: 5.1.1\nRemote-MTA: dns; mail.one.test\n"
                "Diagnostic-Code: smtp; 550 5.1.1 <" +
                to +
                ">: Recipient address rejected: User\n    unknown in local recipient table\n\n"
                "--3F2A41C0012.1765533602/mx.sender.test\n"
                "Content-Description: Undelivered Message Headers\nContent-Type: text/rfc822-headers\n\n" +
                CopyHeaders(newsletterId, recipientId, address) +
                "\n--3F2A41C0012.1765533602/mx.sender.test--\n"};
}

// Exim: a full mailbox refused after the end of data, with a status of its own class only.
inline RealReport EximMailboxFull(const QString& newsletterId, const char* recipientId, const char* address)
{
    const QByteArray to(address);
    // The expected status is the Status field's 5.0.0, not the 5.2.1 in the server's reply, which
    // shows only in the diagnostic. Action comes before Final-Recipient in the block, and the copy
    // arrives as a whole message/rfc822 part with a body.
    return {recipientId,
            address,
            "5.0.0",
            "552 5.2.1 Mailbox full",
            false,
            false,
            "Return-path: <>\nEnvelope-to: bounces@sender.test\n"
            "Received: from Debian-exim by mx.two.test with local (Exim 4.96)\n"
            "\tid 1vXyZa-0001Ab-Cd\n\tfor bounces@sender.test; Sat, 12 Dec 2026 10:01:00 +0000\n"
            "X-Failed-Recipients: " +
                to +
                "\nAuto-Submitted: auto-replied\nFrom: Mail Delivery System <Mailer-Daemon@mx.two.test>\n"
                "To: bounces@sender.test\nContent-Type: multipart/report; report-type=delivery-status; "
                "boundary=1765533660-eximdsn-1804289383\nMIME-Version: 1.0\n"
                "Subject: Mail delivery failed: returning message to sender\n"
                "Message-Id: <E1vXyZa-0001Ab-Cd@mx.two.test>\nDate: Sat, 12 Dec 2026 10:01:00 +0000\n\n"
                "--1765533660-eximdsn-1804289383\nContent-type: text/plain; charset=us-ascii\n\n"
                "This message was created automatically by mail delivery software.\n\n"
                "A message that you sent could not be delivered to one or more of its\n"
                "recipients. This is a permanent error. The following address(es) failed:\n\n  " +
                to +
                "\n    host mail.two.test [192.0.2.20]\n"
                "    SMTP error from remote mail server after end of data:\n"
                "    552 5.2.1 Mailbox full\n\n"
                "--1765533660-eximdsn-1804289383\nContent-type: message/delivery-status\n\n"
                "Reporting-MTA: dns; mx.two.test\n\nAction: failed\nFinal-Recipient: rfc822;" +
                to +
                "\nStatus: 5.0.0\nRemote-MTA: dns; mail.two.test\n"
                "Diagnostic-Code: smtp; 552 5.2.1 Mailbox full\n\n"
                "--1765533660-eximdsn-1804289383\nContent-type: message/rfc822\n\n" +
                CopyHeaders(newsletterId, recipientId, address) +
                "Content-Type: text/plain; charset=utf-8\n\nDear reader, spring is here\n\n"
                "--1765533660-eximdsn-1804289383--\n"};
}

// A large webmail service: a delay notice for a mailbox over its quota, the reply on three lines.
inline RealReport WebmailDelay(const QString& newsletterId, const char* recipientId, const char* address)
{
    const QByteArray to(address);
    // Both flags are true: the Action is delayed and the status is 4.2.2. The tracking id appears
    // twice, in the notice's References header and in the copy's headers. The text part sits
    // inside a multipart/related part of the report, and the diagnostic runs over three lines
    // whose 452 prefixes the expected value drops, along with the double space before the link.
    return {recipientId,
            address,
            "4.2.2",
            "452 4.2.2 The email account that you tried to reach is over quota. Please direct the "
            "recipient to https://support.mail.test/?p=OverQuotaTemp a1-2002 - gsmtp",
            true,
            true,
            "Delivered-To: bounces@sender.test\nReturn-Path: <>\n"
            "From: Mail Delivery Subsystem <mailer-daemon@mail.test>\nTo: bounces@sender.test\n"
            "Auto-Submitted: auto-replied\nSubject: Delivery Status Notification (Delay)\n"
            "References: <" +
                newsletterId.toLatin1() + "___" + recipientId +
                "@sender.test>\n"
                "Date: Sat, 12 Dec 2026 02:05:00 -0800 (PST)\nMIME-Version: 1.0\n"
                "Content-Type: multipart/report; boundary=\"000000000000a1b2c3d4\"; "
                "report-type=delivery-status\n\n"
                "--000000000000a1b2c3d4\n"
                "Content-Type: multipart/related; boundary=\"000000000000a1b2c3d5\"\n\n"
                "--000000000000a1b2c3d5\nContent-Type: text/plain; charset=\"UTF-8\"\n\n"
                "** Delivery incomplete **\n\nThere was a temporary problem delivering your message to " +
                to +
                ". We will retry for 45 more hours. You'll be notified if the delivery fails permanently.\n\n"
                "--000000000000a1b2c3d5--\n"
                "--000000000000a1b2c3d4\nContent-Type: message/delivery-status\n\n"
                "Reporting-MTA: dns; mail.test\nReceived-From-MTA: dns; bounces@sender.test\n"
                "Arrival-Date: Sat, 12 Dec 2026 02:00:00 -0800 (PST)\n\n"
                "Final-Recipient: rfc822; " +
                to +
                "\nAction: delayed\nStatus: 4.2.2\n"
                "Remote-MTA: dns; mx.three.test. (192.0.2.30, the server for the domain three.test.)\n"
                "Diagnostic-Code: smtp; 452-4.2.2 The email account that you tried to reach is over quota.\n"
                " 452-4.2.2 Please direct the recipient to\n"
                " 452 4.2.2  https://support.mail.test/?p=OverQuotaTemp a1-2002 - gsmtp\n"
                "Last-Attempt-Date: Sat, 12 Dec 2026 02:05:00 -0800 (PST)\n"
                "Will-Retry-Until: Mon, 14 Dec 2026 02:00:00 -0800 (PST)\n\n"
                "--000000000000a1b2c3d4\nContent-Type: message/rfc822\n\n" +
                CopyHeaders(newsletterId, recipientId, address) +
                "Content-Type: text/plain; charset=utf-8\n\nDear reader, spring is here\n\n"
                "--000000000000a1b2c3d4--\n"};
}

// A groupware server: the part's type and the report's field names in letter cases of its own.
inline RealReport GroupwareNotFound(const QString& newsletterId, const char* recipientId, const char* address)
{
    const QByteArray to(address);
    // Besides the letter cases, there is no space after "rfc822;", the status's last part has two
    // digits (5.1.10), and the text part is nested in a multipart/alternative part.
    return {recipientId,
            address,
            "5.1.10",
            "550 5.1.10 RESOLVER.ADR.RecipientNotFound; Recipient not found by SMTP address lookup",
            false,
            false,
            "From: Postmaster <postmaster@four.test>\nTo: <bounces@sender.test>\n"
            "Date: Sat, 12 Dec 2026 10:02:00 +0000\nSubject: Undeliverable: Spring news\n"
            "Content-Type: multipart/report; report-type=delivery-status;\n"
            "\tboundary=\"_000_b5d1e6f0a1b24c3d9e8f7a6b5c4d3e2f_\"\n"
            "X-MS-Exchange-Message-Is-Ndr:\nContent-Language: en-US\nMIME-Version: 1.0\n\n"
            "--_000_b5d1e6f0a1b24c3d9e8f7a6b5c4d3e2f_\n"
            "Content-Type: multipart/alternative; boundary=\"_002_b5d1e6f0_\"\n\n"
            "--_002_b5d1e6f0_\nContent-Type: text/plain; charset=\"us-ascii\"\n\n"
            "Delivery has failed to these recipients or groups:\n\n" +
                to +
                "\nThe email address you entered couldn't be found.\n\n"
                "--_002_b5d1e6f0_--\n\n"
                "--_000_b5d1e6f0a1b24c3d9e8f7a6b5c4d3e2f_\nContent-Type: Message/Delivery-Status\n\n"
                "Reporting-MTA: dns;mail.four.test\nReceived-From-MTA: dns;mx.sender.test\n"
                "Arrival-Date: Sat, 12 Dec 2026 10:01:58 +0000\n\n"
                "Final-Recipient: rfc822;" +
                to +
                "\nACTION: failed\nSTATUS: 5.1.10\n"
                "Diagnostic-code: smtp;550 5.1.10 RESOLVER.ADR.RecipientNotFound; Recipient not found by "
                "SMTP address lookup\n\n"
                "--_000_b5d1e6f0a1b24c3d9e8f7a6b5c4d3e2f_\nContent-Type: message/rfc822\n\n" +
                CopyHeaders(newsletterId, recipientId, address) +
                "Content-Type: text/plain; charset=utf-8\n\nDear reader, spring is here\n\n"
                "--_000_b5d1e6f0a1b24c3d9e8f7a6b5c4d3e2f_--\n"};
}

// The four shapes, for the recipients given in order.
inline QList<RealReport> FourRealReports(const QString& newsletterId, const char* const ids[4],
                                         const char* const addresses[4])
{
    // Both arrays need at least four entries; index i of each goes to the i-th shape, so ids[2]
    // and addresses[2] get the delay notice.
    return {PostfixUserUnknown(newsletterId, ids[0], addresses[0]),
            EximMailboxFull(newsletterId, ids[1], addresses[1]),
            WebmailDelay(newsletterId, ids[2], addresses[2]),
            GroupwareNotFound(newsletterId, ids[3], addresses[3])};
}
// What a mail system would make of a message in the bounce mailbox for the recipient it names.
enum class Mark
{
    Failed,  // returned for good: the recipient is not mailed again
    Pending, // returned for now: the next Send mails the recipient again
    Delayed, // still on its way: the recipient keeps its status, with the note
    Nothing, // no report: nobody changes
};

// Pairs a message for the bounce mailbox with the verdict expected for the recipient it is built
// around. address is the form the recipient was mailed at, which the message itself may spell
// differently, as EximPlainFailure's lower case shows.
struct MarkedMessage
{
    QByteArray recipientId;
    QByteArray address;
    Mark mark;
    QByteArray text;
    // What kind of message it is, for a table of results.
    QByteArray shape{};
};

inline QByteArray Base64Lines(const QByteArray& bytes)
{
    // Cuts base64 text into lines of at most 76 characters, MIME's limit, each ending in a
    // newline; 100 input bytes give 136 characters, so one line of 76 and one of 60. Empty input
    // gives empty output.
    QByteArray lines;
    const QByteArray encoded = bytes.toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + '\n';
    return lines;
}

// Postfix after the queue's lifetime: a report whose parts a relay on the way re-encoded as
// quoted-printable, soft breaks inside its fields.
inline MarkedMessage PostfixQuotedPrintable(const QString& newsletterId, const char* recipientId,
                                            const char* address, bool temporary)
{
    const QByteArray to(address);
    // With temporary set, the status is 4.2.2 and the verdict Pending, although the Action line
    // still says failed in both cases, so the expected verdict here follows the status class.
    const QByteArray status = temporary ? "4.2.2" : "5.1.1";
    const QByteArray reply =
        temporary ? "452 4.2.2 <" + to + ">: Mailbox full" : "550 5.1.1 <" + to + ">: User unknown";
    // Three quoted-printable soft breaks must be undone before the fields read right. "Act=\nion"
    // is the Action field. The diagnostic is split after its twelfth character, which for "550
    // 5.1.1 <" plus an address falls right after the address's first character. "=3D" in the
    // copy's subject decodes to "=". The tracking line holds no "Spring news", so the replacement
    // leaves it alone.
    return {
        recipientId, address, temporary ? Mark::Pending : Mark::Failed,
        "Return-Path: <>\nFrom: MAILER-DAEMON@mx.sender.test (Mail Delivery System)\n"
        "Subject: Undelivered Mail Returned to Sender\nTo: bounces@sender.test\nMIME-Version: 1.0\n"
        "Content-Type: multipart/report; report-type=delivery-status;\n\tboundary=\"QP.1765533602/mx\"\n\n"
        "--QP.1765533602/mx\nContent-Type: text/plain; charset=us-ascii\n"
        "Content-Transfer-Encoding: quoted-printable\n\n"
        "This is the mail system at host mx.sender.test.\n\n<" +
            to + ">: host mail.five.test said: " + reply +
            "\n\n--QP.1765533602/mx\nContent-Description: Delivery report\n"
            "Content-Type: message/delivery-status\nContent-Transfer-Encoding: quoted-printable\n\n"
            "Reporting-MTA: dns; mx.sender.test\n\nFinal-Recipient: rfc822; " +
            to + "\nAct=\nion: failed\nStatus: " + status + "\nDiagnostic-Code: smtp; " + reply.left(12) +
            "=\n" + reply.mid(12) +
            "\n\n--QP.1765533602/mx\nContent-Type: text/rfc822-headers\n"
            "Content-Transfer-Encoding: quoted-printable\n\n" +
            CopyHeaders(newsletterId, recipientId, address).replace("Spring news", "Spring =3D news") +
            "\n--QP.1765533602/mx--\n"};
}

// A large webmail service: its report part in base64, a delay or a failure.
inline MarkedMessage WebmailBase64(const QString& newsletterId, const char* recipientId, const char* address,
                                   bool delayed)
{
    const QByteArray to(address);
    // Only this part changes with delayed: Action delayed with 4.4.1, or Action failed with 5.7.1.
    // Both the text part and the report part are base64, so the Action and Status lines exist only
    // after decoding.
    const QByteArray report =
        "Reporting-MTA: dns; mail.test\n\nFinal-Recipient: rfc822; " + to +
        (delayed ? QByteArray("\nAction: delayed\nStatus: 4.4.1\n"
                              "Diagnostic-Code: smtp; 421 4.4.1 Connection timed out\n")
                 : QByteArray("\nAction: failed\nStatus: 5.7.1\n"
                              "Diagnostic-Code: smtp; 550 5.7.1 Delivery not authorized\n"));
    // The copy stays unencoded as a message/rfc822 part, so its tracking header reads without
    // decoding; the verdict is Delayed or Failed, never Pending.
    return {
        recipientId, address, delayed ? Mark::Delayed : Mark::Failed,
        "From: Mail Delivery Subsystem <mailer-daemon@mail.test>\nTo: bounces@sender.test\n"
        "Subject: Delivery Status Notification" +
            QByteArray(delayed ? " (Delay)" : " (Failure)") +
            "\nMIME-Version: 1.0\n"
            "Content-Type: multipart/report; boundary=\"00000b64\"; report-type=delivery-status\n\n"
            "--00000b64\nContent-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: base64\n\n" +
            Base64Lines("** Message not delivered yet **\n") +
            "\n--00000b64\nContent-Type: message/delivery-status\nContent-Transfer-Encoding: base64\n\n" +
            Base64Lines(report) + "\n--00000b64\nContent-Type: message/rfc822\n\n" +
            CopyHeaders(newsletterId, recipientId, address) +
            "Content-Type: text/plain; charset=utf-8\n\nDear reader\n\n--00000b64--\n"};
}

// qmail writes no report: its failure notice says it in plain text, the copy after a marker.
inline MarkedMessage QmailFailureNotice(const QString& newsletterId, const char* recipientId,
                                        const char* address)
{
    const QByteArray to(address);
    // No MIME headers and no report part at all. The recipient appears in angle brackets on a line
    // of its own that ends in a colon, the status appears only as "(#5.1.1)" in the prose, and the
    // copy's headers follow the "--- Below this line" marker.
    return {recipientId, address, Mark::Failed,
            "Return-Path: <>\nFrom: MAILER-DAEMON@mx.six.test\nTo: bounces@sender.test\n"
            "Subject: failure notice\n\nHi. This is the qmail-send program at mx.six.test.\n"
            "I'm afraid I wasn't able to deliver your message to the following addresses.\n"
            "This is a permanent error; I've given up. Sorry it didn't work out.\n\n<" +
                to +
                ">:\nSorry, no mailbox here by that name. (#5.1.1)\n\n"
                "--- Below this line is a copy of the message.\n\n" +
                CopyHeaders(newsletterId, recipientId, address) + "\nDear reader, spring is here\n"};
}

// A report in its UTF-8 form: the delivery status and the returned headers in their global types.
inline MarkedMessage GlobalReport(const QString& newsletterId, const char* recipientId, const char* address)
{
    // The report type is global-delivery-status and the recipient type is utf-8, so the address
    // may carry raw UTF-8 bytes, as the one TwentyReturnedMessages passes does. The copy's headers
    // come in a message/global-headers part.
    return {
        recipientId, address, Mark::Failed,
        "From: postmaster@seven.test\nTo: bounces@sender.test\nSubject: Undeliverable\nMIME-Version: 1.0\n"
        "Content-Type: multipart/report; report-type=global-delivery-status; boundary=\"g\"\n\n"
        "--g\nContent-Type: text/plain; charset=utf-8\n\nThe message was not delivered.\n\n"
        "--g\nContent-Type: message/global-delivery-status\n\nReporting-MTA: dns; seven.test\n\n"
        "Final-Recipient: utf-8; " +
            QByteArray(address) +
            "\nAction: failed\nStatus: 5.1.1\n\n"
            "--g\nContent-Type: message/global-headers\n\n" +
            CopyHeaders(newsletterId, recipientId, address) + "\n--g--\n"};
}

// Exim's warning that a message waits, a report with the Action delayed.
inline MarkedMessage EximDelayWarning(const QString& newsletterId, const char* recipientId,
                                      const char* address)
{
    const QByteArray to(address);
    // Action comes before Final-Recipient, the status is a bare 4.0.0, and the diagnostic's 451
    // reply carries no enhanced code. The expected verdict is Delayed, so the recipient's status
    // stays as it was.
    return {recipientId, address, Mark::Delayed,
            "From: Mail Delivery System <Mailer-Daemon@mx.two.test>\nTo: bounces@sender.test\n"
            "Subject: Warning: message 1vXyZa-0001Ab-Cd delayed 24 hours\nAuto-Submitted: auto-replied\n"
            "Content-Type: multipart/report; report-type=delivery-status; boundary=1765-eximdsn-99\n"
            "MIME-Version: 1.0\n\n--1765-eximdsn-99\nContent-type: text/plain; charset=us-ascii\n\n"
            "This message was created automatically by mail delivery software.\n"
            "A message that you sent has not yet been delivered to one or more of its\n"
            "recipients after more than 24 hours on the queue on mx.two.test.\n\n"
            "--1765-eximdsn-99\nContent-type: message/delivery-status\n\nReporting-MTA: dns; mx.two.test\n\n"
            "Action: delayed\nFinal-Recipient: rfc822;" +
                to +
                "\nStatus: 4.0.0\nRemote-MTA: dns; mail.two.test\n"
                "Diagnostic-Code: smtp; 451 Temporary local problem - please try later\n\n"
                "--1765-eximdsn-99\nContent-type: text/rfc822-headers\n\n" +
                CopyHeaders(newsletterId, recipientId, address) + "\n--1765-eximdsn-99--\n"};
}

// A report that the copy arrived, asked for or not: news about nobody.
inline MarkedMessage DeliveredReport(const QString& newsletterId, const char* recipientId,
                                     const char* address)
{
    // A well-formed report that names the recipient and carries the tracking header, yet its
    // Action is delivered with status 2.0.0, so nothing should change.
    return {recipientId, address, Mark::Nothing,
            "From: postmaster@eight.test\nSubject: Delivered: Spring news\nMIME-Version: 1.0\n"
            "Content-Type: multipart/report; report-type=delivery-status; boundary=\"d\"\n\n"
            "--d\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; eight.test\n\n"
            "Final-Recipient: rfc822; " +
                QByteArray(address) +
                "\nAction: delivered\nStatus: 2.0.0\n\n--d\nContent-Type: text/rfc822-headers\n\n" +
                CopyHeaders(newsletterId, recipientId, address) + "\n--d--\n"};
}

// A reader forwards a report to the sender with a word of their own: the text and the attachment
// mention a delivery status part and the copy's tracking header, but the message is no report.
inline MarkedMessage ReadersForward(const QString& newsletterId, const char* recipientId, const char* address)
{
    // The outer type is multipart/mixed, from the reader's own address. Its text part holds
    // report-like lines, and its attached message is a complete Report naming the same recipient
    // as failed with 5.1.1, yet the expected verdict is Nothing.
    return {
        recipientId, address, Mark::Nothing,
        "From: Reader <" + QByteArray(address) +
            ">\nTo: news@sender.test\nSubject: Fwd: Undelivered Mail Returned to Sender\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"fw\"\n\n"
            "--fw\nContent-Type: text/plain; charset=utf-8\n\nMy colleague never got this, see below.\n"
            "Content-Type: message/delivery-status\nAction: failed\nStatus: 5.1.1\n\n"
            "--fw\nContent-Type: message/rfc822\n\n" +
            BounceReports::Report(newsletterId, recipientId, address, "Status: 5.1.1") + "\n--fw--\n"};
}

// An out-of-office reply that quotes the copy whole, its headers included.
inline MarkedMessage OutOfOffice(const QString& newsletterId, const char* recipientId, const char* address)
{
    // The copy's headers, tracking line included, appear in the body after a greeting, followed by
    // a Content-Type line that claims a report. The message's own headers have no Content-Type, so
    // the verdict is Nothing.
    return {
        recipientId, address, Mark::Nothing,
        "From: " + QByteArray(address) +
            "\nTo: news@sender.test\nSubject: Out of office: Spring news\nAuto-Submitted: auto-replied\n\n"
            "I am away until Monday. You wrote:\n\n" +
            CopyHeaders(newsletterId, recipientId, address) +
            "Content-Type: multipart/report; report-type=delivery-status\n\nDear reader\n"};
}

// Postfix returning one copy whose report names two recipients: the copy's own (a delay), and
// another that the copy's domain handed the message to as well (a failure), in either order. Only
// the copy's own block is news about its recipient; without one the report is news about nobody.
enum class TwoRecipients
{
    // The copy's own delayed block comes before the other recipient's failed one.
    OwnFirst,
    // The failed block comes first, so the first Final-Recipient in the report is not the copy's.
    OwnSecond,
    // Only the other recipient's failed block, so the expected verdict is Nothing.
    OtherOnly,
};
inline MarkedMessage PostfixTwoRecipients(const QString& newsletterId, const char* recipientId,
                                          const char* address, const char* other, TwoRecipients order)
{
    const QByteArray to(address);
    const QByteArray alias(other);
    // The copy's own block: delayed with 4.2.2 and a retry deadline, which is why the two orders
    // that hold it expect Delayed and not the Failed that the other block says.
    const QByteArray own = "Final-Recipient: rfc822; " + to + "\nOriginal-Recipient: rfc822;" + to +
                           "\nAction: delayed\nStatus: 4.2.2\nRemote-MTA: dns; mail.eleven.test\n"
                           "Diagnostic-Code: smtp; 452 4.2.2 <" +
                           to + ">: Mailbox full\nWill-Retry-Until: Tue, 15 Dec 2026 10:00:02 +0000 (UTC)\n";
    // The other recipient's permanent failure. The text part names only this address, so reading
    // the prose alone would point at the wrong recipient.
    const QByteArray failed = "Final-Recipient: rfc822; " + alias +
                              "\nAction: failed\nStatus: 5.1.1\nRemote-MTA: dns; mail.eleven.test\n"
                              "Diagnostic-Code: smtp; 550 5.1.1 <" +
                              alias + ">: Recipient address rejected: User unknown\n";
    // A blank line parts the blocks, since each recipient's fields form their own group: own and
    // failed each end in a newline, and one more goes between them.
    const QByteArray blocks = order == TwoRecipients::OwnFirst    ? own + "\n" + failed
                              : order == TwoRecipients::OwnSecond ? failed + "\n" + own
                                                                  : failed;
    return {recipientId, address, order == TwoRecipients::OtherOnly ? Mark::Nothing : Mark::Delayed,
            "Return-Path: <>\nFrom: MAILER-DAEMON@mx.sender.test (Mail Delivery System)\n"
            "Subject: Undelivered Mail Returned to Sender\nTo: bounces@sender.test\n"
            "Auto-Submitted: auto-replied\nMIME-Version: 1.0\n"
            "Content-Type: multipart/report; report-type=delivery-status;\n"
            "\tboundary=\"A11B.1765533602/mx.sender.test\"\n\n"
            "This is a MIME-encapsulated message.\n\n"
            "--A11B.1765533602/mx.sender.test\nContent-Description: Notification\n"
            "Content-Type: text/plain; charset=us-ascii\n\n"
            "This is the mail system at host mx.sender.test.\n\n"
            "I'm sorry to have to inform you that your message could not\n"
            "be delivered to one or more recipients. It's attached below.\n\n<" +
                alias + ">: host mail.eleven.test[192.0.2.11] said: 550 5.1.1 <" + alias +
                ">:\n    Recipient address rejected: User unknown (in reply to RCPT TO command)\n\n"
                "--A11B.1765533602/mx.sender.test\nContent-Description: Delivery report\n"
                "Content-Type: message/delivery-status\n\n"
                "Reporting-MTA: dns; mx.sender.test\nX-Postfix-Queue-ID: A11B\n"
                "Arrival-Date: Sat, 12 Dec 2026 09:58:01 +0000 (UTC)\n\n" +
                blocks +
                "\n--A11B.1765533602/mx.sender.test\n"
                "Content-Description: Undelivered Message Headers\nContent-Type: text/rfc822-headers\n\n" +
                CopyHeaders(newsletterId, recipientId, address) + "\n--A11B.1765533602/mx.sender.test--\n"};
}

// Exim's classic notice in plain text: the failed addresses in its own layout, the copy after its
// marker line, the addresses in X-Failed-Recipients too. The copy's recipient is the second of
// two.
inline MarkedMessage EximPlainFailure(const QString& newsletterId, const char* recipientId,
                                      const char* address)
{
    // Exim writes the address as it delivered to it, in lower case.
    const QByteArray to = QByteArray(address).toLower();
    // Two failed addresses are listed, an unrelated one first. The copy's recipient comes second,
    // in X-Failed-Recipients, in the text list and in the SMTP error, each time in lower case
    // while address keeps the original mixed case. There is no MIME structure, and the copy
    // follows a dashed marker line.
    return {
        recipientId, address, Mark::Failed,
        "Return-path: <>\nEnvelope-to: bounces@sender.test\nDelivery-date: Sat, 12 Dec 2026 10:03:10 +0000\n"
        "Received: from Debian-exim by mx.twelve.test with local (Exim 4.96)\n"
        "\tid 1vXzAb-0002Cd-Ef\n\tfor bounces@sender.test; Sat, 12 Dec 2026 10:03:10 +0000\n"
        "X-Failed-Recipients: friend@twelve.test, " +
            to +
            "\nAuto-Submitted: auto-replied\nFrom: Mail Delivery System <Mailer-Daemon@mx.twelve.test>\n"
            "To: bounces@sender.test\nSubject: Mail delivery failed: returning message to sender\n"
            "Message-Id: <E1vXzAb-0002Cd-Ef@mx.twelve.test>\nDate: Sat, 12 Dec 2026 10:03:10 +0000\n\n"
            "This message was created automatically by mail delivery software.\n\n"
            "A message that you sent could not be delivered to one or more of its\n"
            "recipients. This is a permanent error. The following address(es) failed:\n\n"
            "  friend@twelve.test\n    Unrouteable address\n"
            "  " +
            to +
            "\n    host mail.twelve.test [192.0.2.12]\n"
            "    SMTP error from remote mail server after RCPT TO:<" +
            to + ">:\n    550 5.1.1 <" + to +
            ">: Recipient address rejected: User unknown in virtual mailbox table\n\n"
            "------ This is a copy of the message, including all the headers. ------\n\n" +
            CopyHeaders(newsletterId, recipientId, address) +
            "Content-Type: text/plain; charset=utf-8\n\nDear reader, spring is here\n"};
}

// Yahoo's classic notice: qmail's layout under Yahoo's own first line.
inline MarkedMessage YahooFailure(const QString& newsletterId, const char* recipientId, const char* address)
{
    const QByteArray to(address);
    // The same layout as QmailFailureNotice: the address in angle brackets ending in a colon, a
    // 554 reply that names the address again, and the copy after the same marker. There is no
    // enhanced status, only the bare 554.
    return {recipientId, address, Mark::Failed,
            "Return-Path: <>\nFrom: MAILER-DAEMON@yahoo.test\nTo: bounces@sender.test\n"
            "Subject: Failure Notice\nDate: Sat, 12 Dec 2026 10:04:00 +0000\n\n"
            "Sorry, we were unable to deliver your message to the following address.\n\n<" +
                to + ">:\n554: delivery error: dd This user doesn't have a yahoo.test account (" + to +
                ") [0] - mta1042.mail.thirteen.test\n\n"
                "--- Below this line is a copy of the message.\n\n" +
                CopyHeaders(newsletterId, recipientId, address) + "\nDear reader, spring is here\n"};
}

// Exchange's report as plain text alone, a gateway having dropped its report part: the recipients,
// the diagnostic information and the copy's headers after their fixed lines.
inline MarkedMessage ExchangePlainText(const QString& newsletterId, const char* recipientId,
                                       const char* address)
{
    const QByteArray to(address);
    // A single text/plain body in quoted-printable with a soft break inside the prose. The address
    // appears under the failure line and again before its #550 5.1.1 diagnostic. The copy's
    // headers follow "Original message headers:" and a Received line, and they end the message
    // with no body after them.
    return {recipientId, address, Mark::Failed,
            "From: Microsoft Outlook <postmaster@fourteen.test>\nTo: bounces@sender.test\n"
            "Date: Sat, 12 Dec 2026 10:05:00 +0000\nSubject: Undeliverable: Spring news\n"
            "Content-Type: text/plain; charset=\"us-ascii\"\nContent-Transfer-Encoding: quoted-printable\n"
            "MIME-Version: 1.0\n\n"
            "Delivery has failed to these recipients or groups:\n\n" +
                to +
                "\nThe e-mail address you entered couldn't be found. Please check the recipient's e-mail "
                "address and try=\n to resend the message.\n\n\n\n\n\n"
                "Diagnostic information for administrators:\n\n"
                "Generating server: mail.fourteen.test\n\n" +
                to +
                "\n#550 5.1.1 RESOLVER.ADR.RecipNotFound; not found ##\n\n"
                "Original message headers:\n\n"
                "Received: from mx.sender.test (192.0.2.1) by mail.fourteen.test (192.0.2.14)\n"
                " with Microsoft SMTP Server id 14.3.498.0; Sat, 12 Dec 2026 10:05:00 +0000\n" +
                CopyHeaders(newsletterId, recipientId, address)};
}

// Twenty returned messages of every shape above, each about its own recipient of the
// newsletter, "r01@..." to "r20@...".
inline QList<MarkedMessage> TwentyReturnedMessages(const QString& id)
{
    // Sixteen built shapes in this order, with recipient ids {U-R01} to {U-R16}; the four real
    // reports below add {U-R17} to {U-R20}.
    QList<MarkedMessage> box = {
        PostfixTwoRecipients(id, "{U-R01}", "r01@eleven.test", "alias01@eleven.test",
                             TwoRecipients::OwnFirst),
        PostfixTwoRecipients(id, "{U-R02}", "r02@eleven.test", "alias02@eleven.test",
                             TwoRecipients::OwnSecond),
        PostfixTwoRecipients(id, "{U-R03}", "r03@eleven.test", "alias03@eleven.test",
                             TwoRecipients::OtherOnly),
        EximPlainFailure(id, "{U-R04}", "R04@Twelve.test"),
        YahooFailure(id, "{U-R05}", "r05@yahoo.test"),
        ExchangePlainText(id, "{U-R06}", "r06@fourteen.test"),
        PostfixQuotedPrintable(id, "{U-R07}", "r07@five.test", false),
        PostfixQuotedPrintable(id, "{U-R08}", "r08@five.test", true),
        WebmailBase64(id, "{U-R09}", "r09@mail.test", true),
        WebmailBase64(id, "{U-R10}", "r10@mail.test", false),
        QmailFailureNotice(id, "{U-R11}", "r11@six.test"),
        GlobalReport(id, "{U-R12}", "r12-jos\xc3\xa9@seven.test"),
        EximDelayWarning(id, "{U-R13}", "r13@two.test"),
        DeliveredReport(id, "{U-R14}", "r14@eight.test"),
        ReadersForward(id, "{U-R15}", "r15@nine.test"),
        OutOfOffice(id, "{U-R16}", "r16@ten.test"),
    };
    // Each real report gets the domain that its own text says the message went to.
    const char* const ids[] = {"{U-R17}", "{U-R18}", "{U-R19}", "{U-R20}"};
    const char* const addresses[] = {"r17@one.test", "r18@two.test", "r19@three.test", "r20@four.test"};
    // Real reports become marks by their flags: delayed gives Delayed, otherwise temporary gives
    // Pending, otherwise Failed. Only WebmailDelay is delayed, so the four come out Failed,
    // Failed, Delayed, Failed.
    for (const RealReport& report : FourRealReports(id, ids, addresses))
        box.push_back({report.recipientId, report.address,
                       report.delayed ? Mark::Delayed : (report.temporary ? Mark::Pending : Mark::Failed),
                       report.text});
    // Names in the same order as box, twenty in all. A message added to box without a name here
    // makes the loop below read past the end of this array.
    const char* const shapes[] = {
        "Postfix, two recipients, own block (delayed) first",
        "Postfix, two recipients, own block (delayed) second",
        "Postfix, another recipient's block alone",
        "Exim plain text, own address second, other case",
        "Yahoo plain text",
        "Exchange in text/plain only",
        "Postfix quoted-printable, 5.1.1",
        "Postfix quoted-printable, 4.2.2",
        "Webmail base64 delay",
        "Webmail base64 failure",
        "qmail failure notice",
        "Global (UTF-8) report",
        "Exim delay warning",
        "Report of delivery",
        "A reader's forward of a report",
        "Out-of-office reply quoting the copy",
        "Postfix user unknown",
        "Exim report, mailbox full",
        "Webmail delay, reply on three lines",
        "Groupware, field names in other cases",
    };
    // The labels are set only after the real reports have joined, so indices 16 to 19 name those
    // four.
    for (qsizetype i = 0; i < box.size(); ++i)
        box[i].shape = shapes[i];
    return box;
}

inline const char* MarkName(Mark mark)
{
    // Each enumerator returns its own name. Mark::Nothing breaks out to the return after the
    // switch, and that return also covers any value outside the enumeration.
    switch (mark)
    {
    case Mark::Failed:
        return "Failed";
    case Mark::Pending:
        return "Pending";
    case Mark::Delayed:
        return "Delayed";
    case Mark::Nothing:
        break;
    }
    return "Nothing";
}
} // namespace BounceReports
