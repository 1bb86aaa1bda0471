/*
 * Tests the page layout dialog and the box property sheet against style records. Each test fills a
 * CNdbStyle and runs a dialog with scripted clicks, choices and typed text. It then presses OK or
 * Cancel and checks which fields the record holds and in which units. The fixture adds a palette
 * and an image resource, so a record can refer to that image by key and the dialogs can show its
 * file name. The dialogs run modally, so their steps are registered through ModalScript or
 * WhenModalAfter before the call that opens the modal window. Length turns each field into a short
 * text, with "absent" for a missing field, which keeps the expectations comparable as strings.
 */
#include "ColorTestSupport.h"
#include "QueuedEvents.h"
#include "StyleTestSupport.h"
#include "dialogs/DlgHtmlLayoutProperties.h"
#include "ndb/NdbResource.h"
#include "res/dialogs/HtmlLayoutProperties.h"
#include "res/dialogs/PageHtmlBox1.h"
#include "res/dialogs/PageHtmlBox2.h"
#include "res/dialogs/PageHtmlBox3.h"
#include "support/LayoutCheck.h"

#include <QTemporaryDir>

using namespace ColorTest;
using namespace StyleTest;
using namespace ndb;

namespace
{
// Key of the image resource the fixture adds; records set StyleBackgroundImage to this key to
// refer to that image.
const QString BoxImageKey = QStringLiteral("{0B7A1E52-0000-4000-8000-0000000000A1}");

QString Length(const CNdbStyle& style, int id)
{
    CNdbFieldValue value;
    if (!style.GetField(id, value))
        return QStringLiteral("absent");
    // A value without a unit gets "?" appended, so it is told apart from a value of the same
    // number that has a unit.
    return value.FormatLength() + (value.GetUnit() == NdbUnitNone ? QStringLiteral("?") : QString());
}

// Picks a cell of the popup grid of the swatch as the user does.
void PickSwatchCell(CColorBoxCtrl* swatch, int cell)
{
    // The cell press is registered with the current modal window as its reference before the
    // swatch is pressed, because the grid the swatch opens is modal. The registered step presses
    // the chosen cell in that window.
    WhenModalAfter(
        QApplication::activeModalWidget(),
        [cell] { SendMouse(QApplication::activeModalWidget(), QEvent::MouseButtonPress, CellCentre(cell)); });
    SendMouse(swatch->GetSafeHwnd(), QEvent::MouseButtonPress, QPoint(5, 5));
    // Lets the queued events run, so the picked colour reaches the swatch before the next step.
    AwaitQueuedEvents();
}

class BoxAndLayoutDialogs : public StyledNewsletter
{
protected:
    void SetUp() override
    {
        // The base fixture sets up the newsletter and the context first; the palette and the image
        // resource are then added to that newsletter.
        StyledNewsletter::SetUp();
        FillPalette(newsletter->Palette());
        // The resource gets the BoxImageKey id, a file name and a path. The background test shows
        // paper.png as the name of the image a record refers to by this key.
        auto image = std::make_unique<CNdbResource>();
        image->SetField(ResourceId, CNdbFieldValue(BoxImageKey));
        image->SetField(ResourceFileName, CNdbFieldValue(QStringLiteral("paper.png")));
        image->SetField(ResourcePath, CNdbFieldValue(QStringLiteral("img/paper.png")));
        newsletter->Layout().AddResource(std::move(image));
    }

