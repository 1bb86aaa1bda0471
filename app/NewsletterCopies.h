#pragma once

#include <memory>

namespace ndb
{
class CNdbNewsletter;
}

// Copies of the open newsletter that Save As writes, made through the newsletter's archived form.
namespace NewsletterCopies
{
// A copy for Save As. Unless it starts a new issue, the copy continues the newsletter's send: it
// keeps its identifier (which returned mail, the site's statistics and the record of the issue's
// sends carry), its send log with the journal taken in and the returned mail already handled, so
// that the copy's Send mails nobody twice unasked. A new issue is a copy with an identifier of its
// own and no send log. Null when the newsletter cannot be archived and read back.
std::unique_ptr<ndb::CNdbNewsletter> MakeCopy(ndb::CNdbNewsletter& newsletter, bool newIssue);
// A copy as a template: flagged as one, without path, importance, creation time, recipients,
// sender profile or send log.
std::unique_ptr<ndb::CNdbNewsletter> MakeTemplate(ndb::CNdbNewsletter& newsletter);
} // namespace NewsletterCopies
