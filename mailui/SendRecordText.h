#pragma once

#include <QDateTime>
#include <QString>

// The words for a record of an issue's sends (ndb/NdbSendRecord.h) that could not be kept, and for
// an issue that another send holds.
namespace SendRecordText
{
// Why nothing was sent: the record at the path (or its folder, or the lock beside it)
// refused with the system's error number; names the record, its folder, the real cause and what
// helps.
QString Refused(const QString& path, int errorNumber);
// Why a send stopped half-way: the record at the path refused a line.
QString Stopped(const QString& path, int errorNumber);
// Why nothing was sent: the lock at the path (beside the record) refused with the system's error
// number; names the lock, its folder, what stands at its place and what helps.
QString LockRefused(const QString& path, int errorNumber);
// Why nothing was sent yet: another send of the issue, from the newsletter file named (empty when
// it did not say), holds the lock at the path, and was last seen at that time. Asks
// whether to look again.
QString Busy(const QString& holder, const QString& lockPath, const QDateTime& lastSeen);
} // namespace SendRecordText
