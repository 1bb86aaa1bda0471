// kv_bare_browser [--hold] URL
// A bare web-engine program: one window with a web view that loads the address; it ends as soon
// as the page has loaded (exit code 0), or with 1 and the reason on stderr when the load failed or
// took over a minute. With --hold it prints "loaded" then and ends when its stdin closes.
// KV_REQUEST_HEADER ("Name:value") is sent with every request: the local server answers only
// requests that carry its run's key, which the bench hands over this way.
#include "bench/launch/HoldAfterLoad.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace
{
class HeaderOfEveryRequest : public QWebEngineUrlRequestInterceptor
{
public:
    HeaderOfEveryRequest(QByteArray name, QByteArray value)
        : m_name(std::move(name)), m_value(std::move(value))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override { info.setHttpHeader(m_name, m_value); }

private:
    const QByteArray m_name;
    const QByteArray m_value;
};
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool hold = arguments.removeAll(QStringLiteral("--hold")) > 0;
    if (arguments.isEmpty())
        return 1;
    const QByteArray header = qgetenv("KV_REQUEST_HEADER");
    const qsizetype colon = header.indexOf(':');
    HeaderOfEveryRequest keyed(header.left(colon), header.mid(colon + 1));
    if (colon > 0)
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&keyed);
    QTimer timeout;
    QWebEngineView view;
    view.resize(1024, 768);
    view.show();
    QObject::connect(&view, &QWebEngineView::loadFinished,
                     [hold, &timeout](bool ok)
                     {
                         if (!ok)
                             std::fprintf(stderr, "kv_bare_browser: the page did not load\n");
                         timeout.stop();
                         if (ok && hold)
                             return Bench::HoldUntilStdinCloses();
                         QCoreApplication::exit(ok ? 0 : 1);
                     });
    QObject::connect(&timeout, &QTimer::timeout,
                     []
                     {
                         std::fprintf(stderr, "kv_bare_browser: no page within a minute\n");
                         QCoreApplication::exit(1);
                     });
    timeout.start(60000);
    view.load(QUrl(arguments.first()));
    return QCoreApplication::exec();
}
