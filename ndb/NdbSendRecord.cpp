#include "ndb/NdbSendRecord.h"

#include "base/FileHelpers.h"
#include "base/TextHelpers.h"
#include "ndb/NdbLog.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndb
{

CNdbSendRecord::CNdbSendRecord(const QString& issueId)
{
    const QString path = PathFor(issueId);
    if (path.isEmpty())
        return;
    const std::optional<QByteArray> bytes = CNdbSendJournal::ReadBytesOf(path, MaxBytes, nullptr, nullptr);
    if (!bytes)
        return;
    // Every Send reads the whole record before it mails anyone: its lines are read in place, and
    // only an address is copied out, decoded where it needs it.
    const QByteArrayView all(*bytes);
    // A compacted record has a line per address, a written one two per send.
    m_mailings.reserve(all.count('\n'));
    QString file;
    // The piece after the last line end is a line the crash cut short.
    for (qsizetype begin = 0, end = all.indexOf('\n'); end >= 0;
         begin = end + 1, end = all.indexOf('\n', begin))
        TakeLine(all.sliced(begin, end - begin), file);
}

namespace
{
// Addresses are one whatever the capitals of their local part or domain. A record to a million
// is read before every Send, and nearly every address is ASCII, whose capitals fold by arithmetic
// and which is its own key when it has none; any other goes the long way.
QString KeyOf(const QString& address)
{
    QString key = address;
    for (qsizetype i = 0; i < address.size(); ++i)
    {
        const char16_t c = address.at(i).unicode();
        if (c >= 0x80)
            return address.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            key[i] = QChar(char16_t(c - u'A' + u'a'));
    }
    return key;
}

// The address of a line, percent-encoded as the journal writes it: an ASCII address is decoded
// straight into its text, any other (or an encoding the journal never writes) the long way.
QString AddressOf(QByteArrayView encoded)
{
    QString address(encoded.size(), Qt::Uninitialized);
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
                return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toByteArray()));
            c = high * 16 + low;
            i += 2;
        }
        if (c >= 0x80)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toByteArray()));
        out[length++] = QChar(char16_t(c));
    }
    address.truncate(length);
    return address;
}

// The tab-separated fields of a line, in place.
QList<QByteArrayView> FieldsOf(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    for (qsizetype begin = 0;;)
    {
        const qsizetype tab = line.indexOf('\t', begin);
        fields << line.sliced(begin, (tab < 0 ? line.size() : tab) - begin);
        if (tab < 0)
            return fields;
        begin = tab + 1;
    }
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
} // namespace

void CNdbSendRecord::TakeLine(QByteArrayView line, QString& file)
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
    if (line.startsWith("state\t"))
        return TakeState(line.sliced(6), file);
    const qsizetype first = line.indexOf('\t');
    const qsizetype second = first < 0 ? -1 : line.indexOf('\t', first + 1);
    if (second < 0)
        return;
    const qsizetype third = line.indexOf('\t', second + 1);
    bool number = false;
    const int status = line.first(first).toInt(&number);
    if (!number || SendStatusWeight(status) <= 0)
        return;
    const QString address = AddressOf(line.sliced(first + 1, second - first - 1));
    Mailing& mailing = m_mailings[KeyOf(address)];
    // The answer about a handed-over message replaces the doubt, whatever it is; a send after the
    // person or a returned message set the state starts from that state.
    const bool answer = mailing.answerDue && status != NdbSendUnknown;
    mailing.answerDue = status == NdbSendUnknown;
    if (!answer && SendStatusWeight(status) < SendStatusWeight(mailing.status))
        return;
    mailing.status = status;
    mailing.when = line.sliced(second + 1, (third < 0 ? line.size() : third) - second - 1).toLongLong();
    mailing.file = file;
    mailing.stated = false;
    mailing.address = address;
}

