/*
 * Tests the insert-table dialog. Run hands over the steps, then always presses the button
 * captioned OK, so each test examines the dialog's members and GetWidth after a confirmed run. The
 * tests cover the opening defaults, size edits enabled by their mode, a percent width unit,
 * numbers typed beyond their range, and going back to the default width.
 */
#include "dialogs/DlgHtmlTableInsert.h"
#include "DialogTestSupport.h"
#include "res/dialogs/HtmlTableInsert.h"

#include <QComboBox>

using namespace DialogTest;

namespace
{
class TableInsert : public ::testing::Test
{
protected:
    QWidget* Item(int id) { return Widget(dialog.GetDlgItem(id)); }
    void Click(int id) { QTest::mouseClick(Item(id), Qt::LeftButton); }
    // The steps run first, then OK is pressed, while DoModal is still running.
    INT_PTR Run(std::function<void()> steps)
    {
        WhenModal(
            [this, steps = std::move(steps)]
            {
                steps();
                // Found by caption, not id.
                ClickButton(dialog.GetSafeHwnd(), QStringLiteral("OK"));
            });
        return dialog.DoModal();
    }

    CDlgHtmlTableInsert dialog;
};
} // namespace

TEST_F(TableInsert, ConfirmedAtOnceGivesOneEmptyCell)
{
    ASSERT_EQ(Run([] {}), IDOK);
    EXPECT_EQ(dialog.m_columns, 1);
    EXPECT_EQ(dialog.m_rows, 1);
    EXPECT_EQ(dialog.m_border, 0);
    EXPECT_EQ(dialog.m_cellPadding, 0);
    EXPECT_EQ(dialog.m_cellSpacing, 0);
    // With no width specified, GetWidth reports zero in pixels.
    EXPECT_EQ(dialog.GetWidth().GetFloat(), 0.0f);
    EXPECT_EQ(dialog.GetWidth().GetUnit(), ndb::NdbUnitPx);
    EXPECT_EQ(dialog.m_height, 0);
}

// The size edits follow their mode; a width in percent comes back with its unit, and numbers
// typed beyond the ranges are taken at the range's end.
TEST_F(TableInsert, SizeFollowsItsModeAndRangesHold)
{
    ASSERT_EQ(Run(
                  [this]
                  {
                      EXPECT_FALSE(Item(IDC_WIDTH)->isEnabled());
                      EXPECT_FALSE(Item(IDC_WIDTH_UNIT)->isEnabled());
                      EXPECT_FALSE(Item(IDC_HEIGHT)->isEnabled());
                      Click(IDC_SPECIFY_WIDTH);
                      EXPECT_TRUE(Item(IDC_WIDTH)->isEnabled());
                      EXPECT_TRUE(Item(IDC_WIDTH_UNIT)->isEnabled());
                      EXPECT_FALSE(Item(IDC_HEIGHT)->isEnabled());
                      TypeOver(Item(IDC_WIDTH), QStringLiteral("50"));
                      auto* unit = qobject_cast<QComboBox*>(Item(IDC_WIDTH_UNIT));
                      ASSERT_EQ(unit->currentText(), "pixels");
                      // Focus is given first so that Down reaches the combo box, moving from
                      // "pixels" to "%".
                      unit->setFocus();
                      QTest::keyClick(unit, Qt::Key_Down);
                      EXPECT_EQ(unit->currentText(), "%");
                      Click(IDC_SPECIFY_HEIGHT);
                      TypeOver(Item(IDC_HEIGHT), QStringLiteral("40"));
                      TypeOver(Item(IDC_COLUMNS), QStringLiteral("999"));
                      TypeOver(Item(IDC_ROWS), QStringLiteral("3"));
                      TypeOver(Item(IDC_BORDER), QStringLiteral("2"));
                      SaveArtifact(dialog, QStringLiteral("dialog-186-insert-table.png"));
                  }),
              IDOK);
    // 1 is the mode entered by Specify width.
    EXPECT_EQ(dialog.m_widthMode, 1);
    EXPECT_EQ(dialog.m_width, 50);
    EXPECT_EQ(dialog.GetWidth().GetFloat(), 50.0f);
    EXPECT_EQ(dialog.GetWidth().GetUnit(), ndb::NdbUnitPercent);
    EXPECT_EQ(dialog.m_height, 40);
    // The number field puts back the last number that fitted when a typed one leaves its range:
    // "999" stops at "99".
    EXPECT_EQ(dialog.m_columns, 99);
    EXPECT_EQ(dialog.m_rows, 3);
    EXPECT_EQ(dialog.m_border, 2);
}

// Typing a width and then returning to the default disables the edit, and GetWidth reports no
// width even though 300 was typed.
TEST_F(TableInsert, DefaultWidthAfterTypingGivesNone)
{
    ASSERT_EQ(Run(
                  [this]
                  {
                      Click(IDC_SPECIFY_WIDTH);
                      TypeOver(Item(IDC_WIDTH), QStringLiteral("300"));
                      Click(IDC_DEFAULT_WIDTH);
                      EXPECT_FALSE(Item(IDC_WIDTH)->isEnabled());
                  }),
              IDOK);
    EXPECT_EQ(dialog.GetWidth().GetFloat(), 0.0f);
}
