/*
 * Appends the markup of a new empty table to the output: one style for the table, then rows of
 * cells holding a non-breaking space, whose style is the first row's widths plus each cell's
 * border. With cell spacing, the table draws the outer frame and every cell draws a full border.
 * Without spacing, the cells draw all the lines, and each cell drops the top or left side that a
 * neighbour already draws.
 */
#include "editor/NewTableHtml.h"

#include <algorithm>

namespace
{
// The border declarations of the cell at the row and column.
QString CellBorder(const QString& line, int border, int cellSpacing, int row, int column)
{
    // A zero or negative border adds nothing to the cell's style.
    if (border <= 0)
        return {};
    if (cellSpacing > 0 || (row == 0 && column == 0))
        return QStringLiteral("border:%1;").arg(line);
    // Without spacing, cell (0,2) drops its left side because cell (0,1) draws it as its right
    // side. Cell (2,0) drops its top, cell (2,3) drops both, and only cell (0,0) draws all four.
    if (row == 0)
        return QStringLiteral("border-bottom:%1;border-right:%1;border-top:%1;border-left:none;").arg(line);
    if (column == 0)
        return QStringLiteral("border-bottom:%1;border-right:%1;border-left:%1;border-top:none;").arg(line);
    return QStringLiteral("border-bottom:%1;border-right:%1;border-left:none;border-top:none;").arg(line);
}

// The width declarations of the first row's cells.
QStringList ColumnWidths(const ndb::CNdbFieldValue& width, int border, int columns)
{
    QStringList widths;
    // With no width, every column gets a fixed 100px.
    if (width.GetFloat() <= 0)
    {
        for (int column = 0; column < columns; ++column)
            widths << QStringLiteral("width:100px;");
        return widths;
    }
    // Example: 600px over 4 columns with border 1 gives share 150 and rest 0, so the cells are
    // 149, 149, 149 and 148; with the five vertical lines they make 600. 100% over 3 columns gives
    // 33, 33 and 34, and the rest goes to the last column.
    const int total = int(width.GetFloat());
    const int share = total / columns;
    const int rest = total % columns;
    // Pixel cells give room to the vertical borders between and around them.
    const int borderShare = width.GetUnit() == ndb::NdbUnitPercent ? 0 : border;
    for (int column = 0; column < columns; ++column)
    {
        const bool last = column == columns - 1;
        const int cell = last ? share + rest - 2 * borderShare : share - borderShare;
        // A cell is clamped at zero when the borders take more than its share.
        widths << QStringLiteral("width:%1%2;").arg(std::max(cell, 0)).arg(width.GetUnitText());
    }
    return widths;
}
} // namespace

void BuildNewTableHtml(const QString& borderColor, int border, QString& output, int rows, int columns,
                       const ndb::CNdbFieldValue& width, const ndb::CNdbFieldValue& height, int cellPadding,
                       int cellSpacing, const QString& backgroundColor, const QString& tableId)
{
    // Zero or negative rows or columns append nothing.
    if (rows <= 0 || columns <= 0)
        return;
    const QString line = QStringLiteral("solid %1px %2").arg(border).arg(borderColor);
    QString tableStyle;
    if (width.GetFloat() > 0)
        tableStyle += QStringLiteral("width:%1;").arg(width.FormatLength());
    if (height.GetFloat() > 0)
        tableStyle += QStringLiteral("height:%1;").arg(height.FormatLength());
    // Cells that touch draw the frame themselves; only cells apart leave it to the table, so that
    // the outer line is drawn once.
    if (border > 0)
        tableStyle +=
            cellSpacing > 0 ? QStringLiteral("border:%1;").arg(line) : QStringLiteral("border:none;");
    if (!backgroundColor.isEmpty())
        tableStyle += QStringLiteral("background-color:%1;").arg(backgroundColor);

    QString html =
        QStringLiteral("\r\n<table class=\"sys_table\" id=\"%1\" cellpadding=\"%2\" cellspacing=\"%3\"")
            .arg(tableId)
            .arg(cellPadding)
            .arg(cellSpacing);
    if (!tableStyle.isEmpty())
        html += QStringLiteral(" style=\"%1\"").arg(tableStyle);
    // The name attribute keeps the border under both src_border and border as three
    // space-separated parts, with the colour wrapped in F{...ff}. ReadTableStyle splits src_border
    // on spaces and reads the third part as the colour.
    const QString stored = QStringLiteral("solid %1px F{%2ff}").arg(border).arg(borderColor);
    html += QStringLiteral(" name=\"src_border:%1;border:%1;\">\r\n").arg(stored);

    const QStringList widths = ColumnWidths(width, border, columns);
    for (int row = 0; row < rows; ++row)
    {
        html += QStringLiteral("<tr>\r\n");
        for (int column = 0; column < columns; ++column)
        {
            const QString style =
                (row == 0 ? widths[column] : QString()) + CellBorder(line, border, cellSpacing, row, column);
            html += QStringLiteral("<td valign=\"top\" style=\"%1\">&nbsp;</td>").arg(style);
        }
        html += QStringLiteral("\r\n</tr>\r\n");
    }
    output += html + QStringLiteral("</table>\r\n");
}
