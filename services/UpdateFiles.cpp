#include "services/UpdateFiles.h"

#include "base/LinkFreePath.h"
#include "base/ZipExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace
{
// One file put in place: the file it replaced waits in the backup folder until all are in.
struct Swap
{
    QByteArray destination;
    QByteArray backup; // empty when nothing was there
};

bool Rename(const QByteArray& from, const QByteArray& to)
{
    return std::rename(from.constData(), to.constData()) == 0;
}

void RollBack(const std::vector<Swap>& done)
{
    for (auto swap = done.rbegin(); swap != done.rend(); ++swap)
    {
        if (swap->backup.isEmpty())
            std::remove(swap->destination.constData());
        else
            Rename(swap->backup, swap->destination);
    }
}

// The folder part of a relative file path; empty for a file at the top.
QString FolderOf(const QString& file)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : file.left(slash);
}

// Moves the file that is at the destination aside, then the staged file in; a failure leaves the
// destination as it was.
bool PutInPlace(const QString& staged, const QString& target, const QString& file, const QString& aside,
                Swap& swap)
{
    const QString destination = QDir(target).filePath(file);
    swap.destination = QFile::encodeName(destination);
    if (!LinkFreePath::MakeFolders(target, FolderOf(file)))
        return false;
    if (const QFileInfo there(destination); there.exists() || there.isSymLink())
    {
        if (!QDir().mkpath(QFileInfo(aside).path()) || !Rename(swap.destination, QFile::encodeName(aside)))
            return false;
        swap.backup = QFile::encodeName(aside);
    }
    if (Rename(QFile::encodeName(staged), swap.destination))
        return true;
    if (!swap.backup.isEmpty())
        Rename(swap.backup, swap.destination);
    return false;
}

QStringList StagedFiles(const QString& staging)
{
    const QDir from(staging);
    QStringList files;
    QDirIterator found(staging, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(from.relativeFilePath(found.next()));
    files.sort();
    return files;
}

// The first link that stands in the target where a folder of a staged file goes; empty when none.
QString LinkOnTheWay(const QStringList& files, const QString& target)
{
    for (const QString& file : files)
    {
        if (const QString link = LinkFreePath::FirstLink(target, FolderOf(file)); !link.isEmpty())
            return link;
    }
    return {};
}

// Every staged file goes in by a rename, which replaces a file in one step, also one that is open
// or running; the first failure puts back every file replaced so far.
bool SwapTree(const QString& staging, const QStringList& files, const QString& backup, const QString& target)
{
    const QDir from(staging);
    std::vector<Swap> done;
    for (const QString& file : files)
    {
        Swap swap;
        if (!PutInPlace(from.filePath(file), target, file, QDir(backup).filePath(file), swap))
        {
            RollBack(done);
            return false;
        }
        done.push_back(swap);
    }
    return true;
}
} // namespace

namespace UpdateFiles
{
QString DownloadFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return folder + QLatin1Char('/');
}

UnpackResult UnpackWhole(const QString& zipPath, const QString& targetFolder)
{
    CZipExtractor zip;
    if (!zip.Open(zipPath))
        return {};
    if (!zip.GetLinkNames().isEmpty())
        return {UnpackEnd::LinkInPackage, zip.GetLinkNames().first()};
    QTemporaryDir staging(QDir(targetFolder).filePath(QStringLiteral(".kvupdate-XXXXXX")));
    QTemporaryDir backup(QDir(targetFolder).filePath(QStringLiteral(".kvbackup-XXXXXX")));
    if (!staging.isValid() || !backup.isValid())
        return {};
    const bool whole = zip.ExtractAll(staging.path()) == 0;
    zip.Close();
    if (!whole)
        return {};
    const QStringList files = StagedFiles(staging.path());
    // Looked at before anything is moved, so that a refused package leaves no file of it behind.
    if (const QString link = LinkOnTheWay(files, targetFolder); !link.isEmpty())
        return {UnpackEnd::LinkInTarget, QDir(targetFolder).filePath(link)};
    if (!SwapTree(staging.path(), files, backup.path(), targetFolder))
        return {};
    return {UnpackEnd::Installed, {}};
}
} // namespace UpdateFiles
