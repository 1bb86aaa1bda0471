#pragma once

namespace ndb
{
class CNdbNewsletter;
}

// How the recipients of a newsletter fared by its send log.
struct DeliveryCounts
{
    int total = 0;
    // No server answered for them: no entry, no status or status 0, or a failure or deferral
    // before any server greeted (a domain without a mail server, a host that could not be
    // reached).
    int notSent = 0;
    int failed = 0;            // status 20
    int failedPermanently = 0; // status 30
    int pending = 0;           // status 40
    // A server answered for them: it took the message (status 10), or greeted and then refused
    // or deferred it (status 20, 30 or 40 after an attempt, which the log counts only once a
    // server greeted).
    int sent = 0;
    int delivered = 0; // status 10
    // Status 50: the send stopped while the server had the message; it may have arrived.
    int unknown = 0;
};

// Not sent, sent and unknown add up to the total; a status the sender never writes counts in
// none of the numbers but the total.
void CountDeliveryStatus(const ndb::CNdbNewsletter& newsletter, DeliveryCounts& counts);
