/*
 * Posts a finished call to the UI thread, where it is dropped if its token was abandoned
 * meanwhile.
 */
#include "platform/ui/BackgroundCall.h"

#include "platform/ui/NestedWait.h"

#include <QCoreApplication>
#include <QMetaObject>

void CBackgroundCall::Abandon()
{
    if (m_token)
        m_token->abandoned = true;
    m_token.reset();
}

void CBackgroundCall::Deliver(const std::shared_ptr<Token>& token, std::function<void()> call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [token, call = std::move(call)]
        {
            CNestedWait::RunOutside(
                [token, call]
                {
                    // Read on the UI thread when the call runs, so an Abandon made after posting
                    // still stops it.
                    if (!token->abandoned)
                        call();
                });
        },
        Qt::QueuedConnection);
}
