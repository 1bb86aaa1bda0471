#pragma once

#include "mail/SendPlan.h"
#include "ndb/NdbIssueLock.h"

#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <shared_mutex>

class CKVSmtpServer;
namespace ndb
{
class CNdbNewsletter;
class CNdbSendJournal;
} // namespace ndb

// One send of a newsletter's issue, from before it chooses whom to mail until the issue's record is
// compacted: the one owner of the issue's lock, the journal, the file's mark, the send log's write
// and the compaction, and the one writer of what the plan's answers change. The Send Status window
// shows it and asks the person; this acts. A test send has none of them.
class CSendRun
{
public:
    // The document's lock for writing, held while the run changes the newsletter.
    using WriteLock = std::function<std::unique_lock<std::shared_mutex>()>;

    CSendRun(ndb::CNdbNewsletter& newsletter, bool testSend, WriteLock writeDocument);
    // Waits for the mark, then ends as End does.
    ~CSendRun();
    CSendRun(const CSendRun&) = delete;
    CSendRun& operator=(const CSendRun&) = delete;

    // Takes the lock of the newsletter's issue: one send of it at a time, the recipients chosen
    // under it. What came of it stays in IssueLock.
    void LockIssue();
    ndb::CNdbIssueLock::Outcome IssueLockOutcome() const { return m_issueLockOutcome; }
    const ndb::CNdbIssueLock& IssueLock() const { return m_issueLock; }

    // The person's answers about those the record says a server took: they stay out, and the log
    // learns it; or a new issue of the newsletter, under its own lock, mails everyone.
    void LeaveOutMailedElsewhere(CSendPlan& plan);
    void StartNewIssue(CSendPlan& plan);

    // Before anyone is mailed: what the person told the newsletter since its last save goes into
    // the record (the send acts on it), the journal opens, beside the file and in the record, and
    // the engine journals every message into it; the file is marked with the send on a thread of
    // its own. False when the record or the journal cannot be written: Journal() says which.
    bool Begin(CKVSmtpServer& engine, const CSendPlan& plan);
    const ndb::CNdbSendJournal* Journal() const { return m_journal.get(); }
    // The error number of a record that did not take the person's words at Begin, else 0.
    int RecordFailure() const { return m_recordFailure; }

    // Whether marking the file failed; once it has ended, the failure is kept.
    bool MarkFailed();
    void WaitForMark();
    int MarkFailure() const { return m_markFailure; }

    // Writes every address's outcome into the newsletter's send log, once: the engine writes no
    // more lines from here on.
    void WriteLog(CKVSmtpServer& engine);
    bool IsLogWritten() const { return m_logWritten; }
    // The send is over: its record compacted to one line per address once nobody writes it any
    // more, and the issue's lock let go, so that another send may begin.
    void End();
    // Ends the run on a thread of its own: compacting a record to a million takes seconds. A run
    // of the same issue taken up in this program meanwhile waits for it in LockIssue.
    static void EndBeside(std::unique_ptr<CSendRun> run);

private:
    ndb::CNdbNewsletter& m_newsletter;
    bool m_testSend;
    WriteLock m_writeDocument;
    // The issue the lock is held for: End needs no newsletter, which may be gone by then.
    QString m_issueId;
    ndb::CNdbIssueLock m_issueLock;
    ndb::CNdbIssueLock::Outcome m_issueLockOutcome{ndb::CNdbIssueLock::Outcome::Taken};
    std::shared_ptr<ndb::CNdbSendJournal> m_journal;
    int m_recordFailure{0};
    std::future<int> m_marking;
    int m_markFailure{0};
    bool m_logWritten{false};
};
