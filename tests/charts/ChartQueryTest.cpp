/*
 * Checks how CChartQuery turns request parameters into a chart: which paths name a chart, which
 * parameter sets are a chart, refused or not a chart, how numbers and text are read, and the PNG
 * it answers with. Parse fills a CGraphData table and the bar and line styles, which are read back
 * through GetData, GetBarStyle and GetLineStyle. Answer parses and draws in one call, and its
 * output stays empty unless the outcome is Chart. Each case builds a fresh CChartQuery and feeds
 * it through Parameters, which takes a query string and optionally a form body.
 */
#include "ChartTestSupport.h"

#include "base/TextHelpers.h"
#include "charts/ChartQuery.h"

#include <QImage>
#include <QLocale>

#include <climits>

using ChartTest::Parameters;

namespace
{
// Turns an outcome into text so a failed EXPECT_STREQ prints its name rather than a bare number; a
// value outside the three enumerators gives "?".
const char* OutcomeName(CChartQuery::Outcome outcome)
{
    switch (outcome)
    {
    case CChartQuery::NotAChart:
        return "not a chart";
    case CChartQuery::Refused:
        return "refused";
    case CChartQuery::Chart:
        return "chart";
    }
    return "?";
}

// One row of each kind of value, as the report page writes them.
const QString Rows = QStringLiteral("&i_0=Delivered&y_0=1093244&d_0_0=12&i_1=Opened&y_1=12949068&d_0_1=5");
} // namespace

TEST(ChartQuery, TellsChartAddressesByTheirPathAlone)
{
    // Only the part before any '?' decides, and there the lowercase letters kvgraph must appear
    // somewhere: kvgraph inside a longer file name passes, while kvgraph after '?' fails although
    // it is in the string.
    EXPECT_TRUE(CChartQuery::IsChartPath(QStringLiteral("kvgraph")));
    EXPECT_TRUE(CChartQuery::IsChartPath(QStringLiteral("reports/mykvgraphs.png")));
    EXPECT_FALSE(CChartQuery::IsChartPath(QStringLiteral("KVGraph")));
    EXPECT_FALSE(CChartQuery::IsChartPath(QStringLiteral("kv_graph")));
    EXPECT_FALSE(CChartQuery::IsChartPath(QString()));
    EXPECT_TRUE(CChartQuery::IsChartPath(QStringLiteral("kvgraph?type=0&cols=1&rows=1")));
    EXPECT_FALSE(CChartQuery::IsChartPath(QStringLiteral("spring.kvnl?kvgraph&type=0&cols=1&rows=1")));
    EXPECT_FALSE(CChartQuery::IsChartPath(QStringLiteral("img/a.png?pid=kvgraph")));
}