    // Runs the page layout dialog on the record; the steps run in it.
    bool EditLayout(CNdbStyle& record, std::function<void(QWidget*)> steps, ModalScript* script = nullptr)
    {
        // The dialog edits the record in place, so the fields after DoModal are what the tests
        // check.
        CDlgHtmlLayoutProperties dialog(&context, &record);
        ModalScript own;
        // A caller may pass its own script to chain further modal steps; otherwise a local one is
        // used. Either way the steps run only in a window titled Layout Properties.
        ModalScript& used = script ? *script : own;
        used.Then([](QWidget* w) { return w->windowTitle() == QStringLiteral("Layout Properties"); },
                  std::move(steps));
        used.Start();
        // DoModal returns once the steps press OK or Cancel. Finished is checked so that steps
        // which never found their window fail the test.
        const bool ok = dialog.DoModal() == IDOK;
        EXPECT_TRUE(used.Finished());
        return ok;
    }
};

// A page style as a newsletter may hold it: margins in two units with a fraction, a background
// image with a custom position in an odd unit, a 100px height and link states partly set.
CNdbStyle RichPageStyle()
{
    CNdbStyle style;
    style.SetField(StyleTextAlign, CNdbFieldValue(NdbValueTextAlign, 1));
    style.SetField(StyleMarginTop, CNdbFieldValue(1.5f, NdbUnitEm));
    style.SetField(StyleMarginLeft, CNdbFieldValue(12.0f, NdbUnitPx));
    style.SetField(StyleBackgroundImage, CNdbFieldValue(BoxImageKey));
    // Position X 3 is the value the Custom choice stores, as the background test shows. Its 2.5
    // length without a unit gives a unit the list cannot show.
    style.SetField(StyleBackgroundPositionX, CNdbFieldValue(NdbValueBackgroundPositionX, 3));
    style.SetField(StyleBackgroundPositionXLength, CNdbFieldValue(2.5f, NdbUnitNone));
    style.SetField(StyleHeight, CNdbFieldValue(100.0f, NdbUnitPx));
    // The link colour refers to a palette entry by key, not to a fixed colour; the links test
    // checks that it stays a reference.
    style.SetField(StyleLinkColor, CNdbFieldValue(CNdbColor(SkyKey)));
    return style;
}
} // namespace

// Opening a dialog and pressing OK leaves the record exactly as it was: fractions, units the
// lists do not know, sides in different units and absent fields.
TEST_F(BoxAndLayoutDialogs, AnUntouchedOkChangesNothing)
{
    CNdbStyle page = RichPageStyle();
    // FieldsText is compared before and after OK, so any field the dialog adds, removes or changes
    // shows up as a difference.
    const QString before = page.FieldsText();
    int marginUnit = 0;
    int positionUnit = 0;
    EXPECT_TRUE(EditLayout(page,
                           [&](QWidget* dialog)
                           {
                               // Read while the dialog is open; -1 means no entry of the unit list
                               // is selected.
                               marginUnit = Combo(dialog, IDC_MARGIN_UNIT)->currentIndex();
                               positionUnit = Combo(dialog, IDC_BACKGROUND_POS_X_UNIT)->currentIndex();
                               ClickButton(dialog, QStringLiteral("OK"));
                           }));
    EXPECT_EQ(marginUnit, -1) << "sides in different units show no unit";
    EXPECT_EQ(positionUnit, -1) << "a unit the list does not have";
    EXPECT_EQ(page.FieldsText(), before);

    // Adds fields the box pages show: a percent height, an em width, a position and two border
    // widths in different units.
    CNdbStyle box = RichPageStyle();
    box.SetField(StyleHeight, CNdbFieldValue(50.0f, NdbUnitPercent));
    box.SetField(StyleWidth, CNdbFieldValue(3.0f, NdbUnitEm));
    box.SetField(StylePosition, CNdbFieldValue(NdbValuePosition, 1));
    box.SetField(StyleBorderTopWidth, CNdbFieldValue(0.5f, NdbUnitMm));
    box.SetField(StyleBorderLeftWidth, CNdbFieldValue(2.0f, NdbUnitPx));
    const QString boxBefore = box.FieldsText();
    EXPECT_TRUE(EditBox(&context, box,
                        [](QWidget* sheet)
                        {
                            // Both other pages are shown before OK, so their fields are held to
                            // the same unchanged record, not only those of the first page.
                            ShowPage(sheet, BoxLayoutPage);
                            ShowPage(sheet, BoxBackgroundPage);
                            ClickButton(sheet, QStringLiteral("OK"));
                        }));
    EXPECT_EQ(box.FieldsText(), boxBefore);
}

