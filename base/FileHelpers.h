#pragma once

#include "platform/core/FileKind.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Who may read a file that a save writes.
enum class FileReaders
{
    Usual,     // as the user's file creation mask says, or as the replaced file was
    OwnerOnly, // the file holds a password: its owner alone
};

// Writes the bytes to a temporary file beside the path and renames it over the old file, with
// the modes and refusals of CReplacingFile (base/ReplacingFile.h).
bool WriteFileReplacing(const QString& path, const QByteArray& bytes,
                        FileReaders readers = FileReaders::Usual);

// Opens, creating it when absent, a file that the program writes beside a document or in a shared
// folder: never through a symbolic link, and only a regular file of this account. A refused file
// gives -1 with errno EPERM (another account's file or not a regular file) or ELOOP (a link), as
// OpenOwnRegularFile (platform/core/FileKind.h) finds it. The flags say the access (O_RDWR,
// O_WRONLY, O_APPEND); truncating is the caller's, after this.
int OpenOwnFile(const QString& path, int flags, mode_t mode);

// Writes all the bytes to the descriptor, going on after interruptions.
bool WriteAll(int fd, const char* bytes, qint64 count);
inline bool WriteAll(int fd, const QByteArray& bytes)
{
    return WriteAll(fd, bytes.constData(), bytes.size());
}

// Why no file can be created at the path, in words a person can act on; empty when one can. A
// missing folder on the way is made first.
QString CreateFileProblem(const QString& path);
