#pragma once

#include "base/Reason.h"
#include "mail/RecipientMerge.h"
#include "mail/SendObserver.h"
#include "mail/SendQueueEntry.h"
#include "mail/VexaMail.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace ndb
{
class CNdbNewsletter;
class CNdbSendJournal;
class CNdbUser;
} // namespace ndb

// The send engine: delivers one merged copy of a message to every recipient, directly to each
// recipient's mail exchanger or through a relay, from worker threads.
//
// The engine lives in shared ownership: every worker holds a reference, so a worker that
// outlasts the waits of Stop never finds its engine freed. Start therefore needs an engine made
// with std::make_shared.
class CKVSmtpServer : public std::enable_shared_from_this<CKVSmtpServer>
{
public:
    CKVSmtpServer();
    virtual ~CKVSmtpServer();

    CKVSmtpServer(const CKVSmtpServer&) = delete;
    CKVSmtpServer& operator=(const CKVSmtpServer&) = delete;

    // Copies the message, the newsletter's values and the recipients, and starts the workers:
    // one in relay mode, 1 to 100 (sender field 101) in direct mode. False while workers run.
    bool Start(const CVexaMail& message, const ndb::CNdbNewsletter* newsletter,
               const QString& unsubscribeAddress, ISendObserver* observer,
               std::vector<ndb::CNdbUser*> recipients, const std::map<int, bool>& fieldCodes);
    // Stops the job: no entry is taken any more, and a delivery whose message has not gone over
    // in full gives up at its next step, its entry left in progress (one whose hand-over is being
    // journalled goes on to its end of data). Waits up to the seconds for the workers to end; true
    // when none runs.
    bool Stop(int seconds);
    // Every entry counts in exactly one figure: the one of its status.
    struct Progress
    {
        int total{0};
        int inProgress{0};
        int sent{0};
        int failed{0};
        int deferred{0};
        int unknown{0};
        // The address of the entry taken last.
        QString address;

        int Done() const { return sent + failed + deferred + unknown; }
    };
    Progress GetProgress();
    int GetRunningWorkers();
    // The addresses whose message went over in full and whose server's answer is awaited: once
    // the job is stopped, only these may still end as sent.
    std::vector<QString> GetAddressesHandedOver();
    // The delivery under way that has waited longest at its stage, when one has: the server and
    // how long it has kept it there.
    struct Wait
    {
        QString host;
        Reason::Stage stage{Reason::Stage::Connecting};
        std::chrono::steady_clock::duration waited{};
    };
    std::optional<Wait> GetLongestWait();
    // The relay's reply when it refused the login for good; the job then stops at once.
    std::optional<int> GetLoginRefusal();
    // Every entry's address and status, read under the queue's lock.
    std::vector<std::pair<QString, int>> GetStatuses();
    // The same with each failed or deferred entry's reason.
    struct Outcome
    {
        QString address;
        int status{SendQueueEntry::Waiting};
        Reason reason;
        bool reachedServer{false};
        // Of an entry still in progress: how far its delivery came, and with which server.
        Reason::Stage stage{Reason::Stage::Connecting};
        QString host;

        // What the send log and the journal keep of it: the log's status, 0 for none, and why.
        struct Logged
        {
            int status{0};
            Reason reason;
        };
        // One left in progress by a stop may have arrived when its message had gone over in full
        // (unknown), has not when it was held back or stopped at a server (pending, and why), and
        // is as if never taken when the stop came before it turned to a server.
        Logged ForLog() const;
    };
    std::vector<Outcome> GetOutcomes();
    // The relay ("host:port") and the network error when the job stopped because the relay could
    // not be reached RelayFailureLimit times in a row.
    struct RelayFailure
    {
        QString server;
        Reason reason;
    };
    std::optional<RelayFailure> GetRelayFailure();
    // One failure to reach the relay may be a restart or a dropped connection; this many in a
    // row, each half a second or more after the one before, mean it is down, and going on would
    // only defer the rest of the list one by one.
    static constexpr int RelayFailureLimit = 3;
    // A server ("host:port" of the relay, the name of an exchanger) that left too many ends of
    // messages without an answer: it takes them and then closes or keeps silent, and each may
    // have arrived. Too many are UnansweredEndLimit in a row, or more than UnansweredShareLimit of
    // its last UnansweredShareWindow ends, as a server that answers only now and then leaves them.
    struct UnansweredServer
    {
        QString server;
        // Of its last ends, how many it left unanswered: all of them when it left them in a row.
        int unanswered{0};
        int ends{0};

