// The two dialogs of a newcomer's first road on a screen of 1024 x 768 device pixels at 150 % and at
// 200 %, under a window manager: Create Newsletter and Add recipient open within the screen, their
// frames included, with every button of their bottom row whole on the screen and inside the window.
// Pictures of the screen are kept, named by the scale.
#include "ButtonRowShown.h"
#include "CreateDialogSupport.h"
#include "ShellTestSupport.h"
#include "recipients/DlgUserAdd.h"
#include "services/ConceptTemplateFolder.h"
#include "support/CaseWait.h"
#include "support/WindowManager.h"

#include <QGuiApplication>
#include <QScreen>

using namespace ShellTest;

namespace
{
class SmallScreen : public ShellProgramOnX
{
protected:
    // Waits until the dialog lies within the screen with its frame, then fails for each of its
    // push buttons that is not whole on the screen and in the window, and for its body showing
    // beneath its button row, and keeps a picture.
    static void ExpectEveryButtonShown(QWidget* window, const char* picture)
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(Eventually([&]
                               { return window->isVisible() && screen.contains(window->frameGeometry()); },
                               10000, "the window within the screen"))
            << "frame " << window->frameGeometry().width() << " x " << window->frameGeometry().height();
        EXPECT_GE(ExpectButtonsShownWhole(window, screen, picture), 3) << picture;
        const int percent = qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100);
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral(KV_ARTIFACT_DIR "/%1-at-%2.png").arg(QLatin1String(picture)).arg(percent)));
    }
};
} // namespace

TEST_F(SmallScreen, CreateNewsletterAndAddRecipientShowEveryButton)
{
    // The logical size is whole pixels: at 150 % 1024 device pixels are 683 logical ones.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize device = screen->size() * screen->devicePixelRatio();
    ASSERT_TRUE(std::abs(device.width() - 1024) <= 1 && std::abs(device.height() - 768) <= 1)
        << "registered on a screen of 1024 x 768 device pixels, not " << device.width() << " x "
        << device.height();
    CMainWnd& window = StartProgram();
    CConceptTemplateFolder catalogue;
    auto* business = static_cast<CConceptTemplateFolder*>(
        catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>()));
    business->SetName("Business");
    catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>())->SetName("fromwebpage:Web Page");

    bool created = false;
    const auto createSteps = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            ExpectEveryButtonShown(dialog.GetSafeHwnd(), "small-screen-create-newsletter");
            created = true;
            dialog.EndDialog(IDCANCEL);
        });
    CDlgNewsletterCreate create(m_app->GetContext(), &catalogue, false, &window);
    EXPECT_EQ(create.DoModal(), IDCANCEL);
    EXPECT_TRUE(created);

    bool added = false;
    const auto addSteps = WhenModal<CDlgUserAdd>(
        [&](CDlgUserAdd& dialog)
        {
            ExpectEveryButtonShown(dialog.GetSafeHwnd(), "small-screen-add-recipient");
            added = true;
            dialog.EndDialog(IDCANCEL);
        });
    CDlgUserAdd add(CDlgUserAdd::ModeAdd, &window);
    EXPECT_EQ(add.DoModal(), IDCANCEL);
    EXPECT_TRUE(added);
}
