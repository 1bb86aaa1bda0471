#pragma once

#include "support/PageMouse.h"
#include "support/PageScript.h"

// A person's click at the start of the page's first paragraph, which puts the caret there.
inline bool ClickAtStartOfFirstParagraph(CIEBrowser& browser)
{
    const QVariantList start =
        RunInPage(browser, QStringLiteral("(function () { const r = document.querySelector('p')"
                                          ".getBoundingClientRect(); return [Math.round(r.left + 2),"
                                          " Math.round(r.top + r.height / 2)]; })()"))
            .toList();
    return start.size() == 2 && PageMouse::Click(qobject_cast<QWebEngineView*>(browser.GetSafeHwnd()),
                                                 QPoint(start[0].toInt(), start[1].toInt()));
}
