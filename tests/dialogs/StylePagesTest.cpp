/*
 * Exercises the four pages of the style sheet that CDlgStyles::EditStyle shows for a style of the
 * StyledNewsletter fixture. Each case builds a named CNdbStyle, runs Edit with steps that act in
 * the sheet, then checks which fields the sheet wrote, removed or left. Length tells an absent
 * field from a zero without a unit and from a formatted length, which the field cases depend on.
 * Later cases check the layout instead: unit boxes shown whole and covering nothing, Tab bringing
 * each field of a scrolling sheet onto the screen, and pictures of the previews.
 */
#include "ColorTestSupport.h"
#include "ScreenPicture.h"
#include "StyleTestSupport.h"
#include "dialogs/DlgStyles.h"
#include "ndb/NdbResource.h"
#include "res/dialogs/PageStyle1.h"
#include "res/dialogs/PageStyle2.h"
#include "res/dialogs/PageStyle3.h"
#include "res/dialogs/PageStyle4.h"
#include "support/CaseWait.h"
#include "support/LayoutCheck.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTransform>
#include <algorithm>

using namespace ColorTest;
using namespace StyleTest;
using namespace ndb;

namespace
{
// Page indexes in the sheet's order, as ShowPage takes them.
enum PageIndex
{
    FontPage = 0,
    LayoutPage = 1,
    BackgroundPage = 2,
    MiscPage = 3,
};

class StylePages : public StyledNewsletter
{
protected:
    // Edits the style in the sheet of style pages; the steps run in the sheet.
    bool Edit(CNdbStyle& style, std::function<void(QWidget*)> steps)
    {
        CDlgStyles dialog(&context);
        ModalScript script;
        script.Then([](QWidget* w) { return w->windowTitle().startsWith(QStringLiteral("Style - ")); },
                    std::move(steps));
        script.Start();
        const bool ok = dialog.EditStyle(&style);
        EXPECT_TRUE(script.Finished());
        return ok;
    }
    // A display name and a rule name are set on every style a case edits.
    static CNdbStyle Named(const QString& name)
    {
        CNdbStyle style;
        style.SetField(StyleDisplayName, CNdbFieldValue(name));
        style.SetField(StyleRuleName, CNdbFieldValue(QStringLiteral("c9")));
        return style;
    }
    static QString Length(const CNdbStyle& style, int id)
    {
        CNdbFieldValue value;
        if (!style.GetField(id, value))
            return QStringLiteral("absent");
        // "zero" for a value stored with no unit; otherwise the formatted length, e.g. 0.4 em
        // gives "0.4em".
        return value.GetUnit() == NdbUnitNone ? QStringLiteral("zero") : value.FormatLength();
    }
};

QString SizeText(QWidget* sheet)
{
    // Reads the combo's editable text, which is what the user typed, not a list entry.
    return Combo(sheet, IDC_SIZE)->lineEdit()->text();
}
} // namespace

TEST_F(StylePages, TheSizeKeepsDigitsAndALeadingMinusAndAnEmptySizeRemovesIt)
{
    CNdbStyle style = Named(QStringLiteral("Sized"));
    style.SetField(StyleFontSize, CNdbFieldValue(12.0f, NdbUnitPt));
    QStringList shown;
    int caret = -1;
    QString unitWhenEmptied;
    EXPECT_TRUE(Edit(
        style,
        [&](QWidget* sheet)
        {
            // "1a2" shows "12" with the letter dropped and the caret at 2, after both digits. "-5"
            // keeps its leading minus, and "5-" drops the trailing one and shows "5".
            for (const QString keys : {QStringLiteral("1a2"), QStringLiteral("-5"), QStringLiteral("5-")})
            {
                TypeInto(sheet, IDC_SIZE, keys);
                shown << SizeText(sheet);
                if (keys == QStringLiteral("1a2"))
                    caret = Combo(sheet, IDC_SIZE)->lineEdit()->cursorPosition();
            }
            // Backspace on "5" empties the size. The unit combo then reads "pixels", and OK
            // removes the font size.
            QTest::keyClick(Combo(sheet, IDC_SIZE)->lineEdit(), Qt::Key_Backspace);
            unitWhenEmptied = Combo(sheet, IDC_SIZE_UNIT)->currentText();
            ClickButton(sheet, QStringLiteral("OK"));
        }));
    EXPECT_EQ(shown, (QStringList{"12", "-5", "5"}));
    EXPECT_EQ(caret, 2);
    EXPECT_EQ(unitWhenEmptied, QStringLiteral("pixels"));
    EXPECT_EQ(Length(style, StyleFontSize), QStringLiteral("absent")) << "an empty size sets none";
}

