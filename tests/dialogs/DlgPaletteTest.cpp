/*
 * Drives the palette organiser through a scripted run of modal windows and checks the palette it
 * leaves behind, both in memory and after the newsletter is saved and loaded again. Helpers find
 * controls by resource id, sum up which row buttons are enabled, and draw a lone swatch so two
 * pictures can be compared. Each test lists its ModalScript steps in the order the windows should
 * appear, starts the script and then calls DoModal. The step lambdas copy what they see into
 * locals, and the test asserts on those after the dialog closes. The second test covers Cancel
 * after a delete and an emptied list.
 */
#include "dialogs/DlgPalette.h"
#include "ColorTestSupport.h"
#include "DialogTestSupport.h"
#include "dialogs/ColorBoxCtrl.h"
#include "ndb/NdbNewsletter.h"
#include "res/dialogs/Palette.h"
#include "res/dialogs/PaletteAddColor.h"

#include <QListWidget>
#include <QTemporaryDir>

using namespace ColorTest;
using namespace DialogTest;
using namespace ndb;

namespace
{
// Window titles and message text that the script steps use to tell the windows apart.
const QString OrganizerTitle = QStringLiteral("Organize Color Palette");
const QString AddTitle = QStringLiteral("Add Palette Color");
const QString EditTitle = QStringLiteral("Edit Color");
const QString NameExists = QStringLiteral("Name already exists");

// Null when the control with that id is not a QListWidget, because qobject_cast fails.
QListWidget* ColorList(QWidget* window)
{
    return qobject_cast<QListWidget*>(Widget(DialogItem(window, IDC_LIST)));
}

void ClickControl(QWidget* window, int id)
{
    QTest::mouseClick(Widget(DialogItem(window, id)), Qt::LeftButton);
}

// Which of Edit, Delete, Move Up and Move Down are enabled, as four letters or dashes.
QString Buttons(QWidget* window)
{
    // Example: with the last row selected, Move Down is off and the result is "EDU-".
    QString state;
    for (const auto& [id, letter] :
         {std::pair{IDC_EDIT, 'E'}, {IDC_DELETE, 'D'}, {IDC_MOVE_UP, 'U'}, {IDC_MOVE_DOWN, 'W'}})
        state += DialogItem(window, id)->IsWindowEnabled() ? QLatin1Char(letter) : QLatin1Char('-');
    return state;
}

// The swatch over the name-and-colour dialog's placeholder, which keeps the placeholder's id.
CColorBoxCtrl* SwatchOf(QWidget* window)
{
    // Searches every descendant, not only direct children, and returns the first colour box it
    // finds, or null if there is none.
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        if (auto* swatch = dynamic_cast<CColorBoxCtrl*>(CWnd::FromHandle(child)))
            return swatch;
    }
    return nullptr;
}

QStringList Names(const CNdbPalette& palette)
{
    QStringList names;
    for (int i = 0; i < palette.GetColorCount(); ++i)
        names << palette.GetColorAt(i)->GetName();
    return names;
}

// A swatch showing a palette reference, drawn alone.
QImage SwatchPicture(CNdbPalette& palette, const QString& key)
{
    // The host is 40 by 40, and the placeholder at (5,5)-(25,25) gives the swatch a 20 by 20 area.
    // Both are locals, so every call builds and tears down fresh windows.
    CWnd host;
    host.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 40, 40), nullptr, 0);
    CWnd placeholder;
    placeholder.Create(QString(), QString(), WS_CHILD, CRect(5, 5, 25, 25), &host, 1);
    CColorBoxCtrl swatch(&palette);
    swatch.CreateFromPlaceholder(&placeholder, 0);
    // The colour is set by palette key rather than by RGB, so the picture depends on where that
    // key sits in the given palette.
    SetColorBoxColor(CNdbColor(key), &swatch);
    return Grab(swatch);
}
} // namespace

