#pragma once

#include <QString>

#include <chrono>

// The failure of a socket operation, thrown as a pointer to a new object; whoever catches it
// deletes it. The operation names the step for the program's own use; what a person reads is
// made from the error code, the wait that ran out and the name that was not found.
class CBlockingSocketException
{
public:
    // Takes the error code from errno, as left by the failed call.
    explicit CBlockingSocketException(const QString& operation);
    CBlockingSocketException(const QString& operation, int errorCode);

    // A wait that ran out (ETIMEDOUT) after so long.
    static CBlockingSocketException* TimedOut(const QString& operation, std::chrono::milliseconds waited);
    // A host name the resolver could not turn into an address; the code is the resolver's
    // (EAI_...), not errno.
    static CBlockingSocketException* Unresolved(const QString& host, int resolverCode);

    int GetErrorCode() const { return m_errorCode; }
    QString GetOperation() const { return m_operation; }
    std::chrono::milliseconds GetWaited() const { return m_waited; }
    bool IsUnresolved() const { return m_unresolved; }
    QString GetUnresolvedHost() const { return m_unresolvedHost; }

private:
    int m_errorCode{0};
    QString m_operation;
    std::chrono::milliseconds m_waited{0};
    bool m_unresolved{false};
    QString m_unresolvedHost;
};
