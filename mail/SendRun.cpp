#include "mail/SendRun.h"

#include "mail/KVSmtpServer.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"

#include <map>
#include <thread>

namespace
{
// The runs of this program that end beside the window, by their issue. Never destroyed: a run
// may still end while the program exits.
struct EndingRuns
{
    std::mutex mutex;
    std::multimap<QString, std::shared_future<void>> runs;
};
EndingRuns& Ending()
{
    static auto* ending = new EndingRuns;
    return *ending;
}

void WaitForEndOf(const QString& issueId)
{
    std::vector<std::shared_future<void>> ends;
    {
        const std::lock_guard lock(Ending().mutex);
        for (auto [end, last] = Ending().runs.equal_range(issueId); end != last; ++end)
            ends.push_back(end->second);
    }
    for (const std::shared_future<void>& end : ends)
        end.wait();
}
} // namespace

CSendRun::CSendRun(ndb::CNdbNewsletter& newsletter, bool testSend, WriteLock writeDocument)
    : m_newsletter(newsletter), m_testSend(testSend), m_writeDocument(std::move(writeDocument))
{
}

CSendRun::~CSendRun()
{
    WaitForMark();
    End();
}

void CSendRun::LockIssue()
{
    if (m_testSend)
        return;
    m_issueId = m_newsletter.GetString(ndb::NewsletterId);
    WaitForEndOf(m_issueId);
    m_issueLockOutcome = m_issueLock.Take(m_issueId, m_newsletter.GetPath());
}

void CSendRun::LeaveOutMailedElsewhere(CSendPlan& plan)
{
    const auto lock = m_writeDocument();
    plan.LeaveOutMailedElsewhere(m_newsletter);
}

void CSendRun::StartNewIssue(CSendPlan& plan)
{
    {
        const auto lock = m_writeDocument();
        plan.StartNewIssue(m_newsletter);
    }
    LockIssue();
}

bool CSendRun::Begin(CKVSmtpServer& engine, const CSendPlan& plan)
{
    {
        const auto lock = m_writeDocument();
        m_recordFailure = m_newsletter.RecordStates();
    }
    if (m_recordFailure != 0)
        return false;
    m_journal = std::make_shared<ndb::CNdbSendJournal>(m_newsletter.GetPath(),
                                                       m_newsletter.GetString(ndb::NewsletterId));
    engine.SetJournal(m_journal);
    if (!m_journal->Open())
        return false;
    m_marking = plan.MarkFile(m_newsletter, m_journal->Started());
    return true;
}

bool CSendRun::MarkFailed()
{
    if (m_marking.valid() && m_marking.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        m_markFailure = m_marking.get();
    return m_markFailure != 0;
}

void CSendRun::WaitForMark()
{
    if (m_marking.valid())
        m_markFailure = m_marking.get();
}

void CSendRun::WriteLog(CKVSmtpServer& engine)
{
    if (m_testSend || m_logWritten)
        return;
    m_logWritten = true;
    // A worker still waiting for its server after Close writes nothing from here on: what this
    // log says of its recipient is what the next open finds, and an unknown stays unknown.
    std::vector<ndb::CNdbNewsletter::RecipientWord> words;
    for (const CKVSmtpServer::Outcome& outcome : engine.DetachJournal())
    {
        const auto [status, reason] = outcome.ForLog();
        // Only a try that reached a server is an attempt: not a recipient the send never came
        // to, nor one whose server could not be found or reached. A server that had greeted when
        // the window closed was reached.
        const bool attempt = outcome.reachedServer || (outcome.status == SendQueueEntry::InProgress &&
                                                       outcome.stage != Reason::Stage::Connecting &&
                                                       outcome.stage != Reason::Stage::Greeting);
        words.push_back({outcome.address, status, reason.ToStored(), true, attempt});
    }
    const auto lock = m_writeDocument();
    m_newsletter.TellRecipients(words);
}

void CSendRun::End()
{
    // Once the log is written the engine writes no more lines; the journal closes here.
    if (m_issueLock.IsHeld() && m_logWritten && m_journal && m_journal.use_count() == 1)
    {
        m_journal.reset();
        ndb::CNdbSendRecord::Compact(m_issueId);
    }
    m_issueLock.Release();
}

void CSendRun::EndBeside(std::unique_ptr<CSendRun> run)
{
    if (!run)
        return;
    const QString issueId = run->m_issueId;
    auto ended = std::make_shared<std::promise<void>>();
    const std::lock_guard lock(Ending().mutex);
    const auto entry = Ending().runs.emplace(issueId, ended->get_future().share());
    std::thread(
        [run = std::shared_ptr<CSendRun>(std::move(run)), ended, entry]
        {
            run->WaitForMark();
            run->End();
            const std::lock_guard lock(Ending().mutex);
            Ending().runs.erase(entry);
            ended->set_value();
        })
        .detach();
}
