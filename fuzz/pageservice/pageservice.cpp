// Sends the input as the bytes of one connection to the program's page service, which answers
// from a fixed document: a newsletter with pages, resources and an effect, and a web store.
// No index-page link may lead off this server. The service answers only requests with the run's
// key: the bytes "@key@" of an input stand for it, as the program's browsers send it.

#include "fuzz/GuiFuzzerInitialize.h"
#include "gre/GreLayerImage.h"
#include "gre/GrePipeline.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "platform/net/LocalServer.h"
#include "webserver/HttpExchange.h"
#include "webserver/KVHttpService.h"
#include "webserver/MemoryChannel.h"
#include "webserver/PageServiceContext.h"
#include "webserver/RenderedImageCache.h"

#include <QBuffer>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <shared_mutex>

namespace
{
// The port the seed requests name in their Host header.
constexpr int ServerPort = 8080;

// Encodes a filled picture of the given size as PNG bytes in memory, so the fixture's image
// resources hold real pictures without touching any file.
QByteArray PngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(0xFF3366CC);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The path is the name the layout's HTML uses for the resource, as img/logo.png and
// files/readme.txt below show.
std::unique_ptr<ndb::CNdbResource> MakeResource(const QString& path, const QString& mimeType,
                                                const QByteArray& bytes)
{
    auto resource = std::make_unique<ndb::CNdbResource>();
    resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(path));
    resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(mimeType));
    resource->SetPayload(bytes);
    return resource;
}

std::unique_ptr<ndb::CNdbNewsletter> MakeNewsletter()
{
    // The title holds characters HTML must escape, and the layout holds a non-ASCII euro sign.
    auto newsletter = std::make_unique<ndb::CNdbNewsletter>(QStringLiteral("Spring <News> & more"));
    newsletter->SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(QStringLiteral("spring.kvnl")));
    newsletter->Layout().SetField(
        ndb::LayoutHtml,
        ndb::CNdbFieldValue(QStringLiteral("<html><head><title>Spring</title></head><body><h1>Spring</h1>"
                                           "<p>Fresh \u20AC offers</p><img src=\"img/logo.png\" />"
                                           "<a href=\"files/readme.txt\">read</a></body></html>")));
    // The first two resources are the ones the layout's img and a elements name; the third is
    // named by no link, and its path alone starts with a slash.
    newsletter->Layout().AddResource(
        MakeResource(QStringLiteral("img/logo.png"), QStringLiteral("image/png"), PngBytes(20, 15)));
    newsletter->Layout().AddResource(
        MakeResource(QStringLiteral("files/readme.txt"), QStringLiteral("text/plain"), "Read me first.\n"));
    newsletter->Layout().AddResource(
        MakeResource(QStringLiteral("/host/x.png"), QStringLiteral("image/png"), PngBytes(4, 3)));
    // The effect draws the requested image into a small frame.
    auto pipeline = std::make_unique<gre::CGrePipeline>();
    // Well under MaxRenderSide, so Render takes scale min(1, 4096 / 24) = 1 and draws at this
    // size.
    pipeline->SetSize(QSize(24, 18));
    auto layer = std::make_unique<gre::CGreLayerImage>();
    // The layer draws the render's source image, since ResolveImage returns the context's source
    // when this is set, so no project image id is needed.
    layer->SetUseSource(true);
    pipeline->GetRootGroup().AddLayer(std::move(layer));
    // The project files the pipeline under this id; GetRenderedImage receives a pipeline id and
    // passes it to the image cache.
    newsletter->Project().SetPipeline(QStringLiteral("0123456789abcdef0123456789abcdef"),
                                      std::move(pipeline));
    return newsletter;
}

class CFixtureContext : public IPageServiceContext
{
public:
    // Each entry is kept under its name with its MIME type; FindInWebStore looks entries up by
    // that name.
    CFixtureContext() : m_newsletter(MakeNewsletter())
    {
        m_webStore.Store(QStringLiteral("report.htm"), "<p>Report</p>",
                         QStringLiteral("text/html; charset=utf-8"));
        m_webStore.Store(QStringLiteral("data/chart.xml"), "<chart/>", QStringLiteral("text/xml"));
    }

    // Readers take a shared lock on m_mutex; no code here takes it exclusively.
    std::shared_lock<std::shared_mutex> ReadDocument() const override { return std::shared_lock(m_mutex); }
    ndb::CNdbBase* GetCurrentDocument() const override { return m_newsletter.get(); }
    ndb::CNdbNewsletter* GetCurrentNewsletter() const override { return m_newsletter.get(); }
    std::shared_ptr<const WebStoreEntry> FindInWebStore(const QString& name) const override
    {
        return m_webStore.Find(name);
    }
    std::shared_ptr<const ndb::CNdbResource> GetRenderedImage(const QString& resourcePath,
                                                              const QString& pipelineId) override
    {
        // The cache receives this context back; what it renders stays in it until
        // ForgetRenderedImages.
        return m_images.GetRenderedImage(*this, resourcePath, pipelineId);
    }
    // The same port the service is attached with below and that the seed requests name in Host.
    int GetServerPort() const override { return ServerPort; }
    const QString& GetUnsubscribeText() const override { return m_unsubscribeText; }
    // The fixed document never changes.
    quint64 GetDocumentRevision() const override { return 0; }
    // The page cache lives with the static context across inputs; unlike the rendered images it is
    // never cleared.
    CNewsletterPageCache& GetNewsletterPageCache() override { return m_pages; }

    // Every input starts from the same state.
    void ForgetRenderedImages() { m_images.Clear(); }

private:
    // Mutable so that the const ReadDocument can lock it.
    mutable std::shared_mutex m_mutex;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    CWebStore m_webStore;
    CNewsletterPageCache m_pages;
    CRenderedImageCache m_images;
    // GetUnsubscribeText returns it by reference, so it must live as long as the context.
    QString m_unsubscribeText = QStringLiteral("You have now been removed from this Mailing List.");
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once per process and shared by every input, so the newsletter and its PNG encoding are
    // made only on the first call.
    static CFixtureContext context;
    // Cleared first so that pictures rendered for an earlier input do not change what this one
    // sees.
    context.ForgetRenderedImages();
    QByteArray output;
    // A fresh service per input, so no connection state carries over from one input to the next.
    CKVHttpService service(&context);
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Every occurrence of the placeholder becomes the run's key, so inputs can pass the key check
    // without knowing the key.
    input.replace("@key@", LocalServer::Key());
    // The channel reads from input and writes replies into output; the peer address is all zeros
    // and the local port is ServerPort.
    service.AttachConnection(std::make_unique<CMemoryChannel>(input, &output), sockaddr_in{}, ServerPort);
    // output is inspected only after this call returns.
    RunHttpExchange(service);
    // A protocol-relative href leaves this server; the trap makes the fuzzer report it as a crash.
    if (output.contains("href=\"//"))
        __builtin_trap();
    return 0;
}
