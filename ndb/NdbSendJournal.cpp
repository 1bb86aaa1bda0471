#include "ndb/NdbSendJournal.h"

#include "base/FileHelpers.h"
#include "ndb/NdbLog.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbSendLines.h"
#include "ndb/NdbSendRecord.h"
#include "platform/core/FileKind.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndb
{
namespace
{
// A final status waits this long at most for a hand-over's sync to share before it is synced alone.
constexpr auto LineSyncDelay = std::chrono::milliseconds(200);

std::atomic<CNdbSendJournal::DataSync> s_dataSync{::fdatasync};

// A journal is two lines of some 50 bytes per recipient and send; anything far larger is not one
// of ours.
constexpr qint64 MaxJournalBytes = qint64(512) * 1024 * 1024;

// A worker still waiting when its send window closed may report a deferral after the window
// logged the copy as unknown; taken over, it would have the next send mail the recipient again
// unasked: a line never lowers the weight of what the log holds.
constexpr auto WeightOf = SendStatusWeight;

int LoggedStatus(const CNdbLog& log, const QString& address)
{
    const CNdbLogEntry* entry = log.FindEntry(address);
    return entry ? entry->GetInt(LogEntryStatus) : 0;
}

// The time of the last attempt the log counted at the address; invalid when none.
QDateTime LatestAttempt(const CNdbLog& log, const QString& address)
{
    const CNdbLogEntry* entry = log.FindEntry(address);
    CNdbFieldValue latest;
    if (!entry ||
        (!entry->GetField(LogEntryLatestAttempt, latest) && !entry->GetField(LogEntryFirstAttempt, latest)))
        return {};
    return latest.GetTime();
}
// Cuts the file back to the end of its last whole line.
bool DropCutLine(int handle)
{
    struct stat info
    {
    };
    if (::fstat(handle, &info) != 0)
        return false;
    off_t end = info.st_size;
    QByteArray tail(4096, Qt::Uninitialized);
    while (end > 0)
    {
        const off_t start = std::max<off_t>(0, end - off_t(tail.size()));
        const ssize_t read = ::pread(handle, tail.data(), size_t(end - start), start);
        if (read != end - start)
            return false;
        const qsizetype lineEnd = tail.left(read).lastIndexOf('\n');
        if (lineEnd >= 0)
        {
            end = start + lineEnd + 1;
            break;
        }
        end = start;
    }
    return end == info.st_size || ::ftruncate(handle, end) == 0;
}
} // namespace

CNdbSendJournal::CNdbSendJournal(const QString& newsletterPath, const QString& issueId)
    : m_newsletterPath(newsletterPath), m_issueId(issueId)
{
    if (newsletterPath.isEmpty())
        return;
    m_targets.push_back({PathFor(newsletterPath)});
    if (!issueId.isEmpty())
        m_targets.push_back({CNdbSendRecord::PathFor(issueId)});
}

CNdbSendJournal::~CNdbSendJournal()
{
    Close();
}

// A send is told apart from the issue's other sends by its start: two sends of one run never
// share a millisecond, however quickly one follows the other.
qint64 CNdbSendJournal::NewStart()
{
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = last.load();
    qint64 start = 0;
    do
        start = std::max(now, previous + 1);
    while (!last.compare_exchange_weak(previous, start));
    return start;
}

bool CNdbSendJournal::Open()
{
    const std::lock_guard lock(m_mutex);
    return OpenLocked();
}

bool CNdbSendJournal::OpenLocked()
{
    if (m_closing)
        return false;
    if (m_open || m_failure != 0)
        return m_failure == 0;
    if (m_targets.empty())
    {
        m_failure = ENOENT;
        return false;
    }
    if (m_targets.size() > 1)
        if (const int refused = CNdbSendRecord::PrepareFolder(m_issueId))
        {
            m_failure = refused;
            m_failedPath = m_targets.back().path;
            return false;
        }
    const qint64 started = NewStart();
    const QByteArray startLine = SendLines::Start(started, m_issueId, m_newsletterPath);
    for (Target& target : m_targets)
        if (!OpenTarget(target, startLine))
        {
            m_failure = errno != 0 ? errno : EIO;
            m_failedPath = target.path;
            for (Target& opened : m_targets)
                if (opened.handle >= 0)
                {
                    ::close(opened.handle);
                    opened.handle = -1;
                }
            return false;
        }
    m_open = true;
    m_started = started;
    m_syncing = true;
    m_syncer = std::thread(&CNdbSendJournal::SyncLines, this);
    return true;
}

bool CNdbSendJournal::OpenTarget(Target& target, const QByteArray& startLine)
{
    // A journal that is a link or another account's file is not written to.
    const int handle = OpenOwnFile(target.path, O_RDWR | O_APPEND, 0600);
    if (handle < 0)
        return false;
    // A line an earlier end cut short goes, as a reader skips it, so that the next line does not
    // run into it and make it whole. Written and synced, the start line shows that the disk takes
    // the file: a full disk or quota refuses it here, before anyone is mailed.
    if (!DropCutLine(handle) || !WriteAll(handle, startLine) || s_dataSync.load()(handle) != 0)
    {
        const int error = errno;
        ::close(handle);
        errno = error;
        return false;
    }
    // A new file's name is on disk only once its folder is.
    const QByteArray folder = QFile::encodeName(QFileInfo(target.path).absolutePath());
    if (const int folderHandle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folderHandle >= 0)
    {
        ::fsync(folderHandle);
        ::close(folderHandle);
    }
    target.handle = handle;
    return true;
}

QDateTime CNdbSendJournal::Started() const
{
    const std::lock_guard lock(m_mutex);
    return m_started != 0 ? QDateTime::fromMSecsSinceEpoch(m_started) : QDateTime();
}

QString CNdbSendJournal::Path() const
{
    const std::lock_guard lock(m_mutex);
    if (!m_failedPath.isEmpty())
        return m_failedPath;
    return m_targets.empty() ? QString() : m_targets.front().path;
}

int CNdbSendJournal::Failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

quint64 CNdbSendJournal::Write(const QByteArray& line)
{
    if (!OpenLocked())
        return 0;
    // One write of a whole line in append mode: an end of the program leaves at most the last
    // line cut short. After a failed write nothing more is written, not even after a cut line.
    for (const Target& target : m_targets)
        if (!WriteAll(target.handle, line))
        {
            m_failure = errno != 0 ? errno : EIO;
            m_failedPath = target.path;
            m_changed.notify_all();
            return 0;
        }
    return ++m_written;
}

bool CNdbSendJournal::HandOver(const QString& address)
{
    const QByteArray line = SendLines::Status(NdbSendUnknown, address, QDateTime::currentMSecsSinceEpoch());
    std::unique_lock lock(m_mutex);
    const quint64 written = Write(line);
    if (written == 0)
        return false;
    m_wanted = std::max(m_wanted, written);
    m_changed.notify_all();
    return WaitForDisk(written, lock);
}

bool CNdbSendJournal::Append(int status, const QString& address, const Reason& reason, bool attempt)
{
    const QByteArray line =
        SendLines::Status(status, address, QDateTime::currentMSecsSinceEpoch(), reason, attempt);
    const std::lock_guard lock(m_mutex);
    if (Write(line) == 0)
        return false;
    if (!m_syncBy)
        m_syncBy = std::chrono::steady_clock::now() + LineSyncDelay;
    m_changed.notify_all();
    return true;
}

bool CNdbSendJournal::Sync()
{
    std::unique_lock lock(m_mutex);
    if (!m_open)
        return m_failure == 0;
    m_wanted = std::max(m_wanted, m_written);
    m_changed.notify_all();
    return WaitForDisk(m_written, lock);
}

bool CNdbSendJournal::WaitForDisk(quint64 line, std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [&] { return m_onDisk >= line || m_failure != 0 || !m_syncing; });
    return m_onDisk >= line;
}

