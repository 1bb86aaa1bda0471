<?php
// Shared by the Quorvane service scripts: settings, database, requests and XML replies.
//
// The settings live in qorx_settings_lamp.php after a __halt_compiler() line: PHP never parses
// what follows it, so a value may hold any character but a line break, and fetching that file
// over HTTP shows nothing. The data lives in the database the settings name: a MySQL server, or
// a SQLite file when the server setting reads "sqlite:" followed by the file's path, which
// should lie outside the folders the web server serves.

function qorx_settings()
{
    static $settings = null;
    if ($settings !== null) {
        return $settings;
    }
    $settings = array();
    $text = @file_get_contents(__DIR__ . '/qorx_settings_lamp.php');
    $start = $text === false ? false : strpos($text, "\n");
    if ($start === false) {
        return $settings;
    }
    foreach (explode("\n", substr($text, $start + 1)) as $line) {
        $line = rtrim($line, "\r");
        $equals = strpos($line, '=');
        if ($equals !== false) {
            $settings[substr($line, 0, $equals)] = substr($line, $equals + 1);
        }
    }
    return $settings;
}

function qorx_setting($name)
{
    $settings = qorx_settings();
    return isset($settings[$name]) ? $settings[$name] : '';
}

// The database connection, or null when it cannot be opened.
function qorx_db()
{
    static $db = false;
    if ($db !== false) {
        return $db;
    }
    $db = null;
    $server = qorx_setting('dbserver');
    try {
        if (strncmp($server, 'sqlite:', 7) === 0) {
            $db = new PDO($server);
        } elseif ($server !== '' && strpbrk($server, ';=') === false && strpbrk(qorx_setting('dbname'), ';=') === false) {
            $dsn = 'mysql:host=' . $server . ';dbname=' . qorx_setting('dbname') . ';charset=utf8mb4';
            $db = new PDO($dsn, qorx_setting('dbuser'), qorx_setting('dbpassword'));
        }
        if ($db) {
            $db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
        }
    } catch (Exception $e) {
        $db = null;
    }
    return $db;
}

function qorx_tables_exist($db, $tables)
{
    foreach ($tables as $table) {
        try {
            $db->query('SELECT COUNT(*) FROM ' . $table)->fetchAll();
        } catch (Exception $e) {
            return false;
        }
    }
    return true;
}

// The package's tables are there and were set up by this version of it, indexes included.
function qorx_ready($db, $package)
{
    if (!qorx_tables_exist($db, array_merge(array('qorx_packages'), $package['tables']))) {
        return false;
    }
    $registered = $db->prepare('SELECT version FROM qorx_packages WHERE id = ?');
    $registered->execute(array($package['name']));
    return (int)$registered->fetchColumn() >= $package['version'];
}

// Inserts the row or, when one with the id exists, updates it: adding what is already there
// answers like adding it anew.
function qorx_put($db, $table, $id, $values)
{
    $find = $db->prepare('SELECT COUNT(*) FROM ' . $table . ' WHERE id = ?');
    $find->execute(array($id));
    $columns = array_keys($values);
    if ($find->fetchColumn() > 0) {
        $assignments = implode(', ', array_map(function ($column) { return $column . ' = ?'; }, $columns));
        $update = $db->prepare('UPDATE ' . $table . ' SET ' . $assignments . ' WHERE id = ?');
        $update->execute(array_merge(array_values($values), array($id)));
    } else {
        $marks = implode(', ', array_fill(0, count($columns) + 1, '?'));
        $insert = $db->prepare('INSERT INTO ' . $table . ' (id, ' . implode(', ', $columns) . ') VALUES (' . $marks . ')');
        $insert->execute(array_merge(array($id), array_values($values)));
    }
}

function qorx_parameter($name)
{
    return isset($_GET[$name]) && is_string($_GET[$name]) ? $_GET[$name] : '';
}

// The reader's address of a tracking request as safe text: valid UTF-8 without control
// characters, cut to the longest an address can be.
function qorx_reader()
{
    $reader = preg_replace('/[\x00-\x1F\x7F]/', '', qorx_parameter('u'));
    return preg_match('/^.{0,320}/su', $reader, $match) === 1 ? $match[0] : '';
}

// An absolute http or https address on one line: the only kind a tracked link may lead to.
function qorx_is_web_address($url)
{
    return is_string($url) && preg_match('#^https?://[^/?\#\s]#i', $url) === 1
        && preg_match('/[\x00-\x1F\x7F]/', $url) === 0;
}

