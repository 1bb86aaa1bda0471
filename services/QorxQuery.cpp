/*
 * Builds the GET address of one framework query: the script address, then the administrator
 * credentials, type and command, then further name=value pairs chained through Add and AddNumber.
 */
#include "services/QorxQuery.h"

#include "base/TextHelpers.h"

CQorxQuery::CQorxQuery(const QString& scriptAddress, const QString& user, const QString& password,
                       const QString& type, const QString& command)
    : m_address(scriptAddress)
{
    m_address += QLatin1String("?adminusername=") + UrlEncode(user);
    m_address += QLatin1String("&adminpassword=") + UrlEncode(password);
    m_address += QLatin1String("&type=") + type;
    m_address += QLatin1String("&cmd=") + command;
}

CQorxQuery& CQorxQuery::Add(const QString& name, const QString& value)
{
    // Only the value is URL-encoded; the name goes in as given. Each call returns the query, so
    // calls can be chained.
    m_address += QLatin1Char('&') + name + QLatin1Char('=') + UrlEncode(value);
    return *this;
}

CQorxQuery& CQorxQuery::AddNumber(const QString& name, int value)
{
    m_address += QLatin1Char('&') + name + QLatin1Char('=') + QString::number(value);
    return *this;
}