TEST_F(StylePages, NoneDisablesTheOtherDecorationsButKeepsTheirChecks)
{
    CNdbStyle style = Named(QStringLiteral("Plain"));
    bool underlineEnabled = true;
    EXPECT_TRUE(Edit(style,
                     [&](QWidget* sheet)
                     {
                         // The underline check is set before None, so the case proves the check
                         // survives while disabled.
                         Click(sheet, IDC_UNDERLINE);
                         Click(sheet, IDC_NONE);
                         underlineEnabled = Control(sheet, IDC_UNDERLINE)->IsWindowEnabled();
                         ClickButton(sheet, QStringLiteral("OK"));
                     }));
    EXPECT_FALSE(underlineEnabled);
    // Both bits are stored together: None plus the kept underline.
    EXPECT_EQ(style.GetInt(StyleTextDecoration, 0), NdbDecorationNone | NdbDecorationUnderline);
}

TEST_F(StylePages, NormalLetterSpacingIsAZeroLengthWithoutUnitAndOpensAsNormal)
{
    CNdbStyle style = Named(QStringLiteral("Spaced"));
    // A line height of 0.4 em opens as "Normal" in IDC_LINES, yet stays stored as it was since it
    // is not touched.
    style.SetField(StyleLineHeight, CNdbFieldValue(0.4f, NdbUnitEm));
    EXPECT_TRUE(Edit(style,
                     [](QWidget* sheet)
                     {
                         ShowPage(sheet, LayoutPage);
                         EXPECT_EQ(Combo(sheet, IDC_LINES)->currentText(), QStringLiteral("Normal"));
                         Choose(sheet, IDC_LETTERS, QStringLiteral("Normal"));
                         ClickButton(sheet, QStringLiteral("OK"));
                     }));
    EXPECT_EQ(Length(style, StyleLetterSpacing), QStringLiteral("zero"));
    EXPECT_EQ(Length(style, StyleLineHeight), QStringLiteral("0.4em")) << "an untouched line height stays";
    QString mode;
    int unit = 0;
    Edit(style,
         [&](QWidget* sheet)
         {
             ShowPage(sheet, LayoutPage);
             mode = Combo(sheet, IDC_LETTERS)->currentText();
             unit = Combo(sheet, IDC_LETTERS_UNIT)->currentIndex();
             ClickButton(sheet, QStringLiteral("Cancel"));
         });
    EXPECT_EQ(mode, QStringLiteral("Normal"));
    // Reopened, the letter spacing shows "Normal" with no unit selected.
    EXPECT_EQ(unit, -1);
}

TEST_F(StylePages, MarginsStoreFourZerosOrKeepTheirOwnUnitsAndFractions)
{
    CNdbStyle plain = Named(QStringLiteral("Plain"));
    EXPECT_TRUE(Edit(plain,
                     [](QWidget* sheet)
                     {
                         ShowPage(sheet, LayoutPage);
                         Click(sheet, IDC_DEFAULT_MARGINS);
                         ClickButton(sheet, QStringLiteral("OK"));
                     }));
    // Length gives "0" here, not "zero", so each of the four stored zeros carries a unit.
    for (int id : {StyleMarginTop, StyleMarginBottom, StyleMarginLeft, StyleMarginRight})
        EXPECT_EQ(Length(plain, id), QStringLiteral("0")) << id;

    CNdbStyle mixed = Named(QStringLiteral("Mixed"));
    // Top in px, bottom in em, left in pt and right absent, so the one unit box can show no single
    // unit.
    mixed.SetField(StyleMarginTop, CNdbFieldValue(10.0f, NdbUnitPx));
    mixed.SetField(StyleMarginBottom, CNdbFieldValue(1.5f, NdbUnitEm));
    mixed.SetField(StyleMarginLeft, CNdbFieldValue(2.0f, NdbUnitPt));
    int unit = 0;
    EXPECT_TRUE(Edit(mixed,
                     [&](QWidget* sheet)
                     {
                         ShowPage(sheet, LayoutPage);
                         unit = Combo(sheet, IDC_MARGIN_UNIT)->currentIndex();
                         TypeInto(sheet, IDC_TOP_MARGIN, QStringLiteral("12"));
                         ClickButton(sheet, QStringLiteral("OK"));
                     }));
    EXPECT_EQ(unit, -1) << "sides in different units show no unit";
    // The typed top value keeps the px unit it had, and the untouched sides keep theirs. The
    // absent right side is written as "0".
    EXPECT_EQ(Length(mixed, StyleMarginTop), QStringLiteral("12px"));
    EXPECT_EQ(Length(mixed, StyleMarginBottom), QStringLiteral("1.5em"));
    EXPECT_EQ(Length(mixed, StyleMarginLeft), QStringLiteral("2pt"));
    EXPECT_EQ(Length(mixed, StyleMarginRight), QStringLiteral("0"));
}

