#pragma once

#include <memory>

namespace ndb
{
class CNdbNewsletter;
}

// Copies of the open newsletter that Save As writes, made through the newsletter's archived form.
namespace NewsletterCopies
{
// Whether a send of the newsletter left a record that only it holds: recipients in doubt in its
// log, or messages handed over in the journal beside its file.
bool HoldsUnfinishedSend(const ndb::CNdbNewsletter& newsletter);
// A copy for Save As. A newsletter whose send left a record continues in the copy: it keeps its
// identifier (which returned mail and the site's statistics carry), its send log with the journal
// taken in and the returned mail already handled, so that the copy's Send mails nobody twice
// unasked. Any other newsletter starts a new issue: a copy with an identifier of its own and no
// send log. Null when the newsletter cannot be archived and read back.
std::unique_ptr<ndb::CNdbNewsletter> MakeCopy(ndb::CNdbNewsletter& newsletter);
// A copy as a template: flagged as one, without path, importance, creation time, recipients,
// sender profile or send log.
std::unique_ptr<ndb::CNdbNewsletter> MakeTemplate(ndb::CNdbNewsletter& newsletter);
} // namespace NewsletterCopies
