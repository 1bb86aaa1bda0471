/*
 * Implements the FTP jobs, each of which opens its own connection through Connect. Every upload
 * goes through StoreReplacing: the data is written under a random name in the target's folder and
 * then renamed onto the target. Servers that refuse that rename fall back to ReplaceInSteps.
 * CreateRemotePath moves the connection into a folder and creates the levels that are missing.
 * UploadFile and CreateRemoteFolders rely on that before they store anything. ListRemoteTree walks
 * folders breadth first on a single connection. Serialize reads and writes the three persisted
 * values in the same order in both directions.
 */
#include "services/FileSync.h"

#include "base/AnsiCodePage.h"
#include "base/ArchiveValues.h"
#include "platform/net/FtpConnection.h"
#include "platform/net/InternetSession.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <deque>
#include <memory>

namespace
{
// One value serves both the connect timeout and the transfer timeout.
constexpr int FtpTimeout = 40000;

std::unique_ptr<CFtpConnection> Connect(const QString& server, int port, const QString& user,
                                        const QString& password, FtpFailure* failure = nullptr)
{
    CInternetSession session(QStringLiteral("QOR/1.0"));
    session.SetConnectTimeout(FtpTimeout);
    session.SetTransferTimeout(FtpTimeout);
    return session.GetFtpConnection(server, user, password, port, true, failure);
}

// A name beside the target that keeps its extension, so that the web server treats a partial
// or an old file as it treats the finished one and never shows a script's text.
QString NameBeside(const QString& name, const QString& kind)
{
    // For "index.php" and kind "part" this gives, for example, ".kvpart-0a3f19c2-index.php": eight
    // zero-padded hex digits of chance, with the target's name, and so its extension, at the end.
    return QStringLiteral(".kv%1-%2-")
               .arg(kind)
               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
           name;
}

// For servers that refuse to rename onto an existing file: the old file steps aside and is
// removed only once the new one is in place; when the new one cannot be moved in, the old one
// goes back, so the site never loses its page.
bool ReplaceInSteps(CFtpConnection& connection, const QString& temporary, const QString& name)
{
    const QString old = NameBeside(name, QStringLiteral("old"));
    // When this rename fails nothing has changed, and the caller still owns the temporary file.
    if (!connection.Rename(name, old))
        return false;
    if (connection.Rename(temporary, name))
    {
        connection.Remove(old);
        return true;
    }
    // If this restore fails too, the old file stays under its side name.
    connection.Rename(old, name);
    return false;
}

// Failure, when given, keeps why the file did not arrive: the tidying up that follows changes
// the connection's last failure.
bool StoreReplacing(CFtpConnection& connection, const QString& name, QIODevice& source,
                    FtpFailure* failure = nullptr)
{
    const QString temporary = NameBeside(name, QStringLiteral("part"));
    if (!connection.WriteFile(temporary, source))
    {
        if (failure)
            *failure = connection.GetLastFailure();
        // The partly written temporary file is removed so that no debris is left on the site.
        connection.Remove(temporary);
        return false;
    }
    // Most servers let a rename replace the existing file in one step.
    if (connection.Rename(temporary, name))
        return true;
    // The failure is kept now because the fallback's own calls overwrite the connection's last
    // failure.
    if (failure)
        *failure = connection.GetLastFailure();
    if (ReplaceInSteps(connection, temporary, name))
        return true;
    connection.Remove(temporary);
    return false;
}
} // namespace

void CFileSync::Serialize(CPSArchive& archive)
{
    // Reading and writing must keep the same order, or the values shift into the wrong fields.
    if (archive.IsReading())
    {
        ArchiveReadString(archive, m_text);
        ArchiveReadInt(archive, m_number);
        ArchiveReadTime(archive, m_time);
    }
    else
    {
        ArchiveWriteString(archive, m_text);
        ArchiveWriteInt(archive, m_number);
        ArchiveWriteTime(archive, m_time);
    }
}

bool CFileSync::TestConnection(const QString& server, int port, const QString& user, const QString& password)
{
    // The connection closes again as soon as the temporary pointer is destroyed.
    return Connect(server, port, user, password) != nullptr;
}

bool CFileSync::UploadBuffer(const QString& server, int port, const QString& user, const QString& password,
                             const QString& folder, const QString& name, const QByteArray& bytes,
                             FtpFailure* failure)
{
    const std::unique_ptr<CFtpConnection> connection = Connect(server, port, user, password, failure);
    if (!connection)
        return false;
    if (!folder.isEmpty() && !connection->SetCurrentDirectory(folder))
    {
        if (failure)
            *failure = connection->GetLastFailure();
        return false;
    }
    QBuffer source;
    source.setData(bytes);
    // The buffer is opened for reading so that WriteFile can read it from the start.
    source.open(QIODevice::ReadOnly);
    return StoreReplacing(*connection, name, source, failure);
}

bool CFileSync::UploadText(const QString& server, int port, const QString& user, const QString& password,
                           const QString& folder, const QString& name, const QString& text, int codePage)
{
    QByteArray bytes;
    // An empty text gives count 0, no bytes and true, so an empty file is uploaded.
    if (!EncodeText(bytes, text, int(text.size()), codePage))
        return false;
    return UploadBuffer(server, port, user, password, folder, name, bytes);
}

