/*
 * Tests the styles dialog against a fixture newsletter. It covers adding blank and cloned styles,
 * renaming, refusals on system styles, deleting, editing Normal through its property sheet, and
 * checks that Cancel or an untouched OK leaves every field as it was. Helpers read the style tree
 * as "name/second column" rows, click rows at their centre as a user would, and reach the embedded
 * web preview through a fixed control id. Each test queues ModalScript steps in the order the
 * windows should appear, runs DoModal, and then reads the fixture's newsletter. The edit test also
 * loads the newsletter page through the local server and checks the CSS it serves.
 */
#include "dialogs/DlgStyles.h"
#include "ColorTestSupport.h"
#include "ScreenPicture.h"
#include "StyleTestSupport.h"
#include "res/dialogs/PageStyle1.h"
#include "res/dialogs/PageStyle3.h"
#include "res/dialogs/PageStyle4.h"
#include "res/dialogs/StyleAdd.h"
#include "res/dialogs/StyleRename.h"
#include "res/dialogs/Styles.h"
#include "support/CaseWait.h"
#include "support/LocalServerKey.h"
#include "webserver/CssWriters.h"
#include "webserver/NewsletterPageSource.h"

using namespace ColorTest;
using namespace StyleTest;
using namespace ndb;

namespace
{
// The preview is looked up under this id.
constexpr int IdPreview = 4711;

const QString StylesTitle = QStringLiteral("Styles");

QTreeWidget* StyleList(QWidget* window)
{
    // Null if the control is not a QTreeWidget.
    return qobject_cast<QTreeWidget*>(Widget(Control(window, IDC_STYLES_LIST)));
}

// Example row: "Heading 1/Yes". Normal is a "Yes" row and is refused rename and delete as a system
// style, while the clone and the added styles show "No".
QStringList StyleRows(QWidget* window)
{
    QStringList rows;
    QTreeWidget* list = StyleList(window);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char('/') + list->topLevelItem(i)->text(1);
    return rows;
}

QString SelectedRow(QWidget* window)
{
    const QList<QTreeWidgetItem*> selected = StyleList(window)->selectedItems();
    // Empty when no row or more than one row is selected, so the tests cannot mistake a
    // multi-selection for a single row.
    return selected.size() == 1 ? selected.front()->text(0) : QString();
}

void SelectRow(QWidget* window, const QString& name)
{
    // Press and release are sent to the viewport at the row's centre, so the dialog's own click
    // handling runs, including its preview update. Setting the selection directly would skip that.
    QTreeWidget* list = StyleList(window);
    const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    // An ASSERT inside a void helper only leaves this helper, but the failure is still recorded
    // for the test.
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    // Scrolled into view first, since a row outside the viewport has no point inside it that could
    // be clicked.
    list->scrollToItem(found.front());
    const QPoint at = list->visualItemRect(found.front()).center();
    SendMouse(list->viewport(), QEvent::MouseButtonPress, at);
    SendMouse(list->viewport(), QEvent::MouseButtonRelease, at);
}

QWebEnginePage* PreviewPage(QWidget* window)
{
    auto* view = qobject_cast<QWebEngineView*>(Widget(Control(window, IdPreview)));
    // Null if that control is missing or is not a web view.
    return view ? view->page() : nullptr;
}

// Every field as text, to compare a style before and after.
QString FieldsText(const CNdbStyle& style)
{
    QString text;
    for (const auto& [id, value] : style.GetFields())
    {
        // One "id:type:int:unit:string:colour;" entry per field, in the order GetFields yields
        // them. The two-string arg fills %5 and %6 together, and the colour part is empty when the
        // value has no colour.
        text += QStringLiteral("%1:%2:%3:%4:%5:%6;")
                    .arg(id)
                    .arg(value.GetType())
                    .arg(value.GetInt())
                    .arg(value.GetUnit())
                    .arg(value.GetString(), value.GetColor() ? value.GetColor()->ToText() : QString());
    }
    return text;
}

// Empty fixture subclass. The context and newsletter come from StyledNewsletter.
class Styles : public StyledNewsletter
{
};
} // namespace

