#include "controls/DlgBackgroundWait.h"
#include "res/dialogs/Progress.h"
#include "support/CaseBound.h"

#include <QDir>
#include <QImage>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>
#include <utility>

namespace
{
QProgressBar* BarOf(CDlgBackgroundWait& wait)
{
    return wait.GetSafeHwnd()->findChild<QProgressBar*>();
}

QImage PictureOf(QWidget* widget)
{
    return widget->grab().toImage();
}
} // namespace

// A wait whose work has no known size shows a bar that moves, not an empty field that reads as
// work not yet begun; once the work names its size, the bar shows how far it came.
TEST(BackgroundWait, TheBarRunsUntilTheWorkNamesItsSizeAndThenShowsHowFarItCame)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    // The work goes on when the case says so. It holds futures, not the case's locals, as it may
    // outlive an aborted wait; a promise the case leaves unkept lets it go as the case ends.
    std::promise<void> sized;
    std::promise<void> release;
    bool sizeAsked = false;
    bool released = false;
    const auto letTheWorkEnd = [&]
    {
        if (!std::exchange(sizeAsked, true))
            sized.set_value();
        if (!std::exchange(released, true))
            release.set_value();
    };
    QImage first;
    QImage moved;
    int sizedMaximum = -1;
    int sizedValue = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         CDlgBackgroundWait* wait = CDlgBackgroundWait::Current();
                         if (!wait || !wait->GetSafeHwnd()->isVisible())
                             return;
                         if (CaseBound::RemainingMs() < 2000)
                         {
                             letTheWorkEnd();
                             QTest::mouseClick(wait->GetDlgItem(IDC_ABORT)->GetSafeHwnd(), Qt::LeftButton);
                             return;
                         }
                         QProgressBar* bar = BarOf(*wait);
                         if (first.isNull())
                         {
                             first = PictureOf(bar);
                             return;
                         }
                         if (moved.isNull())
                         {
                             if (PictureOf(bar) == first)
                                 return;
                             moved = PictureOf(bar);
                             QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
                             PictureOf(wait->GetSafeHwnd())
                                 .save(QStringLiteral(KV_ARTIFACT_DIR "/background-wait-running.png"));
                             sizeAsked = true;
                             sized.set_value();
                             return;
                         }
                         if (bar->maximum() == 10 && bar->value() == 4)
                         {
                             sizedMaximum = bar->maximum();
                             sizedValue = bar->value();
                             letTheWorkEnd();
                         }
                     });
    watch.start(20);
    CDlgBackgroundWait wait(&parent, CDlgBackgroundWait::PleaseWaitCaption(), QStringLiteral("Working..."));
    const std::optional<bool> result = wait.Run<bool>(
        [toSize = sized.get_future().share(),
         toEnd = release.get_future().share()](BackgroundProgress& progress)
        {
            toSize.wait();
            progress.SetRange(10);
            progress.SetPosition(4);
            toEnd.wait();
            return true;
        });
    watch.stop();
    ASSERT_TRUE(result.has_value()) << "the wait ended as aborted";
    EXPECT_FALSE(first.isNull()) << "the wait window never showed";
    EXPECT_FALSE(moved.isNull()) << "the bar of a work of no known size never moved";
    EXPECT_EQ(sizedMaximum, 10);
    EXPECT_EQ(sizedValue, 4);
}
