#include "base/LinkFreePath.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace
{
QStringList PartsOf(const QString& relative)
{
    QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// What stands at the path itself, a link not followed; false when nothing does.
bool LookAt(const QString& path, struct stat& info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}
} // namespace

namespace LinkFreePath
{
QString FirstLink(const QString& folder, const QString& relative)
{
    const QDir base(folder);
    QString walked;
    for (const QString& part : PartsOf(relative))
    {
        walked = walked.isEmpty() ? part : walked + QLatin1Char('/') + part;
        struct stat info
        {
        };
        if (!LookAt(base.filePath(walked), info))
            return {};
        if (S_ISLNK(info.st_mode))
            return walked;
    }
    return {};
}

bool MakeFolders(const QString& folder, const QString& relative)
{
    QString path = folder;
    for (const QString& part : PartsOf(relative))
    {
        path = QDir(path).filePath(part);
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        // mkdir does not follow a link that stands there, but it does not say what stands there.
        struct stat info
        {
        };
        if (!LookAt(path, info) || !S_ISDIR(info.st_mode))
            return false;
    }
    return true;
}
} // namespace LinkFreePath
