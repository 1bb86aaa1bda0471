#pragma once

#include "ndb/NdbImageResource.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

namespace ndb
{
// What the fetcher made of one address: the bytes of the answer, or why there are none.
struct OutsideAnswer
{
    enum class Refusal
    {
        None,
        // No complete answer: no connection, a time-out, an answer beyond the bounds, a stop.
        NoAnswer,
        // The server's certificate is not one the machine trusts.
        Untrusted,
        // An answer other than 200, in status.
        ErrorStatus,
        // An answer whose bytes are no picture of a known format (a page, a font, an SVG drawing).
        NotAPicture,
        // An address, or a redirect's target in target, that is not http or https.
        OtherScheme,
        // An address, or a redirect's target in target, on the program's own server.
        OwnServer,
    };

    Refusal refusal{Refusal::None};
    int status{0};
    QString target;
    QByteArray bytes;
    QString contentType;
    // Of a picture only.
    PictureFormat format;
};

// The one fetcher of outside pictures, for the web-page import, the paste and the send: what a
// page, a pasted fragment or a layout names is fetched over http or https alone, never from disk.
// Redirects are followed here, a bounded number of them, and each target is checked as the
// address was. The program's own local server is reached, with its key, only for the program's
// own pages; for anything else it is refused by every name and address of this machine, also
// where a name leads there only once it is resolved. All fetches of one fetcher share one byte
// budget and one deadline, and a stop ends the fetch that runs at once. Fetches may run side by
// side on several threads; an answer that would take the budget below nothing is dropped.
class COutsidePictureFetcher
{
public:
    static constexpr int MaxRedirects = 10;

    COutsidePictureFetcher(qint64 maxBytes, int maxMilliseconds, std::function<bool()> stopped = {});

    // What a page of the program's own server names may come from that server.
    void SetOwnPage(bool ownPage) { m_ownPage = ownPage; }

    // A picture: bytes that ReadPictureFormat reads, whatever the server called them.
    OutsideAnswer FetchPicture(const QUrl& address);
    // The bytes of any 200 answer (a page's style sheet) under the same rules.
    OutsideAnswer FetchBytes(const QUrl& address);

    bool HasExpired() const { return m_deadline.hasExpired(); }

private:
    bool Stopped() const { return m_deadline.hasExpired() || (m_stopped && m_stopped()); }
    bool MayReach(const QUrl& address) const;

    std::atomic<qint64> m_bytesLeft;
    QDeadlineTimer m_deadline;
    std::function<bool()> m_stopped;
    bool m_ownPage{false};
};
} // namespace ndb
