/*
 * Keeps the mapping from recipient field codes to the columns of an imported table, and stores it
 * in an archive file of its own type. Serialize writes the pair count followed by each code and
 * column, and reads them back in the same order. Load reads into a separate profile and keeps the
 * result only when the whole file was accepted, so a failed load leaves the current mapping
 * untouched. FindColumn answers -1 for a field with no column, and import treats that as unmapped.
 */
#include "recipients/UserImportProfile.h"

#include "base/ArchiveFile.h"
#include "base/ArchiveValues.h"
#include "ndb/NdbUser.h"
#include "recipients/RecipientFields.h"

namespace
{
const QString ProfileTypeTag = QStringLiteral("KVIP");
} // namespace

// Each recipient text field code, which is UserEmail plus a multiple of ten, takes the column with
// the same index. For example, i = 2 maps UserEmail + 20 to column 2. The three flag fields then
// get fixed columns beyond them.
void CUserImportProfile::SetDefaultMapping()
{
    m_mapping.clear();
    for (int i = 0; i < RecipientTextFieldCount; ++i)
        m_mapping[ndb::UserEmail + 10 * i] = i;
    m_mapping[ndb::UserColorLabel] = 30;
    m_mapping[ndb::UserHtmlMail] = 40;
    m_mapping[ndb::UserEnabled] = 60;
}

void CUserImportProfile::Serialize(CPSArchive& archive)
{
    if (!archive.IsReading())
    {
        ArchiveWriteInt(archive, static_cast<qint32>(m_mapping.size()));
        for (const auto& [code, column] : m_mapping)
        {
            ArchiveWriteInt(archive, code);
            ArchiveWriteInt(archive, column);
        }
        return;
    }
    // Pairs go into a local map, so m_mapping is replaced only once all of them have been read. A
    // code that repeats keeps its last column.
    ImportMapping read;
    const int count = ArchiveDetail::ReadCount(archive, 8);
    for (int i = 0; i < count; ++i)
    {
        qint32 code = 0;
        qint32 column = 0;
        ArchiveReadInt(archive, code);
        ArchiveReadInt(archive, column);
        read[code] = column;
    }
    m_mapping = std::move(read);
}

bool CUserImportProfile::Load(const QString& path)
{
    CUserImportProfile read;
    const bool loaded = ReadArchiveFile(
        path,
        [](const ArchiveFileHeader& header)
        { return header.IsReadableAs(ProfileTypeTag, FileMajorVersion, FileMinorVersion); },
        [&read](CPSArchive& archive) { read.Serialize(archive); });
    if (loaded)
        m_mapping = std::move(read.m_mapping);
    return loaded;
}

bool CUserImportProfile::Save(const QString& path, const QString& creator)
{
    const ArchiveFileHeader header{ProfileTypeTag, FileMajorVersion, FileMinorVersion, creator, 0, 0};
    return WriteArchiveFile(path, header, [this](CPSArchive& archive) { Serialize(archive); });
}

// Returns -1 where the code has no column.
int CUserImportProfile::FindColumn(int code) const
{
    const auto found = m_mapping.find(code);
    return found == m_mapping.end() ? -1 : found->second;
}
