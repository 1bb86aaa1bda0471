/*
 * Tells what stands at a path and opens only regular files. OpenAndLook opens without waiting,
 * judges the opened descriptor through fstat and a kind function, and hands back a blocking
 * descriptor only for Regular; every other outcome closes it and gives -1, with the kind in found.
 * OwnFileKindOf turns another account's regular file into OtherAccount, and OpenOwnRegularFile
 * adds O_NOFOLLOW. DescribeFileKind maps each refused kind to a string resource.
 */
#include "platform/core/FileKind.h"

#include "platform/core/AppStrings.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Ids of the string resources that DescribeFileKind loads through LoadAppString, one per refused
// kind.
constexpr quint32 LinkText = 40180;
constexpr quint32 FolderText = 40181;
constexpr quint32 FifoText = 40182;
constexpr quint32 DeviceText = 40183;
constexpr quint32 SocketText = 40184;
constexpr quint32 OtherAccountText = 40185;
constexpr quint32 UnreadableText = 40186;

// Maps a failed open to a kind: ELOOP counts as a link only when O_NOFOLLOW was asked for, since
// otherwise it means too many links in the path; any other error is Unreadable.
FileKind KindOfRefusal(int flags, int error)
{
    if (error == ENOENT)
        return FileKind::Missing;
    if (error == ELOOP && (flags & O_NOFOLLOW))
        return FileKind::Link;
    return FileKind::Unreadable;
}
} // namespace

FileKind FileKindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISLNK(mode))
        return FileKind::Link;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    // Whatever is left, character and block devices among it, counts as Device.
    return FileKind::Device;
}

FileKind OwnFileKindOf(const struct stat& info)
{
    const FileKind kind = FileKindOf(info.st_mode);
    // Only a regular file is judged by its owner, against the effective user id; a link or folder
    // keeps its own kind.
    return kind == FileKind::Regular && info.st_uid != ::geteuid() ? FileKind::OtherAccount : kind;
}

namespace
{
// The open does not wait, and the opened thing is looked at through its descriptor, so that
// what is judged is what was opened; kindOf says which files are taken.
int OpenAndLook(const QString& path, int flags, FileKind* found, FileKind (*kindOf)(const struct stat&))
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        if (found)
            *found = KindOfRefusal(flags, errno);
        return -1;
    }
    struct stat info
    {
    };
    // A failed fstat makes the opened thing Unreadable, so it is closed below.
    const FileKind kind = ::fstat(fd, &info) == 0 ? kindOf(info) : FileKind::Unreadable;
    if (found)
        *found = kind;
    // O_NONBLOCK is cleared again so reads of the file block normally; if that fails the
    // descriptor is closed like any refusal.
    if (kind == FileKind::Regular && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        return fd;
    ::close(fd);
    // The open itself succeeded, so errno is set here to mark the refusal; found says what was
    // refused.
    errno = EINVAL;
    return -1;
}
} // namespace

int OpenRegularFile(const QString& path, int flags, FileKind* found)
{
    // Links are followed unless the caller's flags hold O_NOFOLLOW.
    return OpenAndLook(path, flags, found, [](const struct stat& info) { return FileKindOf(info.st_mode); });
}

int OpenOwnRegularFile(const QString& path, int flags, FileKind* found)
{
    return OpenAndLook(path, flags | O_NOFOLLOW, found, OwnFileKindOf);
}

QString DescribeFileKind(FileKind kind)
{
    switch (kind)
    {
    case FileKind::Link:
        return LoadAppString(LinkText);
    case FileKind::Folder:
        return LoadAppString(FolderText);
    case FileKind::Fifo:
        return LoadAppString(FifoText);
    case FileKind::Device:
        return LoadAppString(DeviceText);
    case FileKind::Socket:
        return LoadAppString(SocketText);
    case FileKind::OtherAccount:
        return LoadAppString(OtherAccountText);
    case FileKind::Unreadable:
        return LoadAppString(UnreadableText);
    case FileKind::Missing:
    case FileKind::Regular:
        break;
    }
    return {};
}

FileKind OwnFileKindAt(const QString& path)
{
    struct stat info
    {
    };
    // The link itself is looked at; any lstat failure, not only a missing file, gives Missing.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return FileKind::Missing;
    return OwnFileKindOf(info);
}

bool IsForeignFile(const QString& path)
{
    const FileKind kind = OwnFileKindAt(path);
    // OwnFileKindAt never yields Unreadable, so foreign means a link, folder, FIFO, device, socket
    // or another account's file.
    return kind != FileKind::Missing && kind != FileKind::Regular;
}

QString DescribeForeignFile(const QString& path)
{
    return DescribeFileKind(OwnFileKindAt(path));
}
