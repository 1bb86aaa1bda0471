/*
 * Tests the idle loop, which calls a handler with a pass count that rises from zero while the
 * handler returns true and starts again at zero only after new input, and its window pass, which
 * sends UM_IDLE to the descendants of shown top-level windows other than dialogs. Each case runs a
 * local event loop through RunLoop, which the handler quits early once it is done. CIdleRecorder
 * keeps the count each window received so the case can compare the passes.
 */
#include "platform/ui/IdleLoop.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Wnd.h"
#include "res/dialogs/ImageImportOptions.h"
#include "support/CaseBound.h"
#include "support/WindowWait.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Runs the event loop until the handler asked for it to end, or a while without that.
void RunLoop(QEventLoop& loop, int ms)
{
    // The timer ends a loop whose handler never asks to stop, so a failing case cannot hang the
    // run.
    QTimer::singleShot(CaseBound::Share(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

class CIdleRecorder : public CWnd
{
public:
    std::vector<LPARAM> counts;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The lParam of UM_IDLE is the pass count. The message still goes on to the base class, so
        // default handling is kept.
        if (message == UM_IDLE)
            counts.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
} // namespace

TEST(IdleLoop, PassesCountUpWhileWantedAndStartAgainAtZeroAfterInput)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 100, 60), nullptr, 0));
    // The window must be shown before the click at (10, 10) further down can reach it.
    ASSERT_TRUE(WaitForExposed(wnd.GetSafeHwnd()));
    QEventLoop loop;
    std::vector<long> counts;
    CIdleLoop idle(
        [&](long count)
        {
            counts.push_back(count);
            if (count == 2)
                loop.quit();
            // Returning false at 2 stops the passes after 0, 1 and 2, and quitting the loop here
            // lets the case check them at once.
            return count < 2;
        });
    RunLoop(loop, 5000);
    EXPECT_EQ(counts, (std::vector<long>{0, 1, 2}));

    // The handler said it wants no more, so a short run with no input must add nothing.
    RunLoop(loop, 100);
    EXPECT_EQ(counts.size(), 3u) << "no pass without new input";

    // The click is new input, so the next passes count from zero again.
    QTest::mouseClick(wnd.GetSafeHwnd(), Qt::LeftButton, {}, QPoint(10, 10));
    RunLoop(loop, 5000);
    EXPECT_EQ(counts, (std::vector<long>{0, 1, 2, 0, 1, 2}));
}

TEST(IdleLoop, TheWindowsPassReachesTheDescendantsOfEveryShownWindowButADialogs)
{
    CIdleRecorder mainWnd;
    ASSERT_TRUE(mainWnd.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 100, 60), nullptr, 0));
    CIdleRecorder child;
    CIdleRecorder grandChild;
    ASSERT_TRUE(child.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &mainWnd, 1));
    ASSERT_TRUE(grandChild.Create(QString(), QString(), WS_CHILD, CRect(0, 0, 5, 5), &child, 2));
    // A window of its own beside the main window, as the help is; a hidden one; a dialog.
    CWnd beside;
    CWnd hidden;
    CIdleRecorder besideChild;
    CIdleRecorder hiddenChild;
    ASSERT_TRUE(beside.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 100, 60), nullptr, 0));
    ASSERT_TRUE(hidden.Create(QString(), QString(), 0, CRect(0, 0, 100, 60), nullptr, 0));
    ASSERT_TRUE(besideChild.Create(QString(), QString(), WS_CHILD, CRect(0, 0, 5, 5), &beside, 3));
    ASSERT_TRUE(hiddenChild.Create(QString(), QString(), WS_CHILD, CRect(0, 0, 5, 5), &hidden, 4));
    CDialog dialog(IDD_IMAGE_IMPORT_OPTIONS);
    CIdleRecorder dialogChild;
    ASSERT_TRUE(dialog.Create(IDD_IMAGE_IMPORT_OPTIONS));
    ASSERT_TRUE(dialogChild.Create(QString(), QString(), WS_CHILD, CRect(0, 0, 5, 5), &dialog, 5));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitForExposed(mainWnd.GetSafeHwnd()));
    ASSERT_TRUE(WaitForExposed(beside.GetSafeHwnd()));
    // The main window is set for the pass and cleared afterwards, so no later case is left holding
    // this local window.
    AfxSetMainWnd(&mainWnd);
    QEventLoop loop;
    CIdleLoop idle(
        [&](long count)
        {
            // The loop goes on exactly while the window pass asks for more; the expected {0, 1}
            // means it answered true at 0 and false at 1.
            const bool more = CIdleLoop::SendIdleToWindows(count);
            if (!more)
                loop.quit();
            return more;
        });
    RunLoop(loop, 5000);
    AfxSetMainWnd(nullptr);
    // The top-level windows get nothing themselves; only their descendants do.
    EXPECT_TRUE(mainWnd.counts.empty());
    EXPECT_EQ(child.counts, (std::vector<LPARAM>{0, 1}));
    EXPECT_EQ(grandChild.counts, (std::vector<LPARAM>{0, 1})) << "hidden windows get it too";
    EXPECT_EQ(besideChild.counts, (std::vector<LPARAM>{0, 1})) << "the window beside the main window";
    EXPECT_TRUE(hiddenChild.counts.empty()) << "a hidden window of its own has nothing to show";
    EXPECT_TRUE(dialogChild.counts.empty()) << "a dialog keeps its controls' state itself";
}
