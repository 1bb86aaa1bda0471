<script language="JScript" runat="server">
// Shared by the Quorvane service scripts: settings, database, requests and XML replies.
//
// The settings live in qorx_settings_wisa.config, one "name=value" per line: IIS never serves a
// .config file, and a value may hold any character but a line break. The data lives in the SQL
// Server database the settings name.

var qorxSettingsCache = null;

function qorxSettings() {
    if (qorxSettingsCache) return qorxSettingsCache;
    qorxSettingsCache = {};
    try {
        var stream = Server.CreateObject("ADODB.Stream");
        stream.Type = 2;
        stream.Charset = "utf-8";
        stream.Open();
        stream.LoadFromFile(Server.MapPath("qorx_settings_wisa.config"));
        var lines = String(stream.ReadText()).split("\n");
        stream.Close();
        for (var i = 0; i < lines.length; ++i) {
            var line = lines[i].replace(/\r$/, "").replace(/^\uFEFF/, "");
            var equals = line.indexOf("=");
            if (equals > 0) qorxSettingsCache[line.substring(0, equals)] = line.substring(equals + 1);
        }
    } catch (e) {
    }
    return qorxSettingsCache;
}

function qorxSetting(name) {
    var value = qorxSettings()[name];
    return value === undefined ? "" : value;
}

// A value of an OLE DB connection string, quoted so that no character in it ends the value.
function qorxConnectionValue(text) {
    return "\"" + String(text).replace(/"/g, "\"\"") + "\"";
}

var qorxDbCache = undefined;

function qorxDb() {
    if (qorxDbCache !== undefined) return qorxDbCache;
    qorxDbCache = null;
    try {
        var db = Server.CreateObject("ADODB.Connection");
        db.Open("Provider=SQLOLEDB;Data Source=" + qorxConnectionValue(qorxSetting("dbserver")) +
                ";Initial Catalog=" + qorxConnectionValue(qorxSetting("dbname")) +
                ";User ID=" + qorxConnectionValue(qorxSetting("dbuser")) +
                ";Password=" + qorxConnectionValue(qorxSetting("dbpassword")) + ";");
        qorxDbCache = db;
    } catch (e) {
    }
    return qorxDbCache;
}

// Runs a statement with its values bound as parameters; returns the record set.
function qorxExecute(db, sql, values) {
    var command = Server.CreateObject("ADODB.Command");
    command.ActiveConnection = db;
    command.CommandText = sql;
    for (var i = 0; i < values.length; ++i) {
        var value = String(values[i]);
        command.Parameters.Append(command.CreateParameter("p" + i, 202, 1, Math.max(1, value.length), value));
    }
    return command.Execute();
}

function qorxTablesExist(db, tables) {
    for (var i = 0; i < tables.length; ++i) {
        try {
            qorxExecute(db, "SELECT COUNT(*) FROM " + tables[i], []).Close();
        } catch (e) {
            return false;
        }
    }
    return true;
}

// Inserts the row or, when one with the id exists, updates it.
function qorxPut(db, table, id, columns, values) {
    var found = qorxExecute(db, "SELECT COUNT(*) FROM " + table + " WHERE id = ?", [id]);
    var exists = found.Fields(0).Value > 0;
    found.Close();
    if (exists) {
        var assignments = [];
        for (var i = 0; i < columns.length; ++i) assignments.push(columns[i] + " = ?");
        qorxExecute(db, "UPDATE " + table + " SET " + assignments.join(", ") + " WHERE id = ?", values.concat([id]));
    } else {
        var marks = ["?"];
        for (var j = 0; j < columns.length; ++j) marks.push("?");
        qorxExecute(db, "INSERT INTO " + table + " (id, " + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")",
                    [id].concat(values));
    }
}

function qorxParameter(name) {
    var value = Request.QueryString(name);
    return value.Count == 1 ? String(value.Item(1)) : "";
}

// The reader's address of a tracking request as safe text: without control characters, cut to
// the longest an address can be.
function qorxReader() {
    return qorxParameter("u").replace(/[\x00-\x1F\x7F]/g, "").substring(0, 320);
}

