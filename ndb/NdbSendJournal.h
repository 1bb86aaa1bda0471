#pragma once

#include "base/Reason.h"
#include "ndb/NdbRecipientWord.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ndb
{
class CNdbLog;

// What a running send does, written beside the newsletter file as it happens, so that no end of
// the program (a crash, a kill, a power cut) between a delivery and the next save of the
// document loses it: opening the newsletter takes the journal into its send log, and so does a
// save before it writes the file, after which the journal is redundant.
//
// A send opens the journal (Open) before it mails anyone, and may not start when it cannot. Then,
// for each message, a hand-over line (HandOver) is on disk before the message's end-of-data line
// goes to the server, and its final status (Append) follows once the server answered. A recipient
// whose last line is a hand-over line may have the message: the log gives it "unknown", which is
// asked about before it is mailed again. Lines of many deliveries share one sync to the disk.
//
// Lines: the status number, a tab, the address percent-encoded, a tab, the time in milliseconds
// since the epoch, and, when there is one or the line counts no attempt, a tab and the reason of a
// failure or deferral in its stored form, percent-encoded, and then a tab and "0" when the line
// counts no attempt (a try that reached no server, or the answer to a message whose hand-over
// line counted it). A hand-over line has the status "unknown". A send begins with "start", a tab
// and its time, and, from this version on, a tab, the newsletter's identifier (its issue), a tab
// and the newsletter file's path, both percent-encoded: the lines that follow belong to that
// issue, sent from that file.
//
// A send of a newsletter with an identifier writes every line twice: beside the file, and in the
// person's record of the issue's sends (ndb/NdbSendRecord.h), which outlives the file.
class CNdbSendJournal
{
public:
    // The journal of the newsletter file at that path; an empty path has none. With the issue's
    // identifier, every line goes to the issue's record too.
    explicit CNdbSendJournal(const QString& newsletterPath, const QString& issueId = {});
    // Puts every line on disk first.
    ~CNdbSendJournal();
    CNdbSendJournal(const CNdbSendJournal&) = delete;
    CNdbSendJournal& operator=(const CNdbSendJournal&) = delete;

    // Opens the journal for a send, creating it when absent, and puts the line that starts the send
    // on disk. False when it cannot: Failure then says why (a newsletter without a file, a folder
    // that may not be written, a full disk or quota, a link or another account's file).
    bool Open();
    // When the send began: the time of its start line, once Open wrote it.
    QDateTime Started() const;
    // The message to the address is about to go over in full; true once its line is on disk. Safe
    // from any thread. This and Append open the journal first when Open was not called.
    bool HandOver(const QString& address);
    // The final status of a delivery, written at once and on disk with the next hand-over or a
    // moment later. Safe from any thread.
    bool Append(int status, const QString& address, const Reason& reason = {}, bool attempt = true);
    // Puts every line written so far on disk; false when one is not.
    bool Sync();
    // The system's error number of the first write or sync that failed, 0 while none did; a
    // journal that failed writes no more lines.
    int Failure() const;
    // The file that failed, when one did; else the journal beside the newsletter.
    QString Path() const;

    static QString PathFor(const QString& newsletterPath);
    // Which lines of a journal a newsletter takes into its log: those of its own issue (and of
    // journals too old to name one), and of its recipients' addresses only, so that a damaged or
    // foreign line makes no entry for an address nobody has. An empty filter takes every line.
    struct Filter
    {
        QString issueId;
        // The addresses, asked for once a journal with lines was read: a save finds none
        // nearly always, and a set of a hundred thousand addresses is most of its work.
        std::function<QSet<QString>()> addresses;
    };
    // What reading the journal beside a newsletter found.
    struct Reading
    {
        // A journal that is a link, not a regular file or another account's file (see Replay).
        bool refused{false};
        // The journal was there and was read to its end.
        bool read{false};
        // The start times of the sends it holds, in milliseconds since the epoch.
        QList<qint64> starts;
    };
    // What the journal beside the newsletter file says of its recipients, as a send's words for
    // the newsletter to take into its log (CNdbNewsletter::TellRecipients), in the order they were
    // written, with the lines the filter takes only, read against the log as it stands. Each
    // counts as an attempt at its time unless the line counts none or the log counted one at that
    // time or later (it holds the line already, so taking a journal in twice counts nothing twice);
    // lines that cannot be read are skipped. A line never lowers the status the log holds (a
    // deferral does not replace an unknown outcome, and neither replaces a delivery or a refusal),
    // except the answer about a message that follows its hand-over line. A journal that is a link,
    // not a regular file or a file of another account is not read (anyone who can write the
    // folder could have planted it to mark recipients as sent): refused then tells so, and there
    // are no words. The reading tells what it found.
    static std::vector<RecipientWord> Replay(const CNdbLog& log, const QString& newsletterPath,
                                             bool* refused = nullptr, const Filter& filter = {},
                                             Reading* reading = nullptr);
    // Whether the journal beside the newsletter file has a hand-over line: a message of its send
    // went over, so the send's record is in the journal until a save of the newsletter holds it.
    // A journal that is not read (see Replay) has none.
    static bool HoldsHandOver(const QString& newsletterPath);
    static void Remove(const QString& newsletterPath);

    // Every sync of a journal's data to the disk goes through this function (fdatasync by
    // default), so that a test can see when a line reached the disk.
    using DataSync = int (*)(int handle);
    static void SetDataSyncForTesting(DataSync sync);

    struct Lines
    {
        QList<QByteArray> lines;
        // When the file was last changed.
        QDateTime written;
    };
    // The whole lines of the file; none when it is missing, larger than the bytes or not ours to
    // read (refused then tells which).
    static std::optional<Lines> ReadLinesOf(const QString& file, qint64 maxBytes, bool* refused);
    // The file's bytes as they stand, the cut line after the last line end included, under the
    // same rules; for a reader of many lines that takes them in place. With a stop, the bytes are
    // read a few megabytes at a time, and none once it is set.
    static std::optional<QByteArray> ReadBytesOf(const QString& file, qint64 maxBytes, QDateTime* written,
                                                 bool* refused, const std::atomic<bool>* stop = nullptr);
    // A line that starts a send: its time, issue and file, where the line names them.
    struct Start
    {
        qint64 time{0};
        QString issueId;
        QString newsletterPath;
    };
    static std::optional<Start> ReadStart(const QByteArray& line);

private:
    // The whole lines of the journal beside the newsletter file.
    static std::optional<Lines> ReadLines(const QString& newsletterPath, bool* refused);
    struct Target
    {
        QString path;
        int handle{-1};
    };

    static qint64 NewStart();
    bool OpenLocked();
    bool OpenTarget(Target& target, const QByteArray& startLine);
    // Writes the line; its number in the order of writing, 0 when it was not written.
    quint64 Write(const QByteArray& line);
    // Waits until the line of that number is on disk.
    bool WaitForDisk(quint64 line, std::unique_lock<std::mutex>& lock);
    // The syncing thread: one sync covers every line written before it began. A hand-over asks for
    // one at once; other lines wait a moment for a hand-over to share it.
    void SyncLines();
    void Close();

    QString m_newsletterPath;
    QString m_issueId;
    // The journal beside the newsletter, then the issue's record.
    std::vector<Target> m_targets;
    QString m_failedPath;
    bool m_open{false};
    qint64 m_started{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_written{0};
    quint64 m_onDisk{0};
    quint64 m_wanted{0};
    std::optional<std::chrono::steady_clock::time_point> m_syncBy;
    int m_failure{0};
    bool m_closing{false};
    // While the syncing thread runs.
    bool m_syncing{false};
    std::thread m_syncer;
};
} // namespace ndb
