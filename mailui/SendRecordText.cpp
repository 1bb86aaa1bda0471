#include "mailui/SendRecordText.h"

#include "controls/ReasonText.h"
#include "ndb/NdbSendRecord.h"
#include "platform/core/AppStrings.h"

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
};
} // namespace

namespace SendRecordText
{
QString Refused(const QString& path, int errorNumber)
{
    const QString folder = ndb::CNdbSendRecord::Folder();
    QString cause;
    QString help;
    switch (errorNumber)
    {
    case ELOOP:
        cause = LoadAppString(FolderIsLinkText).arg(folder);
        break;
    case ENOTDIR:
    case EEXIST:
        cause = LoadAppString(FolderIsNoFolderText).arg(folder);
        break;
    case EPERM:
        cause = LoadAppString(FolderOfOtherAccountText).arg(folder);
        break;
    case ENOSPC:
    case EDQUOT:
        cause = FileErrorText(errorNumber, path);
        help = LoadAppString(DiskFullHelpText);
        break;
    default:
        cause = FileErrorText(errorNumber, path);
        help = LoadAppString(LetFolderBeWrittenText).arg(folder);
        break;
    }
    return LoadAppString(RecordRefusedText).arg(path, folder, cause, help);
}

QString Busy(const QString& holder)
{
    return holder.isEmpty() ? LoadAppString(IssueBusyElsewhereText)
                            : LoadAppString(IssueBusyText).arg(holder);
}
} // namespace SendRecordText
