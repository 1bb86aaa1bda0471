/*
 * Draws a spin control at four heights inside a plain parent window and saves each grab as a PNG
 * in the artifact directory. It then compares the counts that SpinArrowPixels returns for the
 * upper and lower halves of the picture.
 */
#include "platform/ui/SpinButtonCtrl.h"
#include "SpinArrows.h"
#include "support/WindowWait.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

// Both arrows are drawn, the same size, each on the light face of its half, at every size the
// control takes on a screen.
TEST(SpinButtonCtrl, BothArrowsAreDrawnOnTheirFaces)
{
    for (const int height : {16, 22, 30, 44})
    {
        CWnd parent;
        ASSERT_TRUE(parent.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
        CSpinButtonCtrl spin;
        ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 26, 10 + height), &parent, 1));
        ASSERT_TRUE(WaitForExposed(parent.GetSafeHwnd()));
        const QImage picture = spin.GetSafeHwnd()->grab().toImage();
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        picture.save(QStringLiteral(KV_ARTIFACT_DIR "/spin-%1.png").arg(height));
        // The lower half takes the odd row when the height is odd; a 23-row grab gives rows 0–10
        // to the upper arrow and rows 11–22 to the lower.
        const QRect upper(0, 0, picture.width(), picture.height() / 2);
        const QRect lower(0, picture.height() / 2, picture.width(), picture.height() - picture.height() / 2);
        const int up = SpinArrowPixels(picture, upper);
        const int down = SpinArrowPixels(picture, lower);
        EXPECT_GT(up, 0) << height;
        // The allowed gap grows with the arrow: up = 20 gives a tolerance of 6, so down must lie
        // in 14..26.
        EXPECT_NEAR(down, up, up / 4 + 1)
            << height << ": the lower arrow as big as the upper one, nothing else dark";
        EXPECT_EQ(picture.pixelColor(2, picture.height() - 3), QColor(0xEE, 0xF1, 0xF5)) << height;
    }
}
