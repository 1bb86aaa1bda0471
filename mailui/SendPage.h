#pragma once

#include "webserver/NewsletterPage.h"

#include <QString>

class ISendContext;
namespace ndb
{
class CNdbNewsletter;
class CNdbSender;
} // namespace ndb

// Whether the mail loads its pictures from the published web view instead of carrying them.
bool LinksImagesToSite(const ndb::CNdbSender& sender);

// The newsletter's page of the kind as a send generates it: its pictures and styles from the
// program's local server, its unsubscribe text the program's own.
bool GenerateSendPage(const ISendContext& context, const ndb::CNdbNewsletter& newsletter,
                      NewsletterPageKind kind, QString& page, MergeFieldSet* fields,
                      const LinkTrackerMap* trackers);

// A large webmail shows a message whole up to about this size and cuts the rest, the footer and
// its unsubscribe link with it.
constexpr qsizetype WebmailCutBytes = 100 * 1024;

// Whether the mail's HTML passes the webmail's cut while the page it was made from stays under
// it: the person wrote a page that would have been shown whole.
bool MailOutgrowsItsPage(const QString& page, const QString& mail);