// The margins of the page: the default check removes all four; clearing it writes all four in
// the chosen unit; a typed side takes the list's unit while the others keep their own.
TEST_F(BoxAndLayoutDialogs, PageMarginsAndTheirUnits)
{
    // Each case stores some margin fields, runs its steps, presses OK and expects the four margins
    // in the order top, bottom, left, right.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, CNdbFieldValue>> stored;
        std::function<void(QWidget*)> steps;
        QStringList expected; // top, bottom, left, right
    };
    const std::vector<Case> cases = {
        {"default removes all",
         {{StyleMarginTop, CNdbFieldValue(4.0f, NdbUnitPx)},
          {StyleMarginRight, CNdbFieldValue(1.5f, NdbUnitEm)}},
         [](QWidget* d) { Click(d, IDC_DEFAULT_MARGINS); },
         {"absent", "absent", "absent", "absent"}},
        {"cleared default writes four zeros in pt",
         {},
         [](QWidget* d)
         {
             // On a record with no margins the click clears the default check, so OK writes all
             // four sides in the unit chosen next.
             Click(d, IDC_DEFAULT_MARGINS);
             Choose(d, IDC_MARGIN_UNIT, QStringLiteral("pt"));
         },
         {"0", "0", "0", "0"}},
        {"a typed side in mixed units",
         {{StyleMarginTop, CNdbFieldValue(1.5f, NdbUnitEm)},
          {StyleMarginBottom, CNdbFieldValue(3.0f, NdbUnitPx)}},
         [](QWidget* d) { TypeInto(d, IDC_LEFT_MARGIN, QStringLiteral("7")); },
         {"1.5em", "3px", "7px", "absent"}},
        {"a new unit for sides left alone",
         {{StyleMarginTop, CNdbFieldValue(2.0f, NdbUnitPx)},
          {StyleMarginBottom, CNdbFieldValue(2.0f, NdbUnitPx)}},
         [](QWidget* d) { Choose(d, IDC_MARGIN_UNIT, QStringLiteral("mm")); },
         {"2mm", "2mm", "0", "0"}},
    };
    // Each case starts from a new record holding only its stored fields, so no case sees another's
    // changes.
    for (const Case& test : cases)
    {
        CNdbStyle page;
        for (const auto& [id, value] : test.stored)
            page.SetField(id, value);
        EXPECT_TRUE(EditLayout(page,
                               [&](QWidget* dialog)
                               {
                                   test.steps(dialog);
                                   ClickButton(dialog, QStringLiteral("OK"));
                               }));
        const QStringList got = {Length(page, StyleMarginTop), Length(page, StyleMarginBottom),
                                 Length(page, StyleMarginLeft), Length(page, StyleMarginRight)};
        // In the last case the two stored sides change from px to mm while keeping 2, and the two
        // absent sides come back as 0.
        EXPECT_EQ(got, test.expected) << test.name;
    }
}

// Links, scrolling, alignment and full height of the page, each changed by the user.
TEST_F(BoxAndLayoutDialogs, PageLinksScrollingAndHeight)
{
    CNdbStyle page = RichPageStyle();
    // Visited link decoration 2 is added, so the visited check opens checked.
    page.SetField(StyleVisitedLinkDecoration, CNdbFieldValue(NdbValueInt, 2));
    bool visitedShownUnderlined = false;
    bool scrollingEnabled = false;
    bool fullHeightShown = true;
    EXPECT_TRUE(EditLayout(page,
                           [&](QWidget* dialog)
                           {
                               // The three states are read before any change, as the dialog shows
                               // the record on opening.
                               visitedShownUnderlined = Checked(dialog, IDC_VISITED_CHECK);
                               scrollingEnabled = Enabled(dialog, IDC_SCROLLING);
                               fullHeightShown = Checked(dialog, IDC_FULL_HEIGHT);
                               Click(dialog, IDC_NORMAL_CHECK);  // underline normal links
                               Click(dialog, IDC_VISITED_CHECK); // no longer visited ones
                               // Cell 24 of the grid gives the hover colour later expected, 0,
                               // 204, 0.
                               PickSwatchCell(Swatch(dialog, IDC_HOVER_FRAME), 24);
                               Choose(dialog, IDC_SCROLLING, QStringLiteral("No"));
                               Choose(dialog, IDC_ALIGNMENT, QStringLiteral("Default"));
                               Click(dialog, IDC_FULL_HEIGHT);
                               ClickButton(dialog, QStringLiteral("OK"));
                           }));
    EXPECT_TRUE(visitedShownUnderlined);
    EXPECT_TRUE(scrollingEnabled) << "the page has a background image";
    EXPECT_FALSE(fullHeightShown) << "100px is not the full height";
    // Checking normal links stores 2, and unchecking visited ones stores 1.
    EXPECT_EQ(page.GetInt(StyleLinkDecoration, -1), 2);
    EXPECT_EQ(page.GetInt(StyleVisitedLinkDecoration, -1), 1);
    CNdbFieldValue value;
    ASSERT_TRUE(page.GetField(StyleHoverLinkColor, value));
    EXPECT_EQ(*value.GetColor(), CNdbColor(0, 204, 0));
    ASSERT_TRUE(page.GetField(StyleLinkColor, value));
    EXPECT_EQ(*value.GetColor(), CNdbColor(SkyKey)) << "a palette reference stays one";
    EXPECT_EQ(page.GetInt(StyleBackgroundAttachment, -1), 1) << "\"No\" keeps the background fixed";
    // "Default" alignment removes the field rather than storing a value.
    EXPECT_FALSE(page.GetField(StyleTextAlign, value));
    // Checking full height replaces the stored 100px with 100%.
    EXPECT_EQ(Length(page, StyleHeight), QStringLiteral("100%"));
}

