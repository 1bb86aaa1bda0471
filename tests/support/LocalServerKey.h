#pragma once

#include "platform/net/LocalServer.h"

#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

// Gives every request of a test's own web engine profile the run's key, as the program's browsers
// give their requests to the local server: without it the server refuses the page.
class CLocalServerKeyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        info.setHttpHeader(LocalServer::KeyHeader(), LocalServer::Key());
    }
};
