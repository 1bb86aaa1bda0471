#pragma once

#include "base/Reason.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace ndb
{
class CNdbNewsletter;
}

// Reads the POP3 mailbox of a newsletter's sender profile on a worker thread and finds the
// returned copies of the newsletter: delivery reports (mail/ReturnedMail.h) whose returned copy
// carries the newsletter's tracking id. Messages are never deleted on the server.
//
// The worker shares the checker's state, so a worker still inside a slow POP3 exchange after
// the destructor's wait finds that state alive; it then reports nothing.
class CBounceChecker
{
public:
    // What a report's Action field says became of the message.
    enum class Action
    {
        Failed,
        // Not delivered yet; the receiving server goes on trying.
        Delayed,
    };
    // What a returned message says about its recipient: the report's Status field ("5.1.1"),
    // the receiving server's reply from its Diagnostic-Code field ("550 5.1.1 User unknown"),
    // each empty when the report has none, the status code read from the Status field and the
    // action.
    struct Bounce
    {
        int code{0};
        QString status;
        QString diagnostic;
        Action action{Action::Failed};

        bool IsTemporary() const { return CBounceChecker::IsTemporary(code); }
        bool IsPermanent() const { return CBounceChecker::IsPermanent(code); }
        bool IsDelayed() const { return action == Action::Delayed; }
        bool operator==(const Bounce&) const = default;
    };
    using SeenMap = std::map<QString, QString>;
    using ResultMap = std::map<QString, Bounce>;
    // Recipient id -> the address the newsletter's copy was sent to.
    using AddressMap = std::map<QString, QString>;

    CBounceChecker();
    ~CBounceChecker();
    CBounceChecker(const CBounceChecker&) = delete;
    CBounceChecker& operator=(const CBounceChecker&) = delete;

    // Starts a check when sender field 220 is set and no check runs; true when the worker started.
    // The worker thread calls done when the check has ended, whatever its outcome.
    bool Start(ndb::CNdbNewsletter& newsletter, std::function<void()> done);
    bool IsRunning() const;
    // Asks a running check to end and waits for it in 100 ms steps, at most tries times; true
    // when no check runs any more.
    bool Stop(int tries);
    // The id of the newsletter the last check was started for.
    QString GetNewsletterId() const;
    // Unique id of every message examined -> the recipient id found in it (empty when none).
    // Read after the check is done.
    SeenMap GetSeenMessages() const;
    // Recipient id -> what the latest returned message for the recipient says; a delay reported
    // after a failure leaves the failure.
    ResultMap GetResults() const;
    // Why the last check could not read the mailbox; none when it could. Read after it is done.
    Reason GetFailure() const;

    // What a returned message says: the recipient id of the tracking id that follows the
    // newsletter id in the returned copy, when the report's block for that recipient's address
    // tells of a failure with a temporary or permanent status, or of a delay, and what that block
    // says. Any other message (no report, a report without a block for the copy's own recipient,
    // one that the message was delivered, relayed or expanded, or one without an action or a
    // status) names no recipient.
    static void ScanMessage(const QString& text, const QString& newsletterId, const AddressMap& addresses,
                            QString& key, Bounce& bounce);
    // The leading decimal digits (an optional sign allowed) of the trimmed text; 0 when none.
    static int ReadStatusCode(const QString& text);
    static bool IsTemporary(int code) { return code == 4 || (code >= 400 && code <= 499); }
    static bool IsPermanent(int code) { return code == 5 || (code >= 500 && code <= 599); }

    struct State;

private:
    std::shared_ptr<State> m_state;
};