bool CFileSync::EncodeText(QByteArray& bytes, const QString& text, int count, int codePage)
{
    if (count <= 0)
    {
        bytes.clear();
        return true;
    }
    const QString part = text.left(count);
    QByteArray encoded;
    // Any code page other than 0, 1252 and 65001 leaves the encoding empty and fails below, as
    // does text that encodes to nothing.
    if (codePage == 0 || codePage == 1252)
        encoded = AnsiCodePage::FromText(part);
    else if (codePage == 65001)
        encoded = part.toUtf8();
    if (encoded.isEmpty())
        return false;
    bytes = encoded;
    return true;
}

bool CFileSync::DeleteRemoteFile(const QString& server, int port, const QString& user,
                                 const QString& password, const QString& folder, const QString& name)
{
    const std::unique_ptr<CFtpConnection> connection = Connect(server, port, user, password);
    if (!connection || (!folder.isEmpty() && !connection->SetCurrentDirectory(folder)))
        return false;
    return connection->Remove(name);
}

bool CFileSync::CreateRemoteDirectory(const QString& server, int port, const QString& user,
                                      const QString& password, const QString& path)
{
    // An empty path fails without connecting.
    if (path.isEmpty())
        return false;
    const std::unique_ptr<CFtpConnection> connection = Connect(server, port, user, password);
    return connection && connection->CreateDirectory(path);
}

bool CFileSync::CreateRemoteFolders(const QString& server, int port, const QString& user,
                                    const QString& password, const QString& folder)
{
    const std::unique_ptr<CFtpConnection> connection = Connect(server, port, user, password);
    return connection && CreateRemotePath(*connection, folder);
}

bool CFileSync::CreateRemotePath(CFtpConnection& connection, const QString& folder)
{
    QString path = folder;
    // For example, "\web\img\" becomes "/web/img/" and then "/web/img"; a lone "/" is kept.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.size() >= 2 && path.endsWith(QLatin1Char('/')))
        path.chop(1);

    // An absolute path: enter its longest existing leading part, then make the rest.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('/')))
    {
        // For "/web/img/new", a failed change into that folder cuts it to "/web/img". If that
        // works, only "new" is left to create. When no level exists, the path stays absolute and
        // the loop below starts at the root.
        for (QString leading = path;;)
        {
            if (connection.SetCurrentDirectory(leading))
            {
                // If the whole path exists, this leaves an empty path, which splits into one empty
                // part and succeeds without moving.
                path = path.mid(leading.size() + 1);
                break;
            }
            const qsizetype cut = leading.lastIndexOf(QLatin1Char('/'));
            if (cut <= 0)
                break;
            leading.truncate(cut);
        }
    }

    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i)
    {
        const QString& part = parts.at(i);
        if (part.isEmpty())
        {
            // A leading empty part marks an absolute path, so the connection goes to the root
            // first. Empty parts from doubled slashes are skipped.
            if (i == 0 && parts.size() > 1 && !connection.SetCurrentDirectory(QStringLiteral("/")))
                return false;
            continue;
        }
        // A level is created only when it cannot be entered, and it is then entered so that the
        // next level goes inside it.
        if (!connection.SetCurrentDirectory(part) &&
            (!connection.CreateDirectory(part) || !connection.SetCurrentDirectory(part)))
            return false;
    }
    return true;
}

bool CFileSync::UploadFile(const QString& server, int port, const QString& user, const QString& password,
                           const QString& localPath, const QString& folder, const QString& name)
{
    // Each attempt reopens the local file and the connection, so a retry sends the whole file
    // again from its first byte.
    for (int attempt = 0; attempt < UploadAttempts; ++attempt)
    {
        QFile local(localPath);
        if (!local.open(QIODevice::ReadOnly))
            return false;
        const std::unique_ptr<CFtpConnection> connection = Connect(server, port, user, password);
        if (connection && CreateRemotePath(*connection, folder) && StoreReplacing(*connection, name, local))
            return true;
    }
    return false;
}

bool CFileSync::ListRemoteTree(const QString& server, int port, const QString& user, const QString& password,
                               const QString& startFolder, QStringList& folders, int maxDepth)
{
    const std::unique_ptr<CFtpConnection> connection = Connect(server, port, user, password);
    if (!connection)
        return false;
    const QString login = connection->GetCurrentDirectory();
    QString start = login;
    // This avoids a doubled slash: login "/home/u/" with start "/www" gives "/home/u/www".
    start += (login.endsWith(QLatin1Char('/')) && startFolder.startsWith(QLatin1Char('/')))
                 ? startFolder.mid(1)
                 : startFolder;
    struct Pending
    {
        QString folder;
        int depth;
    };
    // The start folder counts as depth 1. With maxDepth 1 only its direct subfolders are appended,
    // and with maxDepth 0 or less they are still appended but never listed.
    std::deque<Pending> queue{{start, 1}};
    bool anyEntry = false;
    while (!queue.empty())
    {
        const Pending pending = queue.front();
        queue.pop_front();
        QList<FtpDirectoryEntry> entries;
        if (!connection->SetCurrentDirectory(pending.folder) || !connection->ListCurrentDirectory(entries))
            continue;
        // Files count as entries too, so a tree without subfolders still answers true.
        anyEntry = anyEntry || !entries.isEmpty();
        for (const FtpDirectoryEntry& entry : std::as_const(entries))
        {
            if (!entry.directory)
                continue;
            const bool separator = !pending.folder.isEmpty() && !pending.folder.endsWith(QLatin1Char('/'));
            const QString path = pending.folder + (separator ? QStringLiteral("/") : QString()) + entry.name;
            folders.append(path);
            if (pending.depth < maxDepth)
                queue.push_back({path, pending.depth + 1});
        }
    }
    return anyEntry;
}
