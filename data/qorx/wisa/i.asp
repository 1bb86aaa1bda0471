<%@ language="JScript" codepage="65001" %>
<!--#include file="qorx_lib_wisa.asp"-->
<script language="JScript" runat="server">
// The picture that tells a newsletter was opened (c: the newsletter, u: the reader's address):
// the open is counted for a known newsletter, and the answer is always the same tiny picture.
function qorxOpen() {
    var db = qorxDb();
    var channel = qorxParameter("c");
    if (db && channel !== "") {
        try {
            var known = qorxExecute(db, "SELECT COUNT(*) FROM qorx_stats_channels WHERE id = ?", [channel]);
            var count = known.Fields(0).Value;
            known.Close();
            if (count > 0)
                qorxExecute(db, "INSERT INTO qorx_stats_opens (channelid, email, opened) VALUES (?, ?, ?)",
                            [channel, qorxReader(), qorxNow()]);
        } catch (e) {
            // The reader sees the picture whatever the count.
        }
    }
    var picture = Server.CreateObject("MSXML2.DOMDocument").createElement("picture");
    picture.dataType = "bin.base64";
    picture.text = "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
    Response.ContentType = "image/gif";
    Response.AddHeader("Cache-Control", "no-cache, no-store");
    Response.BinaryWrite(picture.nodeTypedValue);
}
</script>
<% qorxOpen(); %>
