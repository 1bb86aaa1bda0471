#include "mail/KVSmtpServer.h"

#include "base/BlockingSocketException.h"
#include "mail/FailureReason.h"
#include "mail/MailDomains.h"
#include "mail/MailError.h"
#include "mail/MailSocket.h"
#include "mail/MailerText.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"
#include "platform/net/DnsQuery.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

namespace
{
// Thrown into a delivery that may not go on because the job was stopped.
struct DeliveryStopped
{
};

std::atomic<int> s_directDeliveryPort{25};
std::atomic<int> s_takePauseMs{500};
constexpr int MaxWorkers = 100;

void SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A host that could not be reached, or would not talk at all: a refused connection, a name server
// down, silence, a connection cut in the middle, a greeting or EHLO refused (RFC 5321 lets a host
// answer 554 for "no service here": overload, a block list). It says nothing about the mailbox.
// A host that took the whole message is no such host, whatever came after.
bool IsHostFailure(const CMailError& error)
{
    const CMailError::ERRORCODE code = error.GetCode();
    return !error.WentOverUnanswered() &&
           (code == CMailError::SocketFailure || code == CMailError::GreetingRefused ||
            code == CMailError::EhloRefused);
}

// After the end of the message only the server's answer decides: without one the recipient may
// have it, and is asked about before anybody mails them again. Before, a refusal that may not
// hold tomorrow defers the recipient: a 4xx reply and any host failure; only what the server
// refused for good within the mail transaction fails.
int OutcomeOf(const CMailError& error)
{
    if (error.WentOverUnanswered())
        return SendQueueEntry::Unknown;
    if ((error.GetReply() >= 400 && error.GetReply() <= 499) || IsHostFailure(error))
        return SendQueueEntry::Deferred;
    return SendQueueEntry::Failed;
}

CKVSmtpServer::Outcome OutcomeOfEntry(const SendQueueEntry& entry)
{
    return {entry.recipient.GetString(ndb::UserEmail),
            entry.status,
            entry.reason,
            entry.reachedServer,
            entry.stage,
            entry.host};
}

// Why a look-up found no address to deliver to. Exchangers without an IPv4 address leave the
// domain without a mail server, whatever the name server said of their own names, unless a name
// server failed to answer about one, or one has an IPv6 address that this computer cannot reach.
Reason LookUpFailure(const QString& domain, DnsQuery::Status status, const QString& ipv6Only)
{
    if (status == DnsQuery::Status::Ok)
        status = DnsQuery::Status::NoRecords;
    if (status == DnsQuery::Status::NoRecords && !ipv6Only.isEmpty())
        return {.kind = Reason::Kind::IPv6Only, .host = ipv6Only, .domain = domain};
    return FailureReason::OfMailServerLookUp(domain, status);
}

// Whether a server's last ends, the latest last, reach the bound of those left unanswered: the
// usual one, or one for a server on trial.
std::optional<CKVSmtpServer::UnansweredServer> UnansweredBound(const QString& server,
                                                               const std::deque<bool>& ends, bool onTrial)
{
    const auto inARow = int(std::find(ends.rbegin(), ends.rend(), false) - ends.rbegin());
    if (inARow >= (onTrial ? 1 : CKVSmtpServer::UnansweredEndLimit))
        return CKVSmtpServer::UnansweredServer{server, inARow, inARow};
    const auto unanswered = int(std::count(ends.begin(), ends.end(), true));
    if (unanswered > CKVSmtpServer::UnansweredShareLimit)
        return CKVSmtpServer::UnansweredServer{server, unanswered, int(ends.size())};
    return std::nullopt;
}

// The relay's refusal of the login, not a temporary one: it would refuse every recipient alike.
bool IsLoginRefusal(const CMailError& error)
{
    return error.GetCode() == CMailError::AuthenticationFailed && OutcomeOf(error) == SendQueueEntry::Failed;
}
} // namespace

CKVSmtpServer::CKVSmtpServer() = default;

