#include "ndb/NdbSendRecord.h"

#include "base/FileHelpers.h"
#include "base/ReplacingFile.h"
#include "base/TextHelpers.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbLog.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendLines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndb
{
namespace
{
std::function<void()> BeforeReplacing;
std::function<void(const std::atomic<bool>*)> BeforeReading;
constexpr qsizetype StopCheckLines = 4096;
} // namespace

CNdbSendRecord::CNdbSendRecord(const QString& issueId, const std::atomic<bool>* stop)
{
    const QString path = PathFor(issueId);
    if (path.isEmpty())
        return;
    if (BeforeReading)
        BeforeReading(stop);
    const std::optional<QByteArray> bytes =
        CNdbSendJournal::ReadBytesOf(path, MaxBytes, nullptr, nullptr, stop);
    if (!bytes)
    {
        m_stopped = stop && stop->load();
        return;
    }
    // Every Send reads the whole record before it mails anyone: its lines are read in place, and
    // an address is decoded into one text that only a new address keeps.
    const QByteArrayView all(*bytes);
    // An address line is some 40 bytes or more: a compacted record has one per address, a written
    // one two per send.
    const size_t addresses = size_t(all.size()) / 40;
    m_mailings.reserve(addresses);
    m_hashes.reserve(addresses);
    Reindex(std::bit_ceil(2 * addresses + 16));
    QString file;
    QString address;
    // The piece after the last line end is a line the crash cut short.
    qsizetype lines = 0;
    for (qsizetype begin = 0, end = all.indexOf('\n'); end >= 0;
         begin = end + 1, end = all.indexOf('\n', begin))
    {
        // Some thousand lines take well under a millisecond.
        if (stop && ++lines % StopCheckLines == 0 && stop->load(std::memory_order_relaxed))
        {
            *this = CNdbSendRecord(QString());
            m_stopped = true;
            return;
        }
        TakeLine(all.sliced(begin, end - begin), file, address);
        m_bytesRead = end + 1;
    }
}

namespace
{
// Addresses are one whatever the capitals of their local part or domain. Nearly every address is
// ASCII, whose capitals fold by arithmetic on the stack; any other goes the long way.
size_t FoldedHash(QStringView address)
{
    QVarLengthArray<char16_t, 128> folded(address.size());
    for (qsizetype i = 0; i < address.size(); ++i)
    {
        const char16_t c = address[i].unicode();
        if (c >= 0x80)
            return qHash(QStringView(address.toString().toCaseFolded()));
        folded[i] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    }
    return qHash(QStringView(folded.data(), folded.size()));
}

// The address of a line the long way: a text beyond ASCII, or an encoding the journal never writes.
void DecodeTheLongWay(QByteArrayView encoded, QString& address)
{
    address = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toByteArray()));
}

// Decodes the address of a line, percent-encoded as the journal writes it, into the text: an
// ASCII address straight into its characters, any other the long way.
void DecodeAddress(QByteArrayView encoded, QString& address)
{
    address.resize(encoded.size());
    QChar* out = address.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < encoded.size(); ++i)
    {
        int c = uchar(encoded[i]);
        if (c == '%')
        {
            const int high = i + 2 < encoded.size() ? HexDigitValue(encoded[i + 1]) : -1;
            const int low = high < 0 ? -1 : HexDigitValue(encoded[i + 2]);
            if (low < 0)
                return DecodeTheLongWay(encoded, address);
            c = high * 16 + low;
            i += 2;
        }
        if (c >= 0x80)
            return DecodeTheLongWay(encoded, address);
        out[length++] = QChar(char16_t(c));
    }
    address.truncate(length);
}

// A number of a line as the journal writes it, read in place.
template <typename Number> std::optional<Number> NumberOf(QByteArrayView field)
{
    Number value{};
    const auto [end, error] = std::from_chars(field.begin(), field.end(), value);
    if (error != std::errc() || end != field.end())
        return std::nullopt;
    return value;
}

// The field of the line from that position to the next tab or its end.
QByteArrayView FieldAt(QByteArrayView line, qsizetype begin)
{
    const qsizetype tab = line.indexOf('\t', begin);
    return line.sliced(begin, (tab < 0 ? line.size() : tab) - begin);
}