// An absolute http or https address on one line: the only kind a tracked link may lead to.
function qorxIsWebAddress(url) {
    return typeof url === "string" && /^https?:\/\/[^\/?#\s]/i.test(url) && !/[\x00-\x1F\x7F]/.test(url);
}

// A file beside the scripts that no installation replaces, made by the site itself the first time
// it is needed (IIS never serves a .config file). Returns its value, or null when the folder takes
// no file.
function qorxOwnFile(name, make) {
    var path = Server.MapPath(name);
    var files = Server.CreateObject("Scripting.FileSystemObject");
    try {
        if (!files.FileExists(path)) {
            var made = files.CreateTextFile(path, false);
            made.WriteLine(make());
            made.Close();
        }
    } catch (e) {
        // Made by another request at the same moment, or a folder that takes no file.
    }
    try {
        var file = files.OpenTextFile(path, 1);
        var text = file.AtEndOfStream ? "" : file.ReadLine();
        file.Close();
        return text;
    } catch (e) {
        return null;
    }
}

var qorxSecretCache = undefined;

// The site's secret, which signs the target of every tracked link: it lives outside the database,
// so a link keeps its target whatever becomes of the statistics.
function qorxSecret() {
    if (qorxSecretCache !== undefined) return qorxSecretCache;
    var secret = qorxOwnFile("qorx_secret_wisa.config", function () {
        var random = "";
        for (var i = 0; i < 4; ++i) random += String(Server.CreateObject("Scriptlet.TypeLib").Guid).substring(1, 37);
        return random.replace(/-/g, "").toLowerCase();
    });
    qorxSecretCache = secret && /^[0-9a-f]{64,}$/.test(secret) ? secret : null;
    return qorxSecretCache;
}

function qorxUtf8Bytes(text) {
    return Server.CreateObject("System.Text.UTF8Encoding").GetBytes_4(text);
}

function qorxBase64Url(bytes) {
    var element = Server.CreateObject("MSXML2.DOMDocument").createElement("b");
    element.dataType = "bin.base64";
    element.nodeTypedValue = bytes;
    return String(element.text).replace(/\s/g, "").replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function qorxFromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) return null;
    try {
        var element = Server.CreateObject("MSXML2.DOMDocument").createElement("b");
        element.dataType = "bin.base64";
        element.text = text.replace(/-/g, "+").replace(/_/g, "/");
        var stream = Server.CreateObject("ADODB.Stream");
        stream.Type = 1;
        stream.Open();
        stream.Write(element.nodeTypedValue);
        stream.Position = 0;
        stream.Type = 2;
        stream.Charset = "utf-8";
        var decoded = String(stream.ReadText());
        stream.Close();
        return decoded;
    } catch (e) {
        return null;
    }
}

function qorxLinkSignature(id, target) {
    var hmac = Server.CreateObject("System.Security.Cryptography.HMACSHA256");
    hmac.Key = qorxUtf8Bytes(qorxSecret());
    return qorxBase64Url(hmac.ComputeHash_2(qorxUtf8Bytes(id + "." + target)));
}

// What a tracked link carries as its "t": the tracker's id, its target and the site's signature
// of both; the bare id when the site has no secret.
function qorxLinkKey(id, url) {
    if (qorxSecret() === null || id.indexOf(".") >= 0) return id;
    var target = qorxBase64Url(qorxUtf8Bytes(url));
    return id + "." + target + "." + qorxLinkSignature(id, target);
}

// The tracker id of a link's "t" and the target it carries when the site's signature holds.
function qorxReadLinkKey(key) {
    var parts = key.split(".");
    if (parts.length !== 3) return {id: key, url: null};
    if (qorxSecret() === null || qorxLinkSignature(parts[0], parts[1]) !== parts[2]) return {id: parts[0], url: null};
    return {id: parts[0], url: qorxFromBase64Url(parts[1])};
}

// Seconds since 1970, as the statistics tables keep times.
function qorxNow() {
    return Math.floor(new Date().getTime() / 1000);
}

// Seconds the first wrong password waits; every further one waits twice as long as the one
// before, up to 16 times this. A site may set "retrydelay" in its settings.
function qorxRetryDelay(failures) {
    var base = qorxSetting("retrydelay") === "" ? 1 : Math.max(0, parseFloat(qorxSetting("retrydelay")) || 0);
    return failures <= 0 ? 0 : base * Math.min(16, Math.pow(2, failures - 1));
}

// Wrong passwords of the last quarter of an hour, by client address, kept by the application.
function qorxNoteAttempt(granted) {
    var key = "qorx_attempts_" + Request.ServerVariables("REMOTE_ADDR");
    var now = qorxNow();
    Application.Lock();
    var attempt = String(Application(key) || "0,0").split(",");
    var failures = now - Number(attempt[1]) > 900 ? 0 : Number(attempt[0]);
    failures = granted ? 0 : failures + 1;
    Application(key) = failures + "," + now;
    Application.UnLock();
    return failures;
}

// Waits without a busy loop: the server's own wait for a request that never comes.
function qorxWait(seconds) {
    if (seconds <= 0) return;
    try {
        var request = Server.CreateObject("MSXML2.ServerXMLHTTP");
        request.setTimeouts(1000, 1000, 1000, Math.round(seconds * 1000));
        request.open("GET", "http://10.255.255.1/", false);
        request.send();
    } catch (e) {
        // The time is up.
    }
}