TEST_F(Styles, AddCloneRenameRefuseAndDelete)
{
    CDlgStyles dialog(&context);
    QStringList opened;
    QString firstSelected;
    QString afterAdd;
    QString afterDelete;
    QStringList closing;
    ModalScript script;
    script
        .ThenTitled(
            StylesTitle,
            [&](QWidget* window)
            {
                opened = StyleRows(window);
                // The first row, Boxed, is already selected when the dialog opens.
                firstSelected = SelectedRow(window);
                // With Boxed selected, Add still offers a blank style, so the base combo is
                // disabled in the first Add step.
                Click(window, IDC_STYLES_ADD);
                afterAdd = SelectedRow(window);
                // Selecting Heading 1 before Add makes it the base that the Clone option shows.
                SelectRow(window, QStringLiteral("Heading 1"));
                Click(window, IDC_STYLES_ADD);
                SelectRow(window, QStringLiteral("Intro"));
                Click(window, IDC_STYLES_RENAME);
                // Rename and then Delete on Normal raise the two refusal boxes, in that order, and
                // change nothing.
                SelectRow(window, QStringLiteral("Normal"));
                Click(window, IDC_STYLES_RENAME);
                Click(window, IDC_STYLES_DELETE);
                SelectRow(window, QStringLiteral("Quote"));
                Click(window, IDC_STYLES_DELETE);
                // Read after the confirmed delete of Quote, so it shows where the selection moved.
                afterDelete = SelectedRow(window);
                closing = StyleRows(window);
                // Waits until the preview has produced paragraph styles and then until the view
                // has painted, so the screenshot shows a rendered preview.
                EXPECT_TRUE(
                    WaitFor([&] { return !Evaluate(PreviewPage(window), ParagraphStyleScript).isEmpty(); }));
                EXPECT_TRUE(AwaitPaintedPage(Widget(Control(window, IdPreview))));
                SaveArtifact(*CWnd::FromHandle(window), QStringLiteral("dialog_224.png"));
                ClickButton(window, QStringLiteral("Close"));
            })
        .ThenTitled(QStringLiteral("Add Style"),
                    [](QWidget* window)
                    {
                        EXPECT_FALSE(Control(window, IDC_STYLES)->IsWindowEnabled())
                            << "a blank style has no base";
                        // Typed with spaces around it. The list later shows "Intro", so Add trims
                        // the name.
                        TypeInto(window, IDC_NAME, QStringLiteral(" Intro "));
                        SaveArtifact(*CWnd::FromHandle(window), QStringLiteral("dialog_222.png"));
                        ClickButton(window, QStringLiteral("OK"));
                    })
        .ThenTitled(QStringLiteral("Add Style"),
                    [](QWidget* window)
                    {
                        Click(window, IDC_CLONE);
                        EXPECT_TRUE(Control(window, IDC_STYLES)->IsWindowEnabled());
                        EXPECT_EQ(Combo(window, IDC_STYLES)->currentText(), QStringLiteral("Heading 1"));
                        TypeInto(window, IDC_NAME, QStringLiteral("Heading Copy"));
                        ClickButton(window, QStringLiteral("OK"));
                    })
        .ThenTitled(QStringLiteral("Rename Style"),
                    [](QWidget* window)
                    {
                        EXPECT_EQ(Control(window, IDC_STYLE_RENAME_NAME)->GetWindowText(),
                                  QStringLiteral("Intro"));
                        // Rename keeps these spaces, as the "  Intro Two /No" row and the later
                        // lookup show.
                        TypeInto(window, IDC_STYLE_RENAME_NAME, QStringLiteral("  Intro Two "));
                        SaveArtifact(*CWnd::FromHandle(window), QStringLiteral("dialog_225.png"));
                        ClickButton(window, QStringLiteral("OK"));
                    })
        .ThenShowing(QStringLiteral("System Styles can't be renamed."),
                     [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); })
        .ThenShowing(QStringLiteral("System styles can't be deleted!"),
                     [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); })
        .ThenShowing(QStringLiteral("Are your sure to delete style Quote?"),
                     [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); });
    script.Start();
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(dialog.IsModified());

    // Sorted by name, with Boxed and Quote the only "No" rows at the start.
    EXPECT_EQ(opened,
              (QStringList{"Boxed/No", "Heading 1/Yes", "Heading 2/Yes", "Heading 3/Yes", "Heading 4/Yes",
                           "Heading 5/Yes", "Heading 6/Yes", "Normal/Yes", "Quote/No"}));
    EXPECT_EQ(firstSelected, QStringLiteral("Boxed"));
    EXPECT_EQ(afterAdd, QStringLiteral("Intro")) << "the new style is selected where the sorted list put it";
    EXPECT_EQ(afterDelete, QStringLiteral("Normal")) << "the row above the deleted one";
    EXPECT_TRUE(closing.contains(QStringLiteral("  Intro Two /No")));
    EXPECT_TRUE(closing.contains(QStringLiteral("Heading Copy/No")));
    EXPECT_FALSE(closing.contains(QStringLiteral("Quote/No")));

    // Looked up with the exact spaced name, because Rename stored it untrimmed.
    const CNdbStyle* intro = FindStyle(*newsletter, QStringLiteral("  Intro Two "));
    ASSERT_TRUE(intro) << "Rename keeps the name as typed, Add trimmed it";
    // The two added styles take c5 and c6 in the order they were added, which leaves the
    // newsletter's counter at 6.
    EXPECT_EQ(intro->GetString(StyleRuleName), QStringLiteral("c5"));
    const CNdbStyle* copy = FindStyle(*newsletter, QStringLiteral("Heading Copy"));
    const CNdbStyle* heading = FindStyle(*newsletter, QStringLiteral("Heading 1"));
    ASSERT_TRUE(copy && heading);
    EXPECT_EQ(copy->GetString(StyleRuleName), QStringLiteral("c6"));
    CNdbFieldValue flag;
    // The clone drops the element flag, which turns it from a system style into a class style.
    EXPECT_FALSE(copy->GetField(StyleElementFlag, flag)) << "a clone of a system style is a class style";
    CNdbStyle expected;
    // Built from Heading 1 with only the flag, the display name and the rule name changed, so any
    // other difference in the clone fails the text comparison.
    expected = *heading;
    expected.RemoveField(StyleElementFlag);
    expected.SetField(StyleDisplayName, CNdbFieldValue(QStringLiteral("Heading Copy")));
    expected.SetField(StyleRuleName, CNdbFieldValue(QStringLiteral("c6")));
    EXPECT_EQ(FieldsText(*copy), FieldsText(expected));
    EXPECT_EQ(newsletter->GetInt(NewsletterLastClassStyle, 0), 6);
    EXPECT_FALSE(FindStyle(*newsletter, QStringLiteral("Quote")));
    EXPECT_TRUE(FindStyle(*newsletter, QStringLiteral("Normal")));
}

