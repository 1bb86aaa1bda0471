#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

// The folder of the URL, ending in "/"; empty for a URL without "//".
QString GetUrlBase(const QString& url);

// The request a reference of the page leads to. A reference beginning with "/" is taken below
// the page's folder, as the editor always has. Only http addresses resolve.
struct ImportRequest
{
    QString host;
    int port{0};
    QString objectPath;
};
bool ResolveImportUrl(const QString& reference, const QString& base, ImportRequest& request);

// The downloads of one import (style sheets and pictures) share one byte budget and one deadline.
class ImportDownloader
{
public:
    ImportDownloader(qsizetype maxBytes, int maxMilliseconds);

    // True with the body of a 200 answer that still fitted into the budget.
    bool Get(const ImportRequest& request, QByteArray& body, QString& contentType);
    bool GetText(const ImportRequest& request, QString& text);

private:
    qsizetype m_bytesLeft;
    QDeadlineTimer m_deadline;
};