// The background section: without an image only the colour and Browse are usable; "Custom"
// enables the position's number and unit; Remove takes the image and its effect after asking.
TEST_F(BoxAndLayoutDialogs, BackgroundImagePositionAndRemove)
{
    CNdbStyle plain;
    bool tilingEnabled = true;
    EXPECT_TRUE(EditBox(&context, plain,
                        [&](QWidget* sheet)
                        {
                            ShowPage(sheet, BoxBackgroundPage);
                            // Tiling, the custom position value and Remove are tested together:
                            // any one of them enabled makes the result true.
                            tilingEnabled = Enabled(sheet, IDC_BACKGROUND_TILING) ||
                                            Enabled(sheet, IDC_BACKGROUND_POS_X_VALUE) ||
                                            Enabled(sheet, IDC_BACKGROUND_REMOVE);
                            // Cell 5 of the grid gives a fixed colour, not a palette reference.
                            PickSwatchCell(Swatch(sheet, IDC_BACKGROUND_COLOR), 5);
                            ClickButton(sheet, QStringLiteral("OK"));
                        }));
    EXPECT_FALSE(tilingEnabled);
    CNdbFieldValue value;
    ASSERT_TRUE(plain.GetField(StyleBackgroundColor, value));
    EXPECT_EQ(value.GetColor()->GetKind(), NdbColorFixed);
    // The position controls were left alone, so their length is not written even though OK was
    // pressed.
    EXPECT_FALSE(plain.GetField(StyleBackgroundPositionXLength, value))
        << "an untouched position adds nothing";

    // This record holds the image with an effect pipeline and a Y position, so Remove must take
    // the pipeline along while Y stays.
    CNdbStyle papered;
    papered.SetField(StyleBackgroundImage, CNdbFieldValue(BoxImageKey));
    papered.SetField(StyleBackgroundPipeline, CNdbFieldValue(QStringLiteral("fx1")));
    papered.SetField(StyleBackgroundPositionY, CNdbFieldValue(NdbValueBackgroundPositionY, 1));
    QString name;
    std::vector<bool> valueEnabled;
    EXPECT_TRUE(EditBox(&context, papered,
                        [&](QWidget* sheet)
                        {
                            ShowPage(sheet, BoxBackgroundPage);
                            name = Control(sheet, IDC_BACKGROUND_IMAGE_NAME)->GetWindowText();
                            // Four enabled states are recorded in turn: before Custom, after
                            // Custom, after going back to Left, and Remove once the image is gone.
                            valueEnabled.push_back(Enabled(sheet, IDC_BACKGROUND_POS_X_VALUE));
                            Choose(sheet, IDC_BACKGROUND_POS_X, QStringLiteral("Custom"));
                            valueEnabled.push_back(Enabled(sheet, IDC_BACKGROUND_POS_X_VALUE) &&
                                                   Enabled(sheet, IDC_BACKGROUND_POS_X_UNIT));
                            // The typed -15 and % survive the switch to Left and back to Custom,
                            // as the stored -15% shows.
                            TypeInto(sheet, IDC_BACKGROUND_POS_X_VALUE, QStringLiteral("-15"));
                            Choose(sheet, IDC_BACKGROUND_POS_X_UNIT, QStringLiteral("%"));
                            Choose(sheet, IDC_BACKGROUND_POS_X, QStringLiteral("Left"));
                            valueEnabled.push_back(Enabled(sheet, IDC_BACKGROUND_POS_X_VALUE));
                            Choose(sheet, IDC_BACKGROUND_POS_X, QStringLiteral("Custom"));
                            // The confirmation is modal, so pressing Yes is registered before
                            // Remove is clicked.
                            WhenModalAfter(
                                sheet, []
                                { ClickButton(QApplication::activeModalWidget(), QStringLiteral("Yes")); });
                            Click(sheet, IDC_BACKGROUND_REMOVE);
                            valueEnabled.push_back(Enabled(sheet, IDC_BACKGROUND_REMOVE));
                            ClickButton(sheet, QStringLiteral("OK"));
                        }));
    EXPECT_EQ(name, QStringLiteral("paper.png"));
    EXPECT_EQ(valueEnabled, (std::vector<bool>{false, true, false, false}));
    // 3 is the value the final Custom choice stores.
    EXPECT_EQ(papered.GetInt(StyleBackgroundPositionX, -1), 3);
    EXPECT_EQ(Length(papered, StyleBackgroundPositionXLength), QStringLiteral("-15%"));
    EXPECT_EQ(papered.GetInt(StyleBackgroundPositionY, -1), 1) << "untouched";
    EXPECT_TRUE(papered.GetString(StyleBackgroundImage).isEmpty());
    EXPECT_TRUE(papered.GetString(StyleBackgroundPipeline).isEmpty()) << "the effect goes with its image";
}

