#pragma once

#include "mail/BounceChecker.h"

#include <QString>

#include <functional>
#include <vector>

namespace ndb
{
class CNdbNewsletter;
}

// What the returned mail of a bounce check changes in the newsletter's send log: for each
// recipient's address, the status to mark and the words to note.
struct ReturnedMark
{
    QString recipientId;
    QString address;
    int status{0};
    QString reason;
};

// How a returned message reads in the send log; the window words it in the person's language.
using ReturnedWords = std::function<QString(const CBounceChecker::Bounce&)>;

// A failure marks its recipient failed for good (a permanent status) or pending, to be mailed
// again (a temporary one); a delay keeps the status of a message that went over to the
// recipient's server and notes the reply. A result for a recipient the newsletter no longer has,
// a delay of a message that never went over, or a mark the log holds already, marks nothing.
std::vector<ReturnedMark> DecideReturnedMarks(const ndb::CNdbNewsletter& newsletter,
                                              const CBounceChecker::ResultMap& results,
                                              const ReturnedWords& words);