TEST_F(StylePages, AStyleWithOnlyARightBorderColourWritesEveryBorderOnceChanged)
{
    FillPalette(newsletter->Palette());
    CNdbStyle style = Named(QStringLiteral("Edged"));
    // Only the right border colour is set, so the default border check opens unchecked.
    style.SetField(StyleBorderRightColor, CNdbFieldValue(CNdbColor(SkyKey)));
    bool defaultBorder = true;
    QStringList heard;
    EXPECT_TRUE(Edit(
        style,
        [&](QWidget* sheet)
        {
            ShowPage(sheet, BackgroundPage);
            defaultBorder = qobject_cast<QCheckBox*>(Widget(Control(sheet, IDC_DEFAULT_BORDER)))->isChecked();
            for (const int id : {IDC_TOP_BORDER_COLOR, IDC_BOTTOM_BORDER_COLOR, IDC_LEFT_BORDER_COLOR,
                                 IDC_RIGHT_BORDER_COLOR})
                heard << Widget(Control(sheet, id))->accessibleName();
            // Changing the top width makes OK write all four sides: the other widths as 1px, all
            // styles as 4 and the unset colours as black.
            TypeInto(sheet, IDC_TOP_BORDER_WIDTH, QStringLiteral("2"));
            ClickButton(sheet, QStringLiteral("OK"));
        }));
    EXPECT_FALSE(defaultBorder);
    EXPECT_EQ(heard, (QStringList{"Top border color: #000000", "Bottom border color: #000000",
                                  "Left border color: #000000", "Right border color: 2. Sky (#6699CC)"}))
        << "each square heard with its side";
    EXPECT_EQ(Length(style, StyleBorderTopWidth), QStringLiteral("2px"));
    for (int id : {StyleBorderBottomWidth, StyleBorderLeftWidth, StyleBorderRightWidth})
        EXPECT_EQ(Length(style, id), QStringLiteral("1px")) << id;
    for (int id : {StyleBorderTopStyle, StyleBorderBottomStyle, StyleBorderLeftStyle, StyleBorderRightStyle})
        EXPECT_EQ(style.GetInt(id, -1), 4) << id;
    CNdbFieldValue color;
    ASSERT_TRUE(style.GetField(StyleBorderRightColor, color));
    EXPECT_EQ(*color.GetColor(), CNdbColor(SkyKey));
    ASSERT_TRUE(style.GetField(StyleBorderTopColor, color));
    EXPECT_EQ(*color.GetColor(), CNdbColor(0, 0, 0));
}

