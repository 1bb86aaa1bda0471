// Paints the charts of a report page from the addresses the page writes and keeps them as PNG
// files in the artefact folder, for a person to look at.
#include "ChartTestSupport.h"

#include "base/TextHelpers.h"
#include "charts/ChartQuery.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace
{
struct Row
{
    QString label;
    int color;
    int value;
};

QString Address(int type, const QString& options, const std::vector<Row>& rows)
{
    QString query = QStringLiteral("type=%1&cols=1&rows=%2").arg(type).arg(rows.size()) + options;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const QString index = QString::number(r);
        query += QLatin1String("&i_") + index + QLatin1Char('=') + UrlEncodeUtf8(rows[r].label) +
                 QLatin1String("&y_") + index + QLatin1Char('=') + QString::number(rows[r].color) +
                 QLatin1String("&d_0_") + index + QLatin1Char('=') + QString::number(rows[r].value);
    }
    return query;
}

// The colour of a row as the chart draws it (the address gives it red first, in the low byte).
QRgb Colour(const Row& row)
{
    return qRgb(row.color & 0xFF, (row.color >> 8) & 0xFF, (row.color >> 16) & 0xFF);
}

// The pixels of the area near the colour.
int PixelsOf(const QImage& picture, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
    {
        for (int x = area.left(); x <= area.right(); ++x)
            count += ChartTest::Near(picture.pixel(x, y), colour, 40) ? 1 : 0;
    }
    return count;
}

QImage SaveChart(const QString& name, const QString& query, const QSize& size)
{
    CChartQuery chart;
    QByteArray png;
    QImage decoded;
    EXPECT_EQ(chart.Answer(ChartTest::Parameters(query), png), CChartQuery::Chart) << qPrintable(name);
    EXPECT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.size(), size) << qPrintable(name);
    decoded = decoded.convertToFormat(QImage::Format_ARGB32);

    const QDir folder(QStringLiteral(KV_ARTIFACT_DIR "/reports"));
    EXPECT_TRUE(folder.mkpath(QStringLiteral(".")));
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(file.write(png), png.size());
    return decoded;
}

// Each bar, one below the other in bands of the height, is as long as its value for the one scale
// of the axis: the longest run of its front's colour along the middle of its band (its darker end face
// and its number after it are no part of the run).
void ExpectBarsAsLongAsTheirValues(const QImage& chart, const std::vector<Row>& rows, int firstBandTop,
                                   int band)
{
    const auto length = [&](std::size_t r)
    {
        const int middle = firstBandTop + int(r) * band + band / 2;
        int longest = 0;
        int run = 0;
        for (int x = 0; x < chart.width(); ++x)
        {
            run = ChartTest::Near(chart.pixel(x, middle), Colour(rows[r]), 20) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    const double scale = double(length(0)) / rows[0].value;
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_NEAR(length(r), rows[r].value * scale, 3) << rows[r].label.toStdString();
}
} // namespace

TEST(ChartArtifacts, WritesTheReportPagesChartsAsPng)
{
    const std::vector<Row> delivery = {{QStringLiteral("Delivered"), 1093244, 182},
                                       {QStringLiteral("Pending"), 57567, 23},
                                       {QStringLiteral("Failed"), 3952078, 41}};
    const QImage pie =
        SaveChart(QStringLiteral("delivery_pie.png"), Address(2, {}, delivery), QSize(308, 191));
    // Each slice takes the share of its value of the pie, left of the legend.
    const QRect pieArea(0, 0, 180, pie.height());
    int piePixels = 0;
    for (const Row& row : delivery)
        piePixels += PixelsOf(pie, pieArea, Colour(row));
    for (const Row& row : delivery)
        EXPECT_NEAR(double(PixelsOf(pie, pieArea, Colour(row))) / piePixels, row.value / 246.0, 0.02)
            << row.label.toStdString();

    const std::vector<Row> overview = {{QStringLiteral("Delivered"), 1093244, 182},
                                       {QStringLiteral("Opened"), 12949068, 97},
                                       {QStringLiteral("Unique Clicks"), 9013641, 45},
                                       {QStringLiteral("Clicks"), 10315316, 71},
                                       {QStringLiteral("Forwards"), 10437063, 6}};
    ExpectBarsAsLongAsTheirValues(SaveChart(QStringLiteral("overview_bar.png"),
                                            Address(0, QStringLiteral("&widthbar=520"), overview),
                                            QSize(700, 310)),
                                  overview, 20, 50);

    std::vector<Row> days;
    const int opens[] = {0, 14, 31, 22, 9, 5, 3, 12, 18, 7, 4, 2, 1, 0,
                         6, 9,  11, 4,  2, 1, 0, 0,  3,  5, 2, 1, 0, 1};
    for (int day = 0; day < 28; ++day)
        days.push_back(
            {QDate(2026, 11, 13).addDays(day).toString(QStringLiteral("MM/dd/yyyy")), 12949068, opens[day]});
    SaveChart(QStringLiteral("read_statistics_line.png"), Address(1, {}, days), QSize(700, 300));

    const std::vector<Row> links = {
        {QStringLiteral("http://www.example.com/offers/winter-sale-2026/index.html?src=newsletter"), 10315316,
         38},
        {QStringLiteral("http://www.example.com/"), 10315316, 12},
        {QStringLiteral("Unsubscribe page"), 10315316, 0}};
    ExpectBarsAsLongAsTheirValues(SaveChart(QStringLiteral("link_report_bar.png"),
                                            Address(0, QStringLiteral("&widthbar=350"), links),
                                            QSize(700, 210)),
                                  links, 20, 50);
}
