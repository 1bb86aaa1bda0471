/*
 * Shared helpers of the page interfaces: sender-field reads that fall back to empty or false, and
 * local server addresses.
 */
#include "webserver/PageSources.h"

#include "platform/net/LocalServer.h"

QString IPageNewsletter::GetSenderText(int id) const
{
    ndb::CNdbFieldValue value;
    return GetSenderField(id, value) ? value.GetString() : QString();
}

bool IPageNewsletter::GetSenderBool(int id) const
{
    ndb::CNdbFieldValue value;
    return GetSenderField(id, value) && value.GetBool();
}

QString IPageContext::MakeServerUrl(const QString& path) const
{
    QString base = GetServerBaseUrl();
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QString CPageContext::GetServerBaseUrl() const
{
    return LocalServer::BaseUrl(m_port);
}
