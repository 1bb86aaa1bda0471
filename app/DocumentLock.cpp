#include "app/DocumentLock.h"

#include "base/FileHelpers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// A string in the lock file is far shorter; a bigger count is not ours.
constexpr qint32 MaxStringBytes = 64 * 1024;
constexpr int CreateAttempts = 3;
// Another program that asks whether the document is in use locks the "~" file for an instant to
// see whether anyone holds it (IsInUse): a look that brief is waited out, a lock held longer is a
// program's that has the document open.
constexpr std::chrono::milliseconds LookAtLockGrace{1000};
constexpr std::chrono::milliseconds LookAtLockRetry{5};

// The account's login name and the full name of its comment; false for an unknown account.
bool AccountNames(uid_t uid, QString& login, QString& fullName)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    login = QString::fromLocal8Bit(found->pw_name ? found->pw_name : "");
    // The full name is the first field of the comment.
    fullName = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "").section(u',', 0, 0).trimmed();
    return true;
}

// The login name of the account, or its number when it has none.
QString AccountName(uid_t uid)
{
    QString login;
    QString fullName;
    return AccountNames(uid, login, fullName) && !login.isEmpty() ? login : QString::number(uid);
}

QByteArray EncodeString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(qint32(utf8.size()), bytes.data());
    return bytes + utf8;
}

bool ReadExactly(int fd, char* buffer, qint64 size)
{
    while (size > 0)
    {
        const ssize_t n = ::read(fd, buffer, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        size -= n;
    }
    return true;
}

bool ReadString(int fd, QString& text)
{
    char count[4];
    if (!ReadExactly(fd, count, 4))
        return false;
    const qint32 size = qFromLittleEndian<qint32>(count);
    if (size < 0 || size > MaxStringBytes)
        return false;
    QByteArray utf8(size, '\0');
    if (!ReadExactly(fd, utf8.data(), size))
        return false;
    text = QString::fromUtf8(utf8);
    return true;
}

// The exclusive lock on the file, taken once another program's look at it is over.
bool TakeLock(int fd)
{
    const QDeadlineTimer grace(LookAtLockGrace);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        if ((errno != EWOULDBLOCK && errno != EINTR) || grace.hasExpired())
            return false;
        std::this_thread::sleep_for(LookAtLockRetry);
    }
    return true;
}

bool SameFile(int fd, const QByteArray& path)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
} // namespace

CDocumentLock::~CDocumentLock()
{
    Delete();
}

bool CDocumentLock::Create(const QString& documentPath)
{
    Delete();
    const QString lockPath = LockPathOf(documentPath);
    const QByteArray name = QFile::encodeName(lockPath);
    for (int attempt = 0; attempt < CreateAttempts; ++attempt)
    {
        // A "~" file of another account, or a link planted in a shared folder, is never written.
        const int fd = OpenOwnFile(lockPath, O_RDWR, 0644);
        if (fd < 0)
            return false;
        if (!TakeLock(fd))
        {
            ::close(fd);
            return false;
        }
        // Another program may have deleted a left-over file between our open and our lock.
        if (!SameFile(fd, name))
        {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_lockPath = lockPath;
        if (::ftruncate(fd, 0) == 0)
            WriteAll(fd, EncodeString(Magic) + EncodeString(OwnerName()) + EncodeString(ComputerName()));
        return true;
    }
    return false;
}

void CDocumentLock::Delete()
{
    if (m_fd < 0)
        return;
    const QByteArray name = QFile::encodeName(m_lockPath);
    // Only our own file goes: a "~" file put there since is someone else's.
    if (SameFile(m_fd, name))
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}

bool CDocumentLock::IsInUse(const QString& documentPath, QString& owner, QString& computer, QString* account)
{
    owner.clear();
    computer.clear();
    if (account)
        account->clear();
    // A link is not followed, and a FIFO does not hold the open up.
    const int fd = ::open(QFile::encodeName(LockPathOf(documentPath)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock to look: another program looking at the same moment shares it, and only a
    // program that holds the document keeps it from being taken.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
    {
        // Nobody holds it: a file left by a program that ended without closing the document.
        ::close(fd);
        return false;
    }
    struct stat info
    {
    };
    if (account && ::fstat(fd, &info) == 0 && info.st_uid != ::geteuid())
        *account = AccountName(info.st_uid);
    QString magic;
    if (ReadString(fd, magic) && magic == Magic && ReadString(fd, owner))
        ReadString(fd, computer);
    ::close(fd);
    return true;
}

QString CDocumentLock::OwnerName()
{
    QString login;
    QString fullName;
    if (!AccountNames(::getuid(), login, fullName))
        return {};
    return fullName.isEmpty() ? login : fullName;
}

QString CDocumentLock::ComputerName()
{
    return QSysInfo::machineHostName();
}
