/*
 * Tests saving an effect from the editor into the effect library folder, and the file helpers
 * behind it. The fixture points the library path setting at a temporary folder, opens
 * CDlgPipelineProperties on a new effect over a 200x100 image, clicks Save To Library with a
 * script that answers the name dialog and its messages, then confirms the editor and keeps the
 * result key. The file tests check the thumbnail rectangle, which base names are usable, and that
 * the shipped library thumbnails still match what the engine draws.
 */
#include "EffectsTestSupport.h"
#include "effects/DlgPipelineProperties.h"
#include "effects/EffectLibraryFiles.h"

#include "res/dialogs/PipelineProperties.h"
#include "res/dialogs/SaveToLibrary.h"
#include "servicesui/ServicesUiSupport.h"

#include "base/AppSettings.h"
#include "gre/GreProject.h"

#include <QDirIterator>

using namespace DialogTest;
using namespace EffectsTest;
using namespace EffectLibraryFiles;

namespace
{
const QString SaveTitle = QStringLiteral("Save To Library");

class SaveToLibrary : public ::testing::Test
{
protected:
    SaveToLibrary()
    {
        // Each test gets its own empty temporary library folder; the missing-folder test
        // overwrites this path.
        WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("PipelinesCustomPath"), m_folder.path());
    }

    // Runs the editor on a new effect, saves it with the answers the steps give the dialogs
    // that come up, and confirms the editor.
    void SaveThrough(ModalScript& script)
    {
        // An empty key opens the editor on a new effect over the fixture's image.
        CDlgPipelineProperties editor(&m_context, QString(), *m_resource);
        WhenModal(
            [&]
            {
                QWidget* window = QApplication::activeModalWidget();
                script.Start();
                Click(window, IDC_SAVE_TO_LIBRARY);
                EXPECT_TRUE(script.Finished());
                Click(window, IDOK);
            });
        ASSERT_EQ(editor.DoModal(), IDOK);
        // The key is kept so tests can check the newsletter's own copy of the effect.
        m_key = editor.GetResultKey();
    }

    QStringList Files() const { return QDir(m_folder.path()).entryList(QDir::Files, QDir::Name); }

    ServicesUi::ScopedSettings m_settings;
    QTemporaryDir m_folder;
    ndb::CNdbNewsletter m_newsletter;
    FakeContext m_context{&m_newsletter};
    std::unique_ptr<ndb::CNdbResource> m_resource = ImageResource(200, 100);
    QString m_key;
};

// Fills name and category of the save dialog and confirms it; an empty category is sent as typed.
ModalScript::Step Answer(const QString& name, const QString& category)
{
    return [name, category](QWidget* w)
    {
        TypeOver(Item(w, IDC_NAME), name);
        TypeOver(Item(w, IDC_CATEGORY), category);
        Click(w, IDOK);
    };
}

ModalScript::Step Confirm()
{
    return [](QWidget* w) { ClickButton(w, QStringLiteral("OK")); };
}

bool IsSaveDialog(QWidget* w)
{
    return w->windowTitle() == SaveTitle;
}
} // namespace

TEST(SaveToLibraryFiles, ThumbnailKeepsTheAspectRatioInSinglePrecision)
{
    // Traced: 160x120 scaled to 96 wide is 120*96/160 = 72 high, centred at (96-72)/2 = 12.
    // 200x100 gives 47 rows at y 24 rather than the exact 48, which pins the rounding; 30x30 is
    // scaled up to fill 96x96, and 1x500 becomes zero wide at x 48.
    const std::pair<QSize, QRect> cases[] = {
        {{160, 120}, {0, 12, 96, 72}}, {{200, 100}, {0, 24, 96, 47}}, {{100, 200}, {24, 0, 47, 96}},
        {{96, 96}, {0, 0, 96, 96}},    {{30, 30}, {0, 0, 96, 96}},    {{1, 500}, {48, 0, 0, 96}},
    };
    for (const auto& [rendered, rect] : cases)
        EXPECT_EQ(ThumbnailRect(rendered), rect) << rendered.width() << " x " << rendered.height();
}

TEST(SaveToLibraryFiles, BaseNamesStayInsideTheFolder)
{
    const ServicesUi::ScopedSettings settings;
    // Separators, "." and "..", an empty name, 250 characters and a NUL are all rejected, while
    // "..x" is accepted because the dots are only a prefix of a plain name.
    const std::pair<QString, bool> names[] = {
        {"Sun glow", true},
        {"../x", false},
        {"a/b", false},
        {"", false},
        {".", false},
        {"..", false},
        {QString(250, u'x'), false},
        {"..x", true},
        {QString(QChar(0)) + "a", false},
    };
    for (const auto& [name, usable] : names)
        EXPECT_EQ(IsUsableBaseName(BaseName(name)), usable) << name.toStdString();
    // With DebugMode written, the expected results show BaseName dropping underscores, brackets
    // and spaces, and ThumbnailPaths giving the _sv file before the _en one.
    WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DebugMode"), 1);
    EXPECT_EQ(BaseName(QStringLiteral("_(Sun)_ glow")), QStringLiteral("Sunglow"));
    EXPECT_EQ(ThumbnailPaths(QStringLiteral("/l/"), QStringLiteral("Sunglow")),
              (QStringList{"/l/Sunglow_sv.png", "/l/Sunglow_en.png"}));
}

