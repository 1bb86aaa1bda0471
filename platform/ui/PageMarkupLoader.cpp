#include "platform/ui/PageMarkupLoader.h"

#include "platform/ui/HtmlDocument.h"
#include "platform/ui/IEBrowser.h"

#include <QUrl>

namespace
{
constexpr UINT BrowserId = 1111;
constexpr UINT_PTR TimeOutTimerId = 1;
constexpr UINT_PTR ReadTimerId = 2;
constexpr UINT ReadTickMs = 20;
// Ticks that wait for a document the page held when it completed.
constexpr int ReadAttempts = 25;
const CRect LoaderRect(0, 0, 10, 10);
} // namespace

// The hidden pop-up that hosts the browser while a page is imported. A server's redirect comes
// before the page has loaded; a refresh written in the page comes only after: once the page is
// complete nothing moves it on, so no other address learns of the import and what is imported
// is the page asked for. The markup is read on a timer tick, after the browser has left its
// handler of the completed page: the engine's answers to the reading scripts come as posted
// events, which a wait begun inside the delivery of a posted event (a posted message) never sees.
// While the browser refuses a move that the page tried after it completed, it holds no document
// for a moment: the tick comes again until it does.
class CPageMarkupLoader::Window : public CWnd
{
public:
    // False while the page holds no document to read and this is not the last try.
    std::function<bool(bool lastTry)> onComplete;
    std::function<bool()> hasDocument;
    std::function<void()> onTimeOut;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case UM_BROWSER_BEFORE_NAVIGATE:
            return m_complete ? 1 : 0;
        case UM_BROWSER_DOCUMENT_COMPLETE:
            // A failed load completes without a document: its one tick hands over nothing.
            if (!m_complete)
            {
                m_readTicks = hasDocument() ? 0 : ReadAttempts - 1;
                SetTimer(ReadTimerId, ReadTickMs);
            }
            m_complete = true;
            return 0;
        case WM_TIMER:
            if (m_done || (wParam != ReadTimerId && wParam != TimeOutTimerId))
                break;
            // On a busy machine the time may run out between the completed page and its read:
            // the page is then read as the completed one it is.
            if (m_complete && !onComplete(wParam == TimeOutTimerId || ++m_readTicks >= ReadAttempts))
                return 0;
            if (!m_complete)
                onTimeOut();
            m_done = true;
            m_complete = true;
            KillTimer(ReadTimerId);
            KillTimer(TimeOutTimerId);
            return 0;
        default:
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    bool m_complete{false};
    bool m_done{false};
    int m_readTicks{0};
};

CPageMarkupLoader::CPageMarkupLoader() = default;

CPageMarkupLoader::~CPageMarkupLoader()
{
    m_browser.reset();
    m_window.reset();
}

bool CPageMarkupLoader::Start(const QString& url, int timeoutMs, qsizetype maxLength, Done done)
{
    m_browser.reset();
    m_window = std::make_unique<Window>();
    if (!m_window->CreateEx(0, QString(), QStringLiteral("Html Import"), WS_POPUP | WS_BORDER | WS_SYSMENU,
                            LoaderRect, nullptr, 0))
        return false;
    m_failure = {};
    m_incomplete = false;
    m_endedByTimeOut = false;
    m_pageAddress.clear();
    m_window->onComplete = [this, maxLength, done](bool lastTry)
    {
        // An error page of the server (404 and its text) is no page to take.
        if (const std::optional<CIEBrowser::LoadFailure>& failure = m_browser->GetLoadFailure())
        {
            m_failure.kind = failure->kind;
            m_failure.httpStatus = failure->httpStatus;
            m_failure.reason = failure->reason;
            done(std::nullopt);
            return true;
        }
        std::unique_ptr<CHtmlDocument> document;
        if (!m_browser->GetDHtmlDocument(document))
        {
            if (lastTry)
                done(std::nullopt);
            return lastTry;
        }
        done(ReadMarkup(*document, maxLength));
        return true;
    };
    m_window->onTimeOut = [this, maxLength, done]
    {
        m_endedByTimeOut = true;
        std::optional<QString> part = ReadLoadedPart(maxLength);
        m_failure.timedOut = !part.has_value();
        done(std::move(part));
    };
    m_window->hasDocument = [this]
    {
        std::unique_ptr<CHtmlDocument> document;
        return m_browser->GetDHtmlDocument(document);
    };
    m_browser = std::make_unique<CIEBrowser>();
    if (!m_browser->Create(QString(), 0, LoaderRect, m_window.get(), BrowserId) || !m_browser->Navigate(url))
        return false;
    m_window->SetTimer(TimeOutTimerId, UINT(timeoutMs));
    return true;
}

// Before the server's answer the engine holds the empty document it started with; once the answer
// comes, the document is the page's, however much of it has come. A document past "loading" has
// all its markup: only its pictures or sheets were still coming.
std::optional<QString> CPageMarkupLoader::ReadLoadedPart(qsizetype maxLength)
{
    std::unique_ptr<CHtmlDocument> document;
    QString address;
    QString state;
    if (!m_browser->GetLoadingDocument(document) || !document->GetUrl(address) ||
        !QUrl(address).scheme().startsWith(QLatin1String("http")) || !document->GetReadyState(state))
        return std::nullopt;
    // Read before the markup: a page that ends between the two reads is still told incomplete.
    std::optional<QString> markup = ReadMarkup(*document, maxLength);
    m_incomplete = markup && state == QLatin1String("loading");
    return markup;
}

std::optional<QString> CPageMarkupLoader::ReadMarkup(const CHtmlDocument& document, qsizetype maxLength)
{
    QString type;
    if (!document.GetContentType(type))
        return std::nullopt;
    if (type != QLatin1String("text/html") && type != QLatin1String("application/xhtml+xml"))
        return std::nullopt;
    QString markup;
    if (document.GetHtmlOuterHtml(markup, maxLength) || document.GetBodyInnerHtml(markup, maxLength))
    {
        // The element's markup has lost the page's document type: one that gives the mode the engine
        // read the page in goes in front, so that the page's style is matched as it was shown.
        QString mode;
        if (document.GetCompatMode(mode) && mode == QLatin1String("CSS1Compat"))
            markup.prepend(QLatin1String("<!DOCTYPE html>"));
    }
    else if (!document.GetSource(markup, maxLength))
        return std::nullopt;
    if (!document.GetUrl(m_pageAddress))
        return std::nullopt;
    return markup;
}
