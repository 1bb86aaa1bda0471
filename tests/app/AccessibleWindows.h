#pragma once

#include "ShellTestSupport.h"
#include "app/DlgIntroMenu.h"
#include "dialogs/DialogTestSupport.h"
#include "support/CaseWait.h"

#include <functional>

// The windows whose accessibility the tests read, each shown in turn and handed to the reader
// with the name of its artefact: the main window on each of its three pages (the recipients page
// among them), then three dialogs and the Intro Menu, each while it waits for the user and closed
// after the reading.
namespace AccessibleWindows
{
using Reader = std::function<void(QWidget* window, const QString& name)>;

inline void ReadEach(CMainWnd& window, const Reader& read)
{
    const struct
    {
        Qt::Key key;
        const char* name;
    } pages[] = {{Qt::Key_1, "main-email"}, {Qt::Key_2, "main-recipients"}, {Qt::Key_3, "main-statistics"}};
    for (const auto& page : pages)
    {
        ShellTest::PressKey(window, page.key, Qt::ControlModifier);
        read(window.GetSafeHwnd(), QString::fromLatin1(page.name));
    }

    const struct
    {
        QStringList menu;
        const char* name;
    } dialogs[] = {
        {{"&File", "Create &Mailing List..."}, "create-mailing-list"},
        {{"&Edit", "&Newsletter", "&Email", "E&mail Settings..."}, "email-settings"},
        {{"&Tools", "Settings &for Test Send..."}, "test-send-settings"},
        {{"&File", "&Intro Menu..."}, "intro-menu"},
    };
    ShellHooks::Get().runIntroMenu = &CDlgIntroMenu::Run;
    ShellTest::PressKey(window, Qt::Key_1, Qt::ControlModifier);
    for (const auto& dialog : dialogs)
    {
        bool shownToReader = false;
        DialogTest::ModalScript script;
        script.Then([](QWidget*) { return true; },
                    [&](QWidget* shown)
                    {
                        read(shown, QString::fromLatin1(dialog.name));
                        shownToReader = true;
                        QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
                    });
        script.Start();
        ASSERT_TRUE(ShellTest::ChooseMenuItem(window, dialog.menu));
        ASSERT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(shownToReader) << dialog.name;
    }
}
} // namespace AccessibleWindows
