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
    const std::optional<CNdbSendJournal::Lines> read = CNdbSendJournal::ReadLinesOf(path, MaxBytes, nullptr);
    if (!read)
        return;
    QString file;
    QSet<QString> handedOver;
    for (const QByteArray& line : read->lines)
    {
        if (const std::optional<CNdbSendJournal::Start> start = CNdbSendJournal::ReadStart(line))
        {
            file = start->newsletterPath;
            continue;
        }
        const QList<QByteArray> fields = line.split('\t');
        bool number = false;
        const int status = fields.front().toInt(&number);
        if (!number || fields.size() < 3 || SendStatusWeight(status) <= 0)
            continue;
        const QString address = QUrl::fromPercentEncoding(fields.at(1));
        Mailing& mailing = m_mailings[address];
        // The answer about a handed-over message replaces the doubt, whatever it is.
        const bool answer = handedOver.remove(address) && status != NdbSendUnknown;
        if (status == NdbSendUnknown)
            handedOver.insert(address);
        if (!answer && SendStatusWeight(status) < SendStatusWeight(mailing.status))
            continue;
        mailing = {status, QDateTime::fromMSecsSinceEpoch(fields.at(2).toLongLong()), file};
    }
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
