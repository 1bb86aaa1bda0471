// The effects library's image chooser and effect editor in the background section of the box
// dialog, handed over as the program does before an element dialog runs.
#include "QueuedEvents.h"
#include "dialogs/StyleTestSupport.h"
#include "effects/BackgroundImageToolsInstall.h"
#include "ndb/NdbResource.h"
#include "res/dialogs/PageHtmlBox3.h"
#include "support/CaseWait.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

using namespace ndb;

// The style dialogs' test helpers share names with the effects tests' own: kept in this
// namespace, they stay out of the sources compiled in one batch with this one.
namespace BoxBackgroundToolsTest
{
using namespace StyleTest;

// Sets up the styled newsletter first, then installs the background image tools, so the box
// dialog's background page opens with them.
class BoxBackgroundTools : public StyledNewsletter
{
protected:
    void SetUp() override
    {
        StyledNewsletter::SetUp();
        InstallBackgroundImageTools();
    }
};

// Browse asks first, then adds the chosen picture to the layout; a file without a picture is
// named and left out. Image Effects stores the key of the edited effect, Cancel keeps the old.
TEST_F(BoxBackgroundTools, BrowseAndImageEffects)
{
    // A real 8 by 6 picture and an HTML file with a picture's extension, both in a folder removed
    // when the test ends.
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("waves.png"));
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    const QString fake = folder.filePath(QStringLiteral("page.png"));
    QFile html(fake);
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<html><body>not a picture</body></html>");
    html.close();
    // Makes an action that picks the given file in a file dialog.
    const auto choose = [](const QString& path)
    { return [path](QWidget* dialog) { ChooseFiles(dialog, {path}); }; };
    // Matches the question asked before each browse.
    const auto isWarning = [](QWidget* w)
    { return ShowsText(w, QStringLiteral("Do you still wish to proceed?")); };
    // The resource count before browsing, to show that only one resource joins the layout.
    const std::size_t resources = newsletter->Layout().Resources().size();

    CNdbStyle box;
    // A pipeline key set beforehand, to show that choosing a picture does not change it.
    box.SetField(StyleBackgroundPipeline, CNdbFieldValue(QStringLiteral("kept")));
    QStringList messages;
    QString shown;
    bool effectsEnabled = false;
    EXPECT_TRUE(EditBox(&context, box,
                        [&](QWidget* sheet)
                        {
                            ShowPage(sheet, BoxBackgroundPage);
                            // The script answers the dialogs in order. The first browse is
                            // declined at the question. The second is accepted and picks the HTML
                            // file, whose message is collected and dismissed. The third is
                            // accepted and picks the picture.
                            ModalScript steps;
                            steps.Then(isWarning, [](QWidget* w) { ClickButton(w, QStringLiteral("No")); })
                                .Then(isWarning, [](QWidget* w) { ClickButton(w, QStringLiteral("Yes")); })
                                .Then(IsFileDialog, choose(fake))
                                .Then([](QWidget* w) { return ShowsText(w, QStringLiteral("page.png")); },
                                      [&](QWidget* w)
                                      {
                                          for (QLabel* label : w->findChildren<QLabel*>())
                                              messages << label->text();
                                          ClickButton(w, QStringLiteral("OK"));
                                      })
                                .Then(isWarning, [](QWidget* w) { ClickButton(w, QStringLiteral("Yes")); })
                                .Then(IsFileDialog, choose(picture));
                            steps.Start();
                            // Three clicks for the script's three rounds; queued events are
                            // processed after each click so the dialogs it opens can run.
                            for (int i = 0; i < 3; ++i)
                            {
                                Click(sheet, IDC_BACKGROUND_BROWSE);
                                AwaitQueuedEvents();
                            }
                            EXPECT_TRUE(WaitFor([&] { return steps.Finished(); }));
                            AwaitQueuedEvents();
                            // Read while the sheet is still open: the chosen picture's name and
                            // whether Image Effects can now be used.
                            shown = Control(sheet, IDC_BACKGROUND_IMAGE_NAME)->GetWindowText();
                            effectsEnabled = Control(sheet, IDC_BACKGROUND_IMAGE_EFFECTS)->IsWindowEnabled();
                            ClickButton(sheet, QStringLiteral("OK"));
                        }));
    EXPECT_TRUE(messages.join(QLatin1Char('|'))
                    .contains(QStringLiteral("The file %1 holds no picture that can be shown.").arg(fake)))
        << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(newsletter->Layout().Resources().size(), resources + 1) << "only the picture joins the layout";
    EXPECT_EQ(shown, QStringLiteral("waves.png"));
    EXPECT_TRUE(effectsEnabled);
    // The box refers to the added picture by that resource's id.
    EXPECT_EQ(box.GetString(StyleBackgroundImage),
              newsletter->Layout().Resources().back()->GetString(ResourceId));
    EXPECT_EQ(box.GetString(StyleBackgroundPipeline), QStringLiteral("kept"));

    QString key;
    EXPECT_TRUE(EditBox(&context, box,
                        [&](QWidget* sheet)
                        {
                            ShowPage(sheet, BoxBackgroundPage);
                            // Cancel runs first, so key records the pipeline as it stands after
                            // Cancel; the OK run that follows then stores a new one.
                            for (const char* button : {"Cancel", "OK"})
                            {
                                ModalScript steps;
                                steps.ThenTitled(QStringLiteral("Image Effect"), [button](QWidget* w)
                                                 { ClickButton(w, QLatin1String(button)); });
                                steps.Start();
                                Click(sheet, IDC_BACKGROUND_IMAGE_EFFECTS);
                                EXPECT_TRUE(WaitFor([&] { return steps.Finished(); }));
                                AwaitQueuedEvents();
                                // Set only after the first round, the Cancel one; the OK round
                                // leaves it as it is.
                                if (key.isEmpty())
                                    key = box.GetString(StyleBackgroundPipeline);
                            }
                            ClickButton(sheet, QStringLiteral("OK"));
                        }));
    EXPECT_EQ(key, QStringLiteral("kept")) << "Cancel keeps the effect";
    EXPECT_NE(box.GetString(StyleBackgroundPipeline), QStringLiteral("kept"));
    EXPECT_FALSE(box.GetString(StyleBackgroundPipeline).isEmpty());
}
} // namespace BoxBackgroundToolsTest
