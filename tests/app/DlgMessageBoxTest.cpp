/*
 * Runs the message box for each MB_ button and icon style and checks its captions, results, keys,
 * layout and icon. RunMessageBox sets the text and type and arms a ModalScript that fires once a
 * message box appears. The script waits for the box to be exposed and lets the test act on it;
 * RunMessageBox returns DoModal's result. ButtonSets pairs each style with its captions and the
 * results that clicks, Escape and Enter give, and two tests walk that table. The layout tests
 * measure against a plain one-word box and save pictures under KV_ARTIFACT_DIR.
 */
#include "app/DlgMessageBox.h"
#include "ShellTestSupport.h"
#include "controls/ControlTestSupport.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/StandardIcons.h"
#include "platform/ui/SystemParameters.h"
#include "res/dialogs/MessageBox.h"
#include "support/WindowWait.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using ShellTest::PressKey;
using ShellTest::StillOpen;

namespace
{
// Runs a message box and lets the test act on it while it is up; a box still open afterwards
// is ended so that a failing case cannot hang the run.
int RunMessageBox(const QString& text, UINT type, const std::function<void(CDlgMessageBox&)>& act)
{
    // A fresh box for each run; only the last test reuses one box, to show nothing carries over.
    CDlgMessageBox box;
    box.m_text = text;
    box.m_type = type;
    ModalScript script;
    script
        .Then(ModalWindows::IsMessageBox,
              [&box, &act](QWidget*)
              {
                  EXPECT_TRUE(WaitForExposed(box.GetSafeHwnd()));
                  act(box);
                  // Still visible means the act ended nothing. StillOpen then gives a result that
                  // differs from every expected one.
                  if (box.IsWindowVisible())
                      box.EndDialog(StillOpen);
              })
        .Start();
    return int(box.DoModal());
}

QPushButton* ButtonOf(CDlgMessageBox& box, int id)
{
    // qobject_cast yields null for a control that is not a QPushButton.
    return qobject_cast<QPushButton*>(box.GetDlgItem(id)->GetSafeHwnd());
}

QRect GeometryOf(CDlgMessageBox& box, int id)
{
    // The geometry is in the box's coordinates, so controls can be compared with each other.
    return box.GetDlgItem(id)->GetSafeHwnd()->geometry();
}

void SaveBoxPicture(CDlgMessageBox& box, const char* name)
{
    // The folder is made first, since saving into a missing folder fails.
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    box.GetSafeHwnd()->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/") + QLatin1String(name));
}

struct ButtonSet
{
    UINT type;
    QStringList captions; // first (rightmost), second, third; empty when hidden
    std::vector<int> results;
    int escapeResult; // StillOpen: Escape and the close box do nothing
    int enterResult;  // Enter presses the button with the focus: the first one when the box comes up
};

// Cancel is the first, rightmost button of OK/Cancel and Yes/No/Cancel, so it has the focus and
// takes Enter. Only Yes/No ignores Escape. The abort-retry-ignore and retry-cancel styles come up
// with a single OK.
const ButtonSet ButtonSets[] = {
    {MB_OK, {"OK", "", ""}, {IDOK}, IDOK, IDOK},
    {MB_OKCANCEL, {"Cancel", "OK", ""}, {IDCANCEL, IDOK}, IDCANCEL, IDCANCEL},
    {MB_YESNOCANCEL, {"Cancel", "&No", "&Yes"}, {IDCANCEL, IDNO, IDYES}, IDCANCEL, IDCANCEL},
    {MB_YESNO, {"&No", "&Yes", ""}, {IDNO, IDYES}, StillOpen, IDNO},
    {MB_ABORTRETRYIGNORE, {"OK", "", ""}, {IDOK}, IDOK, IDOK},
    {MB_RETRYCANCEL, {"OK", "", ""}, {IDOK}, IDOK, IDOK},
};
} // namespace

