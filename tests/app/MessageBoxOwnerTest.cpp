// A message box belongs to the window the user is in, so the window manager keeps that window
// right under it instead of raising the main window over it.
#include "ShellTestSupport.h"
#include "app/DlgAbout.h"
#include "app/DlgMessageBox.h"
#include "dialogs/DialogTestSupport.h"
#include "platform/ui/WinApp.h"

#include <QTimer>

using DialogTest::ModalScript;
using ShellTest::IsMessageBox;

namespace
{
using MessageBoxOwner = ShellTest::ShellProgram;

} // namespace

// Checks who owns a message box: asked while the About dialog is modal, it is parented to that
// dialog's top window; asked with no dialog open, to the main window's.
TEST_F(MessageBoxOwner, BoxAskedInADialogBelongsToThatDialogAndOtherwiseToTheMainWindow)
{
    CMainWnd& window = StartProgram();
    CDlgAbout about(m_app->GetContext(), &window);
    QWidget* dialog = nullptr;
    QWidget* inDialog = nullptr;
    QWidget* alone = nullptr;
    ModalScript script;
    // The steps match windows in order as they appear: the dialog, the box it asks, then the
    // dialog again after the box is answered.
    script
        .Then([&](QWidget* w) { return w == about.GetSafeHwnd(); },
              [&](QWidget* w)
              {
                  dialog = w->window();
                  // A zero timer asks the box from the event loop while the dialog is modal, not
                  // from inside the script step.
                  QTimer::singleShot(0, [] { AfxMessageBox(QStringLiteral("Inside?"), MB_YESNO); });
              })
        .Then(IsMessageBox,
              [&](QWidget* box)
              {
                  // A box without a parent gives nullptr, so the check fails instead of crashing.
                  inDialog = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                  DialogTest::ClickButton(box, QStringLiteral("No"));
              })
        .ThenAgain([&](QWidget* w) { return w == about.GetSafeHwnd(); },
                   [&](QWidget*) { about.EndDialog(IDCANCEL); });
    script.Start();
    about.DoModal();
    EXPECT_TRUE(script.Finished());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(inDialog, dialog);

    ModalScript outside;
    outside.Then(IsMessageBox,
                 [&](QWidget* box)
                 {
                     alone = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                     DialogTest::ClickButton(box, QStringLiteral("OK"));
                 });
    outside.Start();
    AfxMessageBox(QStringLiteral("Alone"));
    EXPECT_TRUE(outside.Finished());
    EXPECT_EQ(alone, window.GetSafeHwnd()->window());
}
