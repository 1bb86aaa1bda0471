"""Listens at one port on other addresses of this machine, as another account could, and tells
for every request that comes whether it carried the program's key header.

Arguments: the port, the key header's name, then the addresses ("::1", "127.0.0.2", ...).
Prints "listening <address>" for each address it holds (a machine without IPv6 has no ::1),
"ready" once all are bound, then one line per request:
"<address> <1 when the key header came, else 0> <request line>".
"""

import select
import socket
import sys


def listen(address, port):
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    server = socket.socket(family, socket.SOCK_STREAM)
    if family == socket.AF_INET6:
        server.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    server.bind((address, port))
    server.listen(64)
    return server


def read_head(client):
    client.settimeout(5)
    head = b""
    try:
        while b"\r\n\r\n" not in head and len(head) < 65536:
            chunk = client.recv(4096)
            if not chunk:
                break
            head += chunk
    except OSError:
        pass
    return head


def main():
    port = int(sys.argv[1])
    header = sys.argv[2].lower().encode("ascii") + b":"
    servers = {}
    for address in sys.argv[3:]:
        try:
            servers[listen(address, port)] = address
            print("listening", address, flush=True)
        except OSError:
            pass
    print("ready", flush=True)
    while True:
        readable, _, _ = select.select(list(servers), [], [])
        for server in readable:
            client, _ = server.accept()
            head = read_head(client)
            lines = head.split(b"\r\n")
            carried = any(line.lower().startswith(header) for line in lines[1:])
            request = lines[0].decode("latin-1") if lines else ""
            print(servers[server], 1 if carried else 0, request, flush=True)
            try:
                client.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 22\r\n"
                               b"Connection: close\r\n\r\n<p>not the program</p>")
            except OSError:
                pass
            client.close()


if __name__ == "__main__":
    main()
