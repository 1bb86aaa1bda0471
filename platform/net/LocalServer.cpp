#include "platform/net/LocalServer.h"

#include <QMutex>
#include <QRandomGenerator>

#include <map>

namespace
{
QMutex portsLock;
std::map<int, int> ports; // port, how many servers listen on it

QByteArray NewKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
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
    unsigned char difference = 0;
    for (qsizetype i = 0; i < key.size(); ++i)
        difference |= static_cast<unsigned char>(value[i] ^ key[i]);
    return difference == 0;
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
    if (it != ports.end() && --it->second <= 0)
        ports.erase(it);
}

bool IsOwnServer(const QUrl& url)
{
    const QString host = url.host().toLower();
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 ||
        (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")))
        return false;
    const QMutexLocker locker(&portsLock);
    return ports.count(url.port(80)) > 0;
}
} // namespace LocalServer
