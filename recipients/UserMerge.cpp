#include "recipients/UserMerge.h"

#include "base/TextHelpers.h"
#include "ndb/NdbUserList.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinConstants.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

namespace
{
constexpr quint32 FurtherAddressesText = 15351;
constexpr quint32 FurtherAddressText = 15356;
constexpr quint32 UnreadLinesText = 15352;
constexpr quint32 UnreadLineText = 15353;
constexpr quint32 MoreUnreadLinesText = 15354;
constexpr quint32 NoAddressText = 15355;
// The lines of the summary of an import, each in the form its count takes.
constexpr quint32 AddedOneText = 15358;
constexpr quint32 AddedText = 15359;
constexpr quint32 DuplicateOneText = 15360;
constexpr quint32 DuplicatesText = 15361;
constexpr quint32 InvalidText = 15362;
constexpr quint32 UnreadLineOneText = 15357;
// Enough lines to find them by in the pasted text, few enough for a message box.
constexpr size_t UnreadLinesNamed = 10;
constexpr qsizetype UnreadLineLength = 60;

QString NameUnreadLines(const std::vector<ImportNotes::Line>& lines)
{
    QStringList named;
    for (size_t i = 0; i < std::min(lines.size(), UnreadLinesNamed); ++i)
    {
        QString text = lines[i].text;
        if (text.size() > UnreadLineLength)
            text = text.left(UnreadLineLength - 1) + QChar(0x2026);
        named << FormatResourceText(LoadAppString(UnreadLineText), {QString::number(lines[i].number), text});
    }
    if (lines.size() > UnreadLinesNamed)
        named << FormatResourceText(LoadAppString(MoreUnreadLinesText),
                                    {QString::number(lines.size() - UnreadLinesNamed)});
    if (lines.size() == 1)
        return FormatResourceText(LoadAppString(UnreadLineOneText), {named.join(u'\n')});
    return FormatResourceText(LoadAppString(UnreadLinesText),
                              {QString::number(lines.size()), named.join(u'\n')});
}

// The merge compares addresses the way adding one by hand does: without regard to case. Only an
// ASCII address can be valid, and ASCII case is all that case folding changes in one, so the
// merge compares the addresses' bytes where they lie, without regard to ASCII case, and folds
// only the rare address beyond ASCII.
//
// Eight bytes of an address at a time, in ASCII lower case: each byte from 'A' to 'Z' gains 0x20.
quint64 LowerWord(quint64 word)
{
    constexpr quint64 Ones = 0x0101010101010101u;
    constexpr quint64 High = 0x8080808080808080u;
    const quint64 low7 = word & ~High;
    const quint64 fromA = low7 + (0x80 - 'A') * Ones;
    const quint64 pastZ = low7 + (0x80 - 'Z' - 1) * Ones;
    const quint64 upper = fromA & ~pastZ & ~word & High;
    return word | (upper >> 2);
}

// The next up to eight bytes of a text as a lower-case word; bytes past the end are zero.
quint64 LowerWordAt(QByteArrayView text, qsizetype at)
{
    quint64 word = 0;
    std::memcpy(&word, text.data() + at, size_t(std::min<qsizetype>(8, text.size() - at)));
    return LowerWord(word);
}

bool EqualsIgnoringAsciiCase(QByteArrayView left, QByteArrayView right)
{
    if (left.size() != right.size())
        return false;
    for (qsizetype at = 0; at < left.size(); at += 8)
    {
        if (LowerWordAt(left, at) != LowerWordAt(right, at))
            return false;
    }
    return true;
}

quint64 HashIgnoringAsciiCase(QByteArrayView text)
{
    quint64 hash = quint64(text.size()) * 0x9E3779B97F4A7C15u;
    for (qsizetype at = 0; at < text.size(); at += 8)
        hash = (std::rotl(hash, 29) ^ LowerWordAt(text, at)) * 0xBF58476D1CE4E5B9u;
    return hash ^ (hash >> 31);
}

// Numbers the addresses that the merge meets, each once: open addressing in one table, made
// once for all the addresses the merge can meet. A hundred thousand rows take two passes, so
// each row keeps its number instead of looking its address up again.
class CAddressNumbers
{
public:
    explicit CAddressNumbers(size_t most) : m_entries(std::bit_ceil(2 * most + 2)) { m_keys.reserve(most); }

    // Asks for the address's entry to be brought near: a table for a hundred thousand addresses
    // lies in main memory, and fetching each entry only when it is read was most of the merge.
    void Prefetch(QByteArrayView key) const
    {
        __builtin_prefetch(&m_entries[EntryOf(HashIgnoringAsciiCase(key))]);
    }

    // The number of the address, a new one when it is new.
    int NumberOf(QByteArrayView key)
    {
        const quint64 hash = HashIgnoringAsciiCase(key);
        const size_t mask = m_entries.size() - 1;
        for (size_t at = EntryOf(hash);; at = (at + 1) & mask)
        {
            Entry& entry = m_entries[at];
            if (entry.numberPlusOne == 0)
            {
                m_keys.push_back(key);
                entry = {quint32(hash), quint32(m_keys.size())};
                return int(m_keys.size()) - 1;
            }
            const int number = int(entry.numberPlusOne) - 1;
            if (entry.hashLow == quint32(hash) && EqualsIgnoringAsciiCase(m_keys[size_t(number)], key))
                return number;
        }
    }

private:
    size_t EntryOf(quint64 hash) const { return size_t(hash >> 32) & (m_entries.size() - 1); }

    struct Entry
    {
        quint32 hashLow{0};
        // Zero for a free entry.
        quint32 numberPlusOne{0};
    };

