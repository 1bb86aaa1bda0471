/*
 * Tests the progress dialog against two command-recording windows. SetUp creates the owner and
 * receiver, both shown. Each test then opens the dialog with a receiver (or none), drives it
 * through its setters, the Abort button or keys, and checks the bar, the texts and the commands
 * recorded. Abort commands are posted, so a test must process events before counting them.
 */
#include "controls/DlgProgress.h"
#include "controls/ControlTestSupport.h"
#include "res/dialogs/Progress.h"
#include "support/WindowWait.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace
{
class ProgressDialog : public ::testing::Test
{
protected:
    // Open needs the owner that SetUp created as the dialog's parent. A failed ASSERT here returns
    // only from this helper, not from the calling test.
    void Open(CWnd* receiver)
    {
        dialog = std::make_unique<CDlgProgress>(receiver, &owner);
        dialog->m_caption = QStringLiteral("Updating the mailing list");
        ASSERT_TRUE(dialog->Create(IDD_PROGRESS, &owner));
        dialog->ShowWindow(SW_SHOW);
        // Waiting until the window is exposed means later clicks and key presses go to a window
        // that is on screen.
        ASSERT_TRUE(WaitForExposed(dialog->GetSafeHwnd()));
    }
    QProgressBar* Bar()
    {
        // The item's handle is cast with qobject_cast, so a null result means the control is not a
        // QProgressBar.
        return qobject_cast<QProgressBar*>(dialog->GetDlgItem(IDC_PROGRESS)->GetSafeHwnd());
    }
    QPushButton* Abort() { return qobject_cast<QPushButton*>(dialog->GetDlgItem(IDC_ABORT)->GetSafeHwnd()); }
    std::size_t AbortCommands() const
    {
        // Only pairs of exactly IDC_ABORT and 0 are counted, so a command carrying another lparam
        // is not.
        return std::size_t(std::count(receiver.commands.begin(), receiver.commands.end(),
                                      std::pair<WPARAM, LPARAM>(IDC_ABORT, 0)));
    }

    CCommandRecorder owner;
    CCommandRecorder receiver;
    std::unique_ptr<CDlgProgress> dialog;

    void SetUp() override
    {
        ASSERT_TRUE(owner.CreateShown(400, 300));
        ASSERT_TRUE(receiver.CreateShown(10, 10));
    }
};
} // namespace

TEST_F(ProgressDialog, ShowsCaptionStatusAndPosition)
{
    Open(&receiver);
    EXPECT_EQ(dialog->GetWindowText(), QStringLiteral("Updating the mailing list"));
    dialog->m_status = QStringLiteral("Reading recipients 3 of 40");
    dialog->UpdateData(false);
    EXPECT_EQ(dialog->GetDlgItem(IDC_STATUS)->GetWindowText(), QStringLiteral("Reading recipients 3 of 40"));
    dialog->SetProgressRange(40);
    dialog->SetProgressPos(3);
    EXPECT_EQ(Bar()->maximum(), 40);
    EXPECT_EQ(Bar()->value(), 3);
    // The artifact folder is made first, as saving the screenshot into a missing folder fails.
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    dialog->GetSafeHwnd()->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/progress.png"));
}

TEST_F(ProgressDialog, RangesAbove16BitsAreShownTruly)
{
    Open(&receiver);
    // 70000 does not fit in 16 bits, so the bar must keep the full value. 35000 is half of it, and
    // 65535 then checks the largest 16-bit value.
    dialog->SetProgressRange(70000);
    dialog->SetProgressPos(35000);
    EXPECT_EQ(Bar()->maximum(), 70000);
    EXPECT_EQ(Bar()->value(), 35000) << "half way";
    dialog->SetProgressRange(65535);
    EXPECT_EQ(Bar()->maximum(), 65535);
}

TEST_F(ProgressDialog, EachAbortPostsOneCommandAndTheDialogStays)
{
    Open(&receiver);
    QTest::mouseClick(Abort(), Qt::LeftButton);
    QTest::mouseClick(Abort(), Qt::LeftButton);
    EXPECT_EQ(AbortCommands(), 0u) << "posted, not sent: the operation finds them in the queue";
    // One pass of the event loop delivers both posted commands: one per click.
    QCoreApplication::processEvents();
    EXPECT_EQ(AbortCommands(), 2u);
    EXPECT_TRUE(dialog->IsWindowVisible());
}

TEST_F(ProgressDialog, EnterAbortsEscapeDoesNotHideIt)
{
    Open(&receiver);
    // Return presses the default button, so it aborts. Escape must add no second command and must
    // not hide the dialog.
    QTest::keyClick(dialog->GetSafeHwnd(), Qt::Key_Return);
    QTest::keyClick(dialog->GetSafeHwnd(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(AbortCommands(), 1u) << "Abort is the default button";
    EXPECT_TRUE(dialog->IsWindowVisible());
}

TEST_F(ProgressDialog, AbortWithoutReceiverDoesNothing)
{
    // With a null receiver, a click still leaves the dialog shown and nothing reaches the
    // recorder.
    Open(nullptr);
    QTest::mouseClick(Abort(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.commands.empty());
    EXPECT_TRUE(dialog->IsWindowVisible());
}
