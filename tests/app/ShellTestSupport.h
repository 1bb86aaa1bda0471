#pragma once

#include "QueuedEvents.h"
#include "app/DlgMessageBox.h"
#include "app/KVContext.h"
#include "app/Kelvora.h"
#include "app/MainWnd.h"
#include "app/ShellHooks.h"
#include "base/AppSettings.h"
#include "base/ArchiveFile.h"
#include "controls/CommandIds.h"
#include "controls/DlgBackgroundWait.h"
#include "mailui/DlgSend.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbUser.h"
#include "platform/core/AppStrings.h"
#include "platform/core/SettingsStore.h"
#include "platform/ui/HtmlDocument.h"
#include "platform/ui/KeyMarks.h"
#include "support/ButtonCaption.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/ModalScript.h"
#include "support/PeerGroups.h"
#include "support/ProcessWait.h"
#include "support/WindowManager.h"
#include "support/WindowWait.h"
#include "x2/X2TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>

namespace ShellTest
{
inline const QString LetterText = QStringLiteral("Harbour lights are back this spring");

// One recipient per address.
inline void AddRecipients(ndb::CNdbUserList& users, const QStringList& addresses)
{
    for (const QString& address : addresses)
    {
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
        users.AddUser(std::move(user));
    }
}

// A newsletter file whose page holds the text, to the recipients.
inline bool WriteNewsletter(const QString& path, const QString& name, const QString& text = LetterText,
                            const QStringList& recipients = {})
{
    ndb::CNdbNewsletter newsletter(name);
    newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    newsletter.Layout().SetField(ndb::LayoutHtml,
                                 ndb::CNdbFieldValue(QStringLiteral("<h1>%1</h1><p>%2</p>").arg(name, text)));
    AddRecipients(newsletter.Users(), recipients);
    return newsletter.Save(path, QStringLiteral("Kelvora"), 2007, 1);
}

// The header of a document file.
inline ArchiveFileHeader HeaderOf(const QString& path)
{
    ArchiveFileHeader header;
    ReadArchiveFile(
        path,
        [&](const ArchiveFileHeader& read)
        {
            header = read;
            return false;
        },
        [](CPSArchive&) {});
    return header;
}

// A mailing-list file with one recipient per address.
inline bool WriteMailingList(const QString& path, const QString& name, const QStringList& addresses)
{
    ndb::CNdbMailGroup list(name);
    list.SetField(ndb::MailGroupId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    AddRecipients(list.Users(), addresses);
    return list.Save(path, QStringLiteral("Kelvora"), 2007, 1);
}

// Starts the program itself as a second process with the arguments, its home and settings in the
// folder, leading a process group of its own that the guard stops at the end; false when it did
// not start. Unless the case names the program file, it is the program on the test's network,
// whose start-up picture lasts only as long as the main window takes to build.
inline bool StartProgramProcess(QProcess& program, PeerGroupGuard& group, const QString& home,
                                const QStringList& arguments,
                                const QString& programFile = QStringLiteral(KV_PROGRAM_ON_TEST_NETWORK))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    PeerGroups::StartInOwnGroup(program);
    program.start(programFile, arguments);
    if (!WaitForStart(program))
        return false;
    group.Guard(program);
    return true;
}

// An item of a menu as a user sees it when the menu opens.
struct MenuItemState
{
    QString text;
    bool enabled;
    bool checked;
};

// A key pressed as a user presses it: it goes to the widget with the focus, or to the window
// when nothing in it has the focus.
inline void PressKey(CWnd& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus && window.GetSafeHwnd()->isAncestorOf(focus) ? focus : window.GetSafeHwnd();
    QTest::keyClick(target, key, modifiers);
}

// Opens the menus of the window's menu bar along the texts and clicks the last one.
inline bool ChooseMenuItem(CWnd& window, const QStringList& texts)
{
    auto* bar = window.GetSafeHwnd()->findChild<QMenuBar*>();
    if (!bar)
        return false;
    QMenu* menu = nullptr;
    for (QAction* action : bar->actions())
    {
        if (WithoutKeyMarks(action->text()) == WithoutKeyMarks(texts.first()))
            menu = action->menu();
    }
    if (!menu)
        return false;
    menu->popup(bar->mapToGlobal(QPoint(0, bar->height())));
    if (!WaitForExposed(menu))
        return false;
    for (qsizetype i = 1; i < texts.size(); ++i)
    {
        QAction* found = nullptr;
        for (QAction* action : menu->actions())
        {
            // Named as it shows, with or without its Alt letter.
            if (WithoutKeyMarks(action->text()) == WithoutKeyMarks(texts[i]))
                found = action;
        }
        if (!found || !found->isEnabled())
        {
            menu->close();
            return false;
        }
        if (i + 1 < texts.size())
        {
            menu->setActiveAction(found);
            QTest::keyClick(menu, Qt::Key_Right);
            menu = found->menu();
            if (!menu || !WaitForExposed(menu))
                return false;
            continue;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(found).center());
    }
    return true;
}

inline std::vector<MenuItemState> OpenMenuItems(CWnd& window, const QString& title)
{
    std::vector<MenuItemState> items;
    auto* bar = window.GetSafeHwnd()->findChild<QMenuBar*>();
    for (QAction* action : bar->actions())
    {
        if (action->text() != title || !action->menu())
            continue;
        QMenu* menu = action->menu();
        menu->popup(bar->mapToGlobal(QPoint(0, bar->height())));
        EXPECT_TRUE(WaitForExposed(menu));
        for (QAction* item : menu->actions())
        {
            if (!item->isSeparator())
                items.push_back({item->text(), item->isEnabled(), item->isChecked()});
        }
        menu->close();
    }
    return items;
}

inline MenuItemState FindMenuItem(CWnd& window, const QString& title, const QString& text)
{
    for (const MenuItemState& item : OpenMenuItems(window, title))
    {
        if (item.text == text)
            return item;
    }
    ADD_FAILURE() << "no item " << text.toStdString();
    return {};
}

// The markup of the page's body as the browser holds it now; empty while there is none.
inline QString PageBody(CIEBrowser& browser)
{
    std::unique_ptr<CHtmlDocument> document;
    QString body;
    if (!browser.GetDHtmlDocument(document) || !document->GetBodyInnerHtml(body, 1 << 20))
        return {};
    return body;
}

// The whole file; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes as the whole file, making its folder first.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether each channel of the colours differs by the tolerance at the most.
inline bool ColoursNear(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The result a test gives a dialog it ends itself because the dialog was still open.
constexpr int StillOpen = -100;

using ModalWindows::IsMessageBox;

inline bool IsSendDialog(QWidget* window)
{
    return dynamic_cast<CDlgSend*>(CWnd::FromHandle(window)) != nullptr;
}

// The visible control of the id in the window; a label of the same id is passed over.
inline QWidget* ControlOf(QWidget* window, int id)
{
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        CWnd* wnd = CWnd::FromHandle(child);
        if (wnd && wnd->GetDlgCtrlID() == UINT(id) && child->isVisibleTo(window) &&
            !child->inherits("QLabel"))
            return child;
    }
    return nullptr;
}

// The titles of the page's Undo steps, the newest first; empty while there is no page.
inline QStringList PageUndoTitles(CIEBrowser& browser)
{
    std::unique_ptr<CHtmlDocument> document;
    return browser.GetDHtmlDocument(document) ? document->GetUndoTitles() : QStringList();
}

// The text of the page the newsletter view shows, once it has loaded; empty when it did not. The
// wait runs a blocking loop, in which the engine loads the page at its own pace.
inline QString ShownPageText(CMainWnd& window)
{
    QString text;
    const bool loaded = WaitInEventLoop(
        [&] { return !(text = PageBody(window.GetNewsletterView().GetLayout().GetBrowser())).isEmpty(); });
    return loaded ? text : QString();
}

// A program of its own for each test: settings, shortcut store and documents in a temporary
// folder, the update check off, and the application object started as the program starts it.
class ShellProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        CSettingsStore::SetLocations(Path(QStringLiteral("user")), Path(QStringLiteral("machine")));
        InitAppPaths();
        // The data folder of the sources: the layout editor reads the spam words from it. The
        // settings key is known once the paths were read.
        WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("SystemPath"),
                              QStringLiteral(KV_SOURCE_DIR "/data/"));
        InitAppPaths();
        QDir().mkpath(Path(QStringLiteral("store")));
        QDir().mkpath(Path(QStringLiteral("documents")));
        WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("ShortcutsFullPath"),
                              Path(QStringLiteral("store")));
        ShellHooks::Get() = ShellHooks();
    }
    // A data folder of the test's own, with the spam words the layout editor reads at start.
    void UseOwnDataFolder()
    {
        QDir().mkpath(Path(QStringLiteral("data/spamdb")));
        QFile::copy(QStringLiteral(KV_SOURCE_DIR "/data/spamdb/spamdb.dat"),
                    Path(QStringLiteral("data/spamdb/spamdb.dat")));
        WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("SystemPath"), Path(QStringLiteral("data")));
    }
    void TearDown() override
    {
        StopProgram();
        ShellHooks::Get() = ShellHooks();
        UseBuiltInResources();
        CSettingsStore::SetLocations({}, {});
    }

    QString Path(const QString& name) const { return m_home.filePath(name); }
    QString Document(const QString& name) const { return Path(QStringLiteral("documents/") + name); }

    // The application object as the program makes it, its program file in the temporary folder.
    CKelvora& MakeProgram()
    {
        m_app = std::make_unique<CKelvora>();
        m_app->m_programFile = Path(QStringLiteral("program/kelvora"));
        QDir().mkpath(Path(QStringLiteral("program")));
        m_app->m_fileAttempts = 2;
        m_app->m_filePauseMs = 10;
        return *m_app;
    }
    // Starts the program and waits until its main window is up and the end of the splash has led
    // to the Intro Menu or to the document named on the command line.
    CMainWnd& StartProgram()
    {
        CKelvora& app = m_app ? *m_app : MakeProgram();
        const auto introMenu = ShellHooks::Get().runIntroMenu;
        bool introMenuRan = false;
        ShellHooks::Get().runIntroMenu = [&introMenuRan, introMenu](CKVContext* context, CWnd* parent)
        {
            introMenuRan = true;
            return introMenu(context, parent);
        };
        EXPECT_TRUE(app.InitInstance());
        CMainWnd* window = app.GetMainWnd();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(WaitForExposed(window->GetSafeHwnd()));
        // The splash's time runs out at once: the tests need not wait for it.
        if (CWndSplash* splash = window->GetSplash(); splash && splash->IsWindow())
            splash->SendMessage(WM_TIMER, CWndSplash::TimerId);
        EXPECT_TRUE(
            WaitFor([&] { return introMenuRan || app.GetContext()->GetCurrentDocument() != nullptr; }));
        ShellHooks::Get().runIntroMenu = introMenu;
        return *window;
    }
    void StopProgram()
    {
        if (!m_app)
            return;
        m_app->ExitInstance();
        m_app.reset();
    }

    QTemporaryDir m_home;
    std::unique_ptr<CKelvora> m_app;
};

// The program under a window manager, for cases that type on the keyboard of an X display.
class ShellProgramOnX : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "types on the keyboard of an X display with a window manager: registered on X only";
        ASSERT_TRUE(m_manager.Start());
    }

    WindowManager m_manager;
};
} // namespace ShellTest