// A file beside the scripts that no installation replaces, made by the site itself the first time
// it is needed: "<?php __halt_compiler();" keeps it from being shown over HTTP. Returns its value,
// or null when the folder takes no file.
function qorx_own_file($name, $make)
{
    $path = __DIR__ . '/' . $name;
    $text = @file_get_contents($path);
    if ($text === false) {
        $temporary = $path . '.' . bin2hex(random_bytes(8));
        if (@file_put_contents($temporary, "<?php __halt_compiler();\n" . $make() . "\n") !== false) {
            // Of two requests that make it at once, the first file stands for both.
            if (!@link($temporary, $path) && !file_exists($path)) {
                @rename($temporary, $path);
            }
            @unlink($temporary);
        }
        $text = @file_get_contents($path);
    }
    $start = $text === false ? false : strpos($text, "\n");
    return $start === false ? null : rtrim(substr($text, $start + 1), "\r\n");
}

// The site's secret, which signs the target of every tracked link: it lives outside the database,
// so a link keeps its target whatever becomes of the statistics.
function qorx_secret()
{
    static $secret = false;
    if ($secret === false) {
        $secret = qorx_own_file('qorx_secret_lamp.php', function () { return bin2hex(random_bytes(32)); });
        if ($secret !== null && preg_match('/^[0-9a-f]{64}$/', $secret) !== 1) {
            $secret = null;
        }
    }
    return $secret;
}

function qorx_base64url($bytes)
{
    return rtrim(strtr(base64_encode($bytes), '+/', '-_'), '=');
}

function qorx_link_signature($id, $target)
{
    return qorx_base64url(hash_hmac('sha256', $id . '.' . $target, qorx_secret(), true));
}

// What a tracked link carries as its "t": the tracker's id, its target and the site's signature
// of both; the bare id when the site has no secret.
function qorx_link_key($id, $url)
{
    if (qorx_secret() === null || strpos($id, '.') !== false) {
        return $id;
    }
    $target = qorx_base64url($url);
    return $id . '.' . $target . '.' . qorx_link_signature($id, $target);
}

// The tracker id of a link's "t" and the target it carries when the site's signature holds.
function qorx_read_link_key($key)
{
    $parts = explode('.', $key);
    if (count($parts) !== 3) {
        return array($key, null);
    }
    list($id, $target, $signature) = $parts;
    if (qorx_secret() === null || !hash_equals(qorx_link_signature($id, $target), $signature)) {
        return array($id, null);
    }
    $url = base64_decode(strtr($target, '-_', '+/'), true);
    return array($id, $url === false ? null : $url);
}

// Seconds the first wrong password waits; every further one waits twice as long as the one
// before, up to 16 times this. A site may set "retrydelay" in its settings.
function qorx_retry_delay($failures)
{
    $base = qorx_setting('retrydelay') === '' ? 1.0 : max(0.0, (float)qorx_setting('retrydelay'));
    return $failures <= 0 ? 0.0 : $base * min(16, 1 << min(4, $failures - 1));
}

// Wrong passwords of the last quarter of an hour, by client address, in a file of the site's own.
function qorx_note_attempt($granted)
{
    $path = __DIR__ . '/qorx_attempts_lamp.php';
    if (($granted && !file_exists($path))
        || qorx_own_file('qorx_attempts_lamp.php', function () { return '{}'; }) === null) {
        return 0;
    }
    $file = @fopen($path, 'r+');
    if ($file === false || !flock($file, LOCK_EX)) {
        return 0;
    }
    $text = stream_get_contents($file);
    $attempts = json_decode((string)substr($text, (int)strpos($text, "\n") + 1), true);
    $attempts = is_array($attempts) ? $attempts : array();
    $now = time();
    foreach ($attempts as $client => $attempt) {
        if (!is_array($attempt) || $now - (int)$attempt[1] > 900) {
            unset($attempts[$client]);
        }
    }
    $client = hash('sha256', isset($_SERVER['REMOTE_ADDR']) ? $_SERVER['REMOTE_ADDR'] : '');
    $known = isset($attempts[$client]);
    $failures = $granted ? 0 : ($known ? (int)$attempts[$client][0] : 0) + 1;
    if ($failures === 0) {
        unset($attempts[$client]);
    } else {
        $attempts[$client] = array($failures, $now);
    }
    if ($failures > 0 || $known) {
        ftruncate($file, 0);
        rewind($file);
        fwrite($file, "<?php __halt_compiler();\n" . json_encode($attempts) . "\n");
    }
    flock($file, LOCK_UN);
    fclose($file);
    return $failures;
}

// The administrator's user name and password, both set: a site without a password answers nobody.
// A wrong password is answered only after a delay that grows with every wrong one before it.
function qorx_authorised()
{
    $user = qorx_setting('adminuser');
    $password = qorx_setting('adminpassword');
    $granted = $user !== '' && $password !== '' && hash_equals($user, qorx_parameter('adminusername'))
        && hash_equals($password, qorx_parameter('adminpassword'));
    $failures = qorx_note_attempt($granted);
    if (!$granted) {
        usleep((int)(qorx_retry_delay(max(1, $failures)) * 1000000));
    }
    return $granted;
}