TEST_F(StylePages, RemovingTheBackgroundImageRemovesItsEffectAndACustomPositionTakesALength)
{
    auto image = std::make_unique<CNdbResource>();
    // The newsletter resource and the style's background refer to each other by this id string.
    const QString key = QStringLiteral("{0B7A1E52-0000-4000-8000-0000000000F1}");
    image->SetField(ResourceId, CNdbFieldValue(key));
    image->SetField(ResourceFileName, CNdbFieldValue(QStringLiteral("paper.png")));
    image->SetField(ResourcePath, CNdbFieldValue(QStringLiteral("img/paper.png")));
    newsletter->Layout().AddResource(std::move(image));

    CNdbStyle style = Named(QStringLiteral("Papered"));
    style.SetField(StyleBackgroundImage, CNdbFieldValue(key));
    style.SetField(StyleBackgroundPipeline, CNdbFieldValue(QStringLiteral("0123456789abcdef")));
    QString shownName;
    bool valueEnabledBefore = true;
    bool valueEnabledAfter = false;
    bool removeEnabledAfter = true;
    // Separate script for the confirmation box that Remove raises; it is started before Edit so it
    // is waiting when the box opens.
    ModalScript question;
    question.ThenShowing(QStringLiteral("Are you sure you wish to remove the background image?"),
                         [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); });
    question.Start();
    EXPECT_TRUE(Edit(style,
                     [&](QWidget* sheet)
                     {
                         ShowPage(sheet, BackgroundPage);
                         shownName = Control(sheet, IDC_BACKGROUND_IMAGE_NAME)->GetWindowText();
                         valueEnabledBefore = Control(sheet, IDC_BACKGROUND_POS_X_VALUE)->IsWindowEnabled();
                         // Choosing "Custom" enables the value field that was disabled, and the
                         // typed 15 is stored as 15px with position kind 3.
                         Choose(sheet, IDC_BACKGROUND_POS_X, QStringLiteral("Custom"));
                         valueEnabledAfter = Control(sheet, IDC_BACKGROUND_POS_X_VALUE)->IsWindowEnabled();
                         TypeInto(sheet, IDC_BACKGROUND_POS_X_VALUE, QStringLiteral("15"));
                         Click(sheet, IDC_BACKGROUND_REMOVE);
                         // Once the image is removed, the Remove button is disabled.
                         removeEnabledAfter = Control(sheet, IDC_BACKGROUND_REMOVE)->IsWindowEnabled();
                         ClickButton(sheet, QStringLiteral("OK"));
                     }));
    EXPECT_TRUE(question.Finished());
    EXPECT_EQ(shownName, QStringLiteral("paper.png"));
    EXPECT_FALSE(valueEnabledBefore);
    EXPECT_TRUE(valueEnabledAfter);
    EXPECT_FALSE(removeEnabledAfter);
    EXPECT_EQ(style.GetInt(StyleBackgroundPositionX, -1), 3);
    EXPECT_EQ(Length(style, StyleBackgroundPositionXLength), QStringLiteral("15px"));
    // Only the horizontal position was set to custom, so no vertical length is written.
    EXPECT_EQ(Length(style, StyleBackgroundPositionYLength), QStringLiteral("absent"));
    // Removing the image clears both the image id and its pipeline.
    EXPECT_TRUE(style.GetString(StyleBackgroundImage).isEmpty());
    EXPECT_TRUE(style.GetString(StyleBackgroundPipeline).isEmpty());
}

TEST_F(StylePages, DefaultCursorAndEmptyCustomSettingsRemoveTheirFields)
{
    CNdbStyle style = Named(QStringLiteral("Pointed"));
    // Cursor 2 opens as "Pointer" in the combo.
    style.SetField(StyleCursor, CNdbFieldValue(NdbValueCursor, 2));
    style.SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("color:red;")));
    QString cursor;
    EXPECT_TRUE(Edit(style,
                     [&](QWidget* sheet)
                     {
                         ShowPage(sheet, MiscPage);
                         cursor = Combo(sheet, IDC_CURSOR)->currentText();
                         Choose(sheet, IDC_CURSOR, QStringLiteral("Default"));
                         // Empties the custom settings field, then Backspace in it, after which OK
                         // leaves no free CSS field.
                         TypeInto(sheet, IDC_CUSTOM_SETTINGS, QString());
                         QTest::keyClick(Widget(Control(sheet, IDC_CUSTOM_SETTINGS)), Qt::Key_Backspace);
                         ClickButton(sheet, QStringLiteral("OK"));
                     }));
    EXPECT_EQ(cursor, QStringLiteral("Pointer"));
    CNdbFieldValue value;
    EXPECT_FALSE(style.GetField(StyleCursor, value));
    EXPECT_FALSE(style.GetField(StyleFreeCss, value));
}

