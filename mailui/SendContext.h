#pragma once

#include <QString>

#include <mutex>
#include <shared_mutex>

namespace ndb
{
class CNdbNewsletter;
}

// What a send reads of the application: the open newsletter, the port of the local web server
// that renders its pages and images, the default unsubscribe text of its pages, and the
// document's lock, held for writing while the newsletter's records change (the local server's
// threads and the send's own read them).
class ISendContext
{
public:
    virtual ~ISendContext() = default;

    // Null when the open document is not a newsletter.
    virtual ndb::CNdbNewsletter* GetCurrentNewsletter() const = 0;
    virtual int GetServerPort() const = 0;
    virtual const QString& GetUnsubscribeText() const = 0;
    virtual std::unique_lock<std::shared_mutex> WriteDocument() = 0;
    // Held by a thread of the send while it reads the newsletter's records.
    virtual std::shared_lock<std::shared_mutex> ReadDocument() const = 0;
};
