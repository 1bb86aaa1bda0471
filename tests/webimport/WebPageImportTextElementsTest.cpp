#include "support/Html5Text.h"

#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "webimport/WebPageImport.h"

#include <gtest/gtest.h>

// The body a browser shows is the one imported. What the head holds inside a noframes, after
// "<style/>" or "<script/>" or inside a title is text of those elements, a body written there
// too; the page's own body comes in with its words and attributes. (No base: nothing is
// downloaded.)
TEST(WebPageImportTextElements, TheBodyIsTheOneABrowserShows)
{
    const char* heads[] = {
        "<noframes><body class=\"fallback\"><p>Frames fallback</p></body></noframes>",
        "<style/>p{color:red}</style>",
        "<script/>document.write('<body class=\"written\"><p>Written</p></body>')</script>",
        "<title><body class=\"titled\"><p>Title markup</p></body></title>",
    };
    QStringList pages;
    for (const char* head : heads)
    {
        const QString page = QStringLiteral("<html><head>") + QString::fromUtf8(head) +
                             QStringLiteral("</head><body><p>BEFORE</p><p class=\"shown\">The page</p>"
                                            "<p>AFTER</p></body></html>");
        WebPageImportResult result;
        EXPECT_TRUE(ConvertWebPage(page, QString(), result)) << head;
        pages << page << result.body;
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    for (qsizetype i = 0; i < qsizetype(std::size(heads)); ++i)
    {
        SCOPED_TRACE(heads[i]);
        const Html5Text::Reading& page = readings[2 * i];
        const Html5Text::Reading& imported = readings[2 * i + 1];
        ASSERT_EQ(page.words, QStringList({"BEFORE", "The", "page", "AFTER"}));
        EXPECT_EQ(imported.words, page.words) << pages[2 * i + 1].toStdString();
        EXPECT_EQ(Html5Text::AttributeDisagreement(page.marked, imported.marked), QString())
            << pages[2 * i + 1].toStdString();
    }
}
