/*
 * Keeps the handle and the cut flag under one mutex, so attaching, detaching and cutting never
 * interleave.
 */
#include "mail/ConnectionCut.h"

#include <sys/socket.h>

void CConnectionCut::Attach(int handle)
{
    const std::lock_guard lock(m_mutex);
    m_handle = handle;
    if (m_cut && m_handle > 0)
        shutdown(m_handle, SHUT_RDWR);
}

void CConnectionCut::Detach()
{
    const std::lock_guard lock(m_mutex);
    // Zero marks no connection, so a later Cut shuts nothing down.
    m_handle = 0;
}

void CConnectionCut::Cut()
{
    const std::lock_guard lock(m_mutex);
    m_cut = true;
    if (m_handle > 0)
        shutdown(m_handle, SHUT_RDWR);
}
