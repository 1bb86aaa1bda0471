<?php
// The picture that tells a newsletter was opened (c: the newsletter, u: the reader's address):
// the open is counted for a known newsletter, and the answer is always the same tiny picture.
require __DIR__ . '/qorx_lib_lamp.php';

$db = qorx_db();
$channel = qorx_parameter('c');
if ($db !== null && $channel !== '') {
    try {
        $known = $db->prepare('SELECT COUNT(*) FROM qorx_stats_channels WHERE id = ?');
        $known->execute(array($channel));
        if ($known->fetchColumn() > 0) {
            $insert = $db->prepare('INSERT INTO qorx_stats_opens (channelid, email, opened) VALUES (?, ?, ?)');
            $insert->execute(array($channel, qorx_reader(), time()));
        }
    } catch (Exception $e) {
        // The reader sees the picture whatever the count.
    }
}
header('Content-Type: image/gif');
header('Cache-Control: no-cache, no-store');
echo base64_decode('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7');
