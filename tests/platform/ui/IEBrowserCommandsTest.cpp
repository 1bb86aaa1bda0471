#include "platform/ui/HtmlDocument.h"
#include "platform/ui/IEBrowser.h"
#include "platform/ui/WinConstants.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/ModalScript.h"
#include "support/PngPicture.h"
#include "support/WindowWait.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <source_location>
#include <utility>
#include <vector>

namespace
{
constexpr UINT BrowserId = 1234;

// A shown window around the browser that records what the browser tells it and answers with the
// replies a test sets.
class CBrowserHost : public CWnd
{
public:
    QStringList beforeNavigate;
    QStringList completed;
    // For each completed document: whether the engine was still loading when it was reported.
    QList<bool> loadingWhenCompleted;
    std::vector<WPARAM> senderIds;
    int contextMenus = 0;
    std::unique_ptr<CHtmlEventObj> contextEvent;
    std::function<LRESULT(const QString&)> navigateReply = [](const QString&) { return LRESULT(0); };
    LRESULT contextMenuReply = 0;
    CIEBrowser browser;

    CBrowserHost()
    {
        Create(QString(), QString(), WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 320), nullptr, 0);
        browser.Create(QString(), 0, CRect(0, 0, 420, 320), this, BrowserId);
        EXPECT_TRUE(WaitForExposed(GetSafeHwnd()));
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case UM_BROWSER_BEFORE_NAVIGATE:
        {
            senderIds.push_back(wParam);
            const QString url = *reinterpret_cast<const QString*>(lParam);
            beforeNavigate.append(url);
            return navigateReply(url);
        }
        case UM_BROWSER_DOCUMENT_COMPLETE:
            senderIds.push_back(wParam);
            completed.append(*reinterpret_cast<const QString*>(lParam));
            loadingWhenCompleted.append(Page()->action(QWebEnginePage::Stop)->isEnabled());
            return 0;
        case UM_BROWSER_CONTEXT_MENU:
            senderIds.push_back(wParam);
            ++contextMenus;
            contextEvent = browser.GetEvent();
            return contextMenuReply;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }

    // Waits in a blocking loop: the engine's work of a load goes one item per turn of the loop,
    // and a wait that sleeps between its turns took a second and a half for a page on disk.
    bool NavigateAndWait(const QString& url, std::source_location where = std::source_location::current())
    {
        const qsizetype before = completed.size();
        return browser.Navigate(url) &&
               WaitInEventLoop([&] { return completed.size() > before; }, CaseBound::UntilBound, where);
    }

    QString BodyText()
    {
        std::unique_ptr<CHtmlDocument> document;
        QString body;
        if (browser.GetDHtmlDocument(document))
            document->GetBodyInnerHtml(body, 1 << 20);
        return body;
    }

    // The widget of the engine that takes the page's mouse and keys.
    QWidget* PageWidget() { return browser.GetSafeHwnd()->focusProxy(); }
    QWebEnginePage* Page() { return qobject_cast<QWebEngineView*>(browser.GetSafeHwnd())->page(); }
};

class Pages
{
public:
    Pages()
    {
        Write("a.htm", "<html><body><p>Page A</p><a id='b' href='b.htm'>to B</a></body></html>");
        Write("b.htm", "<html><body><p>Page B</p></body></html>");
        Write("framed.htm", "<html><body><p>Framed</p><iframe src='b.htm'></iframe></body></html>");
        Write("text.htm", "<html><body style='margin:0'><p style='font-size:40px;margin:0'>Copy me</p>"
                          "<p>and print me</p></body></html>");
    }
    QString Url(const QString& name) const { return QUrl::fromLocalFile(m_dir.filePath(name)).toString(); }

private:
    void Write(const QString& name, const QByteArray& text)
    {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QTemporaryDir m_dir;
};

// A web server on 127.0.0.1 that serves fixed answers, sends paths on to others, counts the
// requests of each path, and holds the answers of a path until the case lets them go.
class ServedPages
{
public:
    explicit ServedPages(std::map<QString, QByteArray> answers) : m_answers(std::move(answers))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection,
                         [this]
                         {
                             while (QTcpSocket* socket = m_server.nextPendingConnection())
                                 QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                                  [this, socket] { Read(socket); });
                         });
    }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int Requests(const QString& path) const { return m_requests.count(path) ? m_requests.at(path) : 0; }
    // Answers the path with a redirect to the other path on this server.
    void Redirect(const QString& from, const QString& to) { m_redirects[from] = to; }
    void Hold(const QString& path) { m_held[path]; }
    // Answers the held requests of the path, and those that come later at once.
    void Release(const QString& path)
    {
        for (QTcpSocket* socket : m_held[path])
            Answer(socket, path);
        m_held.erase(path);
    }

