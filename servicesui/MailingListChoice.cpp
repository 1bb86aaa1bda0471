/*
 * Fills the drop-down and the id list from the mailing lists a site reports, asking the site on a
 * worker under a wait window. When a list's id matches chosenId it becomes the selection;
 * otherwise the first entry is selected. An empty outer result means the wait window gave no
 * answer. An empty inner result means the site call did not return Success. In both cases the
 * function returns false and leaves the cleared controls empty.
 */
#include "servicesui/MailingListChoice.h"

#include "controls/DlgBackgroundWait.h"
#include "platform/core/AppStrings.h"
#include "services/QorxInstaller.h"

namespace
{
constexpr quint32 AskingListsText = 40310;
} // namespace

bool FillMailingListChoice(CWnd* owner, CComboBox& combo, QStringList& ids, const QString& address,
                           const QString& user, const QString& password, const QString& chosenId)
{
    ids.clear();
    combo.ResetContent();
    const std::optional<std::optional<CQorxInstaller::IdNameMap>> lists =
        CDlgBackgroundWait::RunFor<std::optional<CQorxInstaller::IdNameMap>>(
            owner, LoadAppString(AskingListsText),
            [address, user, password]() -> std::optional<CQorxInstaller::IdNameMap>
            {
                // Lambda captures copies of address, user and password.
                CQorxInstaller::IdNameMap found;
                if (CQorxInstaller().GetAllMailingLists(address, user, password, found) !=
                    QorxResult::Success)
                    return std::nullopt;
                return found;
            });
    if (!lists || !*lists)
        return false;
    int chosen = -1;
    for (const auto& [id, name] : **lists)
    {
        // Each entry's item data holds its index in ids, so the entry can be found after the
        // drop-down sorts it in.
        combo.SetItemData(combo.AddString(name), UINT_PTR(ids.size()));
        ids.append(id);
        // The first entry sets chosen to 0, and a later match with chosenId overrides it. For ids
        // "a", "b", "c" and chosenId "b", chosen ends at 1.
        if (id == chosenId || chosen < 0)
            chosen = int(ids.size()) - 1;
    }
    // Sorting can move the entry, so the selection is found by its item data, not by its position.
    for (int item = 0; item < combo.GetCount(); ++item)
    {
        if (int(combo.GetItemData(item)) == chosen)
            combo.SetCurSel(item);
    }
    return true;
}
