#pragma once

#include "ndb/NdbBase.h"
#include "ndb/NdbNewsletter.h"
#include "platform/net/LocalServer.h"
#include "webserver/KVHttpService.h"
#include "webserver/PageServiceContext.h"
#include "webserver/RenderedImageCache.h"
#include "webserver/WebServerBase.h"
#include "webserver/WebServerThreads.h"
#include "webserver/WebStore.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

// The local server's page service bound to a context, as the program runs it.
class CPageServiceServer : public CWebServerBase
{
public:
    explicit CPageServiceServer(IPageServiceContext* context) : m_context(context) {}
    // The connection threads create services through this object until they are joined.
    ~CPageServiceServer() override { Stop(); }

    std::unique_ptr<CHttpServiceBase> CreateService() override
    {
        return std::make_unique<CKVHttpService>(m_context);
    }

private:
    IPageServiceContext* m_context;
};

// The program's context as a folder below the application reaches it: the open document and its
// lock, the web store, the rendered effect images and the local server that serves them. The
// interfaces a folder reads the program through are its parameters; the members of the same name
// implement them all.
template <class... Interfaces> class CContextStandIn : public IPageServiceContext, public Interfaces...
{
public:
    CContextStandIn() = default;
    CContextStandIn(const CContextStandIn&) = delete;
    CContextStandIn& operator=(const CContextStandIn&) = delete;

    // Starts the local server on a free port of 127.0.0.1 and records its port; 0 when it did not
    // start.
    int StartServer()
    {
        const int port = StartWebServer(m_server);
        const auto lock = WriteDocument();
        m_port = port;
        return port;
    }

    // Replaces the open document; the images rendered from the old one go with it.
    void SetCurrentDocument(std::unique_ptr<ndb::CNdbBase> document)
    {
        {
            const auto lock = WriteDocument();
            m_document.swap(document);
            m_renderedImages.Clear();
        }
        document.reset();
    }

    ndb::CNdbBase* GetCurrentDocument() const { return m_document.get(); }
    ndb::CNdbNewsletter* GetCurrentNewsletter() const
    {
        if (!m_document || m_document->GetKind() != ndb::NdbKindNewsletter)
            return nullptr;
        return static_cast<ndb::CNdbNewsletter*>(m_document.get());
    }

    std::shared_lock<std::shared_mutex> ReadDocument() const { return std::shared_lock(m_documentMutex); }
    std::unique_lock<std::shared_mutex> WriteDocument()
    {
        std::unique_lock lock(m_documentMutex);
        ++m_revision;
        return lock;
    }
    quint64 GetDocumentRevision() const { return m_revision; }
    CNewsletterPageCache& GetNewsletterPageCache() { return m_pageCache; }

    int GetServerPort() const { return m_port; }
    const QString& GetUnsubscribeText() const { return m_unsubscribeText; }
    // An empty path gives the address without its final "/".
    QString MakeServerUrl(const QString& path) const
    {
        const bool joined = path.isEmpty() || path.startsWith(u'/');
        QString base = LocalServer::BaseUrl(m_port);
        if (joined)
            base.chop(1);
        return base + path;
    }

    void StoreInWebStore(const QString& name, const QByteArray& bytes, const QString& contentType)
    {
        m_webStore.Store(name, bytes, contentType);
    }
    void PutPageInWebStore(const QString& name, const QString& page)
    {
        StoreInWebStore(name, page.toUtf8(), QStringLiteral("text/html; charset=utf-8"));
    }
    std::shared_ptr<const WebStoreEntry> FindInWebStore(const QString& name) const
    {
        return m_webStore.Find(name);
    }
    void ClearWebStore() { m_webStore.Clear(); }

    std::shared_ptr<const ndb::CNdbResource> GetRenderedImage(const QString& resourcePath,
                                                              const QString& pipelineId)
    {
        return m_renderedImages.GetRenderedImage(*this, resourcePath, pipelineId);
    }
    int GetRenderedImageCount() const { return m_renderedImages.Count(); }

private:
    mutable std::shared_mutex m_documentMutex;
    std::unique_ptr<ndb::CNdbBase> m_document;
    std::atomic<quint64> m_revision{0};
    std::atomic<int> m_port{0};
    QString m_unsubscribeText;
    CNewsletterPageCache m_pageCache;
    CWebStore m_webStore;
    CRenderedImageCache m_renderedImages;
    // Last, so that its threads stop before what they read goes.
    CPageServiceServer m_server{this};
};
