#pragma once

#include <QByteArray>
#include <QUrl>

// The program's own local web server as its clients see it. Its pages are for the program's
// browsers and its own fetches only: each request carries a key made afresh for every run,
// which a page of another program on this machine cannot know, and which the server checks.
// The key travels in a request header that the program adds itself, never in an address, so
// that neither a page's scripts, nor a saved page, nor a sent mail can hold it.
namespace LocalServer
{
// The request header that carries the key.
const QByteArray& KeyHeader();
// This run's key: 32 random bytes as hex, the same for the whole run.
const QByteArray& Key();
// Whether a received header value is this run's key; takes the same time for every wrong value.
bool IsKey(const QByteArray& value);

// The one address the server listens on, and the base of every address of its pages there.
// The program names its server by this address, never by a name of this machine: "localhost"
// leads to ::1 as well, where another account may listen at the same port.
const QString& Address();
QString BaseUrl(int port);

// The server tells which port it listens on, and when it stops; there may be more than one.
void AddPort(int port);
void RemovePort(int port);
// Whether a host names this machine, however it is spelled: a localhost name, an address of
// 127/8 or 0/8 (which reaches this machine too) in any form the resolver reads ("127.1",
// "2130706433", "0x7f.0.0.1", "0177.0.0.1", "0"), ::1, :: or an IPv4-mapped IPv6 address of these.
bool IsThisMachine(const QString& host);
// An http address of the server itself: its address, at a port it listens on. Only such an
// address may be given the key; another spelling of this machine may reach another listener.
bool IsOwnServer(const QUrl& url);
// Whether a connection's peer, by its numeric address, is a socket the server listens on.
bool IsOwnServerSocket(const QString& address, int port);
// Whether a connection's peer is the server itself: the address it listens on, at its port.
// Only such a peer may hear the key.
bool IsKeySocket(const QString& address, int port);
} // namespace LocalServer
