/*
 * Builds the server-side script texts and tree-visit callbacks that make a newsletter page
 * personal, either as a web view on an ASP or PHP site or as an e-mail. WebViewPrologue opens a
 * web-view page and defines qv, which returns a query value as a string or "" when it is absent;
 * the merge-field, link and banner scripts all call qv, so they need that prologue ahead of them
 * in the page. The two visit functions return closures that rewrite span and anchor nodes during a
 * tree walk. Script meant to run on the server is passed through gate.Own, and e-mail pages get
 * bracketed tokens instead.
 */
#include "webserver/WebViewScripts.h"

#include "base/HtmlEntities.h"
#include "base/TextHelpers.h"
#include "webserver/PageLineEnd.h"
#include "webserver/PageSources.h"
#include "webserver/PageTreeWalk.h"
#include "x2/ActiveContentFilter.h"
#include "x2/NameMetadata.h"
#include "x2/ServerCodeGate.h"

namespace
{
const QString Asp = QStringLiteral("asp");
const QString Php = QStringLiteral("php");

// Only the prologue and the merge fields compare this way. The banner, link and image code use ==,
// so there a site type of "ASP" in capitals is handled as a static site.
bool IsSiteType(const QString& siteType, const QString& type)
{
    return siteType.compare(type, Qt::CaseInsensitive) == 0;
}

// The recipient's address inside a link's query. Quoted with apostrophes: the page writer turns
// double quotes inside attribute values into entities, which would break the script.
QString RecipientToken(NewsletterPageKind kind, const QString& siteType)
{
    // Only the web view can read the recipient from its own query value "u". Every mail kind, and
    // any site other than ASP or PHP, gets the token.
    if (kind == WebView && siteType == Asp)
        return QStringLiteral("<%=Server.URLEncode(qv('u'))%>");
    if (kind == WebView && siteType == Php)
        return QStringLiteral("<?php print(urlencode(qv('u'))); ?>");
    return QStringLiteral("[[[USEREMAIL]]]");
}
// The site's address and a tracker's id as they may stand beside the script in a value that the
// writer leaves as it is.
QString WithoutMarkupSigns(const QString& text)
{
    return QString(text).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
}
} // namespace

QString WebViewPrologue(const QString& siteType)
{
    QStringList lines;
    if (IsSiteType(siteType, Asp))
    {
        lines << QStringLiteral("<%@ language=\"javascript\" codepage=\"65001\" %>")
              << QStringLiteral("<%Response.Buffer = true;%>")
              << QStringLiteral("<%Response.CharSet = \"utf-8\";%>")
              << QStringLiteral("<% function qv(s) { return Request.QueryString(s).Count == 0 ? \"\" : "
                                "Request.QueryString(s) + \"\"; } %>");
    }
    else if (IsSiteType(siteType, Php))
    {
        // get_magic_quotes_gpc is gone from PHP 8, and a query value may arrive as an array.
        lines
            << QStringLiteral("<?php")
            << QStringLiteral("header(\"Content-Type: text/html; charset=utf-8\");")
            << QStringLiteral("function UndoMagicGPC($str) {")
            << QStringLiteral(
                   "\tif(!function_exists(\"get_magic_quotes_gpc\") || !get_magic_quotes_gpc()) return $str;")
            << QStringLiteral("\t$str .= \"\";")
            << QStringLiteral("\t$str = str_replace(\"\\\\'\",\t\"'\",\t$str);")
            << QStringLiteral("\t$str = str_replace(\"\\\\\\\"\",\t\"\\\"\",\t$str);")
            << QStringLiteral("\t$str = str_replace(\"\\\\\\\\\",\t\"\\\\\",\t$str);")
            << QStringLiteral("\treturn $str;") << QStringLiteral("}")
            << QStringLiteral("function qv($s) { return empty($_GET[$s]) || !is_string($_GET[$s]) ? \"\" : "
                              "UndoMagicGPC($_GET[$s]); }")
            << QStringLiteral("?>");
    }
    // Each line ends with PageLineEnd, the last one included. A static site leaves the list empty,
    // so the result is "".
    QString text;
    for (const QString& line : lines)
        text += line + PageLineEnd;
    return text;
}

