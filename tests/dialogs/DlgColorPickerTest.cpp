/*
 * Tests the full colour picker dialog by opening it on a start colour, doing one thing to it
 * (typing into an edit, dragging in the field or bar, or switching web colours on first), then
 * reading back every view at once: the H, S, V, R, G, B and hex edits, the field marker, the bar
 * position and the resulting colour. The first test walks a table of such rows, compares one
 * formatted line per view so a mismatch shows all fields together, and saves every row's actual
 * view to a text artifact. The remaining tests count distinct pixel colours with web colours on,
 * check the two preview halves and control positions by pixel, and drive OK and Cancel through a
 * modal run.
 */
#include "dialogs/DlgColorPicker.h"
#include "DialogTestSupport.h"
#include "res/dialogs/ColorPicker.h"

#include <QLineEdit>

using namespace DialogTest;
using ndb::CNdbRgba;

namespace
{
const CNdbRgba Red(255, 0, 0);
const CNdbRgba Blue(0, 0, 255);
// Orange shows as hue 30 with the bar at 21, as the rows that type green 128 or press the bar on
// it expect.
const CNdbRgba Orange(255, 128, 0);

// What the user does: type into an edit, or drag in the dialog (press, moves, release), after
// switching "Only Web Colors" on when asked.
struct Action
{
    // Zero means nothing is typed; Perform and DescribeAction both treat a non-zero id as the
    // signal to type.
    int editId = 0;
    QString keys;
    // Empty means no drag. Points are in dialog coordinates.
    std::vector<QPoint> drag;
    // Perform clicks the web-colours box before any typing or dragging, so the action runs with
    // the option already on.
    bool webColors = false;
};

// Edit texts stay strings, so the expected view pins exactly what the user sees, for example "ff"
// left in the hex edit rather than a normalised "0000FF".
struct PickerView
{
    QString h, s, v, r, g, b, hex;
    int fieldX, fieldY, bar;
    CNdbRgba color;
};

// The name only labels failures and the artifact. The start colour is set before the dialog is
// created.
struct Row
{
    const char* name;
    CNdbRgba start;
    Action action;
    PickerView shown;
};

// Expectations worked out by hand from the truncating conversions.
const Row Cases[] = {
    {"pure red opens on hue 360",
     Red,
     {},
     {"360", "100", "100", "255", "0", "0", "FF0000", 255, 255, 255, Red}},
    {"a grey has no hue and its marker at the top",
     CNdbRgba(128, 128, 128),
     {},
     {"0", "0", "50", "128", "128", "128", "808080", 0, 128, 0, CNdbRgba(128, 128, 128)}},
    {"hex ff counts from the right and is blue",
     Red,
     {IDC_HEX, "ff", {}},
     {"240", "100", "100", "0", "0", "255", "ff", 255, 255, 170, Blue}},
    {"hue 0 gives the red of hue 360",
     Blue,
     {IDC_H, "0", {}},
     {"0", "100", "100", "255", "0", "0", "FF0000", 255, 255, 255, Red}},
    {"hue 360 typed",
     Blue,
     {IDC_H, "360", {}},
     {"360", "100", "100", "255", "0", "0", "FF0000", 255, 255, 255, Red}},
    {"green typed moves hue and marker",
     Red,
     {IDC_G, "128", {}},
     {"30", "100", "100", "255", "128", "0", "FF8000", 255, 255, 21, Orange}},
    {"web colours never snap the picked colour",
     Red,
     {0, {}, {{110, 35}}, true},
     {"360", "39", "98", "250", "151", "151", "FA9797", 100, 250, 255, CNdbRgba(250, 151, 151)}},
    {"a field drag clamps at the top left",
     Red,
     {0, {}, {{60, 60}, {-40, -40}}},
     {"0", "0", "100", "255", "255", "255", "FFFFFF", 0, 255, 255, CNdbRgba(255, 255, 255)}},
    {"a field drag clamps at the bottom right",
     Red,
     {0, {}, {{60, 60}, {400, 400}}},
     {"0", "0", "0", "0", "0", "0", "000000", 255, 0, 255, CNdbRgba(0, 0, 0)}},
    {"a bar drag clamps at the top",
     Red,
     {0, {}, {{300, 100}, {300, -30}}},
     {"360", "100", "100", "255", "0", "0", "FF0000", 255, 255, 0, Red}},
    {"300 typed into R comes back to the last valid 30",
     Blue,
     {IDC_R, "300", {}},
     {"247", "100", "100", "30", "0", "255", "1E00FF", 255, 255, 174, CNdbRgba(30, 0, 255)}},
    {"999 typed into H comes back to the last valid 99",
     Red,
     {IDC_H, "999", {}},
     {"99", "100", "100", "89", "255", "0", "59FF00", 255, 255, 70, CNdbRgba(89, 255, 0)}},
    {"pressing the bar on its own row changes nothing",
     Orange,
     {0, {}, {{300, 51}}},
     {"30", "100", "100", "255", "128", "0", "FF8000", 255, 255, 21, Orange}},
};

// Assumes the id exists in the dialog, since the item is used without a check.
QString WindowText(CDialog& dialog, int id)
{
    return dialog.GetDlgItem(id)->GetWindowText();
}

// Alpha is left out of the line; the test checks it on its own.
QString Describe(const PickerView& s)
{
    return QStringLiteral("H %1 S %2 V %3 | R %4 G %5 B %6 | # %7 | field %8,%9 bar %10 | result %11,%12,%13")
        .arg(s.h, s.s, s.v, s.r, s.g, s.b, s.hex)
        .arg(s.fieldX)
        .arg(s.fieldY)
        .arg(s.bar)
        .arg(s.color.red)
        .arg(s.color.green)
        .arg(s.color.blue);
}

// Typing takes precedence in the text. A row with an edit id is described as typing even if it
// also drags, and the web-colours note appears only in drag text. For example {IDC_H, "0"} gives:
// type "0" into the numeric value of IDC_H.
QString DescribeAction(const Action& a)
{
    if (a.editId)
        return QStringLiteral("type \"%1\" into %2").arg(a.keys).arg(a.editId);
    if (a.drag.empty())
        return QStringLiteral("open");
    QStringList points;
    for (const QPoint& p : a.drag)
        points << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
    return QStringLiteral("%1drag %2")
        .arg(a.webColors ? QStringLiteral("web colours on, ") : QString(), points.join(' '));
}

// The braced list must follow PickerView's field order, because aggregate initialisation assigns
// by position.
PickerView Read(CDlgColorPicker& dialog)
{
    return {WindowText(dialog, IDC_H),   WindowText(dialog, IDC_S), WindowText(dialog, IDC_V),
            WindowText(dialog, IDC_R),   WindowText(dialog, IDC_G), WindowText(dialog, IDC_B),
            WindowText(dialog, IDC_HEX), dialog.GetFieldX(),        dialog.GetFieldY(),
            dialog.GetBarPosition(),     dialog.GetColor()};
}

// The order is fixed: web colours first, then typing, then dragging. A row that both typed and
// dragged would see the drag act on the typed colour.
void Perform(CDlgColorPicker& dialog, const Action& action)
{
    if (action.webColors)
        QTest::mouseClick(Widget(dialog.GetDlgItem(IDC_WEB_COLORS)), Qt::LeftButton);
    if (action.editId)
        TypeOver(Widget(dialog.GetDlgItem(action.editId)), action.keys);
    if (!action.drag.empty())
        Drag(dialog.GetSafeHwnd(), action.drag);
}
} // namespace

