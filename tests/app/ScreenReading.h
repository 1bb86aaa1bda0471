#pragma once

#include "support/EventLoopWait.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// A window of this program as a screen reader hears it: a second process reads it over the
// desktop's accessibility bus with the desktop's own client library, while the program answers
// from its event loop.
namespace ScreenReading
{
struct Heard
{
    bool found = false;
    // An item went away while the window was read.
    bool changing = false;
    int items = 0;
    QStringList problems;
    // One item a line, indented by its depth: role "name" [states] actions: ... description: "..."
    QStringList lines;
    // The names of the program's windows that a screen reader offers.
    QStringList windows;
};

// What the reader answered, and its dump's lines.
inline Heard HeardFrom(const QByteArray& output, const QString& dump)
{
    const QJsonObject answer = QJsonDocument::fromJson(output).object();
    Heard heard;
    heard.found = answer.value(QLatin1String("found")).toBool();
    heard.changing = answer.value(QLatin1String("changing")).toBool();
    heard.items = answer.value(QLatin1String("items")).toInt();
    for (const QJsonValue& problem : answer.value(QLatin1String("problems")).toArray())
        heard.problems << problem.toString();
    for (const QJsonValue& window : answer.value(QLatin1String("windows")).toArray())
        heard.windows << window.toString();
    QFile file(dump);
    if (heard.found && file.open(QIODevice::ReadOnly))
        heard.lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return heard;
}

// Which nameless items are problems: those a person can act on, or also every panel, for a
// window whose panels are all groups or controls.
enum class Sweep
{
    ActedOn,
    AlsoPanels,
};

namespace Detail
{
// The case's screen reader, started at its first reading (and again after one that ended): one
// process for all the readings, its start costing more than the reading of a small window. It
// goes with the application, or at the end of its input when the case's process ends otherwise.
inline QProcess& Reader()
{
    static QPointer<QProcess> reader;
    if (!reader)
        reader = new QProcess(QCoreApplication::instance());
    if (reader->state() == QProcess::NotRunning)
        reader->start(SystemPython(), {QStringLiteral(KV_SOURCE_DIR "/tests/support/accessible_tree.py")});
    return *reader;
}

// The reader's answers so far, by the number of the reading each answers: a reading may be asked
// while another waits (by a step that the wait's loop runs), and one that the case stopped
// awaiting at its bound answers late. Each reading takes its own answer.
inline QHash<int, QByteArray>& Answers(QProcess& reader)
{
    static QHash<int, QByteArray> answers;
    while (reader.canReadLine())
    {
        const QByteArray line = reader.readLine();
        answers.insert(QJsonDocument::fromJson(line).object().value(QLatin1String("id")).toInt(), line);
    }
    return answers;
}
} // namespace Detail

// One reading of the window titled so, of this program or of the one with the process id, into
// the file; not found while the window is not on the bus yet. A reading of a window that is
// changing (an item gone while read, or a question the bus did not answer in its time while the
// window is built) is begun again, up to the case's bound, where it ends not found. The reader
// answers by itself, each of its questions within the bus's time: on a busy machine a reading
// takes long, and one cut short at a time of the case's own would be begun again for ever.
inline Heard ReadOnce(const QString& title, const QString& dump, Sweep sweep = Sweep::ActedOn,
                      qint64 pid = QCoreApplication::applicationPid())
{
    static int readings = 0;
    for (;;)
    {
        QProcess& reader = Detail::Reader();
        const int asked = ++readings;
        const QJsonObject reading{{QLatin1String("id"), asked},
                                  {QLatin1String("pid"), pid},
                                  {QLatin1String("title"), title},
                                  {QLatin1String("dump"), dump},
                                  {QLatin1String("panels"), sweep == Sweep::AlsoPanels}};
        reader.write(QJsonDocument(reading).toJson(QJsonDocument::Compact) + '\n');
        // The program answers each of the reader's questions from its loop: a loop that sleeps
        // between turns would make every question wait. At the bound the wait says so.
        if (!WaitInEventLoop(
                [&] {
                    return Detail::Answers(reader).contains(asked) || reader.state() == QProcess::NotRunning;
                }))
            return {};
        const QByteArray answer = Detail::Answers(reader).take(asked);
        if (answer.isEmpty())
        {
            ADD_FAILURE() << "the screen reader ended: " << reader.readAllStandardError().toStdString();
            return {};
        }
        const Heard heard = HeardFrom(answer, dump);
        if (!heard.changing)
            return heard;
    }
}

// The depth of an item's line.
inline int Depth(const QString& line)
{
    return int(line.size() - QStringView(line).trimmed().size()) / 2;
}

// Whether the item of the line says it has the keys: "focused" among its states.
inline bool HeardFocused(const QString& line)
{
    static const QRegularExpression focused(QStringLiteral("\" \\[[^\\]]*\\bfocused\\b"));
    return focused.match(line).hasMatch();
}

// Whether the item of the line lies inside the item of the line above it.
inline bool Within(const QStringList& lines, int line, int above)
{
    const int depth = Depth(lines[above]);
    for (int i = above + 1; i <= line; ++i)
    {
        if (Depth(lines[i]) <= depth)
            return false;
    }
    return line > above;
}

// Whether the item of the line, or one of the items that hold it, has the name.
inline bool NamedOrWithin(const QStringList& lines, int line, const QString& name)
{
    for (int depth = Depth(lines[line]) + 1; line >= 0; --line)
    {
        if (Depth(lines[line]) >= depth)
            continue;
        depth = Depth(lines[line]);
        if (lines[line].section(u'"', 1, 1) == name)
            return true;
    }
    return false;
}

// The lines of the items a screen reader hears focused, when they lie on one line down the tree
// (a view that hands its focus to what it holds); empty when none is, or they lie apart.
inline std::vector<int> FocusChain(const QStringList& lines)
{
    std::vector<int> chain;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (!HeardFocused(lines[i]))
            continue;
        if (!chain.empty() && !Within(lines, i, chain.back()))
            return {};
        chain.push_back(i);
    }
    return chain;
}
} // namespace ScreenReading