void CNdbSendJournal::SyncLines()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        const bool due =
            m_wanted > m_onDisk || m_closing || (m_syncBy && std::chrono::steady_clock::now() >= *m_syncBy);
        if (m_written > m_onDisk && m_failure == 0 && due)
        {
            // Every line written up to here goes with this sync, whoever asked for it.
            const quint64 target = m_written;
            m_syncBy.reset();
            lock.unlock();
            QString failed;
            int error = 0;
            // The journal and the record in turn, in one pass: synced at once from two threads,
            // the two files took several times as long on one disk.
            for (const Target& file : m_targets)
                if (s_dataSync.load()(file.handle) != 0)
                {
                    error = errno;
                    failed = file.path;
                    break;
                }
            lock.lock();
            if (failed.isEmpty())
                m_onDisk = target;
            else if (m_failure == 0)
            {
                m_failure = error != 0 ? error : EIO;
                m_failedPath = failed;
            }
            m_changed.notify_all();
            continue;
        }
        if (m_written <= m_onDisk)
            m_syncBy.reset();
        if (m_closing || m_failure != 0)
        {
            m_syncing = false;
            m_changed.notify_all();
            return;
        }
        if (m_syncBy)
            m_changed.wait_until(lock, *m_syncBy);
        else
            m_changed.wait(lock);
    }
}

