/*
 * Writes bytes through QSaveFile, so the old file at the path is replaced only once every byte was
 * written and committed.
 */
#include "gre/GreFiles.h"

#include <QSaveFile>

namespace gre
{
bool WriteFileReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
    {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
} // namespace gre
