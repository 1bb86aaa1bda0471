/*
 * Reads the statistics service's XML replies into the report's containers. Each public reader
 * first checks, through FindReplyElement, that the reply's root is named after the command and has
 * status "ok", and answers false otherwise. It then walks the elements it needs by name, keeping
 * only element nodes. Numbers are parsed with ParseIntText and times with ParseDateTimeList into
 * seconds since the epoch; rows without an address or a readable time are dropped.
 */
#include "reports/StatisticsReply.h"

#include "base/TextHelpers.h"
#include "x2/X2Element.h"
#include "x2/X2Validator.h"

#include <QDateTime>

namespace
{
const QString ReplyPrefix = QStringLiteral("ws_stats_newsletter_stats_");

// The first element of that name in the subtree, in document order.
CX2Element* FindFirst(CX2Validator& document, const QString& name, CX2Element* start = nullptr)
{
    QList<CX2Element*> found;
    document.FindElementsByName(found, name, start);
    for (CX2Element* element : std::as_const(found))
    {
        // FindElementsByName can return nodes of other kinds, so the first one that is an element
        // is taken.
        if (element->GetKind() == CX2Element::Element)
            return element;
    }
    return nullptr;
}

QList<CX2Element*> FindAll(CX2Validator& document, const QString& name, CX2Element* start = nullptr)
{
    QList<CX2Element*> found;
    document.FindElementsByName(found, name, start);
    // Nodes of other kinds with the same name are dropped, so callers can read attributes from
    // each entry.
    found.removeIf([](const CX2Element* element) { return element->GetKind() != CX2Element::Element; });
    return found;
}

int NumberAttribute(const CX2Element* element, const QString& name)
{
    return ParseIntText(element->GetAttributeValue(name));
}

// The number in the text of the first "name" element below the start, 0 when that element
// does not begin with text.
int NumberText(CX2Validator& document, CX2Element* start, const QString& name)
{
    const CX2Element* element = FindFirst(document, name, start);
    // An element with no children, or whose first child is another element, yields 0 rather than a
    // parse of nested text.
    if (!element || element->GetChildCount() == 0 || element->GetChild(0)->GetKind() != CX2Element::Text)
        return 0;
    return ParseIntText(element->GetChild(0)->GetText());
}

// A row for a "user" element whose time attribute reads as a date and whose address is set.
bool ReadUserRow(const CX2Element* user, const QString& timeAttribute, StatisticsRow& row)
{
    QDateTime time;
    row.address = user->GetAttributeValue(QStringLiteral("email"));
    // The address is set before the check, so a rejected row may still carry it; callers drop such
    // rows.
    if (row.address.isEmpty() || !ParseDateTimeList(time, user->GetAttributeValue(timeAttribute)))
        return false;
    row.time = time.toSecsSinceEpoch();
    return true;
}

void CollectUserRows(const QList<CX2Element*>& users, StatisticsRowList& rows)
{
    for (const CX2Element* user : users)
    {
        StatisticsRow row;
        if (!ReadUserRow(user, QStringLiteral("datelog"), row))
            continue;
        // A link's users carry their clicks of it; readers none.
        row.clicks = NumberAttribute(user, QStringLiteral("clickcount"));
        rows.push_back(row);
    }
}
} // namespace

