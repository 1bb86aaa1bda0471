/*
 * Keeps one optional entry per address and moves the map through an archive: writing gives the
 * count, then each address followed by its entry as an object pointer, and reading adds to the map
 * in file order. SetStatus, SetReason and CountAttempt all go through EntryOf, which creates the
 * mapping and an empty entry on first use. FindEntry and GetDateRange only look and never add an
 * address.
 */
#include "ndb/NdbLog.h"

#include "base/ArchiveValues.h"

namespace ndb
{
void CNdbLog::Serialize(CPSArchive& archive)
{
    if (archive.IsReading())
    {
        Read(archive);
        return;
    }
    archive.ReserveObjects(static_cast<qsizetype>(m_entries.size()));
    ArchiveWriteInt(archive, static_cast<qint32>(m_entries.size()));
    for (auto& [address, entry] : m_entries)
    {
        address.Write(archive);
        ArchiveWriteObject(archive, entry ? &*entry : nullptr);
    }
}

void CNdbLog::Read(CPSArchive& archive)
{
    // Each entry takes at least its address's length and a pointer.
    const int count = ArchiveDetail::ReadCount(archive, 8);
    ArchiveDetail::CInPlaceObjectReader<CNdbLogEntry> reader;
    for (int i = 0; i < count; ++i)
    {
        // The addresses arrive in ascending order, so each goes in at the end without a search.
        const size_t before = m_entries.size();
        const auto slot = m_entries.try_emplace(m_entries.end(), CNdbText::Read(archive));
        // The hinted try_emplace answers no flag, so only a grown map shows that the address was
        // new.
        if (m_entries.size() != before)
        {
            // The entry is built in place inside the map node, then filled from the archive.
            reader.Read(archive, [&slot]() -> CNdbLogEntry& { return slot->second.emplace(); });
            continue;
        }
        // An address already present keeps its entry: the one read for it goes.
        const int firstNewIndex = archive.GetObjectCount() + 1;
        std::optional<CNdbLogEntry> repeated;
        reader.Read(archive, [&repeated]() -> CNdbLogEntry& { return repeated.emplace(); });
        archive.ForgetObjectsFrom(firstNewIndex);
    }
}

CNdbLogEntry& CNdbLog::EntryOf(const QString& address)
{
    const CNdbUtf8Key key(address);
    // Looks up by the UTF-8 view, so a text key is made only when the address is missing.
    auto found = m_entries.find(key.View());
    if (found == m_entries.end())
        found = m_entries.try_emplace(CNdbText::FromUtf8(key.View())).first;
    // An address read with a null entry gets an empty one here.
    if (!found->second)
        found->second.emplace();
    return *found->second;
}

void CNdbLog::SetStatus(int status, const QString& address)
{
    EntryOf(address).SetField(LogEntryStatus, CNdbFieldValue(NdbValueSendStatus, status));
}

void CNdbLog::SetReason(const QString& address, const QString& reason)
{
    CNdbLogEntry& entry = EntryOf(address);
    if (reason.isEmpty())
        entry.RemoveField(LogEntryReason);
    else
        entry.SetField(LogEntryReason, CNdbFieldValue(reason));
}

void CNdbLog::CountAttempt(const QString& address, const QDateTime& when)
{
    CNdbLogEntry& entry = EntryOf(address);
    entry.SetField(LogEntryAttempts, CNdbFieldValue(NdbValueInt, entry.GetAttempts() + 1));
    CNdbFieldValue first;
    // The first call stores its time in 120; every later call overwrites 121, so after three
    // attempts 121 holds the third.
    const int timeField =
        entry.GetField(LogEntryFirstAttempt, first) ? LogEntryLatestAttempt : LogEntryFirstAttempt;
    entry.SetField(timeField, CNdbFieldValue(when));
}

bool CNdbLog::RemoveEntry(const QString& address)
{
    const auto found = m_entries.find(CNdbUtf8Key(address).View());
    if (found != m_entries.end())
        m_entries.erase(found);
    return true;
}

bool CNdbLog::GetDateRange(QDateTime& earliest, QDateTime& latest) const
{
    bool found = false;
    for (const auto& [address, entry] : m_entries)
    {
        if (!entry)
            continue;
        for (const int id : {LogEntryFirstAttempt, LogEntryLatestAttempt})
        {
            CNdbFieldValue value;
            if (!entry->GetField(id, value))
                continue;
            // A time that did not survive the file (another value type, a null time) is no time.
            const QDateTime time = value.GetTime();
            if (!time.isValid())
                continue;
            // The first valid time sets both bounds, whatever they held before: times of 10:00
            // then 9:00 give 9:00 and 10:00.
            if (!found || time < earliest)
                earliest = time;
            if (!found || time > latest)
                latest = time;
            found = true;
        }
    }
    return found;
}

const CNdbLogEntry* CNdbLog::FindEntry(const QString& address) const
{
    const auto found = m_entries.find(CNdbUtf8Key(address).View());
    return found == m_entries.end() || !found->second ? nullptr : &*found->second;
}
} // namespace ndb
