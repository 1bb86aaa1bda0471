/*
 * Compares the scheme that LinkScheme returns with lowercase literals using an exact comparison;
 * an empty scheme also passes.
 */
#include "dialogs/LinkAddress.h"

bool IsAllowedLinkAddress(const QString& address)
{
    const QString scheme = LinkScheme(address);
    return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
}
