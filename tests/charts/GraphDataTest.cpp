/*
 * Checks CGraphData, the table of values with per-row labels and colours behind the charts: the
 * bounds on its setters, resizing, the pie shares of column 0, the maximum and axis top, and
 * values that are NaN, infinite or huge. Each test builds its own table; Column makes a one-column
 * table from a list of values.
 */
#include "ChartTestSupport.h"

#include "charts/GraphData.h"

#include <climits>
#include <limits>
#include <vector>

using ChartTest::Column;

TEST(GraphData, KeepsEveryListAtTheSizeOfTheTable)
{
    CGraphData table(2, 3);
    EXPECT_EQ(table.GetColumnCount(), 2);
    EXPECT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(table.GetScale(), 100);

    EXPECT_TRUE(table.SetRowLabel(2, QStringLiteral("Last"), 0x123456));
    EXPECT_TRUE(table.SetValue(2, 1, 7.5f));
    // Setters return false for any index outside the table, including −1, and change nothing.
    // SetValue takes the row first, then the column.
    EXPECT_FALSE(table.SetRowLabel(3, QStringLiteral("Past the end"), 1));
    EXPECT_FALSE(table.SetRowLabel(-1, QStringLiteral("Before the start"), 1));
    EXPECT_FALSE(table.SetValue(0, 2, 1.0f));
    EXPECT_FALSE(table.SetValue(3, 0, 1.0f));
    EXPECT_FALSE(table.SetValue(0, -1, 1.0f));

    EXPECT_EQ(table.GetRowLabel(2), QStringLiteral("Last"));
    EXPECT_EQ(table.GetRowColor(2), 0x123456);
    EXPECT_EQ(table.GetValue(2, 1), 7.5f);
    EXPECT_EQ(table.GetRowLabel(0), QString());
    EXPECT_EQ(table.GetRowColor(0), 0);
    EXPECT_EQ(table.GetValue(0, 0), 0.0f);

    table.SetSize(1, 2);
    EXPECT_EQ(table.GetRowLabel(1), QString()) << "a new size starts empty";
    // A zero or negative count in either dimension leaves a 0 × 0 table, on which SetValue fails.
    for (const auto& [columns, rows] : std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {-1, 3}, {3, -1}})
    {
        table.SetSize(columns, rows);
        EXPECT_EQ(table.GetColumnCount(), 0) << columns << " x " << rows;
        EXPECT_EQ(table.GetRowCount(), 0) << columns << " x " << rows;
        EXPECT_FALSE(table.SetValue(0, 0, 1.0f));
    }
}

TEST(GraphData, PiePercentagesAddUpToAHundredTiesAlikeAndARowOfZeroHasNoShare)
{
    struct Case
    {
        std::vector<float> values;
        std::vector<int> percents;
    };
    const std::vector<Case> cases = {
        {{2, 1, 1}, {50, 25, 25}},
        {{1, 1}, {50, 50}},
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 1}, {75, 25}},
        {{5}, {100}},
        {{0, 4, 0}, {0, 100, 0}},
        // Equal counts read equal: where only a tie could take the last points, the shares stay
        // below 100 rather than read 33 and 34, or 12 and 13.
        {{1, 1, 1}, {33, 33, 33}},
        {{1, 1, 1, 1, 1, 1, 1, 1}, {12, 12, 12, 12, 12, 12, 12, 12}},
        {{1, 1, 1, 0}, {33, 33, 33, 0}},
        {{1, 0, 1, 1}, {33, 0, 33, 33}},
        {{1, 1, 1, 1, 1, 1, 0}, {16, 16, 16, 16, 16, 16, 0}},
        // A point a tie cannot take goes to the next row that lost by the rounding.
        {{243, 243, 243, 243, 28}, {24, 24, 24, 24, 3}},
        {{5, 5, 3}, {38, 38, 24}},
        // A tie that fits the points left takes them together.
        {{3, 3, 1, 1}, {38, 38, 12, 12}},
        // A small count keeps its own share: 0.66% is 1, 0.1% is 0; nothing lifts it.
        {{1, 150}, {1, 99}},
        {{1, 999}, {0, 100}},
        // Counts cannot be negative: such a value takes no share of the pie.
        {{-5, 5}, {0, 100}},
    };
    for (const Case& c : cases)
    {
        // For {5, 5, 3} the exact shares 38.46, 38.46 and 23.08 floor to 38, 38 and 23, which sum
        // to 99; the tie cannot split the one point left, so 23 becomes 24. GetPiePercents must
        // agree with each row's GetPiePercent.
        CGraphData table(1, int(c.values.size()));
        for (size_t row = 0; row < c.values.size(); ++row)
            table.SetValue(int(row), 0, c.values[row]);
        std::vector<int> percents;
        for (size_t row = 0; row < c.values.size(); ++row)
            percents.push_back(table.GetPiePercent(int(row)));
        EXPECT_EQ(percents, c.percents) << "values " << testing::PrintToString(c.values);
        EXPECT_EQ(table.GetPiePercents(), c.percents) << "values " << testing::PrintToString(c.values);
    }

    const CGraphData thirds = Column({1, 1, 1});
    EXPECT_EQ(thirds.GetPiePercent(3), thirds.GetPiePercent(2)) << "past the last row reads as the last row";
    EXPECT_EQ(thirds.GetPiePercent(100), 33);
    EXPECT_EQ(CGraphData().GetPiePercent(0), 0);
}

