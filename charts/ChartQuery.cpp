/*
 * Turns the parameters of a chart address into a PNG: Answer calls Parse, which resets the query,
 * reads type, cols and rows, then the style options of that type, then each row's label, colour
 * and values into the table; Paint hands the table to the painter of the type. Parse ends in one
 * of three outcomes: NotAChart when the address lacks a usable type, column or row count, Refused
 * with a message in m_error when a count, width, size, label or value passes a limit, and Chart
 * otherwise. The lookup is asked by name and reports whether the parameter was there.
 */
#include "charts/ChartQuery.h"

#include "base/TextHelpers.h"
#include "charts/ChartPainters.h"
#include "gre/GreImage.h"

namespace
{
enum ChartType
{
    BarChart = 0,
    LineChart = 1,
    PieChart = 2,
};

// Sets value to 0 before asking, so a missing parameter reads as 0 while the result still tells
// the caller that it was absent.
bool ReadInt(const ChartParameterLookup& lookup, const QString& name, int& value)
{
    value = 0;
    QString text;
    if (!lookup(name, text))
        return false;
    value = ParseIntText(text.trimmed());
    return true;
}
} // namespace

bool CChartQuery::IsChartPath(const QString& path)
{
    // Only the part before the first '?' is searched; without a '?' indexOf gives -1 and left
    // takes the whole path, so "/kvgraph?type=0" and "/x/kvgraph" both count.
    return QStringView(path).left(path.indexOf(u'?')).contains(QLatin1String("kvgraph"));
}

CChartQuery::Outcome CChartQuery::Refuse(const QString& error)
{
    m_error = error;
    // Drops rows read before the refusal, so the query holds no partial table.
    m_data.SetSize(0, 0);
    return Refused;
}

CChartQuery::Outcome CChartQuery::Parse(const ChartParameterLookup& lookup)
{
    // Every field is reset first, so a query parsed twice keeps nothing of the earlier address;
    // m_type stays -1, which Paint refuses, until the counts pass the limits.
    m_type = -1;
    m_data = CGraphData();
    m_barStyle = CBarChartStyle();
    m_lineStyle = CLineChartStyle();
    m_error.clear();

    int type = 0;
    int columns = 0;
    int rows = 0;
    const bool complete = ReadInt(lookup, QStringLiteral("type"), type) &&
                          ReadInt(lookup, QStringLiteral("cols"), columns) &&
                          ReadInt(lookup, QStringLiteral("rows"), rows);
    // For example type=2, cols=1, rows=4 is a pie of four rows, while type=3 or rows=0 is no chart
    // at all and leaves no message.
    if (!complete || columns <= 0 || rows <= 0 || type < BarChart || type > PieChart)
        return NotAChart;
    if (rows > MaxRows)
        return Refuse(
            QStringLiteral("A chart has at most %1 rows; this one asks for %2.").arg(MaxRows).arg(rows));
    if (columns > MaxColumns)
        return Refuse(QStringLiteral("A chart has at most %1 columns; this one asks for %2.")
                          .arg(MaxColumns)
                          .arg(columns));
    m_type = type;

    const Outcome options = ReadOptions(lookup, rows);
    if (options != Chart)
        return options;
    return ReadRows(lookup, columns, rows);
}

CChartQuery::Outcome CChartQuery::ReadOptions(const ChartParameterLookup& lookup, int rows)
{
    int option = 0;
    if (m_type == BarChart)
    {
        // Each option replaces the style's default only when the address has it, so the checks
        // below hold for the defaults as well.
        if (ReadInt(lookup, QStringLiteral("widthtotal"), option))
            m_barStyle.imageWidth = option;
        if (ReadInt(lookup, QStringLiteral("widthbar"), option))
            m_barStyle.barAreaWidth = option;
        if (ReadInt(lookup, QStringLiteral("maxvalue"), option))
            m_barStyle.valueMaximum = option;
        if (m_barStyle.imageWidth < 1 || m_barStyle.imageWidth > MaxImageWidth)
            return Refuse(QStringLiteral("A chart is 1 to %1 pixels wide; this one asks for %2.")
                              .arg(MaxImageWidth)
                              .arg(m_barStyle.imageWidth));
        if (m_barStyle.barAreaWidth < 0 || m_barStyle.GetLabelWidth() < 0)
            return Refuse(QStringLiteral("A bar area of %1 pixels does not fit into a chart %2 pixels wide.")
                              .arg(m_barStyle.barAreaWidth)
                              .arg(m_barStyle.imageWidth));
        // Bounds the bitmap the painter will make: the width times the height the style derives
        // for this many rows.
        if (m_barStyle.imageWidth * m_barStyle.GetImageHeight(rows) > MaxImagePixels)
            return Refuse(QStringLiteral("A bar chart of %1 rows, %2 pixels wide, would be too large.")
                              .arg(rows)
                              .arg(m_barStyle.imageWidth));
    }
    else if (m_type == LineChart)
    {
        // A line chart takes only the label spacing, unchecked; a pie has no options.
        if (ReadInt(lookup, QStringLiteral("numbetweendivisor"), option))
            m_lineStyle.labelSpacing = option;
    }
    return Chart;
}

CChartQuery::Outcome CChartQuery::ReadRows(const ChartParameterLookup& lookup, int columns, int rows)
{
    m_data.SetSize(columns, rows);
    int scale = 0;
    // Read again for the table: without "maxvalue" the scale becomes 0, not the table's default of
    // 100.
    ReadInt(lookup, QStringLiteral("maxvalue"), scale);
    m_data.SetScale(scale);

    for (int row = 0; row < rows; ++row)
    {
        QString label;
        lookup(QStringLiteral("i_%1").arg(row), label);
        if (label.size() > MaxLabelLength)
            return Refuse(QStringLiteral("The label of row %1 is longer than %2 characters.")
                              .arg(row)
                              .arg(MaxLabelLength));
        int color = 0;
        // A row without "y_N" keeps colour 0.
        ReadInt(lookup, QStringLiteral("y_%1").arg(row), color);
        m_data.SetRowLabel(row, label, color);
    }
    // Values are counts; the column comes first in the name: d_1_0 is row 0, column 1.
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            int value = 0;
            // A missing value reads as 0; only a negative one refuses the whole chart.
            ReadInt(lookup, QStringLiteral("d_%1_%2").arg(column).arg(row), value);
            if (value < 0)
                return Refuse(
                    QStringLiteral("The value of row %1, column %2 is negative.").arg(row).arg(column));
            m_data.SetValue(row, column, float(value));
        }
    }
    return Chart;
}

bool CChartQuery::Paint(gre::CGreImage& image) const
{
    switch (m_type)
    {
    case BarChart:
        return DrawBarGraph(m_data, image, &m_barStyle);
    case LineChart:
        return DrawLineGraph(m_data, image, &m_lineStyle);
    case PieChart:
        return DrawPieGraph(image, m_data);
    // m_type is -1 unless Parse accepted the counts.
    default:
        return false;
    }
}

CChartQuery::Outcome CChartQuery::Answer(const ChartParameterLookup& lookup, QByteArray& png)
{
    // Cleared here and again after a failed paint or save, so the caller gets a complete PNG or
    // nothing; a failure to paint reads as NotAChart with no message.
    png.clear();
    const Outcome outcome = Parse(lookup);
    if (outcome != Chart)
        return outcome;
    gre::CGreImage image;
    if (!Paint(image) || !image.SaveToBytes(QStringLiteral("image/png"), png))
    {
        png.clear();
        return NotAChart;
    }
    return Chart;
}