int AppendSynced(const QString& path, const QByteArray& lines)
{
    const int handle = OpenOwnFile(path, O_WRONLY | O_APPEND, 0600);
    if (handle < 0)
        return errno != 0 ? errno : EIO;
    const bool written = WriteAll(handle, lines) && ::fdatasync(handle) == 0;
    const int error = written ? 0 : (errno != 0 ? errno : EIO);
    ::close(handle);
    return error;
}

// The whole lines of the file from that byte on: what was appended after a read that ended there.
std::optional<QByteArray> WholeLinesAfter(const QString& path, qint64 from)
{
    const std::optional<QByteArray> bytes =
        CNdbSendJournal::ReadBytesOf(path, CNdbSendRecord::MaxBytes, nullptr, nullptr);
    if (!bytes)
        return std::nullopt;
    const qsizetype end = bytes->lastIndexOf('\n') + 1;
    return end > from ? bytes->sliced(from, end - from) : QByteArray();
}
} // namespace

size_t CNdbSendRecord::SlotOf(QStringView address, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        const quint32 place = m_slots[slot];
        if (place == 0)
            return slot;
        // Nearly always written as before: the plain comparison first.
        const QString& known = m_mailings[place - 1].address;
        if (m_hashes[place - 1] == hash &&
            (address == known || address.compare(known, Qt::CaseInsensitive) == 0))
            return slot;
    }
}

void CNdbSendRecord::Reindex(size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (size_t i = 0; i < m_hashes.size(); ++i)
    {
        size_t slot = m_hashes[i] & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = quint32(i + 1);
    }
}

CNdbSendRecord::Mailing& CNdbSendRecord::MailingOf(const QString& address)
{
    const size_t hash = FoldedHash(address);
    const size_t slot = SlotOf(address, hash);
    if (const quint32 place = m_slots[slot])
        return m_mailings[place - 1];
    Mailing& mailing = m_mailings.emplace_back();
    mailing.address = address;
    m_hashes.push_back(hash);
    m_slots[slot] = quint32(m_mailings.size());
    if (2 * m_mailings.size() > m_slots.size())
        Reindex(2 * m_slots.size());
    return mailing;
}

void CNdbSendRecord::TakeLine(QByteArrayView line, QString& file, QString& address)
{
    if (line.startsWith("start\t"))
    {
        if (const std::optional<CNdbSendJournal::Start> start =
                CNdbSendJournal::ReadStart(line.toByteArray()))
        {
            file = start->newsletterPath;
            m_starts << *start;
        }
        return;
    }
    if (line.startsWith("file\t"))
    {
        file = QUrl::fromPercentEncoding(line.sliced(5).toByteArray());
        return;
    }
    // A state line: what the person or a returned message said stands whatever came before.
    const bool stated = line.startsWith("state\t");
    if (stated)
        line = line.sliced(6);
    const QByteArrayView statusField = FieldAt(line, 0);
    if (statusField.size() == line.size())
        return;
    const QByteArrayView addressField = FieldAt(line, statusField.size() + 1);
    const qsizetype whenBegin = statusField.size() + addressField.size() + 2;
    if (whenBegin > line.size())
        return;
    const std::optional<int> read = NumberOf<int>(statusField);
    if (!read || SendStatusWeight(*read) < (stated ? 0 : 1))
        return;
    const int status = *read;
    DecodeAddress(addressField, address);
    Mailing& mailing = MailingOf(address);
    const qint64 when = NumberOf<qint64>(FieldAt(line, whenBegin)).value_or(0);
    if (stated)
    {
        if (mailing.file.isEmpty())
            mailing.file = file;
        mailing.answerDue = false;
    }
    else
    {
        // The answer about a handed-over message replaces the doubt, whatever it is; a send after
        // the person or a returned message set the state starts from that state.
        const bool answer = mailing.answerDue && status != NdbSendUnknown;
        mailing.answerDue = status == NdbSendUnknown;
        if (!answer && SendStatusWeight(status) < SendStatusWeight(mailing.status))
            return;
        mailing.file = file;
    }
    mailing.status = status;
    mailing.when = when;
    mailing.stated = stated;
    // The text is shared, not copied: the next address decoded takes a text of its own.
    if (mailing.address != address)
        mailing.address = address;
}

const CNdbSendRecord::Mailing* CNdbSendRecord::Find(const QString& address) const
{
    if (m_mailings.empty())
        return nullptr;
    const quint32 place = m_slots[SlotOf(address, FoldedHash(address))];
    return place == 0 ? nullptr : &m_mailings[place - 1];
}

