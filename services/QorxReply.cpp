/*
 * Turns the framework's parsed XML replies into result codes and values. Each reader looks up the
 * element named after the request, such as "qorxsystem_admin_getstatus", and checks its "status"
 * attribute before reading any other attribute. ReadStatus and ReadInit build that name from the
 * system name, ReadInstalledPackages always uses the framework's own, and the service readers get
 * it from the caller. Lists are collected with a search over the whole document, not only inside
 * the reply element.
 */
#include "services/QorxReply.h"

#include "services/QorxText.h"
#include "x2/X2Validator.h"

#include <QList>

namespace
{
// The prefix of the element names the framework's own requests answer with. SystemOrFramework uses
// it whenever the system name is empty.
const QString FrameworkSystem = QStringLiteral("qorxsystem");

QString SystemOrFramework(const QString& systemName)
{
    return systemName.isEmpty() ? FrameworkSystem : systemName;
}

// A null element counts as not "ok", so callers can pass the result of FindElementByName straight
// in.
bool HasStatusOk(const CX2Element* element)
{
    return element && element->GetAttributeValue(QStringLiteral("status")) == QLatin1String("ok");
}
} // namespace

namespace QorxReply
{
QorxResultCode ReadStatus(CX2Validator& reply, const QString& systemName, QString& packageId,
                          int& packageVersion)
{
    CX2Element* status =
        reply.GetRoot().FindElementByName(SystemOrFramework(systemName) + QLatin1String("_admin_getstatus"));
    // A missing reply element gives ReplyNotUsable (5). An element that is present but not "ok"
    // gives Refused (18).
    if (!status)
        return QorxResult::ReplyNotUsable;
    if (!HasStatusOk(status))
        return QorxResult::Refused;
    packageId = status->GetAttributeValue(QStringLiteral("packageid"));
    packageVersion = QorxText::LeadingNumber(status->GetAttributeValue(QStringLiteral("packageversion")));
    // The database connection is checked before the tables, so a reply where both fail gives
    // NoDatabaseConnection (9) rather than TablesMissing (10).
    if (!HasStatusOk(status->FindElementByName(QStringLiteral("connection"))))
        return QorxResult::NoDatabaseConnection;
    if (!HasStatusOk(status->FindElementByName(QStringLiteral("tables_exist"))))
        return QorxResult::TablesMissing;
    return QorxResult::Success;
}

QorxResultCode ReadInstalledPackages(CX2Validator& reply, const QString& packageName, QString& serviceScript)
{
    const CX2Element* packages =
        reply.GetRoot().FindElementByName(FrameworkSystem + QLatin1String("_admin_getinstalledpackages"));
    if (!packages)
        return QorxResult::ReplyNotUsable;
    if (!HasStatusOk(packages))
        return QorxResult::Refused;
    QList<CX2Element*> found;
    // All "package" elements in the document are searched, in document order, and the first one
    // with a matching name wins. When no name matches, the result is ServiceNotInstalled even
    // though the list itself was "ok".
    reply.FindElementsByName(found, QStringLiteral("package"));
    for (const CX2Element* package : std::as_const(found))
    {
        if (package->GetAttributeValue(QStringLiteral("name")) == packageName)
        {
            serviceScript = package->GetAttributeValue(QStringLiteral("serviceurl"));
            return QorxResult::Success;
        }
    }
    return QorxResult::ServiceNotInstalled;
}

QorxResultCode ReadInit(CX2Validator& reply, const QString& systemName)
{
    CX2Element* init =
        reply.GetRoot().FindElementByName(SystemOrFramework(systemName) + QLatin1String("_admin_init"));
    // Unlike ReadStatus, a missing element and a refused one both give ReplyNotUsable here.
    if (!HasStatusOk(init))
        return QorxResult::ReplyNotUsable;
    // Only a named system must confirm its package registration. The framework's own init is
    // accepted without that child element.
    if (!systemName.isEmpty() &&
        !HasStatusOk(init->FindElementByName(QStringLiteral("system_package_register"))))
        return QorxResult::RegistrationNotConfirmed;
    return QorxResult::Success;
}

QorxResultCode ReadServiceReply(CX2Validator& reply, const QString& elementName)
{
    return HasStatusOk(reply.GetRoot().FindElementByName(elementName)) ? QorxResult::Success
                                                                       : QorxResult::ReplyNotUsable;
}

QString ReadAttribute(CX2Validator& reply, const QString& elementName, const QString& attribute)
{
    const CX2Element* element = reply.GetRoot().FindElementByName(elementName);
    return element ? element->GetAttributeValue(attribute) : QString();
}

std::map<QString, int> ReadNumbers(CX2Validator& reply, const QString& elementName)
{
    std::map<QString, int> numbers;
    if (const CX2Element* element = reply.GetRoot().FindElementByName(elementName))
    {
        // Each attribute name becomes a key. A reply element with no attributes gives an empty
        // map, just as a missing element does.
        for (int i = 0; i < element->GetAttributeCount(); ++i)
            numbers[element->GetAttribute(i)->GetName()] =
                QorxText::LeadingNumber(element->GetAttribute(i)->GetValue());
    }
    return numbers;
}

void CollectItems(CX2Validator& reply, const QString& item, const QString& idAttribute,
                  const QString& valueAttribute, std::map<QString, QString>& items)
{
    QList<CX2Element*> found;
    reply.FindElementsByName(found, item);
    for (const CX2Element* element : std::as_const(found))
    {
        const QString id = element->GetAttributeValue(idAttribute);
        // Items without an id are skipped. The map is not cleared, so entries already in it stay
        // unless an item overwrites them.
        if (!id.isEmpty())
            items[id] = element->GetAttributeValue(valueAttribute);
    }
}
} // namespace QorxReply
