#include "ndb/NdbArena.h"

#include "ndb/NdbLog.h"
#include "ndb/NdbUser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using namespace ndb;

namespace
{
QString Address(int i)
{
    return QStringLiteral("recipient%1@example.com").arg(i);
}
} // namespace

// What a load makes in its arena (records, their field arrays, log entries) outlives the arena
// and each other: records grow, and are freed afterwards, some on another thread, while the rest
// keep every field.
TEST(NdbArena, RecordsOfALoadOutliveTheLoadAndEachOther)
{
    constexpr int Count = 20000;
    std::vector<std::unique_ptr<CNdbUser>> users;
    CNdbLog log;
    {
        const CNdbArena arena;
        for (int i = 0; i < Count; ++i)
        {
            auto& user = users.emplace_back(std::make_unique<CNdbUser>());
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(user.get()) % alignof(CNdbUser), 0u);
            user->SetField(UserEmail, CNdbFieldValue(Address(i)));
            log.SetStatus(NdbSendSent, Address(i));
        }
    }
    // A field added after the load moves the record's fields out of their block.
    for (int i = 0; i < Count; i += 2)
        users[i]->SetField(UserFirstName, CNdbFieldValue(QStringLiteral("First%1").arg(i)));
    std::vector<std::unique_ptr<CNdbUser>> leaving;
    for (int i = 1; i < Count; i += 3)
        leaving.push_back(std::move(users[i]));
    std::thread([&leaving] { leaving.clear(); }).join();
    for (int i = 0; i < Count; i += 5)
        log.RemoveEntry(Address(i));

    for (int i = 0; i < Count; ++i)
    {
        if (users[i])
        {
            ASSERT_EQ(users[i]->GetString(UserEmail), Address(i)) << i;
            ASSERT_EQ(users[i]->GetString(UserFirstName),
                      i % 2 ? QString() : QStringLiteral("First%1").arg(i));
        }
        const CNdbLogEntry* entry = log.FindEntry(Address(i));
        ASSERT_EQ(entry != nullptr, i % 5 != 0) << i;
        if (entry)
        {
            ASSERT_EQ(entry->GetInt(LogEntryStatus), NdbSendSent) << i;
        }
    }
}
