#include "webimport/ImportDownloads.h"

#include "base/INetFile.h"

#include <QUrl>

QString GetUrlBase(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("//"));
    if (scheme < 0)
        return QString();
    if (url.endsWith(u'/'))
        return url;
    const qsizetype last = url.lastIndexOf(u'/');
    if (last == scheme + 1)
        return url + u'/';
    if (url.mid(last + 1).contains(u'.'))
        return url.left(last + 1);
    return url + u'/';
}

bool ResolveImportUrl(const QString& reference, const QString& base, ImportRequest& request)
{
    QString address;
    if (reference.contains(QLatin1String("//")))
        address = reference;
    else if (reference.isEmpty() || reference == QLatin1String("/"))
        address = base;
    else if (reference.startsWith(u'/'))
        address = base + reference.mid(1);
    else
        address = base + reference;
    const QUrl url(address, QUrl::StrictMode);
    // The HTTP client speaks plain HTTP only; anything else cannot be fetched.
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return false;
    request.host = url.host();
    request.port = url.port(80);
    request.objectPath = url.path(QUrl::FullyEncoded);
    if (request.objectPath.isEmpty())
        request.objectPath = QStringLiteral("/");
    if (url.hasQuery())
        request.objectPath += u'?' + url.query(QUrl::FullyEncoded);
    return true;
}

ImportDownloader::ImportDownloader(qsizetype maxBytes, int maxMilliseconds)
    : m_bytesLeft(maxBytes), m_deadline(maxMilliseconds)
{
}

bool ImportDownloader::Get(const ImportRequest& request, QByteArray& body, QString& contentType)
{
    if (m_bytesLeft <= 0 || m_deadline.hasExpired())
        return false;
    CINetFile file;
    bool ok = file.SendRequest(request.host, request.objectPath, QString(), request.port) &&
              file.GetStatusCode() == 200;
    if (ok)
    {
        file.ReadResponse();
        body = file.GetBody();
        contentType = file.GetContentType();
        m_bytesLeft -= body.size();
        ok = m_bytesLeft >= 0;
    }
    file.Close();
    return ok;
}

bool ImportDownloader::GetText(const ImportRequest& request, QString& text)
{
    QByteArray body;
    QString contentType;
    if (!Get(request, body, contentType))
        return false;
    text = QString::fromUtf8(body);
    return true;
}
