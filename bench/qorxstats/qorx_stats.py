#!/usr/bin/python3
"""Times the report operations of the site's statistics service (the PHP edition on SQLite, run by
PHP's own server on 127.0.0.1) over one newsletter's statistics, once with the service's schema as
it installs it and once with the same tables without their indexes.

usage: qorx_stats.py [CLICKS]   (1000000 when not given; KV_BENCH_SMOKE=1 makes it 2000)
Prints one line per operation and schema: the median of the runs in seconds, as the program waits
for the answer and as processor time of the PHP server (which a loaded machine inflates less).
"""
import os
import random
import shutil
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "qorx", "lamp")
USER, PASSWORD = "bench", "bench-password"
CHANNEL = "{BENCH-NEWSLETTER}"
OPERATIONS = [
    ("channelgetoverview", ""),
    ("channelgetreadlog", ""),
    ("channelgetalltrackers", ""),
    ("channelusergetalltrackers", ""),
    ("channelgetsummary", "&readlognumusers=10&trackernumusers=999999"),
    ("channelgetsummary", "&readlognumusers=999999&trackernumusers=0"),
]


def processor_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def ask(port, script, kind, command, extra=""):
    query = urllib.parse.urlencode({"adminusername": USER, "adminpassword": PASSWORD, "type": kind, "cmd": command})
    address = "http://127.0.0.1:%d/admin/%s?%s&channelid=%s%s" % (
        port, script, query, urllib.parse.quote(CHANNEL, safe=""), extra)
    with urllib.request.urlopen(address, timeout=600) as reply:
        body = reply.read()
    if b'status="ok"' not in body:
        raise SystemExit("%s was not answered: %r" % (command, body[:300]))
    return body


def fill(database, clicks):
    """A newsletter to 100 readers per 1000 clicks: a third of them click two or three of its 25
    links, and the clicks of each fall on those links again and again; a quarter as many opens."""
    rng = random.Random(105)
    readers = max(10, clicks // 10)
    trackers = ["{T-%02d}" % i for i in range(25)]
    db = sqlite3.connect(database)
    db.execute("INSERT INTO qorx_stats_channels (id, groupid, name) VALUES (?, 'G', 'Bench')", (CHANNEL,))
    db.executemany("INSERT INTO qorx_stats_trackers (id, channelid, name, url) VALUES (?, ?, ?, ?)",
                   [(t, CHANNEL, t, "https://example.com/%s" % t) for t in trackers])
    clickers = [("reader%06d@example.com" % i, rng.sample(trackers, rng.randint(2, 3)))
                for i in range(0, readers, 3)]
    start = 1_700_000_000
    db.executemany("INSERT INTO qorx_stats_clicks (trackerid, channelid, email, clicked) VALUES (?, ?, ?, ?)",
                   ((rng.choice(links), CHANNEL, email, start + rng.randrange(30 * 86400))
                    for email, links in (rng.choice(clickers) for _ in range(clicks))))
    db.executemany("INSERT INTO qorx_stats_opens (channelid, email, opened) VALUES (?, ?, ?)",
                   ((CHANNEL, "reader%06d@example.com" % rng.randrange(readers), start + rng.randrange(30 * 86400))
                    for _ in range(clicks // 4)))
    db.commit()
    db.close()


def site(folder, database):
    admin = os.path.join(folder, "admin")
    os.makedirs(admin)
    for name in os.listdir(SOURCE):
        shutil.copy(os.path.join(SOURCE, name), admin)
    with open(os.path.join(admin, "qorx_settings_lamp.php"), "w") as settings:
        settings.write("<?php __halt_compiler();\ndbserver=sqlite:%s\nadminuser=%s\nadminpassword=%s\n"
                       % (database, USER, PASSWORD))


def main():
    smoke = os.environ.get("KV_BENCH_SMOKE") == "1"
    clicks = 2000 if smoke else int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    runs = 1 if smoke else 3
    with tempfile.TemporaryDirectory() as folder:
        database = os.path.join(folder, "stats.sqlite")
        site(os.path.join(folder, "web"), database)
        port = free_port()
        php = subprocess.Popen(["/usr/bin/php", "-S", "127.0.0.1:%d" % port, "-t", os.path.join(folder, "web")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(200):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            for script in ("qorx_2_services_lamp.php", "ws_stats_newsletter_services_lamp.php"):
                ask(port, script, "admin", "init")
            fill(database, clicks)
            print("statistics service, %d clicks, %d opens (median of %d runs, seconds)" % (clicks, clicks // 4, runs))
            for schema in ("as installed", "without indexes"):
                if schema == "without indexes":
                    db = sqlite3.connect(database)
                    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL").fetchall():
                        db.execute("DROP INDEX %s" % name)
                    db.commit()
                    db.close()
                for command, extra in OPERATIONS:
                    times, processor = [], []
                    for _ in range(runs):
                        began, used = time.perf_counter(), processor_seconds(php.pid)
                        body = ask(port, "ws_stats_newsletter_services_lamp.php", "stats", command, extra)
                        times.append(time.perf_counter() - began)
                        processor.append(processor_seconds(php.pid) - used)
                    print("%-16s %-26s %-42s %8.3f s  cpu %6.2f s  %9d bytes"
                          % (schema, command, extra.lstrip("&") or "-", statistics.median(times),
                             statistics.median(processor), len(body)))
                    sys.stdout.flush()
        finally:
            php.terminate()
            php.wait()


if __name__ == "__main__":
    main()
