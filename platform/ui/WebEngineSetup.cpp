#include "platform/ui/WebEngineSetup.h"

#include <QCoreApplication>

#include <unistd.h>

void PrepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // On Linux the engine builds no accessibility tree of its pages unless this is set when it
    // starts: a screen reader then finds every page of ours empty. Set, the engine still builds
    // the tree only while Qt's accessibility is active (a screen reader or another assistive
    // program is listening), and follows it when it turns on later. A value set by the person is left alone.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
}