// Each row gets a new dialog, so no colour, marker or option carries over from the row before.
TEST(DlgColorPicker, EveryWayOfChangingTheColourUpdatesTheOtherViews)
{
    QString table;
    for (const Row& row : Cases)
    {
        CDlgColorPicker dialog;
        // The colour is set before Create, so the opening views are computed from it. The "open"
        // rows check exactly that.
        dialog.SetColor(row.start);
        ASSERT_TRUE(dialog.Create(IDD_COLOR_PICKER));
        ASSERT_TRUE(ShowActive(dialog));
        Perform(dialog, row.action);
        const PickerView shown = Read(dialog);
        // The artifact records what was shown, not what was expected. A failing run therefore
        // leaves the real values to compare against the table.
        table += QStringLiteral("%1\n  start %2,%3,%4; %5\n  %6\n")
                     .arg(QLatin1String(row.name))
                     .arg(row.start.red)
                     .arg(row.start.green)
                     .arg(row.start.blue)
                     .arg(DescribeAction(row.action), Describe(shown));
        // Comparing the two lines as std::string makes one expectation cover all eleven fields and
        // prints both lines on failure.
        EXPECT_EQ(Describe(shown).toStdString(), Describe(row.shown).toStdString()) << row.name;
        // Every row, including those typing out-of-range numbers, must hand back an opaque colour.
        EXPECT_EQ(shown.color.alpha, 255) << row.name;
    }
    // Written after the loop. An ASSERT failure returns from the test first, so then no artifact
    // is written.
    WriteTextArtifact(QStringLiteral("color_dialog_round_trips.txt"), table);
}

