#pragma once

#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

// Another account on this machine that plants files in a folder both can write, as a colleague
// or an intruder can in a shared folder, and runs programs. Root acts as "nobody" (or as a
// scratch account made for it where there is none). Any other user acts as an account of its
// own subordinate range: in a user namespace (unshare, with newuidmap from the uidmap package and
// a range in /etc/subuid) it is root there and becomes one of the range, an account the machine
// outside sees as another. Unavailable() says what is missing, and the cases fail with it: a
// case that guards against another account must run wherever the suite runs.
namespace OtherAccount
{
// The name of the scratch account that root makes where there is no "nobody".
inline const char* ScratchName()
{
    return "kv-other";
}

// The account root acts as; made when missing.
inline const passwd* RootsOther()
{
    if (const passwd* nobody = ::getpwnam("nobody"))
        return nobody;
    if (!::getpwnam(ScratchName()))
        QProcess::execute(SystemProgram(QStringLiteral("useradd")),
                          {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                           QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                           QString::fromLatin1(ScratchName())});
    return ::getpwnam(ScratchName());
}

// The arguments that run the program and its arguments as the other account; empty when this
// run cannot act as another account.
inline QStringList Command(const QString& program, const QStringList& arguments)
{
    QStringList command;
    if (::geteuid() == 0)
    {
        const passwd* other = RootsOther();
        if (!other)
            return {};
        command = {SystemProgram(QStringLiteral("setpriv")), QStringLiteral("--reuid=%1").arg(other->pw_uid),
                   QStringLiteral("--regid=%1").arg(other->pw_gid), QStringLiteral("--clear-groups"),
                   QStringLiteral("--")};
    }
    else
    {
        // Namespace uid 1000 is the 1000th of our subordinate range outside.
        command = {SystemProgram(QStringLiteral("unshare")),
                   QStringLiteral("--user"),
                   QStringLiteral("--map-root-user"),
                   QStringLiteral("--map-auto"),
                   QStringLiteral("--"),
                   QStringLiteral("setpriv"),
                   QStringLiteral("--reuid=1000"),
                   QStringLiteral("--regid=1000"),
                   QStringLiteral("--clear-groups"),
                   QStringLiteral("--")};
    }
    return command << program << arguments;
}

// Runs the shell command as the other account; whether it succeeded.
inline bool Run(const QString& command)
{
    const QStringList arguments = Command(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return !arguments.isEmpty() && QProcess::execute(arguments.first(), arguments.mid(1)) == 0;
}

// Empty when the other account can act here; else what is missing.
inline QString Unavailable()
{
    for (const char* tool : {"setpriv", "unshare", "newuidmap"})
    {
        if ((::geteuid() != 0 || QLatin1String(tool) == QLatin1String("setpriv")) &&
            QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is missing").arg(QString::fromLatin1(tool));
    }
    const QStringList probe = Command(QStringLiteral("id"), {QStringLiteral("-u")});
    if (probe.isEmpty())
        return QStringLiteral("there is no other account, and useradd could not make \"%1\"")
            .arg(QString::fromLatin1(ScratchName()));
    QProcess id;
    id.start(probe.first(), probe.mid(1));
    WaitForEnd(id);
    const QByteArray seen = id.readAllStandardOutput().trimmed();
    if (id.exitCode() != 0 || seen.isEmpty() || seen.toUInt() == ::geteuid())
        return QStringLiteral("this account cannot act as another: %1 (a user namespace needs a range of "
                              "this account in /etc/subuid and /etc/subgid)")
            .arg(QString::fromLocal8Bit(id.readAllStandardError()).trimmed());
    return {};
}

// Lets the other account write the folder: no sticky bit, so its links are followed as anyone's.
inline bool ShareFolder(const QString& folder)
{
    return QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
}

// A link at path to target, made by the other account.
inline bool PlantLink(const QString& path, const QString& target)
{
    return Run(QStringLiteral("ln -s '%1' '%2'").arg(target, path));
}

// A file of the other account that anyone may write, with those bytes.
inline bool PlantFile(const QString& path, const QByteArray& bytes)
{
    return Run(
        QStringLiteral("printf '%s' '%1' > '%2' && chmod 666 '%2'").arg(QString::fromLatin1(bytes), path));
}
} // namespace OtherAccount