// The Type & Size page: what a record opens as, and what the user's changes store.
TEST_F(BoxAndLayoutDialogs, BoxTypeAndSize)
{
    // What the Type & Size page shows, read as texts and check states, so two records can be
    // compared field by field.
    struct Shown
    {
        QString width;
        QString widthUnit;
        bool widthFixed;
        bool freeFloating;
        QString zIndex;
        QString wrapping;
        bool forceNewLine;
    };
    const auto shown = [](QWidget* sheet)
    {
        return Shown{Control(sheet, IDC_WIDTH)->GetWindowText(),
                     Combo(sheet, IDC_WIDTH_FIXED_UNIT)->currentText(),
                     Checked(sheet, IDC_WIDTH_FIXED),
                     Checked(sheet, IDC_FREE_FLOATING),
                     Control(sheet, IDC_Z_INDEX)->GetWindowText(),
                     Combo(sheet, IDC_WRAPPING)->currentText(),
                     Checked(sheet, IDC_FORCE_NEW_LINE)};
    };

    // A new box as the editor presets it.
    CNdbStyle fresh;
    // A 100% width and z-index 10, the values a new box holds.
    fresh.SetField(StyleWidth, CNdbFieldValue(100.0f, NdbUnitPercent));
    fresh.SetField(StyleZIndex, CNdbFieldValue(NdbValueInt, 10));
    Shown first{};
    EXPECT_TRUE(EditBox(&context, fresh,
                        [&](QWidget* sheet)
                        {
                            first = shown(sheet);
                            Click(sheet, IDC_FREE_FLOATING);       // free floating
                            Click(sheet, IDC_BOTTOM_SIDE_DEFAULT); // bottom no longer default
                            // With bottom no longer default, 20 in % becomes the bottom offset
                            // while top stays absent.
                            TypeInto(sheet, IDC_BOTTOM, QStringLiteral("20"));
                            Choose(sheet, IDC_BOTTOM_SIDE_UNIT, QStringLiteral("%"));
                            // Fixing the width lets 300 in pixels replace the stored 100%.
                            Click(sheet, IDC_WIDTH_FIXED);
                            TypeInto(sheet, IDC_WIDTH, QStringLiteral("300"));
                            Choose(sheet, IDC_WIDTH_FIXED_UNIT, QStringLiteral("pixels"));
                            Choose(sheet, IDC_OVERFLOW, QStringLiteral("Scroller (if needed)"));
                            ClickButton(sheet, QStringLiteral("OK"));
                        }));
    EXPECT_EQ(first.width, QStringLiteral("100"));
    EXPECT_EQ(first.widthUnit, QStringLiteral("%"));
    EXPECT_FALSE(first.widthFixed) << "100 % is the default width";
    EXPECT_FALSE(first.freeFloating);
    EXPECT_EQ(first.zIndex, QStringLiteral("10"));
    EXPECT_EQ(first.wrapping, QStringLiteral("Default"));
    // Free floating stores position 2, the value the second record also holds.
    EXPECT_EQ(fresh.GetInt(StylePosition, -1), 2);
    EXPECT_EQ(Length(fresh, StyleBottom), QStringLiteral("20%"));
    EXPECT_EQ(Length(fresh, StyleTop), QStringLiteral("absent"));
    EXPECT_EQ(Length(fresh, StyleWidth), QStringLiteral("300px"));
    // The scroller choice stores overflow 1.
    EXPECT_EQ(fresh.GetInt(StyleOverflow, -1), 1);

    // A box floating right below floats, 3em wide and 50 % high, made in line again.
    CNdbStyle stored;
    stored.SetField(StyleWidth, CNdbFieldValue(3.0f, NdbUnitEm));
    stored.SetField(StyleHeight, CNdbFieldValue(50.0f, NdbUnitPercent));
    // Float 2 with clear 3 and position 2 makes the wrapping, force-new-line and free-floating
    // states the page opens with.
    stored.SetField(StyleFloat, CNdbFieldValue(NdbValueFloatKeyword, 2));
    stored.SetField(StyleClear, CNdbFieldValue(NdbValueClear, 3));
    stored.SetField(StylePosition, CNdbFieldValue(NdbValuePosition, 2));
    stored.SetField(StyleTop, CNdbFieldValue(5.0f, NdbUnitPx));
    Shown second{};
    bool heightEnabled = false;
    EXPECT_TRUE(EditBox(&context, stored,
                        [&](QWidget* sheet)
                        {
                            second = shown(sheet);
                            // Read before any change is made.
                            heightEnabled = Enabled(sheet, IDC_HEIGHT);
                            Click(sheet, IDC_TOP_SIDE_DEFAULT); // top back to default
                            Click(sheet, IDC_IN_LINE);          // in line with text
                            Choose(sheet, IDC_WRAPPING, QStringLiteral("Default"));
                            Click(sheet, IDC_FORCE_NEW_LINE); // no longer forced to a new line
                            ClickButton(sheet, QStringLiteral("OK"));
                        }));
    EXPECT_EQ(second.width, QStringLiteral("3"));
    EXPECT_TRUE(second.widthFixed);
    EXPECT_EQ(second.widthUnit, QString()) << "em is not in the short list";
    EXPECT_TRUE(second.freeFloating);
    EXPECT_TRUE(second.forceNewLine);
    EXPECT_TRUE(heightEnabled);
    EXPECT_EQ(Length(stored, StyleWidth), QStringLiteral("3em"));
    EXPECT_EQ(Length(stored, StyleHeight), QStringLiteral("50%"));
    EXPECT_EQ(stored.GetInt(StyleFloat, -1), 0) << "\"Default\" wrapping stores no float";
    // In line removes both clear and position, and default top removes the top offset.
    EXPECT_EQ(stored.GetInt(StyleClear, -1), -1);
    EXPECT_EQ(stored.GetInt(StylePosition, -1), -1);
    EXPECT_EQ(Length(stored, StyleTop), QStringLiteral("absent"));
}

