/*
 * Tests the drop shadow, text layer and image layer property dialogs by opening each modally over
 * a CCommandRecorder owner, acting on the open dialog and ending it with OK or Cancel. DialogRun
 * sets the order: the steps are queued with WhenModal before DoModal blocks, they run once the
 * dialog has settled, and the end button is clicked after them. The checks read the edited model
 * object both while the dialog is open and after it closes. They also count the applied commands
 * the owner recorded, showing that edits reach the model as they are typed rather than on OK.
 */
#include "EffectsTestSupport.h"
#include "effects/DlgGreEffectDropShadowProperties.h"
#include "effects/DlgGreLayerImageProperties.h"
#include "effects/DlgGreLayerTextProperties.h"

#include "controls/ControlTestSupport.h"
#include "res/dialogs/GreEffectDropShadowProperties.h"
#include "res/dialogs/GreLayerImageProperties.h"
#include "res/dialogs/GreLayerTextProperties.h"
#include "servicesui/ServicesUiSupport.h"

#include "base/Md5Digest.h"
#include "effects/GreEffectCommands.h"
#include "ndb/NdbPalette.h"
#include "support/CaseWait.h"

using namespace DialogTest;
using namespace EffectsTest;

namespace
{
// Runs a dialog over an owner that records its commands; the steps act on the open dialog,
// which then ends with the button.
class DialogRun
{
public:
    // The owner is a real, shown window, created before any dialog so each dialog can be parented
    // to it and send it commands.
    DialogRun() { EXPECT_TRUE(owner.CreateShown(200, 100)); }

    INT_PTR Run(CDialog& dialog, const std::function<void(QWidget*)>& steps, int endButton)
    {
        WhenModal(
            [&]
            {
                QWidget* window = QApplication::activeModalWidget();
                QCoreApplication::processEvents(); // the dialog settles its controls
                steps(window);
                Click(window, endButton);
            });
        return dialog.DoModal();
    }
    // Counts only UM_GRE_APPLIED commands with a zero lParam among everything the owner received,
    // so other commands don't change the tally.
    int AppliedCount() const
    {
        return int(std::count(owner.commands.begin(), owner.commands.end(),
                              std::pair<WPARAM, LPARAM>(UM_GRE_APPLIED, 0)));
    }

    CCommandRecorder owner;
};
} // namespace

TEST(DropShadowDialog, ShowsTheStoredShadowAndKeepsWhatTheUserLeftAlone)
{
    ndb::CNdbNewsletter newsletter;
    gre::CGreEffectDropShadow shadow;
    // A copy taken before the dialog opens, to compare each field against after OK.
    const gre::CGreEffectDropShadow stored(shadow);
    DialogRun run;
    CDlgGreEffectDropShadowProperties dialog(&newsletter, &shadow, &run.owner);
    const INT_PTR result = run.Run(
        dialog,
        [](QWidget* window)
        {
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Layer Effect - Drop Shadow"));
            // Defaults of a new shadow as shown: the angle in degrees, and the stored opacity of
            // 255 as 100 percent.
            EXPECT_EQ(Text(window, IDC_ANGLE), QStringLiteral("45"));
            EXPECT_EQ(Text(window, IDC_DISTANCE), QStringLiteral("5"));
            EXPECT_EQ(Text(window, IDC_EFFECT_DROP_SHADOW_OPACITY), QStringLiteral("100"));
        },
        IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shadow.GetAngle(), stored.GetAngle());
    EXPECT_EQ(shadow.GetDistance(), stored.GetDistance());
    EXPECT_EQ(shadow.GetOpacity(), 255);
    EXPECT_EQ(shadow.GetColor(), stored.GetColor());
    EXPECT_EQ(shadow.GetColor().GetValue(), 0xFF808080);
    // With no edit made, no applied command is sent and OK leaves each field as it was, including
    // the opacity at 255 rather than a value passed back through the percentage.
    EXPECT_EQ(run.AppliedCount(), 0);
}

TEST(DropShadowDialog, EveryChangeIsAppliedAtOnceAndReported)
{
    ndb::CNdbNewsletter newsletter;
    gre::CGreEffectDropShadow shadow;
    DialogRun run;
    CDlgGreEffectDropShadowProperties dialog(&newsletter, &shadow, &run.owner);
    run.Run(
        dialog,
        [&](QWidget* window)
        {
            TypeInto(window, IDC_DISTANCE, QStringLiteral("12"));
            // The model changes and the owner is told while the dialog is still open, not on OK.
            EXPECT_EQ(shadow.GetDistance(), 12.0f);
            EXPECT_GT(run.AppliedCount(), 0);
            TypeInto(window, IDC_ANGLE, QStringLiteral("90"));
            TypeInto(window, IDC_EFFECT_DROP_SHADOW_OPACITY, QStringLiteral("50"));
        },
        IDCANCEL);
    // Cancel takes nothing back: the opener keeps the copy that undoes it.
    EXPECT_EQ(shadow.GetDistance(), 12.0f);
    // The angle is stored in radians, so 90 typed gives pi/2, 1.5707964; 50 percent gives 127 of
    // 255, with 127.5 cut down.
    EXPECT_EQ(shadow.GetAngle(), 1.5707964f);
    EXPECT_EQ(shadow.GetOpacity(), 127);
}

