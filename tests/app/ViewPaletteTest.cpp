/*
 * Checks that the palette organiser, opened from the Format menu, marks the open newsletter
 * modified only when its palette changed, and that a change of order alone counts. A helper arms a
 * ModalScript that waits for a modal holding the palette list, runs a given action on it and then
 * clicks a named button. The test saves a newsletter with two colours, opens it in the started
 * program and runs the dialog twice: first with OK and no change, then after moving the first
 * colour down.
 */
#include "ShellTestSupport.h"
#include "ndb/NdbPaletteColor.h"
#include "res/dialogs/Palette.h"
#include "support/CaseWait.h"

#include <QListWidget>

using namespace ShellTest;

namespace
{
// Acts in the palette organiser once it shows, then closes it with the button of the caption.
std::unique_ptr<ModalScript> WithPaletteDialog(const std::function<void(CWnd&)>& act,
                                               const QString& closeWith)
{
    // The script is handed back so the caller holds it while the menu command runs the dialog.
    auto script = std::make_unique<ModalScript>();
    script
        ->Then(
            [](QWidget* modal)
            {
                // Only a window that holds an IDC_LIST item matches, so other modal windows are
                // left to themselves.
                CWnd* dialog = CWnd::FromHandle(modal);
                return dialog && dialog->GetDlgItem(IDC_LIST);
            },
            [=](QWidget* modal)
            {
                // The action runs before the close button is clicked, so its changes are in the
                // dialog when OK takes them.
                act(*CWnd::FromHandle(modal));
                EXPECT_TRUE(ClickButton(modal, closeWith)) << closeWith.toStdString();
            })
        .Start();
    return script;
}
} // namespace

class ViewPalette : public ShellTest::ShellProgram
{
};

// OK in the palette organiser marks the newsletter changed only when the palette changed, and a
// palette whose colours were only put in another order has changed.
TEST_F(ViewPalette, PaletteOnlyReorderedCountsAsChanged)
{
    ndb::CNdbNewsletter letter(QStringLiteral("June"));
    letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    letter.Palette().AddColor(QStringLiteral("Sea"), QStringLiteral("{A}"), ndb::CNdbRgba(0, 0, 200, 255));
    letter.Palette().AddColor(QStringLiteral("Sand"), QStringLiteral("{B}"),
                              ndb::CNdbRgba(220, 200, 120, 255));
    ASSERT_TRUE(letter.Save(Document("June.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(Document("June.kvnl")));
    ndb::CNdbNewsletter& open = *m_app->GetContext()->GetCurrentNewsletter();

    // An empty action with OK: the dialog is confirmed without any change.
    auto palette = WithPaletteDialog([](CWnd&) {}, "OK");
    ASSERT_TRUE(ChooseMenuItem(window, {"F&ormat", "Color &Palette..."}));
    // The newsletter is only checked once no modal widget remains, that is, after the dialog has
    // closed.
    EXPECT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }));
    EXPECT_FALSE(open.IsModified()) << "OK without a change";

    palette = WithPaletteDialog(
        [](CWnd& dialog)
        {
            auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_LIST)->GetSafeHwnd());
            // Row 0 is made current and also clicked at its centre, so Move Down acts on "Sea". It
            // then moves below "Sand": same colours, new order.
            list->setCurrentRow(0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
            QTest::mouseClick(dialog.GetDlgItem(IDC_MOVE_DOWN)->GetSafeHwnd(), Qt::LeftButton);
        },
        "OK");
    ASSERT_TRUE(ChooseMenuItem(window, {"F&ormat", "Color &Palette..."}));
    EXPECT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(open.IsModified());
    // The asterisk after the file name in the caption shows the unsaved change.
    EXPECT_TRUE(window.GetWindowText().startsWith("June.kvnl*"));
    ASSERT_EQ(open.Palette().GetColorCount(), 2);
    // "Sand" at index 0 shows that the new order reached the newsletter's own palette.
    EXPECT_EQ(open.Palette().GetColorAt(0)->GetName(), "Sand");
}
