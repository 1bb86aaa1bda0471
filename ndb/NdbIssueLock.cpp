#include "ndb/NdbIssueLock.h"

#include "base/FileHelpers.h"
#include "ndb/NdbSendRecord.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndb
{
namespace
{
// A lock file holds one path.
constexpr qsizetype MaxHolderBytes = 64 * 1024;

// The send's lock is the first byte of the file, a turn at writing the record the second.
constexpr off_t SendByte = 0;
constexpr off_t RecordTurnByte = 1;

bool LockByte(int handle, off_t byte, bool wait)
{
    struct flock range
    {
    };
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return ::fcntl(handle, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0;
}

QString ReadHolder(int handle)
{
    QByteArray bytes(MaxHolderBytes, Qt::Uninitialized);
    const ssize_t read = ::pread(handle, bytes.data(), size_t(bytes.size()), 0);
    return read > 0 ? QString::fromUtf8(bytes.first(read)) : QString();
}

QDateTime ChangedAt(const struct stat& info)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                          info.st_mtim.tv_nsec / 1000000);
}

// The holder writes its path into the lock when it takes it, and every line of its send into the
// issue's record: the later change of the two.
QDateTime LastChangeOfHolder(int lockHandle, const QString& issueId)
{
    struct stat info
    {
    };
    QDateTime seen;
    if (::fstat(lockHandle, &info) == 0)
        seen = ChangedAt(info);
    if (::stat(QFile::encodeName(CNdbSendRecord::PathFor(issueId)).constData(), &info) == 0)
        seen = std::max(seen, ChangedAt(info));
    return seen;
}
} // namespace

CNdbIssueLock::~CNdbIssueLock()
{
    Release();
}

QString CNdbIssueLock::PathFor(const QString& issueId)
{
    // "<name>.lock" beside "<name>.record".
    const QString record = CNdbSendRecord::PathFor(issueId);
    return record.isEmpty() ? record
                            : record.chopped(QStringLiteral("record").size()) + QStringLiteral("lock");
}

CNdbIssueLock::Outcome CNdbIssueLock::Take(const QString& issueId, const QString& newsletterPath)
{
    Release();
    m_holder.clear();
    m_holderLastSeen = {};
    m_error = 0;
    m_path = PathFor(issueId);
    if (m_path.isEmpty())
        return Outcome::Taken;
    if ((m_error = CNdbSendRecord::PrepareFolder(issueId)) != 0)
        return Outcome::Failed;
    const int handle = OpenOwnFile(m_path, O_RDWR, 0600);
    if (handle < 0)
    {
        m_error = errno != 0 ? errno : EIO;
        return Outcome::Failed;
    }
    if (!LockByte(handle, SendByte, false))
    {
        const int error = errno;
        if (error == EAGAIN || error == EACCES)
        {
            m_holder = ReadHolder(handle);
            m_holderLastSeen = LastChangeOfHolder(handle, issueId);
        }
        ::close(handle);
        m_error = error;
        return error == EAGAIN || error == EACCES ? Outcome::Busy : Outcome::Failed;
    }
    // Unsynced: after a crash the lock is free, and what the file says matters no more.
    const QByteArray holder = newsletterPath.toUtf8();
    if (::ftruncate(handle, 0) != 0 || !WriteAll(handle, holder))
    {
        m_error = errno != 0 ? errno : EIO;
        ::close(handle);
        return Outcome::Failed;
    }
    m_handle = handle;
    CNdbSendRecord::RemoveLeftovers(issueId);
    return Outcome::Taken;
}

CNdbIssueLock::RecordTurn::RecordTurn(const QString& issueId)
{
    const QString path = PathFor(issueId);
    if (path.isEmpty())
        return;
    m_handle = OpenOwnFile(path, O_RDWR, 0600);
    if (m_handle < 0)
    {
        m_error = errno != 0 ? errno : EIO;
        return;
    }
    while (!LockByte(m_handle, RecordTurnByte, true))
        if (errno != EINTR)
        {
            m_error = errno;
            ::close(m_handle);
            m_handle = -1;
            return;
        }
}

CNdbIssueLock::RecordTurn::~RecordTurn()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

void CNdbIssueLock::Release()
{
    if (m_handle < 0)
        return;
    ::close(m_handle);
    m_handle = -1;
}
} // namespace ndb