QString UnsubscribeBanner(const IPageContext& context)
{
    const IPageNewsletter* current = context.GetCurrentNewsletter();
    ndb::CNdbFieldValue value;
    // Without a current newsletter the site type is empty, so the function returns "" whatever
    // text it finds.
    const QString siteType = current ? current->GetSenderText(SenderSiteTypeField) : QString();
    // The sender's own unsubscribe text wins when that field is present; otherwise the context's
    // text is used.
    const QString raw = current && current->GetSenderField(SenderUnsubscribeTextField, value)
                            ? value.GetString()
                            : context.GetUnsubscribeText();
    QString text = EncodeHtmlEntities(raw);
    text.remove(QLatin1Char('\r'));
    // Line breaks become <br /> before backslashes are doubled, so the markup that is added holds
    // no backslash to escape.
    text.replace(QLatin1Char('\n'), QLatin1String("<br />"));
    // The text stands inside a double-quoted script string.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    const QString div = QStringLiteral("<div style=\\\"background-color:#d0d0d0;border:solid 1px "
                                       "#808080;padding:10px;margin:10px;\\\" class=\\\"normal\\\">");
    if (siteType == Asp)
        return QLatin1String("<%if(Request(\"unsub\") + \"\" == \"true\") { Response.Write(\"") + div + text +
               QLatin1String("</div>\\r\\n\"); }%>");
    if (siteType == Php)
    {
        // A PHP double-quoted string expands $name, so each "$" is escaped to keep the text
        // literal.
        text.replace(QLatin1Char('$'), QLatin1String("\\$"));
        return QLatin1String(
                   "<?php if(!empty($_REQUEST[\"unsub\"]) && $_REQUEST[\"unsub\"] . \"\" == \"true\") { "
                   "print(\"") +
               div + text + QLatin1String("</div>\\r\\n\"); } ?>");
    }
    return QString();
}

NodeVisit MergeFieldVisit(NewsletterPageKind kind, const QString& siteType, MergeFieldSet* usedMergeFields,
                          CServerCodeGate& gate)
{
    // The site type is copied into the closure, but the gate is held by reference, and
    // usedMergeFields may be null.
    return [kind, siteType, usedMergeFields, &gate](CX2Element* node)
    {
        if (!IsTagNamed(node, QStringLiteral("span")))
            return;
        const QString name = node->GetAttributeValue(QStringLiteral("name"));
        if (!name.startsWith(QLatin1String("fc_")))
            return;
        // A span named "fc_12" gives code 12, which both marks the field as used and names the
        // query value "fc_12".
        const int code = ParseIntText(name.mid(3));
        if (usedMergeFields)
            (*usedMergeFields)[code] = true;
        // A web view on a static site matches no branch, so the text stays empty and the span ends
        // up with no content.
        QString text;
        // The recipient's values come from the query and are escaped before they reach the page.
        if (kind == WebView && IsSiteType(siteType, Asp))
            text = gate.Own(QStringLiteral("<%=Server.HTMLEncode(qv(\"fc_%1\"))%>").arg(code));
        else if (kind == WebView && IsSiteType(siteType, Php))
            text = gate.Own(
                QStringLiteral("<?php print(htmlspecialchars(qv(\"fc_%1\"), ENT_QUOTES, \"UTF-8\")); ?>")
                    .arg(code));
        else if (kind != WebView)
            // A text node is written as it stands, and the content filter looks at elements only:
            // the name is the layout's data.
            text = QLatin1String("[[[") + EncodeHtmlEntities(name) + QLatin1String("]]]");
        MakeEmptyText(node);
        node->SetText(text);
    };
}

