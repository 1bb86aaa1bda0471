<?php
// Quorvane statistics service: channel groups, one channel per newsletter, the link trackers of
// each channel, and what the opens (i.php) and clicks (v.php) of its readers stored.
require __DIR__ . '/qorx_lib_lamp.php';

function qorx_required($names)
{
    foreach ($names as $name) {
        if (qorx_parameter($name) === '') {
            return false;
        }
    }
    return true;
}

function qorx_channel_group_add($db)
{
    if (!qorx_required(array('channelgroupid'))) {
        return null;
    }
    qorx_put($db, 'qorx_stats_channelgroups', qorx_parameter('channelgroupid'),
        array('statid' => (int)qorx_parameter('statid'), 'name' => qorx_parameter('channelgroupname')));
    return array(array(), '');
}

function qorx_channel_add($db)
{
    if (!qorx_required(array('channelgroupid', 'channelid'))) {
        return null;
    }
    qorx_put($db, 'qorx_stats_channels', qorx_parameter('channelid'),
        array('groupid' => qorx_parameter('channelgroupid'), 'name' => qorx_parameter('channelname')));
    return array(array(), '');
}

function qorx_tracker_add($db)
{
    if (!qorx_required(array('channelid', 'trackerid'))) {
        return null;
    }
    qorx_put($db, 'qorx_stats_trackers', qorx_parameter('trackerid'), array('channelid' => qorx_parameter('channelid'),
        'name' => qorx_parameter('trackername'), 'url' => qorx_parameter('trackerurl')));
    return array(array('trackerkey' => qorx_link_key(qorx_parameter('trackerid'), qorx_parameter('trackerurl'))), '');
}

function qorx_channel_tracker_rows($db)
{
    $select = $db->prepare('SELECT id, name, url FROM qorx_stats_trackers WHERE channelid = ? ORDER BY id');
    $select->execute(array(qorx_parameter('channelid')));
    return $select->fetchAll();
}

// Each statement below reads, through an index, only the rows it counts.
function qorx_tracker_clicks($db, $id)
{
    static $count = null;
    $count = $count ?: $db->prepare('SELECT COUNT(*) FROM qorx_stats_clicks WHERE trackerid = ?');
    $count->execute(array($id));
    return (int)$count->fetchColumn();
}

function qorx_channel_trackers($db)
{
    $inner = '';
    foreach (qorx_channel_tracker_rows($db) as $row) {
        $inner .= qorx_element('tracker', array('trackerid' => $row['id'], 'trackername' => $row['name'],
            'trackerurl' => $row['url'], 'trackercount' => qorx_tracker_clicks($db, $row['id']),
            'trackerkey' => qorx_link_key($row['id'], $row['url'])));
    }
    return array(array('channelid' => qorx_parameter('channelid')), $inner);
}

function qorx_count($db, $sql, $key)
{
    $select = $db->prepare($sql);
    $select->execute(array($key));
    return (int)$select->fetchColumn();
}

function qorx_channel_overview($db)
{
    $channel = qorx_parameter('channelid');
    $opened = qorx_count($db, 'SELECT COUNT(DISTINCT email) FROM qorx_stats_opens WHERE channelid = ?', $channel);
    $clicks = qorx_count($db, 'SELECT COUNT(*) FROM qorx_stats_clicks WHERE channelid = ?', $channel);
    $unique = 0;
    foreach (qorx_channel_tracker_rows($db) as $tracker) {
        $unique += qorx_count($db, 'SELECT COUNT(DISTINCT email) FROM qorx_stats_clicks WHERE trackerid = ?', $tracker['id']);
    }
    // A forwarded copy cannot be told from the reader's own: none are counted.
    return array(array('channelid' => $channel), qorx_element('overview',
        array('opened' => $opened, 'uniqueclicks' => $unique, 'clicks' => $clicks, 'forwards' => 0)));
}

// The readers of each day, by the web server's calendar: each reader's opens come together and in
// order from the index, so a day's bounds are worked out once per reader and day, not per open.
function qorx_channel_read_log($db)
{
    $select = $db->prepare('SELECT email, opened FROM qorx_stats_opens WHERE channelid = ? ORDER BY email, opened');
    $select->execute(array(qorx_parameter('channelid')));
    $days = array();
    $email = null;
    $dayEnd = null;
    while (($row = $select->fetch(PDO::FETCH_NUM)) !== false) {
        $time = (int)$row[1];
        if ($row[0] === $email && $time < $dayEnd) {
            continue;
        }
        $email = $row[0];
        $dayStart = strtotime('today', $time);
        $dayEnd = strtotime('tomorrow', $time);
        $days[$dayStart] = (isset($days[$dayStart]) ? $days[$dayStart] : 0) + 1;
    }
    ksort($days);
    $inner = '';
    foreach ($days as $dayStart => $readers) {
        $inner .= qorx_element('logdate', array('opened' => $readers, 'date' => date('j', $dayStart),
            'month' => date('n', $dayStart), 'year' => date('Y', $dayStart)));
    }
    return array(array('channelid' => qorx_parameter('channelid')), $inner);
}

function qorx_time_list($time)
{
    return date('Y,n,j,G,i,s', (int)$time);
}