// The administrator's user name and password, both set: a site without a password answers nobody.
// A wrong password is answered only after a delay that grows with every wrong one before it.
function qorxAuthorised() {
    var user = qorxSetting("adminuser");
    var password = qorxSetting("adminpassword");
    var granted = user !== "" && password !== "" && user === qorxParameter("adminusername") &&
                  password === qorxParameter("adminpassword");
    var failures = qorxNoteAttempt(granted);
    if (!granted) qorxWait(qorxRetryDelay(Math.max(1, failures)));
    return granted;
}

// Text as XML carries it: the control characters XML has no place for are left out.
function qorxEscape(text) {
    return String(text).replace(/[\x00-\x08\x0B\x0C\x0E-\x1F]/g, "").replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                       .replace(/"/g, "&quot;").replace(/'/g, "&apos;");
}

function qorxElement(name, attributes, inner) {
    var xml = "<" + name;
    for (var key in attributes) xml += " " + key + "=\"" + qorxEscape(attributes[key]) + "\"";
    return xml + ">" + (inner || "") + "</" + name + ">";
}

function qorxReply(name, attributes, inner) {
    Response.ContentType = "text/xml";
    Response.Charset = "utf-8";
    Response.CodePage = 65001;
    Response.AddHeader("Cache-Control", "no-cache");
    Response.Write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + qorxElement(name, attributes, inner) + "\n");
}

// The package's tables are there and were set up by this version of it, indexes included.
function qorxReady(db, pkg) {
    if (!qorxTablesExist(db, ["qorx_packages"].concat(pkg.tables))) return false;
    var rows = qorxExecute(db, "SELECT version FROM qorx_packages WHERE id = ?", [pkg.name]);
    var version = rows.EOF ? 0 : Number(rows.Fields(0).Value);
    rows.Close();
    return version >= pkg.version;
}

// The package's state, the database it uses and, for a package that tells them, figures of what
// it holds.
function qorxStatusReply(pkg) {
    var db = qorxDb();
    var ready = db && qorxReady(db, pkg);
    var inner = qorxElement("connection", {status: db ? "ok" : "failed"}) +
                qorxElement("tables_exist", {status: ready ? "ok" : "missing"}) +
                qorxElement("database", {server: qorxSetting("dbserver"), name: qorxSetting("dbname")});
    if (ready && pkg.contents) {
        try {
            inner += qorxElement("contents", pkg.contents(db));
        } catch (e) {
            // The state stands without its figures.
        }
    }
    qorxReply(pkg.name + "_admin_getstatus", {status: "ok", packageid: pkg.id, packageversion: pkg.version}, inner);
}

function qorxInitReply(pkg) {
    var db = qorxDb();
    var name = pkg.name + "_admin_init";
    if (!db) {
        qorxReply(name, {status: "failed"}, qorxElement("connection", {status: "failed"}));
        return;
    }
    try {
        var statements = ["IF OBJECT_ID('qorx_packages') IS NULL CREATE TABLE qorx_packages (id NVARCHAR(100) PRIMARY KEY, version INT, serviceurl NVARCHAR(255), packageid NVARCHAR(64))"].concat(pkg.schema);
        for (var i = 0; i < statements.length; ++i) qorxExecute(db, statements[i], []);
        for (var index in pkg.indexes || {})
            qorxExecute(db, "IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = '" + index + "') CREATE INDEX " +
                        index + " ON " + pkg.indexes[index], []);
        qorxPut(db, "qorx_packages", pkg.name, ["version", "serviceurl", "packageid"], [pkg.version, pkg.script, pkg.id]);
    } catch (e) {
        qorxReply(name, {status: "failed"});
        return;
    }
    qorxReply(name, {status: "ok"}, qorxElement("system_package_register", {status: "ok"}));
}

// Answers one request to a package's script; see the PHP edition for the shape of pkg.
function qorxServe(pkg) {
    var type = qorxParameter("type");
    var command = qorxParameter("cmd");
    if (!/^[a-z0-9]{1,40}$/.test(type) || !/^[a-z0-9]{1,40}$/.test(command)) {
        qorxReply(pkg.name + "_error", {status: "badrequest"});
        return;
    }
    var name = pkg.name + "_" + type + "_" + command;
    if (!qorxAuthorised()) {
        qorxReply(name, {status: "denied"});
        return;
    }
    if (type === "admin" && command === "getstatus") {
        qorxStatusReply(pkg);
        return;
    }
    if (type === "admin" && command === "init") {
        qorxInitReply(pkg);
        return;
    }
    var handler = pkg.commands[type] ? pkg.commands[type][command] : undefined;
    if (!handler) {
        qorxReply(name, {status: "unknown"});
        return;
    }
    var db = qorxDb();
    var result = null;
    if (db && qorxReady(db, pkg)) {
        try {
            result = handler(db);
        } catch (e) {
            result = null;
        }
    }
    if (!result) {
        qorxReply(name, {status: "failed"});
        return;
    }
    var attributes = {status: "ok"};
    for (var key in result.attributes) attributes[key] = result.attributes[key];
    qorxReply(name, attributes, result.inner);
}
</script>
