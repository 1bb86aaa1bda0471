<?php
// A reader's click on a tracked link of a newsletter (u: the reader's address, t: the tracker):
// the click is counted and the reader sent on to the address registered for that tracker. A link
// whose tracker the database no longer holds (another database, a lost one) still leads to the
// target it carries under the site's signature; that click is not counted. Only a web address
// registered or signed by the site is ever a target, so no request can send anybody elsewhere.
require __DIR__ . '/qorx_lib_lamp.php';

function qorx_tracker($db, $id)
{
    if ($db === null || $id === '') {
        return null;
    }
    try {
        $select = $db->prepare('SELECT channelid, url FROM qorx_stats_trackers WHERE id = ?');
        $select->execute(array($id));
        $tracker = $select->fetch(PDO::FETCH_ASSOC);
    } catch (Exception $e) {
        return null;
    }
    return $tracker !== false && qorx_is_web_address($tracker['url']) ? $tracker : null;
}

list($id, $signedTarget) = qorx_read_link_key(qorx_parameter('t'));
$db = qorx_db();
$tracker = qorx_tracker($db, $id);
if ($tracker !== null) {
    try {
        $insert = $db->prepare('INSERT INTO qorx_stats_clicks (trackerid, channelid, email, clicked) VALUES (?, ?, ?, ?)');
        $insert->execute(array($id, $tracker['channelid'], qorx_reader(), time()));
    } catch (Exception $e) {
        // A click that cannot be counted still takes the reader where the link leads.
    }
    $target = $tracker['url'];
} elseif (qorx_is_web_address($signedTarget)) {
    $target = $signedTarget;
} else {
    http_response_code(404);
    header('Content-Type: text/plain; charset=utf-8');
    echo "This link is not known here.\n";
    exit;
}
header('Cache-Control: no-cache');
header('Location: ' . $target, true, 302);
