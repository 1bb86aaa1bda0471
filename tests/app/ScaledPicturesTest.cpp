// Windows drawn at the scales of this desktop (registered at 100, 150 and 200 % on a screen of
// 1366 x 768 logical pixels, and at 200 % on one of 800 x 500): the main window with the edit
// toolbar, the Intro Menu and a dialog with spinners show whole, nothing cut, the arrows drawn; on
// the small screen the toolbar offers what it cannot show and the report fits. A picture of each
// is kept.
#include "CreateDialogSupport.h"
#include "ShellTestSupport.h"
#include "SpinArrows.h"

#include "app/DlgIntroMenu.h"
#include "dialogs/DlgHtmlHRProperties.h"
#include "editor/WndLayout.h"
#include "platform/ui/KeyMarks.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/WndClass.h"
#include "support/CaseWait.h"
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

void SaveScaledPicture(QWidget* window, const char* name)
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    EXPECT_TRUE(window->grab().save(PictureName(name)));
}

// The newsletter open in the main window filling the screen, in edit mode: its toolbar once it
// shows, else null.
CToolbarLayout* EditToolbarOnTheWholeScreen(CMainWnd& window, const QString& path)
{
    if (!window.OpenNewsletter(path))
        return nullptr;
    window.GetSafeHwnd()->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    PressKey(window, Qt::Key_E, Qt::ControlModifier);
    CWndLayout& layout = window.GetNewsletterView().GetLayout();
    QWidget* bar = layout.GetToolbar().GetSafeHwnd();
    const bool shown = layout.IsEditing() && WaitFor([&] { return bar->isVisible() && bar->width() > 0; });
    return shown ? &layout.GetToolbar() : nullptr;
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
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CToolbarLayout* shown = EditToolbarOnTheWholeScreen(window, Document("June.kvnl"));
    ASSERT_NE(shown, nullptr);
    CToolbarLayout& toolbar = *shown;
    CWndLayout& layout = window.GetNewsletterView().GetLayout();
    QWidget* bar = toolbar.GetSafeHwnd();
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
    EXPECT_TRUE(Eventually([&] { return toolbar.GetSelectedFont() == family; },
                           "the font box showing " + family.toStdString()));
    SaveScaledPicture(window.GetSafeHwnd(), "main-window-edit-toolbar");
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
    QRect shown;
    const auto driver = WhenModal<CDlgIntroMenu>(
        [&](CDlgIntroMenu& menu)
        {
            QWidget* window = menu.GetSafeHwnd();
            shown = window->frameGeometry();
            SaveScaledPicture(window, "intro-menu");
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
    const auto driver = WhenModal<CDlgHtmlHRProperties>(
        [&](CDlgHtmlHRProperties& dialog)
        {
            QWidget* window = dialog.GetSafeHwnd();
            SaveScaledPicture(window, "spinners");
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

// On a small screen at a large scale the edit toolbar is too narrow for its row: every command is
// either whole on the toolbar or in the menu of its "More" button, and the report page is as wide
// as its window, with nothing to scroll sideways.
TEST_F(ScaledPictures, ScaledSmallScreenOffersEveryEditCommandAndFitsTheReport)
{
    ASSERT_TRUE(OnX()) << "needs an X display: registered on X only";
    ASSERT_TRUE(WriteNewsletter(Document("June.kvnl"), "June"));
    CMainWnd& window = StartProgram();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CToolbarLayout* shown = EditToolbarOnTheWholeScreen(window, Document("June.kvnl"));
    ASSERT_NE(shown, nullptr);
    CToolbarLayout& toolbar = *shown;
    QWidget* bar = toolbar.GetSafeHwnd();
    SaveScaledPicture(window.GetSafeHwnd(), "small-screen-edit-toolbar");

    // The texts of the "More" menu, as the button opens it.
    QStringList offered;
    if (!toolbar.GetHiddenItems().empty())
    {
        CKVImageButton* more = toolbar.GetMoreButton();
        ASSERT_NE(more, nullptr);
        QWidget* button = more->GetSafeHwnd();
        ASSERT_TRUE(button->isVisible()) << "commands are left out, and no button offers them";
        EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
        QTimer::singleShot(0,
                           [&]
                           {
                               QMenu* menu = nullptr;
                               EXPECT_TRUE(WaitFor(
                                   [&]
                                   {
                                       menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                                       return menu && menu->isVisible();
                                   }));
                               if (!menu)
                                   return;
                               SaveScaledPicture(menu, "small-screen-more-menu");
                               for (QAction* action : menu->actions())
                                   offered << WithoutKeyMarks(action->text());
                               menu->close();
                           });
        more->Click();
    }
    for (const CToolbarItem& item : toolbar.GetItems())
    {
        const UINT id = item.window ? item.window->GetDlgCtrlID() : 0;
        if (item.set != 1 || id == 0)
            continue;
        const auto& hidden = toolbar.GetHiddenItems();
        if (std::find(hidden.begin(), hidden.end(), &item) != hidden.end())
        {
            auto* button = dynamic_cast<CKVImageButton*>(item.window.get());
            const QString text =
                button && !button->GetText().isEmpty() ? button->GetText() : LoadAppString(id);
            EXPECT_TRUE(offered.contains(WithoutKeyMarks(text))) << text.toStdString() << " is not offered";
            continue;
        }
        QWidget* control = item.window->GetSafeHwnd();
        const QRect place(control->mapTo(bar, QPoint(0, 0)), control->size());
        EXPECT_TRUE(control->isVisible() && bar->rect().contains(place) &&
                    screen.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
            << LoadAppString(id).toStdString() << " is cut or off the screen";
    }

    // The report page at the window's width.
    PressKey(window, Qt::Key_3, Qt::ControlModifier);
    CIEBrowser& report = window.GetNewsletterView().GetReportWindow().GetBrowser();
    ASSERT_TRUE(Eventually([&] { return PageBody(report).contains(QLatin1String("class=\"boxes\"")); },
                           "the report's overview shown"));
    SaveScaledPicture(window.GetSafeHwnd(), "small-screen-report");
    const QVariant overflow =
        RunInPage(report, "document.documentElement.scrollWidth - document.documentElement.clientWidth");
    EXPECT_LE(overflow.toInt(), 0) << "the report page scrolls sideways";
}
