/*
 * Helpers a send uses to decide on image links, to build a page through a page context filled from
 * the send context, and to compare sizes against the webmail cut.
 */
#include "mailui/SendPage.h"

#include "mail/MailerText.h"
#include "mail/RecipientMerge.h"
#include "mailui/SendContext.h"
#include "ndb/NdbNewsletter.h"
#include "webserver/NewsletterPageSource.h"
#include "webserver/PageSources.h"

// SenderOption830 turns linking off even when the web view is published.
bool LinksImagesToSite(const ndb::CNdbSender& sender)
{
    return CRecipientMerge::PublishesWebView(sender) && !sender.GetBool(ndb::SenderOption830, false);
}

bool GenerateSendPage(const ISendContext& context, const ndb::CNdbNewsletter& newsletter,
                      NewsletterPageKind kind, QString& page, MergeFieldSet* fields,
                      const LinkTrackerMap* trackers)
{
    const CNewsletterPageSource source(newsletter);
    CPageContext pageContext;
    pageContext.SetCurrentNewsletter(&source);
    pageContext.SetServerPort(context.GetServerPort());
    pageContext.SetUnsubscribeText(context.GetUnsubscribeText());
    return GenerateNewsletterPage(MailerText, page, kind, pageContext, newsletter, fields, trackers);
}

// Sizes are UTF-8 bytes. A 90 KiB page whose mail is 110 KiB gives true, while a 110 KiB page
// gives false at any mail size.
bool MailOutgrowsItsPage(const QString& page, const QString& mail)
{
    return page.toUtf8().size() <= WebmailCutBytes && mail.toUtf8().size() > WebmailCutBytes;
}
