#pragma once

#include "platform/ui/NestedWait.h"
#include "support/EventLoopWait.h"
#include "support/PageAnswer.h"

#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

// A person's clicks into a web page. A person clicks what the page shows, so a click waits until
// the page has loaded with its pictures and painted frames: a picture that arrives late moves the
// text under the pointer. Its waits run a blocking loop, as the program's own: under
// QTest::qWaitFor the engine's work crawls from one sleep to the next.
namespace PageMouse
{
inline bool Answers(QWebEngineView* view, const QString& script)
{
    return PageAnswer(view->page(), script).value_or(false).toBool();
}

// Waits until the page shows what it holds. The engine drops a click, as a person's, on a page
// loaded anew until its first contentful paint is on the screen (it holds the old frame until
// then): a page laid out but not yet painted took the click and never answered it, on a busy
// machine. A page with nothing to paint shows once its frames run.
inline bool WaitUntilShown(QWebEngineView* view, int timeoutMs = CaseBound::UntilBound)
{
    const QString shown = QStringLiteral(
        "(function(){ if (document.readyState !== 'complete') return false;"
        " for (const i of document.images) if (!i.complete) return false;"
        " const blank = !document.body || (document.body.innerText.trim() === ''"
        "   && document.images.length === 0);"
        " if (!blank && performance.getEntriesByName('first-contentful-paint').length === 0) return false;"
        " if (window.kvFrames === undefined) { window.kvFrames = 0;"
        "   requestAnimationFrame(() => requestAnimationFrame(() => { window.kvFrames = 2; })); }"
        " return window.kvFrames === 2; })()");
    return WaitInEventLoop([&] { return Answers(view, shown); }, timeoutMs);
}

inline QWidget* InputWidget(QWebEngineView* view)
{
    return view->focusProxy() ? view->focusProxy() : view;
}

// The view of the widget that takes the page's input.
inline QWebEngineView* ViewOf(QWidget* input)
{
    for (QWidget* widget = input; widget; widget = widget->parentWidget())
    {
        if (auto* view = qobject_cast<QWebEngineView*>(widget))
            return view;
    }
    return nullptr;
}

// Moves the pointer to the point of the page once it shows, clicks there and waits until the page
// has seen the button go up and has run what its handlers of the click queued, such as the report
// of the selection the click changed: the next frame, for no timer runs where the page's own
// scripts are off.
inline bool Click(QWebEngineView* view, const QPoint& point, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = {})
{
    if (!WaitUntilShown(view))
    {
        ADD_FAILURE() << "the page never showed: " << view->url().toString().toStdString();
        return false;
    }
    if (CNestedWait::IsActive())
    {
        ADD_FAILURE() << "a click inside the program's wait for an answer is held until that wait ends";
        return false;
    }
    Answers(view, QStringLiteral("window.kvClickSeen = false; document.addEventListener('mouseup',"
                                 " () => requestAnimationFrame(() => { window.kvClickSeen = true; }), {once: "
                                 "true, capture: true});"
                                 " true"));
    QTest::mouseMove(InputWidget(view), point);
    QTest::mouseClick(InputWidget(view), button, modifiers, point);
    const bool seen =
        WaitInEventLoop([&] { return Answers(view, QStringLiteral("window.kvClickSeen === true")); });
    EXPECT_TRUE(seen) << "the page saw no click at " << point.x() << "," << point.y();
    return seen;
}
} // namespace PageMouse
