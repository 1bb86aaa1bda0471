#include "app/DocumentOverwrite.h"

#include "app/DocumentLock.h"
#include "base/TextHelpers.h"
#include "ndb/NdbBase.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"

#include <QFileInfo>

namespace
{
constexpr UINT OpenHereText = 40144;
constexpr UINT OpenElsewhereText = 40145;
constexpr UINT OpenByOwnerText = 40146;
constexpr UINT OpenByAccountText = 40147;

// The same file under any spelling of its path: links and "." or ".." resolved.
bool IsSameFile(const QString& path, const QString& other)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

// Why the path cannot be written over; empty when no program holds it open. The document open
// here counts also when it could not take its lock.
QString OpenDocumentText(const QString& path, const ndb::CNdbBase* openHere)
{
    if (openHere && IsSameFile(path, openHere->GetPath()))
        return FormatResourceText(LoadAppString(OpenHereText), {path});
    QString owner;
    QString computer;
    QString account;
    if (!CDocumentLock::IsInUse(path, owner, computer, &account))
        return {};
    // Another account is named by the system, not by the texts in its "~" file, which are its own.
    if (!account.isEmpty())
        return FormatResourceText(LoadAppString(OpenByAccountText), {path, account});
    if (!owner.isEmpty() && !computer.isEmpty())
        return FormatResourceText(LoadAppString(OpenByOwnerText), {path, owner, computer});
    return FormatResourceText(LoadAppString(OpenElsewhereText), {path});
}
} // namespace

namespace DocumentOverwrite
{
bool RefuseOpen(const QString& path, const ndb::CNdbBase* openHere)
{
    const QString refusal = OpenDocumentText(path, openHere);
    if (refusal.isEmpty())
        return false;
    AfxMessageBox(refusal, MB_ICONERROR);
    return true;
}

bool MayWriteOver(const QString& path, const ndb::CNdbBase* openHere, unsigned question, unsigned buttons)
{
    return MayWriteOver(path, openHere, LoadAppString(question), buttons);
}

bool MayWriteOver(const QString& path, const ndb::CNdbBase* openHere, const QString& question,
                  unsigned buttons)
{
    if (RefuseOpen(path, openHere))
        return false;
    return !QFileInfo::exists(path) || AfxMessageBox(question, buttons) == IDYES;
}
} // namespace DocumentOverwrite
