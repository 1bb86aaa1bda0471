#pragma once

#include "support/EventLoopWait.h"
#include "support/PageScript.h"

#include <gtest/gtest.h>

// The keys a gallery's page hears, and whether its list of options takes each as its own: a key
// the list leaves goes on to the page, which scrolls the gallery under the person's eyes (Space a
// screenful), or to the dialog.
namespace GalleryKeys
{
// From now on the page keeps each key it hears, after the list had its turn.
inline void Listen(CIEBrowser& gallery)
{
    RunInPage(gallery,
              QStringLiteral("window.kvKeys = []; document.addEventListener('keydown', function (e) {"
                             " window.kvKeys.push((e.defaultPrevented ? 'taken ' : 'left ') + e.key); });"
                             " true"));
}

// The page heard the key (" " for Space) since Listen, and the list took it.
inline testing::AssertionResult Taken(CIEBrowser& gallery, const QString& key)
{
    QStringList heard;
    const auto came = [&]
    {
        heard = RunInPage(gallery, QStringLiteral("window.kvKeys")).toStringList();
        return heard.contains(QStringLiteral("taken ") + key) ||
               heard.contains(QStringLiteral("left ") + key);
    };
    if (!Eventually(came, "the page hears the key"))
        return testing::AssertionFailure() << "the page never heard \"" << key.toStdString() << "\"";
    if (!heard.contains(QStringLiteral("taken ") + key))
        return testing::AssertionFailure() << "the list left \"" << key.toStdString() << "\" to the page";
    return testing::AssertionSuccess();
}
} // namespace GalleryKeys