TEST(GraphData, PiePercentagesReadColumnZeroOnly)
{
    CGraphData table(2, 2);
    table.SetValue(0, 0, 1);
    table.SetValue(1, 0, 3);
    table.SetValue(0, 1, 1000);
    // The 1000 in column 1 is ignored, so 1 and 3 give 25 and 75.
    EXPECT_EQ(table.GetPiePercent(0), 25);
    EXPECT_EQ(table.GetPiePercent(1), 75);
}

TEST(GraphData, AxisMaximumIsTheFirstStepAboveTheRoundedUpMaximum)
{
    struct Case
    {
        float largest;
        int maximum;
        int axis;
    };
    // The maximum is the largest value rounded up, and 0 when all values are negative. The axis is
    // the first step of 10, 20, 30 or 50 times a power of ten strictly above it, so 10 gives 20
    // and 30 gives 50; at 10000000 the steps end and the axis is the maximum plus one.
    const Case cases[] = {
        {0, 0, 10},
        {3, 3, 10},
        {9.2f, 10, 20},
        {10, 10, 20},
        {10.5f, 11, 20},
        {12, 12, 20},
        {29, 29, 30},
        {30, 30, 50},
        {49, 49, 50},
        {50, 50, 100},
        {450, 450, 500},
        {3000, 3000, 5000},
        {9999999, 9999999, 10000000},
        {10000000, 10000000, 10000001},
        {-4, 0, 10},
    };
    for (const Case& c : cases)
    {
        CGraphData table(2, 2);
        // The values sit in column 1, so the maximum is taken beyond the column 0 that the pie
        // reads.
        table.SetValue(0, 1, c.largest / 2);
        table.SetValue(1, 1, c.largest);
        EXPECT_EQ(table.GetMaxValue(), c.maximum) << c.largest;
        EXPECT_EQ(table.GetAxisMaximum(), c.axis) << c.largest;
    }
}

TEST(GraphData, ValuesBeyondAnyCountNeitherOverflowNorPoisonTheAxis)
{
    CGraphData table(1, 3);
    table.SetValue(0, 0, std::numeric_limits<float>::quiet_NaN());
    table.SetValue(1, 0, 5);
    // The NaN cell is skipped: the maximum stays 5, and the NaN row, like the empty one, gets no
    // share.
    EXPECT_EQ(table.GetMaxValue(), 5);
    EXPECT_EQ(table.GetPiePercent(0), 0);
    EXPECT_EQ(table.GetPiePercent(2), 0);
    EXPECT_EQ(table.GetPiePercent(1), 100);

    table.SetValue(2, 0, std::numeric_limits<float>::infinity());
    // Infinity caps the maximum at INT_MAX − 1, so the axis one above it is INT_MAX and still fits
    // in int.
    EXPECT_EQ(table.GetMaxValue(), INT_MAX - 1);
    EXPECT_EQ(table.GetAxisMaximum(), INT_MAX);
    EXPECT_EQ(table.GetPiePercent(2), 0) << "an endless count takes no share";
    // 3e38 is finite, so it takes the whole pie and the 5 beside it rounds to 0%.
    table.SetValue(2, 0, 3e38f);
    EXPECT_EQ(table.GetAxisMaximum(), INT_MAX);
    EXPECT_EQ(table.GetPiePercent(1), 0);
    EXPECT_EQ(table.GetPiePercent(2), 100);
}
