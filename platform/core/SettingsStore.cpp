#include "platform/core/SettingsStore.h"

#include "platform/core/FileKind.h"
#include "platform/core/ModulePath.h"
#include "platform/core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QMutex locationMutex;
QString userFolderOverride;
QString machineFolderOverride;

// Serialises the read-modify-write of this process; the lock file guards against others.
QMutex writeMutex;

QMutex refusalMutex;
std::function<void(const QString&)> refusalHandler;

void ReportRefusal(const QString& path)
{
    std::function<void(const QString&)> handler;
    {
        QMutexLocker locker(&refusalMutex);
        handler = refusalHandler;
    }
    if (handler)
        handler(path);
}

QString DefaultFolder(RegRoot root)
{
    if (root == HKEY_CURRENT_USER)
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Kelvora");
    const QString program = GetModuleFileName();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

enum class LoadResult
{
    Loaded,
    Missing,
    Failed,
    Foreign, // a link, not a regular file, or another account's file
};

// The user's file is opened as the document lock is: never through a link, and only a regular
// file of this account; anyone who could put a link or a file there would otherwise choose the
// settings, or have a write land elsewhere. The machine's file belongs to whoever installed the
// program. Neither is waited on when it is a FIFO or a device.
LoadResult Load(RegRoot root, const QString& path, CSettingsFile& file)
{
    const bool user = root == HKEY_CURRENT_USER;
    // Open first: a look-up of the name alone can miss the file while a writer renames it.
    FileKind kind = FileKind::Missing;
    const int handle =
        user ? OpenOwnRegularFile(path, O_RDONLY, &kind) : OpenRegularFile(path, O_RDONLY, &kind);
    if (kind == FileKind::Missing)
        return LoadResult::Missing;
    if (kind != FileKind::Regular && kind != FileKind::Unreadable)
        return user ? LoadResult::Foreign : LoadResult::Failed;
    if (handle < 0)
        return LoadResult::Failed;
    QFile in;
    if (!in.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(handle);
        return LoadResult::Failed;
    }
    const QByteArray bytes = in.read(CSettingsFile::MaxFileSize + 1);
    if (in.error() != QFileDevice::NoError || !file.Parse(bytes))
        return LoadResult::Failed;
    return LoadResult::Loaded;
}

bool ModifyFile(RegRoot root, const QString& path, const std::function<bool(CSettingsFile&)>& change,
                bool& refused)
{
    QMutexLocker locker(&writeMutex);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        return false;

    CSettingsFile file;
    const LoadResult loaded = Load(root, path, file);
    refused = loaded == LoadResult::Foreign;
    if (refused)
        return false;
    // A file that is there but unreadable (or oversized) is left alone rather than replaced.
    if (loaded == LoadResult::Failed || !change(file))
        return false;

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The user's settings hold account passwords: the file is private before it holds anything,
    // whatever the mode of the file it replaces.
    if (root == HKEY_CURRENT_USER && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    out.write(file.Serialize());
    return out.commit();
}

bool Modify(RegRoot root, const std::function<bool(CSettingsFile&)>& change)
{
    const QString path = CSettingsStore::FilePath(root);
    if (path.isEmpty())
        return false;
    bool refused = false;
    const bool written = ModifyFile(root, path, change, refused);
    if (refused)
        ReportRefusal(path);
    return written;
}
} // namespace

QString CSettingsStore::FilePath(RegRoot root)
{
    QString folder;
    {
        QMutexLocker locker(&locationMutex);
        folder = root == HKEY_CURRENT_USER ? userFolderOverride : machineFolderOverride;
    }
    if (folder.isEmpty())
        folder = DefaultFolder(root);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QString::fromLatin1(FileName));
}

bool CSettingsStore::IsRefused(RegRoot root)
{
    const QString path = FilePath(root);
    CSettingsFile file;
    return !path.isEmpty() && Load(root, path, file) == LoadResult::Foreign;
}

void CSettingsStore::SetRefusalHandler(std::function<void(const QString& path)> handler)
{
    QMutexLocker locker(&refusalMutex);
    refusalHandler = std::move(handler);
}

void CSettingsStore::SetLocations(const QString& userFolder, const QString& machineFolder)
{
    QMutexLocker locker(&locationMutex);
    userFolderOverride = userFolder;
    machineFolderOverride = machineFolder;
}

bool CSettingsStore::QueryValue(RegRoot root, const QString& subkey, const QString& name, RegValue& value)
{
    const QString path = FilePath(root);
    CSettingsFile file;
    if (path.isEmpty() || Load(root, path, file) != LoadResult::Loaded)
        return false;
    const RegValue* found = file.Find(subkey, name);
    if (!found)
        return false;
    value = *found;
    return true;
}

bool CSettingsStore::SetValue(RegRoot root, const QString& subkey, const QString& name, const RegValue& value)
{
    return Modify(root,
                  [&](CSettingsFile& file)
                  {
                      file.Set(subkey, name, value);
                      return true;
                  });
}

bool CSettingsStore::DeleteValue(RegRoot root, const QString& subkey, const QString& name)
{
    return Modify(root, [&](CSettingsFile& file) { return file.Remove(subkey, name); });
}