TEST(LayerDialogs, ShownValuesAndWhatTheUserTypesIsStored)
{
    // Opacity: image layers round the percentage, text layers truncate both ways.
    struct Case
    {
        bool text;
        int storedOpacity;
        QString shownOpacity;
        QString typed; // into the opacity, empty for none
        int opacityAfterOk;
    };
    // Worked numbers: 127 shows as 49 in a text layer (49.8 truncated) and as 50 in an image
    // layer; typing 1 gives 2.55, stored as 2 for text and 3 for image; typing 10 and 50 store 25
    // and 127 in both. The rotation of 0.7853982 radians, shown as 45, must come back unchanged
    // because it is never typed.
    const Case cases[] = {
        {true, 127, "49", {}, 127},  {false, 127, "50", {}, 127}, {true, 255, "100", "1", 2},
        {false, 255, "100", "1", 3}, {true, 0, "0", "10", 25},    {false, 0, "0", "10", 25},
        {true, 0, "0", "50", 127},   {false, 0, "0", "50", 127},
    };
    ndb::CNdbNewsletter newsletter;
    gre::GreImageMap images;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.text).arg(c.storedOpacity).arg(c.typed).toStdString());
        gre::CGreLayerText text;
        gre::CGreLayerImage image;
        gre::CGreLayerBase& layer = c.text ? static_cast<gre::CGreLayerBase&>(text) : image;
        layer.SetOpacity(c.storedOpacity);
        layer.SetRotation(0.7853982f);
        DialogRun run;
        std::unique_ptr<CDialog> dialog;
        if (c.text)
            dialog = std::make_unique<CDlgGreLayerTextProperties>(&newsletter, &text, &run.owner);
        else
            dialog = std::make_unique<CDlgGreLayerImageProperties>(&image, &images, nullptr, &run.owner);
        run.Run(
            *dialog,
            [&](QWidget* window)
            {
                EXPECT_EQ(Text(window, IDC_OPACITY), c.shownOpacity);
                EXPECT_EQ(Text(window, IDC_ROTATION), QStringLiteral("45"));
                if (!c.typed.isEmpty())
                    TypeInto(window, IDC_OPACITY, c.typed);
            },
            IDOK);
        EXPECT_EQ(layer.GetOpacity(), c.opacityAfterOk);
        EXPECT_EQ(layer.GetRotation(), 0.7853982f);
    }
}

TEST(LayerDialogs, RotationAndMarginsTypedAreConverted)
{
    ndb::CNdbNewsletter newsletter;
    gre::CGreLayerText layer;
    layer.SetRotation(0.2181662f); // 12.5 degrees: the whole-number edit shows 13
    DialogRun run;
    CDlgGreLayerTextProperties dialog(&newsletter, &layer, &run.owner);
    run.Run(
        dialog,
        [&](QWidget* window)
        {
            EXPECT_EQ(Text(window, IDC_ROTATION), QStringLiteral("13"));
            TypeInto(window, IDC_LAYER_LEFT, QStringLiteral("-7"));
            // Margins apply as typed, negatives included, and editing them leaves the rotation at
            // its exact 12.5 degrees rather than the 13 the edit shows.
            EXPECT_EQ(layer.GetMargins().left(), -7);
            EXPECT_EQ(layer.GetRotation(), 0.2181662f);
            TypeInto(window, IDC_ROTATION, QStringLiteral("90"));
            EXPECT_EQ(layer.GetRotation(), 1.5707964f);
        },
        IDOK);
}

TEST(LayerDialogs, ColourWithAMissingPaletteKeyKeepsValueAndName)
{
    ndb::CNdbNewsletter newsletter;
    gre::CGreColor color(0x12, 0x34, 0x56, 0xFF);
    // The colour carries a name that the new newsletter's palette is never given; after an
    // unrelated edit and OK, the colour's value and its name must stay as they were, in the text
    // layer and in the shadow.
    color.SetName(QStringLiteral("{gone}"));
    gre::CGreLayerText layer;
    layer.SetColor(color);
    gre::CGreEffectDropShadow shadow;
    shadow.SetColor(color);
    DialogRun run;
    CDlgGreLayerTextProperties textDialog(&newsletter, &layer, &run.owner);
    run.Run(
        textDialog, [](QWidget* window) { Click(window, IDC_LAYER_TEXT_BOLD); }, IDOK);
    EXPECT_EQ(layer.GetColor(), color);
    EXPECT_TRUE(layer.IsBold());
    // The same recording owner serves the second dialog after the first has closed.
    CDlgGreEffectDropShadowProperties shadowDialog(&newsletter, &shadow, &run.owner);
    run.Run(
        shadowDialog, [](QWidget* window) { TypeInto(window, IDC_DISTANCE, QStringLiteral("3")); }, IDOK);
    EXPECT_EQ(shadow.GetColor(), color);
}

