/*
 * Keeps each site account as a serialised sender record in a binary per-user setting named by its
 * slot, and runs the two-page site wizard over one record. CreateWithWizard takes the first empty
 * slot, gives a new record a GUID id, runs the wizard and writes the record only when the wizard
 * ends with Finish or OK.
 */
#include "servicesui/SiteAccounts.h"

#include "base/AppSettings.h"
#include "base/PSArchive.h"
#include "base/PSStreamMemory.h"
#include "controls/KVPropertySheet.h"
#include "ndb/NdbBase.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/WinApp.h"
#include "servicesui/PageSiteAccountProperties1.h"
#include "servicesui/PageSiteAccountProperties2.h"

namespace
{
constexpr int AccountId = 1;
constexpr quint32 LeaveUnsavedQuestion = 10416;
} // namespace

namespace SiteAccounts
{
QString SettingName(int slot)
{
    return QStringLiteral("SiteAccount_%1").arg(slot);
}

std::unique_ptr<ndb::CNdbSender> Read(int slot)
{
    return Read(SettingName(slot));
}

std::unique_ptr<ndb::CNdbSender> Read(const QString& settingName)
{
    QByteArray bytes;
    // A missing setting reads as an empty slot.
    if (!ReadAppSettingBinary(HKEY_CURRENT_USER, settingName, bytes))
        return nullptr;
    CPSStreamMemory stream;
    stream.SetBuffer(bytes);
    stream.Open(CPSStreamMemory::ModeRead);
    auto account = std::make_unique<ndb::CNdbSender>();
    try
    {
        CPSArchive archive(stream);
        account->Serialize(archive);
    }
    catch (const std::exception&)
    {
        // A record that fails to deserialise counts as absent rather than half-read.
        return nullptr;
    }
    return account;
}

bool Write(int slot, ndb::CNdbSender& account)
{
    return Write(SettingName(slot), account);
}

bool Write(const QString& settingName, ndb::CNdbSender& account)
{
    CPSStreamMemory stream;
    stream.Open(CPSStreamMemory::ModeWrite);
    try
    {
        CPSArchive archive(stream);
        account.Serialize(archive);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return WriteAppSettingBinary(HKEY_CURRENT_USER, settingName, stream.GetBuffer());
}

int FindFreeSlot()
{
    for (int slot = 0; slot < MaxAccounts; ++slot)
    {
        QByteArray bytes;
        // Slots are tried from 0 upward, and the first one whose setting cannot be read is free.
        if (!ReadAppSettingBinary(HKEY_CURRENT_USER, SettingName(slot), bytes))
            return slot;
    }
    return -1;
}

QString CreateWithWizard(CWnd* parent, const QString& caption)
{
    const int slot = FindFreeSlot();
    // With every slot taken, the wizard is never opened.
    if (slot < 0)
        return {};
    ndb::CNdbSender account;
    // The id is set before the wizard, so the pages work on a record that already has it.
    account.SetField(AccountId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    // A cancelled wizard or a failed write returns an empty id, and nothing is stored.
    if (!RunWizard(parent, caption, account) || !Write(slot, account))
        return {};
    return account.GetString(AccountId);
}

bool RunWizard(CWnd* parent, const QString& caption, ndb::CNdbSender& account)
{
    // Both pages edit the same record through its pointer, so the caller's record must outlive the
    // sheet.
    CPageSiteAccountProperties1 step1(&account);
    CPageSiteAccountProperties2 step2(&account);
    CKVPropertySheet sheet(caption, parent);
    sheet.UseProgramButtonCaptions();
    sheet.AddPage(&step1);
    sheet.AddPage(&step2);
    sheet.m_psh.dwFlags |= PSH_WIZARD;
    const INT_PTR result = sheet.DoModal();
    // IDOK is accepted as well as Finish as a successful end.
    return result == ID_WIZFINISH || result == IDOK;
}

bool ConfirmLeavingWizard()
{
    return AfxMessageBox(LoadAppString(LeaveUnsavedQuestion), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
} // namespace SiteAccounts