TEST(DlgMessageBox, ButtonSetsFollowTheStyle)
{
    for (const ButtonSet& set : ButtonSets)
    {
        // Tags every failure below with the style value.
        SCOPED_TRACE(set.type);
        RunMessageBox(QStringLiteral("Save the changes?"), set.type,
                      [&](CDlgMessageBox& box)
                      {
                          // Caption index i belongs to IDC_BUTTON1, IDC_BUTTON2 or IDC_BUTTON3 in
                          // that order.
                          const int ids[] = {IDC_BUTTON1, IDC_BUTTON2, IDC_BUTTON3};
                          for (int i = 0; i < 3; ++i)
                          {
                              QPushButton* button = ButtonOf(box, ids[i]);
                              // A hidden button must have an empty caption entry, and a shown one
                              // the listed text.
                              EXPECT_EQ(button->isVisible(), !set.captions[i].isEmpty()) << i;
                              if (!set.captions[i].isEmpty())
                              {
                                  EXPECT_EQ(button->text(), set.captions[i]) << i;
                              }
                          }
                          EXPECT_LT(ButtonOf(box, IDC_BUTTON2)->x(), ButtonOf(box, IDC_BUTTON1)->x())
                              << "the first button is rightmost";
                      });
        // One box per button, since a click ends the box. Button i must give results[i]; for
        // example, the second button of MB_YESNOCANCEL gives IDNO.
        for (std::size_t i = 0; i < set.results.size(); ++i)
        {
            const int id = i == 0 ? IDC_BUTTON1 : (i == 1 ? IDC_BUTTON2 : IDC_BUTTON3);
            const int result = RunMessageBox(QStringLiteral("Save the changes?"), set.type,
                                             [&](CDlgMessageBox& box)
                                             { QTest::mouseClick(ButtonOf(box, id), Qt::LeftButton); });
            EXPECT_EQ(result, set.results[i]) << "button " << i;
        }
    }
}

TEST(DlgMessageBox, EscapeAndEnterFollowTheStyle)
{
    for (const ButtonSet& set : ButtonSets)
    {
        SCOPED_TRACE(set.type);
        // Escape, Enter and the close box each get a box of their own, since each may end it.
        const int escaped = RunMessageBox(QStringLiteral("Really?"), set.type,
                                          [](CDlgMessageBox& box) { PressKey(box, Qt::Key_Escape); });
        EXPECT_EQ(escaped, set.escapeResult);
        const int entered = RunMessageBox(QStringLiteral("Really?"), set.type,
                                          [](CDlgMessageBox& box) { PressKey(box, Qt::Key_Return); });
        EXPECT_EQ(entered, set.enterResult);
        const int closed = RunMessageBox(QStringLiteral("Really?"), set.type,
                                         [](CDlgMessageBox& box) { box.GetSafeHwnd()->close(); });
        EXPECT_EQ(closed, set.escapeResult) << "the close box acts like Escape";
    }
}

TEST(DlgMessageBox, YesNoMustBeAnswered)
{
    const int result = RunMessageBox(QStringLiteral("Delete the recipient?"), MB_YESNO,
                                     [](CDlgMessageBox& box)
                                     {
                                         // Escape and the close box both leave the box up. Tab
                                         // then moves the focus from No, the first button, to Yes,
                                         // and Enter presses Yes.
                                         PressKey(box, Qt::Key_Escape);
                                         box.GetSafeHwnd()->close();
                                         EXPECT_TRUE(box.IsWindowVisible());
                                         PressKey(box, Qt::Key_Tab);
                                         EXPECT_EQ(QApplication::focusWidget(), ButtonOf(box, IDC_BUTTON2));
                                         PressKey(box, Qt::Key_Return);
                                     });
    EXPECT_EQ(result, IDYES);
}