TEST_F(Styles, EditedNormalStyleReachesThePreviewAndTheServedPage)
{
    // 14pt is 14 times 96/72, which is 18.6667px. The blue comes from the grid cell the popup step
    // picks, and the CSS check writes it as #0000FF.
    const QString wanted = QStringLiteral("rgb(0, 0, 255)|18.6667px|solid 3px|none|2px");
    // Normal's existing field ids plus the ids the edit is expected to add. The list is sorted and
    // duplicates are dropped, since an id Normal already had may appear in both.
    std::vector<int> expectedIds = FieldIds(*FindStyle(*newsletter, QStringLiteral("Normal")));
    for (int id : {210, 400, 700, 710, 720, 730, 740, 750, 760, 770, 780, 790, 800, 810, 9999})
        expectedIds.push_back(id);
    std::sort(expectedIds.begin(), expectedIds.end());
    expectedIds.erase(std::unique(expectedIds.begin(), expectedIds.end()), expectedIds.end());
    CDlgStyles dialog(&context);
    QString previewStyle;
    ModalScript script;
    script
        .ThenTitled(StylesTitle,
                    [&](QWidget* window)
                    {
                        SelectRow(window, QStringLiteral("Normal"));
                        Click(window, IDC_STYLES_EDIT);
                        // Polls the dialog's preview until its paragraph style reads as wanted and
                        // returns the last value seen.
                        previewStyle = WaitForParagraphStyle(PreviewPage(window), wanted);
                        ClickButton(window, QStringLiteral("Close"));
                    })
        .ThenTitled(QStringLiteral("Style - Normal"),
                    [](QWidget* sheet)
                    {
                        // The press opens the colour popup. The next step recognises the popup by
                        // its size and picks cell 5.
                        SendMouse(Widget(Swatch(sheet, IDC_TEXT_COLOR)), QEvent::MouseButtonPress,
                                  QPoint(3, 3));
                        TypeInto(sheet, IDC_SIZE, QStringLiteral("14"));
                        // Page indexes start at 0. Page 2 holds the border controls, page 3 the
                        // custom CSS box.
                        ShowPage(sheet, 2);
                        Click(sheet, IDC_DEFAULT_BORDER);
                        // Top, left and right borders are set to None, leaving only the bottom
                        // one, whose width becomes 3.
                        for (int id : {IDC_TOP_BORDER_STYLE, IDC_LEFT_BORDER_STYLE, IDC_RIGHT_BORDER_STYLE})
                            Choose(sheet, id, QStringLiteral("None"));
                        TypeInto(sheet, IDC_BOTTOM_BORDER_WIDTH, QStringLiteral("3"));
                        ShowPage(sheet, 3);
                        TypeInto(sheet, IDC_CUSTOM_SETTINGS, QStringLiteral("letter-spacing:2px;"));
                        ClickButton(sheet, QStringLiteral("OK"));
                    })
        .Then([](QWidget* w) { return w->size() == QSize(256, 506); },
              [](QWidget* popup) { SendMouse(popup, QEvent::MouseButtonPress, CellCentre(5)); });
    script.Start();
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(dialog.IsModified());
    EXPECT_EQ(previewStyle, wanted) << "the dialog's preview";

    const CNdbStyle* normal = FindStyle(*newsletter, QStringLiteral("Normal"));
    ASSERT_TRUE(normal);
    // Only the ids the edit touched were added, so each page writes only what changed rather than
    // every field it shows.
    EXPECT_EQ(FieldIds(*normal), expectedIds) << "the pages wrote only what was changed";
    CNdbFieldValue size;
    ASSERT_TRUE(normal->GetField(StyleFontSize, size));
    EXPECT_EQ(size.FormatLength(), QStringLiteral("14pt"));
    EXPECT_EQ(normal->GetString(StyleFreeCss), QStringLiteral("letter-spacing:2px;"));

    // Installed on the profile before the page is created, so every request the page makes passes
    // through the interceptor.
    CLocalServerKeyInterceptor key;
    QWebEngineProfile profile;
    profile.setUrlRequestInterceptor(&key);
    QWebEnginePage page(&profile);
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    page.load(QUrl(context.MakeServerUrl(FileName)));
    // loaded is set only when loadFinished reports success, so a failed load times out here.
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    // Reads the first style element of the served page.
    const QString css = Evaluate(&page, QStringLiteral("document.querySelector('style').textContent"));
    for (const char* declaration :
         {".normal, p {", "color:#0000FF;", "font-size:14pt;", "border-bottom-width:3px;",
          "border-bottom-style:solid;", "letter-spacing:2px;"})
        EXPECT_TRUE(css.contains(QLatin1String(declaration))) << declaration;
    EXPECT_EQ(WaitForParagraphStyle(&page, wanted), wanted) << "the served page";
}

