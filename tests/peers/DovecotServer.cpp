/*
 * Sets up and runs a Dovecot POP3 server for tests inside a temporary folder. The constructor
 * first writes the folder tree, the password file and one Maildir file per message. When run as
 * root, it then hands the mailbox and home to the account RunAs picks. Last, it writes a
 * configuration for each port tried and starts Dovecot in the foreground, until the server's
 * greeting carries the folder's name. MailboxMessages, Log and EndedVisits only read files in that
 * folder; the destructor stops the process.
 */
#include "peers/DovecotServer.h"

#include "support/FreeLoopbackPort.h"
#include "support/WaitForServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace
{
// Passed to WaitForServer as the wait for each port tried.
constexpr std::chrono::seconds StartWait{15};

// True only when the file opened and every byte went out; a short write counts as failure.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An empty array stands for a file that could not be opened, such as a log not yet written.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Dovecot refuses to run mail processes as root; as root the mailbox belongs to its own
// account, otherwise everything runs as the test's user.
struct Account
{
    QString name;
    uid_t uid;
    gid_t gid;
};

// As root, this is the dovecot account when it exists; otherwise it falls back to the effective
// user's entry. When no entry is found at all, the name stays empty and the effective uid and gid
// are used.
Account RunAs()
{
    const passwd* entry = getpwnam(geteuid() == 0 ? "dovecot" : "");
    if (geteuid() != 0 || !entry)
        entry = getpwuid(geteuid());
    return entry ? Account{QString::fromLocal8Bit(entry->pw_name), entry->pw_uid, entry->pw_gid}
                 : Account{QString(), geteuid(), getegid()};
}

// Only root can give files away, so for other users nothing changes. The folder itself is changed
// first, then each entry below it, hidden ones included. The first chown that fails ends the walk
// and leaves the rest as they were.
void HandOver(const QString& folder, const Account& account)
{
    if (geteuid() != 0)
        return;
    if (chown(QFile::encodeName(folder).constData(), account.uid, account.gid) != 0)
        return;
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
    {
        const QByteArray path = QFile::encodeName(entries.next());
        if (chown(path.constData(), account.uid, account.gid) != 0)
            return;
    }
}

// The server's configuration: everything in the root folder, POP3 alone on the port, and the
// greeting given.
QString Configuration(const QString& root, const Account& account, int port, const QString& greeting)
{
    // As root, logins run under dovenull; otherwise they run under the same account as the mail
    // processes.
    const QString loginUser = geteuid() == 0 ? QStringLiteral("dovenull") : account.name;
    // A single arg call fills %1 to %8 at once, so a path or greeting holding a % sign is not
    // substituted again. The account's uid fills both first_valid_uid and the userdb, so the
    // mailbox owner always passes that check.
    return QStringLiteral(R"(base_dir = %1/run
state_dir = %1/state
log_path = %1/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
auth_failure_delay = 0
# No growing pause after failed logins from the tests.
login_trusted_networks = 127.0.0.0/8
login_greeting = %8
default_internal_user = %2
default_login_user = %3
first_valid_uid = %4
mail_location = maildir:%1/Maildir
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = %5
  }
}
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u %1/passwd
}
userdb {
  driver = static
  args = uid=%6 gid=%7 home=%1/home
}
)")
        .arg(root, account.name, loginUser, QString::number(account.uid), QString::number(port),
             QString::number(account.uid), QString::number(account.gid), greeting);
}
} // namespace

DovecotServer::DovecotServer(const QString& user, const QString& password, const QList<QByteArray>& messages)
{
    // If any setup file fails, m_port stays 0 and IsRunning reports false.
    if (!WriteSetup(user, password, messages))
        return;
    const Account account = RunAs();
    const QString root = m_folder.path();
    // The server's own accounts must reach the configuration and the mailbox.
    QFile::setPermissions(root, QFile::permissions(root) | QFile::ReadGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::ExeOther);
    // These are owned by the uid and gid that the configuration's userdb names.
    HandOver(root + QStringLiteral("/Maildir"), account);
    HandOver(root + QStringLiteral("/home"), account);
    // The server greets with the name of its folder, which no other server uses: another greeting
    // comes from a server that took the port first.
    const QString name = QFileInfo(root).fileName();
    const QString configPath = root + QStringLiteral("/dovecot.conf");
    // Each port tried gets its configuration written over the last one, and a failed try stops
    // whatever it started before the next.
    m_port = StartOnFreeLoopbackPort(
        [&](int port)
        {
            if (WriteFile(configPath, Configuration(root, account, port, name).toUtf8()) &&
                m_process.Start(QStringLiteral("/usr/sbin/dovecot"),
                                {QStringLiteral("-F"), QStringLiteral("-c"), configPath}) &&
                WaitForServer([&] { return PeerProcess::Greeting(port).contains(name.toLatin1()); },
                              [&] { return m_process.HasEnded(); }, StartWait))
                return true;
            m_process.Stop();
            return false;
        });
}

DovecotServer::~DovecotServer()
{
    m_process.Stop();
}

bool DovecotServer::WriteSetup(const QString& user, const QString& password,
                               const QList<QByteArray>& messages)
{
    const QDir root(m_folder.path());
    // mkpath also creates Maildir itself; new, cur and tmp are the three folders a Maildir needs.
    for (const char* folder : {"run", "state", "home", "Maildir/new", "Maildir/cur", "Maildir/tmp"})
    {
        if (!root.mkpath(QString::fromLatin1(folder)))
            return false;
    }
    // One line of user:password, read by the passwd-file passdb with the PLAIN scheme, so the
    // password is stored as given.
    if (!WriteFile(root.filePath(QStringLiteral("passwd")),
                   QStringLiteral("%1:%2\n").arg(user, password).toUtf8()))
        return false;
    for (int i = 0; i < messages.size(); ++i)
    {
        // Files in cur with the ":2," suffix are already-seen messages with no flags. Adding i
        // keeps each name unique and, while the digits keep one length, in message order: message
        // 2 becomes 1700000002.M2P1 and so on.
        const QString name =
            QStringLiteral("Maildir/cur/%1.M%2P1.kelvora-test:2,").arg(1700000000 + i).arg(i);
        if (!WriteFile(root.filePath(name), messages[i]))
            return false;
    }
    return true;
}

QList<QByteArray> DovecotServer::MailboxMessages() const
{
    QList<QByteArray> contents;
    // Messages delivered into new come first, then those in cur sorted by name, which for the
    // written ones is their given order.
    for (const char* folder : {"Maildir/new", "Maildir/cur"})
    {
        const QDir dir(m_folder.filePath(QString::fromLatin1(folder)));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            contents.append(ReadFile(dir.filePath(name)));
    }
    return contents;
}

QByteArray DovecotServer::Log() const
{
    return ReadFile(m_folder.filePath(QStringLiteral("dovecot.log")));
}

DovecotServer::Visits DovecotServer::EndedVisits() const
{
    // Each visit ends with a line that counts what it did: "... retr=2/1234, del=0/3, ...".
    static const QRegularExpression counts(QStringLiteral("\\bretr=(\\d+)/"));
    Visits visits;
    // Each match is one ended visit, and its captured number is added: "retr=2/1234" counts one
    // visit and adds 2 to retrieved.
    for (QRegularExpressionMatchIterator it = counts.globalMatch(QString::fromUtf8(Log())); it.hasNext();)
    {
        ++visits.ended;
        visits.retrieved += it.next().captured(1).toInt();
    }
    return visits;
}
