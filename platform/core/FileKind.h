#pragma once

#include <QString>

#include <sys/types.h>

// What stands at a path that the program reads or writes as a file of its own.
enum class FileKind
{
    Missing,
    Regular,
    Link,
    Folder,
    Fifo,
    Device,
    Socket,
    Unreadable, // there, but it could not be opened or looked at
};

FileKind FileKindOf(mode_t mode);

// Opens the path for reading as a file, never waiting on what is not one: a FIFO without a
// writer or a device would hold up the open or the first read, and with it the window. The open
// does not wait, the opened thing is looked at, and only a regular file is handed back, its
// descriptor in blocking mode again. Anything else gives -1, and found (when given) says what
// stood there. The flags are O_RDONLY and those of open(2) that go with it: O_NOFOLLOW makes a
// link itself a refusal (FileKind::Link).
int OpenRegularFile(const QString& path, int flags, FileKind* found = nullptr);

// The words for what a path holds in place of a file: "a folder", "a named pipe (FIFO)", ...;
// empty for a regular file and for nothing.
QString DescribeFileKind(FileKind kind);

// Of a file the program keeps for itself beside a document or as its settings: what stands there
// instead of a regular file of this account ("a symbolic link", "a file of another account",
// ...), the link itself looked at; empty for such a file or for nothing at all.
QString DescribeForeignFile(const QString& path);
