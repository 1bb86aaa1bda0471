#pragma once

#include "platform/ui/PageLoadFailure.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CHtmlDocument;
class CIEBrowser;
class CWnd;

// Loads a page in a hidden window, so that it is resolved as a browser would, while the program
// goes on answering, and hands the markup of its document to done on the UI thread, once. A page
// still loading at the time-out gives what has come of it. Nothing when no page came within the
// time-out, the load failed, it is no HTML document, or its markup is longer than the maximum.
// Destroying the loader gives the load up: done never runs.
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

    // Why done was handed nothing: the server's error status or the engine's reason, or no
    // answer within the time-out; all empty for an answer that is no HTML document.
    struct Failure
    {
        PageLoadFailureKind kind{PageLoadFailureKind::None};
        int httpStatus{0};
        QString reason;
        bool timedOut{false};
    };
    const Failure& GetFailure() const { return m_failure; }
    // Whether the markup done was handed is what had come of a page still arriving when the
    // time-out ended the load.
    bool IsIncomplete() const { return m_incomplete; }
    // Whether the time-out ended the load: the browser then tells no status of the page, whole
    // or not.
    bool EndedByTimeOut() const { return m_endedByTimeOut; }
    // The address of the document whose markup done was handed: where the browser ended after
    // the server's redirects, against which the page's own references resolve.
    const QString& GetPageAddress() const { return m_pageAddress; }

private:
    class Window;
    std::optional<QString> ReadMarkup(const CHtmlDocument& document, qsizetype maxLength);

    std::optional<QString> ReadLoadedPart(qsizetype maxLength);

    std::unique_ptr<Window> m_window;
    std::unique_ptr<CIEBrowser> m_browser;
    Failure m_failure;
    bool m_incomplete{false};
    bool m_endedByTimeOut{false};
    QString m_pageAddress;
};