    std::vector<Entry> m_entries;
    std::vector<QByteArrayView> m_keys;
};

// What the merge knows of one address: the recipient of the list that has it (one already
// there, or one the merge added), and whether a row of the file had it.
struct AddressSlot
{
    ndb::CNdbUser* known{nullptr};
    bool inFile{false};
};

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
    // Nothing but white space: no address, rather than one that is not valid.
    bool blank{false};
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
        if (!IsAsciiText(utf8))
            return ReadBeyondAscii(QString::fromUtf8(utf8), trim);
        QByteArrayView text = utf8;
        while (trim && !text.isEmpty() && IsAsciiSpace(text.front()))
            text = text.sliced(1);
        while (trim && !text.isEmpty() && IsAsciiSpace(text.back()))
            text.chop(1);
        if (stored && text.size() == utf8.size())
            return {text, text, false, text.isEmpty()};
        // The text goes out of the recipient when the trimmed one is stored.
        const QByteArrayView kept = Keep(text.toByteArray());
        return {kept, kept, true, text.isEmpty()};
    }

private:
    // A domain in another script is kept and compared in its ASCII form, the one servers read.
    Address ReadBeyondAscii(const QString& stored, bool trim)
    {
        const QString text = EmailAddressToAce(trim ? stored.trimmed() : stored);
        if (IsAsciiText(text))
        {
            const QByteArrayView kept = Keep(text.toLatin1());
            return {kept, kept, true, text.isEmpty()};
        }
        const QByteArray folded = text.toCaseFolded().toUtf8();
        return {{}, IsAsciiText(folded) ? Keep(folded) : QByteArrayView(), true};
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

void CUserMerge::Merge(ndb::CNdbUserList& imported, const ImportNotes& notes)
{
    m_total = imported.GetCount();
    m_unreadLines = notes.unreadLines;
    for (const auto& user : imported.GetUsers())
    {
        if (const auto further = notes.furtherAddresses.find(user.get());
            further != notes.furtherAddresses.end())
            m_furtherAddresses += further->second;
    }
    ndb::CNdbUserList::UserVector users = imported.DetachAll();
    CAddressReader reader;
    CAddressNumbers numbers(m_target.GetUsers().size() + users.size());
    std::vector<AddressSlot> seen;
    seen.reserve(m_target.GetUsers().size() + users.size());
    // Gives each address with a key its slot, looking a few addresses ahead.
    const auto giveSlots = [&](std::vector<Address>& addresses)
    {
        constexpr size_t Ahead = 8;
        for (size_t i = 0; i < addresses.size(); ++i)
        {
            if (i + Ahead < addresses.size() && !addresses[i + Ahead].key.isEmpty())
                numbers.Prefetch(addresses[i + Ahead].key);
            Address& address = addresses[i];
            if (address.key.isEmpty())
                continue;
            address.slot = numbers.NumberOf(address.key);
            if (size_t(address.slot) == seen.size())
                seen.emplace_back();
        }
    };
    std::vector<Address> addresses;
    addresses.reserve(std::max(m_target.GetUsers().size(), users.size()));
    for (const auto& user : m_target.GetUsers())
        addresses.push_back(reader.Read(*user, false));
    giveSlots(addresses);
    for (size_t i = 0; i < addresses.size(); ++i)
    {
        AddressSlot* slot = addresses[i].slot < 0 ? nullptr : &seen[size_t(addresses[i].slot)];
        if (slot && !slot->known)
            slot->known = m_target.GetUsers()[i].get();
    }
    // Rows go into the list last first, but of two rows of the file with one address the first
    // is the one kept: the later is the duplicate that the summary says was not added.
    addresses.clear();
    for (const auto& user : users)
        addresses.push_back(reader.Read(*user, true));
    giveSlots(addresses);
    for (Address& address : addresses)
    {
        if (address.slot >= 0)
            address.laterRow = std::exchange(seen[size_t(address.slot)].inFile, true);
    }
    std::unordered_set<ndb::CNdbUser*> updated;
    m_target.ReserveMore(int(users.size()));
    m_addedUsers.reserve(users.size());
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
            ++(address.blank ? m_noAddress : m_invalid);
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
    QString text = m_disable ? FormatResourceText(LoadAppString(15347),
                                                  {QString::number(m_total - m_invalid - m_noAddress),
                                                   QString::number(m_added), QString::number(m_duplicates),
                                                   QString::number(m_invalid)})
                             : FormatCountText(m_added, AddedOneText, AddedText) + QStringLiteral("\n\n") +
                                   FormatCountText(m_duplicates, DuplicateOneText, DuplicatesText) + u'\n' +
                                   FormatCountText(m_invalid, InvalidText, InvalidText);
    if (m_noAddress != 0)
        text += u'\n' + FormatResourceText(LoadAppString(NoAddressText), {QString::number(m_noAddress)});
    if (m_furtherAddresses != 0)
        text += QStringLiteral("\n\n") +
                FormatCountText(m_furtherAddresses, FurtherAddressText, FurtherAddressesText);
    if (!m_unreadLines.empty())
        text += QStringLiteral("\n\n") + NameUnreadLines(m_unreadLines);
    return text;
}

UINT CUserMerge::GetSummaryIcon() const
{
    // A contact or line that holds no address failed as an invalid address does.
    const size_t failed = size_t(m_invalid) + size_t(m_noAddress) + m_unreadLines.size();
    const bool warn = m_disable ? failed != 0 : m_added == 0 && failed != 0;
    return warn ? MB_ICONEXCLAMATION : MB_ICONINFORMATION;
}
