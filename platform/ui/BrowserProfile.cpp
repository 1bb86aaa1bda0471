#include "platform/ui/BrowserProfile.h"

#include "platform/net/LocalServer.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace
{
// A page the program made: one of its local server, or a text it handed the engine itself.
bool IsProgramPage(const QUrl& page)
{
    const QString scheme = page.scheme().toLower();
    return page.isEmpty() || scheme == QLatin1String("data") || scheme == QLatin1String("about") ||
           LocalServer::IsOwnServer(page);
}

bool IsNetworkAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ws") || scheme == QLatin1String("wss") || scheme == QLatin1String("ftp");
}

// Sees every request of the profile's pages before it leaves. Requests to the program's own
// server get the run's key when a page of the program asks, or when the program itself opens a
// page; a page from elsewhere shown in the program does not get it, so the server refuses it.
// A page of the program fetches nothing from elsewhere but pictures and fonts: a layout may name
// its pictures by web address, and an imported page's fonts stay where the page took them from;
// nothing else of a layout may reach out (frames, styles, media, pings, prefetches).
class CRequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const bool topLevel = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        // A new top-level page is asked for by the page that leads there; empty when the program
        // navigates.
        const QUrl asking = topLevel ? info.initiator() : info.firstPartyUrl();
        if (LocalServer::IsOwnServer(url))
        {
            if (IsProgramPage(asking))
                info.setHttpHeader(LocalServer::KeyHeader(), LocalServer::Key());
            return;
        }
        const bool passive = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage ||
                             info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeFontResource;
        if (!topLevel && IsProgramPage(info.firstPartyUrl()) && IsNetworkAddress(url) && !passive)
            info.block(true);
    }
};

std::shared_ptr<QWebEngineProfile> NewProfile()
{
    auto profile = std::make_shared<QWebEngineProfile>();
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setUrlRequestInterceptor(new CRequestGuard(profile.get()));
    QWebEngineSettings* settings = profile->settings();
    // The page's own scripts are off: what a page shows came from a layout, an import or a
    // server, and is data. The program's editing library runs in a script world of its own,
    // which this setting does not reach; the few pages the program writes with scripts of its
    // own turn them on for their control (CIEBrowser::SetPageScripts).
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    return profile;
}
} // namespace

std::shared_ptr<QWebEngineProfile> SharedBrowserProfile()
{
    // Browser controls live on the UI thread only.
    static std::weak_ptr<QWebEngineProfile> shared;
    std::shared_ptr<QWebEngineProfile> profile = shared.lock();
    if (!profile)
    {
        profile = NewProfile();
        shared = profile;
    }
    return profile;
}
