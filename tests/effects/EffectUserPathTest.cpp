// The whole user path: an effect built in the editor goes into the library, is picked from the
// gallery and applied to an image of another newsletter, which the local server then serves.
#include "EffectsTestSupport.h"
#include "effects/DlgPipelineLibrary.h"
#include "effects/DlgPipelineProperties.h"
#include "effects/EffectLibraryContext.h"

#include "res/dialogs/GreEffectDropShadowProperties.h"
#include "res/dialogs/GreLayerTextProperties.h"
#include "res/dialogs/PipelineProperties.h"
#include "res/dialogs/SaveToLibrary.h"
#include "servicesui/ServicesUiSupport.h"

#include "base/INetFile.h"
#include "gre/GreProject.h"
#include "services/ConceptTemplateFile.h"
#include "services/ConceptTemplateFolder.h"
#include "support/ContextStandIn.h"

using namespace DialogTest;
using namespace EffectsTest;

namespace
{
// Builds the effect in the editor as the user does; the key it was confirmed with.
QString BuildAndSaveEffect(IDialogContext& context, const ndb::CNdbResource& image, const QString& logo)
{
    // The steps are listed in the order the editor's clicks below bring their dialogs up: the file
    // dialog for the logo, the text layer dialog, the drop shadow dialog, then Save To Library and
    // its success message; a dialog that comes up out of this order is not answered by the step
    // meant for it.
    ModalScript script;
    script.Then(IsFileDialog, [logo](QWidget* w) { ChooseFiles(w, {logo}); })
        .ThenTitled(QStringLiteral("Text Layer Properties"),
                    [](QWidget* w)
                    {
                        // The text typed here is the name the layer list shows, which is why the
                        // rows checked below read "Spring".
                        QWidget* text = Item(w, IDC_LAYER_TEXT_TEXT);
                        TypeOver(text, QStringLiteral("Spring"));
                        Click(w, IDOK);
                    })
        .ThenTitled(QStringLiteral("Layer Effect - Drop Shadow"),
                    [](QWidget* w)
                    {
                        // The exact distance and angle matter only in that the final pixel checks
                        // need a shadow that changes pixels; the reference render uses whatever
                        // the library file holds.
                        TypeOver(Item(w, IDC_DISTANCE), QStringLiteral("4"));
                        TypeOver(Item(w, IDC_ANGLE), QStringLiteral("90"));
                        Click(w, IDOK);
                    })
        .ThenTitled(QStringLiteral("Save To Library"),
                    [](QWidget* w)
                    {
                        // The name decides the files the test then looks for in the library
                        // folder: "Spring Sale.kvnlp" and "Spring Sale_en.png".
                        TypeOver(Item(w, IDC_NAME), QStringLiteral("Spring Sale"));
                        TypeOver(Item(w, IDC_CATEGORY), QStringLiteral("Mine"));
                        Click(w, IDOK);
                    })
        .ThenShowing(QStringLiteral("Pipeline saved successfully!"),
                     [](QWidget* w) { ClickButton(w, QStringLiteral("OK")); });
    // An empty key opens the editor on a new effect; DoModal below blocks, so the clicks are
    // queued with WhenModal to run once the editor is the active modal window.
    CDlgPipelineProperties editor(&context, QString(), image);
    WhenModal(
        [&]
        {
            QWidget* window = QApplication::activeModalWidget();
            // The script must be started before the first click that opens a dialog, or that
            // dialog would have no answer.
            script.Start();
            Click(window, IDC_ADD_IMAGE);
            Click(window, IDC_ADD_TEXT);
            // New layers go on top and come up selected: the text above the logo above the source
            // layer; "+" marks a ticked row and brackets mark the selected one.
            EXPECT_EQ(Rows(window, IDC_LAYER_LIST),
                      (QStringList{"[+Spring]", "+logo.png", "+Source Image Layer"}));
            // Ticking the first effect row is what brings the scripted drop shadow dialog up
            // before the save.
            ClickCheckBox(window, IDC_EFFECT_LIST, 0);
            Click(window, IDC_PIPELINE_MOVE_UP); // "Spring" is at the top already: nothing moves
            // Row 1 is the logo; moving it up swaps it with the text, so the order becomes logo,
            // Spring, source.
            ClickRow(window, IDC_LAYER_LIST, 1);
            Click(window, IDC_PIPELINE_MOVE_UP);
            EXPECT_EQ(Rows(window, IDC_LAYER_LIST),
                      (QStringList{"[+logo.png]", "+Spring", "+Source Image Layer"}));
            // Saving runs the name dialog and the success message; Finished then proves every
            // scripted step was used.
            Click(window, IDC_SAVE_TO_LIBRARY);
            EXPECT_TRUE(script.Finished());
            // OK makes DoModal return IDOK; GetResultKey gives the key of the effect as confirmed,
            // which must not be empty.
            Click(window, IDOK);
        });
    EXPECT_EQ(editor.DoModal(), IDOK);
    return editor.GetResultKey();
}

// Asks the server on the loopback address for a path; a request that cannot be sent or any status
// but 200 gives a null image, which the caller asserts against. The body is converted to ARGB32 so
// it compares pixel by pixel with the engine's bitmap.
QImage Fetch(int port, const QString& path)
{
    CINetFile file;
    if (!file.SendRequest(QStringLiteral("127.0.0.1"), path, QString(), port) || file.GetStatusCode() != 200)
        return {};
    file.ReadResponse();
    return QImage::fromData(file.GetBody()).convertToFormat(QImage::Format_ARGB32);
}
} // namespace