CKVSmtpServer::~CKVSmtpServer()
{
    Stop(30);
    DeleteQueue();
}

bool CKVSmtpServer::Start(const CVexaMail& message, const ndb::CNdbNewsletter* newsletter,
                          const QString& unsubscribeAddress, ISendObserver* observer,
                          std::vector<ndb::CNdbUser*> recipients, const std::map<int, bool>& fieldCodes)
{
    if (GetRunningWorkers() > 0 || !newsletter)
        return false;
    m_template = message;
    m_source.newsletterId = newsletter->GetString(ndb::NewsletterId);
    m_source.newsletterFileName = newsletter->GetString(ndb::NewsletterFileName);
    m_source.subject = newsletter->GetString(ndb::NewsletterName);
    const int importance = newsletter->GetInt(ndb::NewsletterImportance);
    m_source.importance = importance == 1 || importance == 2 ? importance : 0;
    m_source.plainTextBody = newsletter->Layout().GetString(ndb::LayoutPlainText);
    m_source.sender = newsletter->Sender();
    m_source.htmlTemplate = message.GetHtmlBody();
    m_source.fieldCodes = fieldCodes;
    m_source.unsubscribeAddress = unsubscribeAddress;
    // Made once for the job: the runs of the template between its tokens are encoded here.
    m_merge = std::make_unique<CRecipientMerge>(m_source);
    {
        const std::lock_guard lock(m_observerMutex);
        m_observer = observer;
    }
    BuildQueue(recipients);

    const ndb::CNdbSender& sender = m_source.sender;
    m_template.m_ehloDomain = SenderDomain(sender);
    m_template.m_port = 25;
    m_template.m_server.clear();
    m_template.m_userName.clear();
    m_template.m_password.clear();
    if (IsRelay())
    {
        m_template.m_server = sender.GetString(ndb::SenderRelayServer);
        m_template.m_port = sender.GetInt(ndb::SenderRelayPort, 25);
        if (sender.GetBool(ndb::SenderRelayAuth, false))
        {
            m_template.m_userName = sender.GetString(ndb::SenderRelayUser);
            m_template.m_password = sender.GetString(ndb::SenderRelayPassword);
        }
    }
    m_template.m_mailerText = MailerText;
    m_template.m_organization = sender.GetString(ndb::SenderOrganization);
    m_template.m_replyTo = sender.GetString(ndb::SenderReplyTo);
    // Written here once, the plain-text part is shared by every worker's copy of the message.
    m_template.SetPlainTextBody(m_source.plainTextBody);
    m_stop = false;
    m_loginRefusal.reset();
    m_relayFailure.reset();
    m_relayFailures = 0;
    m_recentEnds.clear();
    m_unansweredServer.reset();
    m_setAsideExchangers.clear();
    m_journalFailure.reset();
    m_onTrial.clear();
    for (const ndb::CNdbUser* recipient : recipients)
        if (const ndb::CNdbLogEntry* entry =
                newsletter->Log().FindEntry(recipient->GetString(ndb::UserEmail)))
            if (const Reason reason = Reason::FromStored(entry->GetString(ndb::LogEntryReason));
                reason.kind == Reason::Kind::SetAside && !IsRelay())
                m_onTrial.try_emplace(reason.host);

    const int workers = CountWorkers();
    for (int i = 0; i < workers; ++i)
    {
        // Counted before it exists, so Stop and the observer never see a started job without workers.
        EnterWorker();
        try
        {
            std::thread(SendWorker, shared_from_this()).detach();
        }
        catch (const std::system_error&)
        {
            LeaveWorker();
        }
    }
    return true;
}

int CKVSmtpServer::CountWorkers() const
{
    if (IsRelay())
        return 1;
    return std::clamp(int(m_source.sender.GetInt(ndb::SenderThreads)), 1, MaxWorkers);
}

bool CKVSmtpServer::IsRelay() const
{
    return m_source.sender.GetInt(ndb::SenderDelivery) != 0;
}

