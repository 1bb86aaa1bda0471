/*
 * Checks the chart painters by reading pixels back from the bitmap of the CGreImage they fill,
 * with small helpers that look for ink, exact colours or stray pixels in a disc. The tests cover
 * the colour shift used for bar faces, and where the bar, line and pie painters put faces, grid,
 * ticks, markers, slices and legend for known values. They also check how those painters grow with
 * rows, follow a changed style and refuse empty tables or layouts whose coordinates overflow an
 * int. The last test draws through CChartQuery on several threads and requires byte-identical
 * PNGs.
 */
#include "ChartTestSupport.h"

#include "charts/ChartNumbers.h"
#include "charts/ChartPainters.h"
#include "charts/ChartQuery.h"
#include "charts/PieChartStyle.h"
#include "gre/GreImage.h"

#include <QDir>

#include <climits>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using ChartTest::Column;
using gre::CGreImage;

namespace
{
// Red and Blue are pixels as the bitmap holds them; the Ref values below give colours to table
// rows with red in the low byte, as the pie test shows by drawing RedRef and finding Red.
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;
constexpr int RedRef = 0x0000FF;
constexpr int BlueRef = 0xFF0000;
constexpr int GreenRef = 0x00A000;
constexpr int GreyRef = 0x808080;

// Whether any pixel of the area is much darker than the background: where text was drawn.
bool HasInk(const QImage& image, const QRect& area)
{
    // Returns at the first pixel with a grey level under 160; an area with bottom above top or
    // right left of left has no pixels and gives false.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                return true;
    return false;
}

// The pixels of the area that are exactly the colour.
int CountPixels(const QImage& image, const QRect& area, QRgb color)
{
    // Compares whole QRgb values, alpha included, so antialiased edges and gradients are not
    // counted.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == color ? 1 : 0;
    return count;
}

// The pixels of the disc that are not the colour.
int CountOtherPixelsInDisc(const QImage& image, QPoint center, double radius, QRgb color)
{
    // Tests each pixel's centre, hence the 0.5, against the radius; the caller shrinks the radius
    // to keep the soft rim out.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::hypot(x + 0.5 - center.x(), y + 0.5 - center.y()) <= radius)
                count += image.pixel(x, y) != color ? 1 : 0;
    return count;
}
} // namespace

