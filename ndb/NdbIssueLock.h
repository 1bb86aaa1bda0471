#pragma once

#include <QDateTime>
#include <QString>

namespace ndb
{
// One send of an issue at a time on this account: a send holds this lock on the issue's record
// from before it chooses whom to mail until it ends, whichever file, copy or program window
// sends. The lock is an open-file-description lock on the first byte of a file beside the record,
// so a crashed program holds nothing. The file names the newsletter that sends, for a second Send
// to tell.
class CNdbIssueLock
{
public:
    // A short turn at writing the issue's record besides the send: the next byte of the same file.
    // Whoever appends a line outside the send's journal takes it, and so does a compaction for its
    // last read and the rename that replaces the record, so that no line falls between the two.
    // Waits for the turn; let go when it goes.
    class RecordTurn
    {
    public:
        explicit RecordTurn(const QString& issueId);
        ~RecordTurn();
        RecordTurn(const RecordTurn&) = delete;
        RecordTurn& operator=(const RecordTurn&) = delete;
        // 0 once taken, else the system's error number.
        int Error() const { return m_error; }

    private:
        int m_handle{-1};
        int m_error{0};
    };

    enum class Outcome
    {
        Taken,
        // Another send of the issue holds it: Holder names its file.
        Busy,
        // The record's folder or the lock's file refused: Error says why.
        Failed,
    };

    CNdbIssueLock() = default;
    ~CNdbIssueLock();
    CNdbIssueLock(const CNdbIssueLock&) = delete;
    CNdbIssueLock& operator=(const CNdbIssueLock&) = delete;

    // Takes the lock of the issue for the newsletter file at the path, letting go of one held
    // before. An issue without an identifier has nothing to lock: Taken.
    Outcome Take(const QString& issueId, const QString& newsletterPath);
    void Release();
    bool IsHeld() const { return m_handle >= 0; }
    // The newsletter file whose send holds the lock, after Busy; empty when it did not say.
    const QString& Holder() const { return m_holder; }
    // The holder's last sign of life, after Busy: when it took the lock or last wrote a line of
    // the issue's record (its send writes one for every message), whichever came later. A send
    // that hangs stays silent; one that waits for its person's answer too.
    const QDateTime& HolderLastSeen() const { return m_holderLastSeen; }
    // The system's error number, after Failed.
    int Error() const { return m_error; }
    // The lock's file, after Busy or Failed.
    const QString& Path() const { return m_path; }

    static QString PathFor(const QString& issueId);

private:
    int m_handle{-1};
    QString m_holder;
    QDateTime m_holderLastSeen;
    QString m_path;
    int m_error{0};
};
} // namespace ndb
