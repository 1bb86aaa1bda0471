#pragma once

#include <QString>

struct PageLoadNotes;
struct WebPageImportResult;
struct WebPageImportLimits;

// The person's words for a page that gave nothing to import: its address and why (the server's
// error status, the engine's reason, no answer in time, no web page at all).
QString NoPageMessage(const QString& url, const PageLoadNotes& notes, const WebPageImportLimits& limits);
// The note for a page that was imported as far as it had loaded when its time was up.
QString IncompletePageMessage(const QString& url, const WebPageImportLimits& limits);
// The note closing an import: the page's look may have been adjusted, its rules for other screens
// cut at the bound, and each picture it could not take with why, and when the page showed more
// pictures than one import takes.
QString ImportedPageNote(const WebPageImportResult& result, const WebPageImportLimits& limits);
