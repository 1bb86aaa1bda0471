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
// the text that a real HTML5 parser reads in the page, and changes none of the attributes a
// browser reads in it. (No base: nothing is downloaded.)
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
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (size_t i = 0; i < std::size(StartTagShapes); ++i)
    {
        SCOPED_TRACE(StartTagShapes[i].name);
        const QString expected = Html5Text::Marked(readings[2 * i].text);
        EXPECT_TRUE(expected.endsWith(QLatin1String("AFTER")));
        EXPECT_EQ(Html5Text::Marked(readings[2 * i + 1].text), expected) << pages[2 * i + 1].toStdString();
        EXPECT_EQ(Html5Text::AttributeDisagreement(readings[2 * i].marked, readings[2 * i + 1].marked),
                  QString())
            << pages[2 * i + 1].toStdString();
    }
}

TEST(WebPageImportFailure, MarkupCutOffInsideATagIsRefused)
{
    WebPageImportResult result;
    EXPECT_FALSE(
        ConvertWebPage(QStringLiteral("<html><body><h1>News</h1><p title=\"cut"), QString(), result));
    EXPECT_TRUE(result.body.isEmpty());
}
