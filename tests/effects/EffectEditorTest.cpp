/*
 * Runs the effect editor dialog, CDlgPipelineProperties, on a small image resource inside a fake
 * program context. It checks the dialog's lists, size controls and preview against the pipeline
 * being edited and the key given back. Each run builds a new dialog for a pipeline key, empty for
 * a new effect, and a modal hook performs the test's steps on the open window before ending it
 * with a button. Pipelines are stored in the newsletter's project under their hash keys, so a
 * confirmed change gives a new key, while an unchanged or cancelled run adds none. Nested dialogs
 * such as the drop shadow properties are answered through ModalScript.
 */
#include "EffectsTestSupport.h"
#include "effects/DlgPipelineProperties.h"

#include "gre/GreLayerImage.h"
#include "gre/GreLayerText.h"
#include "res/dialogs/GreEffectDropShadowProperties.h"
#include "res/dialogs/PipelineProperties.h"

using namespace DialogTest;
using namespace EffectsTest;

namespace
{
// The id under which the tests look up the preview control in the dialog.
constexpr int PreviewId = 4711;

const QString DropShadowTitle = QStringLiteral("Layer Effect - Drop Shadow");

class EffectEditor : public ::testing::Test
{
protected:
    // The source picture is a 60 by 40 image resource; a new effect's preview shows it at that
    // size.
    EffectEditor() : m_resource(ImageResource(60, 40)) {}

    // Runs the editor on the id; the steps act on the open dialog, which then ends with the button.
    INT_PTR Run(const QString& id, const std::function<void(QWidget*)>& steps, int endButton)
    {
        // A new dialog for each run, so afterwards m_dialog still holds the last run's dialog for
        // GetResultKey and GetPipeline.
        m_dialog = std::make_unique<CDlgPipelineProperties>(&m_context, id, *m_resource);
        // The hook runs once the dialog is modal. The steps act on the active modal window, then
        // the end button closes it, and DoModal returns that button's result.
        WhenModal(
            [&]
            {
                QWidget* window = QApplication::activeModalWidget();
                steps(window);
                Click(window, endButton);
            });
        return m_dialog->DoModal();
    }

    // Stores a pipeline of an image layer "A" (the size layer) under two text layers "B" and "C".
    QString StoreThreeLayers(int sizeMode)
    {
        // Layers are added A, B, C, and the list shows them top first, so C is the first row and A
        // the last.
        gre::CGrePipeline pipeline;
        auto image = std::make_unique<gre::CGreLayerImage>();
        image->SetName(QStringLiteral("A"));
        image->SetSizeLayer(true);
        pipeline.GetRootGroup().AddLayer(std::move(image));
        for (const char* name : {"B", "C"})
        {
            auto text = std::make_unique<gre::CGreLayerText>();
            text->SetName(QLatin1String(name));
            text->SetText(QLatin1String(name));
            pipeline.GetRootGroup().AddLayer(std::move(text));
        }
        pipeline.SetSizeMode(sizeMode);
        pipeline.SetSize(QSize(50, 30));
        // The key is taken from the pipeline, and a clone is stored under it, so the dialog edits
        // the stored one and not this local.
        const QString key = pipeline.GetHashKey();
        m_newsletter.Project().SetPipeline(key, pipeline.Clone());
        return key;
    }

    // The root group's layer names in the order the pipeline holds them, bottom first, which is
    // the opposite of the list's rows.
    QStringList ChildNames() const
    {
        QStringList names;
        for (const auto& layer : m_dialog->GetPipeline().GetRootGroup().GetLayers())
            names << layer->GetName();
        return names;
    }

    ndb::CNdbNewsletter m_newsletter;
    FakeContext m_context{&m_newsletter};
    std::unique_ptr<ndb::CNdbResource> m_resource;
    std::unique_ptr<CDlgPipelineProperties> m_dialog;
};

// A missing preview control gives an empty image, so comparisons fail rather than dereferencing
// null.
QImage PreviewOf(QWidget* window)
{
    auto* preview = dynamic_cast<CGreImageCtrl*>(CWnd::FromHandle(Item(window, PreviewId)));
    return preview ? preview->m_image.GetBitmap() : QImage();
}

// Prepares the answer to the next confirmation: the script's check itself clicks Yes when a window
// has that button, and its action does nothing. The script lives on the heap until the application
// object is destroyed, so it outlives this call.
void AnswerYes()
{
    auto* script = new ModalScript;
    script->Then([](QWidget* w) { return ClickButton(w, QStringLiteral("Yes")); }, [script](QWidget*) {});
    script->Start();
    QObject::connect(QApplication::instance(), &QObject::destroyed, [script] { delete script; });
}
} // namespace

