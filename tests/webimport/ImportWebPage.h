#pragma once

#include "webimport/WebPageImport.h"

// The page loaded under its wait window and converted, the two steps the program takes with the
// downloads of the second on a worker. False when the page gave no markup in time, the person
// gave up, or the markup has no body; styles and resources made before that are still returned.
inline bool ImportWebPage(CWnd* owner, const QString& url, WebPageImportResult& result,
                          const WebPageImportLimits& limits = {})
{
    QString markup;
    const std::optional<bool> loaded = LoadWebPageMarkup(owner, url, markup, limits);
    return loaded && *loaded && ConvertWebPage(markup, GetUrlBase(url), result, limits);
}
