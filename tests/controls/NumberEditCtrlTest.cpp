/*
 * Checks the number field that filters typed and pasted text to a number within a range, restores
 * the previous text and selection when a change is refused, and drives a spin control at its right
 * edge. SetUp loads a one-control dialog template from a scoped resource module. CNumberDialog
 * binds the edit to m_number through DDX_Control and sets the range and value in OnInitDialog.
 * Every test therefore calls Open first, and a second Open replaces the dialog with a new one.
 */
#include "controls/NumberEditCtrl.h"
#include "ControlTestSupport.h"
#include "platform/ui/Dialog.h"
#include "support/WindowWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace
{
constexpr UINT DialogId = 950;
constexpr int EditId = 1000;

// The template's only edit carries id 1000, matching EditId, so DDX_Control can find it.
const char* const DialogJson = R"({
  "caption": "Size", "size": [120, 40], "style": ["popup", "caption"], "font": ["MS Shell Dlg", 8],
  "controls": [{"id": 1000, "class": "edit", "rect": [7, 7, 60, 14], "style": ["tabstop"]}]
})";

class CNumberDialog : public CDialog
{
public:
    CNumberDialog(int minimum, int maximum, int value)
        : CDialog(DialogId), m_minimum(minimum), m_maximum(maximum), m_value(value)
    {
    }
    CNumberEditCtrl m_number;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, EditId, m_number); }
    // The range is set before the value, so SetValue clamps against it: Open(0, 100, 500) shows
    // 100.
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_number.SetupSpin(m_minimum, m_maximum);
        m_number.SetValue(m_value);
        return true;
    }

private:
    int m_minimum;
    int m_maximum;
    int m_value;
};

class NumberEdit : public ::testing::Test
{
protected:
    void Open(int minimum, int maximum, int value)
    {
        dialog = std::make_unique<CNumberDialog>(minimum, maximum, value);
        ASSERT_TRUE(dialog->Create(DialogId));
        dialog->ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitForExposed(dialog->GetSafeHwnd()));
    }
    QLineEdit* Edit() { return qobject_cast<QLineEdit*>(dialog->m_number.GetSafeHwnd()); }
    CWnd* Spin() { return dialog->GetDlgItem(int(CNumberEditCtrl::SpinId)); }
    // Lets the events queued by the keys be handled before the test reads the text.
    void Type(const QString& keys)
    {
        QTest::keyClicks(Edit(), keys);
        QCoreApplication::processEvents();
    }
    void Paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    void Select(int start, int length) { Edit()->setSelection(start, length); }

    ScopedResourceModule resources;
    std::unique_ptr<CNumberDialog> dialog;

    void SetUp() override
    {
        resources.AddFile(QStringLiteral("dialogs/950.json"), DialogJson);
        ASSERT_TRUE(resources.Load());
    }
};
} // namespace

