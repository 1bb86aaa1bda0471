#include "charts/GraphData.h"

#include "charts/ChartNumbers.h"

#include <algorithm>
#include <array>
#include <cmath>

void CGraphData::SetSize(int columns, int rows)
{
    m_labels.clear();
    m_colors.clear();
    m_values.clear();
    m_columns = 0;
    m_rows = 0;
    if (columns <= 0 || rows <= 0)
        return;
    m_columns = columns;
    m_rows = rows;
    m_labels.resize(rows);
    m_colors.assign(size_t(rows), 0);
    m_values.assign(size_t(rows) * size_t(columns), 0.0f);
}

bool CGraphData::SetRowLabel(int row, const QString& label, int color)
{
    if (!IsRow(row))
        return false;
    m_labels[row] = label;
    m_colors[size_t(row)] = color;
    return true;
}

bool CGraphData::SetValue(int row, int column, float value)
{
    if (!IsRow(row) || column < 0 || column >= m_columns)
        return false;
    m_values[size_t(row) * size_t(m_columns) + size_t(column)] = value;
    return true;
}

QString CGraphData::GetRowLabel(int row) const
{
    return IsRow(row) ? m_labels[row] : QString();
}

int CGraphData::GetRowColor(int row) const
{
    return IsRow(row) ? m_colors[size_t(row)] : 0;
}

float CGraphData::GetValue(int row, int column) const
{
    if (!IsRow(row) || column < 0 || column >= m_columns)
        return 0.0f;
    return m_values[size_t(row) * size_t(m_columns) + size_t(column)];
}

double CGraphData::GetPieValue(int row) const
{
    const double value = GetValue(row, 0);
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

std::vector<int> CGraphData::GetPiePercents() const
{
    std::vector<int> percents(size_t(m_rows), 0);
    double sum = 0.0;
    for (int row = 0; row < m_rows; ++row)
        sum += GetPieValue(row);
    if (sum == 0.0)
        return percents;
    // Every row takes its share rounded down, and the points that leaves go one each to the rows
    // that lost most by it. Rows of one value have one share: they take a point all together or
    // none of them does, so a tie never reads as 12 and 13; the points one group cannot take go to
    // the next that can. So no share is a point or more from the truth, a row of 0, which loses
    // nothing, never gets one, and the shares add up to 100 unless only a tie could take the rest.
    struct Tie
    {
        double value;
        double loss;
        std::vector<int> rows;
    };
    std::vector<Tie> ties;
    int given = 0;
    for (int row = 0; row < m_rows; ++row)
    {
        const double value = GetPieValue(row);
        const double share = value * 100.0 / sum;
        const int percent = TruncateToInt(share);
        percents[size_t(row)] = percent;
        given += percent;
        if (!(share > percent))
            continue;
        const auto tie = std::ranges::find(ties, value, &Tie::value);
        if (tie == ties.end())
            ties.push_back({value, share - percent, {row}});
        else
            tie->rows.push_back(row);
    }
    std::ranges::stable_sort(ties, std::ranges::greater(), &Tie::loss);
    int left = 100 - given;
    for (const Tie& tie : ties)
    {
        if (int(tie.rows.size()) > left)
            continue;
        for (const int row : tie.rows)
            ++percents[size_t(row)];
        left -= int(tie.rows.size());
    }
    return percents;
}

int CGraphData::GetPiePercent(int row) const
{
    if (m_rows == 0)
        return 0;
    return GetPiePercents()[size_t(IsRow(row) ? row : m_rows - 1)];
}

int CGraphData::GetMaxValue() const
{
    // Kept one below the largest int, so that the axis above it still fits.
    constexpr int Largest = INT_MAX - 1;
    int maximum = 0;
    for (const float value : m_values)
    {
        if (!(value > float(maximum)))
            continue;
        if (double(value) >= double(Largest))
            return Largest;
        maximum = int(value);
        if (double(value) - maximum > 0.0)
            ++maximum;
    }
    return maximum;
}

int CGraphData::AxisMaximumAbove(int maximum)
{
    static constexpr std::array<int, 25> Steps = {10,      20,      30,      50,      100,    200,    300,
                                                  500,     1000,    2000,    3000,    5000,   10000,  20000,
                                                  30000,   50000,   100000,  200000,  300000, 500000, 1000000,
                                                  2000000, 3000000, 5000000, 10000000};
    for (const int step : Steps)
        if (step > maximum)
            return step;
    return std::min(maximum, INT_MAX - 1) + 1;
}
