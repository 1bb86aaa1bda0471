/*
 * File-writing helpers. WriteFileReplacing hands the bytes to a CReplacingFile and commits only
 * after every byte is written. OpenOwnFile creates a file exclusively, or else reopens it only as
 * a regular file of this account. CreateFileProblem makes any missing folder and turns an
 * unmakeable or unwritable folder into a message from the application's strings.
 */
#include "base/FileHelpers.h"

#include "base/ReplacingFile.h"
#include "base/TextHelpers.h"
#include "platform/core/AppStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// String ids passed to LoadAppString; each text takes the folder path as its one argument.
constexpr quint32 FolderNotMadeText = 40165;
constexpr quint32 FolderNotWritableText = 40166;
} // namespace

bool WriteAll(int fd, const char* bytes, qint64 count)
{
    while (count > 0)
    {
        const ssize_t n = ::write(fd, bytes, size_t(count));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero counts as failure, so the loop cannot spin on a descriptor
        // that accepts nothing.
        if (n <= 0)
            return false;
        bytes += n;
        count -= n;
    }
    return true;
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, FileReaders readers)
{
    CReplacingFile file(path, readers);
    // The && order matters: a descriptor below 0 skips the write, and a failed or short write
    // skips Commit.
    return file.Descriptor() >= 0 && WriteAll(file.Descriptor(), bytes) && file.Commit();
}

int OpenOwnFile(const QString& path, int flags, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    // With O_EXCL the open fails with EEXIST on any existing name, links included, so success here
    // always means a newly created file.
    const int fd = ::open(name.constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    // Already there: a FIFO must not block the open, and only our own regular file is written.
    FileKind kind = FileKind::Missing;
    const int existing = OpenOwnRegularFile(path, flags, &kind);
    // Missing and Unreadable keep the errno that OpenOwnRegularFile left. Every other refused kind
    // is mapped: Link to ELOOP, the rest to EPERM.
    if (existing < 0 && kind != FileKind::Missing && kind != FileKind::Unreadable)
        errno = kind == FileKind::Link ? ELOOP : EPERM;
    return existing;
}

QString CreateFileProblem(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath runs only when the folder is not already a directory.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return FormatResourceText(LoadAppString(FolderNotMadeText), {folder});
    // X_OK as well as W_OK, because a file cannot be created in a folder that cannot be entered.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return FormatResourceText(LoadAppString(FolderNotWritableText), {folder});
    return {};
}