TEST_F(SaveToLibrary, WritesTheProjectAndItsThumbnailUnderTheName)
{
    ModalScript script;
    script.Then(IsSaveDialog, Answer(QStringLiteral("Glow"), QString()))
        .ThenShowing(QStringLiteral("Pipeline saved successfully!"),
                     [](QWidget* w)
                     {
                         // An empty category is saved as Default, both in the message and in the
                         // stored pipeline.
                         EXPECT_TRUE(ShowsText(w, QStringLiteral("Category: Default")));
                         Confirm()(w);
                     });
    SaveThrough(script);
    EXPECT_EQ(Files(), (QStringList{"Glow.kvnlp", "Glow_en.png"}));
    gre::CGreProject saved;
    ASSERT_TRUE(saved.LoadFromFile(m_folder.filePath(QStringLiteral("Glow.kvnlp"))));
    ASSERT_EQ(saved.GetPipelines().size(), 1u);
    const gre::CGrePipeline& pipeline = *saved.GetPipelines().begin()->second;
    EXPECT_EQ(pipeline.GetName(), QStringLiteral("Glow"));
    EXPECT_EQ(pipeline.GetCategory(), QStringLiteral("Default"));
    // The newsletter's own copy keeps no name, and OK finds it stored already.
    EXPECT_TRUE(m_newsletter.Project().GetPipeline(m_key));
    EXPECT_TRUE(m_newsletter.Project().GetPipeline(m_key)->GetName().isEmpty());
    QImage thumbnail(m_folder.filePath(QStringLiteral("Glow_en.png")));
    ASSERT_EQ(thumbnail.size(), QSize(96, 96));
    // The 200x100 render fills rows 24 to 70 of the 96x96 thumbnail, as ThumbnailRect gives, so
    // rows 10 and 85 are transparent and row 48 is opaque.
    EXPECT_EQ(qAlpha(thumbnail.pixel(48, 10)), 0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(48, 48)), 255);
    EXPECT_EQ(qAlpha(thumbnail.pixel(48, 85)), 0);
}

TEST_F(SaveToLibrary, NamesThatAreNoFileNameBringTheDialogBack)
{
    ModalScript script;
    // An empty name and two names that are no file name each bring a message and then the dialog
    // again, which keeps the Default category it filled in; Cancel ends the save with nothing
    // written.
    script.Then(IsSaveDialog, Answer(QString(), QString()))
        .ThenShowing(QStringLiteral("You must specify a name."), Confirm())
        .ThenAgain(IsSaveDialog,
                   [](QWidget* w)
                   {
                       EXPECT_EQ(Text(w, IDC_CATEGORY), QStringLiteral("Default"));
                       Answer(QStringLiteral("../x"), QStringLiteral("Mine"))(w);
                   })
        .ThenShowing(QStringLiteral("cannot be used as a file name"), Confirm())
        .ThenAgain(IsSaveDialog, Answer(QStringLiteral("a/b"), QStringLiteral("Mine")))
        .ThenShowing(QStringLiteral("cannot be used as a file name"), Confirm())
        .ThenAgain(IsSaveDialog, [](QWidget* w) { Click(w, IDCANCEL); });
    SaveThrough(script);
    EXPECT_TRUE(Files().isEmpty());
    // Not even a subfolder may have been created by the rejected names.
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(SaveToLibrary, MissingFolderIsReportedAsAFailure)
{
    // The path lies inside the temporary folder but does not exist; saving must fail without
    // creating it.
    WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("PipelinesCustomPath"),
                          m_folder.filePath("missing"));
    ModalScript script;
    script.Then(IsSaveDialog, Answer(QStringLiteral("Glow"), QStringLiteral("Mine")))
        .ThenShowing(QStringLiteral("Failed to save pipeline."),
                     [](QWidget* w)
                     {
                         EXPECT_TRUE(ShowsText(w, QStringLiteral("Category: Mine")));
                         Confirm()(w);
                     });
    SaveThrough(script);
    EXPECT_FALSE(QDir(m_folder.filePath("missing")).exists());
}

// The shipped thumbnails are the goldens: the library tool writes them, and a change of the
// engine that alters them shows here until the tool is run again. Text edges may differ by a
// font version, so each channel may be off by 48 on at most 2 % of the pixels.
TEST(SaveToLibraryFiles, ShippedThumbnailsAreWhatTheEngineDrawsNow)
{
    // KV_SOURCE_DIR is a macro with the source tree's path, so the shipped files are read in
    // place.
    const QString library = QStringLiteral(KV_SOURCE_DIR "/data/library/pipelines/");
    QDirIterator files(library, {QStringLiteral("*.kvnlp")}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (files.hasNext())
    {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        gre::CGreProject project;
        ASSERT_TRUE(project.LoadFromFile(path));
        ASSERT_EQ(project.GetPipelines().size(), 1u);
        gre::CGrePipeline& pipeline = *project.GetPipelines().begin()->second;
        const QImage drawn = MakeThumbnail(pipeline, &project.GetImages(), SamplePicture())
                                 .GetBitmap()
                                 .convertToFormat(QImage::Format_ARGB32);
        const QImage golden =
            QImage(path.chopped(6) + QStringLiteral("_en.png")).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), golden.size());
        int off = 0;
        for (int y = 0; y < golden.height(); ++y)
        {
            for (int x = 0; x < golden.width(); ++x)
            {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = golden.pixel(x, y);
                // A pixel counts as off when any of its four channels differs by more than 48.
                if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
                    std::abs(qBlue(a) - qBlue(b)) > 48 || std::abs(qAlpha(a) - qAlpha(b)) > 48)
                    ++off;
            }
        }
        // Width times height over 50 is 2 %; a 96x96 thumbnail allows 9216 / 50 = 184 off pixels.
        EXPECT_LE(off, golden.width() * golden.height() / 50);
        ++checked;
    }
    // At least six projects must be found, so an empty or moved folder fails rather than passing
    // with nothing checked.
    EXPECT_GE(checked, 6);
}
