/*
 * Renders the mail HTML that the generator makes for a newsletter whose paragraph style sets bold
 * and a 14 pt size, then asks a browser engine for the computed weight and size of the first
 * paragraph. RenderFirstParagraph loads the HTML into a web page, waits on an event loop until
 * loading finishes or the case's remaining time runs out, and then runs a script that returns both
 * values. The test runs once with a font family on the style and once without, and each time for
 * both the embedded and the linked mail kind.
 */
#include "support/CaseBound.h"
#include "webserver/NewsletterPage.h"

#include "support/PageAnswer.h"
#include "webserver/PageGeneratorFixture.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

using namespace ndb;

namespace
{
// The computed font of the body's first paragraph as the browser engine renders the mail's HTML.
struct RenderedFont
{
    // Computed font-weight as CSS reports it, such as "700" for bold; it stays empty when the
    // script gave no usable answer.
    QString weight;
    // Computed font size in CSS pixels with the "px" unit cut off; it stays zero when no answer
    // came.
    double pixels{0};
};

RenderedFont RenderFirstParagraph(const QString& html)
{
    QWebEnginePage page;
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop,
                     [&](bool ok)
                     {
                         loaded = ok;
                         loop.quit();
                     });
    // If loadFinished never fires, the timer ends the loop instead, so loaded stays false and the
    // expectation below fails rather than the case hanging past its time limit.
    QTimer::singleShot(CaseBound::RemainingMs(), &loop, &QEventLoop::quit);
    page.setHtml(html);
    loop.exec();
    EXPECT_TRUE(loaded);
    const QStringList answer =
        PageAnswer(&page, QStringLiteral("(() => { const s = getComputedStyle(document.querySelector('p')); "
                                         "return [s.fontWeight, s.fontSize]; })()"))
            .value_or(QVariant())
            .toStringList();
    // A missing result or a list of the wrong length gives an empty font, which then fails both
    // expectations in the test.
    if (answer.size() != 2)
        return {};
    // chopped(2) removes the trailing "px", so "18.6667px" becomes 18.6667.
    return {answer[0], answer[1].chopped(2).toDouble()};
}

// A paragraph style made in the Styles dialog starts without a family; its bold and size must
// still reach the reader.
TEST(MailParagraphFont, BoldAndSizeOfAStyleWithoutFamilyShowInTheMail)
{
    struct Case
    {
        const char* name;
        bool withFamily;
    };
    for (const Case& c : {Case{"without a family", false}, Case{"with a family", true}})
    {
        SCOPED_TRACE(c.name);
        CFixtureNewsletter newsletter;
        fixture::FillFixtureNewsletter(newsletter);
        newsletter.body = QStringLiteral("<p class=\"lead\">Lead text</p>");
        CNdbStyle& lead = newsletter.AddStyle(QStringLiteral("{S-9}"), QStringLiteral("lead"));
        lead.SetField(StyleFontWeight, CNdbFieldValue(NdbValueFontWeight, 1));
        lead.SetField(StyleFontSize, fixture::Length(14, NdbUnitPt));
        if (c.withFamily)
            lead.SetField(StyleFontFamily, CNdbFieldValue(QStringLiteral("\"Liberation Serif\", serif")));
        CPageContext context;
        context.SetServerPort(fixture::Port);
        context.SetCurrentNewsletter(&newsletter);
        for (const NewsletterPageKind kind : {MailEmbedded, MailLinked})
        {
            QString html;
            MergeFieldSet used;
            ASSERT_TRUE(
                GenerateNewsletterPage(QStringLiteral("g"), html, kind, context, newsletter, &used, nullptr));
            // The paragraph text must reach the page before its font is measured; otherwise the
            // first p the script finds may not be this one.
            ASSERT_TRUE(html.contains(QLatin1String(">Lead text</p>"))) << html.toStdString();
            const RenderedFont font = RenderFirstParagraph(html);
            EXPECT_EQ(font.weight, QStringLiteral("700")) << html.toStdString();
            // 14 points are 18.67 CSS pixels.
            EXPECT_NEAR(font.pixels, 14 * 96 / 72.0, 0.01) << html.toStdString();
        }
    }
}
} // namespace
