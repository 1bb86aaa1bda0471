#include "platform/ui/EditingLibrary.h"

#include <QDir>
#include <QFile>

namespace
{
QString ReadResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The files editing-*.js, in name order, extend the core.
QString ReadLibrary()
{
    QString source = ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n') +
                     ReadResource(QStringLiteral(":/scripts/editing.js"));
    const QDir scripts(QStringLiteral(":/scripts"));
    for (const QString& name : scripts.entryList({QStringLiteral("editing-*.js")}, QDir::Files, QDir::Name))
        source += QLatin1Char('\n') + ReadResource(scripts.filePath(name));
    return source;
}
} // namespace

const QString& EditingLibrarySource()
{
    static const QString source = ReadLibrary();
    return source;
}

QWebEngineScript EditingLibraryScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("kvEditing"));
    script.setSourceCode(EditingLibrarySource());
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Setting it up takes the renderer a few milliseconds, which a page in view mode would
    // otherwise wait for before it shows.
    script.setInjectionPoint(QWebEngineScript::Deferred);
    script.setRunsOnSubFrames(false);
    return script;
}

QString EditingLibraryCall(const char* function)
{
    return QStringLiteral("(function () { return typeof kvEditing === 'object' ?"
                          " kvEditing.call('%1', []) : null; })()")
        .arg(QLatin1String(function));
}
