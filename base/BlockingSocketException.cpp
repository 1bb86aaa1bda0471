/*
 * Builds the socket failures that callers receive as heap pointers. The plain constructor reads
 * errno, TimedOut sets ETIMEDOUT and the wait that ran out, and Unresolved marks a resolver
 * failure and keeps the host name.
 */
#include "base/BlockingSocketException.h"

#include <cerrno>

CBlockingSocketException::CBlockingSocketException(const QString& operation)
    : CBlockingSocketException(operation, errno)
{
}

CBlockingSocketException::CBlockingSocketException(const QString& operation, int errorCode)
    : m_errorCode(errorCode), m_operation(operation)
{
}

CBlockingSocketException* CBlockingSocketException::TimedOut(const QString& operation,
                                                             std::chrono::milliseconds waited)
{
    auto* error = new CBlockingSocketException(operation, ETIMEDOUT);
    error->m_waited = waited;
    return error;
}

CBlockingSocketException* CBlockingSocketException::Unresolved(const QString& host, int resolverCode)
{
    // The resolver's EAI_ code goes into the ordinary error code field, so IsUnresolved must be
    // checked before reading GetErrorCode as errno.
    auto* error = new CBlockingSocketException(QStringLiteral("Resolve"), resolverCode);
    error->m_unresolved = true;
    error->m_unresolvedHost = host;
    return error;
}
