/*
 * Reads and writes the navigation pane's shortcut store as an archive file, and keeps its list of
 * recent links. Load reads into a scratch store and moves the fields and folders over only when
 * the read succeeds, so a failed read leaves this store untouched. A failed read of a file that
 * exists records that file's absolute path, and Save then refuses to write over it. AddRecentLink
 * calls the recursive FindLinkByTarget to drop a link to the same target before it puts the new
 * one first.
 */
#include "ndb/NdbShortcuts.h"

#include "base/ArchiveFile.h"

#include <QFileInfo>

namespace ndb
{
void CNdbShortcuts::Serialize(CPSArchive& archive)
{
    CNdbFieldBase::Serialize(archive);
    m_newsletters.Serialize(archive);
    m_mailingLists.Serialize(archive);
    // Only archives newer than format 2007.0 hold the recent folder, so an older file is read
    // without one and the scratch store's recent folder stays empty.
    if (archive.GetVersion() > CPSArchive::MakeVersion(2007, 0))
        m_recent.Serialize(archive);
}

bool CNdbShortcuts::IsValidFieldValue(int, const CNdbFieldValue& value) const
{
    return value.GetType() == NdbValueText;
}

bool CNdbShortcuts::Load(const QString& path)
{
    CNdbShortcuts read;
    const bool loaded = ReadArchiveFile(
        path,
        [](const ArchiveFileHeader& header)
        { return header.IsReadableAs(FileTypeTag, FileMajorVersion, FileMinorVersion); },
        [&read](CPSArchive& archive) { read.Serialize(archive); });
    if (!loaded)
    {
        // Only a file that exists is marked unreadable; a missing file just fails to load and
        // leaves no mark, so a first save can create it.
        if (QFileInfo::exists(path))
            m_unreadablePath = QFileInfo(path).absoluteFilePath();
        return false;
    }
    m_unreadablePath.clear();
    CNdbFieldBase::operator=(read);
    m_newsletters.TakeContentOf(read.m_newsletters);
    m_mailingLists.TakeContentOf(read.m_mailingLists);
    m_recent.TakeContentOf(read.m_recent);
    return true;
}

bool CNdbShortcuts::Save(const QString& path, const QString& creator)
{
    // The refusal holds only while the unreadable file is still at that absolute path; once it is
    // gone, the save goes ahead.
    if (!m_unreadablePath.isEmpty() && QFileInfo(path).absoluteFilePath() == m_unreadablePath &&
        QFileInfo::exists(m_unreadablePath))
        return false;
    const ArchiveFileHeader header{FileTypeTag, FileMajorVersion, FileMinorVersion, creator, 2007, 1};
    return WriteArchiveFile(path, header, [this](CPSArchive& archive) { Serialize(archive); });
}

CNdbShortcutLink* CNdbShortcuts::FindLinkByTarget(const QString& target, const CNdbFolder& folder)
{
    for (const auto& item : folder.GetItems())
    {
        if (auto* link = dynamic_cast<CNdbShortcutLink*>(item.get()))
        {
            if (link->GetPath() == target)
                return link;
        }
        else if (auto* subFolder = dynamic_cast<const CNdbFolder*>(item.get()))
        {
            if (CNdbShortcutLink* found = FindLinkByTarget(target, *subFolder))
                return found;
        }
    }
    return nullptr;
}

bool CNdbShortcuts::AddRecentLink(std::unique_ptr<CNdbShortcutLink> link)
{
    if (!link)
        return false;
    if (const CNdbShortcutLink* old = FindLinkByTarget(link->GetPath(), m_recent))
        m_recent.DeleteItem(old);
    m_recent.InsertItem(std::move(link), 0);
    // The list is trimmed from its end: with a limit of 5, a sixth link drops the item at index 5,
    // the oldest.
    while (m_recent.GetCount() > RecentLimit)
        m_recent.DeleteItemAt(RecentLimit);
    return true;
}
} // namespace ndb