TEST(DlgPalette, EditsReachThePaletteAndSurviveSavingTheNewsletter)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("palette.kvnl"));
    CNdbNewsletter newsletter(QStringLiteral("Palette"));
    FillPalette(newsletter.Palette());
    // Taken before any edit, while Sky is still second, so that the end of the test can show that
    // the picture changes with its place.
    const QImage skyAsSecond = SwatchPicture(newsletter.Palette(), SkyKey);

    // The view's Palette command: the organiser works on a copy, taken over after OK.
    CNdbPalette copy(newsletter.Palette());
    CDlgPalette organizer(&copy);
    QString opened;
    QString afterDelete;
    QString afterMove;
    QStringList rows;
    ModalScript script;
    script
        .ThenTitled(OrganizerTitle,
                    [&](QWidget* window)
                    {
                        // Read before any click, which is why it can show that nothing starts out
                        // selected.
                        opened = Buttons(window);
                        SaveArtifact(organizer, QStringLiteral("dialog_134.png"));
                        // Add opens the name-and-colour dialog; the two AddTitle steps and the
                        // NameExists step between them answer it.
                        ClickControl(window, IDC_ADD);
                        // Row 0 is the entry the Edit dialog then shows as "Brand".
                        ClickListRow(ColorList(window), 0);
                        ClickControl(window, IDC_EDIT);
                        // The confirm box for this delete names "Paper", so that is the entry in
                        // row 2 at this point.
                        ClickListRow(ColorList(window), 2);
                        ClickControl(window, IDC_DELETE);
                        afterDelete = Buttons(window);
                        // Moves the row that the delete left selected, which yields the order
                        // recorded in rows.
                        ClickControl(window, IDC_MOVE_UP);
                        afterMove = Buttons(window);
                        rows = ListRows(ColorList(window));
                        ClickButton(window, QStringLiteral("OK"));
                    })
        .ThenTitled(AddTitle,
                    [](QWidget* window)
                    {
                        // Exactly matches an existing name, so the dialog refuses it and the
                        // NameExists step follows.
                        TypeOver(Widget(DialogItem(window, IDC_NAME)), QStringLiteral("Sky"));
                        ClickButton(window, QStringLiteral("OK"));
                    })
        .ThenShowing(NameExists, [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); })
        .ThenTitled(AddTitle,
                    [](QWidget* window)
                    {
                        // After the refusal the Add dialog comes back with the rejected text still
                        // in it.
                        EXPECT_EQ(DialogItem(window, IDC_NAME)->GetWindowText(), QStringLiteral("Sky"));
                        // "sky" is accepted while "Sky" exists, so the duplicate check is
                        // case-sensitive.
                        TypeOver(Widget(DialogItem(window, IDC_NAME)), QStringLiteral("sky"));
                        SaveArtifact(*CWnd::FromHandle(window), QStringLiteral("dialog_135.png"));
                        // The swatch of a palette entry opens the small grid: no "No Color", no palette.
                        SendMouse(Widget(SwatchOf(window)), QEvent::MouseButtonPress, QPoint(3, 3));
                        // The pressed swatch opens the grid popup, which the next step answers.
                        // The saved colour of cell 100 shows that the choice reached the entry.
                        ClickButton(window, QStringLiteral("OK"));
                    })
        .Then([](QWidget* w) { return w->size() == QSize(256, 193); },
              [](QWidget* popup) { SendMouse(popup, QEvent::MouseButtonPress, CellCentre(100)); })
        .ThenTitled(EditTitle,
                    [](QWidget* window)
                    {
                        // Renaming to "Paper" clashes with an existing name. "BRAND" is then
                        // accepted, though it differs from "Brand" only in case.
                        EXPECT_EQ(DialogItem(window, IDC_NAME)->GetWindowText(), QStringLiteral("Brand"));
                        TypeOver(Widget(DialogItem(window, IDC_NAME)), QStringLiteral("Paper"));
                        ClickButton(window, QStringLiteral("OK"));
                    })
        .ThenShowing(NameExists, [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); })
        .ThenTitled(EditTitle,
                    [](QWidget* window)
                    {
                        TypeOver(Widget(DialogItem(window, IDC_NAME)), QStringLiteral("BRAND"));
                        ClickButton(window, QStringLiteral("OK"));
                    })
        .ThenShowing(QStringLiteral("Do you want to remove palette color:"),
                     [](QWidget* box)
                     {
                         EXPECT_TRUE(ShowsText(box, QStringLiteral("Paper")));
                         ClickButton(box, QStringLiteral("Yes"));
                     });
    script.Start();
    // DoModal runs the whole script. Finished() then confirms that every step was reached.
    ASSERT_EQ(organizer.DoModal(), IDOK);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(opened, QStringLiteral("----")) << "nothing is selected at first";
    EXPECT_EQ(afterDelete, QStringLiteral("EDU-")) << "the row now at the same place is selected";
    EXPECT_EQ(afterMove, QStringLiteral("EDUW"));
    // The new "sky" was added at the end, "Paper" was removed, and the move put "sky" above "Sky".
    EXPECT_EQ(rows, (QStringList{"BRAND", "sky", "Sky"}));

    // Only here, after OK, does the newsletter take over the edited copy.
    newsletter.Palette() = copy;
    ASSERT_TRUE(newsletter.Save(path, QStringLiteral("Kelvora"), 2007, 2));
    CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    const CNdbPalette& saved = reopened.Palette();
    EXPECT_EQ(Names(saved), (QStringList{"BRAND", "sky", "Sky"}));
    ASSERT_EQ(saved.GetColorCount(), 3);
    // Renaming changed the name but not the key, so references to the entry still resolve.
    EXPECT_EQ(saved.GetColorAt(0)->GetKey(), BrandKey) << "an edited entry keeps its key";
    EXPECT_EQ(saved.GetColorAt(0)->GetRgba(), CNdbRgba(12, 34, 56));
    EXPECT_EQ(saved.GetColorAt(1)->GetRgba(), CNdbRgba(102, 204, 204)) << "cell 100 of the grid";
    // A braced GUID string is 32 hex digits, 4 hyphens and 2 braces, which is 38 characters.
    EXPECT_EQ(saved.GetColorAt(1)->GetKey().size(), 38) << "a new entry gets a GUID key";
    EXPECT_EQ(saved.GetColorAt(2)->GetKey(), SkyKey);
    // The deleted entry's key no longer resolves in the saved palette.
    EXPECT_FALSE(saved.FindColorByKey(PaperKey));

    // A swatch numbers a reference by its place: Sky moved from second to third.
    CNdbPalette skyThird;
    // Two filler entries put Sky third. Their names, keys and colours do not matter, only the
    // place Sky ends up in.
    skyThird.AddColor(QStringLiteral("a"), QStringLiteral("{A}"), CNdbRgba(0, 0, 0));
    skyThird.AddColor(QStringLiteral("b"), QStringLiteral("{B}"), CNdbRgba(0, 0, 0));
    skyThird.AddColor(QStringLiteral("Sky"), SkyKey, CNdbRgba(102, 153, 204));
    // The reloaded palette and the hand-built one both hold Sky third, so their swatches must look
    // the same.
    EXPECT_EQ(SwatchPicture(reopened.Palette(), SkyKey), SwatchPicture(skyThird, SkyKey));
    EXPECT_NE(SwatchPicture(reopened.Palette(), SkyKey), skyAsSecond);
}

TEST(DlgPalette, CancelKeepsTheChangesAndDeletingTheOnlyRowLeavesNothingSelected)
{
    CNdbPalette palette;
    // A one-row palette, so that the delete leaves the list empty.
    palette.AddColor(QStringLiteral("Only"), QStringLiteral("{ONLY}"), CNdbRgba(1, 2, 3));
    CDlgPalette organizer(&palette);
    QString buttons;
    ModalScript script;
    script
        .ThenTitled(OrganizerTitle,
                    [&](QWidget* window)
                    {
                        ClickListRow(ColorList(window), 0);
                        // The confirm box for this delete is answered by the "Only" step, and the
                        // button state is read after that.
                        ClickControl(window, IDC_DELETE);
                        buttons = Buttons(window);
                        ClickButton(window, QStringLiteral("Cancel"));
                    })
        .ThenShowing(QStringLiteral("Only"), [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); });
    script.Start();
    // The delete already changed the palette passed in, so Cancel cannot undo it. This is why the
    // first test hands the organiser a copy.
    EXPECT_EQ(organizer.DoModal(), IDCANCEL);
    EXPECT_EQ(buttons, QStringLiteral("----"));
    EXPECT_EQ(palette.GetColorCount(), 0);
}
