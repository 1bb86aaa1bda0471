/*
 * Tallies a newsletter's recipients by the send-log status found under each one's email address,
 * resetting the counts on every call so nothing from an earlier call carries over.
 */
#include "reports/DeliveryCounts.h"

#include "ndb/NdbNewsletter.h"
#include "ndb/NdbUser.h"

void CountDeliveryStatus(const ndb::CNdbNewsletter& newsletter, DeliveryCounts& counts)
{
    counts = DeliveryCounts();
    counts.total = newsletter.Users().GetCount();
    for (const auto& user : newsletter.Users().GetUsers())
    {
        // Recipients sharing an address find the same log entry, so each of them is counted with
        // that entry's status.
        const ndb::CNdbLogEntry* entry = newsletter.Log().FindEntry(user->GetString(ndb::UserEmail));
        ndb::CNdbFieldValue status;
        // A missing status field and a stored 0 both end up in notSent.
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
            break;
        // Failed, permanently failed and pending recipients count twice: in their own number and
        // in notSent.
        case ndb::NdbSendFailed:
            ++counts.failed;
            ++counts.notSent;
            break;
        case ndb::NdbSendFailedPermanently:
            ++counts.failedPermanently;
            ++counts.notSent;
            break;
        case ndb::NdbSendPending:
            ++counts.pending;
            ++counts.notSent;
            break;
        case ndb::NdbSendUnknown:
            ++counts.unknown;
            break;
        default:
            break;
        }
    }
}
