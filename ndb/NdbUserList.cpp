/*
 * Holds the recipients of a list as owned pointers and serializes them after the list's own
 * fields. Lookups scan the whole list and compare identifiers or addresses without regard to case,
 * while IndexByAddress builds a map keyed by the exact text. The raw pointers that callers get
 * stay valid while the list or a DetachAll caller owns the recipients; removing or clearing
 * destroys them.
 */
#include "ndb/NdbUserList.h"

#include "base/ArchiveValues.h"

#include <algorithm>

namespace ndb
{
void CNdbUserList::Serialize(CPSArchive& archive)
{
    CNdbFieldBase::Serialize(archive);
    if (archive.IsReading())
        ReadUsers(archive);
    else
        ArchiveWriteObjectVector(archive, m_users);
}

void CNdbUserList::ReadUsers(CPSArchive& archive)
{
    const int count = ArchiveDetail::ReadCount(archive, 4);
    m_users.clear();
    m_users.reserve(ArchiveDetail::ReservableCount(archive, count));
    ArchiveDetail::CInPlaceObjectReader<CNdbUser> reader;
    // A null entry means no recipient and is left out.
    const auto place = [this]() -> CNdbUser&
    { return *m_users.emplace_back(std::make_unique<CNdbUser>(CPSReading{})); };
    // The reader calls place for the object to read into. Each placed recipient starts without an
    // identifier, which its Serialize then supplies.
    for (int i = 0; i < count; ++i)
        reader.Read(archive, place);
}

bool CNdbUserList::IsValidFieldValue(int id, const CNdbFieldValue& value) const
{
    if (id == UserListTime140 || id == UserListTime150)
        return value.GetType() == NdbValueTime;
    return value.GetType() == NdbValueText;
}

QString CNdbUserList::GetName() const
{
    return GetString(UserListName);
}

CNdbUser* CNdbUserList::GetUserAt(int index) const
{
    // An index outside the list gives null.
    return index >= 0 && index < GetCount() ? m_users[index].get() : nullptr;
}

void CNdbUserList::AddUser(std::unique_ptr<CNdbUser> user)
{
    // A null pointer is ignored, so AddUser never puts one into the list.
    if (user)
        m_users.push_back(std::move(user));
}

int CNdbUserList::CountEnabled() const
{
    return static_cast<int>(
        std::count_if(m_users.begin(), m_users.end(), [](const auto& user) { return user->IsEnabled(); }));
}

std::vector<CNdbUser*> CNdbUserList::GetUserPointers() const
{
    std::vector<CNdbUser*> users;
    users.reserve(m_users.size());
    for (const auto& user : m_users)
        users.push_back(user.get());
    return users;
}

void CNdbUserList::RemoveUserAt(int index)
{
    if (index >= 0 && index < GetCount())
        m_users.erase(m_users.begin() + index);
}

void CNdbUserList::RemoveUser(const CNdbUser* user)
{
    // Entries are compared by pointer, so only that very object is removed, however many equal
    // recipients the list holds.
    std::erase_if(m_users, [user](const auto& held) { return held.get() == user; });
}

CNdbUserList::UserVector CNdbUserList::DetachAll()
{
    return std::exchange(m_users, {});
}

CNdbUser* CNdbUserList::FindById(const QString& id) const
{
    const auto found = std::find_if(
        m_users.begin(), m_users.end(),
        [&id](const auto& user) { return user->GetString(UserId).compare(id, Qt::CaseInsensitive) == 0; });
    return found == m_users.end() ? nullptr : found->get();
}

CNdbUser* CNdbUserList::FindDuplicateAddress(const QString& address, const CNdbUser* except) const
{
    const auto found = std::find_if(m_users.begin(), m_users.end(),
                                    [&address, except](const auto& user) {
                                        return user.get() != except && user->GetString(UserEmail).compare(
                                                                           address, Qt::CaseInsensitive) == 0;
                                    });
    return found == m_users.end() ? nullptr : found->get();
}

bool CNdbUserList::IndexByAddress(std::map<QString, CNdbUser*>& index) const
{
    // A later recipient with the same exact text overwrites an earlier one, and addresses that
    // differ only in case get separate entries. The result is always true.
    for (const auto& user : m_users)
        index[user->GetString(UserEmail)] = user.get();
    return true;
}

void CNdbUserList::TakeContentOf(CNdbUserList& other)
{
    // Copies the fields of other, then moves its recipients over; other's own fields stay as they
    // were.
    CNdbFieldBase::operator=(other);
    m_users = std::move(other.m_users);
}
} // namespace ndb
