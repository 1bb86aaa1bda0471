<%@ language="JScript" codepage="65001" %>
<!--#include file="qorx_lib_wisa.asp"-->
<script language="JScript" runat="server">
// A reader's click on a tracked link of a newsletter (u: the reader's address, t: the tracker):
// the click is counted and the reader sent on to the address registered for that tracker. A link
// whose tracker the database no longer holds (another database, a lost one) still leads to the
// target it carries under the site's signature; that click is not counted. Only a web address
// registered or signed by the site is ever a target, so no request can send anybody elsewhere.
function qorxTracker(db, id) {
    if (!db || id === "") return null;
    try {
        var rows = qorxExecute(db, "SELECT channelid, url FROM qorx_stats_trackers WHERE id = ?", [id]);
        var tracker = rows.EOF ? null : {channelid: String(rows("channelid").Value), url: String(rows("url").Value)};
        rows.Close();
        return tracker && qorxIsWebAddress(tracker.url) ? tracker : null;
    } catch (e) {
        return null;
    }
}

function qorxClick() {
    var key = qorxReadLinkKey(qorxParameter("t"));
    var db = qorxDb();
    var tracker = qorxTracker(db, key.id);
    var target;
    if (tracker) {
        try {
            qorxExecute(db, "INSERT INTO qorx_stats_clicks (trackerid, channelid, email, clicked) VALUES (?, ?, ?, ?)",
                        [key.id, tracker.channelid, qorxReader(), qorxNow()]);
        } catch (e) {
            // A click that cannot be counted still takes the reader where the link leads.
        }
        target = tracker.url;
    } else if (qorxIsWebAddress(key.url)) {
        target = key.url;
    } else {
        Response.Status = "404 Not Found";
        Response.ContentType = "text/plain";
        Response.Write("This link is not known here.\n");
        return;
    }
    Response.AddHeader("Cache-Control", "no-cache");
    Response.Status = "302 Found";
    Response.AddHeader("Location", target);
}
</script>
<% qorxClick(); %>
