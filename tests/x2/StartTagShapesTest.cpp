#include "X2TestSupport.h"

#include "support/ActiveContentOracle.h"
#include "support/Html5Text.h"
#include "support/StartTagShapes.h"
#include "x2/ActiveContentFilter.h"
#include "x2/X2HtmlParser.h"
#include "x2/X2Validator.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{
void AppendShownText(const CX2Element& node, QString& text)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const CX2Element& child = *node.GetChild(i);
        if (child.GetKind() == CX2Element::Text)
            text += child.GetText();
        else if (child.GetKind() == CX2Element::Element &&
                 CX2HtmlParser::TextContentOf(child.GetName()) == CX2HtmlParser::TextContent::Markup)
            AppendShownText(child, text);
    }
}

// The text of the tree our parser builds, gathered as the HTML5 oracle gathers a browser's.
QString ParsedText(const QString& html, bool& parsed)
{
    CX2Validator document;
    parsed = document.ParseHtml(html);
    QString text;
    AppendShownText(document.GetRoot(), text);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.replace(blanks, QStringLiteral(" ")).trimmed();
}
} // namespace

// Whatever a start tag holds, the parser reads on after it as a browser does: the text of the
// tree, of what the content filter leaves and of what a paste inserts is the text a real HTML5
// parser reads in the same input, the marker after the tag included. The attributes a browser
// reads in what each road writes are those it reads in the input: parse and write keep every one
// as it is, the filter and the paste drop some but change none.
TEST(StartTagShapes, ParserFilterAndPasteKeepWhatABrowserShows)
{
    QStringList pages;
    for (const StartTagShape& shape : StartTagShapes)
    {
        const QString input = FramedShape(shape);
        const QString served = Html5Text::WithoutServerBlocks(input);
        pages << served << ParseAndWrite(served).html << RemoveActiveContent(input) << PasteAndWrite(input);
    }
    const QList<Html5Text::Reading> readings = Html5Text::Read(pages);
    ASSERT_EQ(readings.size(), pages.size());
    constexpr qsizetype Roads = 4;
    for (size_t i = 0; i < std::size(StartTagShapes); ++i)
    {
        const StartTagShape& shape = StartTagShapes[i];
        SCOPED_TRACE(shape.name);
        const Html5Text::Reading& input = readings[Roads * i];
        const QString expected = Html5Text::Marked(input.text);
        ASSERT_TRUE(expected.endsWith(QLatin1String("AFTER"))) << input.text.toStdString();
        bool parsed = false;
        EXPECT_EQ(ParsedText(Html5Text::WithoutServerBlocks(FramedShape(shape)), parsed), expected);
        EXPECT_TRUE(parsed);
        EXPECT_EQ(readings[Roads * i + 1].marked, input.marked) << pages[Roads * i + 1].toStdString();
        for (qsizetype road = 1; road < Roads; ++road)
        {
            const Html5Text::Reading& output = readings[Roads * i + road];
            EXPECT_EQ(Html5Text::Marked(output.text), expected) << pages[Roads * i + road].toStdString();
            EXPECT_EQ(Html5Text::AttributeDisagreement(input.marked, output.marked), QString())
                << pages[Roads * i + road].toStdString();
        }
        EXPECT_TRUE(ActiveContentOracle::Findings(pages[Roads * i + 2]).isEmpty());
        EXPECT_TRUE(ActiveContentOracle::Findings(pages[Roads * i + 3]).isEmpty());
    }
}
