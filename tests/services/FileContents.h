#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of the file; "<missing>" when it cannot be read, so that a comparison shows why.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
