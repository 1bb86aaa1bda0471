#pragma once

#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// A window of this program as a screen reader hears it: a second process reads it over the
// desktop's accessibility bus with the desktop's own client library, while the program answers
// from its event loop.
namespace ScreenReading
{
struct Heard
{
    bool found = false;
    int items = 0;
    QStringList problems;
    // One item a line, indented by its depth: role "name" [states] actions: ... description: "..."
    QStringList lines;
};

// One reading of the window titled so into the file; not found while the window is not on the
// bus yet.
inline Heard ReadOnce(const QString& title, const QString& dump)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KV_SOURCE_DIR "/tests/support/accessible_tree.py"),
                  QString::number(QCoreApplication::applicationPid()), title, dump});
    // The program answers each of the reader's questions from its loop: a loop that sleeps
    // between turns would make every question wait.
    const bool ended = WaitInEventLoop([&] { return reader.state() == QProcess::NotRunning; });
    EXPECT_TRUE(ended && reader.exitCode() == 0) << reader.readAllStandardError().toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    Heard heard;
    heard.found = answer.value(QLatin1String("found")).toBool();
    heard.items = answer.value(QLatin1String("items")).toInt();
    for (const QJsonValue& problem : answer.value(QLatin1String("problems")).toArray())
        heard.problems << problem.toString();
    QFile file(dump);
    if (heard.found && file.open(QIODevice::ReadOnly))
        heard.lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return heard;
}

// The depth of an item's line.
inline int Depth(const QString& line)
{
    return int(line.size() - QStringView(line).trimmed().size()) / 2;
}
} // namespace ScreenReading
