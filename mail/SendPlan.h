#pragma once

#include "ndb/NdbSendRecord.h"

#include <QDateTime>

#include <atomic>
#include <functional>
#include <future>
#include <shared_mutex>
#include <vector>

namespace ndb
{
class CNdbNewsletter;
class CNdbUser;
} // namespace ndb

// Whom one send of a newsletter mails, decided from the newsletter's send log and the record of
// its issue's sends on this computer: those still waiting are mailed; those in doubt (a message
// went over and nobody knows its end) only when the person says so; those the record says a
// server took, from another copy or from this file when its log lost them, are left out unless
// the person starts a new issue. Nobody blocked is mailed; a test send mails the rest of its list
// whatever the log says. The window asks the person; the plan decides and writes what the answers
// change into the newsletter.
class CSendPlan
{
public:
    // Those the record says a server took while the file's log knows nothing of them.
    struct MailedElsewhere
    {
        int count{0};
        // The mailing the person is told of: the latest copy that mailed them, another copy
        // before this file.
        ndb::CNdbSendRecord::Mailing mailing;
        // The file's own log lost them: there is nothing to choose.
        bool fromThisFile{false};
    };

    // The document's lock for reading, held while the plan reads the newsletter's records.
    using ReadLock = std::function<std::shared_lock<std::shared_mutex>()>;

    // Reads the record of the issue and sorts the list by it and the log. A large record takes a
    // while to read: this runs on a thread of its own, which holds the document's lock while it
    // reads the newsletter, not while it reads the record. Once stop is set it ends within
    // milliseconds with a plan that is Stopped and mails nobody.
    static CSendPlan Prepare(const ndb::CNdbNewsletter& newsletter, const std::vector<ndb::CNdbUser*>& list,
                             bool testSend, const ReadLock& readDocument = {},
                             const std::atomic<bool>* stop = nullptr);
    bool Stopped() const { return m_stopped; }

    const std::vector<ndb::CNdbUser*>& ToMail() const { return m_toMail; }
    // How many the list it sorted holds.
    size_t Listed() const { return m_list.size(); }
    // Nobody to mail, to ask about or to leave out.
    bool IsEmpty() const;
    // Nobody to mail because everyone of the list that is not blocked is settled: the newsletter
    // was sent to them all.
    bool IsSentToAll() const { return IsEmpty() && m_settled > 0; }
    // Those whose last delivery nobody knows the end of, and of them those whose server did not
    // answer after the whole message; the others' send was stopped while their message went over.
    int InDoubt() const { return int(m_inDoubt.size()); }
    int UnansweredInDoubt() const { return m_unansweredInDoubt; }
    const MailedElsewhere& Elsewhere() const { return m_elsewhere; }
    bool StartedNewIssue() const { return m_newIssue; }

    // The person's answers. Those mailed elsewhere stay out: the file's log learns they were
    // sent, so that it tells the same from now on.
    void LeaveOutMailedElsewhere(ndb::CNdbNewsletter& newsletter);
    // A new issue of the newsletter instead: everyone of the list is mailed, those included.
    void StartNewIssue(ndb::CNdbNewsletter& newsletter);
    void MailInDoubt();
    void LeaveOutInDoubt() { m_inDoubt.clear(); }

    // Marks the newsletter file with the send that began at that time, on a thread of its own (the
    // file is rewritten whole): the system's error number, 0 once it is marked. A new issue's mark
    // makes the file that issue.
    std::future<int> MarkFile(const ndb::CNdbNewsletter& newsletter, const QDateTime& started) const;

    // Called on the preparing thread before the record is read, so that a test can hold the
    // reading while it looks at the window.
    static void SetBeforeReadingForTesting(std::function<void()> call);

private:
    void Sort(const ndb::CNdbNewsletter& newsletter, const ndb::CNdbSendRecord* record,
              const std::atomic<bool>* stop = nullptr);
    // Mails nobody: the reading was stopped.
    void Stop();
    void TellMailedElsewhere(const ndb::CNdbSendRecord::Mailing& mailing, const QString& ownFile);

    std::vector<ndb::CNdbUser*> m_list;
    bool m_testSend{false};
    std::vector<ndb::CNdbUser*> m_toMail;
    std::vector<ndb::CNdbUser*> m_inDoubt;
    int m_unansweredInDoubt{0};
    int m_settled{0};
    std::vector<ndb::CNdbUser*> m_mailedElsewhere;
    MailedElsewhere m_elsewhere;
    bool m_newIssue{false};
    bool m_stopped{false};
};
