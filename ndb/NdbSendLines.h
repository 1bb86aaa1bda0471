#pragma once

#include <QByteArray>
#include <QString>

struct Reason;

namespace ndb
{
// The lines of a send journal and of an issue's record of sends, written here only: each line a
// field a tab, ending in a line end; addresses, paths and reasons percent-encoded, times in
// milliseconds since the epoch. ndb/NdbSendJournal.h describes what each line says.
namespace SendLines
{
// The line that begins a send of the issue from the newsletter file.
QByteArray Start(qint64 time, const QString& issueId, const QString& newsletterPath);
// A recipient's status as a send learnt it; a reason or a try that counts no attempt adds fields.
QByteArray Status(int status, const QString& address, qint64 time);
QByteArray Status(int status, const QString& address, qint64 time, const Reason& reason, bool attempt);
// What the person or a returned message set, standing over whatever came before.
QByteArray State(int status, const QString& address, qint64 time);
// The file the lines after it were sent from, in a compacted record.
QByteArray File(const QString& newsletterPath);
} // namespace SendLines
} // namespace ndb
