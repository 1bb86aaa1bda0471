#include "mailui/SendRecordText.h"

#include "controls/ReasonText.h"
#include "ndb/NdbSendRecord.h"
#include "platform/core/AppStrings.h"
#include "platform/core/FileKind.h"

#include <algorithm>
#include <cerrno>

namespace
{
enum StringIds
{
    RecordRefusedText = 12182,
    FolderIsLinkText = 12183,
    FolderIsNoFolderText = 12184,
    FolderOfOtherAccountText = 12185,
    DiskFullHelpText = 12186,
    LetFolderBeWrittenText = 12187,
    IssueBusyText = 12188,
    IssueBusyElsewhereText = 12189,
    RecordStoppedText = 12190,
    RecordIsForeignText = 12191,
    LockRefusedText = 12197,
    LockIsForeignText = 12198,
    SeenJustNowText = 12154,
    SilentMinuteText = 12155,
    SilentMinutesText = 12156,
    SilentHourText = 12157,
    SilentHoursText = 12158,
    SilentDayText = 12159,
    SilentDaysText = 12169,
};

// What stands in the way of the record or the lock (the file at the path) and what helps: the
// folder's own state where it is wrong, else the system's error and, where the person can act,
// what to do. foreignText names what is at the path when it is no file of ours.
QStringList CauseAndHelp(const QString& path, int errorNumber, StringIds foreignText)
{
    const QString folder = ndb::CNdbSendRecord::Folder();
    // The folder is right and the file itself is not one of ours.
    if (IsForeignFile(path))
        return {LoadAppString(foreignText).arg(path, DescribeForeignFile(path)), {}};
    switch (errorNumber)
    {
    case ELOOP:
        return {LoadAppString(FolderIsLinkText).arg(folder), {}};
    case ENOTDIR:
    case EEXIST:
        return {LoadAppString(FolderIsNoFolderText).arg(folder), {}};
    case EPERM:
        return {LoadAppString(FolderOfOtherAccountText).arg(folder), {}};
    case ENOSPC:
    case EDQUOT:
        return {FileErrorText(errorNumber, path), LoadAppString(DiskFullHelpText)};
    default:
        return {FileErrorText(errorNumber, path), LoadAppString(LetFolderBeWrittenText).arg(folder)};
    }
}
// How long the holder of a lock has been silent, rounded down to the unit a person counts in.
QString Silence(const QDateTime& lastSeen)
{
    const qint64 minutes = std::max<qint64>(0, lastSeen.secsTo(QDateTime::currentDateTime()) / 60);
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (days > 0)
        return days == 1 ? LoadAppString(SilentDayText) : LoadAppString(SilentDaysText).arg(days);
    if (hours > 0)
        return hours == 1 ? LoadAppString(SilentHourText) : LoadAppString(SilentHoursText).arg(hours);
    if (minutes > 0)
        return minutes == 1 ? LoadAppString(SilentMinuteText) : LoadAppString(SilentMinutesText).arg(minutes);
    return LoadAppString(SeenJustNowText);
}
} // namespace

namespace SendRecordText
{
QString Refused(const QString& path, int errorNumber)
{
    const QStringList why = CauseAndHelp(path, errorNumber, RecordIsForeignText);
    return LoadAppString(RecordRefusedText).arg(path, ndb::CNdbSendRecord::Folder(), why[0], why[1]);
}

QString Stopped(const QString& path, int errorNumber)
{
    const QStringList why = CauseAndHelp(path, errorNumber, RecordIsForeignText);
    return LoadAppString(RecordStoppedText).arg(path, ndb::CNdbSendRecord::Folder(), why[0], why[1]);
}

QString LockRefused(const QString& path, int errorNumber)
{
    const QStringList why = CauseAndHelp(path, errorNumber, LockIsForeignText);
    return LoadAppString(LockRefusedText).arg(path, ndb::CNdbSendRecord::Folder(), why[0], why[1]);
}

QString Busy(const QString& holder, const QString& lockPath, const QDateTime& lastSeen)
{
    // A lock whose times cannot be read says nothing of its holder's silence.
    const QString silence = lastSeen.isValid() ? Silence(lastSeen) : QString();
    return holder.isEmpty() ? LoadAppString(IssueBusyElsewhereText).arg(lockPath, silence)
                            : LoadAppString(IssueBusyText).arg(holder, lockPath, silence);
}
} // namespace SendRecordText