void CNdbSendJournal::Close()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_open)
            return;
        m_closing = true;
        m_changed.notify_all();
    }
    m_syncer.join();
    const std::lock_guard lock(m_mutex);
    for (Target& target : m_targets)
    {
        ::close(target.handle);
        target.handle = -1;
    }
    m_open = false;
    m_changed.notify_all();
}

QString CNdbSendJournal::PathFor(const QString& newsletterPath)
{
    return newsletterPath + QStringLiteral(".journal");
}

std::optional<CNdbSendJournal::Lines> CNdbSendJournal::ReadLines(const QString& newsletterPath, bool* refused)
{
    if (refused)
        *refused = false;
    if (newsletterPath.isEmpty())
        return std::nullopt;
    return ReadLinesOf(PathFor(newsletterPath), MaxJournalBytes, refused);
}

std::optional<CNdbSendJournal::Lines> CNdbSendJournal::ReadLinesOf(const QString& path, qint64 maxBytes,
                                                                   bool* refused)
{
    Lines read;
    std::optional<QByteArray> bytes = ReadBytesOf(path, maxBytes, &read.written, refused);
    if (!bytes)
        return std::nullopt;
    read.lines = bytes->split('\n');
    // The piece after the last line end is empty, or a line the crash cut short.
    read.lines.removeLast();
    return read;
}

std::optional<QByteArray> CNdbSendJournal::ReadBytesOf(const QString& path, qint64 maxBytes,
                                                       QDateTime* written, bool* refused,
                                                       const std::atomic<bool>* stop)
{
    if (refused)
        *refused = false;
    // Opened as the lock is: never through a link, a FIFO does not block, only our own file.
    FileKind kind = FileKind::Missing;
    const int handle = OpenOwnRegularFile(path, O_RDONLY, &kind);
    if (handle < 0)
    {
        if (refused)
            *refused = kind != FileKind::Missing && kind != FileKind::Unreadable;
        return std::nullopt;
    }
    struct stat info
    {
    };
    if (::fstat(handle, &info) != 0)
    {
        ::close(handle);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(handle);
        return std::nullopt;
    }
    if (info.st_size > maxBytes)
        return std::nullopt;
    if (written)
        *written = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                                  info.st_mtim.tv_nsec / 1000000);
    if (!stop)
        return file.readAll();
    // What is appended after the look at its size is a later line: the reader's cut line.
    constexpr qint64 Piece = qint64(4) << 20;
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype read = 0;
    while (read < bytes.size())
    {
        if (stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const qint64 piece = file.read(bytes.data() + read, std::min<qint64>(Piece, bytes.size() - read));
        if (piece <= 0)
            break;
        read += qsizetype(piece);
    }
    bytes.truncate(read);
    return bytes;
}

bool CNdbSendJournal::HoldsHandOver(const QString& newsletterPath)
{
    const QByteArray handOver = QByteArray::number(NdbSendUnknown) + '\t';
    const std::optional<Lines> read = ReadLines(newsletterPath, nullptr);
    return read && std::ranges::any_of(read->lines,
                                       [&](const QByteArray& line) { return line.startsWith(handOver); });
}