TEST(ChartQuery, SortsAddressesIntoChartsRefusalsAndOtherRequests)
{
    struct Case
    {
        const char* what;
        QString query;
        CChartQuery::Outcome outcome;
    };
    const QString bar = QStringLiteral("type=0&cols=1&rows=2") + Rows;
    // Limits sit on each side of a boundary: 500 rows and 64 columns pass, 501 and 65 are refused,
    // and a bar chart is refused already at 500 rows while 400 pass. An oversized number is read
    // as INT_MAX, so rows=99999999999 is refused as too many rather than treated as unreadable.
    const Case cases[] = {
        {"bar chart", bar, CChartQuery::Chart},
        {"line chart", QStringLiteral("type=1&cols=1&rows=2") + Rows, CChartQuery::Chart},
        {"pie chart", QStringLiteral("type=2&cols=1&rows=2") + Rows, CChartQuery::Chart},
        {"rows without values", QStringLiteral("type=2&cols=1&rows=3"), CChartQuery::Chart},
        {"no type", QStringLiteral("cols=1&rows=2") + Rows, CChartQuery::NotAChart},
        {"no cols", QStringLiteral("type=0&rows=2") + Rows, CChartQuery::NotAChart},
        {"no rows", QStringLiteral("type=0&cols=1") + Rows, CChartQuery::NotAChart},
        {"no parameters", QString(), CChartQuery::NotAChart},
        {"cols 0", QStringLiteral("type=0&cols=0&rows=2"), CChartQuery::NotAChart},
        {"rows below 0", QStringLiteral("type=0&cols=1&rows=-2"), CChartQuery::NotAChart},
        {"unknown type", QStringLiteral("type=3&cols=1&rows=2") + Rows, CChartQuery::NotAChart},
        {"negative type", QStringLiteral("type=-1&cols=1&rows=2"), CChartQuery::NotAChart},
        {"rows that are no number", QStringLiteral("type=0&cols=1&rows=many"), CChartQuery::NotAChart},
        {"most rows", QStringLiteral("type=1&cols=1&rows=500"), CChartQuery::Chart},
        {"too many rows", QStringLiteral("type=1&cols=1&rows=501"), CChartQuery::Refused},
        {"rows past int", QStringLiteral("type=1&cols=1&rows=99999999999"), CChartQuery::Refused},
        {"most columns", QStringLiteral("type=1&cols=64&rows=2"), CChartQuery::Chart},
        {"too many columns", QStringLiteral("type=1&cols=65&rows=2"), CChartQuery::Refused},
        {"tall bar chart", QStringLiteral("type=0&cols=1&rows=400"), CChartQuery::Chart},
        {"bar chart of too many pixels", QStringLiteral("type=0&cols=1&rows=500"), CChartQuery::Refused},
        {"widest bar chart", QStringLiteral("type=0&cols=1&rows=2&widthtotal=4096"), CChartQuery::Chart},
        {"too wide", QStringLiteral("type=0&cols=1&rows=2&widthtotal=4097"), CChartQuery::Refused},
        {"no width", QStringLiteral("type=0&cols=1&rows=2&widthtotal=0"), CChartQuery::Refused},
        {"bar area wider than the chart", QStringLiteral("type=0&cols=1&rows=2&widthbar=661"),
         CChartQuery::Refused},
        {"bar area filling the chart", QStringLiteral("type=0&cols=1&rows=2&widthbar=660"),
         CChartQuery::Chart},
        {"negative bar area", QStringLiteral("type=0&cols=1&rows=2&widthbar=-5"), CChartQuery::Refused},
        {"bar area past int", QStringLiteral("type=0&cols=1&rows=2&widthtotal=3&widthbar=2147483646"),
         CChartQuery::Refused},
        {"bar options on a line chart", QStringLiteral("type=1&cols=1&rows=2&widthtotal=99999"),
         CChartQuery::Chart},
        {"negative count", bar + QStringLiteral("&d_0_1=-1"), CChartQuery::Refused},
        {"long label", QStringLiteral("type=0&cols=1&rows=1&i_0=") + QString(2084, u'x'),
         CChartQuery::Refused},
        {"longest label", QStringLiteral("type=0&cols=1&rows=1&i_0=") + QString(2083, u'x'),
         CChartQuery::Chart},
    };
    for (const Case& c : cases)
    {
        CChartQuery query;
        const CChartQuery::Outcome outcome = query.Parse(Parameters(c.query));
        EXPECT_STREQ(OutcomeName(outcome), OutcomeName(c.outcome)) << c.what;
        // The error text is set exactly when the outcome is Refused, so Chart and NotAChart cases
        // must leave it empty.
        EXPECT_EQ(query.GetError().isEmpty(), outcome != CChartQuery::Refused) << c.what;
        if (outcome == CChartQuery::Refused)
        {
            // A refused query must not keep the table that its cols and rows describe.
            EXPECT_EQ(query.GetData().GetRowCount(), 0) << c.what << ": a refused table is dropped";
        }
    }
}

