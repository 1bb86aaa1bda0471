#include "ndb/NdbSendJournal.h"

#include "base/FileHelpers.h"
#include "ndb/NdbLog.h"
#include "ndb/NdbLogEntry.h"
#include "platform/core/FileKind.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndb
{
namespace
{
// A journal is a few lines per recipient; anything far larger is not one of ours.
constexpr qint64 MaxJournalBytes = qint64(64) * 1024 * 1024;

// How much a status tells of the last copy sent to an address: an answer of the server (delivered
// or refused) over not knowing whether the copy arrived, over a deferral, over nothing. A worker
// still waiting when its send window closed may report a deferral after the window logged the
// copy as unknown; taken over, it would have the next send mail the recipient again unasked.
// -1 for a number that is no send status.
int WeightOf(int status)
{
    switch (status)
    {
    case 0:
        return 0;
    case NdbSendPending:
        return 1;
    case NdbSendUnknown:
        return 2;
    case NdbSendSent:
    case NdbSendFailed:
    case NdbSendFailedPermanently:
        return 3;
    default:
        return -1;
    }
}

int LoggedStatus(const CNdbLog& log, const QString& address)
{
    const CNdbLogEntry* entry = log.FindEntry(address);
    return entry ? entry->GetInt(LogEntryStatus) : 0;
}

// The time of the last attempt the log counted at the address; invalid when none.
QDateTime LatestAttempt(const CNdbLog& log, const QString& address)
{
    const CNdbLogEntry* entry = log.FindEntry(address);
    CNdbFieldValue latest;
    if (!entry ||
        (!entry->GetField(LogEntryLatestAttempt, latest) && !entry->GetField(LogEntryFirstAttempt, latest)))
        return {};
    return latest.GetTime();
}
} // namespace

CNdbSendJournal::CNdbSendJournal(const QString& newsletterPath)
    : m_path(newsletterPath.isEmpty() ? QString() : PathFor(newsletterPath))
{
}

bool CNdbSendJournal::Append(int status, const QString& address, const Reason& reason)
{
    if (m_path.isEmpty())
        return false;
    QByteArray line = QByteArray::number(status) + '\t' + QUrl::toPercentEncoding(address) + '\t' +
                      QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    if (!reason.IsEmpty())
        line += '\t' + QUrl::toPercentEncoding(reason.ToStored());
    line += '\n';
    const std::lock_guard lock(m_mutex);
    // One write of a whole line in append mode: a crash leaves at most the last line cut short.
    // A journal that is a link or another account's file is not written to.
    const int handle = OpenOwnFile(m_path, O_WRONLY | O_APPEND, 0600);
    if (handle < 0)
        return false;
    const bool written = write(handle, line.constData(), size_t(line.size())) == line.size();
    close(handle);
    return written;
}

QString CNdbSendJournal::PathFor(const QString& newsletterPath)
{
    return newsletterPath + QStringLiteral(".journal");
}

int CNdbSendJournal::ApplyTo(CNdbLog& log, const QString& newsletterPath, bool* refused)
{
    if (refused)
        *refused = false;
    if (newsletterPath.isEmpty())
        return 0;
    // Opened as the lock is: never through a link, a FIFO does not block, only our own file.
    FileKind kind = FileKind::Missing;
    const int handle = OpenOwnRegularFile(PathFor(newsletterPath), O_RDONLY, &kind);
    if (handle < 0)
    {
        if (refused)
            *refused = kind != FileKind::Missing && kind != FileKind::Unreadable;
        return 0;
    }
    struct stat info
    {
    };
    if (::fstat(handle, &info) != 0)
    {
        ::close(handle);
        return 0;
    }
    QFile file;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(handle);
        return 0;
    }
    if (info.st_size > MaxJournalBytes)
        return 0;
    // Lines without a time, from before the journal kept one, took place before its last change.
    const QDateTime written =
        QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
    QList<QByteArray> lines = file.readAll().split('\n');
    // The piece after the last line end is empty, or a line the crash cut short.
    lines.removeLast();
    int applied = 0;
    // The last attempt of each address as the log had it before: one at a line's time or later,
    // to the second the log keeps, means that the log holds the line already (its send window
    // wrote it, or the journal was taken in before).
    QHash<QString, QDateTime> countedBefore;
    for (const QByteArray& line : lines)
    {
        const QList<QByteArray> fields = line.split('\t');
        bool number = false;
        const int status = fields.front().toInt(&number);
        const QString address = fields.size() > 1 ? QUrl::fromPercentEncoding(fields.at(1)) : QString();
        if (!number || address.isEmpty() || WeightOf(status) <= 0 ||
            WeightOf(status) < WeightOf(LoggedStatus(log, address)))
            continue;
        bool timed = false;
        const qint64 time = fields.size() > 2 ? fields.at(2).toLongLong(&timed) : 0;
        const QDateTime when = timed ? QDateTime::fromMSecsSinceEpoch(time) : written;
        if (!countedBefore.contains(address))
            countedBefore.insert(address, LatestAttempt(log, address));
        const QDateTime counted = countedBefore.value(address);
        const bool held = counted.isValid() && counted >= when.addMSecs(-when.time().msec());
        log.SetStatus(status, address);
        log.SetReason(address, fields.size() > 3 ? QUrl::fromPercentEncoding(fields.at(3)) : QString());
        if (!held)
            log.CountAttempt(address, when);
        ++applied;
    }
    return applied;
}

void CNdbSendJournal::Remove(const QString& newsletterPath)
{
    if (!newsletterPath.isEmpty())
        QFile::remove(PathFor(newsletterPath));
}
} // namespace ndb