        bool InARow() const { return unanswered == ends; }
        bool operator==(const UnansweredServer&) const = default;
    };
    static constexpr int UnansweredEndLimit = 3;
    static constexpr int UnansweredShareLimit = 5;
    static constexpr int UnansweredShareWindow = 20;
    // The relay that did: going on would leave the rest of the list in the same doubt, so the
    // job stopped.
    std::optional<UnansweredServer> GetUnansweredServer();
    // The exchangers that did, in the order they did: each one's own share stops, its
    // recipients not mailed yet stay pending, and the rest of the list goes on. An exchanger that
    // an earlier send set aside (its recipients' log says so) is on trial: it is given one message
    // at a time, and set aside again at the first end it leaves unanswered.
    std::vector<UnansweredServer> GetSetAsideExchangers();
    // Nothing is reported to the observer any more; a report under way has ended on return.
    void DetachObserver();
    // The journal of the job, opened (ndb::CNdbSendJournal::Open): each message's hand-over line
    // is on disk before its end-of-data line goes, and each final status is written as it is
    // recorded. A line that cannot be written stops the job as Stop does, and the message whose
    // hand-over it was is held back.
    void SetJournal(std::shared_ptr<ndb::CNdbSendJournal> journal);
    // Why the job stopped when the journal could not be written (Reason::Kind::JournalNotWritten).
    std::optional<Reason> GetJournalFailure();
    // Stops the job, ends the journalling and gives every entry's outcome at that moment: each
    // final status among them is in the journal, and nothing a worker records later will be. A
    // worker still waiting for a server then cannot change what its window wrote into the send
    // log, and one whose message has not gone over in full gives up before its end-of-data line:
    // an entry in progress at the end of data may have arrived (its hand-over line says so), any
    // other has not. The journal's lines are on disk on return.
    std::vector<Outcome> DetachJournal();

    // The addresses to deliver the domain's mail to, to be tried in this order: the IPv4 address
    // of each of its mail exchangers by preference (of equal preferences the one listed last
    // first), looked up through the same name servers as the MX records; an exchanger without
    // an address is left out. A domain without MX records but with an address is its own
    // exchanger. False when there is none or a query fails; failure then tells why (no such
    // domain, no mail server, a name server that refused or did not answer, an exchanger with
    // only an IPv6 address). Only found exchangers are remembered.
    bool LookUpMailExchangers(const QString& domain, QStringList& hosts, Reason* failure = nullptr);
    // The first of them.
    bool LookUpMailExchanger(const QString& domain, QString& host, Reason* failure = nullptr);
    QString FindCachedMailExchanger(const QString& domain);

    // Direct delivery talks to port 25; only tests move it to a server of their own.
    static int GetDirectDeliveryPort();
    static void SetDirectDeliveryPortForTesting(int port);
    // Every take of a recipient pauses 500 ms, which bounds a worker to two messages a second;
    // tests of many recipients shorten it.
    static void SetTakePauseForTesting(int milliseconds);

private:
    friend int SendWorker(std::shared_ptr<CKVSmtpServer> engine);

    // Keeps an entry's stage as its delivery moves on, and ends the delivery once the job stops.
    class DeliveryWatch final : public ISessionWatch
    {
    public:
        DeliveryWatch(CKVSmtpServer& engine, SendQueueEntry& entry) : m_engine(engine), m_entry(entry) {}
        void Reached(Reason::Stage stage, const QString& host) override
        {
            m_engine.Advance(m_entry, stage, host);
        }

    private:
        CKVSmtpServer& m_engine;
        SendQueueEntry& m_entry;
    };

    struct Throttle
    {
        int every{0};
        int pauseSeconds{0};
    };