CKVSmtpServer::Throttle CKVSmtpServer::GetThrottle() const
{
    const ndb::CNdbSender& sender = m_source.sender;
    if (!IsRelay() || !sender.GetBool(ndb::SenderPauseEnabled, false))
        return {};
    return {sender.GetInt(ndb::SenderPauseAfter), sender.GetInt(ndb::SenderPauseSeconds)};
}

bool CKVSmtpServer::Stop(int seconds)
{
    if (GetRunningWorkers() <= 0)
        return true;
    m_stop = true;
    for (int i = 0; i < seconds * 10 && GetRunningWorkers() > 0; ++i)
        SleepMs(100);
    return GetRunningWorkers() <= 0;
}

CKVSmtpServer::Progress CKVSmtpServer::GetProgress()
{
    const std::lock_guard lock(m_queueMutex);
    return {.total = int(m_queue.size()),
            .inProgress = m_statusCounts[SendQueueEntry::InProgress],
            .sent = m_statusCounts[SendQueueEntry::Sent],
            .failed = m_statusCounts[SendQueueEntry::Failed],
            .deferred = m_statusCounts[SendQueueEntry::Deferred],
            .unknown = m_statusCounts[SendQueueEntry::Unknown],
            .address = m_currentAddress};
}

std::optional<CKVSmtpServer::RelayFailure> CKVSmtpServer::GetRelayFailure()
{
    const std::lock_guard lock(m_queueMutex);
    return m_relayFailure;
}

void CKVSmtpServer::CountRelayFailure(bool failed, const Reason& reason)
{
    if (!IsRelay())
        return;
    {
        const std::lock_guard lock(m_queueMutex);
        m_relayFailures = failed ? m_relayFailures + 1 : 0;
        if (m_relayFailures < RelayFailureLimit)
            return;
        m_relayFailure = RelayFailure{RelayName(), reason};
    }
    m_stop = true;
}

QString CKVSmtpServer::RelayName() const
{
    return QStringLiteral("%1:%2").arg(m_template.m_server).arg(m_template.m_port);
}

void CKVSmtpServer::CountUnansweredEnd(const SendQueueEntry& entry)
{
    {
        const std::lock_guard lock(m_queueMutex);
        // Only the end of a message says whether its server answers it.
        if (entry.stage != Reason::Stage::EndOfMessage || m_unansweredServer)
            return;
        const QString server = IsRelay() ? RelayName() : entry.host;
        // The deliveries that were under way when it was set aside tell nothing new.
        if (std::ranges::find(m_setAsideExchangers, server, &UnansweredServer::server) !=
            m_setAsideExchangers.end())
            return;
        std::deque<bool>& ends = m_recentEnds[server];
        ends.push_back(entry.status == SendQueueEntry::Unknown);
        if (ends.size() > size_t(UnansweredShareWindow))
            ends.pop_front();
        const std::optional<UnansweredServer> bound =
            UnansweredBound(server, ends, m_onTrial.contains(server));
        if (!bound)
            return;
        // An exchanger stops only its own share: the other domains' exchangers may answer well.
        if (!IsRelay())
        {
            m_setAsideExchangers.push_back(*bound);
            return;
        }
        m_unansweredServer = bound;
    }
    m_stop = true;
}

void CKVSmtpServer::SetAside(const UnansweredServer& exchanger)
{
    const std::lock_guard lock(m_queueMutex);
    if (std::ranges::find(m_setAsideExchangers, exchanger.server, &UnansweredServer::server) ==
        m_setAsideExchangers.end())
        m_setAsideExchangers.push_back(exchanger);
}

bool CKVSmtpServer::IsSetAside(const QString& exchanger)
{
    const std::lock_guard lock(m_queueMutex);
    return std::ranges::find(m_setAsideExchangers, exchanger, &UnansweredServer::server) !=
           m_setAsideExchangers.end();
}

