#pragma once

#include "support/EventLoopWait.h"
#include "support/PageAnswer.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRectF>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <vector>

// One picture as the engine drew it: its address, its box in the page's coordinates and the size
// of the picture that came (0 by 0 for one that did not). A background picture's box is the box
// of its element.
struct DrawnPicture
{
    QString address;
    QRectF box;
    QSize natural;
};

namespace RenderedPicturesDetail
{
// The page's background pictures, from a "background" attribute or from CSS, as the engine computed
// them: each address is loaded by a picture of its own, kept by address in the world the cases'
// scripts run in, so that its coming and its size can be read.
inline const QString BackgroundsScript = QStringLiteral(R"js(
const kvBackgrounds = (() => {
  const pictures = window.kvBackgroundPictures = window.kvBackgroundPictures || new Map();
  const shown = [];
  for (const element of document.querySelectorAll('*')) {
    const image = getComputedStyle(element).backgroundImage;
    for (const [, quoted] of image.matchAll(/url\("((?:[^"\\]|\\.)*)"\)/g)) {
      const address = quoted.replace(/\\(.)/g, '$1');
      if (!pictures.has(address)) {
        const picture = new Image();
        picture.src = address;
        pictures.set(address, picture);
      }
      shown.push([element, pictures.get(address)]);
    }
  }
  return shown;
})();
)js");

// Whether every img and every background picture of the page has come or failed.
inline const QString AllCameScript =
    QStringLiteral("(() => { %1 return Array.from(document.images).concat(kvBackgrounds.map(([, p]) => p))"
                   ".every((p) => p.complete); })()")
        .arg(BackgroundsScript);

inline std::vector<DrawnPicture> FromJson(const QVariant& answer)
{
    std::vector<DrawnPicture> pictures;
    for (const QJsonValue& value : QJsonDocument::fromJson(answer.toString().toUtf8()).array())
    {
        const QJsonArray picture = value.toArray();
        pictures.push_back({picture[0].toString(),
                            QRectF(picture[1].toDouble(), picture[2].toDouble(), picture[3].toDouble(),
                                   picture[4].toDouble()),
                            QSize(picture[5].toInt(), picture[6].toInt())});
    }
    return pictures;
}

// Waits until the engine has begun two frames after now. The page's state of now is then in a
// frame the engine has drawn: it begins a frame only once the one before is ready to show, and a
// frame is ready only with every piece of the window's area painted.
inline bool AwaitDrawnFrame(QWebEnginePage* page, int timeoutMs)
{
    const QString ask = QStringLiteral(
        "(() => { const asked = window.kvFramesAsked = (window.kvFramesAsked || 0) + 1;"
        " requestAnimationFrame(() => requestAnimationFrame(() => { window.kvFramesDrawn = asked; }));"
        " return asked; })()");
    const int asked = PageAnswer(page, ask, timeoutMs).value_or(0).toInt();
    return asked > 0 &&
           WaitInEventLoop(
               [&]
               {
                   return PageAnswer(page, QStringLiteral("window.kvFramesDrawn || 0"), timeoutMs)
                              .value_or(0)
                              .toInt() >= asked;
               },
               timeoutMs);
}
} // namespace RenderedPicturesDetail

// Waits until every picture of the page has come or failed: each img and each background picture,
// from an attribute or from CSS.
inline bool AwaitPictures(QWebEnginePage* page, int timeoutMs = CaseBound::UntilBound)
{
    return WaitInEventLoop(
        [&] {
            return PageAnswer(page, RenderedPicturesDetail::AllCameScript, timeoutMs)
                .value_or(false)
                .toBool();
        },
        timeoutMs);
}

// Waits until every picture of the page has come or failed and the engine has drawn a frame after
// that. A picture's size is known from its file's header, long before its pixels are decoded and
// painted.
inline bool AwaitPicturesPainted(QWebEnginePage* page, int timeoutMs = CaseBound::UntilBound)
{
    const QDeadlineTimer deadline(timeoutMs);
    return AwaitPictures(page, timeoutMs) &&
           RenderedPicturesDetail::AwaitDrawnFrame(page, int(deadline.remainingTime()));
}

