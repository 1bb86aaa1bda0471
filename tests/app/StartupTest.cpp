/*
 * Tests how the program starts, places its main window and handles its start switches.
 * MainWindowPlacement::Compute takes a screen (whole geometry, available part, pixel ratio), the
 * Shift state, a saved rectangle string and a saved show command, and returns the rectangle and
 * show command to use; Unforced chooses the rectangle to keep at close. The Startup tests write
 * settings or files first, call Program to install a fresh RecordingProgram in m_app, then drive
 * one step (HandleSwitches, FinishPendingUpdates, LoadLanguageModule, InitInstance) or a full
 * StartProgram/StopProgram. Because message boxes land in the program's messages list, a test can
 * check exactly what the person would be told.
 */
#include "ShellTestSupport.h"

#include "app/MainWindowPlacement.h"
#include "controls/ControlTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "support/AnsweringApp.h"
#include "support/CaseWait.h"
#include "support/GuardedFifo.h"

#include <QFile>
#include <QFileInfo>
#include <QScreen>

using namespace ShellTest;

namespace
{

// The program with its message boxes written down instead of shown.
using RecordingProgram = AnsweringProgram<CKelvora>;

// Starts with the arguments, as the program would be started with them.
class Startup : public ShellProgram
{
protected:
    // Each call replaces any earlier program in m_app, so a test that loops over cases gets a
    // fresh program per case. Its program file sits in the test's program folder, which is created
    // here, so anything resolved against that file's folder lands inside the test's tree.
    RecordingProgram& Program(const QStringList& arguments = {})
    {
        auto app = std::make_unique<RecordingProgram>();
        app->m_programFile = Path("program/kelvora");
        app->m_fileAttempts = 2;
        app->m_filePauseMs = 10;
        app->m_arguments = arguments;
        // The command line is the arguments joined by single spaces, so
        // {"-restart_cleanup:\"kelvora_old\"", "June.kvnl"} gives -restart_cleanup:"kelvora_old"
        // June.kvnl.
        app->m_lpCmdLine = arguments.join(u' ');
        QDir().mkpath(Path("program"));
        // The reference is taken before the move, since app is empty afterwards; it stays valid
        // only while m_app holds this program.
        RecordingProgram& program = *app;
        m_app = std::move(app);
        return program;
    }
};
} // namespace