TEST(ChartPainters, ShiftColorClampsEachChannelAndMakesItOpaque)
{
    struct Case
    {
        QRgb color;
        int amount;
        QRgb shifted;
    };
    // Worked case: 0x80FF0080 by -35 gives 0xFF-35 = 0xDC, 0x00 clamped at 0, 0x80-35 = 0x5D, and
    // alpha 0x80 turned into 0xFF; INT_MAX and INT_MIN show the amount saturates instead of
    // wrapping.
    const Case cases[] = {
        {0xFF0A0A0A, -25, 0xFF000000}, {0xFFF0F0F0, 40, 0xFFFFFFFF},      {0x00102030, 5, 0xFF152535},
        {0x80FF0080, -35, 0xFFDC005D}, {0xFF123456, INT_MAX, 0xFFFFFFFF}, {0xFF123456, INT_MIN, 0xFF000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShiftColor(c.color, c.amount), c.shifted)
            << std::hex << c.color << " by " << std::dec << c.amount;
}

TEST(ChartPainters, BarChartGrowsWithItsRowsAndPaintsTheFixedColours)
{
    const CBarChartStyle s;
    // Three rows with values 5, 0 and 3; the largest, 5, puts the axis at 10.
    CGraphData table = Column({5, 0, 3}, {RedRef, BlueRef, GreenRef});
    CGreImage image;
    ASSERT_TRUE(DrawBarGraph(table, image));
    const QImage& picture = image.GetBitmap();
    // The height is 60 plus 50 per row: 210 for three rows here, 160 for two and 60 for none
    // below.
    ASSERT_EQ(picture.size(), QSize(700, 210));
    EXPECT_TRUE(ChartTest::EveryPixelOpaque(picture));

    // Axis 10 over 550 pixels: a value of 5 is 275 pixels long.
    const int barLeft = 130;
    // Row 0 starts at 20, and (10 + 50 - 30) / 2 = 15 puts the top of the 30-pixel front face at
    // 35.
    const int top = 20 + (10 + 50 - 30) / 2;
    // The front face ends at 130 + 275 = 405, where the darker side face begins.
    const int x1 = barLeft + 275;
    EXPECT_PIXEL(picture, 0, 0, s.backgroundTopColor, 1);
    EXPECT_PIXEL(picture, 0, 209, s.backgroundBottomColor, 1);
    EXPECT_PIXEL(picture, 22, 22, s.labelColumnColor, 0);
    EXPECT_PIXEL(picture, barLeft + 5, 22, s.barAreaColor, 0);
    EXPECT_PIXEL(picture, barLeft + 55 + 5, 22, s.stripeColor, 0);
    // The top face above the front is the row colour shifted by +40, the side face right of x1 by
    // -35.
    EXPECT_PIXEL(picture, barLeft + 5, top - 5, ShiftColor(Red, 40), 0);
    EXPECT_PIXEL(picture, x1 + 5, top + 10, ShiftColor(Red, -35), 0);
    // The front runs from the plain colour at its top to -25 at its bottom; near its right end it
    // is about -12.
    EXPECT_PIXEL(picture, barLeft + 100, top + 1, Red, 3);
    EXPECT_PIXEL(picture, barLeft + 100, top + 29, ShiftColor(Red, -25), 3);
    EXPECT_PIXEL(picture, x1 - 1, top + 15, ShiftColor(Red, -12), 4);
    EXPECT_PIXEL(picture, x1 + 12, top + 1, s.stripeColor, 0) << "nothing past the side face";
    EXPECT_PIXEL(picture, barLeft, 25, s.axisColor, 0);
    EXPECT_PIXEL(picture, barLeft + 550, 25, s.axisColor, 0);
    // An axis tick every 55 pixels, one step of 10 over 550, hangs below the last row's band.
    EXPECT_PIXEL(picture, barLeft + 2 * 55, 170 + 3, s.axisColor, 0);
    EXPECT_PIXEL(picture, barLeft + 300, 70, s.barAreaSeparatorColor, 0);
    EXPECT_PIXEL(picture, 30, 70, s.labelColumnSeparatorColor, 0);

    // Row 1 has the value 0: no faces, but its 0 right of the depth and half the label gap.
    const int rowTop = 70;
    // A zero bar leaves the bar area bare where its front and top face would be.
    EXPECT_PIXEL(picture, barLeft + 2, rowTop + 25, s.barAreaColor, 0);
    EXPECT_PIXEL(picture, barLeft + 2, rowTop + 10, s.barAreaColor, 0);
    EXPECT_FALSE(HasInk(picture, QRect(barLeft + 1, rowTop + 5, 13, 40)));
    // The 0 is written past the depth and half the label gap, so ink appears from about 15 pixels
    // into the bar area.
    EXPECT_TRUE(HasInk(picture, QRect(barLeft + 15, rowTop + 15, 12, 20)));
    EXPECT_TRUE(HasInk(picture, QRect(20, rowTop + 15, 100, 20))) << "the row label";
}

TEST(ChartPainters, BarChartWidthsFollowTheStyle)
{
    CBarChartStyle style;
    style.imageWidth = 900;
    style.barAreaWidth = 350;
    CGreImage image;
    ASSERT_TRUE(DrawBarGraph(Column({1, 2}), image, &style));
    EXPECT_EQ(image.GetSize(), QSize(900, 160));
    // 900 - 350 - 2 * 20 = 510 pixels of label column after the 20-pixel margin, just as 700 - 550
    // - 40 = 110 gives the default bar area its left edge at 130.
    const int barLeft = 20 + 510;
    EXPECT_PIXEL(image.GetBitmap(), barLeft - 2, 22, style.labelColumnColor, 0);
    EXPECT_PIXEL(image.GetBitmap(), barLeft, 22, style.axisColor, 0);
    EXPECT_PIXEL(image.GetBitmap(), barLeft + 350, 22, style.axisColor, 0);

    // With no rows the image is only the 60 pixels of frame and scale.
    ASSERT_TRUE(DrawBarGraph(CGraphData(), image)) << "an empty table draws an empty scale";
    EXPECT_EQ(image.GetSize(), QSize(700, 60));

    style.barAreaWidth = 900;
    // A bar area as wide as the image leaves no width for labels, so drawing fails.
    EXPECT_FALSE(DrawBarGraph(Column({1}), image, &style)) << "no room for the label column";
}

// A label longer than its row holds is shortened to the whole lines that fit: no line is cut
// across at the row's edge, where it would run into the next row's label.
TEST(ChartPainters, BarLabelsThatDoNotFitTheirRowKeepWholeLines)
{
    CBarChartStyle style;
    style.barAreaWidth = 350;
    // One label with descenders over many lines, one unbroken run of 'g' that must wrap mid-word.
    for (const QString& label : {QStringLiteral("Typography: quickly judge jumpy gypsies. ").repeated(8),
                                 QStringLiteral("https://example.com/") + QString(280, u'g')})
    {
        CGraphData table = Column({3});
        table.SetRowLabel(0, label, BlueRef);
        CGreImage image;
        ASSERT_TRUE(DrawBarGraph(table, image, &style));
        const QImage& picture = image.GetBitmap();
        // The label column is 20 pixels in from the left and as wide as the style says.
        const int labelRight = 20 + int(style.GetLabelWidth());
        EXPECT_TRUE(HasInk(picture, QRect(20, 30, labelRight - 20, 30)));
        // Strips two pixels high at the row's top at 20 and just above its bottom at 70 must be
        // blank, or a line was cut across.
        EXPECT_FALSE(HasInk(picture, QRect(20, 20, labelRight - 20, 2))) << "a line cut at the top";
        EXPECT_FALSE(HasInk(picture, QRect(20, 68, labelRight - 20, 2))) << "a line cut at the bottom";
    }
}

TEST(ChartPainters, LineChartPutsPointsAreaAndGridWhereTheValuesSay)
{
    const CLineChartStyle s;
    CGreImage image;
    // Row 0 sits on the plot's left edge at x 60, row 1 on its right edge at x 640.
    ASSERT_TRUE(DrawLineGraph(Column({0, 5}), image));
    const QImage& picture = image.GetBitmap();
    ASSERT_EQ(picture.size(), QSize(700, 300));
    EXPECT_TRUE(ChartTest::EveryPixelOpaque(picture));

    // Plot from (60, 20) to (640, 260); axis 10, so 5 rises 120 of its 240 pixels.
    EXPECT_PIXEL(picture, 0, 0, s.backgroundTopColor, 1);
    // Above the line at x 620 the plot is still plain; below it the filled area shows.
    EXPECT_PIXEL(picture, 620, 100, s.plotColor, 0);
    EXPECT_PIXEL(picture, 620, 240, qRgb(236, 246, 251), 2) << "the area, half over the plot";
    // 4 of the axis 10 is 96 pixels above the bottom at 260, so a grid line runs at y 164.
    EXPECT_PIXEL(picture, 200, 164, s.gridColor, 0);
    EXPECT_PIXEL(picture, 640, 140, s.axisColor, 0) << "the frame over the last marker";
    EXPECT_PIXEL(picture, 638, 138, s.lineColor, 0) << "inside the last marker";
    EXPECT_PIXEL(picture, 636, 140, s.plotColor, 0) << "the last marker's border, over the line";
    EXPECT_PIXEL(picture, 62, 258, s.lineColor, 0) << "inside the first marker";
    EXPECT_PIXEL(picture, 60, 100, s.axisColor, 0);
    EXPECT_PIXEL(picture, 30, 260, s.axisColor, 0) << "side tick";
    EXPECT_PIXEL(picture, 60, 265, s.axisColor, 0) << "long tick under row 0";
    // The tick under a row that is not labelled is too short to reach y 265, where only background
    // shows.
    EXPECT_PIXEL(picture, 640, 265, s.backgroundBottomColor, 3) << "short tick under row 1";
}

TEST(ChartPainters, LineChartOfOneRowStillDrawsItsPoint)
{
    CGraphData table = Column({4});
    // An empty label and colour 0 must not stop the single point from being drawn.
    table.SetRowLabel(0, QString(), 0);
    CGreImage image;
    ASSERT_TRUE(DrawLineGraph(table, image));
    // 4 of axis 10 rises 96 pixels from the bottom at 260, on the plot's left edge.
    const QImage& picture = image.GetBitmap();
    // With one row the point lies on the left edge at x 60 and y 260 - 96 = 164; pixels inside the
    // marker take the line colour, its rim the plot colour.
    EXPECT_PIXEL(picture, 62, 164 + 2, CLineChartStyle().lineColor, 0);
    EXPECT_PIXEL(picture, 57, 164 - 3, CLineChartStyle().lineColor, 0);
    EXPECT_PIXEL(picture, 63, 164, CLineChartStyle().plotColor, 0) << "the marker's white border";
}

TEST(ChartPainters, LineChartLabelsEveryRowOfTheSpacing)
{
    struct Case
    {
        int spacing;
        std::vector<int> labelled;
    };
    // Spacing 7 labels rows 0, 7 and 14; spacing 0 and 1 label every row, written as an empty
    // list; 25 exceeds the 20 rows and labels only row 0.
    const Case cases[] = {{7, {0, 7, 14}}, {0, {}}, {1, {}}, {25, {0}}};
    for (const Case& c : cases)
    {
        CGraphData table(1, 20);
        CLineChartStyle style;
        style.labelSpacing = c.spacing;
        CGreImage image;
        ASSERT_TRUE(DrawLineGraph(table, image, &style));
        // Row 0 and row 19 lie on the plot's frame.
        for (int row = 1; row < 19; ++row)
        {
            const bool labelled = c.labelled.empty() ||
                                  std::find(c.labelled.begin(), c.labelled.end(), row) != c.labelled.end();
            // Twenty rows make 19 gaps over 580 pixels; row 7 lands at 60 + 4060 / 19 = 273.
            const int x = 60 + row * 580 / 19;
            const QRgb grid = image.GetBitmap().pixel(x, 30);
            EXPECT_EQ(grid == style.gridColor, labelled) << "spacing " << c.spacing << ", row " << row;
            // y 30 lies inside the plot where only labelled rows get a grid line, y 264 below it
            // where only they get a tick.
            const QRgb tick = image.GetBitmap().pixel(x, 264);
            EXPECT_EQ(tick == style.axisColor, labelled) << "spacing " << c.spacing << ", row " << row;
        }
    }
}

TEST(ChartPainters, PieSlicesRunCounterClockwiseFromThreeOclock)
{
    CGreImage image;
    // Values 3 and 1 give the first row 270 degrees and the second 90.
    ASSERT_TRUE(DrawPieGraph(image, Column({3, 1}, {RedRef, BlueRef})));
    const QImage& picture = image.GetBitmap();
    ASSERT_EQ(picture.size(), QSize(308, 191));
    EXPECT_TRUE(ChartTest::EveryPixelOpaque(picture));

    // The centre is margin plus radius, 92 on both axes.
    const int cx = 92;
    const int cy = 92;
    EXPECT_PIXEL(picture, cx + 30, cy - 30, Red, 0) << "270 degrees: up,";
    EXPECT_PIXEL(picture, cx - 30, cy - 30, Red, 0) << "left";
    EXPECT_PIXEL(picture, cx - 30, cy + 30, Red, 0) << "and down";
    EXPECT_PIXEL(picture, cx + 30, cy + 30, Blue, 0) << "then 90 degrees back to three o'clock";
    // At three o'clock the two slices meet, and a light edge separates them.
    EXPECT_GT(qGray(picture.pixel(cx + 40, cy)), 100) << "a white edge between the slices";
    EXPECT_PIXEL(picture, 5, 5, 0xFFFFFFFF, 0);
    EXPECT_PIXEL(picture, 5, 185, 0xFFFFFFFF, 0);
    EXPECT_PIXEL(picture, 305, 0, 0xFFF6F7F7, 1);
    EXPECT_PIXEL(picture, 305, 190, 0xFFECEDEE, 1);
    // The legend starts 12 pixels into the column right of the 184-pixel pie area, its swatches 35
    // pixels apart.
    EXPECT_PIXEL(picture, 184 + 12 + 5, 12 + 5, Red, 0) << "first swatch";
    EXPECT_PIXEL(picture, 184 + 12 + 5, 12 + 35 + 5, Blue, 0) << "second swatch";
    EXPECT_TRUE(HasInk(picture, QRect(218, 10, 80, 14))) << "first label";
    EXPECT_TRUE(HasInk(picture, QRect(218, 24, 80, 14))) << "first value line";
}

// What a person sees of a pie: a slice of its colour for every row with a count, however small,
// and a legend line with its true share; a row of 0 shows in neither.
TEST(ChartPainters, PieShowsEveryCountAndNoZero)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        // The legend as read from the top: a label, then its value line.
        QStringList legend;
    };
    const Case cases[] = {
        {"a zero between counts", {3, 0, 1}, {"Row 0", "3 (75%)", "Row 2", "1 (25%)"}},
        {"thirds beside a zero", {1, 1, 1, 0}, {"Row 0", "1 (33%)", "Row 1", "1 (33%)", "Row 2", "1 (33%)"}},
        {"one count among zeros", {0, 5, 0}, {"Row 1", "5 (100%)"}},
        {"all zero", {0, 0, 0}, {}},
        {"a tiny count", {999, 1}, {"Row 0", "999 (100%)", "Row 1", "1 (0%)"}},
    };
    const std::vector<int> colors = {RedRef, BlueRef, GreenRef, GreyRef};
    const CPieChartStyle style;
    const int pieArea = style.GetPieAreaWidth();
    // Matches the 92 used above for the default style.
    const int center = style.margin + style.radius;
    for (const Case& c : cases)
    {
        CGraphData table(1, int(c.values.size()));
        for (int row = 0; row < int(c.values.size()); ++row)
        {
            table.SetRowLabel(row, QStringLiteral("Row %1").arg(row), colors[size_t(row)]);
            table.SetValue(row, 0, c.values[size_t(row)]);
        }
        CGreImage image;
        ASSERT_TRUE(DrawPieGraph(image, table)) << c.name;
        const QImage& picture = image.GetBitmap();

        QStringList legend;
        std::vector<int> listed;
        // Rows of 0 get no legend line; each line keeps the row it came from, which picks its
        // swatch colour below.
        for (const PieLegendLine& line : PieLegend(table))
        {
            legend << line.label << line.value;
            listed.push_back(line.row);
        }
        EXPECT_EQ(legend, c.legend) << c.name;

        const QRect pie(0, 0, pieArea, picture.height());
        int counted = 0;
        for (int row = 0; row < int(c.values.size()); ++row)
        {
            // Exact-colour counts inside the pie area only, so legend swatches are not counted.
            const int pixels = CountPixels(picture, pie, ColorRefToArgb(colors[size_t(row)]));
            if (c.values[size_t(row)] > 0)
            {
                EXPECT_GE(pixels, 60) << c.name << ": the slice of row " << row << " is too small to see";
            }
            else
            {
                EXPECT_EQ(pixels, 0) << c.name << ": row " << row << " has a slice";
            }
            counted += c.values[size_t(row)] > 0 ? 1 : 0;
        }
        if (counted == 0)
        {
            // With nothing to show, the whole pie area stays white.
            EXPECT_EQ(CountPixels(picture, pie, 0xFFFFFFFF), pie.width() * pie.height()) << c.name;
        }
        // A count that is the whole pie is a disc without edges.
        if (counted == 1)
        {
            // The radius is cut by 1.5 pixels so the antialiased rim does not count as another
            // colour.
            EXPECT_EQ(CountOtherPixelsInDisc(picture, QPoint(center, center), style.radius - 1.5,
                                             ColorRefToArgb(colors[size_t(listed.front())])),
                      0)
                << c.name;
        }

        // The legend's swatches in the order of its lines, and nothing in the column below them.
        for (size_t line = 0; line < listed.size(); ++line)
            EXPECT_PIXEL(picture, pieArea + style.legendInset + 5,
                         style.legendInset + int(line) * style.legendRowHeight + 5,
                         ColorRefToArgb(colors[size_t(listed[line])]), 0)
                << c.name << ", line " << line;
        // Three pixels above where the next legend line would start, everything down to the bottom
        // must be blank.
        const int below = style.legendInset + int(listed.size()) * style.legendRowHeight - 3;
        EXPECT_FALSE(
            HasInk(picture, QRect(pieArea, below, picture.width() - pieArea, picture.height() - below)))
            << c.name;
    }
}

