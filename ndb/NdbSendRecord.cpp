#include "ndb/NdbSendRecord.h"

#include "ndb/NdbLog.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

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
    m_mailings.reserve(all.count('\n') / 2);
    QString file;
    // The piece after the last line end is a line the crash cut short.
    for (qsizetype begin = 0, end = all.indexOf('\n'); end >= 0;
         begin = end + 1, end = all.indexOf('\n', begin))
        TakeLine(all.sliced(begin, end - begin), file);
}

void CNdbSendRecord::TakeLine(QByteArrayView line, QString& file)
{
    if (line.startsWith("start\t"))
    {
        if (const std::optional<CNdbSendJournal::Start> start =
                CNdbSendJournal::ReadStart(line.toByteArray()))
            file = start->newsletterPath;
        return;
    }
    const qsizetype first = line.indexOf('\t');
    const qsizetype second = first < 0 ? -1 : line.indexOf('\t', first + 1);
    if (second < 0)
        return;
    const qsizetype third = line.indexOf('\t', second + 1);
    bool number = false;
    const int status = line.first(first).toInt(&number);
    if (!number || SendStatusWeight(status) <= 0)
        return;
    const QByteArrayView encoded = line.sliced(first + 1, second - first - 1);
    const QString address = encoded.contains('%')
                                ? QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toByteArray()))
                                : QString::fromUtf8(encoded);
    Mailing& mailing = m_mailings[address];
    // The answer about a handed-over message replaces the doubt, whatever it is.
    const bool answer = mailing.answerDue && status != NdbSendUnknown;
    mailing.answerDue = status == NdbSendUnknown;
    if (!answer && SendStatusWeight(status) < SendStatusWeight(mailing.status))
        return;
    mailing.status = status;
    mailing.when = line.sliced(second + 1, (third < 0 ? line.size() : third) - second - 1).toLongLong();
    mailing.file = file;
}

const CNdbSendRecord::Mailing* CNdbSendRecord::Find(const QString& address) const
{
    const auto found = m_mailings.constFind(address);
    return found == m_mailings.cend() ? nullptr : &found.value();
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

void CNdbSendRecord::PrepareFolder()
{
    const QString folder = Folder();
    if (!QDir().mkpath(folder))
        return;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-KeptDays);
    for (const QFileInfo& record :
         QDir(folder).entryInfoList({QStringLiteral("*.record")}, QDir::Files | QDir::NoSymLinks))
        if (record.lastModified() < oldest)
            QFile::remove(record.absoluteFilePath());
}

SendStanding StandingOf(const CNdbLog& log, const QString& address, const CNdbSendRecord* record)
{
    const CNdbLogEntry* entry = log.FindEntry(address);
    const int logged = entry ? entry->GetInt(LogEntryStatus) : 0;
    if (SendStatusWeight(logged) == 3)
        return SendStanding::Settled;
    const CNdbSendRecord::Mailing* mailing = record ? record->Find(address) : nullptr;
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
    const CNdbLog& log = newsletter.Log();
    if (log.GetEntries().empty())
        return true;
    for (const auto& user : newsletter.Users().GetUsers())
    {
        if (!user->IsEnabled() || user->IsBlocked())
            continue;
        const QString address = user->GetString(UserEmail);
        if (!address.isEmpty() && StandingOf(log, address, nullptr) != SendStanding::Settled)
            return false;
    }
    return true;
}
} // namespace ndb