TEST_F(EffectEditor, OpensOnTheImageAloneAndEachConfirmedRunGivesANewKey)
{
    QStringList keys;
    for (int run = 0; run < 2; ++run)
    {
        EXPECT_EQ(Run(
                      QString(),
                      [&](QWidget* window)
                      {
                          EXPECT_EQ(window->windowTitle(), QStringLiteral("Image Effect"));
                          // Brackets mark the selected row and + a ticked one, as the later cases
                          // show.
                          EXPECT_EQ(Rows(window, IDC_LAYER_LIST),
                                    QStringList(QStringLiteral("[+Source Image Layer]")));
                          EXPECT_EQ(Rows(window, IDC_EFFECT_LIST),
                                    QStringList(QStringLiteral("[Drop Shadow]")));
                          EXPECT_TRUE(IsChecked(window, IDC_LAYER_SIZE));
                          EXPECT_FALSE(Item(window, IDC_WIDTH)->isEnabled());
                          EXPECT_FALSE(Item(window, IDC_PIPELINE_WIDTH_LABEL)->isEnabled());
                          EXPECT_TRUE(Item(window, IDC_SIZE_LAYER)->isEnabled());
                          EXPECT_FALSE(Item(window, IDC_EDIT_EFFECT)->isEnabled());
                          // A new effect previews the source picture itself.
                          EXPECT_EQ(PreviewOf(window), Picture(60, 40));
                      },
                      IDOK),
                  IDOK);
        // Each confirmed run stores its pipeline under the key it gives back.
        keys << m_dialog->GetResultKey();
        EXPECT_TRUE(m_newsletter.Project().GetPipeline(keys.last()));
    }
    // Each starting layer has an id of its own, and the key of a layer-sized effect holds it.
    EXPECT_NE(keys[0], keys[1]);
}

// An effect larger than the preview shows whole in it, scaled down, when the editor opens and when
// another size mode is chosen; a small one shows at its own size.
TEST_F(EffectEditor, APictureLargerThanThePreviewShowsWhole)
{
    // A 2400 by 1600 effect, far larger than the preview control.
    gre::CGrePipeline large;
    large.SetSize(QSize(2400, 1600));
    const QString key = large.GetHashKey();
    m_newsletter.Project().SetPipeline(key, large.Clone());
    Run(
        key,
        [](QWidget* window)
        {
            auto* preview = dynamic_cast<CGreImageCtrl*>(CWnd::FromHandle(Item(window, PreviewId)));
            ASSERT_NE(preview, nullptr);
            for (const bool modeChosen : {false, true})
            {
                SCOPED_TRACE(modeChosen);
                if (modeChosen)
                    Click(window, IDC_LAYER_SIZE);
                CRect client;
                preview->GetClientRect(&client);
                // The picture keeps its full size; only a zoom below 1 shrinks it to fit the
                // control's client area.
                EXPECT_EQ(PreviewOf(window).size(), QSize(2400, 1600));
                EXPECT_LT(preview->GetZoom(), 1.0);
                EXPECT_LE(preview->GetScaledWidth(), client.Width());
                EXPECT_LE(preview->GetScaledHeight(), client.Height());
            }
        },
        IDCANCEL);
    Run(
        QString(),
        [](QWidget* window)
        {
            auto* preview = dynamic_cast<CGreImageCtrl*>(CWnd::FromHandle(Item(window, PreviewId)));
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->GetZoom(), 1.0) << "the picture of 60 by 40 at its own size";
        },
        IDCANCEL);
}

TEST_F(EffectEditor, UnchangedStoredEffectGivesItsKeyBackAndAddsNothing)
{
    const QString key = StoreThreeLayers(gre::SizeModeFixed);
    EXPECT_EQ(Run(
                  key,
                  [](QWidget* window)
                  {
                      // C, added last, is the top row and selected, and all three layers are
                      // ticked.
                      EXPECT_EQ(Rows(window, IDC_LAYER_LIST), (QStringList{"[+C]", "+B", "+A"}));
                      EXPECT_TRUE(IsChecked(window, IDC_FIXED_SIZE));
                      EXPECT_EQ(Text(window, IDC_WIDTH), QStringLiteral("50"));
                      EXPECT_EQ(Text(window, IDC_HEIGHT), QStringLiteral("30"));
                      EXPECT_EQ(Text(window, IDC_SIZE_LAYER), QStringLiteral("A"));
                      EXPECT_EQ(PreviewOf(window).size(), QSize(50, 30));
                  },
                  IDOK),
              IDOK);
    // Nothing changed, so OK gives back the stored key and the project still holds a single
    // pipeline.
    EXPECT_EQ(m_dialog->GetResultKey(), key);
    EXPECT_EQ(m_newsletter.Project().GetPipelines().size(), 1u);

    // Cancel after a change stores nothing.
    Run(
        key, [](QWidget* window) { TypeInto(window, IDC_WIDTH, QStringLiteral("70")); }, IDCANCEL);
    EXPECT_TRUE(m_dialog->GetResultKey().isEmpty());
    EXPECT_EQ(m_newsletter.Project().GetPipelines().size(), 1u);
}

