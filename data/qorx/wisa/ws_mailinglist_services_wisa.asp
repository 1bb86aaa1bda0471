<%@ language="JScript" codepage="65001" %>
<!--#include file="qorx_lib_wisa.asp"-->
<script language="JScript" runat="server">
// Quorvane mailing-list service: the mailing lists hosted on the site and their subscribers, who
// leave through u.asp.
function qorxMailingListAdd(db) {
    if (qorxParameter("channelgroupid") === "") return null;
    qorxPut(db, "qorx_mailinglists", qorxParameter("channelgroupid"), ["name"], [qorxParameter("channelgroupname")]);
    return {attributes: {}, inner: ""};
}

function qorxMailingLists(db) {
    var inner = "";
    var rows = qorxExecute(db, "SELECT id, name FROM qorx_mailinglists ORDER BY id", []);
    for (; !rows.EOF; rows.MoveNext())
        inner += qorxElement("channelgroup", {channelgroupid: rows("id").Value, channelgroupname: rows("name").Value});
    rows.Close();
    return {attributes: {}, inner: inner};
}

// Everyone who joined the list, those who left it since marked subscribe="false"; a list the site
// does not hold is refused.
function qorxSubscriptionUsers(db) {
    var list = qorxParameter("channelgroupid");
    var known = qorxExecute(db, "SELECT COUNT(*) FROM qorx_mailinglists WHERE id = ?", [list]);
    var count = Number(known.Fields(0).Value);
    known.Close();
    if (count === 0) return null;
    var inner = "";
    var rows = qorxExecute(db, "SELECT email, subscribed, html FROM qorx_mailinglist_users WHERE listid = ? ORDER BY email", [list]);
    for (; !rows.EOF; rows.MoveNext())
        inner += qorxElement("user", {email: rows("email").Value, subscribe: Number(rows("subscribed").Value) ? "true" : "false",
                                      html: Number(rows("html").Value) ? "true" : "false"});
    rows.Close();
    return {attributes: {channelgroupid: list}, inner: inner};
}

function qorxMailingListContents(db) {
    var lists = qorxExecute(db, "SELECT COUNT(*) FROM qorx_mailinglists", []);
    var subscribers = qorxExecute(db, "SELECT COUNT(*) FROM qorx_mailinglist_users WHERE subscribed = 1", []);
    var contents = {lists: Number(lists.Fields(0).Value), subscribers: Number(subscribers.Fields(0).Value)};
    lists.Close();
    subscribers.Close();
    return contents;
}
</script>
<%
qorxServe({
    name: "ws_mailinglist",
    version: 3,
    id: "{8F3D62A9-1C7E-4B05-A6D8-E2497C0B15F6}",
    script: "ws_mailinglist_services_wisa.asp",
    tables: ["qorx_mailinglists", "qorx_mailinglist_users"],
    schema: [
        "IF OBJECT_ID('qorx_mailinglists') IS NULL CREATE TABLE qorx_mailinglists (id NVARCHAR(100) PRIMARY KEY, name NVARCHAR(MAX))",
        "IF OBJECT_ID('qorx_mailinglist_users') IS NULL CREATE TABLE qorx_mailinglist_users (listid NVARCHAR(100), email NVARCHAR(320), subscribed INT, html INT, changed BIGINT, PRIMARY KEY (listid, email))"
    ],
    contents: qorxMailingListContents,
    commands: {list: {
        mailinglistadd: qorxMailingListAdd,
        mailinglistgetall: qorxMailingLists,
        getsubscriptionusers: qorxSubscriptionUsers
    }}
});
%>