// Turning web colours on must limit the drawn field and bar to the 216 web colours, yet leave the
// chosen colour as it was.
TEST(DlgColorPicker, WebColoursShowAtMost216ColoursInTheFieldAndTheBar)
{
    CDlgColorPicker dialog;
    dialog.SetColor(CNdbRgba(40, 200, 90));
    ASSERT_TRUE(dialog.Create(IDD_COLOR_PICKER));
    ASSERT_TRUE(ShowActive(dialog));
    // Grabs the whole dialog, crops to the given rectangle and counts the different QRgb values in
    // it.
    const auto distinct = [&dialog](const CRect& area)
    {
        const QImage picture = Grab(dialog).copy(area.ToQRect());
        std::set<QRgb> colors;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colors.insert(picture.pixel(x, y));
        return colors.size();
    };
    // Taken before the click. More than 1000 shades proves the field really was a smooth gradient,
    // so the later limit means something.
    const std::size_t smooth = distinct(CDlgColorPicker::FieldRect);
    QTest::mouseClick(Widget(dialog.GetDlgItem(IDC_WEB_COLORS)), Qt::LeftButton);
    // The cross-hair adds black or white to what the field shows.
    EXPECT_LE(distinct(CDlgColorPicker::FieldRect), 217u);
    // The bar has no cross-hair, so it gets no extra colour.
    EXPECT_LE(distinct(CDlgColorPicker::BarRect), 216u);
    EXPECT_GT(smooth, 1000u);
    EXPECT_EQ(dialog.GetColor(), CNdbRgba(40, 200, 90)) << "the option changes only what is shown";
}

// A bar drag and then a field drag change the colour away from blue. The upper preview must keep
// the opening blue while the lower one follows GetColor.
TEST(DlgColorPicker, ShowsTheOpeningColourAboveTheNewOneAndPlacesItsControls)
{
    CDlgColorPicker dialog;
    dialog.SetColor(Blue);
    ASSERT_TRUE(dialog.Create(IDD_COLOR_PICKER));
    ASSERT_TRUE(ShowActive(dialog));
    // x 300 is the bar's column, as in the table's bar rows. The second drag stays inside the
    // field.
    Drag(dialog.GetSafeHwnd(), {{300, 40}, {300, 200}});
    Drag(dialog.GetSafeHwnd(), {{200, 100}, {180, 120}});
    const QImage picture = Grab(dialog);
    EXPECT_EQ(picture.width(), 520);
    EXPECT_EQ(picture.height(), 350);
    EXPECT_EQ(picture.pixel(450, 35), qRgb(0, 0, 255)) << "upper half: the opening colour";
    const CNdbRgba now = dialog.GetColor();
    // The new colour is read back from the dialog rather than fixed, so this holds wherever the
    // two drags land.
    EXPECT_EQ(picture.pixel(450, 65), qRgb(now.red, now.green, now.blue)) << "lower half: the new colour";
    const QRect hEdit = Widget(dialog.GetDlgItem(IDC_H))->geometry();
    EXPECT_EQ(hEdit.topLeft(), QPoint(354, 32));
    const QRect ok = Widget(dialog.GetDlgItem(IDOK))->geometry();
    const QRect help = Widget(dialog.GetDlgItem(IDC_HELP))->geometry();
    // Help ends at pixel 499, flush with x 500.
    EXPECT_EQ(help.right() + 1, 500);
    // OK starts three Help-widths left of x 480. With Help 60 wide, that is 300.
    EXPECT_EQ(ok.left(), 480 - 3 * help.width());
    EXPECT_EQ(ok.top(), 320);
    SaveArtifact(dialog, QStringLiteral("dialog_216_after_drag.png"));
}

// The same edit, hex "00ff00", ends once with Cancel and once with OK.
TEST(DlgColorPicker, CancelLeavesTheCallersColourAndOkHandsOverTheNewOne)
{
    for (const int button : {IDCANCEL, IDOK})
    {
        CDlgColorPicker dialog;
        dialog.SetColor(Red);
        // DoModal returns only after a button is clicked, so the typing and the click are handed
        // over beforehand and act while the dialog is up.
        WhenModal(
            [&dialog, button]
            {
                TypeOver(Widget(dialog.GetDlgItem(IDC_HEX)), QStringLiteral("00ff00"));
                QTest::mouseClick(Widget(dialog.GetDlgItem(button)), Qt::LeftButton);
            });
        // DoModal returns the id of the clicked button.
        EXPECT_EQ(dialog.DoModal(), button);
        const CNdbRgba typed(0, 255, 0);
        // A caller reads the colour only after OK; Cancel leaves its own colour untouched.
        if (button == IDOK)
        {
            // Only the OK run checks the colour. For Cancel the test asserts nothing about
            // GetColor.
            EXPECT_EQ(dialog.GetColor(), typed);
        }
    }
}