TEST_F(Styles, CancelChangesNothingAndAnUntouchedOkKeepsEveryField)
{
    // Fields in several units, plus a palette colour by key, that an untouched OK must keep byte
    // for byte.
    CNdbStyle* quote = FindStyle(*newsletter, QStringLiteral("Quote"));
    quote->SetField(StyleFontSize, CNdbFieldValue(10.5f, NdbUnitPt));
    quote->SetField(StyleLineHeight, CNdbFieldValue(0.4f, NdbUnitEm));
    quote->SetField(StyleMarginTop, CNdbFieldValue(10.0f, NdbUnitPx));
    quote->SetField(StyleMarginBottom, CNdbFieldValue(1.5f, NdbUnitEm));
    quote->SetField(StyleBorderRightColor, CNdbFieldValue(CNdbColor(SkyKey)));
    quote->SetField(StyleBackgroundPositionXLength, CNdbFieldValue(2.5f, NdbUnitMm));
    const QString before = FieldsText(*quote);

    // The same script runs twice: once cancelling after real edits, once pressing OK without
    // changes. Each pass uses a fresh dialog.
    for (const QString& button : {QStringLiteral("Cancel"), QStringLiteral("OK")})
    {
        CDlgStyles dialog(&context);
        ModalScript script;
        script
            .ThenTitled(StylesTitle,
                        [&](QWidget* window)
                        {
                            SelectRow(window, QStringLiteral("Quote"));
                            Click(window, IDC_STYLES_EDIT);
                            ClickButton(window, QStringLiteral("Close"));
                        })
            .ThenTitled(QStringLiteral("Style - Quote"),
                        [&](QWidget* sheet)
                        {
                            // Every page is visited and the sheet returns to page 0, so all pages
                            // have been shown before the sheet closes.
                            for (int page = 1; page < 4; ++page)
                                ShowPage(sheet, page);
                            ShowPage(sheet, 0);
                            if (button == QStringLiteral("Cancel"))
                            {
                                TypeInto(sheet, IDC_SIZE, QStringLiteral("30"));
                                ShowPage(sheet, 2);
                                Click(sheet, IDC_DEFAULT_BORDER);
                            }
                            ClickButton(sheet, button);
                        });
        script.Start();
        dialog.DoModal();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(FieldsText(*quote), before) << button.toStdString();
        // In both passes the field text is unchanged and the dialog reports no modification.
        EXPECT_FALSE(dialog.IsModified()) << "nothing changed: " << button.toStdString();
    }
}

