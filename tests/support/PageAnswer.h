#pragma once

#include "support/CaseBound.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <source_location>

// Runs the script in the page (in the library's world by default: the page world's own scripts are
// off where content shows) and waits for its answer; nothing when the page did not answer in
// time. The time is the case's bound unless the caller gives a shorter one: a page that is slow
// under load is waited for as long as the case may run. The wait is a blocking loop that the
// answer ends, as the program's own waits: under QTest::qWaitFor the engine's work goes one step
// per turn, from one sleep to the next. A busy page may answer after the wait gave up: the answer
// then lands in state the callback shares, never in the frame of a caller that has returned.
inline std::optional<QVariant> PageAnswer(QWebEnginePage* page, const QString& script,
                                          int timeoutMs = std::numeric_limits<int>::max(),
                                          quint32 world = QWebEngineScript::ApplicationWorld)
{
    struct Answer
    {
        bool done = false;
        QVariant value;
        QPointer<QEventLoop> loop;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, world,
                        [answer](const QVariant& value)
                        {
                            answer->value = value;
                            answer->done = true;
                            if (answer->loop)
                                answer->loop->quit();
                        });
    const int share = CaseBound::Share(timeoutMs);
    if (!answer->done)
    {
        QEventLoop loop;
        answer->loop = &loop;
        QTimer::singleShot(share, Qt::PreciseTimer, &loop,
                           [&loop]
                           {
                               loop.quit();
                               CaseBound::TimeUp();
                           });
        loop.exec();
    }
    const QString asked = script.left(120);
    if (!answer->done)
    {
        CaseBound::LastPageAnswer() = QStringLiteral("nothing to \"%1\" within %2 ms").arg(asked).arg(share);
        return std::nullopt;
    }
    CaseBound::LastPageAnswer() =
        QStringLiteral("\"%1\" to \"%2\"").arg(answer->value.toString().left(200), asked);
    return answer->value;
}

// Fails the step whose page gave no answer, naming what it was asked. Past the case's bound only
// the first such read fails: a wait asks the page on every turn until it ends, and each read would
// add the same failure before the wait's own message.
inline void ExpectPageAnswered(const std::optional<QVariant>& answer,
                               std::source_location where = std::source_location::current())
{
    if (answer || (CaseBound::RemainingMs() == 0 && CaseBound::PageSilenceReported().exchange(true)))
        return;
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << CaseBound::LastPageAnswer().toStdString();
}