TEST(DlgMessageBox, LongWordWidensTheBoxShortWordsOnlyMakeItTaller)
{
    QSize plainSize;
    int plainTextWidth = 0;
    // The one-word box is the baseline for both the width and the height.
    RunMessageBox(QStringLiteral("Done."), MB_OK,
                  [&](CDlgMessageBox& box)
                  {
                      plainSize = box.GetSafeHwnd()->size();
                      plainTextWidth = GeometryOf(box, IDC_TEXT).width();
                  });

    const QString path =
        QStringLiteral("/home/margarethe/Documents/Newsletters/2007/Spring-Campaign-Final.kvnl");
    RunMessageBox(QStringLiteral("The file could not be saved:\n") + path, MB_OK | MB_ICONERROR,
                  [&](CDlgMessageBox& box)
                  {
                      CClientDC dc(&box);
                      dc.SelectObject(box.GetDlgItem(IDC_TEXT)->GetFont());
                      // The path is one unbroken word wider than the baseline text, so the box has
                      // to widen.
                      ASSERT_GT(dc.GetTextExtent(path).cx, plainTextWidth) << "the path needs more room";
                      // The box widens by exactly the extra text width. The text area becomes the
                      // path width plus 1, so a 200-pixel baseline and a 500-pixel path would make
                      // the box 301 pixels wider.
                      EXPECT_EQ(box.GetSafeHwnd()->width() - plainSize.width(),
                                dc.GetTextExtent(path).cx + 1 - plainTextWidth);
                      EXPECT_EQ(GeometryOf(box, IDC_TEXT).width(), dc.GetTextExtent(path).cx + 1)
                          << "the path fits on one line";
                      EXPECT_GE(GeometryOf(box, IDC_BUTTON1).right(), GeometryOf(box, IDC_TEXT).right())
                          << "the buttons move right with the text";
                      SaveBoxPicture(box, "messagebox-error-long-path.png");
                  });

    QString words;
    // Forty copies of one short word: the text wraps instead of widening the box.
    for (int i = 0; i < 40; ++i)
        words += QStringLiteral("recipients ");
    RunMessageBox(words, MB_OKCANCEL | MB_ICONEXCLAMATION,
                  [&](CDlgMessageBox& box)
                  {
                      // The width stays at the baseline; only the height grows.
                      EXPECT_EQ(box.GetSafeHwnd()->width(), plainSize.width());
                      EXPECT_GT(box.GetSafeHwnd()->height(), plainSize.height());
                      const QRect text = GeometryOf(box, IDC_TEXT);
                      EXPECT_GT(GeometryOf(box, IDC_BUTTON1).top(), text.bottom())
                          << "the buttons move below the text";
                      EXPECT_GT(GeometryOf(box, IDC_ICON).top(), 0);
                      // The icon is centred on the text to within 2 pixels.
                      EXPECT_NEAR(GeometryOf(box, IDC_ICON).center().y(), text.center().y(), 2)
                          << "the icon centres on the text";
                      SaveBoxPicture(box, "messagebox-warning-long-text.png");
                  });
}

TEST(DlgMessageBox, NeverGrowsPastTheScreen)
{
    // A style sheet taken for a file name, and a report of many lines.
    QString css = QStringLiteral("Failed to upload web view files (file: \"");
    // 300 style rules with no space between them make one word far wider than any screen.
    for (int i = 0; i < 300; ++i)
        css += QStringLiteral("background:url(img/logo.png?pid=%1);color:#123456;").arg(i);
    QString lines;
    // 400 lines make the text far taller than any screen.
    for (int i = 0; i < 400; ++i)
        lines += QStringLiteral("recipient%1@example.test: 550 mailbox unavailable\n").arg(i);
    for (const QString& text : {css, lines})
    {
        const int result =
            RunMessageBox(text, MB_OK | MB_ICONERROR,
                          [&](CDlgMessageBox& box)
                          {
                              // frameGeometry includes the window frame, so the whole window is
                              // compared with the screen metrics.
                              const QRect frame = box.GetSafeHwnd()->frameGeometry();
                              EXPECT_LE(frame.width(), GetSystemMetrics(SM_CXSCREEN));
                              EXPECT_LE(frame.height(), GetSystemMetrics(SM_CYSCREEN));
                              const QRect button = GeometryOf(box, IDC_BUTTON1);
                              // rect() is the client area in local coordinates, the same frame as
                              // the button's geometry.
                              EXPECT_TRUE(box.GetSafeHwnd()->rect().contains(button)) << "OK stays in reach";
                              SaveBoxPicture(box, text == css ? "messagebox-long-word-elided.png"
                                                              : "messagebox-many-lines-cut.png");
                              QTest::mouseClick(ButtonOf(box, IDC_BUTTON1), Qt::LeftButton);
                          });
        EXPECT_EQ(result, IDOK);
    }
}

