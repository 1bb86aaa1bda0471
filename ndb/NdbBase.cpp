/*
 * Defaults for the record root and its new-identifier maker.
 */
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
    return CreateGuidText().ToString();
}

CNdbText CNdbBase::CreateGuidText()
{
    GUID guid;
    CoCreateGuid(guid);
    // A GUID that comes back null yields an empty text, so callers can tell a failure from an
    // identifier.
    if (IsNullGuid(guid))
        return {};
    char text[GuidTextLength];
    FormatGuid(guid, text);
    return CNdbText::FromUtf8(QByteArrayView(text, GuidTextLength));
}
} // namespace ndb