NodeVisit LinkActionVisit(NewsletterPageKind kind, const IPageContext& context,
                          const IPageNewsletter& newsletter, const LinkTrackerMap* linkTrackers,
                          CServerCodeGate& gate)
{
    // The sender's settings are read once here and copied into the closure, so visiting a node
    // does not read them again.
    const QString siteType = newsletter.GetSenderText(SenderSiteTypeField);
    const bool mail = kind == MailEmbedded || kind == MailLinked;
    const bool mailTracking =
        newsletter.GetSenderBool(SenderDynamicServicesField) && newsletter.GetSenderBool(SenderTrackingField);
    const bool webView = newsletter.GetSenderBool(SenderWebViewField);
    const bool dynamicList = newsletter.GetSenderBool(SenderDynamicListField);
    const IPageNewsletter* current = context.GetCurrentNewsletter();
    // Without a current newsletter this is just "mailto:".
    const QString senderMailto =
        QLatin1String("mailto:") + (current ? current->GetSenderText(SenderEmailField) : QString());
    const QString siteRoot = GetSiteRootAddress(newsletter);

    return [=, &gate](CX2Element* node)
    {
        if (!IsTagNamed(node, QStringLiteral("a")))
            return;
        CX2Attribute* href = node->FindAttribute(QStringLiteral("href"));
        if (!href)
            return;
        const QString action = GetNameMetadataText(node->GetAttributeValue(QStringLiteral("name")),
                                                   QStringLiteral("src_action_type"));
        const QString target = href->GetValue();

        // A link with no action but a non-empty href counts as external. An embedded mail is
        // tracked only when the sender has both dynamic services and tracking on.
        if ((action == QLatin1String("ext") || (action.isEmpty() && !target.isEmpty())) && linkTrackers &&
            (kind == WebView || kind == MailLinked || mailTracking))
        {
            const auto tracker = linkTrackers->find(target);
            // A target with no tracker keeps its href unchanged.
            if (tracker == linkTrackers->end())
                return;
            // The title keeps the original target, because the href is rewritten below.
            node->SetAttribute(QStringLiteral("title"), target);
            if (siteType != Asp && siteType != Php)
            {
                MakeEmptyText(node);
                return;
            }
            // "&amp;": the page is XHTML, where a bare "&" breaks the document. The web view's link
            // asks its own script for the recipient; nothing else in the page's values is code on
            // the server.
            const QString recipient = RecipientToken(kind, siteType);
            href->SetValue(
                WithoutMarkupSigns(siteRoot + QLatin1String("admin/v.") + siteType + QLatin1String("?u=")) +
                (kind == WebView ? gate.Own(recipient) : recipient) + QLatin1String("&amp;t=") +
                WithoutMarkupSigns(tracker->second));
            return;
        }
        if (action == QLatin1String("webview"))
        {
            // A web-view link makes sense only in mail. In the web view itself, or when the web
            // view is off, the link is emptied.
            if (mail && webView)
                href->SetValue(QStringLiteral("[[[WEBVIEWURL]]]"));
            else
                MakeEmptyText(node);
            return;
        }
        if (action == QLatin1String("unsubscribe"))
        {
            // Any href holding "mailto:" keeps mail as the way to unsubscribe. The link only goes
            // to the unsubscribe page for a mail with a dynamic list and a web view.
            if (target.toLower().contains(QLatin1String("mailto:")))
                href->SetValue(senderMailto);
            else if (mail && dynamicList && webView)
                href->SetValue(QStringLiteral("[[[UNSUBSCRIBEURL]]]"));
            else
                href->SetValue(senderMailto);
        }
    };
}

QString OpenTrackingImage(const IPageNewsletter& newsletter)
{
    // Open tracking needs both dynamic services and tracking, the same pair that LinkActionVisit
    // checks for embedded mail.
    if (!newsletter.GetSenderBool(SenderDynamicServicesField) ||
        !newsletter.GetSenderBool(SenderTrackingField))
        return QString();
    const QString siteType = newsletter.GetSenderText(SenderSiteTypeField);
    if (siteType != Asp && siteType != Php)
        return QString();
    // The query carries the newsletter's id as c and the recipient token as u. IsAllowedAddress
    // decodes references before it judges, so encoding the address here does not change the
    // verdict.
    const QString address = EncodeHtmlEntities(
        QStringLiteral("%1admin/i.%2?c=%3&u=[[[USEREMAIL]]]")
            .arg(GetSiteRootAddress(newsletter), siteType, newsletter.GetNewsletterText(NewsletterIdField)));
    // Written after the body has been through the content filter: the site's address is judged here.
    if (!IsAllowedAddress(address, AddressUse::Picture))
        return QString();
    // A 2 by 3 pixel borderless image with an empty alt.
    return QStringLiteral("<img src=\"%1\" height=\"2\" width=\"3\" style=\"border:none;\" alt=\"\" />")
        .arg(address);
}
