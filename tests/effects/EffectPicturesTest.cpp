// Pictures of the effect dialogs for a look by eye, in build/Release/test-artifacts/.
#include "EffectsTestSupport.h"
#include "QueuedEvents.h"
#include "ScreenPicture.h"
#include "effects/DlgPipelineLibrary.h"
#include "effects/DlgPipelineProperties.h"
#include "effects/EffectLibraryContext.h"
#include "effects/ImageEffectText.h"

#include "gre/GreProject.h"
#include "res/dialogs/PipelineProperties.h"
#include "services/ConceptTemplateFile.h"
#include "services/ConceptTemplateFolder.h"
#include "services/PipelineCatalogue.h"
#include "support/ContextStandIn.h"

#include <QDirIterator>
#include <QGuiApplication>

using namespace DialogTest;
using namespace EffectsTest;

namespace
{
// The shipped effect library: the Sale project loaded below, and the folder that the gallery test
// loads whole.
const QString Library = QStringLiteral(KV_SOURCE_DIR "/data/library/pipelines/");

// Saves the window's picture in the artifact folder and returns it so the caller can also check
// its pixels.
QImage Save(QWidget* window, const QString& name)
{
    const QImage picture = window->grab().toImage();
    picture.save(ArtifactPath(name));
    return picture;
}

// Where the window draws its effect preview; empty when it has none.
QRect PreviewArea(QWidget* window)
{
    // Takes the first visible child backed by a CGreImageCtrl, mapped into the window's
    // coordinates so the rectangle indexes the grabbed picture.
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        if (child->isVisible() && dynamic_cast<CGreImageCtrl*>(CWnd::FromHandle(child)))
            return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
    }
    return {};
}

// The shipped effect "Sale": a photo, a badge of its own and a text with a shadow.
QString StoreSale(ndb::CNdbNewsletter& newsletter)
{
    // Loads the project file and copies its first pipeline into the newsletter's project; the
    // returned key is what the editor and the text dialog open.
    gre::CGreProject library;
    EXPECT_TRUE(library.LoadFromFile(Library + QStringLiteral("Sale.kvnlp")));
    const QString key = library.GetPipelines().begin()->first;
    library.CopyPipelineTo(newsletter.Project(), key);
    return key;
}
} // namespace

TEST(EffectPictures, EditorAndItsDialogs)
{
    ndb::CNdbNewsletter newsletter;
    FakeContext context(&newsletter);
    const QString key = StoreSale(newsletter);
    const auto image = ImageResource(160, 120);
    CDlgPipelineProperties editor(&context, key, *image);
    // Each handler waits for queued events so the child dialog has drawn, saves its picture, then
    // cancels it, so the click that opened it returns and the next step runs.
    const auto pictureOf = [](const QString& name)
    {
        return [name](QWidget* w)
        {
            AwaitQueuedEvents();
            Save(w, name);
            Click(w, IDCANCEL);
        };
    };
    WhenModal(
        [&]
        {
            QWidget* window = QApplication::activeModalWidget();
            AwaitQueuedEvents();
            const QImage picture = Save(window, QStringLiteral("effect-219-editor.png"));
            // The photo in its blue, under the effect's badge and shadowed text of many colours.
            const QRect preview = PreviewArea(window);
            // Both checks look only inside the preview area, so the dialog's own controls count
            // neither toward the tenth of pixels near the photo's colour nor toward the 200
            // colours.
            EXPECT_GT(PixelsNear(picture, preview, qRgb(0x2E, 0x6D, 0xB4), 8),
                      preview.width() * preview.height() / 10)
                << "the photo shows in the preview";
            EXPECT_GT(DistinctColours(picture, preview), 200) << "the effect's layers show over it";
            ModalScript script;
            // The titles must come in the order of the clicks below: layer 0 is the text layer,
            // whose edit and effect buttons open the first two dialogs, and layer 1 is the image
            // layer; script.Finished() is then expected to report all four handled.
            script.ThenTitled(QStringLiteral("Text Layer Properties"), pictureOf("effect-246-text-layer.png"))
                .ThenTitled(QStringLiteral("Layer Effect - Drop Shadow"),
                            pictureOf("effect-252-drop-shadow.png"))
                .ThenTitled(QStringLiteral("Image Layer Properties"), pictureOf("effect-248-image-layer.png"))
                .ThenTitled(QStringLiteral("Save To Library"), pictureOf("effect-260-save-to-library.png"));
            script.Start();
            ClickRow(window, IDC_LAYER_LIST, 0);
            Click(window, IDC_EDIT_LAYER);
            Click(window, IDC_EDIT_EFFECT);
            ClickRow(window, IDC_LAYER_LIST, 1);
            Click(window, IDC_EDIT_LAYER);
            Click(window, IDC_SAVE_TO_LIBRARY);
            EXPECT_TRUE(script.Finished());
            Click(window, IDCANCEL);
        });
    editor.DoModal();

    ModalScript script;
    script.ThenTitled(QStringLiteral("Text for Image Effect"), pictureOf("effect-353-text.png"));
    script.Start();
    QString newKey;
    // Opens the text dialog for the same effect outside the editor; its handler cancels it, so
    // newKey is not checked.
    ChangeImageEffectText(context, key, newKey);
    EXPECT_TRUE(script.Finished());
}

TEST(EffectPictures, GalleryOfTheShippedLibrary)
{
    // Web pages show in pictures of a real display only: run under Xvfb with QT_QPA_PLATFORM=xcb.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "pictures of web pages need a display: registered on X only";
    CContextStandIn<IEffectLibraryContext> context;
    // StartServer must report a value above 0 before the dialog opens, because here the gallery
    // page is shown in a real web view rather than read back as text.
    ASSERT_GT(context.StartServer(), 0);
    CConceptTemplateFolder catalogue;
    ASSERT_TRUE(LoadPipelineLibraryFolder(catalogue, Library));
    CDlgPipelineLibrary gallery(&context, &catalogue, false);
    WhenModal(
        [&]
        {
            QWidget* window = QApplication::activeModalWidget();
            QWebEngineView* view = EffectsTest::GalleryPage(window);
            ASSERT_TRUE(view);
            ASSERT_TRUE(ClickGalleryCell(window, view, 1));
            // The gallery's pictures of the effects, in many colours, drawn in its page.
            const QRect page = AreaInWindow(view);
            QImage picture;
            // Grabs the window until more than 200 colours show in the page's area, because the
            // web view draws its pictures some time after the dialog opens; the picture is saved
            // whether or not that happened, so a failure still leaves one to look at.
            const bool shown = GrabWhenShown(
                window, [&](const QImage& grab) { return DistinctColours(grab, page) > 200; }, picture);
            picture.save(ArtifactPath(QStringLiteral("effect-207-gallery.png")));
            EXPECT_TRUE(shown) << "the gallery never showed its pictures";
            Click(window, IDCANCEL);
        });
    gallery.DoModal();
}