TEST(ChartQuery, ReadsNumbersLikeAtoiWhateverTheLocale)
{
    // Captured before the German default is set, so the earlier default can be restored for the
    // tests that follow.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Under German rules "1,5" would read 1.5 and "1.500" 1500; both read 1 here, so reading skips
    // leading whitespace and a sign and stops at the first non-digit, as atoi does. %20 and %09
    // are a URL-encoded space and tab.
    const std::pair<QString, float> cases[] = {
        {QStringLiteral("7"), 7},    {QStringLiteral("%20%207%09"), 7},
        {QStringLiteral("+3"), 3},   {QStringLiteral("12abc"), 12},
        {QStringLiteral("abc"), 0},  {QString(), 0},
        {QStringLiteral("-"), 0},    {QStringLiteral("1.500"), 1},
        {QStringLiteral("1,5"), 1},  {QStringLiteral("2e3"), 2},
        {QStringLiteral("0x1F"), 0}, {QStringLiteral("99999999999"), float(INT_MAX)},
    };
    for (const auto& [text, value] : cases)
    {
        CChartQuery query;
        ASSERT_EQ(query.Parse(Parameters(QStringLiteral("type=0&cols=1&rows=1&d_0_0=") + text)),
                  CChartQuery::Chart)
            << qPrintable(text);
        EXPECT_EQ(query.GetData().GetValue(0, 0), value) << qPrintable(text);
    }
    QLocale::setDefault(previous);

    CChartQuery query;
    // The same reading applies to type, cols, rows and maxvalue: " 1 " gives 1, "1x" gives 1, "
    // 2rows" gives 2, and 250.7 becomes a scale of 250.
    ASSERT_EQ(query.Parse(Parameters(QStringLiteral("type=%201%20&cols=1x&rows=%202rows&maxvalue=250.7"))),
              CChartQuery::Chart);
    EXPECT_EQ(query.GetType(), 1);
    EXPECT_EQ(query.GetData().GetColumnCount(), 1);
    EXPECT_EQ(query.GetData().GetRowCount(), 2);
    EXPECT_EQ(query.GetData().GetScale(), 250);
}

TEST(ChartQuery, FillsTheTableFromRowAndCellParameters)
{
    const QString label = QStringLiteral("Gr\u00fc\u00dfe & mehr / \u20ac 5");
    CChartQuery query;
    ASSERT_EQ(query.Parse(Parameters(QStringLiteral("type=2&cols=2&rows=3&i_0=") + UrlEncodeUtf8(label) +
                                     QStringLiteral("&y_0=255&d_0_0=4&d_1_0=9"))),
              CChartQuery::Chart);
    const CGraphData& table = query.GetData();
    EXPECT_EQ(table.GetRowLabel(0), label) << "the report page's encoding comes back unchanged";
    EXPECT_EQ(table.GetRowColor(0), 255);
    EXPECT_EQ(table.GetValue(0, 0), 4.0f);
    EXPECT_EQ(table.GetValue(0, 1), 9.0f) << "the column comes first in d_<column>_<row>";
    EXPECT_EQ(table.GetScale(), 0) << "no maxvalue";
    for (int row = 1; row < 3; ++row)
    {
        EXPECT_EQ(table.GetRowLabel(row), QString()) << row;
        EXPECT_EQ(table.GetRowColor(row), 0) << row;
        EXPECT_EQ(table.GetValue(row, 0), 0.0f) << row;
    }
}

TEST(ChartQuery, LooksInTheQueryStringBeforeTheFormBody)
{
    CChartQuery query;
    // type appears in both sources and the query string's 0 wins, and d_0_0 is 5 from the query
    // string, not 8. cols, rows, d_0_1 and i_1 appear only in the body and are still read from it.
    ASSERT_EQ(
        query.Parse(Parameters(QStringLiteral("type=0&d_0_0=5"),
                               QStringLiteral("type=1&cols=1&rows=2&d_0_0=8&d_0_1=6&i_1=From%20the%20form"))),
        CChartQuery::Chart);
    EXPECT_EQ(query.GetType(), 0);
    EXPECT_EQ(query.GetData().GetValue(0, 0), 5.0f);
    EXPECT_EQ(query.GetData().GetValue(1, 0), 6.0f);
    EXPECT_EQ(query.GetData().GetRowLabel(1), QStringLiteral("From the form"));
}

TEST(ChartQuery, OptionsChangeTheStyleWhenPresentWhateverTheirValue)
{
    struct Case
    {
        const char* options;
        int imageWidth;
        int labelWidth;
    };
    // The expected label widths fit imageWidth − widthbar − 40, with widthbar 550 when absent: 700
    // − 550 − 40 = 110, 700 − 520 − 40 = 140 and 800 − 550 − 40 = 210. widthbar=0 gives 660
    // because a present option counts even at 0. The same sum matches the refusal above, where
    // widthbar 660 leaves 0 and 661 would leave −1.
    const Case cases[] = {
        {"", 700, 110},
        {"&widthbar=520", 700, 140},
        {"&widthbar=350", 700, 310},
        {"&widthtotal=800", 800, 210},
        {"&widthbar=0", 700, 660},
        {"&numbetweendivisor=4", 700, 110},
    };
    for (const Case& c : cases)
    {
        CChartQuery query;
        ASSERT_EQ(query.Parse(Parameters(QStringLiteral("type=0&cols=1&rows=3") + QLatin1String(c.options))),
                  CChartQuery::Chart)
            << c.options;
        EXPECT_EQ(query.GetBarStyle().imageWidth, c.imageWidth) << c.options;
        EXPECT_EQ(query.GetBarStyle().GetLabelWidth(), c.labelWidth) << c.options;
    }

    // One object is parsed twice, and the second parse must take numbetweendivisor=0 rather than
    // keep the earlier spacing of 7.
    CChartQuery line;
    ASSERT_EQ(line.Parse(Parameters(QStringLiteral("type=1&cols=1&rows=3"))), CChartQuery::Chart);
    EXPECT_EQ(line.GetLineStyle().labelSpacing, 7);
    ASSERT_EQ(line.Parse(Parameters(QStringLiteral("type=1&cols=1&rows=3&numbetweendivisor=0"))),
              CChartQuery::Chart);
    EXPECT_EQ(line.GetLineStyle().labelSpacing, 0);
}

