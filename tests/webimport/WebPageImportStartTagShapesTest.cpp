#include "support/Html5Text.h"
#include "support/StartTagShapes.h"

#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "webimport/WebPageImport.h"

#include <gtest/gtest.h>

namespace
{
QString Page(const QString& body)
{
    return QStringLiteral("<html><head><title>t</title></head><body>") + body +
           QStringLiteral("</body></html>");
}
} // namespace

// Whatever a start tag of the page holds, the import reads on after it: the body it gives shows
// the text that a real HTML5 parser reads in the page. (No base: nothing is downloaded.)
TEST(WebPageImportStartTags, TheBodyKeepsWhatABrowserShows)
{
    QStringList pages;
    for (const StartTagShape& shape : StartTagShapes)
    {
        const QString page = Page(FramedShape(shape));
        WebPageImportResult result;
        EXPECT_TRUE(ConvertWebPage(page, QString(), result)) << shape.name;
        pages << Html5Text::WithoutServerBlocks(page) << result.body;
    }
    const QStringList texts = Html5Text::VisibleTexts(pages);
    ASSERT_EQ(texts.size(), pages.size());
    for (size_t i = 0; i < std::size(StartTagShapes); ++i)
    {
        const QString expected = Html5Text::Marked(texts[2 * i]);
        EXPECT_TRUE(expected.endsWith(QLatin1String("AFTER"))) << StartTagShapes[i].name;
        EXPECT_EQ(Html5Text::Marked(texts[2 * i + 1]), expected)
            << StartTagShapes[i].name << ": " << pages[2 * i + 1].toStdString();
    }
}

TEST(WebPageImportFailure, MarkupCutOffInsideATagIsRefused)
{
    WebPageImportResult result;
    EXPECT_FALSE(
        ConvertWebPage(QStringLiteral("<html><body><h1>News</h1><p title=\"cut"), QString(), result));
    EXPECT_TRUE(result.body.isEmpty());
}
