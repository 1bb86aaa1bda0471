#include "platform/ui/BrowserProfile.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace
{
std::shared_ptr<QWebEngineProfile> NewProfile()
{
    auto profile = std::make_shared<QWebEngineProfile>();
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = profile->settings();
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
