/*
 * Keeps this run's key and the set of ports the program's local server listens on, and judges
 * whether a host, address or connected peer is that server. AddPort and RemovePort count listeners
 * per port in a map under one mutex, which IsOwnServer, IsOwnServerSocket and IsKeySocket read
 * under the same lock; until a port is added, none of them matches.
 */
#include "platform/net/LocalServer.h"

#include <QMutex>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <map>

namespace
{
QMutex portsLock;
// Counts per port, so a port shared by two servers stays listed until both remove it.
std::map<int, int> ports; // port, how many servers listen on it

// 127/8 is the loopback network; 0/8 means this host, and a connection to 0.0.0.0 reaches it.
bool IsThisMachineV4(quint32 address)
{
    const quint32 network = address >> 24;
    return network == 127 || network == 0;
}

QByteArray NewKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // Eight 32-bit random words fill the 32 bytes; toHex turns them into a 64-character key.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
}
} // namespace

namespace LocalServer
{
const QByteArray& KeyHeader()
{
    static const QByteArray name = QByteArrayLiteral("X-Kelvora-Key");
    return name;
}

const QByteArray& Key()
{
    static const QByteArray key = NewKey();
    return key;
}

bool IsKey(const QByteArray& value)
{
    const QByteArray& key = Key();
    if (value.size() != key.size())
        return false;
    // Every byte's difference is ORed in, with no early return, so a wrong value takes as long
    // whatever it shares with the key.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < key.size(); ++i)
        difference |= static_cast<unsigned char>(value[i] ^ key[i]);
    return difference == 0;
}

const QString& Address()
{
    static const QString address = QStringLiteral("127.0.0.1");
    return address;
}

QString BaseUrl(int port)
{
    return QStringLiteral("http://%1:%2/").arg(Address()).arg(port);
}

void AddPort(int port)
{
    const QMutexLocker locker(&portsLock);
    ++ports[port];
}

void RemovePort(int port)
{
    const QMutexLocker locker(&portsLock);
    const auto it = ports.find(port);
    // Removing an unknown port does nothing.
    if (it != ports.end() && --it->second <= 0)
        ports.erase(it);
}

bool IsThisMachine(const QString& host)
{
    QString name = host.trimmed().toLower();
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    // A zone ("fe80::1%eth0") names an interface, not another machine.
    name = name.section(u'%', 0, 0);
    // A trailing dot, as in "localhost.", is dropped.
    while (name.endsWith(u'.'))
        name.chop(1);
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")) ||
        name == QLatin1String("localhost.localdomain"))
        return true;
    const QByteArray text = name.toLatin1();
    in_addr v4{};
    // inet_aton reads every form the resolver does: "127.1", "2130706433", "0x7f.1", "0177.0.0.1".
    if (!name.contains(u':') && inet_aton(text.constData(), &v4) != 0)
        return IsThisMachineV4(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    const uint8_t* bytes = v6.s6_addr;
    const bool leadingZeros = std::all_of(bytes, bytes + 10, [](uint8_t b) { return b == 0; });
    // The final four bytes as one number: 1 for ::1, 0x7F000001 for ::ffff:127.0.0.1.
    const quint32 last = (quint32(bytes[12]) << 24) | (quint32(bytes[13]) << 16) | (quint32(bytes[14]) << 8) |
                         quint32(bytes[15]);
    // ::ffff:a.b.c.d carries an IPv4 address; :: and ::1 are this machine.
    if (leadingZeros && bytes[10] == 0xff && bytes[11] == 0xff)
        return IsThisMachineV4(last);
    // Among the remaining forms, only :: and ::1 pass.
    return leadingZeros && bytes[10] == 0 && bytes[11] == 0 && last <= 1;
}

bool IsOwnServer(const QUrl& url)
{
    // Other spellings of this machine fail here.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || url.host() != Address())
        return false;
    const QMutexLocker locker(&portsLock);
    // A URL with no port counts as port 80.
    return ports.count(url.port(80)) > 0;
}

bool IsOwnServerSocket(const QString& address, int port)
{
    if (!IsThisMachine(address))
        return false;
    const QMutexLocker locker(&portsLock);
    return ports.count(port) > 0;
}

bool IsKeySocket(const QString& address, int port)
{
    // The server listens on 127.0.0.1 alone; another program may hold the same port elsewhere.
    if (address != Address() && address != QLatin1String("::ffff:") + Address())
        return false;
    const QMutexLocker locker(&portsLock);
    return ports.count(port) > 0;
}
} // namespace LocalServer
