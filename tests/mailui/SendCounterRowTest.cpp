/*
 * Lays out the send status panel's five counters for count sets from all zeros up to a million,
 * and checks that every label and number rectangle lies inside the panel's background picture and
 * meets no other rectangle. It then saves each drawn row as a picture among the test artifacts,
 * for a person to look at. The panel's size comes from the dialog's background resource. The
 * placement comes from a CSendCounterRow built with the dialog's own font and row position, so the
 * bounds checked here are the ones the dialog draws with.
 */
#include "mailui/SendCounterRow.h"
#include "controls/KVImage.h"
#include "mailui/DlgSendStatus.h"
#include "platform/core/AppStrings.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// The counters of the status panel with counts of every width up to a list of a million: no text
// runs into another, and the row stays on the panel. Each row is kept as a picture of the panel.
TEST(SendCounterRow, CountsOfAnyWidthStayApartOnThePanel)
{
    CKVImage background;
    // The background is asserted to load, because an empty image would make every containment
    // check below fail for the wrong reason.
    ASSERT_TRUE(background.LoadFromResource(CDlgSendStatus::BackgroundImageId));
    const QImage panel = background.GetBitmap()->Image();
    const CSendCounterRow row(CDlgSendStatus::PanelFont(), CDlgSendStatus::CounterRowAt);
    // Each case names its picture file. The widths run from one digit to seven, and the million
    // case puts a seven-digit count beside one-digit ones, which is where neighbouring texts are
    // most likely to meet.
    const std::pair<const char*, std::array<int, 5>> cases[] = {
        {"none", {0, 0, 0, 0, 0}},
        {"five-digits", {10003, 10003, 0, 0, 0}},
        {"all-five-digits", {99999, 88888, 77777, 66666, 55555}},
        {"million", {1000000, 999998, 1, 0, 1}},
    };
    for (const auto& [name, values] : cases)
    {
        SCOPED_TRACE(name);
        // The labels are the program's own strings, so the check measures the texts the panel
        // really shows; the label order matches the order of the values.
        const std::vector<CSendCounterRow::Counter> counters = {{LoadAppString(12108), values[0]},
                                                                {LoadAppString(12109), values[1]},
                                                                {LoadAppString(12110), values[2]},
                                                                {LoadAppString(12112), values[3]},
                                                                {LoadAppString(12150), values[4]}};
        const std::vector<CSendCounterRow::Placed> placed = row.Place(counters);
        std::vector<QRect> texts;
        for (const CSendCounterRow::Placed& counter : placed)
            texts.insert(texts.end(), {counter.label, counter.number});
        // Each pair is compared only once, since j starts past i: five counters give ten
        // rectangles and so 45 intersection checks, and a failure names both indices.
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            EXPECT_TRUE(panel.rect().contains(texts[i])) << "text " << i << " leaves the panel";
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].intersects(texts[j])) << "texts " << i << " and " << j << " meet";
        }
        // The row is drawn on an ARGB32 copy, so the panel image used for the bounds stays
        // untouched; the case name goes into the file name.
        QImage picture = panel.convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        row.Draw(painter, counters);
        painter.end();
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        picture.save(QStringLiteral(KV_ARTIFACT_DIR "/send-counters-%1.png").arg(QLatin1String(name)));
    }
}