bool CNdbSendRecord::KnowsMailing() const
{
    return std::any_of(m_mailings.cbegin(), m_mailings.cend(),
                       [](const Mailing& mailing)
                       { return mailing.status == NdbSendSent || mailing.status == NdbSendUnknown; });
}

void CNdbSendRecord::TakeUnsaved(const QList<QPair<QString, int>>& states)
{
    if (states.isEmpty())
        return;
    if (m_slots.empty())
        Reindex(std::bit_ceil(size_t(2 * states.size() + 16)));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [address, status] : states)
    {
        Mailing& mailing = MailingOf(address);
        mailing.status = status;
        mailing.when = now;
        mailing.stated = true;
        mailing.answerDue = false;
    }
}

int CNdbSendRecord::SetStates(const QString& issueId, const QList<QPair<QString, int>>& states)
{
    const QString path = PathFor(issueId);
    if (path.isEmpty() || states.isEmpty())
        return 0;
    if (const int refused = PrepareFolder(issueId))
        return refused;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QByteArray lines;
    for (const auto& [address, status] : states)
        lines += SendLines::State(status, address, now);
    const CNdbIssueLock::RecordTurn turn(issueId);
    if (turn.Error() != 0)
        return turn.Error();
    return AppendSynced(path, lines);
}

QByteArray CNdbSendRecord::LineOf(const Mailing& mailing)
{
    return mailing.stated ? SendLines::State(mailing.status, mailing.address, mailing.when)
                          : SendLines::Status(mailing.status, mailing.address, mailing.when);
}

QByteArray CNdbSendRecord::CompactedLines(const QString& issueId) const
{
    QByteArray compacted;
    for (const CNdbSendJournal::Start& start : m_starts)
        compacted += SendLines::Start(start.time, issueId, start.newsletterPath);
    // The lines of each file after the line that names it.
    QMultiHash<QString, const Mailing*> byFile;
    for (const Mailing& mailing : m_mailings)
        byFile.insert(mailing.file, &mailing);
    for (const QString& file : byFile.uniqueKeys())
    {
        compacted += SendLines::File(file);
        for (const Mailing* mailing : byFile.values(file))
            compacted += LineOf(*mailing);
    }
    return compacted;
}

void CNdbSendRecord::SetBeforeReplacingForTesting(std::function<void()> call)
{
    BeforeReplacing = std::move(call);
}

void CNdbSendRecord::SetBeforeReadingForTesting(std::function<void(const std::atomic<bool>* stop)> call)
{
    BeforeReading = std::move(call);
}

int CNdbSendRecord::Compact(const QString& issueId)
{
    const QString path = PathFor(issueId);
    const CNdbSendRecord record(issueId);
    if (record.IsEmpty())
        return 0;
    CReplacingFile replacement(path, FileReaders::OwnerOnly);
    errno = 0;
    if (replacement.Descriptor() < 0 || !WriteAll(replacement.Descriptor(), record.CompactedLines(issueId)))
        return errno != 0 ? errno : EIO;
    if (BeforeReplacing)
        BeforeReplacing();
    // A clear or a returned message may have been written while the lines were read: they follow
    // the compacted lines, and none can come between this read and the rename.
    const CNdbIssueLock::RecordTurn turn(issueId);
    if (turn.Error() != 0)
        return turn.Error();
    const std::optional<QByteArray> appended = WholeLinesAfter(path, record.m_bytesRead);
    errno = 0;
    if (!appended || !WriteAll(replacement.Descriptor(), *appended) || !replacement.Commit())
        return errno != 0 ? errno : EIO;
    return 0;
}

void CNdbSendRecord::RemoveLeftovers(const QString& issueId)
{
    const QFileInfo record(PathFor(issueId));
    if (record.fileName().isEmpty())
        return;
    for (const QFileInfo& file : record.dir().entryInfoList({record.fileName() + QStringLiteral(".~*")},
                                                            QDir::Files | QDir::NoSymLinks | QDir::Hidden))
        QFile::remove(file.absoluteFilePath());
}

QString CNdbSendRecord::Folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base folder's rules: only an absolute path counts.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Kelvora/sends");
}

