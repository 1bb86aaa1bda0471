#include "mailui/SendRecordText.h"

#include "controls/ReasonText.h"
#include "ndb/NdbSendRecord.h"
#include "platform/core/AppStrings.h"
#include "platform/core/FileKind.h"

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
};

// What stands in the way of the record and what helps: the folder's own state where it is wrong,
// else the system's error and, where the person can act, what to do.
QStringList CauseAndHelp(const QString& path, int errorNumber)
{
    const QString folder = ndb::CNdbSendRecord::Folder();
    // The folder is right and the record itself is not a file of ours.
    if (IsForeignFile(path))
        return {LoadAppString(RecordIsForeignText).arg(path, DescribeForeignFile(path)), {}};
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
} // namespace

namespace SendRecordText
{
QString Refused(const QString& path, int errorNumber)
{
    const QStringList why = CauseAndHelp(path, errorNumber);
    return LoadAppString(RecordRefusedText).arg(path, ndb::CNdbSendRecord::Folder(), why[0], why[1]);
}

QString Stopped(const QString& path, int errorNumber)
{
    const QStringList why = CauseAndHelp(path, errorNumber);
    return LoadAppString(RecordStoppedText).arg(path, ndb::CNdbSendRecord::Folder(), why[0], why[1]);
}

QString Busy(const QString& holder)
{
    return holder.isEmpty() ? LoadAppString(IssueBusyElsewhereText)
                            : LoadAppString(IssueBusyText).arg(holder);
}
} // namespace SendRecordText