private:
    void Read(QTcpSocket* socket)
    {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        m_pending.erase(socket);
        ++m_requests[path];
        if (m_held.count(path))
            m_held[path].push_back(socket);
        else
            Answer(socket, path);
    }
    void Answer(QTcpSocket* socket, const QString& path)
    {
        if (m_redirects.count(path))
        {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + Url(m_redirects.at(path)).toLatin1() +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const bool known = m_answers.count(path) > 0;
        const QByteArray body = known ? m_answers.at(path) : QByteArray("none");
        const QByteArray type = path.endsWith(QLatin1String(".png")) ? "image/png" : "text/html";
        const QByteArray status = known ? "200 OK" : "404 Not Found";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QString, QByteArray> m_answers;
    std::map<QString, QString> m_redirects;
    std::map<QTcpSocket*, QByteArray> m_pending;
    std::map<QString, int> m_requests;
    std::map<QString, std::vector<QTcpSocket*>> m_held;
};

// Asks the browser for an address once, at once or ahead of the events that already wait in the
// queue, as a request that came in just before them; records what the page showed at each end the
// engine reported after that.
class AskOnce : public QObject
{
public:
    AskOnce(CBrowserHost& host, QString address) : m_host(host), m_address(std::move(address))
    {
        QObject::connect(host.Page(), &QWebEnginePage::loadFinished, this,
                         [this]
                         {
                             if (m_asked)
                                 endsAfterAsking.append(m_host.Page()->url());
                         });
    }
    void Now()
    {
        if (!std::exchange(m_asked, true))
            EXPECT_TRUE(m_host.browser.Navigate(m_address));
    }
    void AheadOfTheQueue()
    {
        if (!std::exchange(m_asked, true))
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
    }
    bool Asked() const { return m_asked; }

    QList<QUrl> endsAfterAsking;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        EXPECT_TRUE(m_host.browser.Navigate(m_address));
        return true;
    }

private:
    CBrowserHost& m_host;
    QString m_address;
    bool m_asked{false};
};

// Runs the action, which opens a modal window, and hands the window of that type to the check
// while it is up; the check must close it.
template <class Window>
bool WhileModalIsUp(const std::function<void()>& action, const std::function<void(Window*)>& check)
{
    bool seen = false;
    ModalScript script;
    script
        .Then([](QWidget* modal) { return qobject_cast<Window*>(modal) != nullptr; },
              [&](QWidget* modal)
              {
                  seen = true;
                  check(qobject_cast<Window*>(modal));
              })
        .Start();
    action();
    return seen;
}
} // namespace