TEST(ChartPainters, LineAndPieRefuseATableWithoutRows)
{
    CGreImage image;
    // An empty table and one with no columns but three rows are both refused, unlike the bar
    // chart, which draws an empty scale.
    EXPECT_FALSE(DrawLineGraph(CGraphData(), image));
    EXPECT_FALSE(DrawPieGraph(image, CGraphData()));
    EXPECT_FALSE(DrawPieGraph(image, CGraphData(0, 3)));
}

TEST(ChartPainters, RefuseLayoutsWhoseCoordinatesWouldNotFitAnInt)
{
    using Draw = std::function<bool(CGreImage&)>;
    // Wraps a captureless lambda, passed as a function pointer, that changes one style field
    // before drawing two rows.
    const auto bar = [](void (*change)(CBarChartStyle&)) -> Draw
    {
        return [change](CGreImage& image)
        {
            CBarChartStyle style;
            change(style);
            return DrawBarGraph(Column({5, 3}), image, &style);
        };
    };
    const auto line = [](void (*change)(CLineChartStyle&)) -> Draw
    {
        return [change](CGreImage& image)
        {
            CLineChartStyle style;
            change(style);
            return DrawLineGraph(Column({5, 3}), image, &style);
        };
    };
    const struct
    {
        const char* what;
        Draw draw;
    } cases[] = {
        {"bar area past int", bar([](CBarChartStyle& s) { s.imageWidth = 3, s.barAreaWidth = INT_MAX - 1; })},
        {"bar image width at int",
         bar([](CBarChartStyle& s) { s.imageWidth = INT_MAX, s.barAreaWidth = 10; })},
        {"bar margin at int", bar([](CBarChartStyle& s) { s.leftMargin = INT_MAX; })},
        {"negative bar margin", bar([](CBarChartStyle& s) { s.rightMargin = INT_MIN; })},
        {"row height at int", bar([](CBarChartStyle& s) { s.rowHeight = INT_MAX; })},
        {"bar thickness at int", bar([](CBarChartStyle& s) { s.barThickness = INT_MAX; })},
        {"bar depth at int", bar([](CBarChartStyle& s) { s.depthWidth = INT_MAX; })},
        {"label gap at int", bar([](CBarChartStyle& s) { s.labelGap = INT_MIN; })},
        {"line right margin at int", line([](CLineChartStyle& s) { s.rightMargin = INT_MIN; })},
        {"scale column at int", line([](CLineChartStyle& s) { s.scaleColumnWidth = INT_MAX; })},
        {"line height at int", line([](CLineChartStyle& s) { s.imageHeight = INT_MAX; })},
        {"marker at int", line([](CLineChartStyle& s) { s.markerSize = INT_MAX; })},
        {"tick at int", line([](CLineChartStyle& s) { s.majorTickLength = INT_MAX; })},
    };
    // Each refused layout must also leave the image empty, not half drawn.
    for (const auto& c : cases)
    {
        CGreImage image;
        EXPECT_FALSE(c.draw(image)) << c.what;
        EXPECT_TRUE(image.IsEmpty()) << c.what;
    }

    // Any label spacing is fine: it only picks rows.
    CLineChartStyle spacing;
    // The spacing only selects which rows get labels, so the extremes of int must still draw.
    spacing.labelSpacing = INT_MAX;
    CGreImage image;
    EXPECT_TRUE(DrawLineGraph(Column({5, 3}), image, &spacing));
    spacing.labelSpacing = INT_MIN;
    EXPECT_TRUE(DrawLineGraph(Column({5, 3}), image, &spacing));
}