TEST(EffectUserPath, EffectSavedToTheLibraryIsPickedInTheGalleryAndServedOnAnotherNewsletter)
{
    const ServicesUi::ScopedSettings settings;
    QTemporaryDir folder;
    // The library folder is the temporary folder, so the saved project and thumbnail land where
    // the checks below look for them.
    WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("PipelinesCustomPath"), folder.path());
    const QString logo = folder.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(Picture(24, 24).save(logo, "PNG"));

    ndb::CNdbNewsletter first;
    FakeContext firstContext(&first);
    // The 120x80 image is only the first newsletter's source in the editor; the effect is later
    // applied to a 90x60 photo of the second newsletter.
    const auto image = ImageResource(120, 80);
    const QString firstKey = BuildAndSaveEffect(firstContext, *image, logo);
    ASSERT_FALSE(firstKey.isEmpty());
    const QString project = folder.filePath(QStringLiteral("Spring Sale.kvnlp"));
    const QString thumbnail = folder.filePath(QStringLiteral("Spring Sale_en.png"));
    ASSERT_TRUE(QFileInfo::exists(project));
    ASSERT_TRUE(QFileInfo::exists(thumbnail));

    // The second newsletter is the open document of the program, served by its local server.
    CContextStandIn<IEffectLibraryContext> context;
    // A port of zero or below means the server did not start, and the fetch below would have
    // nothing to ask.
    const int port = context.StartServer();
    ASSERT_GT(port, 0);
    auto second = std::make_unique<ndb::CNdbNewsletter>();
    ndb::CNdbNewsletter* target = second.get();
    auto photo = ImageResource(90, 60);
    // The served address "/img/photo.png" comes from the resource path "img/photo.png" that
    // ImageResource sets.
    photo->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(QStringLiteral("image/png")));
    target->Layout().AddResource(std::move(photo));
    // The context takes ownership of the newsletter; target keeps pointing into it for the copy
    // below.
    context.SetCurrentDocument(std::move(second));

    // The catalogue is built by hand: one category with one entry whose id is the project file's
    // path and whose icon is the saved thumbnail, so that entry is gallery cell 0.
    CConceptTemplateFolder catalogue;
    auto category = std::make_unique<CConceptTemplateFolder>();
    category->SetId(QStringLiteral("mine"));
    category->SetName(QStringLiteral("Mine"));
    auto entry = std::make_unique<CConceptTemplateFile>();
    entry->SetId(project);
    entry->SetName(QStringLiteral("Spring Sale"));
    entry->SetSmallIconUrl(thumbnail);
    category->AppendChild(std::move(entry));
    catalogue.AppendChild(std::move(category));

    CDlgPipelineLibrary gallery(&context, &catalogue, false);
    WhenModal(
        [&]
        {
            QWidget* window = QApplication::activeModalWidget();
            QWebEngineView* view = EffectsTest::GalleryPage(window);
            ASSERT_TRUE(view);
            // OK stays disabled until a cell is selected; ClickGalleryCell waits until it is
            // enabled.
            EXPECT_FALSE(Item(window, IDOK)->isEnabled());
            EXPECT_TRUE(ClickGalleryCell(window, view, 0));
            Click(window, IDOK);
        });
    ASSERT_EQ(gallery.DoModal(), IDOK);
    // The selection must be the catalogue's own entry, found again by its id, the project path.
    ASSERT_EQ(gallery.GetSelectedEffect(), catalogue.FindById(project));

    // As the opener does: the chosen effect goes into the newsletter's project under its key.
    gre::CGreProject library;
    // The entry's id is a file path, so the project loads directly from it; it must hold exactly
    // one pipeline, whose key serves both the copy and the request.
    ASSERT_TRUE(library.LoadFromFile(gallery.GetSelectedEffect()->GetId()));
    ASSERT_EQ(library.GetPipelines().size(), 1u);
    const QString key = library.GetPipelines().begin()->first;
    {
        // The copy goes into the open document under its write lock, which the block releases
        // before the server is asked.
        const auto lock = context.WriteDocument();
        ASSERT_TRUE(library.CopyPipelineTo(target->Project(), key));
    }
    // The pid parameter names the pipeline the server applies to the photo.
    const QImage served = Fetch(port, QStringLiteral("/img/photo.png?pid=") + key);
    ASSERT_FALSE(served.isNull());
    gre::CGreImage source;
    ASSERT_TRUE(source.LoadFromBytes(PngBytes(Picture(90, 60))));
    gre::CGreImage expected;
    // The reference is the library's pipeline rendered over the same 90x60 picture the photo
    // holds, with the library's images available to its image layer.
    library.GetPipeline(key)->Render(&library.GetImages(), source, expected);
    EXPECT_EQ(served.size(), expected.GetSize());
    EXPECT_EQ(served, expected.GetBitmap().convertToFormat(QImage::Format_ARGB32));
    // The effect is more than the photo: the logo, the text and its shadow changed pixels.
    EXPECT_NE(served.copy(0, 0, 90, 60), Picture(90, 60));
    // The served image is kept as a test artifact for inspection.
    served.save(ArtifactPath(QStringLiteral("effect-served.png")));
}