TEST(IEBrowserCommands, TheParentDecidesOnEachTopLevelNavigation)
{
    Pages pages;
    CBrowserHost host;
    host.navigateReply = [](const QString& url)
    {
        if (url.endsWith("b.htm"))
            return LRESULT(1); // cancels
        if (url.endsWith("framed.htm"))
            return LRESULT(2); // any other reply lets it load
        return LRESULT(0);
    };
    ASSERT_TRUE(host.NavigateAndWait(pages.Url("a.htm")));
    EXPECT_EQ(host.beforeNavigate, QStringList{pages.Url("a.htm")});

    // Going to B is asked about and refused: A stays.
    host.beforeNavigate.clear();
    QSignalSpy loads(qobject_cast<QWebEngineView*>(host.browser.GetSafeHwnd())->page(),
                     &QWebEnginePage::loadFinished);
    ASSERT_TRUE(host.browser.Navigate(pages.Url("b.htm")));
    // The engine ends the refused load; its messages would have come before.
    ASSERT_TRUE(WaitFor([&] { return !loads.isEmpty(); }));
    EXPECT_FALSE(loads.first().first().toBool());
    EXPECT_EQ(host.beforeNavigate, QStringList{pages.Url("b.htm")});
    EXPECT_FALSE(host.completed.contains(pages.Url("b.htm")));
    EXPECT_TRUE(host.BodyText().contains("Page A"));

    // The page's frame loads B without asking; only the top-level document is reported.
    host.beforeNavigate.clear();
    ASSERT_TRUE(host.NavigateAndWait(pages.Url("framed.htm")));
    EXPECT_EQ(host.beforeNavigate, QStringList{pages.Url("framed.htm")});
    EXPECT_EQ(host.completed.last(), pages.Url("framed.htm"));
    for (WPARAM id : host.senderIds)
        EXPECT_EQ(id, BrowserId);
}

TEST(IEBrowserCommands, ContextMenuReplyDecidesWhetherTheEnginesMenuShows)
{
    Pages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.NavigateAndWait(pages.Url("text.htm")));
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    EXPECT_EQ(host.browser.GetEvent(), nullptr) << "no event outside a message";

    const QPoint click(60, 20);
    host.contextMenuReply = 0;
    QTest::mouseClick(host.PageWidget(), Qt::RightButton, Qt::NoModifier, click);
    ASSERT_TRUE(WaitFor([&] { return host.contextMenus == 1; }));
    ASSERT_NE(host.contextEvent, nullptr);
    const QPoint screen = host.browser.GetSafeHwnd()->mapToGlobal(click);
    EXPECT_EQ(QPoint(host.contextEvent->GetScreenX(), host.contextEvent->GetScreenY()), screen);
    EXPECT_EQ(QPoint(host.contextEvent->GetClientX(), host.contextEvent->GetClientY()), click);
    // The menu would come up in the same step as the question, right after the reply.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a reply of 0 suppresses the menu";

    host.contextMenuReply = 1;
    QTest::mouseClick(host.PageWidget(), Qt::RightButton, Qt::NoModifier, click);
    ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    QApplication::activePopupWidget()->close();
    EXPECT_EQ(host.contextMenus, 2);
}

