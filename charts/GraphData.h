#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The table behind a chart: per row a label and a colour (a COLORREF, 0x00BBGGRR), and a grid
// of float values stored row by row. The painters and the pie shares read column 0 only; further
// columns are carried but not drawn.
class CGraphData
{
public:
    CGraphData(int columns = 0, int rows = 0) { SetSize(columns, rows); }

    // Empties the table; when both counts are positive, makes that many rows and columns with
    // empty labels, colour 0 and values 0.
    void SetSize(int columns, int rows);
    bool SetRowLabel(int row, const QString& label, int color);
    bool SetValue(int row, int column, float value);

    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_columns; }
    // Empty, colour 0 and 0 outside the table.
    QString GetRowLabel(int row) const;
    int GetRowColor(int row) const;
    float GetValue(int row, int column) const;

    // The "maxvalue" of a chart address as it came; the bar chart's style carries it to the axis.
    int GetScale() const { return m_scale; }
    void SetScale(int scale) { m_scale = scale; }

    // What a row counts for in a pie: its column-0 value, or 0 for one that is no count
    // (negative, endless, not a number).
    double GetPieValue(int row) const;
    // Every row's share of column 0 in whole percent. A row of 0 has no share; the others get
    // their share rounded down or up, whichever brings the shares to 100, rows of equal values
    // alike: when only a tie could take the last points, the shares stay below 100. All are 0 when
    // nothing is there to share.
    std::vector<int> GetPiePercents() const;
    // One row's share as above; an index outside the table reads as the last row.
    int GetPiePercent(int row) const;
    // The smallest whole number not below any value; 0 when none is above 0.
    int GetMaxValue() const;
    // The first step of 10, 20, 30, 50, 100, ... 10,000,000 above the maximum; past the last
    // step, the maximum plus 1.
    int GetAxisMaximum() const { return AxisMaximumAbove(GetMaxValue()); }
    static int AxisMaximumAbove(int maximum);

private:
    bool IsRow(int row) const { return row >= 0 && row < m_rows; }

    int m_columns = 0;
    int m_rows = 0;
    QStringList m_labels;
    std::vector<int> m_colors;
    std::vector<float> m_values;
    int m_scale = 100;
};
