#pragma once

#include "ndb/NdbSendJournal.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace ndb
{
class CNdbLog;
class CNdbNewsletter;

// The person's own record of an issue's sends: every hand-over and outcome of every send of a
// newsletter, kept by the newsletter's identifier (its issue) in the user's state folder
// ($XDG_STATE_HOME, else ~/.local/state, then "Kelvora/sends"; one file per issue, owner only).
// The send's journal writes it, synced as it writes itself, in the journal's line format
// (ndb/NdbSendJournal.h); this class is its one reader. It outlives the file a send went from,
// so that a copy, a second Save As or a moved file mails nobody twice. Another machine or account
// has no record: there the file's log and mark decide.
//
// It holds each address's state, not only its history: what the person does (Clear Send Status)
// and what the program learns after a send (a returned message) are written to it as state lines
// ("state", a tab, the status, the address and the time), which stand whatever the lines before
// them say. Addresses are compared case-free.
//
// A record grows by two lines of some 50 bytes per recipient and send until the send ends, when
// it is compacted to one line per address; one is kept KeptDays after its last line, and the
// opening of a send drops older ones, never the record of the issue it sends.
class CNdbSendRecord
{
public:
    // What the record says of an address: its last status (a delivery or a refusal over not
    // knowing the end, over a deferral, unless a state line set it), when, and from which
    // newsletter file.
    struct Mailing
    {
        int status{0};
        // Milliseconds since the epoch.
        qint64 when{0};
        QString file;
        // The last line of the address handed a message over: the next is the server's answer.
        bool answerDue{false};
        // The last line of the address is a state line: the person or a returned message set it.
        bool stated{false};
        // The address as the latest line wrote it.
        QString address;

        QDateTime When() const { return QDateTime::fromMSecsSinceEpoch(when); }
    };

    // The record of the issue as it stands; none for an issue without a record, or one not ours
    // to read. A record to millions takes seconds to read: once stop is set the reading ends
    // within a few thousand lines, and the record is empty and Stopped.
    explicit CNdbSendRecord(const QString& issueId, const std::atomic<bool>* stop = nullptr);
    bool Stopped() const { return m_stopped; }
    const Mailing* Find(const QString& address) const;
    bool IsEmpty() const { return m_mailings.empty(); }
    // Whether a message of the issue went to anyone: a delivery or a hand-over stands recorded.
    bool KnowsMailing() const;
    // The sends the record holds, by their start lines.
    const QList<CNdbSendJournal::Start>& Starts() const { return m_starts; }

    // What the open document says of addresses that its next save gives the record (see
    // CNdbNewsletter::TellRecipients): the plan of a send from it, and Save As, read them as
    // standing over every line.
    void TakeUnsaved(const QList<QPair<QString, int>>& states);

    // Sets the state of the addresses: the person cleared them (0: they may be mailed again) or a
    // returned message says they failed or wait (NdbSendFailedPermanently, NdbSendPending). The
    // lines are on disk when it returns; 0, else the system's error number (the folder or the
    // record refused, see PrepareFolder).
    static int SetStates(const QString& issueId, const QList<QPair<QString, int>>& states);
    // Rewrites the record with one line per address, as it reads now: done when a send ends,
    // under the issue's lock, so that no send writes meanwhile. A state line set while it reads
    // follows the compacted lines: SetStates waits for the rename. 0, else the error number.
    static int Compact(const QString& issueId);
    // Removes what a compaction of the issue's record that a crash cut short left behind: called
    // under the issue's lock, when no compaction of it can run.
    static void RemoveLeftovers(const QString& issueId);
    // Called by Compact once its lines are written and before it reads what came meanwhile.
    static void SetBeforeReplacingForTesting(std::function<void()> call);
    // Called with the stop as a reading of a record begins, on the reading's thread.
    static void SetBeforeReadingForTesting(std::function<void(const std::atomic<bool>* stop)> call);

    static QString Folder();
    // An empty identifier has no record.
    static QString PathFor(const QString& issueId);
    // Makes the folder, its owner's only, and drops the records kept past their time but the
    // issue's own. 0, else the error number: ELOOP for a link in the folder's place, ENOTDIR for
    // anything else there that is no folder, EPERM for another account's folder.
    static int PrepareFolder(const QString& keptIssueId = {});
    static constexpr int KeptDays = 400;
    // A record larger than this is no record of ours: twice the lines of ten sends to a million.
    static constexpr qint64 MaxBytes = qint64(1024) * 1024 * 1024;

private:
    // One line of the record; a start line names the file the lines after it were sent from.
    void TakeLine(QByteArrayView line, QString& file, QString& address);
    // The mailing of the address, a new one when the record had none.
    Mailing& MailingOf(const QString& address);
    // The slot of the index that holds the address, else the free one where it would go.
    size_t SlotOf(QStringView address, size_t hash) const;
    // The index with that many slots, a power of two, the mailings in it again.
    void Reindex(size_t slotCount);
    // The line that writes the mailing back, as Compact does.
    static QByteArray LineOf(const Mailing& mailing);
    // The record as Compact writes it: its start lines, then each file's line and its mailings.
    QByteArray CompactedLines(const QString& issueId) const;

    // In the order the addresses first came. A record to a million is read before every Send:
    // a line costs no memory of its own, an address its mailing, its hash and a slot.
    std::vector<Mailing> m_mailings;
    // The hash of each mailing's address case-folded, and an open index by it: each slot holds the
    // place of its mailing counted from 1, 0 when free; at most half of them are taken.
    std::vector<size_t> m_hashes;
    std::vector<quint32> m_slots;
    QList<CNdbSendJournal::Start> m_starts;
    // The bytes of the whole lines read.
    qint64 m_bytesRead{0};
    bool m_stopped{false};
};

// Where a recipient stands in the send of its newsletter: the one answer to whether the send is
// over for that address, from the newsletter's log and, where there is one, the issue's record.
enum class SendStanding
{
    Settled,         // delivered or refused: not mailed again
    Waiting,         // never tried, or deferred: mailed
    InDoubt,         // a message went over and nobody knows its end: mailed only when asked
    MailedElsewhere, // the log knows nothing of it, the record says a server took it
};
SendStanding StandingOf(const CNdbLog& log, const QString& address, const CNdbSendRecord* record);

// Whether the newsletter's send is over: no send began, or every enabled recipient that is not
// blocked is settled, and the file holds no mark of a send whose record it lost. When it is not
// and the record says another copy mailed some of them, fromCopy gets the latest such mailing.
// A reading of the record stopped (see CNdbSendRecord) answers that it is not over.
bool IsSendOver(const CNdbNewsletter& newsletter, CNdbSendRecord::Mailing* fromCopy = nullptr,
                const std::atomic<bool>* stop = nullptr);
} // namespace ndb
