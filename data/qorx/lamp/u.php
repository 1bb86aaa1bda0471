<?php
// A reader's unsubscribe link of a newsletter sent to a hosted mailing list (cmd=unsubscribe,
// u: the reader's address, c: the list, r: the newsletter's web view to show afterwards): the
// reader is marked as gone from the list, so the next update of the list leaves them out.
require __DIR__ . '/qorx_lib_lamp.php';

$db = qorx_db();
$reader = qorx_reader();
$done = false;
if ($db !== null && qorx_parameter('cmd') === 'unsubscribe' && $reader !== '') {
    try {
        $update = $db->prepare('UPDATE qorx_mailinglist_users SET subscribed = 0, changed = ? WHERE listid = ? AND email = ?');
        $update->execute(array(time(), qorx_parameter('c'), $reader));
        $done = true;
    } catch (Exception $e) {
        $done = false;
    }
}
// Only this site's own page is a place to go on to.
$next = qorx_parameter('r');
$host = isset($_SERVER['HTTP_HOST']) ? $_SERVER['HTTP_HOST'] : '';
if ($done && qorx_is_web_address($next) && $host !== ''
    && strcasecmp((string)parse_url($next, PHP_URL_HOST) . (parse_url($next, PHP_URL_PORT) ? ':' . parse_url($next, PHP_URL_PORT) : ''), $host) === 0) {
    header('Cache-Control: no-cache');
    header('Location: ' . $next, true, 302);
    exit;
}
http_response_code($done ? 200 : 400);
header('Content-Type: text/plain; charset=utf-8');
echo $done ? "You have now been removed from this Mailing List.\n" : "This request is not known here.\n";