std::optional<CKVSmtpServer::UnansweredServer> CKVSmtpServer::GetUnansweredServer()
{
    const std::lock_guard lock(m_queueMutex);
    return m_unansweredServer;
}

std::vector<CKVSmtpServer::UnansweredServer> CKVSmtpServer::GetSetAsideExchangers()
{
    const std::lock_guard lock(m_queueMutex);
    return m_setAsideExchangers;
}

std::optional<int> CKVSmtpServer::GetLoginRefusal()
{
    const std::lock_guard lock(m_queueMutex);
    return m_loginRefusal;
}

void CKVSmtpServer::RefuseLogin(int reply)
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_loginRefusal = reply;
    }
    m_stop = true;
}

std::vector<QString> CKVSmtpServer::GetAddressesHandedOver()
{
    const std::lock_guard lock(m_queueMutex);
    std::vector<QString> addresses;
    for (size_t i = 0; i < m_nextWaiting; ++i)
        if (const SendQueueEntry& entry = *m_queue[i];
            entry.status == SendQueueEntry::InProgress && entry.stage == Reason::Stage::EndOfMessage)
            addresses.push_back(entry.recipient.GetString(ndb::UserEmail));
    return addresses;
}

std::optional<CKVSmtpServer::Wait> CKVSmtpServer::GetLongestWait()
{
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_queueMutex);
    std::optional<Wait> longest;
    for (size_t i = 0; i < m_nextWaiting; ++i)
    {
        const SendQueueEntry& entry = *m_queue[i];
        if (entry.status != SendQueueEntry::InProgress || entry.host.isEmpty())
            continue;
        if (!longest || now - entry.since > longest->waited)
            longest = Wait{entry.host, entry.stage, now - entry.since};
    }
    return longest;
}

int CKVSmtpServer::GetRunningWorkers()
{
    const std::lock_guard lock(m_workerMutex);
    return m_runningWorkers;
}

std::vector<CKVSmtpServer::Outcome> CKVSmtpServer::GetOutcomes()
{
    const std::lock_guard lock(m_queueMutex);
    return ReadOutcomes();
}

std::vector<CKVSmtpServer::Outcome> CKVSmtpServer::ReadOutcomes() const
{
    std::vector<Outcome> outcomes;
    outcomes.reserve(m_queue.size());
    for (const auto& entry : m_queue)
        outcomes.push_back(OutcomeOfEntry(*entry));
    return outcomes;
}

CKVSmtpServer::Outcome::Logged CKVSmtpServer::Outcome::ForLog() const
{
    using Stage = Reason::Stage;
    switch (status)
    {
    case SendQueueEntry::Sent:
        return {ndb::NdbSendSent, {}};
    case SendQueueEntry::Failed:
        return {ndb::NdbSendFailedPermanently, reason};
    case SendQueueEntry::Deferred:
        return {ndb::NdbSendPending, reason};
    case SendQueueEntry::Unknown:
        return {ndb::NdbSendUnknown, reason};
    case SendQueueEntry::InProgress:
        break;
    default:
        return {};
    }
    // The message went over in full and its answer never came: nobody knows whether it arrived.
    if (stage == Stage::EndOfMessage)
        return {ndb::NdbSendUnknown, reason};
    // Held back because the journal could not take its hand-over: that is why.
    if (reason.kind == Reason::Kind::JournalNotWritten)
        return {ndb::NdbSendPending, reason};
    // Stopped before it turned to a server, it is as if never taken.
    if (host.isEmpty())
        return {};
    return {ndb::NdbSendPending, {.kind = Reason::Kind::Stopped, .host = host, .stage = stage}};
}

std::vector<std::pair<QString, int>> CKVSmtpServer::GetStatuses()
{
    const std::lock_guard lock(m_queueMutex);
    std::vector<std::pair<QString, int>> statuses;
    statuses.reserve(m_queue.size());
    for (const auto& entry : m_queue)
        statuses.emplace_back(entry->recipient.GetString(ndb::UserEmail), entry->status);
    return statuses;
}

