/*
 * Builds each line of a send journal or an issue's record as tab-separated bytes ending in a line
 * end; the short Status line is the base that the longer Status and State lines extend.
 */
#include "ndb/NdbSendLines.h"

#include "base/Reason.h"

#include <QUrl>

namespace ndb::SendLines
{
QByteArray Start(qint64 time, const QString& issueId, const QString& newsletterPath)
{
    return "start\t" + QByteArray::number(time) + '\t' + QUrl::toPercentEncoding(issueId) + '\t' +
           QUrl::toPercentEncoding(newsletterPath) + '\n';
}

QByteArray Status(int status, const QString& address, qint64 time)
{
    return QByteArray::number(status) + '\t' + QUrl::toPercentEncoding(address) + '\t' +
           QByteArray::number(time) + '\n';
}

QByteArray Status(int status, const QString& address, qint64 time, const Reason& reason, bool attempt)
{
    // With no reason and a counted attempt, the short three-field line is all that is needed.
    if (reason.IsEmpty() && attempt)
        return Status(status, address, time);
    QByteArray line = Status(status, address, time);
    // Drops the line end so that the extra fields join the same line; the reason field comes
    // before the "0" whenever either is written.
    line.chop(1);
    line += '\t' + QUrl::toPercentEncoding(reason.ToStored());
    if (!attempt)
        line += "\t0";
    return line + '\n';
}

QByteArray State(int status, const QString& address, qint64 time)
{
    // A state line is a status line with a "state" field in front of it.
    return "state\t" + Status(status, address, time);
}

QByteArray File(const QString& newsletterPath)
{
    return "file\t" + QUrl::toPercentEncoding(newsletterPath) + '\n';
}
} // namespace ndb::SendLines