TEST_F(Styles, AnArrowKeyMovesTheSelectionAndThePreviewFollowsIt)
{
    CDlgStyles dialog(&context);
    QString selected;
    QString previewed;
    ModalScript script;
    script.ThenTitled(StylesTitle,
                      [&](QWidget* window)
                      {
                          SelectRow(window, QStringLiteral("Heading 1"));
                          // The key press goes to the tree itself, so the selection moves one row
                          // down to Heading 2.
                          QTest::keyClick(StyleList(window), Qt::Key_Down);
                          selected = SelectedRow(window);
                          const QString script =
                              QStringLiteral("document.querySelector('p').getAttribute('style')");
                          const CNdbStyle* heading2 = FindStyle(*newsletter, QStringLiteral("Heading 2"));
                          QString css;
                          // The expected CSS comes from the same record writer that builds the
                          // newsletter's page.
                          const CNewsletterPageSource source(*newsletter);
                          CPageContext pageContext;
                          pageContext.SetCurrentNewsletter(&source);
                          WriteRecordCss(css, heading2, &pageContext);
                          // Double quotes become single ones so the text matches the preview's
                          // style attribute as read back.
                          css.replace(QLatin1Char('"'), QLatin1Char('\''));
                          // The result is discarded so that a timeout is reported by the EXPECT_EQ
                          // below, which shows the last preview text.
                          std::ignore = WaitFor(
                              [&]
                              {
                                  previewed = Evaluate(PreviewPage(window), script);
                                  return previewed == css;
                              });
                          EXPECT_EQ(previewed, css);
                          ClickButton(window, QStringLiteral("Close"));
                      });
    script.Start();
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(selected, QStringLiteral("Heading 2"));
    // Only moving the selection leaves the dialog unmodified.
    EXPECT_FALSE(dialog.IsModified());
}