void CKVSmtpServer::DetachObserver()
{
    const std::lock_guard lock(m_observerMutex);
    m_observer = nullptr;
}

void CKVSmtpServer::ReportProgress()
{
    const std::lock_guard lock(m_observerMutex);
    if (m_observer)
        m_observer->SendProgressed();
}

void CKVSmtpServer::ReportPause(bool paused, int step)
{
    const std::lock_guard lock(m_observerMutex);
    if (m_observer)
        m_observer->SendPaused(paused, step);
}

void CKVSmtpServer::BuildQueue(const std::vector<ndb::CNdbUser*>& recipients)
{
    const std::lock_guard lock(m_queueMutex);
    // One message per mailbox and job, whatever the list repeats.
    QSet<QString> addresses;
    for (const auto& entry : m_queue)
        addresses.insert(entry->recipient.GetString(ndb::UserEmail).toLower());
    for (const ndb::CNdbUser* recipient : recipients)
    {
        if (!recipient)
            continue;
        const QString address = recipient->GetString(ndb::UserEmail).toLower();
        if (addresses.contains(address))
            continue;
        addresses.insert(address);
        m_queue.push_back(std::make_unique<SendQueueEntry>(
            SendQueueEntry{SendQueueEntry::Waiting, *recipient, Reason(), false}));
        ++m_statusCounts[SendQueueEntry::Waiting];
    }
}

SendQueueEntry* CKVSmtpServer::TakeNextRecipient()
{
    SendQueueEntry* taken = nullptr;
    {
        const std::lock_guard lock(m_queueMutex);
        if (m_nextWaiting < m_queue.size())
        {
            taken = m_queue[m_nextWaiting++].get();
            SetStatus(*taken, SendQueueEntry::InProgress);
            m_currentAddress = taken->recipient.GetString(ndb::UserEmail);
        }
    }
    ReportProgress();
    SleepMs(s_takePauseMs);
    return taken;
}

void CKVSmtpServer::SetRecipientResult(SendQueueEntry* entry, int status, const Reason& reason,
                                       bool reachedServer)
{
    {
        // Shared with the other workers: their lines go to the journal side by side.
        const std::shared_lock journalLock(m_journalMutex);
        QString address;
        bool attempt = false;
        Outcome::Logged logged;
        {
            const std::lock_guard lock(m_queueMutex);
            SetStatus(*entry, status);
            entry->reason = status == SendQueueEntry::Sent ? Reason() : reason;
            entry->reachedServer = status == SendQueueEntry::Sent || reachedServer;
            address = entry->recipient.GetString(ndb::UserEmail);
            // A message's hand-over line counted its attempt already.
            attempt = entry->reachedServer && entry->stage != Reason::Stage::EndOfMessage;
            logged = OutcomeOfEntry(*entry).ForLog();
        }
        if (m_journal && !m_journal->Append(logged.status, address, logged.reason, attempt))
            FailJournal(nullptr);
    }
    ReportProgress();
}

void CKVSmtpServer::SetJournal(std::shared_ptr<ndb::CNdbSendJournal> journal)
{
    const std::unique_lock lock(m_journalMutex);
    m_journal = std::move(journal);
}

std::vector<CKVSmtpServer::Outcome> CKVSmtpServer::DetachJournal()
{
    // Under the lock a worker holds from a status to its line and from the check of the stop to
    // its hand-over line, so that no outcome read here is final without its line, no message
    // goes over in full unread as such, and no line follows.
    const std::unique_lock journalLock(m_journalMutex);
    // The last answers go to disk now; one that does not leaves its hand-over line, which asks.
    if (m_journal)
        m_journal->Sync();
    m_journal.reset();
    const std::lock_guard lock(m_queueMutex);
    m_stop = true;
    return ReadOutcomes();
}

std::optional<Reason> CKVSmtpServer::GetJournalFailure()
{
    const std::lock_guard lock(m_queueMutex);
    return m_journalFailure;
}

