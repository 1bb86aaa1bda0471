<%@ language="JScript" codepage="65001" %>
<!--#include file="qorx_lib_wisa.asp"-->
<script language="JScript" runat="server">
// Quorvane statistics service: channel groups, one channel per newsletter, the link trackers of
// each channel, and what the opens (i.asp) and clicks (v.asp) of its readers stored.
function qorxRequired(names) {
    for (var i = 0; i < names.length; ++i)
        if (qorxParameter(names[i]) === "") return false;
    return true;
}

function qorxChannelGroupAdd(db) {
    if (!qorxRequired(["channelgroupid"])) return null;
    qorxPut(db, "qorx_stats_channelgroups", qorxParameter("channelgroupid"), ["statid", "name"],
            [parseInt(qorxParameter("statid"), 10) || 0, qorxParameter("channelgroupname")]);
    return {attributes: {}, inner: ""};
}

function qorxChannelAdd(db) {
    if (!qorxRequired(["channelgroupid", "channelid"])) return null;
    qorxPut(db, "qorx_stats_channels", qorxParameter("channelid"), ["groupid", "name"],
            [qorxParameter("channelgroupid"), qorxParameter("channelname")]);
    return {attributes: {}, inner: ""};
}

function qorxTrackerAdd(db) {
    if (!qorxRequired(["channelid", "trackerid"])) return null;
    qorxPut(db, "qorx_stats_trackers", qorxParameter("trackerid"), ["channelid", "name", "url"],
            [qorxParameter("channelid"), qorxParameter("trackername"), qorxParameter("trackerurl")]);
    return {attributes: {trackerkey: qorxLinkKey(qorxParameter("trackerid"), qorxParameter("trackerurl"))}, inner: ""};
}

function qorxChannelTrackerRows(db, channel) {
    var trackers = [];
    var rows = qorxExecute(db, "SELECT id, name, url FROM qorx_stats_trackers WHERE channelid = ? ORDER BY id", [channel]);
    for (; !rows.EOF; rows.MoveNext())
        trackers.push({id: String(rows("id").Value), name: String(rows("name").Value), url: String(rows("url").Value)});
    rows.Close();
    return trackers;
}

function qorxCount(db, sql, key) {
    var rows = qorxExecute(db, sql, [key]);
    var count = Number(rows.Fields(0).Value) || 0;
    rows.Close();
    return count;
}

// Each statement below reads, through an index, only the rows it counts.
function qorxTrackerClicks(db, id) {
    return qorxCount(db, "SELECT COUNT(*) FROM qorx_stats_clicks WHERE trackerid = ?", id);
}

function qorxChannelTrackers(db) {
    var inner = "";
    var trackers = qorxChannelTrackerRows(db, qorxParameter("channelid"));
    for (var i = 0; i < trackers.length; ++i)
        inner += qorxElement("tracker", {trackerid: trackers[i].id, trackername: trackers[i].name, trackerurl: trackers[i].url,
                                         trackercount: qorxTrackerClicks(db, trackers[i].id),
                                         trackerkey: qorxLinkKey(trackers[i].id, trackers[i].url)});
    return {attributes: {channelid: qorxParameter("channelid")}, inner: inner};
}

function qorxChannelOverview(db) {
    var channel = qorxParameter("channelid");
    var trackers = qorxChannelTrackerRows(db, channel);
    var unique = 0;
    for (var i = 0; i < trackers.length; ++i)
        unique += qorxCount(db, "SELECT COUNT(DISTINCT email) FROM qorx_stats_clicks WHERE trackerid = ?", trackers[i].id);
    // A forwarded copy cannot be told from the reader's own: none are counted.
    return {attributes: {channelid: channel}, inner: qorxElement("overview", {
        opened: qorxCount(db, "SELECT COUNT(DISTINCT email) FROM qorx_stats_opens WHERE channelid = ?", channel),
        uniqueclicks: unique,
        clicks: qorxCount(db, "SELECT COUNT(*) FROM qorx_stats_clicks WHERE channelid = ?", channel),
        forwards: 0
    })};
}

// The readers of each day, by the web server's calendar.
function qorxChannelReadLog(db) {
    var channel = qorxParameter("channelid");
    var rows = qorxExecute(db, "SELECT email, opened FROM qorx_stats_opens WHERE channelid = ? ORDER BY opened", [channel]);
    var days = [];
    var readers = {};
    for (; !rows.EOF; rows.MoveNext()) {
        var time = new Date(Number(rows("opened").Value) * 1000);
        var day = time.getFullYear() + "-" + (time.getMonth() + 1) + "-" + time.getDate();
        if (!readers[day]) {
            readers[day] = {count: 0, emails: {}};
            days.push(day);
        }
        var email = "=" + rows("email").Value;
        if (!readers[day].emails[email]) {
            readers[day].emails[email] = true;
            ++readers[day].count;
        }
    }
    rows.Close();
    var inner = "";
    for (var i = 0; i < days.length; ++i) {
        var parts = days[i].split("-");
        inner += qorxElement("logdate", {opened: readers[days[i]].count, date: parts[2], month: parts[1], year: parts[0]});
    }
    return {attributes: {channelid: channel}, inner: inner};
}

function qorxTimeList(seconds) {
    var time = new Date(Number(seconds) * 1000);
    return [time.getFullYear(), time.getMonth() + 1, time.getDate(), time.getHours(), time.getMinutes(),
            time.getSeconds()].join(",");
}