TEST_F(NumberEdit, TypedCharactersOutsideTheNumberAreDropped)
{
    Open(0, 255, 12);
    // With the caret after "12", a and x are dropped, the minus is dropped too, and 3 stays.
    Edit()->end(false);
    Type(QStringLiteral("a-x3"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("123"));
    // In hexadecimal mode a and F are taken but g is not. GetValue still reads the leading decimal
    // digits.
    dialog->m_number.m_hexadecimal = true;
    Type(QStringLiteral("aFg"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("123aF"));
    EXPECT_EQ(dialog->m_number.GetValue(), 123) << "the value is read as decimal in any mode";
}

TEST_F(NumberEdit, MinusIsTakenOnlyAtTheStartOfASignedRange)
{
    // With the caret after the 5 the minus is refused. At position 0 of a signed range it is
    // taken, giving -5. In a range starting at 0 it is refused even at the start.
    Open(-10, 10, 5);
    Edit()->setCursorPosition(1);
    Type(QStringLiteral("-"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("5"));
    Edit()->setCursorPosition(0);
    Type(QStringLiteral("-"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("-5"));
    EXPECT_EQ(dialog->m_number.GetValue(), -5);

    Open(0, 10, 5);
    Edit()->setCursorPosition(0);
    Type(QStringLiteral("-"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("5"));
}

TEST_F(NumberEdit, RefusedPasteBringsBackTheTextAndSelection)
{
    // Replacing the 4 of "45" with "12x" would give "12x5". The x makes the change refused, so
    // "45" comes back.
    Open(0, 1000, 45);
    Select(0, 1);
    Paste(QStringLiteral("12x"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("45"));

    Edit()->end(false);
    // A plain digit at the end gives "456", within 0 to 1000. Replacing all of it with "+7" is
    // taken, and GetValue reads the plus sign as a positive 7.
    Paste(QStringLiteral("6"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("456")) << "Ctrl+V itself is never refused";
    Select(0, 3);
    Paste(QStringLiteral("+7"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("+7")) << "a pasted plus sign stays";
    EXPECT_EQ(dialog->m_number.GetValue(), 7);
}

TEST_F(NumberEdit, RestoredTextKeepsTheSelectionOfTheRefusedChange)
{
    // "23" is selected and replaced by "x". The text comes back as "12345", but the caret stays at
    // 2, just after the one pasted character.
    Open(0, 100000, 12345);
    Select(1, 2);
    Paste(QStringLiteral("x"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("12345"));
    int start = -1;
    int end = -1;
    dialog->m_number.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2) << "the caret stays where the refused paste left it";
}

TEST_F(NumberEdit, EmptyFieldBecomesASelectedZero)
{
    Open(0, 100, 42);
    // Deleting everything leaves an empty field, which becomes a selected 0, so the next digit
    // replaces it instead of giving "07".
    Edit()->selectAll();
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(Edit()->text(), QStringLiteral("0"));
    EXPECT_EQ(Edit()->selectedText(), QStringLiteral("0"));
    Type(QStringLiteral("7"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("7")) << "the next digit replaces the zero";
}

TEST_F(NumberEdit, BackspaceIsNeverRefused)
{
    Open(0, 100, 42);
    Edit()->end(false);
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), QStringLiteral("4"));
}

TEST_F(NumberEdit, SetValueClampsToTheRange)
{
    // 500 is above the maximum of 100 and shows as 100; -3 is below 0 and shows as 0.
    Open(0, 100, 500);
    EXPECT_EQ(Edit()->text(), QStringLiteral("100"));
    dialog->m_number.SetValue(-3);
    EXPECT_EQ(Edit()->text(), QStringLiteral("0"));
}

TEST_F(NumberEdit, GetValueReadsTheLeadingNumber)
{
    Open(-100, 100, 0);
    // Only the leading number counts: "1-2" reads 1 and a lone minus reads 0. Numbers beyond int
    // saturate at 2147483647 and its negative counterpart minus one. GetValue does not clamp these
    // to the range of -100 to 100.
    const std::pair<QString, int> cases[] = {
        {"17", 17},
        {"-8", -8},
        {"+9", 9},
        {"1-2", 1},
        {"-", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases)
    {
        dialog->m_number.SetWindowText(text);
        EXPECT_EQ(dialog->m_number.GetValue(), value) << text.toStdString();
    }
}

TEST_F(NumberEdit, SpinSitsAtTheRightEdgeAndFollowsTheField)
{
    // The spin starts one pixel right of the edit and is as high as it. It is disabled, enabled,
    // hidden and shown along with the edit.
    Open(0, 100, 5);
    ASSERT_NE(Spin(), nullptr);
    QWidget* spin = Spin()->GetSafeHwnd();
    EXPECT_EQ(spin->geometry().left(), Edit()->geometry().right() + 1);
    EXPECT_EQ(spin->height(), Edit()->height());
    dialog->m_number.EnableWindow(false);
    EXPECT_FALSE(spin->isEnabled());
    dialog->m_number.EnableWindow(true);
    EXPECT_TRUE(spin->isEnabled());
    dialog->m_number.ShowWindow(SW_HIDE);
    EXPECT_FALSE(spin->isVisible());
    dialog->m_number.ShowWindow(SW_SHOW);
    EXPECT_TRUE(spin->isVisible());
}

TEST_F(NumberEdit, SpinAndArrowKeysStepWithinTheRange)
{
    // A press near the top of the spin steps up and one near the bottom steps down. From 9 the
    // first up gives 10, and the second stays at the maximum. The Down and Up keys in the edit
    // step the same way.
    Open(0, 10, 9);
    QWidget* spin = Spin()->GetSafeHwnd();
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
    EXPECT_EQ(Edit()->text(), QStringLiteral("10"));
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
    EXPECT_EQ(Edit()->text(), QStringLiteral("10")) << "never beyond the maximum";
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, spin->height() - 2));
    EXPECT_EQ(Edit()->text(), QStringLiteral("9"));
    QTest::keyClick(Edit(), Qt::Key_Down);
    EXPECT_EQ(Edit()->text(), QStringLiteral("8"));
    QTest::keyClick(Edit(), Qt::Key_Up);
    EXPECT_EQ(Edit()->text(), QStringLiteral("9"));
}

TEST(NumberEditCreate, OwnWindowStartsAtTheMinimum)
{
    // Created as its own window rather than from a template, the field starts at "0" and still
    // drops a typed x.
    CCommandRecorder parent;
    ASSERT_TRUE(parent.CreateShown(200, 60));
    CNumberEditCtrl edit;
    ASSERT_TRUE(edit.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(5, 5, 80, 25), &parent, 7));
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("0"));
    QTest::keyClicks(edit.GetSafeHwnd(), QStringLiteral("x"));
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("0"));
}

TEST_F(NumberEdit, DisabledSpinTakesNoPress)
{
    Open(0, 10, 5);
    dialog->m_number.EnableWindow(false);
    QWidget* spin = Spin()->GetSafeHwnd();
    // The spin's picture from before the press shows that the press changed nothing on screen.
    const QImage idle = spin->grab().toImage();
    QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "a disabled window gets no mouse input";
    EXPECT_EQ(spin->grab().toImage(), idle) << "no arrow shows pressed";
    QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
    EXPECT_EQ(Edit()->text(), QStringLiteral("5"));
}

// A number typed past the range comes back to the last one that fitted; a number below a
// positive minimum stays while more digits can still bring it in.
TEST_F(NumberEdit, NumbersOutsideTheRangeComeBackToTheLastValid)
{
    // Replacing "50" with 1 leaves 1: below the minimum of 10, but more digits can still bring it
    // into range. 150 is in range, while 1500 is above 300, so the text goes back to 150. In -10
    // to 10, typing -20 over the 0 passes through "-" and "-2"; -20 is below -10 and is refused,
    // leaving -2.
    Open(10, 300, 50);
    Select(0, 2);
    Type(QStringLiteral("1"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("1")) << "on its way to a number of the range";
    Type(QStringLiteral("50"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("150"));
    EXPECT_TRUE(dialog->m_number.IsValueInRange());
    Type(QStringLiteral("0"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("150"));

    Open(-10, 10, 0);
    Select(0, 1);
    Type(QStringLiteral("-20"));
    EXPECT_EQ(Edit()->text(), QStringLiteral("-2"));
}
