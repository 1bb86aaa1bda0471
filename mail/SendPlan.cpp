#include "mail/SendPlan.h"

#include "base/Reason.h"
#include "ndb/NdbLog.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbUser.h"

#include <cerrno>
#include <optional>

namespace
{
std::function<void()> BeforeReading;
// Sorting a few thousand recipients takes about a millisecond.
constexpr size_t StopCheckUsers = 4096;

// Whether the reason the log keeps of a recipient in doubt says that the server did not answer
// after the whole message; without one, the send stopped while the message was under way (Abort,
// an end of the program).
bool IsUnansweredEnd(const Reason& reason)
{
    if (reason.kind == Reason::Kind::NotAReply)
        return true;
    return (reason.kind == Reason::Kind::Silent || reason.kind == Reason::Kind::Closed) &&
           reason.stage == Reason::Stage::EndOfMessage;
}
} // namespace

CSendPlan CSendPlan::Prepare(const ndb::CNdbNewsletter& newsletter, const std::vector<ndb::CNdbUser*>& list,
                             bool testSend, const ReadLock& readDocument, const std::atomic<bool>* stop)
{
    const auto lockDocument = [&]
    { return readDocument ? readDocument() : std::shared_lock<std::shared_mutex>(); };
    CSendPlan plan;
    plan.m_list = list;
    plan.m_testSend = testSend;
    // What this computer's record of the issue says counts, whichever file, copy or folder sent.
    std::optional<ndb::CNdbSendRecord> record;
    if (!testSend)
    {
        QString issueId;
        {
            const auto lock = lockDocument();
            issueId = newsletter.GetString(ndb::NewsletterId);
        }
        if (BeforeReading)
            BeforeReading();
        record.emplace(issueId, stop);
        if (record->Stopped())
        {
            plan.Stop();
            return plan;
        }
    }
    const auto lock = lockDocument();
    // The person's word since the last save stands over the record, which has it not yet.
    if (record)
        record->TakeUnsaved(newsletter.UnrecordedStates());
    plan.Sort(newsletter, record ? &*record : nullptr, stop);
    return plan;
}

void CSendPlan::Stop()
{
    m_toMail.clear();
    m_inDoubt.clear();
    m_mailedElsewhere.clear();
    m_elsewhere = {};
    m_settled = 0;
    m_stopped = true;
}

void CSendPlan::SetBeforeReadingForTesting(std::function<void()> call)
{
    BeforeReading = std::move(call);
}

bool CSendPlan::IsEmpty() const
{
    return m_toMail.empty() && m_inDoubt.empty() && m_mailedElsewhere.empty();
}

void CSendPlan::Sort(const ndb::CNdbNewsletter& newsletter, const ndb::CNdbSendRecord* record,
                     const std::atomic<bool>* stop)
{
    const ndb::CNdbLog& log = newsletter.Log();
    m_toMail.clear();
    m_inDoubt.clear();
    m_unansweredInDoubt = 0;
    m_settled = 0;
    m_mailedElsewhere.clear();
    m_elsewhere = {};
    size_t sorted = 0;
    for (ndb::CNdbUser* user : m_list)
    {
        if (stop && ++sorted % StopCheckUsers == 0 && stop->load(std::memory_order_relaxed))
            return Stop();
        if (!user || user->IsBlocked())
            continue;
        if (m_testSend)
        {
            m_toMail.push_back(user);
            continue;
        }
        const QString address = user->GetString(ndb::UserEmail);
        switch (ndb::StandingOf(log, address, record))
        {
        case ndb::SendStanding::Waiting:
            m_toMail.push_back(user);
            break;
        case ndb::SendStanding::InDoubt:
        {
            m_inDoubt.push_back(user);
            const ndb::CNdbLogEntry* entry = log.FindEntry(address);
            m_unansweredInDoubt +=
                entry && IsUnansweredEnd(Reason::FromStored(entry->GetString(ndb::LogEntryReason)));
            break;
        }
        case ndb::SendStanding::MailedElsewhere:
            m_mailedElsewhere.push_back(user);
            TellMailedElsewhere(*record->Find(address), newsletter.GetPath());
            break;
        case ndb::SendStanding::Settled:
            ++m_settled;
            break;
        }
    }
    m_elsewhere.count = int(m_mailedElsewhere.size());
    m_elsewhere.fromThisFile = m_elsewhere.mailing.file == newsletter.GetPath();
}

void CSendPlan::TellMailedElsewhere(const ndb::CNdbSendRecord::Mailing& mailing, const QString& ownFile)
{
    // The person is told of the latest copy that mailed them; of another copy before this file.
    const ndb::CNdbSendRecord::Mailing& shown = m_elsewhere.mailing;
    const bool otherFile = mailing.file != ownFile;
    const bool shownOther = shown.file != ownFile && !shown.file.isEmpty();
    if (shown.file.isEmpty() || (otherFile && !shownOther) ||
        (otherFile == shownOther && mailing.when > shown.when))
        m_elsewhere.mailing = mailing;
}

void CSendPlan::LeaveOutMailedElsewhere(ndb::CNdbNewsletter& newsletter)
{
    if (m_mailedElsewhere.empty())
        return;
    std::vector<ndb::CNdbNewsletter::RecipientWord> sent;
    sent.reserve(m_mailedElsewhere.size());
    for (const ndb::CNdbUser* user : m_mailedElsewhere)
        sent.push_back(
            {.address = user->GetString(ndb::UserEmail), .status = ndb::NdbSendSent, .fromSend = true});
    newsletter.TellRecipients(sent);
    m_mailedElsewhere.clear();
    m_elsewhere = {};
}

void CSendPlan::StartNewIssue(ndb::CNdbNewsletter& newsletter)
{
    newsletter.StartNewIssue();
    m_newIssue = true;
    // The new issue has no record yet and its log is empty.
    Sort(newsletter, nullptr);
}

std::future<int> CSendPlan::MarkFile(const ndb::CNdbNewsletter& newsletter, const QDateTime& started) const
{
    return std::async(std::launch::async,
                      [path = newsletter.GetPath(), started,
                       issue = m_newIssue ? newsletter.GetString(ndb::NewsletterId) : QString()]
                      {
                          errno = 0;
                          if (ndb::CNdbNewsletter::MarkSendStarted(path, started, issue))
                              return 0;
                          return errno != 0 ? errno : EIO;
                      });
}

void CSendPlan::MailInDoubt()
{
    m_toMail.insert(m_toMail.end(), m_inDoubt.begin(), m_inDoubt.end());
    m_inDoubt.clear();
}
