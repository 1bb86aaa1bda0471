#include "reports/DeliveryCounts.h"

#include "ndb/NdbNewsletter.h"
#include "ndb/NdbUser.h"

namespace
{
// A refusal or deferral counts as sent only when a server gave it; one of a host that never
// answered leaves the recipient as unsent as before the send.
void CountRefusal(const ndb::CNdbLogEntry& entry, int& kind, DeliveryCounts& counts)
{
    ++kind;
    if (entry.GetAttempts() > 0)
        ++counts.sent;
    else
        ++counts.notSent;
}
} // namespace

void CountDeliveryStatus(const ndb::CNdbNewsletter& newsletter, DeliveryCounts& counts)
{
    counts = DeliveryCounts();
    counts.total = newsletter.Users().GetCount();
    for (const auto& user : newsletter.Users().GetUsers())
    {
        const ndb::CNdbLogEntry* entry = newsletter.Log().FindEntry(user->GetString(ndb::UserEmail));
        ndb::CNdbFieldValue status;
        if (!entry || !entry->GetField(ndb::LogEntryStatus, status))
        {
            ++counts.notSent;
            continue;
        }
        switch (entry->GetInt(ndb::LogEntryStatus))
        {
        case 0:
            ++counts.notSent;
            break;
        case ndb::NdbSendSent:
            ++counts.delivered;
            ++counts.sent;
            break;
        case ndb::NdbSendFailed:
            CountRefusal(*entry, counts.failed, counts);
            break;
        case ndb::NdbSendFailedPermanently:
            CountRefusal(*entry, counts.failedPermanently, counts);
            break;
        case ndb::NdbSendPending:
            CountRefusal(*entry, counts.pending, counts);
            break;
        case ndb::NdbSendUnknown:
            ++counts.unknown;
            break;
        default:
            break;
        }
    }
}