function qorxChannelUserTrackers(db) {
    var channel = qorxParameter("channelid");
    var rows = qorxExecute(db, "SELECT email, COUNT(*) AS clicks, MAX(clicked) AS last FROM qorx_stats_clicks" +
                           " WHERE channelid = ? GROUP BY email ORDER BY email", [channel]);
    var inner = "";
    for (; !rows.EOF; rows.MoveNext())
        inner += qorxElement("user", {email: rows("email").Value, clickcount: rows("clicks").Value,
                                      lastclickdate: qorxTimeList(rows("last").Value)});
    rows.Close();
    return {attributes: {channelid: channel}, inner: inner};
}

function qorxLimit(name) {
    return Math.max(0, Math.min(999999, parseInt(qorxParameter(name), 10) || 0));
}

// Each reader once, with the latest time, the latest first.
function qorxLatestUsers(db, table, column, keyColumn, key, limit) {
    if (limit === 0) return "";
    var rows = qorxExecute(db, "SELECT TOP (" + limit + ") email, MAX(" + column + ") AS last, COUNT(*) AS clicks FROM " +
                           table + " WHERE " + keyColumn + " = ? GROUP BY email ORDER BY last DESC, email", [key]);
    var inner = "";
    for (; !rows.EOF; rows.MoveNext()) {
        var user = {email: rows("email").Value, datelog: qorxTimeList(rows("last").Value)};
        if (table === "qorx_stats_clicks") user.clickcount = rows("clicks").Value;
        inner += qorxElement("user", user);
    }
    rows.Close();
    return inner;
}

function qorxChannelSummary(db) {
    var channel = qorxParameter("channelid");
    var readers = qorxCount(db, "SELECT COUNT(DISTINCT email) FROM qorx_stats_opens WHERE channelid = ?", channel);
    var inner = qorxElement("readlog", {}, qorxElement("count", {}, String(readers)) +
                            qorxLatestUsers(db, "qorx_stats_opens", "opened", "channelid", channel, qorxLimit("readlognumusers")));
    var trackers = qorxChannelTrackerRows(db, channel);
    for (var i = 0; i < trackers.length; ++i) {
        inner += qorxElement("tracker", {trackerid: trackers[i].id, trackerurl: trackers[i].url},
                             qorxElement("count", {}, String(qorxTrackerClicks(db, trackers[i].id))) +
                             qorxLatestUsers(db, "qorx_stats_clicks", "clicked", "trackerid", trackers[i].id, qorxLimit("trackernumusers")));
    }
    return {attributes: {channelid: channel}, inner: inner};
}

// What the statistics hold, for an installation that would replace them.
function qorxStatisticsContents(db) {
    var tables = {channels: "qorx_stats_channels", trackers: "qorx_stats_trackers", opens: "qorx_stats_opens",
                  clicks: "qorx_stats_clicks"};
    var contents = {};
    for (var name in tables) {
        var rows = qorxExecute(db, "SELECT COUNT(*) FROM " + tables[name], []);
        contents[name] = Number(rows.Fields(0).Value) || 0;
        rows.Close();
    }
    return contents;
}
</script>
<%
qorxServe({
    name: "ws_stats_newsletter",
    version: 3,
    id: "{C4E81B27-93D0-4A6F-8E25-71F0B6D94A3C}",
    script: "ws_stats_newsletter_services_wisa.asp",
    tables: ["qorx_stats_channelgroups", "qorx_stats_channels", "qorx_stats_trackers", "qorx_stats_opens",
             "qorx_stats_clicks"],
    schema: [
        "IF OBJECT_ID('qorx_stats_channelgroups') IS NULL CREATE TABLE qorx_stats_channelgroups (id NVARCHAR(100) PRIMARY KEY, statid INT, name NVARCHAR(MAX))",
        "IF OBJECT_ID('qorx_stats_channels') IS NULL CREATE TABLE qorx_stats_channels (id NVARCHAR(100) PRIMARY KEY, groupid NVARCHAR(100), name NVARCHAR(MAX))",
        "IF OBJECT_ID('qorx_stats_trackers') IS NULL CREATE TABLE qorx_stats_trackers (id NVARCHAR(100) PRIMARY KEY, channelid NVARCHAR(100), name NVARCHAR(MAX), url NVARCHAR(MAX))",
        "IF OBJECT_ID('qorx_stats_opens') IS NULL CREATE TABLE qorx_stats_opens (channelid NVARCHAR(100), email NVARCHAR(320), opened BIGINT)",
        "IF OBJECT_ID('qorx_stats_clicks') IS NULL CREATE TABLE qorx_stats_clicks (trackerid NVARCHAR(100), channelid NVARCHAR(100), email NVARCHAR(320), clicked BIGINT)"
    ],
    indexes: {
        qorx_stats_trackers_channel: "qorx_stats_trackers (channelid)",
        qorx_stats_opens_reader: "qorx_stats_opens (channelid, email, opened)",
        qorx_stats_clicks_reader: "qorx_stats_clicks (channelid, email, clicked)",
        qorx_stats_clicks_tracker: "qorx_stats_clicks (trackerid, email, clicked)"
    },
    contents: qorxStatisticsContents,
    commands: {stats: {
        channelgroupadd: qorxChannelGroupAdd,
        channeladd: qorxChannelAdd,
        trackeradd: qorxTrackerAdd,
        channelgetalltrackers: qorxChannelTrackers,
        channelgetoverview: qorxChannelOverview,
        channelgetreadlog: qorxChannelReadLog,
        channelusergetalltrackers: qorxChannelUserTrackers,
        channelgetsummary: qorxChannelSummary
    }}
});
%>