    void BuildQueue(const std::vector<ndb::CNdbUser*>& recipients);
    SendQueueEntry* TakeNextRecipient();
    void SetRecipientResult(SendQueueEntry* entry, int status, const Reason& reason, bool reachedServer);
    // Moves the entry's delivery to the stage; throws DeliveryStopped once the job is stopped.
    void Advance(SendQueueEntry& entry, Reason::Stage stage, const QString& host);
    // The message is about to go over in full: journals it, or throws DeliveryStopped.
    void HandOver(SendQueueEntry& entry, const QString& host);
    // Records that the journal could not be written, as the entry's reason when given, and stops.
    void FailJournal(SendQueueEntry* entry);
    std::vector<Outcome> ReadOutcomes() const;
    // Counts a failure to reach the relay, or clears the count; stops the job at the limit.
    void CountRelayFailure(bool failed, const Reason& reason);
    // Keeps whether the entry's server answered the end of its message; at the bound, stops the
    // job (the relay) or sets the exchanger aside.
    void CountUnansweredEnd(const SendQueueEntry& entry);
    void SetAside(const UnansweredServer& exchanger);
    bool IsSetAside(const QString& exchanger);
    QString RelayName() const;
    void RefuseLogin(int reply);
    void EnterWorker();
    void LeaveWorker();
    int GetQueueSize() const { return int(m_queue.size()); }
    void DeleteQueue();
    // Moves the entry to the status and keeps the counts in step; called under the queue's lock.
    void SetStatus(SendQueueEntry& entry, int status);
    void ReportProgress();
    void ReportPause(bool paused, int step);
    bool IsRelay() const;
    Throttle GetThrottle() const;
    int CountWorkers() const;
    // Sends one recipient's copy; throws what the mail library throws.
    void Deliver(CVexaMail& mail, const CRecipientMerge& merge, const ndb::CNdbUser& recipient);
    // The exchangers of the address's domain in the order to try them; throws a CMailError that
    // says why when there is none.
    QStringList MailExchangersOf(const QString& address);
    QStringList CachedMailExchangers(const QString& domain);
    // The exchanger's name of an address a delivery talks to; any other host as it is.
    QString NameOfHost(const QString& host);
    // The pause after every "every" messages of a relay send.
    void PauseAfter(int taken, const Throttle& throttle);

    CVexaMail m_template{QString(), QString(), 25, QString(), QString()};
    MergeSource m_source;
    std::unique_ptr<CRecipientMerge> m_merge;
    ISendObserver* m_observer{nullptr};
    std::atomic<bool> m_stop{false};
    std::map<QString, QStringList> m_mailExchangers;
    // Each exchanger's address and its name, for what the person reads.
    std::map<QString, QString> m_exchangerNames;
    std::mutex m_cacheMutex;
    std::mutex m_workerMutex;
    std::vector<std::unique_ptr<SendQueueEntry>> m_queue;
    // Statuses only move forward, so every entry before the cursor has been taken; the counts
    // are kept per status as entries move. Both change under the queue's lock only.
    size_t m_nextWaiting{0};
    std::array<int, SendQueueEntry::StatusCount> m_statusCounts{};
    std::mutex m_queueMutex;
    int m_runningWorkers{0};
    QString m_currentAddress;
    std::optional<int> m_loginRefusal;
    std::optional<RelayFailure> m_relayFailure;
    int m_relayFailures{0};
    // Of each server, its last ends, true for one left unanswered, the latest last.
    std::map<QString, std::deque<bool>> m_recentEnds;
    std::optional<UnansweredServer> m_unansweredServer;
    std::vector<UnansweredServer> m_setAsideExchangers;
    // The exchangers on trial, each with the lock its one delivery at a time holds; made at the
    // start of the job, read by the workers.
    std::map<QString, std::mutex> m_onTrial;
    std::mutex m_observerMutex;
    // Held shared from a result's status to its journal line and from a hand-over's check of the
    // stop to its line, and alone to change the journal; taken before the queue's lock.
    std::shared_mutex m_journalMutex;
    std::optional<Reason> m_journalFailure;
    std::shared_ptr<ndb::CNdbSendJournal> m_journal;
};

// The body of a worker thread: takes entries until the queue is empty or the stop flag is set.
int SendWorker(std::shared_ptr<CKVSmtpServer> engine);
