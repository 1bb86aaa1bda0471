<%@ language="JScript" codepage="65001" %>
<!--#include file="qorx_lib_wisa.asp"-->
<script language="JScript" runat="server">
// A reader's unsubscribe link of a newsletter sent to a hosted mailing list (cmd=unsubscribe,
// u: the reader's address, c: the list, r: the newsletter's web view to show afterwards): the
// reader is marked as gone from the list, so the next update of the list leaves them out.
function qorxUnsubscribe() {
    var db = qorxDb();
    var reader = qorxReader();
    var done = false;
    if (db && qorxParameter("cmd") === "unsubscribe" && reader !== "") {
        try {
            qorxExecute(db, "UPDATE qorx_mailinglist_users SET subscribed = 0, changed = ? WHERE listid = ? AND email = ?",
                        [qorxNow(), qorxParameter("c"), reader]);
            done = true;
        } catch (e) {
            done = false;
        }
    }
    // Only this site's own page is a place to go on to.
    var next = qorxParameter("r");
    var host = String(Request.ServerVariables("HTTP_HOST"));
    var nextHost = /^https?:\/\/([^\/?#]*)/i.exec(next);
    if (done && qorxIsWebAddress(next) && host !== "" && nextHost && nextHost[1].toLowerCase() === host.toLowerCase()) {
        Response.AddHeader("Cache-Control", "no-cache");
        Response.Status = "302 Found";
        Response.AddHeader("Location", next);
        return;
    }
    Response.Status = done ? "200 OK" : "400 Bad Request";
    Response.ContentType = "text/plain";
    Response.Charset = "utf-8";
    Response.Write(done ? "You have now been removed from this Mailing List.\n" : "This request is not known here.\n");
}
</script>
<% qorxUnsubscribe(); %>
