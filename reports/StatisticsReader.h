#pragma once

#include "reports/StatisticsReply.h"
#include "services/QorxResultCode.h"

#include <QString>

#include <functional>
#include <map>
#include <set>

// Where the statistics of one newsletter are asked for: the statistics service's script, the
// framework administrator's credentials and the newsletter's channel id.
struct StatisticsSource
{
    QString serviceUrl;
    QString user;
    QString password;
    QString channelId;
};

// The replies of the statistics service by address, for a window that asks the service on a
// worker: a reader with a cache answers from it, and notes each address it lacks. A null reply is
// a failed question, not asked again; why it failed is kept beside it.
struct StatisticsCache
{
    std::map<QString, QString> replies;
    std::map<QString, QorxResultCode> failures;
    std::set<QString> missing;
};

// The five queries of the statistics service: each sends one GET and reads its reply with
// StatisticsReply. Any failure answers false and leaves the caller's containers as they were.
class CStatisticsReader
{
public:
    // A limit of users that asks the service for all of them.
    static constexpr int AllUsers = 999999;

    explicit CStatisticsReader(StatisticsSource source, StatisticsCache* cache = nullptr)
        : m_source(std::move(source)), m_cache(cache)
    {
    }

    bool FetchOverview(int& opened, int& uniqueClicks, int& clicks, int& forwards) const;
    bool FetchReadLog(ReadLogMap& days) const;
    bool FetchAllTrackers(LinkCountMap& links) const;
    // Appends the recipients who clicked, with their clicks and last click.
    bool FetchUserTrackers(StatisticsRowList& rows) const;
    // The limits say how many readers and how many users per link the service lists.
    bool FetchSummary(int& readCount, StatisticsRowList& readers, LinkCountMap& linkCounts,
                      LinkUsersMap& linkUsers, int readLogUsers, int trackerUsers) const;

    // Whether a question went unanswered or was refused; one still awaited in the cache is not.
    bool HasFailed() const { return m_failed; }
    // Whether a question that failed did not reach the service at all (rather than being refused).
    bool WasUnreachable() const
    {
        return m_failure == QorxResult::RequestFailed || m_failure == QorxResult::AddressNotParsable;
    }

private:
    QString MakeAddress(const QString& command) const;
    bool Fetch(CX2Validator& reply, const QString& command, const QString& parameters) const;
    bool Ask(const QString& command, const std::function<bool(CX2Validator&)>& read,
             const QString& parameters = {}) const;

    StatisticsSource m_source;
    StatisticsCache* m_cache;
    mutable bool m_failed{false};
    mutable QorxResultCode m_failure{QorxResult::Success};
};
