/*
 * Checks messages with the mail_check.py script: each message goes to a file of its own in a
 * temporary folder, the script runs under the system Python with those paths, and each line it
 * prints before its "checked " line is one fault.
 */
#include "peers/StrictMailCheck.h"

#include "peers/PeerProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QStringList StrictMailFaults(const QByteArrayList& messages)
{
    QTemporaryDir folder;
    QStringList arguments{PeerProcess::ScriptFolder() + QStringLiteral("/mail_check.py")};
    for (qsizetype i = 0; i < messages.size(); ++i)
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("message-%1").arg(i));
        QFile file(path);
        // A short write ends the check with a fault rather than letting the script read a cut
        // message.
        if (!file.open(QIODevice::WriteOnly) || file.write(messages.at(i)) != messages.at(i).size())
            return {QStringLiteral("message %1 not written").arg(i)};
        arguments << path;
    }
    PeerProcess checker;
    if (!checker.Start(PeerProcess::SystemPython(), arguments))
        return {QStringLiteral("checker not started")};
    QStringList faults;
    for (;;)
    {
        const QString line = QString::fromUtf8(checker.ReadLine(CaseBound::RemainingMs()));
        if (line.startsWith(QLatin1String("checked ")))
            return faults;
        if (line.isEmpty())
            return faults << QStringLiteral("checker ended without an answer");
        // Drops as many characters as the folder path and its separator, so a line that starts
        // with the path keeps only "message-N" and what follows.
        faults << line.mid(folder.path().size() + 1);
    }
}
