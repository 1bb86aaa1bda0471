/*
 * Builds the statistics service's GET addresses and gets their XML replies, either live on the
 * calling thread or from a StatisticsCache that a worker fills. Each Fetch* method names one
 * service command and hands a reading function to Ask. Ask sets m_failed unless the only cause is
 * that the cache has not got the reply yet. Fetch keeps the service's result code in m_failure,
 * which WasUnreachable reads.
 */
#include "reports/StatisticsReader.h"

#include "base/TextHelpers.h"
#include "services/QorxInstaller.h"
#include "x2/X2TransformXmlFennick.h"
#include "x2/X2Validator.h"

QString CStatisticsReader::MakeAddress(const QString& command) const
{
    // The channel id is encoded like the credentials: it is the newsletter's own text and could
    // otherwise add parameters to the query.
    return QStringLiteral("%1?adminusername=%2&adminpassword=%3&type=stats&cmd=%4&channelid=%5")
        .arg(m_source.serviceUrl, UrlEncodeUtf8(m_source.user), UrlEncodeUtf8(m_source.password), command,
             UrlEncodeUtf8(m_source.channelId));
}

bool CStatisticsReader::Fetch(CX2Validator& reply, const QString& command, const QString& parameters) const
{
    // Extra parameters go after the channel id, so the whole address is also the cache key; each
    // pair of summary limits is a separate entry.
    const QString address = MakeAddress(command) + parameters;
    if (!m_cache)
    {
        const QorxResultCode fetched = CQorxInstaller().FetchXml(reply, address);
        if (fetched != QorxResult::Success)
            m_failure = fetched;
        return fetched == QorxResult::Success;
    }
    // A missing address is noted for the window to fetch and counts as no answer for now; a
    // present but null reply is a question that failed and is not asked again.
    const auto found = m_cache->replies.find(address);
    if (found == m_cache->replies.end())
    {
        m_cache->missing.insert(address);
        return false;
    }
    const auto failure = m_cache->failures.find(address);
    if (failure != m_cache->failures.end() && failure->second != QorxResult::Success)
        m_failure = failure->second;
    return !found->second.isNull() && reply.Parse(found->second, CX2TransformXmlFennick());
}

bool CStatisticsReader::Ask(const QString& command, const std::function<bool(CX2Validator&)>& read,
                            const QString& parameters) const
{
    CX2Validator reply;
    // The size before Fetch tells a miss from a failure: if Fetch only added this address to
    // missing (0 becomes 1), the reply is awaited and m_failed stays false.
    const size_t awaited = m_cache ? m_cache->missing.size() : 0;
    if (Fetch(reply, command, parameters) && read(reply))
        return true;
    if (!m_cache || m_cache->missing.size() == awaited)
        m_failed = true;
    return false;
}

bool CStatisticsReader::FetchOverview(int& opened, int& uniqueClicks, int& clicks, int& forwards) const
{
    return Ask(QStringLiteral("channelgetoverview"), [&](CX2Validator& reply)
               { return StatisticsReply::ReadOverview(reply, opened, uniqueClicks, clicks, forwards); });
}

bool CStatisticsReader::FetchReadLog(ReadLogMap& days) const
{
    return Ask(QStringLiteral("channelgetreadlog"),
               [&](CX2Validator& reply) { return StatisticsReply::ReadReadLog(reply, days); });
}

bool CStatisticsReader::FetchAllTrackers(LinkCountMap& links) const
{
    return Ask(QStringLiteral("channelgetalltrackers"),
               [&](CX2Validator& reply) { return StatisticsReply::ReadAllTrackers(reply, links); });
}

bool CStatisticsReader::FetchUserTrackers(StatisticsRowList& rows) const
{
    return Ask(QStringLiteral("channelusergetalltrackers"),
               [&](CX2Validator& reply) { return StatisticsReply::ReadUserTrackers(reply, rows); });
}

bool CStatisticsReader::FetchSummary(int& readCount, StatisticsRowList& readers, LinkCountMap& linkCounts,
                                     LinkUsersMap& linkUsers, int readLogUsers, int trackerUsers) const
{
    // For example readLogUsers 10 and AllUsers give "&readlognumusers=10&trackernumusers=999999".
    const QString limits =
        QStringLiteral("&readlognumusers=%1&trackernumusers=%2").arg(readLogUsers).arg(trackerUsers);
    return Ask(
        QStringLiteral("channelgetsummary"),
        [&](CX2Validator& reply)
        { return StatisticsReply::ReadSummary(reply, readCount, readers, linkCounts, linkUsers); },
        limits);
}
