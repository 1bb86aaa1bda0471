#include "recipients/UserMerge.h"

#include "base/TextHelpers.h"
#include "ndb/NdbUserList.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinConstants.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace
{
// The merge compares addresses the way adding one by hand does: without regard to case. Only an
// ASCII address can be valid, and ASCII case is all that case folding changes in one, so the
// merge compares the addresses' bytes where they lie, without regard to ASCII case, and folds
// only the rare address beyond ASCII.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// An address as the merge compares it.
struct AddressKey
{
    QByteArrayView bytes;

    friend bool operator==(AddressKey left, AddressKey right)
    {
        return left.bytes.size() == right.bytes.size() &&
               std::equal(left.bytes.begin(), left.bytes.end(), right.bytes.begin(),
                          [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    }
    friend size_t qHash(AddressKey key, size_t seed)
    {
        size_t hash = seed ^ 14695981039346656037u;
        for (const char c : key.bytes)
            hash = (hash ^ uchar(AsciiLower(c))) * 1099511628211u;
        return hash;
    }
};

// What the merge knows of one address: the recipient of the list that has it (one already
// there, or one the merge added), and whether a row of the file had it.
struct AddressSlot
{
    ndb::CNdbUser* known{nullptr};
    bool inFile{false};
};

bool IsAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The address of a recipient as the merge compares it.
struct Address
{
    // The address where it is ASCII, the only form that can be valid; empty otherwise.
    QByteArrayView ascii;
    // What it compares by: the address, or the folded form of one beyond ASCII where that is
    // ASCII. Empty where no valid address can match it.
    QByteArrayView key;
    // The recipient stores another text: none at all, or one with white space around.
    bool restore{false};
    // An earlier row of the file has the same address.
    bool laterRow{false};
    // Where the merge keeps what it knows of the address; -1 where the key is empty.
    int slot{-1};
};

// Reads the addresses of recipients; keeps the few texts that it had to make.
class CAddressReader
{
public:
    // With trim, as the merge stores an imported address: without white space around.
    Address Read(const ndb::CNdbUser& user, bool trim)
    {
        const auto field = user.GetFields().find(ndb::UserEmail);
        const bool stored = field != user.GetFields().end();
        const QByteArrayView utf8 = stored ? field->second.GetUtf8() : QByteArrayView();
        if (!IsAscii(utf8))
            return ReadBeyondAscii(QString::fromUtf8(utf8), trim);
        QByteArrayView text = utf8;
        while (trim && !text.isEmpty() && IsAsciiSpace(text.front()))
            text = text.sliced(1);
        while (trim && !text.isEmpty() && IsAsciiSpace(text.back()))
            text.chop(1);
        if (stored && text.size() == utf8.size())
            return {text, text};
        // The text goes out of the recipient when the trimmed one is stored.
        const QByteArrayView kept = Keep(text.toByteArray());
        return {kept, kept, true};
    }

private:
    Address ReadBeyondAscii(const QString& stored, bool trim)
    {
        const QString text = trim ? stored.trimmed() : stored;
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        {
            const QByteArrayView kept = Keep(text.toLatin1());
            return {kept, kept, true};
        }
        const QByteArray folded = text.toCaseFolded().toUtf8();
        return {{}, IsAscii(folded) ? Keep(folded) : QByteArrayView(), true};
    }

    QByteArrayView Keep(QByteArray bytes)
    {
        m_kept.push_back(std::move(bytes));
        return m_kept.back();
    }

    // Their bytes stay where they are when the vector grows.
    std::vector<QByteArray> m_kept;
};
} // namespace

void CUserMerge::Merge(ndb::CNdbUserList& imported)
{
    m_total = imported.GetCount();
    ndb::CNdbUserList::UserVector users = imported.DetachAll();
    CAddressReader reader;
    // Each address once, with its slot's number plus one; a hundred thousand rows take two
    // passes, so each row keeps its slot's number instead of looking its address up again.
    QHash<AddressKey, int> slotOf;
    slotOf.reserve(qsizetype(m_target.GetUsers().size() + users.size()));
    std::vector<AddressSlot> seen;
    seen.reserve(m_target.GetUsers().size() + users.size());
    const auto slotFor = [&](QByteArrayView key)
    {
        int& number = slotOf[{key}];
        if (number == 0)
        {
            seen.emplace_back();
            number = int(seen.size());
        }
        return number - 1;
    };
    for (const auto& user : m_target.GetUsers())
    {
        const Address address = reader.Read(*user, false);
        if (address.key.isEmpty())
            continue;
        AddressSlot& slot = seen[size_t(slotFor(address.key))];
        if (!slot.known)
            slot.known = user.get();
    }
    // Rows go into the list last first, but of two rows of the file with one address the first
    // is the one kept: the later is the duplicate that the summary says was not added.
    std::vector<Address> addresses;
    addresses.reserve(users.size());
    for (const auto& user : users)
    {
        Address& address = addresses.emplace_back(reader.Read(*user, true));
        if (address.key.isEmpty())
            continue;
        address.slot = slotFor(address.key);
        address.laterRow = std::exchange(seen[size_t(address.slot)].inFile, true);
    }
    std::unordered_set<ndb::CNdbUser*> updated;
    for (size_t i = users.size(); i-- > 0;)
    {
        std::unique_ptr<ndb::CNdbUser>& user = users[i];
        const Address& address = addresses[i];
        const bool valid = IsValidEmailAddress(address.ascii);
        if (address.laterRow && valid)
        {
            ++m_duplicates;
            continue;
        }
        if (!valid)
        {
            ++m_invalid;
            continue;
        }
        // A valid address has a key, so it has a slot.
        ndb::CNdbUser*& known = seen[size_t(address.slot)].known;
        if (known)
        {
            ++m_duplicates;
            if (m_disable && updated.insert(known).second)
            {
                known->SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
                m_updatedUsers.push_back(known);
            }
            continue;
        }
        known = user.get();
        ++m_added;
        if (address.restore)
            user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QString::fromLatin1(address.ascii)));
        if (m_disable)
            user->SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
        m_addedUsers.push_back(user.get());
        m_target.AddUser(std::move(user));
    }
}

QString CUserMerge::GetSummaryText() const
{
    if (m_disable)
        return FormatResourceText(LoadAppString(15347),
                                  {QString::number(m_total - m_invalid), QString::number(m_added),
                                   QString::number(m_duplicates), QString::number(m_invalid)});
    return FormatResourceText(LoadAppString(15330), {QString::number(m_added), QString::number(m_duplicates),
                                                     QString::number(m_invalid)});
}

UINT CUserMerge::GetSummaryIcon() const
{
    const bool warn = m_disable ? m_invalid != 0 : m_added == 0 && m_invalid != 0;
    return warn ? MB_ICONEXCLAMATION : MB_ICONINFORMATION;
}
