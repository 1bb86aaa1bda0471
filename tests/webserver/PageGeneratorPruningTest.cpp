/*
 * Checks how PruneUnusedResources and PruneUnusedPipelineImages decide what a newsletter still
 * uses. The fixture gives the newsletter seven resources, one attachment, five effect pipelines
 * that each draw one image, and one image that no pipeline draws. Each test writes a body or style
 * that refers to some of these and compares what survives. Resources and pipelines are pruned
 * first and pipeline images after, so the images of dropped pipelines only go in the second pass.
 */
#include "webserver/ResourcePruning.h"

#include "gre/GreLayerImage.h"
#include "webserver/PageGeneratorFixture.h"

#include <gtest/gtest.h>

using namespace ndb;

namespace
{
struct ResourcePruning : ::testing::Test
{
    ResourcePruning()
    {
        fixture::FillFixtureNewsletter(newsletter);
        // Styles are emptied and the page style replaced by a blank one, so only what each test
        // adds refers to resources or pipelines.
        newsletter.styles.clear();
        newsletter.pageStyle = std::make_unique<CNdbStyle>();
        // "{img}" differs from "{IMG}" only in case and points to its own file. "{GONE}" is
        // referred to only in the second test.
        newsletter.resources = {{QStringLiteral("{IMG}"), QStringLiteral("img/a.png")},
                                {QStringLiteral("{BG}"), QStringLiteral("img/bg.png")},
                                {QStringLiteral("{STYLE}"), QStringLiteral("img/s.png")},
                                {QStringLiteral("{ATT}"), QStringLiteral("files/att.pdf")},
                                {QStringLiteral("{FILE}"), QStringLiteral("files/prices.pdf")},
                                {QStringLiteral("{img}"), QStringLiteral("img/lower.png")},
                                {QStringLiteral("{GONE}"), QStringLiteral("img/gone.png")}};
        // Only this list names {ATT}, so the attachments alone must keep it.
        newsletter.attachments = {QStringLiteral("{ATT}")};
        // Each pipeline P-x draws image I-P-x. For example, P-BG draws I-P-BG.
        for (const char* id : {"P-SRC", "P-NAME", "P-BG", "P-STYLE", "P-GONE"})
            AddPipeline(QString::fromLatin1(id), QStringLiteral("I-") + QString::fromLatin1(id));
        // I-LOOSE belongs to no pipeline, so the image pass drops it.
        newsletter.project.SetImage(QStringLiteral("I-LOOSE"), std::make_unique<gre::CGreImage>());
    }
    // Builds a pipeline whose root group holds one image layer that reads imageId instead of its
    // source, and stores that image in the project as well.
    void AddPipeline(const QString& id, const QString& imageId)
    {
        auto pipeline = std::make_unique<gre::CGrePipeline>();
        auto layer = std::make_unique<gre::CGreLayerImage>();
        layer->SetUseSource(false);
        layer->SetImageId(imageId);
        pipeline->GetRootGroup().AddLayer(std::move(layer));
        newsletter.project.SetPipeline(id, std::move(pipeline));
        newsletter.project.SetImage(imageId, std::make_unique<gre::CGreImage>());
    }
    QStringList ResourceIds() const
    {
        QStringList ids;
        for (const auto& [id, path] : newsletter.resources)
            ids << id;
        return ids;
    }
    QStringList Keys(const auto& map) const
    {
        QStringList keys;
        for (const auto& [key, value] : map)
            keys << key;
        return keys;
    }

    CFixtureNewsletter newsletter;
};

TEST_F(ResourcePruning, KeepsWhatTheBodyStylesAndAttachmentsReferTo)
{
    // The body refers to resources and pipelines in several ways: a pid query on a src, a ResID in
    // a name, a link address with a query, a pipelineid in a name, and a pid in a style url.
    newsletter.body = QStringLiteral("<p><img src=\"img/a.png?pid=P-SRC\" name=\"src_ResID:{IMG};\" />"
                                     "<a href=\"files/prices.pdf?x=1\">prices</a></p>"
                                     "<div name=\"src_pipelineid:P-NAME;\">x</div>"
                                     "<table style=\"background-image:url(img/bg.png?pid=P-BG)\" "
                                     "name=\"src_ResID:{BG};\"><tr><td>y</td></tr>"
                                     "</table>");
    CNdbStyle& style = newsletter.AddStyle(QStringLiteral("s"), QStringLiteral("c1"));
    style.SetField(StyleBackgroundImage, CNdbFieldValue(QStringLiteral("{STYLE}")));
    style.SetField(StyleBackgroundPipeline, CNdbFieldValue(QStringLiteral("P-STYLE")));

    ASSERT_TRUE(PruneUnusedResources(newsletter));
    EXPECT_EQ(ResourceIds(), (QStringList{"{IMG}", "{BG}", "{STYLE}", "{ATT}", "{FILE}"}));
    // Pipeline keys come back sorted, while resource ids keep the order they were set in.
    EXPECT_EQ(Keys(newsletter.project.GetPipelines()), (QStringList{"P-BG", "P-NAME", "P-SRC", "P-STYLE"}));
    ASSERT_TRUE(PruneUnusedPipelineImages(newsletter));
    // I-P-GONE and I-LOOSE are gone; only images drawn by surviving pipelines stay.
    EXPECT_EQ(Keys(newsletter.project.GetImages()),
              (QStringList{"I-P-BG", "I-P-NAME", "I-P-SRC", "I-P-STYLE"}));

    // Deleting the style and saving again drops its background and pipeline.
    newsletter.styles.clear();
    ASSERT_TRUE(PruneUnusedResources(newsletter));
    EXPECT_FALSE(ResourceIds().contains(QStringLiteral("{STYLE}")));
    EXPECT_FALSE(Keys(newsletter.project.GetPipelines()).contains(QStringLiteral("P-STYLE")));
}

// A picture the body names only by its address, in any of the ways a page names one, is kept
// with its effect pipeline.
TEST_F(ResourcePruning, KeepsEveryPictureTheBodyNamesByAddress)
{
    // "img/Lower.png" in the style block keeps {img}, whose path is "img/lower.png", so address
    // matching ignores case; a trailing pid query does not stop a match either.
    newsletter.body = QStringLiteral("<p><img src=\"img/a.png\" /></p>"
                                     "<td style=\"background:url('img/gone.png?pid=P-GONE')\">x</td>"
                                     "<style>p { background:url(\"img/Lower.png\") }</style>"
                                     "<table background=\"img/bg.png?pid=P-BG\"><tr><td>y</td></tr></table>");
    ASSERT_TRUE(PruneUnusedResources(newsletter));
    // {STYLE} and {FILE} are dropped because no style remains and nothing links prices.pdf. {ATT}
    // stays as an attachment.
    EXPECT_EQ(ResourceIds(), (QStringList{"{IMG}", "{BG}", "{ATT}", "{img}", "{GONE}"}));
    EXPECT_EQ(Keys(newsletter.project.GetPipelines()), (QStringList{"P-BG", "P-GONE"}));
}

TEST_F(ResourcePruning, UnreadableBodyDeletesNothing)
{
    // A 40 MiB body makes the pruner return false, and all 7 resources and 5 pipelines are left in
    // place.
    newsletter.body = QString(40 * 1024 * 1024, QLatin1Char('x'));
    EXPECT_FALSE(PruneUnusedResources(newsletter));
    EXPECT_EQ(newsletter.resources.size(), 7u);
    EXPECT_EQ(newsletter.project.GetPipelines().size(), 5u);
}
} // namespace
