#pragma once

#include "EventLoopWait.h"

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <memory>
#include <optional>

// How a test waits: QTest::qWaitFor, or a blocking loop as the program's own (WaitInEventLoop).
using TestWait = std::function<bool(const std::function<bool()>& state, int timeoutMs)>;

// Runs the script in the page (in the library's world by default: the page world's own scripts are
// off where content shows) and waits for its answer; nothing when the page did not answer in
// time. A busy page may answer after the wait gave up: the answer then lands in state the
// callback shares, never in the frame of a caller that has returned.
inline std::optional<QVariant> PageAnswer(
    QWebEnginePage* page, const QString& script, int timeoutMs = 10000,
    quint32 world = QWebEngineScript::ApplicationWorld,
    const TestWait& wait = [](const std::function<bool()>& state, int timeoutMs)
    { return QTest::qWaitFor(state, timeoutMs); })
{
    struct Answer
    {
        bool done = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, world,
                        [answer](const QVariant& value)
                        {
                            answer->value = value;
                            answer->done = true;
                        });
    if (!wait([&] { return answer->done; }, timeoutMs))
        return std::nullopt;
    return answer->value;
}

// The same, waiting in a blocking loop.
inline std::optional<QVariant> PageAnswerInEventLoop(QWebEnginePage* page, const QString& script,
                                                     int timeoutMs,
                                                     quint32 world = QWebEngineScript::ApplicationWorld)
{
    return PageAnswer(page, script, timeoutMs, world, WaitInEventLoop);
}
