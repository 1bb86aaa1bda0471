/*
 * Tries OpenOnlinePage for the command and, when it reports failure, shows an information box
 * saying why: no store address is set, or no browser took the address.
 */
#include "controls/OnlinePage.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"

namespace
{
constexpr quint32 NoStoreAddressText = 40120;
constexpr quint32 NoBrowserText = 40121;
} // namespace

bool OpenOnlinePageOrSay(int command)
{
    if (OpenOnlinePage(command))
        return true;
    AfxMessageBox(LoadAppString(GetStoreAddress().isEmpty() ? NoStoreAddressText : NoBrowserText),
                  MB_OK | MB_ICONINFORMATION);
    return false;
}
