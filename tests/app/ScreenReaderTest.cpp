// What a screen reader hears of the program's windows: a second process reads them over the
// desktop's accessibility bus with the desktop's own client library, as assistive technology
// does, while the program answers from its event loop. Each window's tree is kept as an artefact.
#include "AccessibleWindows.h"
#include "support/EventLoopWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace ShellTest;

namespace
{
struct Heard
{
    bool found = false;
    int items = 0;
    QStringList problems;
};

// One reading of the window titled so; not found while the window is not on the bus yet.
Heard ReadOnce(const QString& title, const QString& dump)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KV_SOURCE_DIR "/tests/support/accessible_tree.py"),
                  QString::number(QCoreApplication::applicationPid()), title, dump});
    // The program answers each of the reader's questions from its loop: a loop that sleeps
    // between turns would make every question wait.
    const bool ended = WaitInEventLoop([&] { return reader.state() == QProcess::NotRunning; }, 120000);
    EXPECT_TRUE(ended && reader.exitCode() == 0) << reader.readAllStandardError().toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    Heard heard;
    heard.found = answer.value(QLatin1String("found")).toBool();
    heard.items = answer.value(QLatin1String("items")).toInt();
    for (const QJsonValue& problem : answer.value(QLatin1String("problems")).toArray())
        heard.problems << problem.toString();
    return heard;
}

// Reads the window as soon as it is on the bus and fails on every item that takes the focus and
// is heard without a name, shown or not, and on every filler but a named web view.
void ExpectEveryItemNamed(QWidget* window, const QString& artefact)
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    const QString dump = QStringLiteral(KV_ARTIFACT_DIR "/") + artefact;
    Heard heard;
    EXPECT_TRUE(Eventually(
        [&]
        {
            heard = ReadOnce(window->windowTitle(), dump);
            return heard.found;
        },
        60000,
        artefact.toStdString() + ": the window \"" + window->windowTitle().toStdString() + "\" on the bus"));
    EXPECT_GT(heard.items, 1) << artefact.toStdString();
    EXPECT_TRUE(heard.problems.isEmpty())
        << artefact.toStdString() << ": heard without a name or as a filler:\n"
        << heard.problems.join(u'\n').toStdString();
}
} // namespace

// The main window on each of its three pages, the window of a mailing list's recipients, three
// dialogs and the Intro Menu, as a screen reader hears them.
TEST_F(ShellProgram, AScreenReaderHearsANameForEveryItemOfTheWindows)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "reads the windows over the desktop's accessibility bus: registered on X only";
    ASSERT_TRUE(WriteNewsletter(Document("Heard.kvnl"), "Heard"));
    ASSERT_TRUE(WriteMailingList(Document("Readers.kvml"), "Readers",
                                 {"ada@example.org", "ben@example.org", "cleo@example.org"}));
    CMainWnd& window = StartProgram();
    window.MoveWindow(0, 0, 1100, 800);
    ASSERT_TRUE(window.OpenNewsletter(Document("Heard.kvnl")));
    AccessibleWindows::ReadEach(
        window, [](QWidget* shown, const QString& name)
        { ExpectEveryItemNamed(shown, QStringLiteral("screen-reader-") + name + ".txt"); });

    ASSERT_TRUE(window.OpenMailingList(Document("Readers.kvml")));
    ExpectEveryItemNamed(window.GetSafeHwnd(), QStringLiteral("screen-reader-mailing-list-recipients.txt"));
}
