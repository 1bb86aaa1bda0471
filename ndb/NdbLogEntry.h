#pragma once

#include "ndb/NdbFieldBase.h"

namespace ndb
{
enum LOGUSERENTRY
{
    LogEntryStatus = 110,        // NdbSendStatus
    LogEntryFirstAttempt = 120,  // time
    LogEntryLatestAttempt = 121, // time; absent while there was only one attempt
    LogEntryAttempts = 130,
    // text: why the last attempt failed or was deferred, a reason in its stored form or words as
    // they stand; after a success, absent unless the receiving server reported a delay later
    LogEntryReason = 140,
};

// Delivery status of one address. 20 and 30 both mean failed; the sender writes 30.
enum NdbSendStatus
{
    NdbSendSent = 10,
    NdbSendFailed = 20,
    NdbSendFailedPermanently = 30,
    NdbSendPending = 40, // deferred by a temporary error, to be tried again
    // The send was stopped while the server had the message and had not answered: it may or may
    // not have arrived, so the next send asks before it tries again.
    NdbSendUnknown = 50,
};

// How much a status tells of the last copy sent to an address: an answer of the server (delivered
// or refused) over not knowing whether the copy arrived, over a deferral, over nothing. -1 for a
// number that is no send status.
constexpr int SendStatusWeight(int status)
{
    switch (status)
    {
    case 0:
        return 0;
    case NdbSendPending:
        return 1;
    case NdbSendUnknown:
        return 2;
    case NdbSendSent:
    case NdbSendFailed:
    case NdbSendFailedPermanently:
        return 3;
    default:
        return -1;
    }
}

// What the send log knows of one address.
class CNdbLogEntry : public CNdbFieldBase<LOGUSERENTRY>
{
    KV_PERSISTENT_CLASS()
    CNdbLogEntry() : CNdbFieldBase(NdbKindBase) {}

    bool IsValidFieldValue(int id, const CNdbFieldValue& value) const override;

    int GetAttempts() const { return GetInt(LogEntryAttempts); }
};
} // namespace ndb
