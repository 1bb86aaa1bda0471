#!/usr/bin/python3
"""HTTP peer for tests: answers every request from a routes file that the test may rewrite at any
time, and logs each request as it arrived, one JSON object per line: "target" (path and query),
"head" (request line and headers) and "body", the last two in base64.

usage: scripted_http.py ROUTES LOG [CERT KEY]

ROUTES is JSON: {"/path": route, "/path?cmd=name": route, ..., "*": route}. A request takes the
route of its path and its "cmd" query value, else that of its path, else "*".
A route: {"status": 200, "type": "text/xml; charset=utf-8", "body": "...", "repeat": 1,
"suffix": "", "mode": "normal" | "silent" | "endless" | "trickle", "delay": 0}; "delay" holds the answer
back so many seconds, as a slow server does; "file": a path sends that file's bytes
in place of the body; "raw": base64 bytes sent as they stand in place of the whole answer,
status line and headers too. "silent" sends nothing and holds the connection; "endless" sends
the answer, then blanks until the client goes away; "trickle" sends the answer, then two blanks
every half second until the client goes away, and then writes the request's target as a line to
LOG + ".closed".
With CERT and KEY the peer speaks TLS only.
"""
import http.server
import json
import socketserver
import ssl
import base64
import sys
import threading
import time
import urllib.parse

ROUTES, LOG = sys.argv[1], sys.argv[2]
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        head = self.requestline + "\r\n" + "".join("%s: %s\r\n" % item for item in self.headers.items())
        entry = {"target": self.path,
                 "head": base64.b64encode(head.encode("iso-8859-1", "replace")).decode("ascii"),
                 "body": base64.b64encode(body).decode("ascii")}
        with LOCK:
            with open(LOG, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")
            with open(ROUTES, encoding="utf-8") as f:
                routes = json.load(f)
        path, _, query = self.path.partition("?")
        command = urllib.parse.parse_qs(query).get("cmd", [""])[0]
        route = routes.get(path + "?cmd=" + command) or routes.get(path) or routes.get("*", {"status": 404})
        mode = route.get("mode", "normal")
        time.sleep(route.get("delay", 0))
        if mode == "silent":
            time.sleep(3600)
            return
        if "raw" in route:
            self.answer([base64.b64decode(route["raw"])], mode)
            return
        if "file" in route:
            with open(route["file"], "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode("utf-8")
        repeat = route.get("repeat", 1)
        suffix = route.get("suffix", "").encode("utf-8")
        self.send_response_only(route.get("status", 200))
        self.send_header("Content-Type", route.get("type", "text/xml; charset=utf-8"))
        if mode not in ("endless", "trickle"):
            self.send_header("Content-Length", str(len(body) * repeat + len(suffix)))
        self.end_headers()
        self.answer([body] * repeat + [suffix], mode)

    do_POST = do_GET

    def answer(self, parts, mode):
        try:
            for part in parts:
                self.wfile.write(part)
            while mode == "endless":
                self.wfile.write(b" " * 65536)
            while mode == "trickle":
                self.wfile.flush()
                time.sleep(0.5)
                self.wfile.write(b"  ")
        except OSError:
            if mode == "trickle":
                with LOCK:
                    with open(LOG + ".closed", "a", encoding="utf-8") as closed:
                        closed.write(self.path + "\n")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


main()
