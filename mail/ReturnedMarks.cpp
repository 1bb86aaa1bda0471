#include "mail/ReturnedMarks.h"

#include "ndb/NdbNewsletter.h"

namespace
{
// Whether a message went over to the recipient's server: only then can a later report say that
// the server delays it, and only then does its note replace nothing the person needs.
bool WentOver(const ndb::CNdbLogEntry* entry)
{
    const int status = entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
    return status == ndb::NdbSendSent || status == ndb::NdbSendUnknown;
}
} // namespace

std::vector<ReturnedMark> DecideReturnedMarks(const ndb::CNdbNewsletter& newsletter,
                                              const CBounceChecker::ResultMap& results,
                                              const ReturnedWords& words)
{
    std::vector<ReturnedMark> marks;
    for (const auto& [recipientId, bounce] : results)
    {
        const ndb::CNdbUser* user = newsletter.Users().FindById(recipientId);
        if (!user)
            continue;
        const QString address = user->GetString(ndb::UserEmail);
        const ndb::CNdbLogEntry* entry = newsletter.Log().FindEntry(address);
        if (bounce.IsDelayed() && !WentOver(entry))
            continue;
        const int status = bounce.IsDelayed()     ? entry->GetInt(ndb::LogEntryStatus)
                           : bounce.IsPermanent() ? ndb::NdbSendFailedPermanently
                                                  : ndb::NdbSendPending;
        const QString reason = words(bounce);
        if (entry && entry->GetInt(ndb::LogEntryStatus) == status &&
            entry->GetString(ndb::LogEntryReason) == reason)
            continue;
        marks.push_back({recipientId, address, status, reason});
    }
    return marks;
}