void CKVSmtpServer::FailJournal(SendQueueEntry* entry)
{
    const int error = m_journal->Failure();
    const Reason reason{.kind = Reason::Kind::JournalNotWritten,
                        .text = m_journal->Path(),
                        .errorNumber = error != 0 ? error : EIO};
    {
        const std::lock_guard lock(m_queueMutex);
        if (!m_journalFailure)
            m_journalFailure = reason;
        if (entry)
            entry->reason = reason;
    }
    m_stop = true;
}

void CKVSmtpServer::Advance(SendQueueEntry& entry, Reason::Stage stage, const QString& host)
{
    // A person knows an exchanger by its name, not by the address it was reached at.
    const QString name = NameOfHost(host);
    if (stage == Reason::Stage::EndOfMessage)
    {
        HandOver(entry, name);
        return;
    }
    const std::lock_guard lock(m_queueMutex);
    if (m_stop)
        throw DeliveryStopped();
    entry.stage = stage;
    entry.host = name;
    entry.since = std::chrono::steady_clock::now();
}

void CKVSmtpServer::HandOver(SendQueueEntry& entry, const QString& host)
{
    // Shared, so that the deliveries handing over at the same time share one sync of the journal.
    const std::shared_lock journalLock(m_journalMutex);
    QString address;
    {
        const std::lock_guard lock(m_queueMutex);
        if (m_stop)
            throw DeliveryStopped();
        address = entry.recipient.GetString(ndb::UserEmail);
    }
    // Without its line on disk the message is held back: after a crash nobody could tell that it
    // may have arrived.
    if (m_journal && !m_journal->HandOver(address))
    {
        FailJournal(&entry);
        throw DeliveryStopped();
    }
    // Journalled, the message goes over whatever happens now, and a stop waits for its answer.
    const std::lock_guard lock(m_queueMutex);
    entry.stage = Reason::Stage::EndOfMessage;
    entry.host = host;
    entry.since = std::chrono::steady_clock::now();
}

void CKVSmtpServer::SetStatus(SendQueueEntry& entry, int status)
{
    --m_statusCounts[size_t(entry.status)];
    ++m_statusCounts[size_t(status)];
    entry.status = status;
}

void CKVSmtpServer::EnterWorker()
{
    const std::lock_guard lock(m_workerMutex);
    ++m_runningWorkers;
}

void CKVSmtpServer::LeaveWorker()
{
    const std::lock_guard lock(m_workerMutex);
    --m_runningWorkers;
}

void CKVSmtpServer::DeleteQueue()
{
    const std::lock_guard lock(m_queueMutex);
    m_queue.clear();
    m_nextWaiting = 0;
    m_statusCounts = {};
}

bool CKVSmtpServer::LookUpMailExchangers(const QString& domain, QStringList& hosts, Reason* failure)
{
    hosts = CachedMailExchangers(domain);
    if (!hosts.isEmpty())
        return true;
    std::vector<DnsQuery::MxRecord> records;
    const DnsQuery::Status status = DnsQuery::QueryMx(domain, records);
    // Of equal preferences the one listed last goes first.
    std::multimap<int, QString> byPreference;
    for (const DnsQuery::MxRecord& record : records)
        byPreference.emplace_hint(byPreference.lower_bound(record.preference), record.preference,
                                  record.exchange);
    QStringList exchangers;
    if (status == DnsQuery::Status::Ok)
        for (const auto& [preference, exchanger] : byPreference)
            exchangers << exchanger;
    else if (status == DnsQuery::Status::NoRecords)
        exchangers << domain; // a domain without MX records receives its mail at its own address
    DnsQuery::Status addressFailure = DnsQuery::Status::NoRecords;
    QString ipv6Only;
    std::map<QString, QString> names;
    for (const QString& exchanger : exchangers)
    {
        QString address;
        const DnsQuery::Status addressStatus = DnsQuery::QueryIPv4Address(exchanger, address);
        if (addressStatus == DnsQuery::Status::Ok && !hosts.contains(address))
        {
            hosts << address;
            names.emplace(address, exchanger);
        }
        if (addressStatus == DnsQuery::Status::Failure || addressStatus == DnsQuery::Status::Refused)
            addressFailure = addressStatus;
        if (addressStatus == DnsQuery::Status::NoRecords && ipv6Only.isEmpty() &&
            DnsQuery::QueryIPv6Presence(exchanger) == DnsQuery::Status::Ok)
            ipv6Only = exchanger;
    }
    if (hosts.isEmpty())
    {
        if (failure)
            *failure = LookUpFailure(domain, exchangers.isEmpty() ? status : addressFailure, ipv6Only);
        return false;
    }
    const std::lock_guard lock(m_cacheMutex);
    m_mailExchangers[domain] = hosts;
    m_exchangerNames.merge(names);
    return true;
}

