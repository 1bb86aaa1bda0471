#pragma once

#include "webserver/NewsletterPage.h"
#include "webserver/PageTreeWalk.h"

#include <QString>

class CServerCodeGate;

// The passes and texts that make a page personal and trackable: server-side scripts of the web
// view, merge fields, link actions and the open-tracking image.

// The ASP or PHP lines that open a web-view page (site type compared without regard to case);
// empty for a static site.
QString WebViewPrologue(const QString& siteType);
// The script that shows the unsubscribe confirmation when the web view is opened with
// "unsub=true"; empty for a static site.
QString UnsubscribeBanner(const IPageContext& context);
// A merge-field span into server-side code (web view) or a token (e-mail). The web view's code is
// handed to the gate, which must outlive the visit.
NodeVisit MergeFieldVisit(NewsletterPageKind kind, const QString& siteType, MergeFieldSet* usedMergeFields,
                          CServerCodeGate& gate);
// A tracked, web-view or unsubscribe link. The trackers and the gate must outlive the visit.
NodeVisit LinkActionVisit(NewsletterPageKind kind, const IPageContext& context,
                          const IPageNewsletter& newsletter, const LinkTrackerMap* linkTrackers,
                          CServerCodeGate& gate);
// The image that reports an opened e-mail to the site; empty without tracking or a script site,
// and when the site's address is not one a picture may be loaded from.
QString OpenTrackingImage(const IPageNewsletter& newsletter);