TEST(MainWindowPlacement, SavedPlacementIsTakenUnlessShiftIsHeld)
{
    struct Case
    {
        const char* name;
        QSize screen;
        bool shift;
        std::optional<QString> rect;
        std::optional<quint32> showCommand;
        CRect expected;
        std::optional<int> expectedShow;
    };
    // With nothing saved, the 1280 x 1024 screen keeps 128 pixels free on every side (1280 - 128 =
    // 1152, 1024 - 128 = 896), while 800 x 600 gets the whole screen. Three numbers keep the
    // default rectangle but not the default show command. In " -5,x7,100px,200" the sign is read,
    // "x7" gives 0 and "100px" gives 100; the rectangle -5,0,100,200 is then moved 5 to the right
    // onto the screen, giving 0,0,105,200.
    const Case cases[] = {
        {"small screen, nothing saved", {800, 600}, false, {}, {}, {0, 0, 800, 600}, {}},
        {"large screen, nothing saved", {1280, 1024}, false, {}, {}, {128, 128, 1152, 896}, {}},
        {"saved", {1280, 1024}, false, "10,20,810,620", 1, {10, 20, 810, 620}, 1},
        {"three numbers keep the default", {1280, 1024}, false, "10,20,810", 3, {128, 128, 1152, 896}, 3},
        {"leading digits, a sign, none", {1280, 1024}, false, " -5,x7,100px,200", {}, {0, 0, 105, 200}, {}},
        {"Shift ignores both", {1280, 1024}, true, "10,20,810,620", 3, {128, 128, 1152, 896}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One rectangle serves as both the whole and the available screen, at a pixel ratio of 1.
        const QRect screen(QPoint(), c.screen);
        const MainWindowPlacement placement =
            MainWindowPlacement::Compute({screen, screen, 1}, c.shift, c.rect, c.showCommand);
        EXPECT_EQ(placement.rect, c.expected);
        EXPECT_EQ(placement.showCommand, c.expectedShow);
    }
}

// The saved rectangle is in device pixels: at another scale the window covers the same part of
// the screen, and whatever was saved, it opens within the part of the screen that the desktop's
// panels leave, kept where it fits.
TEST(MainWindowPlacement, TheWindowOpensWithinTheScreenAtAnyScale)
{
    struct Case
    {
        const char* name;
        qreal pixelRatio;
        const char* saved;
        CRect expected;
    };
    // 1600 x 1000 device pixels with a panel of 40 along the top.
    const Case cases[] = {
        {"fits: kept", 1, "100,100,1124,868", {100, 100, 1124, 868}},
        {"at twice the scale: half as many logical pixels", 2, "100,100,1124,868", {50, 50, 562, 434}},
        {"saved at twice the scale, back at one: the same part of the screen",
         1,
         "0,40,1600,1000",
         {0, 40, 1600, 1000}},
        {"larger than the screen: shrunk", 1, "0,0,2048,1536", {0, 40, 1600, 1000}},
        {"partly off the screen: moved in", 1, "1000,700,1800,1300", {800, 400, 1600, 1000}},
        {"off the screen on the left and above", 2, "-400,-400,400,400", {0, 20, 400, 420}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The screen in logical pixels: at ratio 2 it is 800 x 500 with a panel of 20, at ratio 1
        // it is 1600 x 1000 with a panel of 40.
        const QRect whole(0, 0, qRound(1600 / c.pixelRatio), qRound(1000 / c.pixelRatio));
        const QRect available = whole.adjusted(0, qRound(40 / c.pixelRatio), 0, 0);
        const MainWindowPlacement placement = MainWindowPlacement::Compute(
            {whole, available, c.pixelRatio}, false, QString::fromLatin1(c.saved), {});
        EXPECT_EQ(placement.rect, c.expected);
    }
}

// A screen beside another keeps its corner where it is in device pixels at any scale, and only
// the distances from it scale: a placement saved on it at one scale comes back on it at another.
TEST(MainWindowPlacement, APlacementOnASecondScreenComesBackOnItAtAnyScale)
{
    // The second screen, 1600 x 1000 device pixels right of a first one as wide.
    for (const qreal pixelRatio : {1.0, 1.25, 2.0})
    {
        SCOPED_TRACE(pixelRatio);
        // The origin stays at device x 1600 and only the size is divided. At 1.25 the screen is
        // 1280 x 800 logical, and the saved left edge, 200 device pixels from the corner, becomes
        // 160 logical pixels from it.
        const QRect whole(1600, 0, qRound(1600 / pixelRatio), qRound(1000 / pixelRatio));
        const ScreenArea second{whole, whole, pixelRatio};
        const MainWindowPlacement placement =
            MainWindowPlacement::Compute(second, false, QStringLiteral("1800,200,2800,900"), {});
        EXPECT_TRUE(whole.contains(placement.rect.ToQRect()));
        // Mapping back to device pixels must give the saved 1800,200,2800,900 as a QRect with a
        // width of 1000 and a height of 700.
        EXPECT_EQ(second.ToDevice(placement.rect.ToQRect()), QRect(1800, 200, 1000, 700));
    }
}

// A window its least size made larger than its placement at a large scale keeps the placement
// for the next start, where a smaller scale has room for it; a size the person gave it is kept.
TEST(MainWindowPlacement, ASizeForcedByTheLeastSizeIsNotKept)
{
    const QSize least(400, 500);
    const struct
    {
        const char* name;
        CRect placed;
        CRect closed;
        CRect kept;
    } cases[] = {
        {"taller by the least size", {10, 20, 522, 404}, {10, 20, 522, 520}, {10, 20, 522, 404}},
        {"taller, then fitted to the screen", {0, 0, 512, 384}, {0, 5, 512, 475}, {0, 5, 512, 389}},
        {"made larger by the person", {0, 0, 512, 384}, {0, 0, 700, 600}, {0, 0, 700, 600}},
        {"placed larger than the least size", {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {"moved", {0, 0, 512, 384}, {100, 50, 612, 550}, {100, 50, 612, 434}},
    };
    // Each placed height here is 384, below the least height of 500, and each width is at least
    // the least width of 400. Where the closed height equals 500 only because of the least size,
    // the kept height goes back to 384 while the closed top is kept (5 + 384 = 389, 50 + 384 =
    // 434). A closed size of 700 x 600 is above the least size, so it is kept as it is.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainWindowPlacement::Unforced(c.closed, c.placed, least), c.kept);
    }
}

TEST(MainWindowPlacement, AMinimisedWindowComesBackNormal)
{
    // A saved minimised state, whether SW_SHOWMINIMIZED or SW_MINIMIZE, is applied as
    // SW_SHOWNORMAL; maximised and normal are applied as saved.
    const std::pair<quint32, int> cases[] = {{SW_SHOWMINIMIZED, SW_SHOWNORMAL},
                                             {SW_MINIMIZE, SW_SHOWNORMAL},
                                             {SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
                                             {SW_SHOWNORMAL, SW_SHOWNORMAL}};
    for (const auto& [saved, applied] : cases)
        EXPECT_EQ(
            MainWindowPlacement::Compute({QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), 1}, false, {}, saved)
                .ShowCommandToApply(),
            applied)
            << saved;
}

TEST_F(Startup, TheWindowComesBackWhereItWasClosed)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    WriteAppSettingString(HKEY_CURRENT_USER, "WindowNormalRect", "30,40,630,580");
    WriteAppSettingDword(HKEY_CURRENT_USER, "WindowShowCmd", SW_SHOWMINIMIZED);
    Program();
    CMainWnd& window = StartProgram();
    EXPECT_FALSE(window.GetSafeHwnd()->isMinimized()) << "a minimised window comes back normal";
    // The saved right and bottom edges become a width and height: 630 - 30 = 600 and 580 - 40 =
    // 540.
    EXPECT_EQ(window.GetSafeHwnd()->geometry(), QRect(30, 40, 600, 540)) << "screen " << screen.width();

    // MoveWindow takes x, y, width and height, so the rectangle written at exit is
    // 50,60,50+700,60+560.
    window.MoveWindow(50, 60, 700, 560);
    window.SendMessage(WM_COMMAND, ID_APP_EXIT);
    // The settings are read only once the window is gone, so the test sees them as they stand
    // after exit.
    ASSERT_TRUE(WaitFor([&] { return !m_app->GetMainWnd()->IsWindow(); })) << "Exit destroys the window";
    QString rect;
    quint32 show = 0;
    ReadAppSettingString(HKEY_CURRENT_USER, "WindowNormalRect", rect);
    ReadAppSettingDword(HKEY_CURRENT_USER, "WindowShowCmd", show);
    EXPECT_EQ(rect, "50,60,750,620");
    EXPECT_EQ(show, quint32(SW_SHOWNORMAL));
}

// A settings file that the program will neither read nor write is told as the program starts, not
// after a session on default settings; once, though every write of the session is refused.
TEST_F(Startup, ASettingsFileThatIsNoFileOfOursIsToldAtTheStart)
{
    const QString path = CSettingsStore::FilePath(HKEY_CURRENT_USER);
    const QString aside = Path("settings-aside.conf");
    // The real settings file is moved aside so that its path can be taken first by a link to it,
    // then by a FIFO.
    ASSERT_TRUE(QFile::rename(path, aside));
    for (const bool fifo : {false, true})
    {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        std::optional<GuardedFifo> pipe;
        if (fifo)
            pipe.emplace(path);
        else
            ASSERT_TRUE(QFile::link(aside, path));
        RecordingProgram& program = Program();
        CMainWnd& window = StartProgram();
        const QString told =
            QStringLiteral(
                "The settings file %1 is %2, so it was neither read nor written.\nKelvora runs on its "
                "default settings, and settings changed in this session are not kept.")
                .arg(path, fifo ? "a named pipe (FIFO)" : "a symbolic link");
        // Exactly one message is expected right after start, with its text naming the path and the
        // kind of file.
        EXPECT_EQ(program.messages, QStringList{told});
        window.SendMessage(WM_COMMAND, ID_APP_EXIT);
        ASSERT_TRUE(WaitFor([&] { return !m_app->GetMainWnd()->IsWindow(); }));
        EXPECT_EQ(program.messages, QStringList{told}) << "the refused write at the end is not told again";
        StopProgram();
        if (pipe)
        {
            EXPECT_FALSE(pipe->WaitedOn());
        }
        // The pipe is closed and the path removed so that the next case, or the end of the test,
        // finds no file at the settings path.
        pipe.reset();
        QFile::remove(path);
    }
}

TEST_F(Startup, LanguageModuleIsLoadedForAnyCodeButExactlyEn)
{
    WriteAppSettingString(HKEY_LOCAL_MACHINE, "SystemPath", Path("data"));
    struct Case
    {
        const char* name;
        std::optional<QString> lang;
        QStringList messages;
    };
    const Case cases[] = {
        {"absent", {}, {}},
        {"empty", "", {}},
        {"exactly en", "en", {}},
        {"EN is another code",
         "EN",
         {"Can't load resource library for language (langcode = EN)\nReverting to English"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The absent case runs first, before this test has written any Lang value.
        if (c.lang)
            WriteAppSettingString(HKEY_CURRENT_USER, "Lang", *c.lang);
        RecordingProgram& program = Program();
        InitAppPaths();
        program.LoadLanguageModule();
        // The language code is "en" in every case, including when the "EN" module fails to load.
        EXPECT_EQ(GetLanguageCode(), "en");
        EXPECT_EQ(program.messages, c.messages);
        if (!c.messages.isEmpty())
        {
            // The failure for "EN" is shown as an error box.
            EXPECT_EQ(program.types.value(0), UINT(MB_ICONERROR));
        }
    }
}

TEST_F(Startup, APendingLanguageModuleReplacesTheOldOneBeforeItIsLoaded)
{
    WriteAppSettingString(HKEY_LOCAL_MACHINE, "SystemPath", Path("data"));
    WriteAppSettingString(HKEY_CURRENT_USER, "Lang", "de");
    // An old German module is in place, and the compiled module beside it with the _new suffix is
    // the pending one.
    ASSERT_TRUE(WriteFile(Path("data/KelvoraResde.rcc"), "an old module the update replaces"));
    ScopedResourceModule module;
    // The module's strings file holds tab-separated ids and texts; id 12900 is the one read back
    // after loading.
    module.AddFile("strings/de.txt", "3002\tde\n12900\tKelvora - Deutsch\n");
    ASSERT_TRUE(module.Compile(Path("data/KelvoraResde_new.rcc")));
    RecordingProgram& program = Program();
    InitAppPaths();
    program.FinishPendingUpdates();
    // Finishing the updates must consume the _new file before the module is loaded, so the loaded
    // strings come from the new module.
    EXPECT_FALSE(QFileInfo::exists(Path("data/KelvoraResde_new.rcc")));
    program.LoadLanguageModule();
    EXPECT_TRUE(program.messages.isEmpty()) << program.messages.join(' ').toStdString();
    EXPECT_EQ(GetLanguageCode(), "de");
    EXPECT_EQ(LoadAppString(12900), "Kelvora - Deutsch");
}

TEST_F(Startup, PendingUpdaterIsFinishedInTheProgramFolderNotTheCurrentOne)
{
    ASSERT_TRUE(WriteFile(Path("program/kelvora_va"), "old updater"));
    ASSERT_TRUE(WriteFile(Path("program/kelvora_va_new"), "new updater"));
    ASSERT_TRUE(WriteFile(Path("elsewhere/kelvora_va_new"), "not ours"));
    const QString previous = QDir::currentPath();
    // The current folder holds a decoy updater file, so an update finished relative to the current
    // folder would be caught by the last two checks.
    QDir::setCurrent(Path("elsewhere"));
    Program().FinishPendingUpdates();
    QDir::setCurrent(previous);
    EXPECT_EQ(ReadFile(Path("program/kelvora_va")), "new updater");
    EXPECT_FALSE(QFileInfo::exists(Path("program/kelvora_va_new")));
    EXPECT_EQ(ReadFile(Path("elsewhere/kelvora_va_new")), "not ours");
    EXPECT_FALSE(QFileInfo::exists(Path("elsewhere/kelvora_va")));
}

TEST_F(Startup, RestartSwitchesActOnlyOnFilesOfTheProgramFolder)
{
    ASSERT_TRUE(WriteFile(Path("victim"), "outside the program folder"));
    ASSERT_TRUE(WriteFile(Path("program/sub/victim"), "in a sub-folder"));
    ASSERT_TRUE(WriteFile(Path("program/kelvora_old"), "the copy that started us"));
    struct Case
    {
        QString commandLine;
        bool goesOn;
        bool restart;
        QString removed;
        QString kept;
    };
    const Case cases[] = {
        {"-restart_cleanup:\"../victim\"", true, false, {}, Path("victim")},
        {"-restart_cleanup:\"sub/victim\"", true, false, {}, Path("program/sub/victim")},
        {"-restart_cleanup:\"\"", true, false, {}, {}},
        {"-restart:\"../victim\"", true, false, {}, Path("victim")},
        {"-restart_cleanup:\"kelvora_old", true, false, {}, Path("program/kelvora_old")},
        {"-restart_cleanup:\"kelvora_old\" June.kvnl", true, true, Path("program/kelvora_old"), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.commandLine.toStdString());
        // The command line is split on spaces, so an argument holding a quoted path with spaces
        // would not survive as one.
        RecordingProgram& program = Program(c.commandLine.split(u' '));
        // Every case lets the start go on; the file outside the program folder must survive each
        // one. Only a quoted name of a file in the program folder itself, with its closing quote,
        // removes that file.
        EXPECT_EQ(program.HandleSwitches(), c.goesOn);
        EXPECT_EQ(ReadFile(Path("victim")), "outside the program folder");
        if (!c.kept.isEmpty())
        {
            EXPECT_TRUE(QFileInfo::exists(c.kept));
        }
        if (!c.removed.isEmpty())
        {
            EXPECT_FALSE(QFileInfo::exists(c.removed));
        }
    }
}

TEST_F(Startup, RestartCopiesTheProgramAndStartsTheCopyWhichCleansUp)
{
    // The "program" is a script that notes how it was started; the note appears whole, so that the
    // test never reads it half written.
    const QString marker = Path("started-with");
    // The script writes its arguments to a .part file and then renames it, so the marker appears
    // only once it is complete.
    ASSERT_TRUE(WriteFile(Path("program/kelvora"), "#!/bin/sh\nprintf '%s' \"$*\" > '" + marker.toUtf8() +
                                                       ".part' && mv '" + marker.toUtf8() + ".part' '" +
                                                       marker.toUtf8() + "'\n"));
    // The script is made executable by its owner so that it can be started.
    QFile::setPermissions(Path("program/kelvora"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RecordingProgram& program = Program({"-restart:\"kelvora_next\""});
    EXPECT_TRUE(program.InitInstance()) << "the start ends without a window";
    EXPECT_EQ(program.GetMainWnd(), nullptr);
    // The restart copies the program file byte for byte to the name given in the switch.
    EXPECT_EQ(ReadFile(Path("program/kelvora_next")), ReadFile(Path("program/kelvora")));
    // The copy runs as a separate process, so its note is waited for rather than read at once.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(marker); }));
    // The started copy is told to clean up "kelvora", the file that started it.
    EXPECT_EQ(ReadFile(marker), "-restart_cleanup:\"kelvora\"");
}

TEST_F(Startup, TheUpdateCheckStartsOnceTheWindowShowsWhenAskedFor)
{
    struct Case
    {
        const char* name;
        std::optional<quint32> updateOnStart;
        QStringList arguments;
        bool checked;
    };
    const Case cases[] = {
        {"absent counts as on", {}, {}, true},
        {"off", 0, {}, false},
        {"off, but an update file named", 0, {"-updateforvista:\"update.kvu\""}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The hooks are reset for each case, so a hook or update file from an earlier case does
        // not carry over.
        ShellHooks::Get() = ShellHooks();
        if (c.updateOnStart)
            WriteAppSettingDword(HKEY_CURRENT_USER, "UpdateOnStart", *c.updateOnStart);
        RecordingProgram& program = Program(c.arguments);
        bool checked = false;
        ShellHooks::Get().checkUpdateOnStart = [&](CWnd* parent, CBackgroundCall&, std::function<void()>)
        {
            checked = true;
            EXPECT_EQ(parent, program.GetMainWnd());
            EXPECT_TRUE(parent->IsWindowVisible()) << "the window shows before the store is asked";
        };
        EXPECT_TRUE(program.InitInstance());
        EXPECT_EQ(checked, c.checked);
        if (!c.arguments.isEmpty())
        {
            // The named update file is resolved inside the program folder, not against the current
            // folder.
            EXPECT_EQ(ShellHooks::Get().updateFile, Path("program/update.kvu"));
        }
        EXPECT_EQ(program.GetContext()->GetUnsubscribeText(),
                  "You have now been removed from this Mailing List.");
        StopProgram();
    }
}

TEST_F(Startup, TheDocumentOnTheCommandLineOpensWhenTheSplashEnds)
{
    const QString path = Document("June.kvnl");
    ASSERT_TRUE(WriteNewsletter(path, "June"));
    struct Case
    {
        QStringList arguments;
        bool opened;
    };
    const Case cases[] = {
        {{path}, true},
        {{"-restart_cleanup:\"gone\"", path}, false},
        {{Document("Missing.kvnl")}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        RecordingProgram& program = Program(c.arguments);
        // Without a document to open, the end of the splash leads to the Intro Menu.
        bool introMenu = false;
        // The hook stands in for the Intro Menu and returns 2 instead of showing it.
        ShellHooks::Get().runIntroMenu = [&introMenu](CKVContext*, CWnd*)
        {
            introMenu = true;
            return 2u;
        };
        StartProgram();
        ASSERT_TRUE(
            WaitFor([&] { return introMenu || program.GetContext()->GetCurrentNewsletter() != nullptr; }));
        EXPECT_EQ(program.GetContext()->GetCurrentNewsletter() != nullptr, c.opened);
        EXPECT_EQ(introMenu, !c.opened);
        // A missing document gives one message. The case with a cleanup switch has two arguments,
        // and it opens nothing and says nothing.
        EXPECT_EQ(program.messages.size(), c.opened || c.arguments.size() > 1 ? 0 : 1)
            << "a missing file says so";
        StopProgram();
    }
}

TEST_F(Startup, ToolsOpensTheSiteAccountManager)
{
    Program();
    CMainWnd& window = StartProgram();
    DialogTest::ModalScript script;
    script.ThenTitled(QStringLiteral("Manage Quorvane"),
                      [](QWidget* dialog) { DialogTest::ClickButton(dialog, QStringLiteral("Close")); });
    // The script is armed before the command is sent, because SendMessage returns only once the
    // modal dialog has been closed.
    script.Start();
    window.SendMessage(WM_COMMAND, ID_TOOLS_SITE_ACCOUNTS);
    EXPECT_TRUE(script.Finished());
    StopProgram();
}
