#pragma once

#include "ndb/OutsidePictureFetcher.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QUrl>

#include <functional>

class CX2Element;

// The folder of the URL, ending in "/"; empty for a URL without "//".
QString GetUrlBase(const QString& url);

// The whole address a reference of the page at the address leads to, as a browser resolves it.
QUrl ResolveWebAddress(const QString& reference, const QString& page);

// The address the page's references resolve against: that of the first <base> with a web address
// (http or https) in its head, itself resolved against the page's address, as a browser takes it;
// else the page's address.
QString DocumentBaseAddress(CX2Element& root, const QString& pageAddress);

// The request a reference of the page at the address leads to (ResolveWebAddress). Only http
// and https addresses resolve.
struct ImportRequest
{
    QString host;
    int port{0};
    QString objectPath;
    bool secure{false};

    // The whole address of the request.
    QString Url() const;
};
bool ResolveImportUrl(const QString& reference, const QString& page, ImportRequest& request);

// The status the server answers the page's address with, read from the head of a new request
// whose body is not waited for; 0 when no head came in the time or the stop came first. The
// browser does not tell the status of a page still loading.
int PageAnswerStatus(const QString& pageAddress, int maxMilliseconds, const std::function<bool()>& stopped);

// A style sheet's pictures lie beside the sheet, not beside the page whose elements its rules
// reach: every url() but that of an @import, which the import follows from the page's folder, is
// written as the whole address it has from the sheet's address.
QString ResolvePictureUrlsOfSheet(const QString& css, const QString& sheetAddress);

// The downloads of one import (style sheets and pictures) go through the one fetcher of outside
// pictures and share its byte budget and deadline, which holds also for a server that sends a
// byte now and then; a stop ends the download that runs at once. The program's own server, and
// its key, are reached only from a page of that server: a page from elsewhere may name the
// program's pages, but must not read them.
class ImportDownloader
{
public:
    ImportDownloader(qsizetype maxBytes, int maxMilliseconds, const QString& base,
                     std::function<bool()> stopped = {});

    // True with the body of a 200 answer that still fitted into the budget.
    bool Get(const ImportRequest& request, QByteArray& body, QString& contentType);
    bool GetText(const ImportRequest& request, QString& text);
    // A picture, or why there is none.
    ndb::OutsideAnswer GetPicture(const ImportRequest& request);

private:
    ndb::COutsidePictureFetcher m_fetcher;
};
