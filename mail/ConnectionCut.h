#pragma once

#include <mutex>

// Lets another thread end a blocking connection's waits: Cut shuts the connection down, which
// wakes its owner's receive at once and tells the server that the client has gone. The owner
// attaches its socket's handle while the connection stands and detaches it before closing it,
// so a cut never reaches a handle the system has given to someone else. A connection attached
// after the cut is shut down at once.
class CConnectionCut
{
public:
    void Attach(int handle);
    void Detach();
    void Cut();

private:
    std::mutex m_mutex;
    int m_handle{0};
    bool m_cut{false};
};