TEST(LayerDialogs, NameFollowsTheFirstLineOfTheTextUntilTheUserNamesTheLayer)
{
    ndb::CNdbNewsletter newsletter;
    gre::CGreLayerText layer;
    layer.SetText(QStringLiteral("Text"));
    layer.SetName(QStringLiteral("Text"));
    DialogRun run;
    CDlgGreLayerTextProperties dialog(&newsletter, &layer, &run.owner);
    run.Run(
        dialog,
        [&](QWidget* window)
        {
            QWidget* text = Item(window, IDC_LAYER_TEXT_TEXT);
            // Replaces the text, then adds a second line; only the first line, "Hello", feeds the
            // name, in the edit and in the layer.
            TypeOver(text, QStringLiteral("Hello"));
            QTest::keyClick(text, Qt::Key_Return);
            QTest::keyClicks(text, QStringLiteral("World"));
            EXPECT_EQ(Text(window, IDC_LAYER_NAME), QStringLiteral("Hello"));
            EXPECT_EQ(layer.GetName(), QStringLiteral("Hello"));
            EXPECT_EQ(layer.GetText(), QStringLiteral("Hello\nWorld"));
            // Once the user types a name, later text edits stop overwriting it.
            TypeInto(window, IDC_LAYER_NAME, QStringLiteral("Greeting"));
            QTest::keyClicks(text, QStringLiteral("!"));
            EXPECT_EQ(layer.GetName(), QStringLiteral("Greeting"));
            EXPECT_EQ(Text(window, IDC_LAYER_TEXT_SIZE), QStringLiteral("12"));
        },
        IDOK);
    EXPECT_EQ(layer.GetName(), QStringLiteral("Greeting"));
    EXPECT_EQ(layer.GetText(), QStringLiteral("Hello\nWorld!"));
}

TEST(LayerDialogs, ImageLayerTakesItsOwnPictureOnlyThroughBrowse)
{
    const ServicesUi::ScopedSettings settings;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("logo.png"));
    // The file's bytes are kept so that their MD5 digest can be compared with the image id the
    // layer ends up with.
    const QByteArray bytes = PngBytes(Picture(40, 20));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const QString digest = CMd5Digest(bytes.constData(), int(bytes.size())).GetDigest();
    gre::GreImageMap images;
    gre::CGreImage source;
    // A source image is given, so the dialog opens with use-source checked and Browse disabled.
    ASSERT_TRUE(source.LoadFromBytes(PngBytes(Picture(30, 30))));
    gre::CGreLayerImage first;
    gre::CGreLayerImage second;
    // Both layers browse to the same file, and the shared image map still ends up with a single
    // entry.
    for (gre::CGreLayerImage* layer : {&first, &second})
    {
        DialogRun run;
        CDlgGreLayerImageProperties dialog(layer, &images, &source, &run.owner);
        run.Run(
            dialog,
            [&](QWidget* window)
            {
                EXPECT_TRUE(IsChecked(window, IDC_USE_SOURCE));
                EXPECT_FALSE(Item(window, IDC_BROWSE)->isEnabled());
                Click(window, IDC_USE_SOURCE);
                // Without a picture of its own the layer still shows the source image.
                EXPECT_TRUE(Item(window, IDC_BROWSE)->isEnabled());
                EXPECT_TRUE(layer->IsUseSource());
                ModalScript script;
                // Answers the file dialog that Browse opens with the written file; use-source
                // turns off only once the choice is taken in, hence the wait below.
                script.Then(IsFileDialog, [&](QWidget* w) { ChooseFiles(w, {file}); });
                script.Start();
                Click(window, IDC_BROWSE);
                EXPECT_TRUE(WaitFor([&] { return !layer->IsUseSource(); }));
            },
            IDOK);
        EXPECT_FALSE(layer->IsUseSource());
        EXPECT_EQ(layer->GetImageId(), digest);
    }
    EXPECT_EQ(images.size(), 1u);
    QString remembered;
    // Browse remembers the folder it picked from, stored with a trailing slash.
    EXPECT_TRUE(ReadAppSettingString(HKEY_CURRENT_USER, QStringLiteral("SavePath_GreImage"), remembered));
    EXPECT_EQ(remembered, folder.path() + u'/');
}
