#pragma once

#include "support/CaseBound.h"
#include "support/SystemProgram.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// What a reader's program gets from one GET of an address, redirects not followed: the status,
// where a redirect leads, the content type and the body's first bytes.
struct CurlAnswer
{
    int status{0};
    QString location;
    QString type;
    QByteArray body;
};

inline CurlAnswer CurlFetch(const QString& address)
{
    QTemporaryDir folder;
    const QString bodyPath = folder.filePath(QStringLiteral("body"));
    QProcess curl;
    // No globbing: braces and brackets are part of the address.
    curl.start(SystemProgram(QStringLiteral("curl")),
               {QStringLiteral("--globoff"), QStringLiteral("--silent"), QStringLiteral("--output"), bodyPath,
                QStringLiteral("--write-out"),
                QStringLiteral("%{http_code}\n%{redirect_url}\n%{content_type}"), address});
    if (!curl.waitForFinished(CaseBound::RemainingMs()))
        return {};
    const QStringList lines = QString::fromUtf8(curl.readAllStandardOutput()).split(u'\n');
    QFile body(bodyPath);
    if (!body.open(QIODevice::ReadOnly))
        return {lines.value(0).toInt(), lines.value(1), lines.value(2), {}};
    return {lines.value(0).toInt(), lines.value(1), lines.value(2), body.read(16)};
}
