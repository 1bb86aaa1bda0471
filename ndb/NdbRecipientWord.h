#pragma once

#include <QDateTime>
#include <QString>

namespace ndb
{
// What the person (Clear Send Status), a returned message or a send says of a recipient; the
// newsletter takes it into its log and its record of sends (CNdbNewsletter::TellRecipients).
struct RecipientWord
{
    QString address;
    // 0 forgets the recipient's entry, so that it is mailed again; a send's 0 changes nothing.
    int status{0};
    // In its stored form (Reason::ToStored).
    QString reason;
    // A send's outcome, or what the record says a send from another copy did: the record has
    // it already. A send's try that reached a server counts as an attempt.
    bool fromSend{false};
    bool attempt{false};
    // When the try was made, where a journal tells it; now when not given.
    QDateTime when{};
};
} // namespace ndb