void CNdbSendRecord::TakeState(QByteArrayView line, const QString& file)
{
    const QList<QByteArrayView> fields = FieldsOf(line);
    bool number = false;
    const int status = fields.front().toInt(&number);
    if (fields.size() < 3 || !number || SendStatusWeight(status) < 0)
        return;
    const QString address = AddressOf(fields.at(1));
    Mailing& mailing = m_mailings[KeyOf(address)];
    mailing.status = status;
    mailing.when = fields.at(2).toLongLong();
    if (mailing.file.isEmpty())
        mailing.file = file;
    mailing.answerDue = false;
    mailing.stated = true;
    mailing.address = address;
}

const CNdbSendRecord::Mailing* CNdbSendRecord::Find(const QString& address) const
{
    const auto found = m_mailings.constFind(KeyOf(address));
    return found == m_mailings.cend() ? nullptr : &found.value();
}

bool CNdbSendRecord::KnowsMailing() const
{
    return std::any_of(m_mailings.cbegin(), m_mailings.cend(),
                       [](const Mailing& mailing)
                       { return mailing.status == NdbSendSent || mailing.status == NdbSendUnknown; });
}

int CNdbSendRecord::SetStates(const QString& issueId, const QList<QPair<QString, int>>& states)
{
    const QString path = PathFor(issueId);
    if (path.isEmpty() || states.isEmpty())
        return 0;
    if (const int refused = PrepareFolder(issueId))
        return refused;
    const QByteArray now = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    QByteArray lines;
    for (const auto& [address, status] : states)
        lines += "state\t" + QByteArray::number(status) + '\t' + QUrl::toPercentEncoding(address) + '\t' +
                 now + '\n';
    return AppendSynced(path, lines);
}

QByteArray CNdbSendRecord::LineOf(const Mailing& mailing)
{
    const QByteArray line = QByteArray::number(mailing.status) + '\t' +
                            QUrl::toPercentEncoding(mailing.address) + '\t' +
                            QByteArray::number(mailing.when) + '\n';
    return mailing.stated ? "state\t" + line : line;
}

int CNdbSendRecord::Compact(const QString& issueId)
{
    const CNdbSendRecord record(issueId);
    if (record.IsEmpty())
        return 0;
    QByteArray compacted;
    for (const CNdbSendJournal::Start& start : record.m_starts)
        compacted += "start\t" + QByteArray::number(start.time) + '\t' + QUrl::toPercentEncoding(issueId) +
                     '\t' + QUrl::toPercentEncoding(start.newsletterPath) + '\n';
    // The lines of each file after the line that names it.
    QMultiHash<QString, const Mailing*> byFile;
    for (const Mailing& mailing : record.m_mailings)
        byFile.insert(mailing.file, &mailing);
    for (const QString& file : byFile.uniqueKeys())
    {
        compacted += "file\t" + QUrl::toPercentEncoding(file) + '\n';
        for (const Mailing* mailing : byFile.values(file))
            compacted += LineOf(*mailing);
    }
    errno = 0;
    if (!WriteFileReplacing(PathFor(issueId), compacted))
        return errno != 0 ? errno : EIO;
    return 0;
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

bool IsSendOver(const CNdbNewsletter& newsletter)
{
    if (!newsletter.UnfinishedSendJournal().isEmpty() || CNdbSendJournal::HoldsHandOver(newsletter.GetPath()))
        return false;
    // The record knows of sends from every copy of the issue, this one's log of its own only.
    const CNdbSendRecord record(newsletter.GetString(NewsletterId));
    const CNdbLog& log = newsletter.Log();
    if (log.GetEntries().empty() && !record.KnowsMailing())
        return true;
    for (const auto& user : newsletter.Users().GetUsers())
    {
        if (!user->IsEnabled() || user->IsBlocked())
            continue;
        const QString address = user->GetString(UserEmail);
        if (!address.isEmpty() && StandingOf(log, address, &record) != SendStanding::Settled)
            return false;
    }
    return true;
}
} // namespace ndb
