#pragma once

#include "platform/ui/IEBrowser.h"
#include "support/EventLoopWait.h"
#include "support/PageAnswer.h"
#include "support/PageMouse.h"

#include <QTest>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>
#include <memory>

// Runs a script in a world of the control's page, by default the editing library's, and waits for
// its value.
inline QVariant RunInPage(CIEBrowser& browser, const QString& script,
                          quint32 world = QWebEngineScript::ApplicationWorld)
{
    auto* view = qobject_cast<QWebEngineView*>(browser.GetSafeHwnd());
    const std::optional<QVariant> answer =
        PageAnswer(view->page(), script, std::numeric_limits<int>::max(), world);
    EXPECT_TRUE(answer.has_value()) << CaseBound::LastPageAnswer().toStdString();
    return answer.value_or(QVariant());
}

// Waits until the reports the page has made so far reached the control. A report travels behind
// an answer of the page and a timer of its own: an answer asked for now, and a timer started once
// it came, come after it.
inline void AwaitPageReports(CIEBrowser& browser)
{
    RunInPage(browser, QStringLiteral("0"));
    const auto passed = std::make_shared<bool>(false);
    QTimer::singleShot(1, [passed] { *passed = true; });
    EXPECT_TRUE(Eventually([&] { return *passed; }, "the page's reports"));
}

// Runs a script that changes the selection, then waits until the control has the page's report
// of it, as a user's next action finds it.
inline void ChangeSelection(CIEBrowser& browser, const QString& script)
{
    RunInPage(browser, QStringLiteral("window.kvSelectionSeen = false; document.addEventListener("
                                      "'selectionchange', () => { window.kvSelectionSeen = true; }, "
                                      "{once: true}); ") +
                           script);
    EXPECT_TRUE(Eventually([&]
                           { return RunInPage(browser, QStringLiteral("window.kvSelectionSeen")).toBool(); },
                           "the page's change of the selection"));
    AwaitPageReports(browser);
}

// Clicks the page at the point as a user does, then waits until the control has the page's reports
// of the click, such as the selection it changed.
inline void ClickAndAwaitReports(CIEBrowser& browser, const QPoint& point)
{
    PageMouse::Click(qobject_cast<QWebEngineView*>(browser.GetSafeHwnd()), point);
    AwaitPageReports(browser);
}