TEST(IEBrowserCommands, CopyIsEnabledWithASelectionAndCopiesIt)
{
    Pages pages;
    CBrowserHost host;
    EXPECT_EQ(host.browser.QueryStatus(IDM_COPY), 0u) << "no document yet";
    EXPECT_EQ(host.browser.ExecCommand(IDM_COPY, OLECMDEXECOPT_DODEFAULT), E_FAIL);
    ASSERT_TRUE(host.NavigateAndWait(pages.Url("text.htm")));
    EXPECT_EQ(host.browser.QueryStatus(IDM_COPY), OLECMDF_SUPPORTED) << "nothing selected";
    EXPECT_EQ(host.browser.QueryStatus(9999), 0u) << "a command this control does not know";
    EXPECT_EQ(host.browser.ExecCommand(9999, OLECMDEXECOPT_DODEFAULT), E_NOTIMPL);

    // Ctrl+A in the page selects all its text.
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    host.PageWidget()->setFocus();
    QTest::keyClick(host.PageWidget(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(
        WaitFor([&] { return host.browser.QueryStatus(IDM_COPY) == (OLECMDF_SUPPORTED | OLECMDF_ENABLED); }));
    QApplication::clipboard()->clear();
    EXPECT_EQ(host.browser.ExecCommand(IDM_COPY, OLECMDEXECOPT_DODEFAULT), S_OK);
    EXPECT_TRUE(WaitFor([] { return QApplication::clipboard()->text().startsWith("Copy me"); }))
        << QApplication::clipboard()->text().toStdString();
}

TEST(IEBrowserCommands, BackAndForwardFollowTheHistory)
{
    Pages pages;
    CBrowserHost host;
    EXPECT_FALSE(host.browser.GoBack());
    ASSERT_TRUE(host.NavigateAndWait(pages.Url("a.htm")));
    EXPECT_FALSE(host.browser.CanGoBack());
    ASSERT_TRUE(host.NavigateAndWait(pages.Url("b.htm")));
    EXPECT_TRUE(host.browser.CanGoBack());
    EXPECT_FALSE(host.browser.CanGoForward());
    EXPECT_FALSE(host.browser.GoForward());

    const qsizetype loads = host.completed.size();
    EXPECT_TRUE(host.browser.GoBack());
    ASSERT_TRUE(WaitInEventLoop([&] { return host.completed.size() > loads; }));
    EXPECT_EQ(host.completed.last(), pages.Url("a.htm"));
    EXPECT_TRUE(host.browser.CanGoForward());
    EXPECT_TRUE(host.browser.GoForward());
    ASSERT_TRUE(WaitInEventLoop([&] { return host.completed.size() > loads + 1; }));
    EXPECT_EQ(host.completed.last(), pages.Url("b.htm"));
}

// An address asked for in the turn after the engine ended the page's load, while its report of
// that end still waits in the queue: that report comes after the address was asked for, and is
// not the address's end. Another page has a load of its own; the engine shows a part of the page
// without one. Either is reported once, when it is there, is fetched and asked of the parent once,
// stands once in the history, and Back leaves it. In the second form the server holds the page's
// picture, so that the page ends when the picture comes.
TEST(IEBrowserCommands, AnAddressAskedForAsThePageEndsIsReportedFetchedAndStandsOnce)
{
    struct Row
    {
        const char* name;
        QString asked;      // path and part of the address asked for as the page ends
        QString servedFrom; // the path whose document it shows
        QString text;       // on that document
        bool backLoads;     // Back goes to another document, whose load is reported
        // The paths the parent is asked about, up to a page asked for after Back: the engine asks
        // about another document only.
        QStringList askedOfParent;
    };
    const Row rows[] = {
        {"part of the page", "/a.htm#b", "/a.htm", "Page A", false, {"/a.htm", "/c.htm"}},
        {"other page", "/b.htm", "/b.htm", "Page B", true, {"/a.htm", "/b.htm", "/a.htm", "/c.htm"}},
    };
    for (const bool heldPicture : {false, true})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + (heldPicture ? ", picture held" : ""));
            ServedPages server({{"/a.htm", "<html><body><p>Page A</p><img src='/picture.png'>"
                                           "<p id='b'>Part B</p></body></html>"},
                                {"/b.htm", "<html><body><p>Page B</p></body></html>"},
                                {"/c.htm", "<html><body><p>Page C</p></body></html>"},
                                {"/picture.png", PngBytes(8, 8, Qt::red)}});
            if (heldPicture)
                server.Hold("/picture.png");
            CBrowserHost host;
            QWebEnginePage* page = host.Page();
            const QUrl whole(server.Url("/a.htm"));
            const QString asked = server.Url(row.asked);
            AskOnce ask(host, asked);
            // The engine's Stop command goes grey in the turn that ends the load, and the report
            // of the end is queued in that turn.
            QObject::connect(page->action(QWebEnginePage::Stop), &QAction::enabledChanged, &ask,
                             [&](bool loading)
                             {
                                 if (!loading && page->url() == whole)
                                     ask.AheadOfTheQueue();
                             });

            ASSERT_TRUE(host.browser.Navigate(whole.toString()));
            if (heldPicture)
            {
                ASSERT_TRUE(Eventually([&] { return server.Requests("/picture.png") == 1; },
                                       "the page's request of its picture"));
                EXPECT_FALSE(ask.Asked()) << "the page ended without its picture";
                server.Release("/picture.png");
            }
            ASSERT_TRUE(
                Eventually([&] { return !host.completed.isEmpty(); }, "the report of the address asked for"));
            const QString textWhenReported = host.BodyText();
            ASSERT_FALSE(ask.endsAfterAsking.isEmpty()) << "the address was not asked for as the page ended";
            ASSERT_EQ(ask.endsAfterAsking.first(), whole)
                << "the page's end is reported after the address was asked for";
            EXPECT_EQ(host.completed.first(), asked);
            EXPECT_FALSE(host.loadingWhenCompleted.first()) << "reported while the engine still loaded";
            EXPECT_TRUE(textWhenReported.contains(row.text)) << textWhenReported.toStdString();
            EXPECT_EQ(page->url(), QUrl(asked));
            EXPECT_EQ(page->history()->count(), 2);

            ASSERT_TRUE(host.browser.GoBack());
            ASSERT_TRUE(Eventually([&] { return page->url() == whole; }, "the whole page after Back"));
            EXPECT_FALSE(host.browser.CanGoBack());
            EXPECT_TRUE(host.browser.CanGoForward());
            QStringList reports{asked};
            if (row.backLoads)
            {
                reports.append(whole.toString());
                ASSERT_TRUE(Eventually([&] { return host.completed.size() == 2; },
                                       "the report of the page after Back"));
            }
            // Every report still to come of the loads so far comes before that of a page asked for
            // now.
            ASSERT_TRUE(host.NavigateAndWait(server.Url("/c.htm")));
            reports.append(server.Url("/c.htm"));
            EXPECT_EQ(host.completed, reports);
            QStringList askedOfParent;
            for (const QString& path : row.askedOfParent)
                askedOfParent.append(server.Url(path));
            EXPECT_EQ(host.beforeNavigate, askedOfParent);
            EXPECT_EQ(server.Requests(row.servedFrom), 1) << "fetched once";
        }
    }
}

