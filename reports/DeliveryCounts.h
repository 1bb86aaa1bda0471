#pragma once

namespace ndb
{
class CNdbNewsletter;
}

// How the recipients of a newsletter fared by its send log.
struct DeliveryCounts
{
    int total = 0;
    // No server took the message for them: no entry, no status or status 0, a failure or a
    // deferral, whether a server refused it (a 452 at RCPT, a 421 greeting) or none was reached.
    int notSent = 0;
    int failed = 0;            // status 20
    int failedPermanently = 0; // status 30
    int pending = 0;           // status 40
    // A server took the message (status 10): what the report calls sent.
    int delivered = 0;
    // Status 50: the send stopped while the server had the message; it may have arrived.
    int unknown = 0;
};

// Not sent, delivered and unknown add up to the total; a status the sender never writes counts in
// none of the numbers but the total.
void CountDeliveryStatus(const ndb::CNdbNewsletter& newsletter, DeliveryCounts& counts);
