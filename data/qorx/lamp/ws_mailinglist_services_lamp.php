<?php
// Quorvane mailing-list service: the mailing lists hosted on the site and their subscribers, who
// join and leave through u.php.
require __DIR__ . '/qorx_lib_lamp.php';

function qorx_mailing_list_add($db)
{
    if (qorx_parameter('channelgroupid') === '') {
        return null;
    }
    qorx_put($db, 'qorx_mailinglists', qorx_parameter('channelgroupid'), array('name' => qorx_parameter('channelgroupname')));
    return array(array(), '');
}

function qorx_mailing_lists($db)
{
    $inner = '';
    foreach ($db->query('SELECT id, name FROM qorx_mailinglists ORDER BY id') as $row) {
        $inner .= qorx_element('channelgroup', array('channelgroupid' => $row['id'], 'channelgroupname' => $row['name']));
    }
    return array(array(), $inner);
}

// Everyone who joined the list, those who left it since marked subscribe="false"; a list the site
// does not hold is refused.
function qorx_subscription_users($db)
{
    $list = qorx_parameter('channelgroupid');
    $known = $db->prepare('SELECT COUNT(*) FROM qorx_mailinglists WHERE id = ?');
    $known->execute(array($list));
    if ($known->fetchColumn() == 0) {
        return null;
    }
    $select = $db->prepare('SELECT email, subscribed, html FROM qorx_mailinglist_users WHERE listid = ? ORDER BY email');
    $select->execute(array($list));
    $inner = '';
    while (($row = $select->fetch(PDO::FETCH_ASSOC)) !== false) {
        $inner .= qorx_element('user', array('email' => $row['email'], 'subscribe' => $row['subscribed'] ? 'true' : 'false',
            'html' => $row['html'] ? 'true' : 'false'));
    }
    return array(array('channelgroupid' => $list), $inner);
}

function qorx_mailing_list_contents($db)
{
    return array('lists' => (int)$db->query('SELECT COUNT(*) FROM qorx_mailinglists')->fetchColumn(),
        'subscribers' => (int)$db->query('SELECT COUNT(*) FROM qorx_mailinglist_users WHERE subscribed = 1')->fetchColumn());
}

qorx_serve(array(
    'name' => 'ws_mailinglist',
    'version' => 3,
    'id' => '{8F3D62A9-1C7E-4B05-A6D8-E2497C0B15F6}',
    'script' => 'ws_mailinglist_services_lamp.php',
    'tables' => array('qorx_mailinglists', 'qorx_mailinglist_users'),
    'schema' => array(
        'CREATE TABLE IF NOT EXISTS qorx_mailinglists (id VARCHAR(100) PRIMARY KEY, name TEXT)',
        'CREATE TABLE IF NOT EXISTS qorx_mailinglist_users (listid VARCHAR(100), email VARCHAR(320), subscribed INT, html INT, changed BIGINT, PRIMARY KEY (listid, email))',
    ),
    'contents' => 'qorx_mailing_list_contents',
    'commands' => array('list' => array(
        'mailinglistadd' => 'qorx_mailing_list_add',
        'mailinglistgetall' => 'qorx_mailing_lists',
        'getsubscriptionusers' => 'qorx_subscription_users',
    )),
));
