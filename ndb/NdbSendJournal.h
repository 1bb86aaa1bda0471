#pragma once

#include "base/Reason.h"

#include <QString>

#include <mutex>

namespace ndb
{
class CNdbLog;

// The final statuses of a running send, written beside the newsletter file as they happen, so a
// crash between a delivery and the next save of the document loses nothing: opening the
// newsletter takes the journal into its send log, and so does a save before it writes the file,
// after which the journal is redundant.
// One line per status: the status number, a tab, the address percent-encoded, a tab, the
// time of the attempt in milliseconds since the epoch and, when there is one, a tab and the
// reason of a failure or deferral in its stored form, percent-encoded.
class CNdbSendJournal
{
public:
    // The journal of the newsletter file at that path; an empty path journals nothing.
    explicit CNdbSendJournal(const QString& newsletterPath);
    CNdbSendJournal(const CNdbSendJournal&) = delete;
    CNdbSendJournal& operator=(const CNdbSendJournal&) = delete;

    // Appends one line and hands it to the system before returning. Safe from any thread.
    bool Append(int status, const QString& address, const Reason& reason = {});

    static QString PathFor(const QString& newsletterPath);
    // Sets the statuses of the journal beside the newsletter file into the log, in the order they
    // were written, each counted as an attempt at its time unless the log counted one at that
    // time or later (it holds the line already, so taking a journal in twice counts nothing
    // twice); lines that cannot be read are skipped. A line never lowers the status the log holds: a deferral
    // does not replace an unknown outcome, and neither replaces a delivery or a refusal. The number of
    // statuses set. A journal that is a link, not a regular file or a file of another account is not read
    // (anyone who can write the folder could have planted it to mark recipients as sent): refused
    // then tells so, and nothing is set.
    static int ApplyTo(CNdbLog& log, const QString& newsletterPath, bool* refused = nullptr);
    static void Remove(const QString& newsletterPath);

private:
    QString m_path;
    std::mutex m_mutex;
};
} // namespace ndb