TEST(ChartPainters, PaintTheSamePicturesOnManyThreadsAtOnce)
{
    // Queries for a bar, a line and a pie chart; some of their rows have no label, colour or
    // value.
    const QString queries[] = {
        QStringLiteral("type=0&cols=1&rows=3&widthbar=520&i_0=Sent&y_0=255&d_0_0=40&i_1=Opened&d_0_1=12"),
        QStringLiteral("type=1&cols=1&rows=9&numbetweendivisor=4&i_0=12/01/2026&d_0_0=3&d_0_4=8"),
        QStringLiteral(
            "type=2&cols=1&rows=3&i_0=Delivered&y_0=1093244&d_0_0=7&i_2=Failed&y_2=3952078&d_0_2=2"),
    };
    // The single-threaded PNGs are the reference every thread must match byte for byte.
    std::vector<QByteArray> expected;
    for (const QString& query : queries)
    {
        CChartQuery chart;
        QByteArray png;
        ASSERT_EQ(chart.Answer(ChartTest::Parameters(query), png), CChartQuery::Chart);
        expected.push_back(png);
    }

    constexpr int Threads = 6;
    std::vector<std::vector<QByteArray>> results(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
    {
        // Each thread builds its own CChartQuery per chart and writes only its own results vector,
        // so the threads share only the queries.
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 4; ++round)
                    for (const QString& query : queries)
                    {
                        CChartQuery chart;
                        QByteArray png;
                        // The result is not checked here; a failed answer shows up as different
                        // bytes below.
                        chart.Answer(ChartTest::Parameters(query), png);
                        results[size_t(t)].push_back(png);
                    }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
    {
        // Four rounds of three queries give 12 PNGs per thread, in query order, so index i matches
        // reference i % 3.
        ASSERT_EQ(results[size_t(t)].size(), 12u);
        for (size_t i = 0; i < results[size_t(t)].size(); ++i)
            EXPECT_EQ(results[size_t(t)][i], expected[i % 3]) << "thread " << t << ", chart " << i;
    }
}