// The Layout and borders of a box: padding and margins by their checks, borders in one unit.
TEST_F(BoxAndLayoutDialogs, BoxPaddingAndBorders)
{
    CNdbStyle box;
    // Only the bottom border colour is set, as a palette reference, which is enough for the border
    // to open as not default.
    box.SetField(StyleBorderBottomColor, CNdbFieldValue(CNdbColor(SkyKey)));
    bool defaultBorder = true;
    bool bottomSwatchEnabled = false;
    EXPECT_TRUE(EditBox(&context, box,
                        [&](QWidget* sheet)
                        {
                            ShowPage(sheet, BoxLayoutPage);
                            // Clearing default padding and typing only the top side writes the top
                            // alone; the other sides stay absent.
                            Click(sheet, IDC_DEFAULT_PADDING);
                            TypeInto(sheet, IDC_TOP_PADDING, QStringLiteral("6"));
                            // Justify stores text align 3.
                            Choose(sheet, IDC_ALIGNMENT, QStringLiteral("Justify"));
                            ShowPage(sheet, BoxBackgroundPage);
                            defaultBorder = Checked(sheet, IDC_DEFAULT_BORDER);
                            bottomSwatchEnabled = Swatch(sheet, IDC_BOTTOM_BORDER_COLOR)->IsWindowEnabled();
                            // Width and style are typed for the bottom side only, so the top keeps
                            // no width, style or colour.
                            TypeInto(sheet, IDC_BOTTOM_BORDER_WIDTH, QStringLiteral("3"));
                            Choose(sheet, IDC_BOTTOM_BORDER_STYLE, QStringLiteral("Dashed"));
                            ClickButton(sheet, QStringLiteral("OK"));
                        }));
    EXPECT_FALSE(defaultBorder) << "one border field clears the default";
    EXPECT_TRUE(bottomSwatchEnabled);
    EXPECT_EQ(Length(box, StylePaddingTop), QStringLiteral("6px"));
    EXPECT_EQ(Length(box, StylePaddingLeft), QStringLiteral("absent")) << "a side left alone is not written";
    EXPECT_EQ(Length(box, StyleMarginTop), QStringLiteral("absent"));
    EXPECT_EQ(box.GetInt(StyleTextAlign, -1), 3);
    EXPECT_EQ(Length(box, StyleBorderBottomWidth), QStringLiteral("3px"));
    // The other sides were left alone: they draw no line of their own.
    EXPECT_EQ(Length(box, StyleBorderTopWidth), QStringLiteral("absent"));
    // Dashed stores border style 3 for the bottom side.
    EXPECT_EQ(box.GetInt(StyleBorderBottomStyle, -1), 3);
    EXPECT_EQ(box.GetInt(StyleBorderTopStyle, -1), -1);
    CNdbFieldValue color;
    ASSERT_TRUE(box.GetField(StyleBorderBottomColor, color));
    EXPECT_EQ(*color.GetColor(), CNdbColor(SkyKey));
    EXPECT_FALSE(box.GetField(StyleBorderTopColor, color));
}