// The picture of the widget, which shows the view, once the view's page is painted with its
// pictures: every picture has come or failed, the engine has drawn a frame after that, and two
// grabs a drawn frame apart are the same. The engine's first paint says nothing of that: on a busy
// machine it paints a page in pieces, and its pictures later still. On a failure the picture holds
// the last grab, to be saved and looked at.
inline testing::AssertionResult GrabPainted(QWebEngineView& view, QWidget& shown, QImage& picture,
                                            int timeoutMs = CaseBound::UntilBound)
{
    const QString page = view.url().toString();
    const QDeadlineTimer deadline(timeoutMs);
    picture = QImage();
    if (!AwaitPictures(view.page(), timeoutMs))
        return testing::AssertionFailure() << "the pictures of " << page.toStdString() << " never came";
    QImage before;
    do
    {
        before = picture;
        if (!RenderedPicturesDetail::AwaitDrawnFrame(view.page(), int(deadline.remainingTime())))
            return testing::AssertionFailure() << "the engine drew no frame of " << page.toStdString();
        picture = shown.grab().toImage();
    } while (picture != before && !deadline.hasExpired());
    if (picture != before)
        return testing::AssertionFailure() << "the picture of " << page.toStdString() << " kept changing";
    return testing::AssertionSuccess();
}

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
    testing::AssertionResult Load(const QUrl& address, int timeoutMs = CaseBound::UntilBound)
    {
        const Outcome outcome = LoadOnce(address, timeoutMs);
        return Judged(address, outcome, timeoutMs);
    }

    // Loads a page of a test site as Load does. A busy machine now and then makes the engine fail
    // such a load; it is loaded once more before the failure counts.
    testing::AssertionResult LoadFromSite(const QUrl& address, int timeoutMs = CaseBound::UntilBound)
    {
        Outcome outcome = LoadOnce(address, timeoutMs);
        if (outcome == Outcome::Failed)
            outcome = LoadOnce(address, timeoutMs);
        return Judged(address, outcome, timeoutMs);
    }

    // Every img element of the page, in document order.
    std::vector<DrawnPicture> Pictures()
    {
        return RenderedPicturesDetail::FromJson(Answer(QStringLiteral(
            "JSON.stringify(Array.from(document.images).map((i) => { const r = i.getBoundingClientRect();"
            " return [i.currentSrc || i.src, r.left + window.scrollX, r.top + window.scrollY, r.width,"
            " r.height, i.naturalWidth, i.naturalHeight]; }))")));
    }

    // Every background picture of the page, from a "background" attribute or from CSS, in document
    // order of its elements; an element with several pictures has one for each.
    std::vector<DrawnPicture> BackgroundPictures()
    {
        return RenderedPicturesDetail::FromJson(Answer(
            QStringLiteral("(() => { %1 return JSON.stringify(kvBackgrounds.map(([e, p]) => { const r = "
                           "e.getBoundingClientRect(); return [p.src, r.left + window.scrollX, r.top + "
                           "window.scrollY, r.width, r.height, p.naturalWidth, p.naturalHeight]; })); })()")
                .arg(RenderedPicturesDetail::BackgroundsScript)));
    }

    QVariant Answer(const QString& script) { return PageAnswer(m_view.page(), script).value_or(QVariant()); }

    QWebEngineView& View() { return m_view; }

private:
    enum class Outcome
    {
        Loaded,
        Failed,
        Unfinished,
    };

    Outcome LoadOnce(const QUrl& address, int timeoutMs)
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
        return !finished ? Outcome::Unfinished : loaded ? Outcome::Loaded : Outcome::Failed;
    }

    testing::AssertionResult Judged(const QUrl& address, Outcome outcome, int timeoutMs)
    {
        const std::string page = address.toString().toStdString();
        if (outcome == Outcome::Failed)
            return testing::AssertionFailure() << "the engine failed to load " << page;
        if (outcome == Outcome::Unfinished)
            return testing::AssertionFailure() << page << " did not finish loading";
        if (!AwaitPictures(m_view.page(), timeoutMs))
            return testing::AssertionFailure() << "the pictures of " << page << " never came";
        return testing::AssertionSuccess();
    }

    // Declared before the view: the view's page goes before its profile.
    QWebEngineProfile m_profile;
    QWebEngineView m_view;
};