// A page asked for as soon as the control's first, blank page is shown, while the engine still
// loads it: the engine mostly ends the blank page's load, then shows the page and reports neither
// a start nor an end of its own; else it reports one load from the blank page's start to the
// page's end. Either way the page is reported once, when it is there.
TEST(IEBrowserCommands, APageAskedForAsTheFirstBlankPageIsShownIsReportedOnce)
{
    ServedPages server({{"/b.htm", "<html><body><p>Page B</p><img src='/picture.png'></body></html>"},
                        {"/c.htm", "<html><body><p>Page C</p></body></html>"},
                        {"/picture.png", PngBytes(8, 8, Qt::red)}});
    CBrowserHost host;
    QWebEnginePage* page = host.Page();
    const QUrl blank(QStringLiteral("about:blank"));
    const QString asked = server.Url("/b.htm");
    AskOnce ask(host, asked);
    QObject::connect(page, &QWebEnginePage::urlChanged, &ask,
                     [&](const QUrl& url)
                     {
                         if (url == blank)
                             ask.Now();
                     });

    ASSERT_TRUE(host.browser.Navigate(blank.toString()));
    ASSERT_TRUE(Eventually([&] { return !host.completed.isEmpty(); }, "the page's report"));
    const QString textWhenReported = host.BodyText();
    EXPECT_EQ(host.completed.first(), asked);
    EXPECT_FALSE(host.loadingWhenCompleted.first()) << "reported while the engine still loaded";
    EXPECT_TRUE(textWhenReported.contains("Page B")) << textWhenReported.toStdString();
    EXPECT_EQ(page->history()->count(), 2);

    ASSERT_TRUE(host.NavigateAndWait(server.Url("/c.htm")));
    EXPECT_EQ(host.completed, (QStringList{asked, server.Url("/c.htm")}));
}

