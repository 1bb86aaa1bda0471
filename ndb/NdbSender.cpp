/*
 * Checks each sender field value against the type SenderFieldTag gives for its identifier, and
 * tells whether any password field holds a nonempty string.
 */
#include "ndb/NdbSender.h"

#include "ndb/SenderFieldTable.h"

#include <algorithm>

namespace ndb
{
bool CNdbSender::IsValidFieldValue(int id, const CNdbFieldValue& value) const
{
    return value.GetType() == SenderFieldTag(id);
}

bool CNdbSender::HoldsPassword() const
{
    return std::any_of(std::begin(PasswordFields), std::end(PasswordFields),
                       [this](SENDERFIELDS id) { return !GetString(id).isEmpty(); });
}
} // namespace ndb