function qorx_channel_user_trackers($db)
{
    $select = $db->prepare('SELECT email, COUNT(*) AS clicks, MAX(clicked) AS last FROM qorx_stats_clicks'
        . ' WHERE channelid = ? GROUP BY email ORDER BY email');
    $select->execute(array(qorx_parameter('channelid')));
    $inner = '';
    while (($row = $select->fetch(PDO::FETCH_ASSOC)) !== false) {
        $inner .= qorx_element('user', array('email' => $row['email'], 'clickcount' => $row['clicks'],
            'lastclickdate' => qorx_time_list($row['last'])));
    }
    return array(array('channelid' => qorx_parameter('channelid')), $inner);
}

function qorx_limit($name)
{
    return max(0, min(999999, (int)qorx_parameter($name)));
}

// Each reader once, with the latest time (and, where the statement counts them, the clicks), the
// latest first.
function qorx_latest_users($db, $sql, $key, $limit)
{
    if ($limit === 0) {
        return '';
    }
    $select = $db->prepare($sql . ' GROUP BY email ORDER BY last DESC, email LIMIT ' . $limit);
    $select->execute(array($key));
    $inner = '';
    while (($row = $select->fetch(PDO::FETCH_ASSOC)) !== false) {
        $user = array('email' => $row['email'], 'datelog' => qorx_time_list($row['last']));
        if (isset($row['clicks'])) {
            $user['clickcount'] = $row['clicks'];
        }
        $inner .= qorx_element('user', $user);
    }
    return $inner;
}

function qorx_channel_summary($db)
{
    $channel = qorx_parameter('channelid');
    $readers = qorx_count($db, 'SELECT COUNT(DISTINCT email) FROM qorx_stats_opens WHERE channelid = ?', $channel);
    $inner = qorx_element('readlog', array(), qorx_element('count', array(), $readers)
        . qorx_latest_users($db, 'SELECT email, MAX(opened) AS last FROM qorx_stats_opens WHERE channelid = ?',
            $channel, qorx_limit('readlognumusers')));
    foreach (qorx_channel_tracker_rows($db) as $tracker) {
        $inner .= qorx_element('tracker', array('trackerid' => $tracker['id'], 'trackerurl' => $tracker['url']),
            qorx_element('count', array(), qorx_tracker_clicks($db, $tracker['id']))
            . qorx_latest_users($db, 'SELECT email, MAX(clicked) AS last, COUNT(*) AS clicks FROM qorx_stats_clicks WHERE trackerid = ?',
                $tracker['id'], qorx_limit('trackernumusers')));
    }
    return array(array('channelid' => $channel), $inner);
}

// What the statistics hold, for an installation that would replace them.
function qorx_statistics_contents($db)
{
    $contents = array();
    foreach (array('channels' => 'qorx_stats_channels', 'trackers' => 'qorx_stats_trackers',
                 'opens' => 'qorx_stats_opens', 'clicks' => 'qorx_stats_clicks') as $name => $table) {
        $contents[$name] = (int)$db->query('SELECT COUNT(*) FROM ' . $table)->fetchColumn();
    }
    return $contents;
}

qorx_serve(array(
    'name' => 'ws_stats_newsletter',
    'version' => 3,
    'id' => '{C4E81B27-93D0-4A6F-8E25-71F0B6D94A3C}',
    'script' => 'ws_stats_newsletter_services_lamp.php',
    'tables' => array('qorx_stats_channelgroups', 'qorx_stats_channels', 'qorx_stats_trackers',
        'qorx_stats_opens', 'qorx_stats_clicks'),
    'schema' => array(
        'CREATE TABLE IF NOT EXISTS qorx_stats_channelgroups (id VARCHAR(100) PRIMARY KEY, statid INT, name TEXT)',
        'CREATE TABLE IF NOT EXISTS qorx_stats_channels (id VARCHAR(100) PRIMARY KEY, groupid VARCHAR(100), name TEXT)',
        'CREATE TABLE IF NOT EXISTS qorx_stats_trackers (id VARCHAR(100) PRIMARY KEY, channelid VARCHAR(100), name TEXT, url TEXT)',
        'CREATE TABLE IF NOT EXISTS qorx_stats_opens (channelid VARCHAR(100), email VARCHAR(320), opened BIGINT)',
        'CREATE TABLE IF NOT EXISTS qorx_stats_clicks (trackerid VARCHAR(100), channelid VARCHAR(100), email VARCHAR(320), clicked BIGINT)',
    ),
    'indexes' => array(
        'qorx_stats_trackers_channel' => 'qorx_stats_trackers (channelid)',
        'qorx_stats_opens_reader' => 'qorx_stats_opens (channelid, email, opened)',
        'qorx_stats_clicks_reader' => 'qorx_stats_clicks (channelid, email, clicked)',
        'qorx_stats_clicks_tracker' => 'qorx_stats_clicks (trackerid, email, clicked)',
    ),
    'contents' => 'qorx_statistics_contents',
    'commands' => array('stats' => array(
        'channelgroupadd' => 'qorx_channel_group_add',
        'channeladd' => 'qorx_channel_add',
        'trackeradd' => 'qorx_tracker_add',
        'channelgetalltrackers' => 'qorx_channel_trackers',
        'channelgetoverview' => 'qorx_channel_overview',
        'channelgetreadlog' => 'qorx_channel_read_log',
        'channelusergetalltrackers' => 'qorx_channel_user_trackers',
        'channelgetsummary' => 'qorx_channel_summary',
    )),
));
