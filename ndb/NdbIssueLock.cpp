#include "ndb/NdbIssueLock.h"

#include "base/FileHelpers.h"
#include "ndb/NdbSendRecord.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace ndb
{
namespace
{
// A lock file holds one path.
constexpr qsizetype MaxHolderBytes = 64 * 1024;

bool LockWhole(int handle)
{
    struct flock whole
    {
    };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(handle, F_OFD_SETLK, &whole) == 0;
}

QString ReadHolder(int handle)
{
    QByteArray bytes(MaxHolderBytes, Qt::Uninitialized);
    const ssize_t read = ::pread(handle, bytes.data(), size_t(bytes.size()), 0);
    return read > 0 ? QString::fromUtf8(bytes.first(read)) : QString();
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
    if (!LockWhole(handle))
    {
        const int error = errno;
        if (error == EAGAIN || error == EACCES)
            m_holder = ReadHolder(handle);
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
    return Outcome::Taken;
}

void CNdbIssueLock::Release()
{
    if (m_handle < 0)
        return;
    ::close(m_handle);
    m_handle = -1;
}
} // namespace ndb
