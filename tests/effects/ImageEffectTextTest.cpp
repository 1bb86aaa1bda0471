/*
 * Tests ChangeImageEffectText, which shows a dialog with up to five text fields for the text
 * layers of an effect stored in the newsletter's project and, when the texts change the effect,
 * stores a changed copy under a new key while the old entry keeps its texts. The fixture's Store
 * puts a pipeline into the project under its hash key, ModalScript answers the dialog, and Texts
 * reads the texts back for comparison. The cases cover which rows are enabled, when nothing is
 * stored, and the message shown for an effect without visible text.
 */
#include "effects/ImageEffectText.h"
#include "EffectsTestSupport.h"

#include "gre/GreLayerGroup.h"
#include "gre/GreLayerImage.h"
#include "gre/GreLayerText.h"
#include "res/dialogs/ImageEffectSetText.h"

using namespace DialogTest;
using namespace EffectsTest;

namespace
{
const QString Title = QStringLiteral("Text for Image Effect");
const QString NoTextEffect = QStringLiteral("The image has no text effect.");

std::unique_ptr<gre::CGreLayerText> TextLayer(const QString& text, bool visible = true)
{
    auto layer = std::make_unique<gre::CGreLayerText>();
    layer->SetText(text);
    layer->SetVisible(visible);
    return layer;
}

// Gives the root group's texts in layer order: a text layer gives its own text, a group the text
// of its first layer, and other layers are skipped. The group's first layer is cast to a text
// layer without a check, so every group in a pipeline passed here must start with one.
QStringList Texts(const gre::CGrePipeline& pipeline)
{
    QStringList texts;
    for (const auto& layer : pipeline.GetRootGroup().GetLayers())
    {
        if (const auto* text = dynamic_cast<const gre::CGreLayerText*>(layer.get()))
            texts << text->GetText();
        else if (const auto* group = dynamic_cast<const gre::CGreLayerGroup*>(layer.get()))
            texts << static_cast<const gre::CGreLayerText*>(group->GetLayer(0))->GetText();
    }
    return texts;
}

class ImageText : public ::testing::Test
{
protected:
    // The size mode is set before the key is taken; the project gets a clone, so the caller's
    // pipeline stays apart from the stored one.
    QString Store(gre::CGrePipeline pipeline, int sizeMode = gre::SizeModeFixed)
    {
        pipeline.SetSizeMode(sizeMode);
        const QString key = pipeline.GetHashKey();
        m_newsletter.Project().SetPipeline(key, pipeline.Clone());
        return key;
    }

    ndb::CNdbNewsletter m_newsletter;
    FakeContext m_context{&m_newsletter};
};
} // namespace

TEST_F(ImageText, RowsShowTheVisibleTopLevelTextLayers)
{
    struct Case
    {
        int layers;
        QString enabled; // rows, 'E' enabled or '-'
        bool note;
    };
    // With 2 layers only the first two rows are enabled; with 5 all rows are filled; with 7 the
    // sixth and seventh texts get no row and the note must show.
    const Case cases[] = {{2, "EE---", false}, {5, "EEEEE", false}, {7, "EEEEE", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layers);
        gre::CGrePipeline pipeline;
        // The hidden layer and the grouped text come first but get no row: the rows start at t1,
        // and the expected list keeps "hidden" and "grouped" unchanged.
        pipeline.GetRootGroup().AddLayer(TextLayer(QStringLiteral("hidden"), false));
        auto group = std::make_unique<gre::CGreLayerGroup>();
        group->AddLayer(TextLayer(QStringLiteral("grouped")));
        pipeline.GetRootGroup().AddLayer(std::move(group));
        QStringList expected{"hidden", "grouped"};
        for (int i = 1; i <= c.layers; ++i)
        {
            pipeline.GetRootGroup().AddLayer(TextLayer(QStringLiteral("t%1").arg(i)));
            // Only the first five visible top-level texts are retyped; with 7 layers the expected
            // list ends "new 5", "t6", "t7".
            expected << (i <= 5 ? QStringLiteral("new %1").arg(i) : QStringLiteral("t%1").arg(i));
        }
        const QString key = Store(pipeline);
        ModalScript script;
        script.ThenTitled(Title,
                          [&](QWidget* w)
                          {
                              QString enabled;
                              for (int row = 0; row < 5; ++row)
                              {
                                  // Edits and labels have consecutive ids starting at
                                  // IDC_FIRST_EDIT and IDC_FIRST_LABEL, one per row.
                                  enabled += Item(w, IDC_FIRST_EDIT + row)->isEnabled() ? u'E' : u'-';
                                  EXPECT_EQ(Item(w, IDC_FIRST_LABEL + row)->isEnabled(), c.layers > row);
                                  EXPECT_EQ(Text(w, IDC_FIRST_EDIT + row),
                                            row < c.layers ? QStringLiteral("t%1").arg(row + 1) : QString());
                                  if (row < c.layers)
                                      TypeInto(w, IDC_FIRST_EDIT + row,
                                               QStringLiteral("new %1").arg(row + 1));
                              }
                              EXPECT_EQ(enabled, c.enabled);
                              EXPECT_EQ(Item(w, IDC_NOTE)->isVisible(), c.note);
                              Click(w, IDOK);
                          });
        script.Start();
        QString newKey;
        // Changed stores the edited copy under newKey; the entry under key must still hold its old
        // texts.
        EXPECT_EQ(ChangeImageEffectText(m_context, key, newKey), ImageTextChange::Changed);
        EXPECT_TRUE(script.Finished());
        ASSERT_TRUE(m_newsletter.Project().GetPipeline(newKey));
        EXPECT_EQ(Texts(*m_newsletter.Project().GetPipeline(newKey)), expected);
        EXPECT_NE(Texts(*m_newsletter.Project().GetPipeline(key)), expected);
    }
}

