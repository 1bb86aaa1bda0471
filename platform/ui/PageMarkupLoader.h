#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CHtmlDocument;
class CIEBrowser;
class CWnd;

// Loads a page in a hidden window, so that it is resolved as a browser would, while the program
// goes on answering, and hands the markup of its document to done on the UI thread, once. Nothing
// when the page did not finish loading within the time-out, failed, is no HTML document, or its
// markup is longer than the maximum. Destroying the loader gives the load up: done never runs.
class CPageMarkupLoader
{
public:
    using Done = std::function<void(std::optional<QString> markup)>;

    CPageMarkupLoader();
    ~CPageMarkupLoader();
    CPageMarkupLoader(const CPageMarkupLoader&) = delete;
    CPageMarkupLoader& operator=(const CPageMarkupLoader&) = delete;

    // False when the load could not begin; done does not run then.
    bool Start(const QString& url, int timeoutMs, qsizetype maxLength, Done done);

private:
    class Window;
    static std::optional<QString> ReadMarkup(const CHtmlDocument& document, qsizetype maxLength);

    std::unique_ptr<Window> m_window;
    std::unique_ptr<CIEBrowser> m_browser;
};
