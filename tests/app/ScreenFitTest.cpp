// The program on a screen of 1600 x 1000 device pixels, started three times in a row as a person
// changes the desktop's scale: at 100 %, at 200 % and at 100 % again. Each time every window it
// shows (the main window and the Intro Menu over it) lies within the screen, and the main window
// opens where it was closed, in the size it was placed at unless the person changed it. The windows and their
// geometry are listed in test-artifacts/screen-fit.txt beside a picture of the screen at each step.
#include "ShellTestSupport.h"

#include "support/EventLoopWait.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <csignal>

using namespace ShellTest;

namespace
{
struct ShownWindow
{
    QString title;
    QRect geometry;
};

QString Xdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(SystemProgram(QStringLiteral("xdotool")), arguments);
    WaitForEnd(xdotool);
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
}

// The windows of the process that X shows, in device pixels of the screen.
std::vector<ShownWindow> ShownWindowsOf(qint64 pid)
{
    std::vector<ShownWindow> windows;
    for (const QString& id : WindowManager::ShownWindowsOf(pid))
    {
        QMap<QString, int> values;
        const QString shell = Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        for (const QString& line : shell.split(u'\n', Qt::SkipEmptyParts))
            values[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
        const QString title = Xdotool({QStringLiteral("getwindowname"), id});
        // Only titled windows are judged; the list holds the unnamed ones too, a menu among them.
        if (title.isEmpty())
            continue;
        windows.push_back({title, QRect(values[QStringLiteral("X")], values[QStringLiteral("Y")],
                                        values[QStringLiteral("WIDTH")], values[QStringLiteral("HEIGHT")])});
    }
    return windows;
}

bool Shows(const std::vector<ShownWindow>& windows, const QString& title)
{
    return std::any_of(windows.begin(), windows.end(),
                       [&](const ShownWindow& w) { return w.title == title; });
}

QString TableLine(const QString& run, const ShownWindow& window)
{
    const QRect& g = window.geometry;
    return QStringLiteral("| %1 | %2 | %3, %4 | %5 x %6 |")
        .arg(run, window.title)
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}
} // namespace

class ScreenFit : public ShellProgram
{
protected:
    // Starts the program at the scale, waits for the Intro Menu over its main window, takes the
    // windows it shows and a picture of the screen, and ends it as a logout does, which keeps
    // the main window's placement for the next start.
    std::vector<ShownWindow> RunAtScale(const char* scale, const QString& picture)
    {
        const QByteArray before = qgetenv("QT_SCALE_FACTOR");
        qputenv("QT_SCALE_FACTOR", scale);
        QProcess program;
        PeerGroupGuard group;
        // The program as a person starts it, its start-up picture's time included.
        const bool started = StartProgramProcess(program, group, Path(QStringLiteral("program")), {},
                                                 QStringLiteral(KV_PROGRAM));
        qputenv("QT_SCALE_FACTOR", before);
        EXPECT_TRUE(started);
        std::vector<ShownWindow> windows;
        EXPECT_TRUE(Eventually(
            [&]
            {
                windows = ShownWindowsOf(program.processId());
                return windows.size() == 2 && Shows(windows, QStringLiteral("Intro Menu"));
            },
            "the Intro Menu over the main window"));
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(picture));
        ::kill(pid_t(program.processId()), SIGTERM);
        EXPECT_TRUE(WaitForEnd(program)) << "the program ends";
        return windows;
    }
};

TEST_F(ScreenFit, EveryWindowOpensWithinTheScreenWhenTheScaleChanges)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "registered on X only";
    const QRect screen(QPoint(), QGuiApplication::primaryScreen()->size());
    ASSERT_EQ(screen.size(), QSize(1600, 1000));
    const struct
    {
        const char* scale;
        const char* name;
    } runs[] = {{"1", "at 100 %"}, {"2", "at 200 %, after 100 %"}, {"1", "at 100 %, after 200 %"}};
    QStringList table{QStringLiteral("| run | window | position | size |"),
                      QStringLiteral("|---|---|---|---|")};
    std::vector<QRect> mainWindow;
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.name);
        const QString picture =
            QStringLiteral(KV_ARTIFACT_DIR "/screen-fit-%1.png").arg(mainWindow.size() + 1);
        for (const ShownWindow& window : RunAtScale(run.scale, picture))
        {
            table << TableLine(QLatin1String(run.name), window);
            EXPECT_TRUE(screen.contains(window.geometry))
                << TableLine(QLatin1String(run.name), window).toStdString();
            if (window.title != QLatin1String("Intro Menu"))
                mainWindow.push_back(window.geometry);
        }
    }
    QFile listing(QStringLiteral(KV_ARTIFACT_DIR "/screen-fit.txt"));
    ASSERT_TRUE(listing.open(QIODevice::WriteOnly));
    listing.write(table.join(u'\n').toUtf8() + '\n');
    ASSERT_EQ(mainWindow.size(), 3u);
    // At 200 % the window's least size made it taller than its placement: back at 100 % it has
    // the size it was placed at, where it was at 200 %.
    EXPECT_EQ(mainWindow[2].topLeft(), mainWindow[1].topLeft()) << "where it was at 200 %";
    EXPECT_EQ(mainWindow[2].size(), mainWindow[0].size()) << "the size it had at 100 % before";
}
