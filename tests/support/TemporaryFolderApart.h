#pragma once

#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A temporary folder of the case's own, made this process's temporary folder for the helper's
// life, and beside it a folder of the person's documents that lies outside it. The system's
// temporary folder may hold the checkout, the build and the working folder (a clone in /tmp), so
// none of them is sure to lie outside it: the documents go beside the case's own one instead.
class TemporaryFolderApart
{
public:
    TemporaryFolderApart() : m_temporary("TMPDIR", QFile::encodeName(Made(QStringLiteral("temp")))) {}

    // The temporary folder, as QDir::tempPath() now names it.
    QString Temporary() const { return m_root.filePath(QStringLiteral("temp")); }
    // A folder outside the temporary folder.
    QString Documents() const { return Made(QStringLiteral("documents")); }

private:
    QString Made(const QString& name) const
    {
        QDir(m_root.path()).mkpath(name);
        return m_root.filePath(name);
    }

    // Made in the system's temporary folder, before the case's own takes its place.
    const QTemporaryDir m_root;
    const ScopedEnvironment m_temporary;
};