TEST(ChartQuery, AnswersWithAPngOfTheChartsSize)
{
    struct Case
    {
        QString query;
        QSize size;
    };
    // Bar charts take their width from widthtotal, 700 when absent, and are 210 pixels high with
    // three rows; the line and pie charts here have fixed sizes.
    const Case cases[] = {
        {QStringLiteral("type=0&cols=1&rows=3") + Rows, QSize(700, 210)},
        {QStringLiteral("type=0&cols=1&rows=3&widthtotal=900&widthbar=520") + Rows, QSize(900, 210)},
        {QStringLiteral("type=1&cols=1&rows=2") + Rows, QSize(700, 300)},
        {QStringLiteral("type=2&cols=1&rows=2") + Rows, QSize(308, 191)},
    };
    for (const Case& c : cases)
    {
        CChartQuery query;
        QByteArray png;
        ASSERT_EQ(query.Answer(Parameters(c.query), png), CChartQuery::Chart) << qPrintable(c.query);
        EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
        EXPECT_EQ(decoded.size(), c.size) << qPrintable(c.query);
        EXPECT_TRUE(decoded.hasAlphaChannel()) << "an ARGB picture, painted opaque";
    }

    // One query is refused (rows=501) and one is not a chart (type=5). In both cases Answer must
    // empty the buffer that held "left over".
    for (const char* refused : {"type=0&cols=1&rows=501", "type=5&cols=1&rows=2"})
    {
        CChartQuery query;
        QByteArray png = "left over";
        EXPECT_NE(query.Answer(Parameters(QLatin1String(refused)), png), CChartQuery::Chart) << refused;
        EXPECT_TRUE(png.isEmpty()) << refused;
    }
}

// The charts a long list is split into name one "maxvalue": the numbers under their bars are the
// same whatever each holds, so a bar is as long in each for the same count.
TEST(ChartQuery, BarChartsOfOneMaxvalueShareTheirScale)
{
    struct Case
    {
        const char* first;
        const char* second;
        bool sameScale;
    };
    // Equal maxvalues must draw the same scale whatever the counts, while without maxvalue 5 and
    // 90 differ. A maxvalue of 5 under a count of 90 draws as if no maxvalue were given, and
    // INT_MAX and INT_MAX − 1 give the same scale.
    const Case cases[] = {
        {"d_0_0=5&maxvalue=90", "d_0_0=90&maxvalue=90", true},
        {"d_0_0=5", "d_0_0=90", false},
        {"d_0_0=90&maxvalue=5", "d_0_0=90", true},
        {"d_0_0=5&maxvalue=2147483647", "d_0_0=5&maxvalue=2147483646", true},
    };
    auto scaleStrip = [](const char* row)
    {
        CChartQuery query;
        QByteArray png;
        EXPECT_EQ(
            query.Answer(Parameters(QStringLiteral("type=0&cols=1&rows=1&i_0=A&y_0=0&") + QLatin1String(row)),
                         png),
            CChartQuery::Chart)
            << row;
        QImage decoded;
        EXPECT_TRUE(decoded.loadFromData(png, "PNG")) << row;
        // Only the bottom 40 pixel rows are compared, where the numbers under the bars are
        // expected; the bars above them are left out.
        return decoded.copy(0, decoded.height() - 40, decoded.width(), 40);
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaleStrip(c.first) == scaleStrip(c.second), c.sameScale) << c.first << " | " << c.second;
}
