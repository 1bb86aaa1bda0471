#pragma once

#include <QStandardPaths>
#include <QString>

// A program of the system's packages (scripts/packages.txt), found in the system's own folders,
// never through PATH: a version manager puts its shims first there, which start slowly on a busy
// machine and may run another version without the packages' modules.
inline QString SystemProgram(const QString& name)
{
    const QString found =
        QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                                              QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // Where the package puts it: a program that is missing fails to start under that name.
    return found.isEmpty() ? QStringLiteral("/usr/bin/") + name : found;
}

// The system's Python, with the modules of python3-* packages, for every script of the tests.
inline QString SystemPython()
{
    return QStringLiteral("/usr/bin/python3");
}