TEST_F(ImageText, NothingIsStoredUnlessTheTextsChangeTheEffect)
{
    gre::CGrePipeline pipeline;
    pipeline.GetRootGroup().AddLayer(TextLayer(QStringLiteral("Sale")));
    struct Case
    {
        const char* name;
        int sizeMode;
        int button;
        QString typed; // empty: the text stays
        ImageTextChange result;
    };
    const Case cases[] = {
        {"ok untouched", gre::SizeModeFixed, IDOK, {}, ImageTextChange::Unchanged},
        {"cancel", gre::SizeModeFixed, IDCANCEL, QStringLiteral("Sold"), ImageTextChange::Unchanged},
        // The copy's layers have new ids, so its key differs: Cancel still keeps the address.
        {"cancel, sized by layer", gre::SizeModeLayer, IDCANCEL, {}, ImageTextChange::Unchanged},
        {"edited", gre::SizeModeFixed, IDOK, QStringLiteral("Sold"), ImageTextChange::Changed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty project, so the pipeline count below counts only what
        // this case stored.
        m_newsletter.Project().RemoveAllPipelines();
        auto stored = pipeline.Clone();
        if (c.sizeMode == gre::SizeModeLayer)
        {
            // As read back from a file: the stored id is the key of layers that no longer exist.
            stored->GetRootGroup().GetLayer(0)->SetSizeLayer(true);
        }
        const QString key = Store(*stored, c.sizeMode);
        // The entry under key is replaced by a freshly built pipeline with the same text and mode
        // but no size-layer mark, while key stays the one hashed from the marked copy.
        if (c.sizeMode == gre::SizeModeLayer)
        {
            auto fresh = std::make_unique<gre::CGrePipeline>();
            fresh->SetSizeMode(c.sizeMode);
            fresh->GetRootGroup().AddLayer(TextLayer(QStringLiteral("Sale")));
            m_newsletter.Project().SetPipeline(key, std::move(fresh));
        }
        ModalScript script;
        script.ThenTitled(Title,
                          [&](QWidget* w)
                          {
                              if (!c.typed.isEmpty())
                                  TypeInto(w, IDC_FIRST_EDIT, c.typed);
                              Click(w, c.button);
                          });
        script.Start();
        QString newKey;
        // Only Changed adds a second pipeline and fills newKey; every other result leaves one
        // entry and newKey empty.
        EXPECT_EQ(ChangeImageEffectText(m_context, key, newKey), c.result);
        EXPECT_EQ(m_newsletter.Project().GetPipelines().size(),
                  c.result == ImageTextChange::Changed ? 2u : 1u);
        EXPECT_EQ(newKey.isEmpty(), c.result != ImageTextChange::Changed);
    }
}

TEST_F(ImageText, EffectWithoutVisibleTextTellsTheUser)
{
    gre::CGrePipeline images;
    images.GetRootGroup().AddLayer(std::make_unique<gre::CGreLayerImage>());
    const QString imageOnly = Store(images);
    // An effect holding only an image layer, a key that is not in the project and an empty key all
    // end in the same message and the NoTextEffect result.
    for (const QString& id : {imageOnly, QStringLiteral("missing"), QString()})
    {
        ModalScript script;
        script.ThenShowing(NoTextEffect, [](QWidget* w) { ClickButton(w, QStringLiteral("OK")); });
        script.Start();
        QString newKey;
        EXPECT_EQ(ChangeImageEffectText(m_context, id, newKey), ImageTextChange::NoTextEffect);
        EXPECT_TRUE(script.Finished());
    }
}
