/*
 * Shared helpers for the colour controls: converting RGBA to COLORREF and to upper-case hex text,
 * and drawing the quartered no-colour checker.
 */
#include "dialogs/ColorPainting.h"

#include "ndb/NdbRgba.h"

namespace
{
constexpr COLORREF CheckerGrey = 0xD2D2D2;
} // namespace

COLORREF ColorRefOf(const ndb::CNdbRgba& rgba)
{
    // Alpha is dropped.
    return RGB(rgba.red, rgba.green, rgba.blue);
}

QString RgbHexText(const ndb::CNdbRgba& rgba)
{
    // Each channel is padded to two digits, so red 10, green 255, blue 0 gives "0AFF00".
    return QStringLiteral("%1%2%3")
        .arg(rgba.red, 2, 16, QLatin1Char('0'))
        .arg(rgba.green, 2, 16, QLatin1Char('0'))
        .arg(rgba.blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}

void DrawNoColorChecker(CDC& dc, const CRect& rect)
{
    // Integer halves: for a width of 7, w is 3 and x is left + 3, so the right quadrants cover
    // columns 3 to 5 and column 6 is not filled.
    const int w = rect.Width() / 2;
    const int h = rect.Height() / 2;
    const int x = rect.left + rect.Width() / 2;
    const int y = rect.top + rect.Height() / 2;
    dc.FillSolidRect(CRect(rect.left, rect.top, rect.left + w, rect.top + h), WhiteColor);
    dc.FillSolidRect(CRect(x, rect.top, x + w, rect.top + h), CheckerGrey);
    dc.FillSolidRect(CRect(rect.left, y, rect.left + w, y + h), CheckerGrey);
    dc.FillSolidRect(CRect(x, y, x + w, y + h), WhiteColor);
}
