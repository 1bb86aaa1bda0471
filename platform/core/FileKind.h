#pragma once

#include <QString>

#include <sys/stat.h>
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
    OtherAccount, // a regular file, but of another account: asked for only of our own files
    Unreadable,   // there, but it could not be opened or looked at
};

FileKind FileKindOf(mode_t mode);
// The same for a file the program keeps for itself: a regular file of another account is
// OtherAccount, so that Regular means one of this account.
FileKind OwnFileKindOf(const struct stat& info);

// Opens the path for reading as a file, never waiting on what is not one: a FIFO without a
// writer or a device would hold up the open or the first read, and with it the window. The open
// does not wait, the opened thing is looked at, and only a regular file is handed back, its
// descriptor in blocking mode again. Anything else gives -1, and found (when given) says what
// stood there. The flags are O_RDONLY and those of open(2) that go with it: O_NOFOLLOW makes a
// link itself a refusal (FileKind::Link).
int OpenRegularFile(const QString& path, int flags, FileKind* found = nullptr);
// The same for a file the program keeps for itself beside a document or as its settings, where
// anyone who could put a link or a file there would otherwise choose what is read or have a
// write land elsewhere: never through a link (FileKind::Link), and only a regular file of this
// account (FileKind::OtherAccount). The flags may ask for writing too.
int OpenOwnRegularFile(const QString& path, int flags, FileKind* found = nullptr);

// The words for what a path holds in place of a file: "a folder", "a named pipe (FIFO)", "a file
// of another account", ...; empty for a regular file and for nothing.
QString DescribeFileKind(FileKind kind);

// Of a file the program keeps for itself: what stands at the path, the link itself looked at, as
// OwnFileKindOf says; Missing when nothing can be looked at there.
FileKind OwnFileKindAt(const QString& path);

// Whether the path holds something other than a regular file of this account (a link, a FIFO, a
// folder, another account's file): a file the program does not read or write over. False when
// nothing is there.
bool IsForeignFile(const QString& path);

// The words for what stands at the path instead of a regular file of this account; empty for
// such a file or for nothing at all.
QString DescribeForeignFile(const QString& path);