QString CKVSmtpServer::NameOfHost(const QString& host)
{
    const std::lock_guard lock(m_cacheMutex);
    const auto found = m_exchangerNames.find(host);
    return found == m_exchangerNames.end() ? host : found->second;
}

bool CKVSmtpServer::LookUpMailExchanger(const QString& domain, QString& host, Reason* failure)
{
    QStringList hosts;
    const bool found = LookUpMailExchangers(domain, hosts, failure);
    host = hosts.value(0);
    return found;
}

QStringList CKVSmtpServer::CachedMailExchangers(const QString& domain)
{
    const std::lock_guard lock(m_cacheMutex);
    const auto found = m_mailExchangers.find(domain);
    return found == m_mailExchangers.end() ? QStringList() : found->second;
}

QString CKVSmtpServer::FindCachedMailExchanger(const QString& domain)
{
    return CachedMailExchangers(domain).value(0);
}

int CKVSmtpServer::GetDirectDeliveryPort()
{
    return s_directDeliveryPort;
}

void CKVSmtpServer::SetDirectDeliveryPortForTesting(int port)
{
    s_directDeliveryPort = port;
}

void CKVSmtpServer::SetTakePauseForTesting(int milliseconds)
{
    s_takePauseMs = milliseconds;
}

void CKVSmtpServer::Deliver(CVexaMail& mail, const CRecipientMerge& merge, const ndb::CNdbUser& recipient)
{
    const QString address = recipient.GetString(ndb::UserEmail);
    // The exchangers first: a domain without one is told before the message is merged for nothing.
    const QStringList hosts = IsRelay() ? QStringList() : MailExchangersOf(address);
    mail.MessageId = CRecipientMerge::TrackingId(m_source.newsletterId, recipient.GetString(ndb::UserId),
                                                 mail.m_ehloDomain);
    merge.AppendEncodedBody(mail.EncodedHtmlBodyToFill(), recipient);
    mail.SetPlainTextBody(m_source.plainTextBody);
    const ndb::CNdbSender& sender = m_source.sender;
    const auto send = [&]
    {
        mail.Send(sender.GetString(ndb::SenderFromAddress), sender.GetString(ndb::SenderFromName), address,
                  m_source.subject, m_source.importance);
    };
    if (IsRelay())
    {
        send();
        return;
    }
    // An exchanger that cannot be reached or will not talk leaves the message to the next one;
    // the most preferred one's answer is the reason when none takes it.
    std::optional<CMailError> first;
    for (const QString& host : hosts)
    {
        const QString name = NameOfHost(host);
        // One on trial takes one message at a time, so that one unanswered end is all it costs.
        std::unique_lock<std::mutex> trial;
        if (const auto onTrial = m_onTrial.find(name); onTrial != m_onTrial.end())
            trial = std::unique_lock(onTrial->second);
        // One set aside for leaving its ends unanswered is not sent more: the recipient waits for
        // the next send, as after any exchanger that would not talk.
        if (IsSetAside(name))
        {
            if (!first)
                first = CMailError(CMailError::SocketFailure, 0,
                                   Reason{.kind = Reason::Kind::SetAside, .host = name});
            continue;
        }
        mail.m_server = host;
        mail.m_port = GetDirectDeliveryPort();
        try
        {
            send();
            return;
        }
        catch (const CMailError& error)
        {
            // Set aside before the next delivery to it may begin.
            if (trial.owns_lock() && error.WentOverUnanswered())
                SetAside({name, 1, 1});
            if (!IsHostFailure(error))
                throw;
            if (!first)
                first = error;
        }
    }
    throw *first;
}

