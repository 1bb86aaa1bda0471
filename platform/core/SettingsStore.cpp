#include "platform/core/SettingsStore.h"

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

// The user's file is opened as the document lock is: never through a link, never a FIFO that
// blocks, and only a regular file of this account; anyone who could put a link or a file there
// would otherwise choose the settings, or have a write land elsewhere. The machine's file
// belongs to whoever installed the program.
LoadResult Load(RegRoot root, const QString& path, CSettingsFile& file)
{
    // Open first: a look-up of the name alone can miss the file while a writer renames it.
    const int flags = O_RDONLY | O_CLOEXEC | (root == HKEY_CURRENT_USER ? O_NOFOLLOW | O_NONBLOCK : 0);
    const int handle = ::open(QFile::encodeName(path).constData(), flags);
    if (handle < 0)
        return errno == ENOENT  ? LoadResult::Missing
               : errno == ELOOP ? LoadResult::Foreign
                                : LoadResult::Failed;
    struct stat info
    {
    };
    if (::fstat(handle, &info) != 0 ||
        (root == HKEY_CURRENT_USER && (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())))
    {
        ::close(handle);
        return LoadResult::Foreign;
    }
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
