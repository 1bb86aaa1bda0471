// The Intro Menu on a screen smaller than its picture at the desktop's scale (registered at 200 %
// on a screen of 800 x 500 logical pixels): it opens within the screen, and its picture scrolls
// by the mouse wheel to the close cross at its bottom, which a person then sees and clicks. A
// picture of the menu before and after the scroll is kept.
#include "CreateDialogSupport.h"
#include "ShellTestSupport.h"

#include "app/DlgIntroMenu.h"
#include "controls/KVImageButton.h"
#include "platform/ui/WndClass.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>

using namespace ShellTest;

class IntroMenuScroll : public ShellTest::ShellProgram
{
};

TEST_F(IntroMenuScroll, TheWheelScrollsTheMenuToItsCloseCross)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "registered on X only";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CKVContext context;
    CWnd owner;
    owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 500), nullptr,
                   0);
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    const auto driver = WhenModal<CDlgIntroMenu>(
        [&](CDlgIntroMenu& menu)
        {
            QWidget* window = menu.GetSafeHwnd();
            EXPECT_TRUE(screen.contains(window->frameGeometry()))
                << window->width() << "x" << window->height() << " on " << screen.width() << "x"
                << screen.height();
            const auto close =
                std::find_if(menu.GetButtons().begin(), menu.GetButtons().end(),
                             [](const auto& button) { return button->GetDlgCtrlID() == IDCANCEL; });
            ASSERT_NE(close, menu.GetButtons().end());
            QWidget* cross = (*close)->GetSafeHwnd();
            const auto shown = [&] { return window->rect().contains(cross->geometry()); };
            EXPECT_FALSE(shown()) << "the picture is taller than the screen: the cross starts below";
            EXPECT_TRUE(window->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/intro-menu-scroll-top.png")));

            for (int notch = 0; notch < 20 && !shown(); ++notch)
            {
                const QPoint middle = window->rect().center();
                QWheelEvent wheel(middle, window->mapToGlobal(middle), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(window, &wheel);
            }
            EXPECT_TRUE(shown()) << "the wheel scrolls the cross into the window";
            EXPECT_GT(menu.GetScroll().y, 0);
            EXPECT_TRUE(window->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/intro-menu-scroll-bottom.png")));
            menu.EndDialog(IDCANCEL);
        });
    CDlgIntroMenu menu(&context, &owner);
    EXPECT_EQ(menu.DoModal(), IDCANCEL);
    owner.DestroyWindow();
}
