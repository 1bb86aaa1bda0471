/*
 * Renders bar, line and pie charts from a CGraphData table into a gre::CGreImage bitmap with
 * QPainter. Each public Draw function takes the given style or a default one, rejects layouts
 * whose lengths are out of range, and sizes the bitmap through CreateCanvas. It then paints back
 * to front: background, scale, rows, points or slices, then the frame, so later strokes lie over
 * earlier fills. The helpers above it are shared by all three: a font family looked up once, text
 * shortened to its box, gradient fills and one-pixel lines. Without a QGuiApplication no chart is
 * drawn, and PieLegend gives the legend lines both to DrawPieGraph and to other callers.
 */
#include "charts/ChartPainters.h"

#include "charts/ChartNumbers.h"
#include "charts/GraphData.h"
#include "charts/PieChartStyle.h"
#include "gre/GreImage.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextOption>

#include <algorithm>
#include <initializer_list>

namespace
{
// Charts are drawn in the face the desktop's menus would use on the original platform; here
// that is the metric twin of Arial where it is installed, else DejaVu, else any sans-serif.
QString ChartFontFamily()
{
    // The lambda runs once, on the first call, and its result is kept for the life of the process,
    // so a family installed later is never picked up.
    static const QString family = []
    {
        // Names are tried in order; the first one installed wins.
        for (const char* name : {"Liberation Sans", "DejaVu Sans"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        // Empty means no family was found; ChartFont then leaves the family alone and relies on
        // the sans-serif hint.
        return QString();
    }();
    return family;
}

QFont ChartFont(int pixelSize, bool bold)
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    if (!ChartFontFamily().isEmpty())
        font.setFamily(ChartFontFamily());
    // A size below 1 is raised to 1, so a zero font size in a style still gives a usable font.
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    return font;
}

// Fonts and text layout need a QGuiApplication; with only a QCoreApplication, or none at all, the
// cast gives null and every chart is refused.
bool CanDrawText()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// A blank bitmap of the size; false, leaving the image empty, when the size is refused or no
// text could be drawn on it.
bool CreateCanvas(gre::CGreImage& image, long long width, long long height)
{
    // The sizes are checked in 64 bits before being narrowed to int; for example 50,000,000 rows
    // of 50 pixels give 2.5e9, which is above INT_MAX and refused.
    if (!CanDrawText() || width < 1 || height < 1 || width > INT_MAX || height > INT_MAX)
    {
        // Emptying the image means a refused chart never leaves an earlier picture behind.
        image.Create(0, 0);
        return false;
    }
    // The result of Create is passed on, so a bitmap that cannot be made also gives false.
    return image.Create(int(width), int(height));
}

// The longest side and the longest length of a chart layout. A style whose lengths all lie
// within it keeps every coordinate the painters add up from a handful of them far inside int.
constexpr long long MaxLayoutLength = 1 << 20;

bool AreLayoutLengths(std::initializer_list<long long> lengths)
{
    // Each length must lie in 0 to 1,048,576; an empty list passes.
    return std::all_of(lengths.begin(), lengths.end(),
                       [](long long length) { return length >= 0 && length <= MaxLayoutLength; });
}

bool IsDrawable(const CBarChartStyle& s, long long height)
{
    // The label width is derived, so an image narrower than its margins plus bar area is refused:
    // with imageWidth 500 it is 500-20-550-20 = -90.
    return s.rowHeight >= 1 &&
           AreLayoutLengths({s.leftMargin, s.topMargin, s.rightMargin, s.bottomMargin, s.imageWidth,
                             s.barAreaWidth, s.GetLabelWidth(), height, s.rowHeight, s.barThickness,
                             s.depthHeight, s.depthWidth, s.labelGap, s.scaleDivisions, s.labelFontSize,
                             s.scaleFontSize});
}

bool IsDrawable(const CLineChartStyle& s)
{
    // The plot size is checked separately in DrawLineGraph, after the margins and scale columns
    // are taken off.
    return AreLayoutLengths({s.leftMargin, s.topMargin, s.rightMargin, s.bottomMargin, s.imageWidth,
                             s.imageHeight, s.scaleColumnWidth, s.scaleFontSize, s.dateFontSize, s.markerSize,
                             s.markerBorder, s.horizontalDivisions, s.minorTickLength, s.majorTickLength});
}

void PreparePainter(QPainter& painter)
{
    // Text is smoothed but rectangles and lines stay pixel-sharp; the line and pie charts turn
    // antialiasing on only for their curves.
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void FillVerticalGradient(QPainter& painter, const QRect& area, QRgb top, QRgb bottom, int height)
{
    // The gradient runs from y 0 to height in painter coordinates, not from the top of area, so an
    // area starting lower shows the colours of its place in the whole image.
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0.0, QColor::fromRgba(top));
    gradient.setColorAt(1.0, QColor::fromRgba(bottom));
    painter.fillRect(area, gradient);
}

void DrawLine(QPainter& painter, QRgb color, int x1, int y1, int x2, int y2)
{
    painter.setPen(QPen(QColor::fromRgba(color), 1));
    painter.drawLine(x1, y1, x2, y2);
}

void FrameRect(QPainter& painter, QRgb color, const QRect& rect)
{
    painter.setPen(QPen(QColor::fromRgba(color), 1));
    // Without clearing the brush, drawRect would also fill the rectangle with whatever brush an
    // earlier step left set.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

// The text as far as its wrapped lines fit the box, ending in "..." where it was shortened: a
// label cut across its lines would run into the next row's.
QString FittedText(QPainter& painter, const QRectF& box, const QString& text, const QTextOption& option)
{
    auto fits = [&](const QString& candidate)
    {
        // The height is measured with the box width and an almost unlimited height, so only the
        // wrapped height decides whether a candidate fits.
        return painter.boundingRect(QRectF(box.topLeft(), QSizeF(box.width(), 1e6)), candidate, option)
                   .height() <= box.height();
    };
    if (fits(text))
        return text;
    const QString ellipsis = QStringLiteral("...");
    qsizetype kept = 0;
    // Binary search over prefix lengths 1 to size-1 for the longest prefix that still fits with
    // the ellipsis; if even one character does not fit, kept stays 0 and only "..." is drawn.
    for (qsizetype low = 1, high = text.size() - 1; low <= high;)
    {
        const qsizetype middle = (low + high) / 2;
        if (fits(text.left(middle) + ellipsis))
        {
            kept = middle;
            low = middle + 1;
        }
        else
            high = middle - 1;
    }
    // Trimming drops a space left at the cut, so a word break reads "Long..." and not "Long ...".
    return text.left(kept).trimmed() + ellipsis;
}

// Text wraps at words, or anywhere when a word alone is too wide (long link addresses), and is
// shortened to the lines its box holds.
void DrawText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, QRgb color,
              Qt::Alignment alignment)
{
    // Nothing is measured or drawn for empty text or a box without area, including one whose right
    // edge lies left of its left edge.
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    // save and restore keep this clip, font and pen from reaching the caller's next drawing.
    painter.save();
    // The clip keeps even a box too short for one line, where "..." itself overflows, from drawing
    // into its neighbours.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(color));
    QTextOption option(alignment);
    // The same option is used to measure and to draw, so the fitted text wraps exactly as it was
    // measured.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(box, FittedText(painter, box, text, option), option);
    painter.restore();
}

QRectF BoxFromEdges(double left, double top, double right, double bottom)
{
    // Built from edges, a right edge left of the left one gives a negative width, which DrawText
    // treats as nothing to draw.
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The nearest whole count of a value, as the charts print it.
int RoundedValue(float value)
{
    // A half is added before TruncateToInt, so that for positive values 2.5 becomes 3.0 and 2.4
    // becomes 2.9.
    return TruncateToInt(double(value) + 0.5);
}

void DrawBarRow(QPainter& painter, const CBarChartStyle& s, const CGraphData& table, int row, int axis,
                const QFont& labelFont, const QFont& valueFont)
{
    // The row's top edge: with the defaults, row 2 starts at 20 + 2 * 50 = 120.
    const int y = s.topMargin + row * s.rowHeight;
    const int labelWidth = int(s.GetLabelWidth());
    const int barLeft = s.leftMargin + labelWidth;
    const int barRight = barLeft + s.barAreaWidth;
    // Separators go only between rows; the first row meets the area's top edge, which the frame
    // draws.
    if (row > 0)
    {
        DrawLine(painter, s.labelColumnSeparatorColor, s.leftMargin, y, s.leftMargin + labelWidth - 1, y);
        DrawLine(painter, s.barAreaSeparatorColor, barLeft, y, barRight - 1, y);
    }
    // The label box ends labelGap short of the bar area, and right alignment makes the text end
    // there.
    DrawText(painter, QRectF(s.leftMargin, y, labelWidth - s.labelGap, s.rowHeight), table.GetRowLabel(row),
             labelFont, s.rowLabelColor, Qt::AlignRight | Qt::AlignVCenter);

    const float value = table.GetValue(row, 0);
    // The value is scaled to the axis: axis 100, value 37 and width 550 give 550 * 0.37 + 0.5 =
    // 204 pixels. A zero axis gives no bar instead of dividing by zero; the clamp keeps negative
    // values at 0 and values above the axis inside the area.
    const int length =
        axis == 0 ? 0
                  : std::clamp(TruncateToInt(double(s.barAreaWidth) * value / axis + 0.5), 0, s.barAreaWidth);
    // With the defaults the front runs from y+15 to y+45 and the top face rises to y+5, so bar and
    // depth together sit centred in the 50-pixel row.
    const int top = y + (s.depthHeight + s.rowHeight - s.barThickness) / 2;
    const int bottom = top + s.barThickness;
    const int x0 = barLeft;
    const int x1 = x0 + length;
    // A zero-length bar draws no faces at all, but its number is still printed below.
    if (length > 0)
    {
        // One row colour makes all three faces: the top lightened by 40, the side darkened by 35,
        // the front shading down to 25 darker.
        const QRgb color = ColorRefToArgb(table.GetRowColor(row));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(ShiftColor(color, 40)));
        painter.drawPolygon(
            QPolygonF({QPointF(x0, top - s.depthHeight), QPointF(x1 + s.depthWidth, top - s.depthHeight),
                       QPointF(x1, top), QPointF(x0, top)}));
        painter.setBrush(QColor::fromRgba(ShiftColor(color, -35)));
        painter.drawPolygon(QPolygonF({QPointF(x1 + s.depthWidth, top - s.depthHeight),
                                       QPointF(x1 + s.depthWidth, bottom - s.depthHeight),
                                       QPointF(x1, bottom), QPointF(x1, top)}));
        QLinearGradient front(x0, top - 1, x0, bottom);
        front.setColorAt(0.0, QColor::fromRgba(color));
        front.setColorAt(1.0, QColor::fromRgba(ShiftColor(color, -25)));
        painter.fillRect(QRect(x0, top, length, s.barThickness), front);
    }

    // A bar near the axis leaves less room in the bar area than its number needs; the number
    // then runs on into the margin rather than being cut.
    const QString text = QString::number(RoundedValue(value));
    // The number starts past the side face plus half the label gap.
    const int textLeft = x1 + s.depthWidth + s.labelGap / 2;
    int textRight = barRight;
    // With the defaults barRight is 680, so widening to imageWidth gives the number the 20 pixels
    // of the right margin.
    if (textRight - textLeft < QFontMetrics(valueFont).horizontalAdvance(text) + 1)
        textRight = std::max(textRight, s.imageWidth);
    DrawText(painter, BoxFromEdges(textLeft, y, textRight, y + s.rowHeight), text, valueFont, s.valueColor,
             Qt::AlignLeft | Qt::AlignVCenter);
}

// One pie wedge: the table row it shows, and its start and sweep in degrees.
struct PieSlice
{
    int row;
    double start;
    double sweep;
};

// Thinner than this, a slice would vanish under the white edges around it.
constexpr double LeastVisibleSweep = 5.0;

// The slices in row order, counter-clockwise from three o'clock in degrees; a row of 0 has none.
// A row too small to see still gets a slice that can be seen, taken from the others in
// proportion; the legend gives its true share. The last slice closes the circle whatever the
// rounding left.
std::vector<PieSlice> PieSlices(const CGraphData& table)
{
    // The first pass totals the values and counts the rows that get a slice.
    double total = 0.0;
    int shown = 0;
    for (int row = 0; row < table.GetRowCount(); ++row)
    {
        total += table.GetPieValue(row);
        shown += table.GetPieValue(row) > 0.0 ? 1 : 0;
    }
    std::vector<PieSlice> slices;
    if (shown == 0)
        return slices;
    // The least sweep shrinks when there are many slices: 100 slices give 3.6 degrees, so thin
    // slices alone can never need more than the circle.
    const double least = std::min(LeastVisibleSweep, 360.0 / shown);
    // For example, with a total of 1000 a value of 10 would sweep 3.6 degrees, less than 5, so it
    // is thin.
    auto isThin = [&](double value) { return value / total * 360.0 < least; };
    // Thin slices each take the least sweep; the wide ones share what is left in proportion to
    // wideTotal.
    double thinSweep = 0.0;
    double wideTotal = 0.0;
    for (int row = 0; row < table.GetRowCount(); ++row)
    {
        const double value = table.GetPieValue(row);
        if (value > 0.0 && isThin(value))
            thinSweep += least;
        else
            wideTotal += value;
    }
    double start = 0.0;
    for (int row = 0; row < table.GetRowCount(); ++row)
    {
        const double value = table.GetPieValue(row);
        if (value == 0.0)
            continue;
        // Tracing values 990 and 10: thinSweep is 5 and wideTotal 990, so the first slice sweeps
        // 990 / 990 * 355 = 355 and the second starts at 355 and sweeps 5.
        const double sweep = isThin(value) ? least : value / wideTotal * (360.0 - thinSweep);
        slices.push_back({row, start, sweep});
        start += sweep;
    }
    // At least one slice exists here, since shown was above zero.
    slices.back().sweep = 360.0 - slices.back().start;
    return slices;
}

QPainterPath SlicePath(const QRectF& circle, const PieSlice& slice)
{
    QPainterPath path;
    // The whole pie has no edges; drawn as a wedge, it would show one as a white radius.
    if (slice.sweep >= 360.0)
    {
        path.addEllipse(circle);
        return path;
    }
    // The wedge starts and ends at the centre; arcTo's angles follow Qt's rule of degrees
    // counter-clockwise from three o'clock.
    path.moveTo(circle.center());
    path.arcTo(circle, slice.start, slice.sweep);
    path.closeSubpath();
    return path;
}
} // namespace

QRgb ShiftColor(QRgb color, int amount)
{
    // The same amount is added to each channel and clamped to 0..255; qRgb gives an opaque colour,
    // so any alpha in the input is dropped.
    amount = std::clamp(amount, -255, 255);
    auto shift = [amount](int channel) { return std::clamp(channel + amount, 0, 255); };
    return qRgb(shift(qRed(color)), shift(qGreen(color)), shift(qBlue(color)));
}

bool DrawBarGraph(const CGraphData& table, gre::CGreImage& image, const CBarChartStyle* style)
{
    // The style is copied, and a null style means the defaults.
    const CBarChartStyle s = style ? *style : CBarChartStyle();
    const int rows = table.GetRowCount();
    // Zero rows still give a chart: with the defaults a 60-pixel-high image with an empty area and
    // its scale.
    const long long height = s.GetImageHeight(rows);
    if (!IsDrawable(s, height) || !CreateCanvas(image, s.imageWidth, height))
        return false;
    const int width = s.imageWidth;
    const int bottom = int(height) - s.bottomMargin;
    const int areaHeight = bottom - s.topMargin;
    const int labelWidth = int(s.GetLabelWidth());
    const int barLeft = s.leftMargin + labelWidth;
    const int axis = CGraphData::AxisMaximumAbove(std::max(table.GetMaxValue(), s.valueMaximum));
    // A zero or negative scaleDivisions counts as 1, keeping the divisions below from dividing by
    // zero.
    const int divisions = std::max(1, s.scaleDivisions);

    QPainter painter(&image.GetBitmap());
    PreparePainter(painter);
    FillVerticalGradient(painter, QRect(0, 0, width, int(height)), s.backgroundTopColor,
                         s.backgroundBottomColor, int(height));
    painter.fillRect(QRect(s.leftMargin, s.topMargin, labelWidth, areaHeight),
                     QColor::fromRgba(s.labelColumnColor));
    painter.fillRect(QRect(barLeft, s.topMargin, s.barAreaWidth, areaHeight),
                     QColor::fromRgba(s.barAreaColor));

    const QFont scaleFont = ChartFont(s.scaleFontSize, false);
    // Integer division: 550 / 3 gives 183, so the last tick stands at 549, one pixel short of the
    // frame's right edge.
    const int division = s.barAreaWidth / divisions;
    for (int i = 0; i <= divisions; ++i)
    {
        const int x = barLeft + i * division;
        // Every second division is striped; the last tick opens no division, so it gets no stripe.
        if (i % 2 == 1 && i < divisions)
            painter.fillRect(QRect(x, s.topMargin, division, areaHeight), QColor::fromRgba(s.stripeColor));
        // Each number is centred on its tick in a box one division wide, and axis * i is taken in
        // 64 bits; an axis of 7 over 10 divisions prints 0, 0, 1, 2 and so on, by integer
        // division.
        DrawText(painter, QRectF(x - division / 2, bottom + 6, division, 16),
                 QString::number(static_cast<long long>(axis) * i / divisions), scaleFont, 0xFF000000,
                 Qt::AlignCenter);
        DrawLine(painter, s.axisColor, x, bottom, x, bottom + 4);
    }

    const QFont labelFont = ChartFont(s.labelFontSize, true);
    const QFont valueFont = ChartFont(s.labelFontSize, false);
    // Rows come after the stripes so the bars lie on top of them.
    for (int row = 0; row < rows; ++row)
        DrawBarRow(painter, s, table, row, axis, labelFont, valueFont);

    // The frame is drawn last, over the bars' left ends and the stripes.
    FrameRect(painter, s.axisColor, QRect(barLeft, s.topMargin, s.barAreaWidth, areaHeight));
    return true;
}

bool DrawLineGraph(const CGraphData& table, gre::CGreImage& image, const CLineChartStyle* style)
{
    const CLineChartStyle s = style ? *style : CLineChartStyle();
    const int rows = table.GetRowCount();
    // Returning here leaves the image as it was; only CreateCanvas empties it.
    if (rows == 0 || table.GetColumnCount() == 0 || !IsDrawable(s))
        return false;
    const int divisions = std::max(1, s.horizontalDivisions);
    const int plotLeft = s.leftMargin + s.scaleColumnWidth;
    const int plotRight = s.imageWidth - s.rightMargin - s.scaleColumnWidth;
    const int plotWidth = plotRight - plotLeft;
    const int plotTop = s.topMargin;
    const int lowest = s.imageHeight - s.bottomMargin;
    // The plot must be at least one pixel wide and tall enough to give every division a pixel.
    if (plotWidth < 1 || lowest - plotTop < divisions)
        return false;
    // The bottom is raised so the height divides evenly: 205 pixels over 10 divisions loses 5,
    // giving bands of 20.
    const int plotBottom = lowest - (lowest - plotTop) % divisions;
    const int plotHeight = plotBottom - plotTop;
    const int band = plotHeight / divisions;
    if (!CreateCanvas(image, s.imageWidth, s.imageHeight))
        return false;
    const int axis = table.GetAxisMaximum();

    QPainter painter(&image.GetBitmap());
    PreparePainter(painter);
    FillVerticalGradient(painter, QRect(0, 0, s.imageWidth, s.imageHeight), s.backgroundTopColor,
                         s.backgroundBottomColor, s.imageHeight);
    painter.fillRect(QRect(plotLeft, plotTop, plotWidth, plotHeight), QColor::fromRgba(s.plotColor));

    const QFont scaleFont = ChartFont(s.scaleFontSize, false);
    for (int i = 0; i <= divisions; ++i)
    {
        const int y = plotBottom - i * band;
        DrawLine(painter, s.axisColor, plotLeft, y, s.leftMargin, y);
        DrawLine(painter, s.axisColor, plotRight + s.scaleColumnWidth, y, plotRight, y);
        DrawLine(painter, s.gridColor, plotRight, y, plotLeft, y);
        if (i == divisions)
            continue;
        // Each line but the top one labels the band above it with the value of the line at that
        // band's top, axis * (i + 1) / divisions, aligned to the band's top so it hangs under that
        // line.
        const QString number = QString::number(static_cast<long long>(axis) * (i + 1) / divisions);
        DrawText(painter, QRectF(s.leftMargin, y - band, s.scaleColumnWidth, band), number, scaleFont,
                 s.textColor, Qt::AlignLeft | Qt::AlignTop);
        DrawText(painter, QRectF(plotRight, y - band, s.scaleColumnWidth, band), number, scaleFont,
                 s.textColor, Qt::AlignRight | Qt::AlignTop);
    }

    const QFont dateFont = ChartFont(s.dateFontSize, s.dateFontBold);
    const int spacing = std::max(1, s.labelSpacing);
    // Wide enough for the dates up to the next label, and never wider than the image.
    const long long labelWidth =
        std::min<long long>(static_cast<long long>(plotWidth) * spacing / rows, s.imageWidth);
    QPolygonF points;
    for (int j = 0; j < rows; ++j)
    {
        const int x =
            rows == 1 ? plotLeft : plotLeft + int(static_cast<long long>(j) * plotWidth / (rows - 1));
        const int rise =
            std::clamp(TruncateToInt(double(plotHeight) * table.GetValue(j, 0) / axis + 0.5), 0, plotHeight);
        points.append(QPointF(x, plotBottom - rise));
        // Every spacing-th row gets a grid line, its date label and a long tick; the others get a
        // short tick.
        if (j % spacing == 0)
        {
            DrawLine(painter, s.gridColor, x, plotTop, x, plotBottom);
            DrawText(painter, QRectF(x + 2, plotBottom + 2, double(labelWidth), 5.0 * s.dateFontSize),
                     table.GetRowLabel(j), dateFont, s.textColor, Qt::AlignLeft | Qt::AlignTop);
            DrawLine(painter, s.axisColor, x, plotBottom, x, plotBottom + s.majorTickLength);
        }
        else
        {
            DrawLine(painter, s.axisColor, x, plotBottom, x, plotBottom + s.minorTickLength);
        }
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    // The filled area closes from the last point down to the bottom right corner and back to the
    // bottom left; half-transparent, it lets the grid show through.
    QPolygonF area = points;
    area.append(QPointF(plotRight, plotBottom));
    area.append(QPointF(plotLeft, plotBottom));
    QColor areaColor = QColor::fromRgba(s.areaColor);
    areaColor.setAlpha(0x80);
    painter.setPen(Qt::NoPen);
    painter.setBrush(areaColor);
    painter.drawPolygon(area, Qt::OddEvenFill);

    const int marker = s.markerSize + s.markerBorder;
    const QPen linePen(QColor::fromRgba(s.lineColor), 2);
    // At each point the segment leaving it is drawn before its marker, so every marker lies over
    // both segments that meet there.
    for (qsizetype i = 0; i < points.size(); ++i)
    {
        const QPointF& point = points[i];
        if (i + 1 < points.size())
        {
            painter.setPen(linePen);
            painter.drawLine(point, points[i + 1]);
        }
        // The marker is a square of markerSize plus markerBorder, filled in the plot colour with a
        // one-pixel inset in the line colour on top.
        const QRect outer(int(point.x()) - marker / 2, int(point.y()) - marker / 2, marker, marker);
        painter.fillRect(outer, QColor::fromRgba(s.plotColor));
        painter.fillRect(QRect(outer.left() + 1, outer.top() + 1, marker - 2, marker - 2),
                         QColor::fromRgba(s.lineColor));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    FrameRect(painter, s.axisColor, QRect(plotLeft, plotTop, plotWidth, plotHeight));
    return true;
}

std::vector<PieLegendLine> PieLegend(const CGraphData& table)
{
    // Percents are indexed by row number, so the list must hold an entry for every row.
    const std::vector<int> percents = table.GetPiePercents();
    std::vector<PieLegendLine> lines;
    for (int row = 0; row < table.GetRowCount(); ++row)
    {
        const double value = table.GetPieValue(row);
        // Only rows with a slice get a line, giving for example "42 (17%)".
        if (value > 0.0)
            lines.push_back(
                {row, table.GetRowLabel(row),
                 QStringLiteral("%1 (%2%)").arg(RoundedValue(float(value))).arg(percents[size_t(row)])});
    }
    return lines;
}

bool DrawPieGraph(gre::CGreImage& image, const CGraphData& table)
{
    // The pie always uses the default style; callers cannot pass their own.
    const CPieChartStyle p;
    const int rows = table.GetRowCount();
    if (rows == 0 || table.GetColumnCount() == 0)
        return false;
    const int width = p.GetImageWidth();
    const int height = p.GetImageHeight();
    if (!CreateCanvas(image, width, height))
        return false;
    const int pieArea = p.GetPieAreaWidth();

    QPainter painter(&image.GetBitmap());
    PreparePainter(painter);
    painter.fillRect(QRect(0, 0, pieArea, height), QColor::fromRgba(ColorRefToArgb(p.pieBackground)));
    FillVerticalGradient(painter, QRect(pieArea, 0, width - pieArea, height),
                         ColorRefToArgb(p.legendTopColor), ColorRefToArgb(p.legendBottomColor), height);

    const QRectF circle(p.margin, p.margin, 2 * p.radius, 2 * p.radius);
    std::vector<QPainterPath> slices;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // All slices are filled first and then outlined in the background colour, so no later fill
    // covers an earlier slice's edge.
    for (const PieSlice& slice : PieSlices(table))
    {
        slices.push_back(SlicePath(circle, slice));
        painter.fillPath(slices.back(), QColor::fromRgba(ColorRefToArgb(table.GetRowColor(slice.row))));
    }
    painter.setPen(QPen(QColor::fromRgba(ColorRefToArgb(p.pieBackground)), 1));
    painter.setBrush(Qt::NoBrush);
    for (const QPainterPath& slice : slices)
        painter.drawPath(slice);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QFont labelFont = ChartFont(p.legendFontSize, true);
    const QFont valueFont = ChartFont(p.legendFontSize, false);
    const QRgb textColor = ColorRefToArgb(p.legendTextColor);
    const int swatchLeft = pieArea + p.legendInset;
    const int textLeft = swatchLeft + p.swatchSize + p.legendInset;
    int swatchTop = p.legendInset;
    // The text starts a sixth of the font size above the swatch: 2 pixels higher at size 12.
    int textTop = p.legendInset - p.legendFontSize / 6;
    for (const PieLegendLine& line : PieLegend(table))
    {
        // Legend lines that would start below the image are dropped.
        if (textTop >= height)
            break;
        painter.fillRect(QRect(swatchLeft, swatchTop, p.swatchSize, p.swatchSize),
                         QColor::fromRgba(ColorRefToArgb(table.GetRowColor(line.row))));
        // The box reaches the image's right edge; the value is drawn in the same box with its top
        // moved down by valueLineOffset.
        const QRectF box(textLeft, textTop, width - textLeft, p.legendRowHeight);
        DrawText(painter, box, line.label, labelFont, textColor, Qt::AlignLeft | Qt::AlignTop);
        DrawText(painter, box.adjusted(0, p.valueLineOffset, 0, 0), line.value, valueFont, textColor,
                 Qt::AlignLeft | Qt::AlignTop);
        swatchTop += p.legendRowHeight;
        textTop += p.legendRowHeight;
    }
    return true;
}