QStringList CKVSmtpServer::MailExchangersOf(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    const QString domain = at < 0 ? QString() : address.mid(at + 1);
    if (domain.isEmpty())
        throw CMailError(CMailError::RecipientRefused, 0);
    QStringList hosts;
    Reason failure;
    if (!LookUpMailExchangers(domain, hosts, &failure))
    {
        // Only the DNS's word that the domain takes no mail fails the recipient; a name server
        // that refused or did not answer, or an exchanger this computer cannot reach, is a network
        // failure like a refused connection.
        const bool noMailServer =
            failure.kind == Reason::Kind::DomainNotFound || failure.kind == Reason::Kind::NoMailServer;
        throw CMailError(noMailServer ? CMailError::RecipientRefused : CMailError::SocketFailure, 0, failure);
    }
    return hosts;
}

void CKVSmtpServer::PauseAfter(int taken, const Throttle& throttle)
{
    if (throttle.every <= 0 || throttle.pauseSeconds <= 0 || taken % throttle.every != 0 ||
        taken >= GetQueueSize())
        return;
    ReportPause(true, 0);
    for (int k = 0; k < throttle.pauseSeconds * 10 && !m_stop; ++k)
    {
        SleepMs(100);
        if (k % 5 == 0)
            ReportPause(true, k / 5);
    }
    ReportPause(false, 0);
}

int SendWorker(std::shared_ptr<CKVSmtpServer> engine)
{
    CVexaMail mail(engine->m_template);
    const CRecipientMerge& merge = *engine->m_merge;
    const CKVSmtpServer::Throttle throttle = engine->GetThrottle();
    int taken = 0;
    while (!engine->m_stop)
    {
        SendQueueEntry* entry = engine->TakeNextRecipient();
        if (!entry)
            break;
        ++taken;
        int status = SendQueueEntry::Sent;
        Reason reason;
        bool unreachable = false;
        bool reachedServer = false;
        CKVSmtpServer::DeliveryWatch watch(*engine, *entry);
        mail.SetSessionWatch(&watch);
        try
        {
            engine->Deliver(mail, merge, entry->recipient);
        }
        catch (const DeliveryStopped&)
        {
            // The entry stays in progress at the stage it came to, which tells its window that
            // the message has not gone over.
            break;
        }
        catch (const CMailError& error)
        {
            status = OutcomeOf(error);
            reason = FailureReason::OfMailError(error);
            unreachable = IsHostFailure(error);
            reachedServer = error.ReachedServer();
            if (IsLoginRefusal(error))
            {
                // Nobody was refused: the recipient waits for the next send like the rest.
                status = SendQueueEntry::Deferred;
                engine->RefuseLogin(error.GetReply());
            }
        }
        catch (CBlockingSocketException* error)
        {
            reason = FailureReason::OfSocket(*error);
            unreachable = true;
            delete error;
            status = SendQueueEntry::Deferred;
        }
        catch (...)
        {
            status = SendQueueEntry::Failed;
        }
        engine->CountRelayFailure(unreachable, reason);
        engine->SetRecipientResult(entry, status, reason, reachedServer);
        engine->CountUnansweredEnd(*entry);
        engine->PauseAfter(taken, throttle);
    }
    engine->LeaveWorker();
    // The observer learns that one more worker has ended, which a stop waits for.
    engine->ReportProgress();
    return 0;
}