// An address the server sends on to another page, in one step or several: the page it ends at is
// reported once, when it is there, and fetched once. A refresh written in that page is a move of
// its own after the page was reported: it comes after that report and does not take its place.
TEST(IEBrowserCommands, AnAddressTheServerSendsOnIsReportedOnceAtThePageItEndsAt)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<QString, QString>> redirects;
        QString endsAt; // the path of the page the redirects end at
        // On that page when it is reported, with the engine at rest; empty where the page moves on
        // at once.
        QString text;
        QStringList reports;       // the paths reported, in their order
        QStringList askedOfParent; // the paths the parent is asked about, in their order
    };
    const Row rows[] = {
        {"one step", {{"/a.htm", "/b.htm"}}, "/b.htm", "Page B", {"/b.htm"}, {"/a.htm", "/b.htm"}},
        {"two steps",
         {{"/a.htm", "/m.htm"}, {"/m.htm", "/b.htm"}},
         "/b.htm",
         "Page B",
         {"/b.htm"},
         {"/a.htm", "/m.htm", "/b.htm"}},
        {"to a page that refreshes itself",
         {{"/a.htm", "/r.htm"}},
         "/r.htm",
         QString(),
         {"/r.htm", "/c.htm"},
         {"/a.htm", "/r.htm", "/c.htm"}},
    };
    const auto urls = [](const ServedPages& server, const QStringList& paths)
    {
        QStringList all;
        for (const QString& path : paths)
            all.append(server.Url(path));
        return all;
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ServedPages server(
            {{"/b.htm", "<html><body><p>Page B</p></body></html>"},
             {"/r.htm", "<html><head><meta http-equiv='refresh' content='0; url=/c.htm'></head>"
                        "<body><p>Page R</p></body></html>"},
             {"/c.htm", "<html><body><p>Page C</p></body></html>"},
             {"/d.htm", "<html><body><p>Page D</p></body></html>"}});
        for (const auto& [from, to] : row.redirects)
            server.Redirect(from, to);
        CBrowserHost host;

        ASSERT_TRUE(host.browser.Navigate(server.Url("/a.htm")));
        ASSERT_TRUE(Eventually([&] { return !host.completed.isEmpty(); },
                               "the report of the page the address ends at"));
        const QString textWhenReported = host.BodyText();
        EXPECT_EQ(host.completed.first(), server.Url(row.endsAt));
        if (!row.text.isEmpty())
        {
            EXPECT_FALSE(host.loadingWhenCompleted.first()) << "reported while the engine still loaded";
            EXPECT_TRUE(textWhenReported.contains(row.text)) << textWhenReported.toStdString();
            EXPECT_EQ(host.Page()->url(), QUrl(server.Url(row.endsAt)));
        }
        ASSERT_TRUE(Eventually([&] { return host.completed.size() >= row.reports.size(); },
                               "every report of the page and what it moved on to"));

        // Every report still to come comes before that of a page asked for now.
        ASSERT_TRUE(host.NavigateAndWait(server.Url("/d.htm")));
        EXPECT_EQ(host.completed, urls(server, row.reports + QStringList{"/d.htm"}));
        EXPECT_EQ(host.beforeNavigate, urls(server, row.askedOfParent + QStringList{"/d.htm"}));
        EXPECT_EQ(server.Requests(row.endsAt), 1) << "fetched once";
    }
}

TEST(IEBrowserCommands, PrintAsksForThePrinterAndPreviewShowsThePages)
{
    Pages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.NavigateAndWait(pages.Url("text.htm")));
    const DWORD ready = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    EXPECT_EQ(host.browser.QueryStatus(IDM_PRINT), ready);
    EXPECT_EQ(host.browser.QueryStatus(IDM_PRINTPREVIEW), ready);

    EXPECT_TRUE(WhileModalIsUp<QPrintDialog>([&] { EXPECT_EQ(host.browser.ExecCommand(IDM_PRINT, 0), S_OK); },
                                             [](QPrintDialog* dialog) { dialog->reject(); }));

    int previewPages = 0;
    EXPECT_TRUE(WhileModalIsUp<QPrintPreviewDialog>(
        [&] { EXPECT_EQ(host.browser.ExecCommand(IDM_PRINTPREVIEW, 0), S_OK); },
        [&](QPrintPreviewDialog* dialog)
        {
            auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            if (preview && WaitFor([&] { return preview->pageCount() > 0; }))
                previewPages = preview->pageCount();
            dialog->reject();
        }));
    EXPECT_EQ(previewPages, 1);
    EXPECT_EQ(host.browser.QueryStatus(IDM_PRINT), ready) << "the engine is free again";
}