TEST_F(EffectEditor, RowsFollowMovesAndDeletions)
{
    struct Case
    {
        const char* name;
        int selectRow;
        std::vector<int> buttons;
        QStringList rows;
        QStringList children;
        QString sizeLayer;
    };
    // Rows read top first and children bottom first. Moves at the list's ends change nothing, and
    // deleting the size layer A makes the next layer, B, the size layer.
    const Case cases[] = {
        {"second up", 1, {IDC_PIPELINE_MOVE_UP}, {"[+B]", "+C", "+A"}, {"A", "C", "B"}, "A"},
        {"second down", 1, {IDC_PIPELINE_MOVE_DOWN}, {"+C", "+A", "[+B]"}, {"B", "A", "C"}, "A"},
        {"first up stays", 0, {IDC_PIPELINE_MOVE_UP}, {"[+C]", "+B", "+A"}, {"A", "B", "C"}, "A"},
        {"last down stays", 2, {IDC_PIPELINE_MOVE_DOWN}, {"+C", "+B", "[+A]"}, {"A", "B", "C"}, "A"},
        {"size layer deleted", 2, {IDC_PIPELINE_DELETE}, {"+C", "[+B]"}, {"B", "C"}, "B"},
        {"all deleted", 0, {IDC_PIPELINE_DELETE, IDC_PIPELINE_DELETE, IDC_PIPELINE_DELETE}, {}, {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty project and a fresh three-layer pipeline in layer size
        // mode.
        m_newsletter.Project().RemoveAllPipelines();
        const QString key = StoreThreeLayers(gre::SizeModeLayer);
        Run(
            key,
            [&](QWidget* window)
            {
                ClickRow(window, IDC_LAYER_LIST, c.selectRow);
                for (const int button : c.buttons)
                {
                    if (button == IDC_PIPELINE_DELETE)
                    {
                        // Each delete asks for confirmation, answered Yes before the click. If an
                        // earlier delete left no row selected, the first row is selected so the
                        // next delete has a target.
                        AnswerYes();
                        if (List(window, IDC_LAYER_LIST)->selectedItems().isEmpty())
                            ClickRow(window, IDC_LAYER_LIST, 0);
                    }
                    Click(window, button);
                }
                EXPECT_EQ(Rows(window, IDC_LAYER_LIST), c.rows);
                EXPECT_EQ(Text(window, IDC_SIZE_LAYER), c.sizeLayer);
                if (c.rows.isEmpty())
                {
                    // With no layer left, the preview is opaque white.
                    EXPECT_EQ(PreviewOf(window).pixel(3, 3), 0xFFFFFFFF);
                }
            },
            IDCANCEL);
        // The pipeline is read after Cancel: the dialog's pipeline still holds the edits, even
        // though nothing was stored.
        EXPECT_EQ(ChildNames(), c.children);
        if (!c.children.isEmpty())
        {
            EXPECT_EQ(m_dialog->GetPipeline().GetSizeLayer()->GetName(), c.sizeLayer);
        }
    }
}

TEST_F(EffectEditor, DropShadowTickOpensItsDialogOnlyForANewShadow)
{
    struct Case
    {
        const char* name;
        std::function<void(QWidget*)> inShadowDialog; // null: no dialog may come up
        int shadowDialogEnd;
        int effectsAfter;
        bool enabledAfter;
        float distanceAfter;
    };
    // Ticking the shadow of a new effect opens its dialog. Only OK keeps the shadow, enabled and
    // with the typed distance of 9; Cancel removes it, even after Apply.
    const Case cases[] = {
        {"new shadow cancelled", [](QWidget*) {}, IDCANCEL, 0, false, 0},
        {"new shadow confirmed", [](QWidget* w) { TypeInto(w, IDC_DISTANCE, QStringLiteral("9")); }, IDOK, 1,
         true, 9},
        {"applied then cancelled",
         [](QWidget* w)
         {
             TypeInto(w, IDC_DISTANCE, QStringLiteral("9"));
             Click(w, IDC_APPLY);
         },
         IDCANCEL, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Run(
            QString(),
            [&](QWidget* window)
            {
                ModalScript script;
                script.ThenTitled(DropShadowTitle,
                                  [&](QWidget* w)
                                  {
                                      c.inShadowDialog(w);
                                      Click(w, c.shadowDialogEnd);
                                  });
                script.Start();
                // The dialog is modal, so the script must already have run when the click returns.
                ClickCheckBox(window, IDC_EFFECT_LIST, 0);
                EXPECT_TRUE(script.Finished());
                EXPECT_EQ(Rows(window, IDC_EFFECT_LIST).join(""),
                          c.effectsAfter ? "[+Drop Shadow]" : "[Drop Shadow]");
                EXPECT_EQ(Item(window, IDC_EDIT_EFFECT)->isEnabled(), c.effectsAfter > 0);
            },
            IDCANCEL);
        const gre::CGreLayerBase* layer = m_dialog->GetPipeline().GetRootGroup().GetLayer(0);
        ASSERT_EQ(layer->GetEffectCount(), c.effectsAfter);
        if (c.effectsAfter)
        {
            const auto* shadow = static_cast<const gre::CGreEffectDropShadow*>(layer->GetEffect(0));
            EXPECT_EQ(shadow->IsEnabled(), c.enabledAfter);
            EXPECT_EQ(shadow->GetDistance(), c.distanceAfter);
        }
    }
}

TEST_F(EffectEditor, ShadowSwitchedOffAndOnAgainNeedsNoDialogAndKeepsItsValuesOnCancel)
{
    gre::CGrePipeline pipeline;
    auto image = std::make_unique<gre::CGreLayerImage>();
    image->SetName(QStringLiteral("A"));
    auto shadow = std::make_unique<gre::CGreEffectDropShadow>();
    // A stored pipeline whose image layer already has a disabled drop shadow.
    shadow->SetEnabled(false);
    image->AddEffect(std::move(shadow));
    pipeline.GetRootGroup().AddLayer(std::move(image));
    const QString key = pipeline.GetHashKey();
    m_newsletter.Project().SetPipeline(key, pipeline.Clone());
    Run(
        key,
        [&](QWidget* window)
        {
            // A dialog coming up would hang here: ticking an existing shadow only switches it on.
            ClickCheckBox(window, IDC_EFFECT_LIST, 0);
            EXPECT_TRUE(Item(window, IDC_EDIT_EFFECT)->isEnabled());
            // Hiding the layer leaves the shadow's own flag alone, also while it is edited.
            ClickCheckBox(window, IDC_LAYER_LIST, 0);
            ModalScript script;
            script.ThenTitled(DropShadowTitle,
                              [](QWidget* w)
                              {
                                  TypeInto(w, IDC_DISTANCE, QStringLiteral("14"));
                                  Click(w, IDCANCEL);
                              });
            script.Start();
            // Editing opens the shadow dialog; the distance of 14 typed there is cancelled.
            Click(window, IDC_EDIT_EFFECT);
            EXPECT_EQ(Rows(window, IDC_EFFECT_LIST).join(""), "[+Drop Shadow]");
        },
        IDOK);
    const gre::CGreLayerBase* layer = m_dialog->GetPipeline().GetRootGroup().GetLayer(0);
    EXPECT_FALSE(layer->IsVisible());
    const auto* edited = static_cast<const gre::CGreEffectDropShadow*>(layer->GetEffect(0));
    EXPECT_TRUE(edited->IsEnabled());
    // The distance stays at the shadow's value from before the edit, 5, not the cancelled 14.
    EXPECT_EQ(edited->GetDistance(), 5.0f);
    // Visibility and the shadow's flag are part of the key.
    EXPECT_NE(m_dialog->GetResultKey(), key);
}

TEST_F(EffectEditor, CancelledNewTextLayerLeavesNoRowAndNoSizeEntry)
{
    Run(
        QString(),
        [&](QWidget* window)
        {
            ModalScript script;
            script.ThenTitled(QStringLiteral("Text Layer Properties"),
                              [](QWidget* w) { Click(w, IDCANCEL); });
            script.Start();
            // Adding a text layer opens its properties dialog; cancelling it must leave neither a
            // new row nor a new size layer entry.
            Click(window, IDC_ADD_TEXT);
            EXPECT_EQ(Rows(window, IDC_LAYER_LIST), QStringList(QStringLiteral("[+Source Image Layer]")));
            EXPECT_EQ(qobject_cast<QComboBox*>(Item(window, IDC_SIZE_LAYER))->count(), 1);
        },
        IDCANCEL);
    // The pipeline keeps only the source image layer.
    EXPECT_EQ(m_dialog->GetPipeline().GetRootGroup().GetLayerCount(), 1);
}
