#pragma once

#include <QString>
#include <QWebEngineScript>

// The program's editing library (res/scripts), which every browser control's page gets in a
// script world of its own: the DOM reads and editing commands of CHtmlDocument call it, and it
// reports to the control through the web channel.

// The web channel's client, the library's core and then its other files.
const QString& EditingLibrarySource();

// The library for a page: it is set up once the page has loaded, so that a page shows without
// waiting for it; a call that comes first sets it up itself (CHtmlDocument::Call).
QWebEngineScript EditingLibraryScript();

// The script of a call of the library without arguments; it answers null on a page without the
// library.
QString EditingLibraryCall(const char* function);
