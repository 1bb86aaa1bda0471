// Windows drawn at the scales of this desktop (registered at 100, 150 and 200 % on a screen of
// 1366 x 768 logical pixels): the main window with the edit toolbar, the Intro Menu and a dialog
// with spinners show whole, nothing cut, the arrows drawn. A picture of each is kept.
#include "CreateDialogSupport.h"
#include "ShellTestSupport.h"
#include "SpinArrows.h"

#include "app/DlgIntroMenu.h"
#include "dialogs/DlgHtmlHRProperties.h"
#include "editor/WndLayout.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/WndClass.h"
#include "support/EventLoopWait.h"
#include "support/LayoutCheck.h"
#include "support/PageMouse.h"
#include "support/PageScript.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWebEngineView>

using namespace ShellTest;

namespace
{
QString PictureName(const char* window)
{
    const int percent = qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100);
    return QStringLiteral(KV_ARTIFACT_DIR "/%1-at-%2.png").arg(QLatin1String(window)).arg(percent);
}

void SavePicture(QWidget* window, const char* name)
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    EXPECT_TRUE(window->grab().save(PictureName(name)));
}

bool OnX()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

} // namespace

class ScaledPictures : public ShellTest::ShellProgram
{
};

// The main window filling the screen in edit mode, the caret in text of the installed font with
// the longest name: every control of the edit toolbar within the toolbar and on the screen, the
// text of each toolbar box within its field, and the font box showing that name (the picture
// shows whether it is cut).
TEST_F(ScaledPictures, ScaledMainWindowShowsTheWholeEditToolbar)
{
    ASSERT_TRUE(OnX()) << "needs an X display: registered on X only";
    // The page names the family after the program has started and listed the installed ones.
    ASSERT_TRUE(WriteNewsletter(Document("June.kvnl"), "June"));
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(Document("June.kvnl")));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window.GetSafeHwnd()->setGeometry(screen);
    PressKey(window, Qt::Key_E, Qt::ControlModifier);
    CWndLayout& layout = window.GetNewsletterView().GetLayout();
    ASSERT_TRUE(layout.IsEditing());
    CToolbarLayout& toolbar = layout.GetToolbar();
    QWidget* bar = toolbar.GetSafeHwnd();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->width() > 0; }, 10000));
    // The text in the installed font with the longest name in the box, and the caret into it as a
    // person clicks it.
    CKVFontSelectCB* fonts = toolbar.GetFontCombo();
    QString family;
    for (int i = 0; i < fonts->GetCount(); ++i)
    {
        if (fonts->GetLBText(i).size() > family.size())
            family = fonts->GetLBText(i);
    }
    CIEBrowser& page = layout.GetBrowser();
    RunInPage(page, QStringLiteral(
                        "document.querySelector('p').innerHTML = '<span style=\"font-family: \\'%1\\'\">'"
                        " + document.querySelector('p').innerHTML + '</span>'")
                        .arg(family));
    const QVariantList text = RunInPage(page, "(function () { const r = document.querySelector('span')"
                                              ".getBoundingClientRect(); return [Math.round(r.left + 10),"
                                              " Math.round(r.top + r.height / 2)]; })()")
                                  .toList();
    ASSERT_EQ(text.size(), 2);
    ASSERT_TRUE(PageMouse::Click(qobject_cast<QWebEngineView*>(page.GetSafeHwnd()),
                                 QPoint(text[0].toInt(), text[1].toInt())));
    // The box follows the caret in the idle pass, which runs where the event loop waits.
    EXPECT_TRUE(Eventually([&] { return toolbar.GetSelectedFont() == family; }, 10000,
                           "the font box showing " + family.toStdString()));
    SavePicture(window.GetSafeHwnd(), "main-window-edit-toolbar");
    EXPECT_EQ(LayoutFaults(bar, screen), QStringList());
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_TRUE(screen.contains(barOnScreen)) << "the toolbar reaches off the screen";
    for (CComboBox* box :
         {toolbar.GetStyleCombo(), static_cast<CComboBox*>(toolbar.GetFontCombo()), toolbar.GetSizeCombo()})
    {
        auto* combo = qobject_cast<QComboBox*>(box->GetSafeHwnd());
        ASSERT_NE(combo, nullptr);
        const QFontMetrics metrics(combo->font());
        EXPECT_GE(combo->height(), metrics.height() + 4) << "a box lower than its text";
        if (QLineEdit* field = combo->lineEdit())
        {
            EXPECT_GE(field->height(), metrics.height()) << "the size box's field cuts its text";
        }
    }
}

// The Intro Menu on the screen: whole, within the part of the screen that windows may take.
TEST_F(ScaledPictures, ScaledIntroMenuFitsTheScreen)
{
    ASSERT_TRUE(OnX()) << "needs an X display: registered on X only";
    CKVContext context;
    CWnd owner;
    owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr,
                   0);
    const ModalWatchdog watchdog(20000);
    QRect shown;
    const auto driver = WhenModal<CDlgIntroMenu>(
        [&](CDlgIntroMenu& menu)
        {
            QWidget* window = menu.GetSafeHwnd();
            shown = window->frameGeometry();
            SavePicture(window, "intro-menu");
            EXPECT_EQ(LayoutFaults(window, QGuiApplication::primaryScreen()->availableGeometry()),
                      QStringList());
            menu.EndDialog(IDCANCEL);
        });
    CDlgIntroMenu menu(&context, &owner);
    menu.DoModal();
    owner.DestroyWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(shown))
        << "menu " << shown.width() << "x" << shown.height() << " at " << shown.x() << "," << shown.y()
        << " on a screen of " << screen.width() << "x" << screen.height();
}

// A dialog with spinners: its layout whole and both arrows of each spinner that is on drawn.
TEST_F(ScaledPictures, ScaledDialogWithSpinnersShowsWholeWithItsArrows)
{
    ASSERT_TRUE(OnX()) << "needs an X display: registered on X only";
    const ModalWatchdog watchdog(20000);
    const auto driver = WhenModal<CDlgHtmlHRProperties>(
        [&](CDlgHtmlHRProperties& dialog)
        {
            QWidget* window = dialog.GetSafeHwnd();
            SavePicture(window, "spinners");
            EXPECT_EQ(LayoutFaults(window, QGuiApplication::primaryScreen()->availableGeometry()),
                      QStringList());
            int spinners = 0;
            for (QWidget* control : window->findChildren<QWidget*>())
            {
                // A spinner of a field that is off draws its arrows grey.
                if (!dynamic_cast<CSpinButtonCtrl*>(CWnd::FromHandle(control)) || !control->isVisible() ||
                    !control->isEnabled())
                    continue;
                ++spinners;
                const QImage look = control->grab().toImage();
                const QRect upper(0, 0, look.width(), look.height() / 2);
                const QRect lower(0, look.height() / 2, look.width(), look.height() - look.height() / 2);
                EXPECT_GT(SpinArrowPixels(look, upper), 0) << "no upper arrow";
                EXPECT_GT(SpinArrowPixels(look, lower), 0) << "no lower arrow";
            }
            EXPECT_GT(spinners, 0);
            dialog.EndDialog(IDCANCEL);
        });
    CDlgHtmlHRProperties dialog(nullptr, nullptr);
    dialog.DoModal();
}