TEST(DlgMessageBox, IconFollowsTheStyle)
{
    // MB_OK with no icon flag shows the asterisk icon, as MB_ICONINFORMATION does.
    const std::pair<UINT, int> icons[] = {{MB_OK, IDI_ASTERISK},
                                          {MB_ICONERROR, IDI_HAND},
                                          {MB_ICONQUESTION, IDI_QUESTION},
                                          {MB_ICONEXCLAMATION, IDI_EXCLAMATION},
                                          {MB_ICONINFORMATION, IDI_ASTERISK}};
    for (const auto& [type, icon] : icons)
    {
        RunMessageBox(
            QStringLiteral("Note"), type,
            [&](CDlgMessageBox& box)
            {
                const auto* label = qobject_cast<QLabel*>(box.GetDlgItem(IDC_ICON)->GetSafeHwnd());
                // Compares the images pixel by pixel at 32 by 32.
                EXPECT_EQ(label->pixmap().toImage(), LoadStandardIcon(icon).pixmap(32, 32).toImage()) << type;
            });
    }
}

TEST(DlgMessageBox, QuestionArtifact)
{
    const int result =
        RunMessageBox(QStringLiteral("The newsletter \"Spring & Summer\" has changed.\nSave it now?"),
                      MB_YESNOCANCEL | MB_ICONQUESTION,
                      [](CDlgMessageBox& box)
                      {
                          EXPECT_FALSE(box.GetDlgItem(IDC_TEXT)->IsWindowVisible());
                          SaveBoxPicture(box, "messagebox-question.png");
                          // The third button of Yes/No/Cancel is Yes.
                          QTest::mouseClick(ButtonOf(box, IDC_BUTTON3), Qt::LeftButton);
                      });
    EXPECT_EQ(result, IDYES);
}

TEST(DlgMessageBox, ShownAgainStartsFromItsTemplate)
{
    // One box object is run twice with different styles.
    CDlgMessageBox box;
    box.m_text = QStringLiteral("Really?");
    const auto pressEnter = [&box]
    {
        EXPECT_TRUE(WaitForExposed(box.GetSafeHwnd()));
        PressKey(box, Qt::Key_Return);
        if (box.IsWindowVisible())
            box.EndDialog(StillOpen);
    };
    box.m_type = MB_OKCANCEL;
    ModalScript script;
    // Enter on OK/Cancel presses Cancel, the first button.
    script.Then(ModalWindows::IsMessageBox, [&](QWidget*) { pressEnter(); }).Start();
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    box.m_type = MB_YESNO;
    LRESULT defaultButton = -1;
    // The second run waits for the box again, asks for its default button and ends it with IDNO.
    script.Then(ModalWindows::IsMessageBox,
                [&](QWidget*)
                {
                    EXPECT_TRUE(WaitForExposed(box.GetSafeHwnd()));
                    // DM_GETDEFID answers zero when no default push button is set, so a default
                    // left over from the OK/Cancel run would show up here.
                    defaultButton = box.SendMessage(DM_GETDEFID);
                    box.EndDialog(IDNO);
                });
    box.DoModal();
    EXPECT_EQ(defaultButton, 0) << "the default button of the first run is gone";
}