namespace StatisticsReply
{
CX2Element* FindReplyElement(CX2Validator& reply, const QString& command)
{
    // For the read log the root looked for is "ws_stats_newsletter_stats_channelgetreadlog".
    CX2Element* root = FindFirst(reply, ReplyPrefix + command);
    if (!root || root->GetAttributeValue(QStringLiteral("status")) != QLatin1String("ok"))
        return nullptr;
    return root;
}

bool ReadOverview(CX2Validator& reply, int& opened, int& uniqueClicks, int& clicks, int& forwards)
{
    CX2Element* root = FindReplyElement(reply, QStringLiteral("channelgetoverview"));
    if (!root)
        return false;
    // A reply without an overview element still counts as answered, and the four counters keep the
    // values the caller gave.
    if (const CX2Element* overview = FindFirst(reply, QStringLiteral("overview"), root))
    {
        opened = NumberAttribute(overview, QStringLiteral("opened"));
        uniqueClicks = NumberAttribute(overview, QStringLiteral("uniqueclicks"));
        clicks = NumberAttribute(overview, QStringLiteral("clicks"));
        forwards = NumberAttribute(overview, QStringLiteral("forwards"));
    }
    return true;
}

bool ReadReadLog(CX2Validator& reply, ReadLogMap& days)
{
    if (!FindReplyElement(reply, QStringLiteral("channelgetreadlog")))
        return false;
    for (const CX2Element* day : FindAll(reply, QStringLiteral("logdate")))
    {
        // A day that is no date from 1900 on is skipped: the service has nothing to say about it.
        QDateTime midnight;
        // The text is the list ParseDateTimeList reads as year, month, day, hour, minute and
        // second. The log is keyed by that day's midnight in seconds, so a second entry for the
        // same day replaces the first.
        const QString date = QStringLiteral("%1,%2,%3,0,0,0")
                                 .arg(NumberAttribute(day, QStringLiteral("year")))
                                 .arg(NumberAttribute(day, QStringLiteral("month")))
                                 .arg(NumberAttribute(day, QStringLiteral("date")));
        if (ParseDateTimeList(midnight, date))
            days[midnight.toSecsSinceEpoch()] = NumberAttribute(day, QStringLiteral("opened"));
    }
    return true;
}

bool ReadAllTrackers(CX2Validator& reply, LinkCountMap& links)
{
    if (!FindReplyElement(reply, QStringLiteral("channelgetalltrackers")))
        return false;
    for (const CX2Element* tracker : FindAll(reply, QStringLiteral("tracker")))
    {
        const QString address = tracker->GetAttributeValue(QStringLiteral("trackerurl"));
        // Trackers without an address are skipped; a repeated address keeps the last count read.
        if (!address.isEmpty())
            links[address] = NumberAttribute(tracker, QStringLiteral("trackercount"));
    }
    return true;
}

bool ReadUserTrackers(CX2Validator& reply, StatisticsRowList& rows)
{
    if (!FindReplyElement(reply, QStringLiteral("channelusergetalltrackers")))
        return false;
    for (const CX2Element* user : FindAll(reply, QStringLiteral("user")))
    {
        StatisticsRow row;
        if (!ReadUserRow(user, QStringLiteral("lastclickdate"), row))
            continue;
        row.clicks = NumberAttribute(user, QStringLiteral("clickcount"));
        rows.push_back(row);
    }
    return true;
}

bool ReadSummary(CX2Validator& reply, int& readCount, StatisticsRowList& readers, LinkCountMap& linkCounts,
                 LinkUsersMap& linkUsers)
{
    if (!FindReplyElement(reply, QStringLiteral("channelgetsummary")))
        return false;
    CX2Element* readLog = FindFirst(reply, QStringLiteral("readlog"));
    // Without a readlog element the read count is 0.
    readCount = readLog ? NumberText(reply, readLog, QStringLiteral("count")) : 0;
    CollectUserRows(FindAll(reply, QStringLiteral("user"), readLog), readers);
    for (CX2Element* tracker : FindAll(reply, QStringLiteral("tracker")))
    {
        const QString address = tracker->GetAttributeValue(QStringLiteral("trackerurl"));
        if (address.isEmpty())
            continue;
        // A link's count is the text of its count element, and its users are the user elements
        // below that tracker.
        linkCounts[address] = NumberText(reply, tracker, QStringLiteral("count"));
        StatisticsRowList users;
        CollectUserRows(FindAll(reply, QStringLiteral("user"), tracker), users);
        linkUsers[address] = std::move(users);
    }
    return true;
}
} // namespace StatisticsReply
