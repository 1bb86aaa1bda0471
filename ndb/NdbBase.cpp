#include "ndb/NdbBase.h"

#include "base/ArchiveValues.h"
#include "platform/core/Guid.h"

namespace ndb
{
void CNdbBase::Serialize(CPSArchive& archive)
{
    if (archive.IsReading())
        ArchiveReadInt(archive, m_kind);
    else
        ArchiveWriteInt(archive, m_kind);
}

QString CNdbBase::GetName() const
{
    return QStringLiteral("<no name>");
}

QString CNdbBase::GetPath() const
{
    return {};
}

QString CNdbBase::CreateGuidString()
{
    GUID guid;
    CoCreateGuid(guid);
    if (IsNullGuid(guid))
        return {};
    return FormatGuid(guid);
}
} // namespace ndb