QString CNdbSendRecord::PathFor(const QString& issueId)
{
    if (issueId.isEmpty())
        return {};
    // An identifier is a GUID text; any other text a file may hold is named by its digest.
    QString name = issueId;
    if (name.startsWith(u'{') && name.endsWith(u'}'))
        name = name.mid(1, name.size() - 2);
    const bool plain =
        !name.isEmpty() && name.size() <= 64 &&
        std::all_of(name.begin(), name.end(),
                    [](QChar c)
                    { return c.isDigit() || (c.toUpper() >= u'A' && c.toUpper() <= u'F') || c == u'-'; });
    if (!plain)
        name = QString::fromLatin1(
            QCryptographicHash::hash(issueId.toUtf8(), QCryptographicHash::Sha256).toHex());
    return Folder() + u'/' + name + QStringLiteral(".record");
}

int CNdbSendRecord::PrepareFolder(const QString& keptIssueId)
{
    const QString folder = Folder();
    // The folders above are made as usual; the last one is the person's own, never another's
    // folder nor one that a link leads to.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    const int handle = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
    {
        struct stat link
        {
        };
        if (::lstat(name.constData(), &link) == 0)
            return S_ISLNK(link.st_mode) ? ELOOP : ENOTDIR;
        return errno;
    }
    struct stat info
    {
    };
    const bool own = ::fstat(handle, &info) == 0 && info.st_uid == ::geteuid();
    if (own)
        ::fchmod(handle, 0700);
    ::close(handle);
    if (!own)
        return EPERM;
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-KeptDays);
    const QString kept = keptIssueId.isEmpty() ? QString() : QFileInfo(PathFor(keptIssueId)).fileName();
    for (const QFileInfo& record :
         QDir(folder).entryInfoList({QStringLiteral("*.record")}, QDir::Files | QDir::NoSymLinks))
        if (record.lastModified() < oldest && record.fileName() != kept)
            QFile::remove(record.absoluteFilePath());
    // A compaction a crash cut short left its new file behind; one runs for seconds, not a day.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& leftover : QDir(folder).entryInfoList(
             {QStringLiteral("*.record.~*")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden))
        if (leftover.lastModified() < dayAgo)
            QFile::remove(leftover.absoluteFilePath());
    return 0;
}

SendStanding StandingOf(const CNdbLog& log, const QString& address, const CNdbSendRecord* record)
{
    const CNdbSendRecord::Mailing* mailing = record ? record->Find(address) : nullptr;
    // What the person or a returned message said last stands over what the file was told before.
    if (mailing && mailing->stated)
        switch (SendStatusWeight(mailing->status))
        {
        case 3:
            return SendStanding::Settled;
        case 2:
            return SendStanding::InDoubt;
        default:
            return SendStanding::Waiting;
        }
    const CNdbLogEntry* entry = log.FindEntry(address);
    const int logged = entry ? entry->GetInt(LogEntryStatus) : 0;
    if (SendStatusWeight(logged) == 3)
        return SendStanding::Settled;
    if (mailing && mailing->status == NdbSendSent)
        return SendStanding::MailedElsewhere;
    if (logged == NdbSendUnknown || (mailing && mailing->status == NdbSendUnknown))
        return SendStanding::InDoubt;
    return SendStanding::Waiting;
}

bool IsSendOver(const CNdbNewsletter& newsletter, CNdbSendRecord::Mailing* fromCopy,
                const std::atomic<bool>* stop)
{
    if (!newsletter.UnfinishedSendJournal().isEmpty() || CNdbSendJournal::HoldsHandOver(newsletter.GetPath()))
        return false;
    // The record knows of sends from every copy of the issue, this one's log of its own only.
    CNdbSendRecord record(newsletter.GetString(NewsletterId), stop);
    if (record.Stopped())
        return false;
    record.TakeUnsaved(newsletter.UnrecordedStates());
    const CNdbLog& log = newsletter.Log();
    if (log.GetEntries().empty() && !record.KnowsMailing())
        return true;
    bool over = true;
    for (const auto& user : newsletter.Users().GetUsers())
    {
        if (!user->IsEnabled() || user->IsBlocked())
            continue;
        const QString address = user->GetString(UserEmail);
        const SendStanding standing =
            address.isEmpty() ? SendStanding::Settled : StandingOf(log, address, &record);
        if (standing == SendStanding::Settled)
            continue;
        over = false;
        if (!fromCopy)
            break;
        const CNdbSendRecord::Mailing* mailing = record.Find(address);
        if (standing == SendStanding::MailedElsewhere && mailing->file != newsletter.GetPath() &&
            mailing->when > fromCopy->when)
            *fromCopy = *mailing;
    }
    return over;
}
} // namespace ndb
