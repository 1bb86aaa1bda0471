#pragma once

#include "support/EventLoopWait.h"
#include "support/PageAnswer.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRectF>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <vector>

// One picture as the engine drew it: its address, its box in the page's coordinates and the size
// of the picture that came (0 by 0 for one that did not).
struct DrawnPicture
{
    QString address;
    QRectF box;
    QSize natural;
};

// A page as the browser engine lays it out in a window of the width given, as a reader's browser
// or mail program shows it: the pictures it draws, with their places, once every one has come or
// failed.
class RenderedPage
{
public:
    explicit RenderedPage(int width, QWebEngineUrlRequestInterceptor* interceptor = nullptr)
    {
        if (interceptor)
            m_profile.setUrlRequestInterceptor(interceptor);
        m_view.setPage(new QWebEnginePage(&m_profile, &m_view));
        m_view.resize(width, 700);
        m_view.show();
    }

    // Loads the address and waits until the page has loaded and each of its pictures has come
    // or failed.
    bool Load(const QUrl& address, int timeoutMs = 60000)
    {
        bool finished = false;
        bool loaded = false;
        const QMetaObject::Connection connection =
            QObject::connect(m_view.page(), &QWebEnginePage::loadFinished,
                             [&](bool ok)
                             {
                                 finished = true;
                                 loaded = ok;
                             });
        m_view.page()->load(address);
        WaitInEventLoop([&] { return finished; }, timeoutMs);
        QObject::disconnect(connection);
        return loaded &&
               WaitInEventLoop(
                   [&] {
                       return Answer(QStringLiteral("Array.from(document.images).every((i) => i.complete)"))
                           .toBool();
                   },
                   timeoutMs);
    }

    // Every img element of the page, in document order.
    std::vector<DrawnPicture> Pictures()
    {
        const QString script = QStringLiteral(
            "JSON.stringify(Array.from(document.images).map((i) => { const r = i.getBoundingClientRect();"
            " return [i.currentSrc || i.src, r.left + window.scrollX, r.top + window.scrollY, r.width,"
            " r.height, i.naturalWidth, i.naturalHeight]; }))");
        std::vector<DrawnPicture> pictures;
        for (const QJsonValue& value : QJsonDocument::fromJson(Answer(script).toString().toUtf8()).array())
        {
            const QJsonArray picture = value.toArray();
            pictures.push_back({picture[0].toString(),
                                QRectF(picture[1].toDouble(), picture[2].toDouble(), picture[3].toDouble(),
                                       picture[4].toDouble()),
                                QSize(picture[5].toInt(), picture[6].toInt())});
        }
        return pictures;
    }

    QVariant Answer(const QString& script) { return PageAnswer(m_view.page(), script).value_or(QVariant()); }

    QWebEngineView& View() { return m_view; }

private:
    // Declared before the view: the view's page goes before its profile.
    QWebEngineProfile m_profile;
    QWebEngineView m_view;
};
