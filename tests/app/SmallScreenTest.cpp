// The two dialogs of a newcomer's first road on a screen of 1024 x 768 device pixels at 150 % and at
// 200 %, under a window manager: Create Newsletter and Add recipient open within the screen, their
// frames included, with every button of their bottom row whole on the screen and inside the window,
// and the gallery's templates whole and sharp. Pictures of the screen are kept, named by the scale.
#include "ButtonRowShown.h"
#include "CreateDialogSupport.h"
#include "ShellTestSupport.h"
#include "recipients/DlgUserAdd.h"
#include "services/ConceptTemplateFolder.h"
#include "services/TemplateCatalogue.h"
#include "support/CaseWait.h"
#include "support/WindowManager.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
                               "the window within the screen"))
            << "frame " << window->frameGeometry().width() << " x " << window->frameGeometry().height();
        EXPECT_GE(ExpectButtonsShownWhole(window, screen, picture), 3) << picture;
        const int percent = qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100);
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral(KV_ARTIFACT_DIR "/%1-at-%2.png").arg(QLatin1String(picture)).arg(percent)));
    }

    // The gallery's pictures as the page lays them out once every one has loaded, else empty:
    // "ratio", the page's device pixels to a CSS pixel; "area", the part of the gallery's scrolling
    // area within the view (left, top, right, bottom); "pictures", each one's box (left, top, width,
    // height) and its picture's own width and height.
    static QJsonObject GalleryPictures(CDlgNewsletterCreate& dialog)
    {
        static const QString script = QStringLiteral(
            "(function(){"
            "var pictures = document.querySelectorAll('.fileimg_img');"
            "var content = document.getElementById('content');"
            "if (!pictures.length || !content) return null;"
            "var c = content.getBoundingClientRect(), shown = [];"
            "for (var i = 0; i < pictures.length; i++) {"
            "  var p = pictures[i], r = p.getBoundingClientRect();"
            "  if (!p.complete || !p.naturalWidth) return null;"
            "  shown.push([r.left, r.top, r.width, r.height, p.naturalWidth, p.naturalHeight]);"
            "}"
            "var right = Math.min(c.left + content.clientWidth, innerWidth);"
            "var bottom = Math.min(c.top + content.clientHeight, innerHeight);"
            "var area = [c.left, c.top, right, bottom];"
            "return JSON.stringify({ratio: devicePixelRatio, area: area, pictures: shown});"
            "})()");
        return QJsonDocument::fromJson(RunInPage(dialog.GetGalleryBrowser(), script).toString().toUtf8())
            .object();
    }

    static QRectF Area(const QJsonObject& shown)
    {
        const QJsonArray area = shown[QLatin1String("area")].toArray();
        return QRectF(QPointF(area[0].toDouble(), area[1].toDouble()),
                      QPointF(area[2].toDouble(), area[3].toDouble()))
            .adjusted(-0.5, -0.5, 0.5, 0.5);
    }

    static QRectF Box(const QJsonValue& picture)
    {
        const QJsonArray p = picture.toArray();
        return QRectF(p[0].toDouble(), p[1].toDouble(), p[2].toDouble(), p[3].toDouble());
    }

    // Waits until the gallery shows its templates' pictures, the first one whole, then fails for
    // the first one not whole in the gallery's scrolling area, for each that could not show whole
    // there however the gallery is scrolled, and for each with fewer pixels than the screen shows
    // it with.
    static void ExpectWholeSharpThumbnails(CDlgNewsletterCreate& dialog)
    {
        QJsonObject shown;
        // The page lays itself out again once its view has its size in the window.
        WaitFor(
            [&]
            {
                shown = GalleryPictures(dialog);
                return !shown.isEmpty() &&
                       Area(shown).contains(Box(shown[QLatin1String("pictures")].toArray().first()));
            });
        ASSERT_FALSE(shown.isEmpty()) << "the gallery's pictures never loaded";
        // The screen shows the page a frame or two after the page has laid it out.
        EXPECT_TRUE(PageMouse::WaitUntilShown(
            qobject_cast<QWebEngineView*>(dialog.GetGalleryBrowser().GetSafeHwnd())))
            << "the gallery shown";
        const double ratio = shown[QLatin1String("ratio")].toDouble();
        EXPECT_GE(ratio, QGuiApplication::primaryScreen()->devicePixelRatio() - 0.01) << "the page's scale";
        const QRectF area = Area(shown);
        const QJsonArray pictures = shown[QLatin1String("pictures")].toArray();
        for (qsizetype i = 0; i < pictures.size(); ++i)
        {
            const QRectF at = Box(pictures[i]);
            if (i == 0)
                EXPECT_TRUE(area.contains(at))
                    << "the first template's picture at " << at.top() << " to " << at.bottom()
                    << " in a gallery showing " << area.top() << " to " << area.bottom();
            EXPECT_TRUE(at.height() <= area.height() && at.width() <= area.width())
                << "picture " << i << " of " << at.width() << " x " << at.height() << " in a gallery of "
                << area.width() << " x " << area.height();
            const QJsonArray p = pictures[i].toArray();
            EXPECT_GE(p[4].toDouble(), at.width() * ratio - 0.5) << "picture " << i << " upscaled";
            EXPECT_GE(p[5].toDouble(), at.height() * ratio - 0.5) << "picture " << i << " upscaled";
        }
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
    // The templates installed with the program, as a newcomer finds them.
    CConceptTemplateFolder catalogue;
    ASSERT_TRUE(LoadOfflineTemplateCatalogue(catalogue));

    bool created = false;
    const auto createSteps = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            // The picture of the screen is kept once the gallery shows its templates.
            ExpectWholeSharpThumbnails(dialog);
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