// Every unit of every unit box shows whole, at this scale and at twice it (the case runs at both),
// and no box (one that grew for its units, or one taller than its row) covers a field beside it
// nor the frame of its group.
TEST_F(StylePages, EveryUnitShowsWholeAndNoBoxCoversItsNeighbours)
{
    CNdbStyle style = Named(QStringLiteral("Quote"));
    QStringList faults;
    // Collects cut list entries, then each visible combo that overlaps a visible sibling. A group
    // box counts only when it does not wholly contain the combo, so a box may sit inside its
    // group's frame but not across it.
    const auto checkBoxes = [&](QWidget* page)
    {
        faults << CutListEntries(page);
        for (QComboBox* box : page->findChildren<QComboBox*>())
        {
            if (!box->isVisible())
                continue;
            for (QWidget* other : box->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            {
                const bool frame = qobject_cast<QGroupBox*>(other) != nullptr;
                const QRect area = other->geometry();
                if (other != box && other->isVisible() && area.intersects(box->geometry()) &&
                    (!frame || !area.contains(box->geometry())))
                    faults << QStringLiteral("%1 covers %2")
                                  .arg(LayoutCheckDetail::NameOf(box), LayoutCheckDetail::NameOf(other));
            }
        }
    };
    Edit(style,
         [&](QWidget* sheet)
         {
             for (int page = FontPage; page <= MiscPage; ++page)
             {
                 ShowPage(sheet, page);
                 // The pages are found among the sheet's children by their CPropertyPage type;
                 // only the visible one is checked on each pass.
                 for (QWidget* child : sheet->findChildren<QWidget*>())
                     if (child->isVisible() && dynamic_cast<CPropertyPage*>(CWnd::FromHandle(child)))
                         checkBoxes(child);
             }
             ClickButton(sheet, QStringLiteral("Cancel"));
         });
    // All faults of all pages are printed together, one per line.
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// On a screen too small for the sheet (twice the size on 1024 x 768) the sheet scrolls, and every
// field that Tab reaches on each page is brought on the screen, not only the page it lies on.
// Each step's picture is kept as style_caption_tab_<page>_<step>.png.
TEST_F(StylePages, TabBringsEachFocusedFieldOfAScrollingSheetOnTheScreen)
{
    CNdbStyle caption = Named(QStringLiteral("Caption"));
    Edit(caption,
         [&](QWidget* sheet)
         {
             QWidget* window = sheet->window();
             EXPECT_EQ(window->windowTitle(), QStringLiteral("Style - Caption"));
             int buttonRowTop = window->height();
             for (const QPushButton* button : window->findChildren<QPushButton*>())
             {
                 if (button->parentWidget() == window && button->isVisible())
                     buttonRowTop = std::min(buttonRowTop, button->y());
             }
             // The part of the sheet that scrolls and is not hidden by its bars or its buttons.
             const auto view = [&]
             {
                 QRect shown(0, 0, window->width(), buttonRowTop);
                 for (const QScrollBar* bar : window->findChildren<QScrollBar*>())
                 {
                     if (bar->parentWidget() != window || !bar->isVisible())
                         continue;
                     if (bar->orientation() == Qt::Vertical)
                         shown.setRight(std::min(shown.right(), bar->x() - 1));
                     else
                         shown.setBottom(std::min(shown.bottom(), bar->y() - 1));
                 }
                 return shown;
             };
             const QList<QScrollBar*> bars = window->findChildren<QScrollBar*>();
             ASSERT_TRUE(std::any_of(bars.begin(), bars.end(),
                                     [&](const QScrollBar* bar)
                                     { return bar->parentWidget() == window && bar->isVisible(); }))
                 << "the sheet does not scroll here";
             int stops = 0;
             for (int page = FontPage; page <= MiscPage; ++page)
             {
                 ShowPage(sheet, page);
                 QSet<QWidget*> reached;
                 // At most 60 Tab presses per page. The loop ends when focus is lost or returns to
                 // a field already reached, which means the page's Tab order has wrapped.
                 for (int step = 0; step < 60; ++step)
                 {
                     QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                     QWidget* focus = QApplication::focusWidget();
                     if (!focus || reached.contains(focus))
                         break;
                     reached.insert(focus);
                     QCoreApplication::processEvents();
                     // Every step's picture is saved before the check, so a failing step has its
                     // picture too.
                     window->grab().save(ArtifactPath(QStringLiteral("style_caption_tab_%1_%2.png")
                                                          .arg(page)
                                                          .arg(step, 2, 10, QChar('0'))));
                     // The window's own buttons sit outside the scrolling part, so they are not
                     // checked.
                     if (qobject_cast<QPushButton*>(focus) && focus->parentWidget() == window)
                         continue;
                     const QRect field(focus->mapTo(window, QPoint(0, 0)), focus->size());
                     const QRect shown = view();
                     // A field larger than the view needs only its top-left corner shown. For
                     // example, a 300x40 field in an 800x500 view must lie wholly inside it.
                     const bool fits = field.width() <= shown.width() && field.height() <= shown.height();
                     EXPECT_TRUE(fits ? shown.contains(field) : shown.contains(field.topLeft()))
                         << "page " << page << " step " << step << ": " << focus->metaObject()->className()
                         << " at " << field.x() << "," << field.y() << " " << field.width() << "x"
                         << field.height() << " in a view of " << shown.width() << "x" << shown.height();
                     ++stops;
                 }
             }
             // More than 20 stops over the four pages, so a Tab that reached almost nothing fails.
             EXPECT_GT(stops, 20) << "Tab reached the fields of the pages";
             ClickButton(sheet, QStringLiteral("Cancel"));
         });
}

TEST_F(StylePages, PicturesOfTheFourPagesWithTheirPreviews)
{
    // Web pages show in pictures of a real display only: run under Xvfb with QT_QPA_PLATFORM=xcb.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "pictures of web previews need a display: registered on X only";
    FillPalette(newsletter->Palette());
    CNdbStyle* normal = FindStyle(*newsletter, QStringLiteral("Normal"));
    // Red text matching the colour that showsStyle looks for in each preview.
    normal->SetField(StyleColor, CNdbFieldValue(CNdbColor(180, 30, 40)));
    normal->SetField(StyleBackgroundColor, CNdbFieldValue(CNdbColor(SkyKey)));
    normal->SetField(StyleBorderBottomWidth, CNdbFieldValue(2.0f, NdbUnitPx));
    normal->SetField(StyleBorderBottomStyle, CNdbFieldValue(NdbValueBorderStyle, 4));
    normal->SetField(StyleLetterSpacing, CNdbFieldValue(1.0f, NdbUnitPx));
    Edit(*normal,
         [&](QWidget* sheet)
         {
             for (int page = FontPage; page <= MiscPage; ++page)
             {
                 ShowPage(sheet, page);
                 std::vector<QRect> previews;
                 for (QWebEngineView* view : sheet->findChildren<QWebEngineView*>())
                 {
                     if (!view->isVisible())
                         continue;
                     EXPECT_TRUE(
                         WaitFor([view] { return !Evaluate(view->page(), ParagraphStyleScript).isEmpty(); }));
                     // Preview area in the window's logical coordinates, scaled to pixels later.
                     previews.push_back(AreaInWindow(view));
                 }
                 // Each preview shows the sample text in the style's red; a picture at another
                 // scale has that many pixels to a point.
                 const auto showsStyle = [&](const QImage& grab)
                 {
                     // Maps logical areas to pixels of the grab; at a ratio of 2 a 100x50 preview
                     // becomes 200x100 pixels.
                     const QTransform toPixels =
                         QTransform::fromScale(grab.devicePixelRatio(), grab.devicePixelRatio());
                     return std::all_of(
                         previews.begin(), previews.end(),
                         [&](const QRect& preview)
                         { return PixelsNear(grab, toPixels.mapRect(preview), qRgb(180, 30, 40)) > 50; });
                 };
                 QImage picture;
                 // shown reports whether a grab of the window met showsStyle; picture receives the
                 // grab that is saved.
                 const bool shown = GrabWhenShown(sheet->window(), showsStyle, picture);
                 // Pictures at another scale keep a name of their own.
                 const QString scale =
                     picture.devicePixelRatio() == 1
                         ? QString()
                         : QStringLiteral("_at%1").arg(qRound(picture.devicePixelRatio() * 100));
                 // Pages 0 to 3 are saved as style_page_130 to style_page_133.
                 picture.save(ArtifactPath(QStringLiteral("style_page_%1%2.png").arg(130 + page).arg(scale)));
                 EXPECT_TRUE(shown) << "page " << page << " never showed the style in its previews";
             }
             ClickButton(sheet, QStringLiteral("Cancel"));
         });
}
