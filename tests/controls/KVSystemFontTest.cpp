/*
 * Tests the system font wrapper and the list of installed font families. CKVSystemFont is checked
 * against the desktop menu font for its defaults and against its height and weight arguments. It
 * is also checked for centred drawing into an image through a device context. The family list is
 * tested through OrderFontFamilies on a hand-made input and through GetInstalledFontFamilies on
 * the fonts Qt finds, including how foundry suffixes and fontconfig aliases are offered.
 */
#include "controls/KVSystemFont.h"
#include "controls/InstalledFonts.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/SystemParameters.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace
{
class ImageDC : public CDC
{
public:
    // Starts painting into the given image with a default QFont selected, so a test can check that
    // drawing puts that font back.
    explicit ImageDC(QImage* image) { Begin(image, image->size(), QFont()); }
};
} // namespace

TEST(KVSystemFont, DefaultIsTheDesktopMenuFont)
{
    NONCLIENTMETRICS metrics;
    // The expected font is built from the menu font in the non-client metrics.
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    CFont menu;
    menu.CreateFontIndirect(&metrics.lfMenuFont);
    CKVSystemFont font(0, 0);
    EXPECT_EQ(font.GetFont()->ToQFont(), menu.ToQFont());
    EXPECT_GT(font.GetAscent(), 0);
    EXPECT_GT(font.GetDescent(), 0);
}

TEST(KVSystemFont, HeightAndWeightFollowTheArguments)
{
    // A negative height is a pixel size: -11 gives 11 pixels.
    EXPECT_EQ(CKVSystemFont(-11, 0).GetFont()->ToQFont().pixelSize(), 11);
    EXPECT_EQ(CKVSystemFont(0, 1).GetFont()->ToQFont().weight(), QFont::Bold);
    // Only weight 1 asks for bold; 2 does not.
    EXPECT_NE(CKVSystemFont(0, 2).GetFont()->ToQFont().weight(), QFont::Bold) << "only 1 asks for bold";
    CKVSystemFont cell(13, 0);
    // A positive height is the cell height, so ascent plus descent comes within one of 13.
    EXPECT_NEAR(cell.GetAscent() + cell.GetDescent(), 13, 1) << "a positive height is the cell height";
}

TEST(KVSystemFont, DrawTextCenteredDrawsInsideTheRectangleAndEmptyTextDrawsNothing)
{
    CKVSystemFont font(-12, 0);
    QImage image(200, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QImage blank = image;
    {
        ImageDC dc(&image);
        // Empty text must leave the image unchanged and the current font as it was.
        font.DrawTextCentered(&dc, CRect(0, 0, 200, 40), QString(), DT_SINGLELINE);
        EXPECT_EQ(dc.CurrentFont(), QFont());
    }
    EXPECT_EQ(image, blank);
    {
        ImageDC dc(&image);
        dc.SetTextColor(RGB(0, 0, 0));
        font.DrawTextCentered(&dc, CRect(0, 0, 200, 40), QStringLiteral("Hxg"), DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(dc.CurrentFont(), QFont()) << "the previous font is selected back";
    }
    int top = 40;
    int bottom = -1;
    // Finds the first and last rows holding a dark pixel (red below 128 on white). "Hxg" spans
    // from cap height down through a descender.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (qRed(image.pixel(x, y)) < 128)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top);
    // For a 40-row rectangle the centre is 20; the ink's midpoint must lie within 4 rows.
    EXPECT_NEAR((top + bottom) / 2.0, 20.0, 4.0) << "the line sits in the middle of the rectangle";
}

TEST(InstalledFonts, OrderedByNameEachNameOnceUpperCaseFirst)
{
    // Two names differ only in case, and "Alpha" appears twice with different metrics.
    const std::vector<FontFamilyEntry> read = {
        {QStringLiteral("beta"), 1, 1},
        {QStringLiteral("Alpha"), 2, 2},
        {QStringLiteral("alpha"), 3, 3},
        {QStringLiteral("Alpha"), 4, 5},
    };
    const std::vector<FontFamilyEntry> ordered = OrderFontFamilies(read);
    // Four entries collapse to three: the second "Alpha" merges into the first, while "alpha"
    // stays separate because the comparison is case-sensitive. "A" sorts before "a".
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].name, QStringLiteral("Alpha"));
    EXPECT_EQ(ordered[0].cellAscent, 4) << "a repeated name keeps the metrics read last";
    EXPECT_EQ(ordered[0].cellDescent, 5);
    EXPECT_EQ(ordered[1].name, QStringLiteral("alpha"));
    EXPECT_EQ(ordered[2].name, QStringLiteral("beta"));
}

TEST(InstalledFonts, ListsTheInstalledFamiliesWithTheirCellMetrics)
{
    // Starts with a stale entry to check that the call replaces the list rather than appending to
    // it.
    std::vector<FontFamilyEntry> list = {{QStringLiteral("stale"), 0, 0}};
    ASSERT_TRUE(GetInstalledFontFamilies(list));
    const auto it =
        std::find_if(list.begin(), list.end(),
                     [](const FontFamilyEntry& e) { return e.name == QStringLiteral("Liberation Sans"); });
    ASSERT_NE(it, list.end());
    // Liberation Sans must be installed on the test machine.
    EXPECT_GT(it->cellAscent, 1000) << "design units, not pixels";
    EXPECT_GT(it->cellDescent, 100);
    // Sorted by QString's operator<, the same order OrderFontFamilies gives.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const FontFamilyEntry& a, const FontFamilyEntry& b)
                               { return a.name < b.name; }));
    EXPECT_EQ(
        std::count_if(list.begin(), list.end(), [](const FontFamilyEntry& e) { return e.name == "stale"; }),
        0);
}

// Qt tells apart the foundries of a family made by several ("C059 [UKWN]", "C059 [urw]"); the
// lists offer the family's own name, once, which a page and a reader's system know it by.
TEST(InstalledFonts, OffersEachFamilyByItsOwnNameOnce)
{
    std::vector<FontFamilyEntry> list;
    ASSERT_TRUE(GetInstalledFontFamilies(list));
    std::set<QString> offered;
    for (const FontFamilyEntry& entry : list)
    {
        EXPECT_FALSE(entry.name.contains(QRegularExpression(QStringLiteral("\\[.*\\]"))))
            << entry.name.toStdString();
        EXPECT_TRUE(offered.insert(entry.name).second) << entry.name.toStdString();
    }
    // Fontconfig's aliases, which Qt lists too, are offered as the generic families of CSS.
    const std::map<QString, QString> generic = {{QStringLiteral("Sans Serif"), QStringLiteral("sans-serif")},
                                                {QStringLiteral("Serif"), QStringLiteral("serif")},
                                                {QStringLiteral("Monospace"), QStringLiteral("monospace")}};
    for (const QString& known : QFontDatabase::families())
    {
        // Strips any foundry suffix, such as " [urw]", from Qt's name.
        QString family = known.section(QStringLiteral(" ["), 0, 0);
        if (const auto alias = generic.find(family); alias != generic.end())
        {
            // An alias must not be offered under its own name, only under its CSS generic name.
            EXPECT_EQ(offered.count(family), 0u) << known.toStdString();
            family = alias->second;
        }
        EXPECT_EQ(offered.count(family), 1u) << known.toStdString();
    }
}
