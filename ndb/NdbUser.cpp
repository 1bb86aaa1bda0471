/*
 * Keeps an identifier field on recipients, adding a new GUID text after construction or
 * serialization when none is present, and checks the value type each field id takes.
 */
#include "ndb/NdbUser.h"

namespace ndb
{
CNdbUser::CNdbUser() : CNdbUser(0) {}

CNdbUser::CNdbUser(int moreFields) : CNdbFieldBase(NdbKindUser)
{
    // The one extra slot is for the identifier that EnsureId adds.
    ReserveFields(moreFields + 1);
    EnsureId();
}

void CNdbUser::EnsureId()
{
    if (GetFields().find(UserId) == GetFields().end())
        FieldRef(UserId) = CNdbFieldValue(CreateGuidText());
}

void CNdbUser::Serialize(CPSArchive& archive)
{
    CNdbFieldBase::Serialize(archive);
    // This runs after the record is read, so an archived identifier is kept and only a missing one
    // is created.
    EnsureId();
}

bool CNdbUser::IsValidFieldValue(int id, const CNdbFieldValue& value) const
{
    switch (id)
    {
    case UserColorLabel:
        return value.GetType() == NdbValueColorLabel;
    case UserHtmlMail:
    case UserBlocked:
    case UserEnabled:
        return value.GetType() == NdbValueBool;
    // Every other id, the merge fields 100 to 320 among them, takes text.
    default:
        return value.GetType() == NdbValueText;
    }
}

bool CNdbUser::HasColorLabel() const
{
    CNdbFieldValue label;
    return GetField(UserColorLabel, label);
}
} // namespace ndb
