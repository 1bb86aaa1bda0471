#include "peers/DnsmasqServer.h"

#include "support/FreeLoopbackPort.h"
#include "support/SystemProgram.h"
#include "support/WaitForServer.h"

#include <QFile>
#include <QTextStream>

DnsmasqServer::DnsmasqServer(const QStringList& records)
{
    m_port = StartOnFreeLoopbackPort([&](int port) { return Start(port, records); });
    m_running = m_port != 0;
}

bool DnsmasqServer::Start(int port, const QStringList& records)
{
    const QString config = m_folder.filePath(QStringLiteral("dnsmasq.conf"));
    const QString log = m_folder.filePath(QStringLiteral("dnsmasq.log"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "port=" << port << "\nlisten-address=127.0.0.1\nbind-interfaces\nno-resolv\nno-hosts\n"
        << "no-poll\nuser=root\npid-file=\nlog-queries\nlog-facility=" << log << '\n';
    for (const QString& record : records)
        out << record << '\n';
    file.close();
    // dnsmasq logs that it started once it holds the port for UDP and TCP, and ends when either
    // was taken; its log is its own, so another test's server on the port is not taken for it.
    if (m_process.Start(SystemProgram(QStringLiteral("dnsmasq")),
                        {QStringLiteral("--keep-in-foreground"), QStringLiteral("--conf-file=") + config}) &&
        WaitForServer([&] { return Log().contains("started, version"); },
                      [&] { return m_process.HasEnded(); }))
        return true;
    m_process.Stop();
    return false;
}

QByteArray DnsmasqServer::Log() const
{
    QFile file(m_folder.filePath(QStringLiteral("dnsmasq.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
