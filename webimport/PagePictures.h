#pragma once

#include <QString>

class CX2Element;
class ImportDownloader;
struct WebPageImportLimits;
struct WebPageImportResult;

// Takes the pictures the page's body shows into the result as the newsletter's files, each
// address fetched once, and ties the elements that show them to their files.
void ImportPagePictures(CX2Element& body, const QString& base, const WebPageImportLimits& limits,
                        ImportDownloader& downloader, WebPageImportResult& result);