std::optional<CNdbSendJournal::Start> CNdbSendJournal::ReadStart(const QByteArray& line)
{
    if (!line.startsWith("start\t"))
        return std::nullopt;
    const QList<QByteArray> fields = line.split('\t');
    Start start;
    bool timed = false;
    start.time = fields.at(1).toLongLong(&timed);
    if (!timed)
        return std::nullopt;
    if (fields.size() > 3)
    {
        start.issueId = QUrl::fromPercentEncoding(fields.at(2));
        start.newsletterPath = QUrl::fromPercentEncoding(fields.at(3));
    }
    return start;
}

std::vector<RecipientWord> CNdbSendJournal::Replay(const CNdbLog& log, const QString& newsletterPath,
                                                   bool* refused, const Filter& filter, Reading* reading)
{
    bool refusedHere = false;
    const std::optional<Lines> read = ReadLines(newsletterPath, &refusedHere);
    if (refused)
        *refused = refusedHere;
    if (reading)
        *reading = {refusedHere, read.has_value(), {}};
    if (!read)
        return {};
    // Lines without a time, from before the journal kept one, took place before its last change.
    const QDateTime& written = read->written;
    const QList<QByteArray>& lines = read->lines;
    const std::optional<QSet<QString>> addresses =
        filter.addresses && !lines.isEmpty() ? std::optional(filter.addresses()) : std::nullopt;
    std::vector<RecipientWord> words;
    // The status of each address as the words so far leave it, over what the log holds.
    QHash<QString, int> statusNow;
    // The last attempt of each address as the log had it before: one at a line's time or later,
    // to the second the log keeps, means that the log holds the line already (its send window
    // wrote it, or the journal was taken in before).
    QHash<QString, QDateTime> countedBefore;
    // Addresses whose last line is a hand-over line: their next line is the server's answer.
    QSet<QString> handedOver;
    // Lines of another issue (a journal left beside a file that started a new one) stay out.
    bool ownIssue = true;
    for (const QByteArray& line : lines)
    {
        if (const std::optional<Start> start = ReadStart(line))
        {
            ownIssue =
                filter.issueId.isEmpty() || start->issueId.isEmpty() || start->issueId == filter.issueId;
            if (reading && ownIssue)
                reading->starts << start->time;
            continue;
        }
        if (!ownIssue)
            continue;
        const QList<QByteArray> fields = line.split('\t');
        bool number = false;
        const int status = fields.front().toInt(&number);
        const QString address = fields.size() > 1 ? QUrl::fromPercentEncoding(fields.at(1)) : QString();
        if (!number || address.isEmpty() || WeightOf(status) <= 0 ||
            (addresses && !addresses->contains(address)))
            continue;
        // The answer replaces what the hand-over said whatever it is: a refused message did not
        // arrive.
        const bool answer = handedOver.remove(address) && status != NdbSendUnknown;
        if (status == NdbSendUnknown)
            handedOver.insert(address);
        const auto now = statusNow.constFind(address);
        const int logged = now != statusNow.cend() ? *now : LoggedStatus(log, address);
        if (!answer && WeightOf(status) < WeightOf(logged))
            continue;
        bool timed = false;
        const qint64 time = fields.size() > 2 ? fields.at(2).toLongLong(&timed) : 0;
        const QDateTime when = timed ? QDateTime::fromMSecsSinceEpoch(time) : written;
        if (!countedBefore.contains(address))
            countedBefore.insert(address, LatestAttempt(log, address));
        const QDateTime counted = countedBefore.value(address);
        const bool held = counted.isValid() && counted >= when.addMSecs(-when.time().msec());
        const bool attempt = fields.size() <= 4 || fields.at(4) != "0";
        statusNow.insert(address, status);
        words.push_back({.address = address,
                         .status = status,
                         .reason = fields.size() > 3 ? QUrl::fromPercentEncoding(fields.at(3)) : QString(),
                         .fromSend = true,
                         .attempt = attempt && !held,
                         .when = when});
    }
    return words;
}

void CNdbSendJournal::SetDataSyncForTesting(DataSync sync)
{
    s_dataSync = sync ? sync : ::fdatasync;
}

void CNdbSendJournal::Remove(const QString& newsletterPath)
{
    if (!newsletterPath.isEmpty())
        QFile::remove(PathFor(newsletterPath));
}
} // namespace ndb
