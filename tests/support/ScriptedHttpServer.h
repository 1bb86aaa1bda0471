#pragma once

#include "support/ServerProcess.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

// A Python HTTP server on 127.0.0.1 that answers from routes the test sets, and keeps every
// request, its target, head and body, as it arrived: a stand-in for the web site's framework, the
// store or any web server a client of the program talks to.
class ScriptedHttpServer
{
public:
    struct Route
    {
        int status{200};
        QString body;
        QString type{QStringLiteral("text/xml; charset=utf-8")};
        int repeat{1}; // the body is sent so many times, then the suffix
        QString suffix{};
        // "silent": never answers; "endless": never stops; "trickle": two bytes every half second
        QString mode{QStringLiteral("normal")};
        QString file{};                         // when set, the bytes of this file are the body
        // When set, these bytes are the whole answer as they stand: status line, headers and body.
        std::optional<QByteArray> raw{};
        // Seconds the answer is held back, as by a slow server.
        double delay{0};
    };

    // One request as it arrived.
    struct Request
    {
        QString target;  // path and query
        QByteArray head; // request line and headers
        QByteArray body;

        QByteArray Line() const { return head.left(head.indexOf("\r\n")); }
        QByteArray Header(const QByteArray& name) const
        {
            for (const QByteArray& line : head.split('\n'))
            {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.toLower().startsWith(name.toLower() + ":"))
                    return trimmed.mid(name.size() + 1).trimmed();
            }
            return {};
        }
    };

    // With a certificate and key the server speaks TLS only.
    explicit ScriptedHttpServer(const QString& certificate = {}, const QString& key = {})
    {
        m_routesPath = m_dir.filePath(QStringLiteral("routes.json"));
        m_logPath = m_dir.filePath(QStringLiteral("requests.log"));
        WriteRoutes();
        QStringList arguments{QStringLiteral("/usr/bin/python3"),
                              QStringLiteral(KV_SOURCE_DIR "/tests/support/scripted_http.py"), m_routesPath,
                              m_logPath};
        if (!certificate.isEmpty())
            arguments << certificate << key;
        if (!m_process.Start(arguments, m_dir.filePath(QStringLiteral("stderr.log")), true))
            ADD_FAILURE() << "the scripted HTTP server did not start";
    }

    int Port() const { return m_process.Port(); }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
    }

    // Answers requests from now on: the key is a path, a path with "?cmd=" and the command the
    // query names, or "*" for every other request.
    void SetRoute(const QString& path, const Route& route)
    {
        QJsonObject object{{QStringLiteral("status"), route.status}, {QStringLiteral("body"), route.body},
                           {QStringLiteral("type"), route.type},     {QStringLiteral("repeat"), route.repeat},
                           {QStringLiteral("suffix"), route.suffix}, {QStringLiteral("mode"), route.mode}};
        if (!route.file.isEmpty())
            object.insert(QStringLiteral("file"), route.file);
        if (route.delay > 0)
            object.insert(QStringLiteral("delay"), route.delay);
        if (route.raw)
            object.insert(QStringLiteral("raw"), QString::fromLatin1(route.raw->toBase64()));
        m_routes.insert(path, object);
        WriteRoutes();
    }
    void SetReply(const QString& path, const QString& xml, int status = 200)
    {
        Route route;
        route.status = status;
        route.body = xml;
        SetRoute(path, route);
    }

    // Every request in the order they arrived.
    QList<Request> ReceivedRequests() const
    {
        QFile file(m_logPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<Request> requests;
        for (const QByteArray& line : file.readAll().split('\n'))
        {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (!entry.isEmpty())
                requests.append(
                    {entry.value(QStringLiteral("target")).toString(),
                     QByteArray::fromBase64(entry.value(QStringLiteral("head")).toString().toLatin1()),
                     QByteArray::fromBase64(entry.value(QStringLiteral("body")).toString().toLatin1())});
        }
        return requests;
    }
    // Request targets (path and query) in the order they arrived.
    QStringList Requests() const
    {
        QStringList targets;
        for (const Request& request : ReceivedRequests())
            targets.append(request.target);
        return targets;
    }
    // The targets of "trickle" answers whose client went away, in that order.
    QStringList ClosedTargets() const
    {
        QFile file(m_logPath + QStringLiteral(".closed"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void ClearRequests() const
    {
        QFile file(m_logPath);
        file.resize(0);
    }

private:
    void WriteRoutes()
    {
        QFile file(m_routesPath + QStringLiteral(".new"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(m_routes).toJson());
        file.close();
        // Replaced in one step: the server may read the routes at any moment.
        std::rename(QFile::encodeName(m_routesPath + QStringLiteral(".new")).constData(),
                    QFile::encodeName(m_routesPath).constData());
    }

    QTemporaryDir m_dir;
    QString m_routesPath;
    QString m_logPath;
    QJsonObject m_routes;
    ServerProcess m_process;
};