// Pictures of the page layout dialog and of the three box pages, each checked to keep its
// controls inside, apart and with their captions whole.
TEST_F(BoxAndLayoutDialogs, PicturesOfTheDialogsWithTheirControlsInPlace)
{
    CNdbStyle page = RichPageStyle();
    QStringList faults;
    // The dialog is cancelled after its picture, so the record is only shown and not changed;
    // faults gathers LayoutFaults of the dialog.
    EditLayout(page,
               [&](QWidget* dialog)
               {
                   AwaitQueuedEvents();
                   dialog->grab().save(ArtifactPath(QStringLiteral("layout_properties_212.png")));
                   faults << LayoutFaults(dialog);
                   ClickButton(dialog, QStringLiteral("Cancel"));
               });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    CNdbStyle box = RichPageStyle();
    faults.clear();
    EditBox(&context, box,
            [&](QWidget* sheet)
            {
                // Walks the pages from BoxTypeAndSizePage to BoxBackgroundPage; each picture is
                // named 193 plus the page index.
                for (int index = BoxTypeAndSizePage; index <= BoxBackgroundPage; ++index)
                {
                    ShowPage(sheet, index);
                    AwaitQueuedEvents();
                    sheet->grab().save(ArtifactPath(QStringLiteral("box_page_%1.png").arg(193 + index)));
                    for (QWidget* child : sheet->findChildren<QWidget*>())
                    {
                        // FromHandle maps a widget back to its CWnd, so that dynamic_cast can tell
                        // property pages from other controls.
                        CWnd* wnd = CWnd::FromHandle(child);
                        auto* page = dynamic_cast<CPropertyPage*>(wnd);
                        // Only visible property pages are checked, so pages not on show add no
                        // faults.
                        if (page && child->isVisible())
                            faults << LayoutFaults(child);
                    }
                }
                ClickButton(sheet, QStringLiteral("Cancel"));
            });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}