// Text as XML carries it: the control characters XML has no place for are left out.
function qorx_escape($text)
{
    $text = (string)$text;
    if (strpbrk($text, "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F") !== false) {
        $text = preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F]/', '', $text);
    }
    return htmlspecialchars($text, ENT_QUOTES | ENT_XML1 | ENT_SUBSTITUTE, 'UTF-8');
}

function qorx_element($name, $attributes, $inner = '')
{
    $xml = '<' . $name;
    foreach ($attributes as $key => $value) {
        $xml .= ' ' . $key . '="' . qorx_escape($value) . '"';
    }
    return $xml . '>' . $inner . '</' . $name . '>';
}

function qorx_reply($name, $attributes, $inner = '')
{
    header('Content-Type: text/xml; charset=utf-8');
    header('Cache-Control: no-cache');
    echo '<?xml version="1.0" encoding="utf-8"?>', "\n", qorx_element($name, $attributes, $inner), "\n";
}

// The package's state: its database connection and tables, the database it uses and, for a
// package that tells them, figures of what it holds, so that an installation over it can say what
// is there.
function qorx_status_reply($package)
{
    $db = qorx_db();
    $connected = $db !== null;
    $ready = $connected && qorx_ready($db, $package);
    $inner = qorx_element('connection', array('status' => $connected ? 'ok' : 'failed'))
        . qorx_element('tables_exist', array('status' => $ready ? 'ok' : 'missing'))
        . qorx_element('database', array('server' => qorx_setting('dbserver'), 'name' => qorx_setting('dbname')));
    if ($ready && isset($package['contents'])) {
        try {
            $inner .= qorx_element('contents', call_user_func($package['contents'], $db));
        } catch (Exception $e) {
            // The state stands without its figures.
        }
    }
    qorx_reply($package['name'] . '_admin_getstatus',
        array('status' => 'ok', 'packageid' => $package['id'], 'packageversion' => $package['version']), $inner);
}

// Sets up the package's tables and indexes (those already there stay as they are) and registers it.
function qorx_init_reply($package)
{
    $db = qorx_db();
    $name = $package['name'] . '_admin_init';
    if ($db === null) {
        qorx_reply($name, array('status' => 'failed'), qorx_element('connection', array('status' => 'failed')));
        return;
    }
    try {
        $db->exec('CREATE TABLE IF NOT EXISTS qorx_packages (id VARCHAR(100) PRIMARY KEY, version INT, serviceurl VARCHAR(255), packageid VARCHAR(64))');
        foreach ($package['schema'] as $statement) {
            $db->exec($statement);
        }
        foreach (isset($package['indexes']) ? $package['indexes'] : array() as $index => $columns) {
            try {
                $db->exec('CREATE INDEX ' . $index . ' ON ' . $columns);
            } catch (Exception $e) {
                // Made by an earlier installation: not every database knows CREATE INDEX IF NOT EXISTS.
            }
        }
        qorx_put($db, 'qorx_packages', $package['name'], array('version' => $package['version'],
            'serviceurl' => $package['script'], 'packageid' => $package['id']));
    } catch (Exception $e) {
        qorx_reply($name, array('status' => 'failed'));
        return;
    }
    qorx_reply($name, array('status' => 'ok'), qorx_element('system_package_register', array('status' => 'ok')));
}

// Answers one request to a package's script. $package describes it: name, version, id, script
// file name, the tables it keeps, the statements that create them, its indexes (name to
// "table (columns)"), its commands by request type
// and command name, each a function that takes the database and returns the reply's attributes
// and inner XML, or null when the request is refused, and optionally "contents", a function that
// takes the database and returns figures of what the package holds.
function qorx_serve($package)
{
    $type = qorx_parameter('type');
    $command = qorx_parameter('cmd');
    if (!preg_match('/^[a-z0-9]{1,40}$/', $type) || !preg_match('/^[a-z0-9]{1,40}$/', $command)) {
        qorx_reply($package['name'] . '_error', array('status' => 'badrequest'));
        return;
    }
    $name = $package['name'] . '_' . $type . '_' . $command;
    if (!qorx_authorised()) {
        qorx_reply($name, array('status' => 'denied'));
        return;
    }
    if ($type === 'admin' && $command === 'getstatus') {
        qorx_status_reply($package);
        return;
    }
    if ($type === 'admin' && $command === 'init') {
        qorx_init_reply($package);
        return;
    }
    if (!isset($package['commands'][$type][$command])) {
        qorx_reply($name, array('status' => 'unknown'));
        return;
    }
    $db = qorx_db();
    if ($db === null || !qorx_ready($db, $package)) {
        qorx_reply($name, array('status' => 'failed'));
        return;
    }
    try {
        $result = call_user_func($package['commands'][$type][$command], $db);
    } catch (Exception $e) {
        $result = null;
    }
    if ($result === null) {
        qorx_reply($name, array('status' => 'failed'));
        return;
    }
    qorx_reply($name, array_merge(array('status' => 'ok'), $result[0]), $result[1]);
}
