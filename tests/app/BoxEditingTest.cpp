/*
 * Drives the layout editor end to end on a newsletter whose layout holds one box between two
 * paragraphs. The test saves that newsletter, opens it and switches to edit mode, then fills the
 * Box Properties sheet and the Layout Properties dialog through ModalScripts. Each script is
 * started before the context-menu or menu choice that opens its modal window, and the test then
 * waits for the script to finish. The helpers find controls by dialog id and act on them with
 * mouse and keys, and they read the live page back through scripts run in the browser. The checks
 * cover the markup, undo and redo, an untouched OK, Insert Box, the page style, and the saved and
 * regenerated page.
 */
#include "QueuedEvents.h"
#include "ShellTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "editor/PageClicks.h"
#include "editor/WndLayout.h"
#include "res/dialogs/HtmlLayoutProperties.h"
#include "res/dialogs/PageHtmlBox1.h"
#include "res/dialogs/PageHtmlBox2.h"
#include "res/dialogs/PageHtmlBox3.h"
#include "support/CaseWait.h"
#include "support/PageScript.h"
#include "x2/NameMetadata.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTabBar>

using namespace ShellTest;
using DialogTest::ModalScript;

namespace
{
// The id of a control on the shown page of a sheet or in a dialog.
void ClickControl(QWidget* window, int id)
{
    // A checkable button is clicked six pixels in from its left edge at half its height, so a
    // 20-pixel-high check box gets the click at (6, 10); any other control is clicked at its
    // centre.
    QWidget* widget = ControlOf(window, id);
    const bool checkable =
        qobject_cast<QAbstractButton*>(widget) && qobject_cast<QAbstractButton*>(widget)->isCheckable();
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      checkable ? QPoint(6, widget->height() / 2) : widget->rect().center());
}

void TypeIntoControl(QWidget* window, int id, const QString& keys)
{
    // TypeOver works on the control that ControlOf finds by id, so a missing id reaches TypeOver
    // with whatever ControlOf returns.
    DialogTest::TypeOver(ControlOf(window, id), keys);
}

void ChooseEntry(QWidget* window, int id, const QString& text)
{
    // The entry is reached with keys, the way a user would: Home goes to the first entry, then one
    // Down press per index. For "pixels" at index 2 that is Home, Down, Down. If the text is not
    // in the list, findText gives -1, the loop does not run and the first entry stays chosen.
    auto* combo = qobject_cast<QComboBox*>(ControlOf(window, id));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->findText(text); ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

void ShowTab(QWidget* sheet, int index)
{
    // Only the first QTabBar under the sheet is used; index 1 is the second tab. A sheet's
    // controls are clicked only after their tab has been shown.
    QTabBar* tabs = sheet->findChild<QTabBar*>();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

// Picks the grid cell of (0, 204, 0) in the popup of the swatch over the placeholder.
void PickGreen(QWidget* window, int placeholderId)
{
    QWidget* swatch = nullptr;
    // Static labels that share the id are skipped. If several visible controls match, the last one
    // in findChildren order wins.
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        CWnd* wnd = CWnd::FromHandle(child);
        if (wnd && wnd->GetDlgCtrlID() == UINT(placeholderId) && child->isVisibleTo(window) &&
            !child->inherits("QLabel"))
            swatch = child;
    }
    ASSERT_NE(swatch, nullptr);
    // The popup's click is registered before the swatch is pressed, because that press is what
    // opens the popup as a new modal window; the registered action then clicks a cell inside it.
    DialogTest::WhenModalAfter(QApplication::activeModalWidget(),
                               []
                               {
                                   // Cell 24 of the web colours: 52 + 6 * 11 + 4, 27 + 1 * 11 + 4.
                                   DialogTest::SendMouse(QApplication::activeModalWidget(),
                                                         QEvent::MouseButtonPress, QPoint(122, 42));
                               });
    DialogTest::SendMouse(swatch, QEvent::MouseButtonPress, QPoint(5, 5));
    // Lets the queued events from the popup's click reach the sheet before the caller goes on to
    // the next control.
    AwaitQueuedEvents();
}

QString Evaluate(CIEBrowser& browser, const QString& script)
{
    return RunInPage(browser, script).toString();
}

QString BoxMarkup(CIEBrowser& browser)
{
    // Gives an empty string while the page has no div.sys_div; the wait after Ctrl+E uses this to
    // tell when the edit-mode page is ready.
    return Evaluate(browser, QStringLiteral("(function () { const d = document.querySelector('div.sys_div');"
                                            " return d ? d.outerHTML : ''; })()"));
}

QString BodyStyle(CIEBrowser& browser)
{
    return Evaluate(browser, QStringLiteral("document.body.getAttribute('style') || ''"));
}

QPoint CentreOf(CIEBrowser& browser, const QString& selector)
{
    // The point is the element's horizontal centre and 8 pixels below its top, inside its first
    // line. A box at left 100, width 400, top 50 gives "300,58", which becomes (300, 58). A reply
    // that does not split into two parts gives (0, 0).
    const QStringList point =
        Evaluate(browser, QStringLiteral(
                              "(function () { const r = document.querySelector('%1').getBoundingClientRect();"
                              " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + 8); })()")
                              .arg(selector))
            .split(u',');
    return point.size() == 2 ? QPoint(point[0].toInt(), point[1].toInt()) : QPoint();
}

// A right click at the point and a click on the item of the menu that comes up.
void ChooseFromContextMenu(CIEBrowser& browser, const QPoint& point, const QString& item)
{
    ClickAndAwaitReports(browser, point);
    // This is an EXPECT and not an ASSERT, so a missing menu item lets the test run on to its
    // wait.
    EXPECT_TRUE(ChooseContextItem(browser, point, item)) << "no item " << item.toStdString();
}

const QString Layout =
    QStringLiteral("<p>Intro text</p><div class=\"sys_div\" style=\"width: 50%; height: 50%; "
                   "margin-top: 1.5em;\" name=\"%1\">Boxed text here</div><p>Closing words</p>");
} // namespace

class BoxEditing : public ShellTest::ShellProgram
{
};

// A user edits a box and the page from the edit-mode context menu, with the mouse and keys: the
// live page, one Undo, the saved file and the generated page show the changes; an untouched OK
// changes nothing.
TEST_F(BoxEditing, BoxAndPagePropertiesFromTheContextMenu)
{
    ndb::CNdbNewsletter letter(QStringLiteral("June"));
    // Each run gets a fresh GUID as the newsletter's id. The name metadata marks the box's
    // overflow as expanded, and the sheet later turns it to false.
    letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    letter.Layout().SetField(
        ndb::LayoutHtml, ndb::CNdbFieldValue(Layout.arg(SetNameMetadataText(
                             QString(), QStringLiteral("src_overflow_expanded"), QStringLiteral("true")))));
    ASSERT_TRUE(letter.Save(Document("June.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
    CMainWnd& window = StartProgram();
    window.MoveWindow(0, 0, 1000, 700);
    ASSERT_TRUE(window.OpenNewsletter(Document("June.kvnl")));
    CWndLayout& layout = window.GetNewsletterView().GetLayout();
    CIEBrowser& browser = layout.GetBrowser();
    // Reads the whole live body, so a match can come from either the markup or the text.
    const auto bodyHas = [&](const char* text)
    { return Evaluate(browser, QStringLiteral("document.body.outerHTML")).contains(QLatin1String(text)); };
    ASSERT_TRUE(WaitFor([&] { return bodyHas("Boxed text"); }));
    PressKey(window, Qt::Key_E, Qt::ControlModifier);
    // Ctrl+E is asserted to switch editing on at once; only the edit-mode page itself is waited
    // for.
    ASSERT_TRUE(layout.IsEditing());
    // The page shown in edit mode keeps the editor's classes and pairs.
    ASSERT_TRUE(WaitFor([&] { return !BoxMarkup(browser).isEmpty(); }));
    // This snapshot is compared with the markup after the sheet's OK, after Undo, and after the
    // untouched OK.
    const QString original = BoxMarkup(browser);

    ModalScript script;
    script.ThenTitled(QStringLiteral("Box Properties"),
                      [](QWidget* sheet)
                      {
                          // Fixed width is chosen before the width and unit are set. Tabs 1 and 2
                          // are shown before their padding, colour and border controls are used.
                          ClickControl(sheet, IDC_WIDTH_FIXED);
                          TypeIntoControl(sheet, IDC_WIDTH, QStringLiteral("300"));
                          ChooseEntry(sheet, IDC_WIDTH_FIXED_UNIT, QStringLiteral("pixels"));
                          ChooseEntry(sheet, IDC_OVERFLOW, QStringLiteral("Clip excess content"));
                          ShowTab(sheet, 1);
                          ClickControl(sheet, IDC_DEFAULT_PADDING);
                          TypeIntoControl(sheet, IDC_TOP_PADDING, QStringLiteral("8"));
                          ShowTab(sheet, 2);
                          PickGreen(sheet, IDC_BACKGROUND_COLOR);
                          ClickControl(sheet, IDC_DEFAULT_BORDER);
                          TypeIntoControl(sheet, IDC_TOP_BORDER_WIDTH, QStringLiteral("2"));
                          ChooseEntry(sheet, IDC_TOP_BORDER_STYLE, QStringLiteral("Dashed"));
                          DialogTest::ClickButton(sheet, QStringLiteral("OK"));
                      });
    script.Start();
    ChooseFromContextMenu(browser, CentreOf(browser, QStringLiteral("div.sys_div")),
                          QStringLiteral("Box Properties..."));
    // Both conditions are needed: a finished script only means the sheet closed, and a changed
    // markup shows that the edit reached the page.
    ASSERT_TRUE(WaitFor([&] { return script.Finished() && BoxMarkup(browser) != original; }));
    const QString edited = BoxMarkup(browser);
    // The declarations left alone keep their text as the layout wrote it.
    for (const char* expected : {"width: 300px", "height: 50%", "margin-top: 1.5em", "overflow: hidden",
                                 "background-color: rgb(0, 204, 0)", "src_overflow_expanded:false",
                                 "background-color:F{#00CC00FF}", "src_border_top:dashed 2px none"})
        EXPECT_TRUE(edited.contains(QLatin1String(expected))) << expected << "\n" << edited.toStdString();
    EXPECT_EQ(
        Evaluate(browser,
                 QStringLiteral("(function () { const s = getComputedStyle(document.querySelector("
                                "'div.sys_div')); return [s.paddingTop, s.paddingLeft, "
                                "s.borderTopStyle, s.borderTopWidth, s.borderLeftStyle].join(' '); })()")),
        // The left side was left alone: it shows the edit mode's outline of a box.
        "8px 0px dashed 2px dashed");
    // The newest undo step is first in the list, so value(0) is the title of the last edit.
    EXPECT_EQ(PageUndoTitles(browser).value(0), QStringLiteral("Box Properties"));

    // One Undo gives the box back as it was; Redo brings the edit again.
    ASSERT_TRUE(ChooseMenuItem(window, {"&Edit", "&Undo\tCtrl+Z"}));
    // Undo has to restore the exact outerHTML, including the editor's classes and metadata pairs.
    EXPECT_TRUE(WaitFor([&] { return BoxMarkup(browser) == original; })) << BoxMarkup(browser).toStdString();
    ASSERT_TRUE(ChooseMenuItem(window, {"&Edit", "&Redo\tCtrl+Y"}));
    EXPECT_TRUE(WaitFor([&] { return BoxMarkup(browser) == edited; }));

    // OK on an untouched sheet changes nothing, not even the undo list.
    const QStringList titles = PageUndoTitles(browser);
    ModalScript untouched;
    untouched.ThenTitled(QStringLiteral("Box Properties"),
                         [](QWidget* sheet) { DialogTest::ClickButton(sheet, QStringLiteral("OK")); });
    untouched.Start();
    ChooseFromContextMenu(browser, CentreOf(browser, QStringLiteral("div.sys_div")),
                          QStringLiteral("Box Properties..."));
    ASSERT_TRUE(WaitFor([&] { return untouched.Finished(); }));
    // A finished script cannot show that something did not happen, so queued events are let
    // through before the markup and undo titles are compared.
    AwaitQueuedEvents();
    EXPECT_EQ(BoxMarkup(browser), edited);
    EXPECT_EQ(PageUndoTitles(browser), titles);

    // Insert Box makes a new box at the caret with the defaults, in one undo step.
    Evaluate(browser,
             QStringLiteral("(function () { const p = document.querySelector('p');"
                            " document.getSelection().collapse(p.firstChild, 5); return true; })()"));
    ModalScript insert;
    insert.ThenTitled(QStringLiteral("Box Properties"),
                      [](QWidget* sheet) { DialogTest::ClickButton(sheet, QStringLiteral("OK")); });
    insert.Start();
    ASSERT_TRUE(ChooseMenuItem(window, {"&Insert", "Box..."}));
    ASSERT_TRUE(WaitFor([&] { return insert.Finished(); }));
    const QString boxes = Evaluate(
        browser,
        QStringLiteral(
            "Array.from(document.querySelectorAll('div.sys_div')).map((d) => d.outerHTML).join('|')"));
    // The default box takes full width, left alignment and expanded overflow, with a non-breaking
    // space as its content.
    EXPECT_TRUE(
        boxes.contains(QLatin1String("<div class=\"sys_div\" style=\"width: 100%; text-align: left;\" "
                                     "name=\"src_overflow_expanded:true;\">&nbsp;</div>")))
        << boxes.toStdString();
    EXPECT_EQ(PageUndoTitles(browser).value(0), QStringLiteral("Box Properties"));
    ASSERT_TRUE(ChooseMenuItem(window, {"&Edit", "&Undo\tCtrl+Z"}));
    EXPECT_TRUE(WaitFor(
        [&]
        {
            // After the Undo, the edited box must be unchanged and the page must no longer hold
            // two boxes.
            return BoxMarkup(browser) == edited &&
                   !Evaluate(browser, QStringLiteral("document.querySelectorAll('div.sys_div').length"))
                        .startsWith(u'2');
        }));

    // The page: a fixed background colour and margins, shown on the live page at once.
    ModalScript page;
    page.ThenTitled(
        QStringLiteral("Layout Properties"),
        [](QWidget* dialog)
        {
            PickGreen(dialog, IDC_BACKGROUND_COLOR);
            // The default-margins box is clicked only when it is checked, since a second click
            // would check it again and the margin field would not count.
            if (qobject_cast<QAbstractButton*>(ControlOf(dialog, IDC_DEFAULT_MARGINS))->isChecked())
                ClickControl(dialog, IDC_DEFAULT_MARGINS);
            TypeIntoControl(dialog, IDC_TOP_MARGIN, QStringLiteral("20"));
            ClickControl(dialog, IDC_NORMAL_CHECK);
            DialogTest::ClickButton(dialog, QStringLiteral("OK"));
        });
    page.Start();
    ChooseFromContextMenu(browser, CentreOf(browser, QStringLiteral("p")),
                          QStringLiteral("&Layout Properties..."));
    ASSERT_TRUE(WaitFor([&] { return page.Finished() && BodyStyle(browser).contains("20px"); }))
        << BodyStyle(browser).toStdString();
    EXPECT_TRUE(BodyStyle(browser).contains("background-color: rgb(0, 204, 0)"))
        << BodyStyle(browser).toStdString();
    EXPECT_TRUE(Evaluate(browser, QStringLiteral("document.body.getAttribute('name')"))
                    .contains("src_link_normal_textdecoration:underline"));

    // The page's rule for links must carry the underline and no colour of its own.
    EXPECT_EQ(Evaluate(browser, QStringLiteral(
                                    "Array.from(document.styleSheets).flatMap((s) => Array.from(s.cssRules))"
                                    ".filter((r) => r.selectorText === 'a')"
                                    ".map((r) => r.style.textDecoration + '/' + r.style.color).join(',')")),
              "underline/");

    // Saved, the file holds the box's markup and the page style; the generated page shows both.
    PressKey(window, Qt::Key_S, Qt::ControlModifier);
    // The first Ctrl+S ends edit mode, as asserted here; the second Ctrl+S comes before the file
    // is loaded back.
    ASSERT_FALSE(layout.IsEditing());
    PressKey(window, Qt::Key_S, Qt::ControlModifier);
    ndb::CNdbNewsletter reloaded;
    ASSERT_TRUE(reloaded.Load(Document("June.kvnl")));
    const QString stored = reloaded.Layout().GetString(ndb::LayoutHtml);
    for (const char* expected :
         {"width: 300px", "height: 50%", "margin-top: 1.5em", "padding-top: 8px", "class=\"sys_div\"",
          "src_overflow_expanded:false", "src_border_top:dashed 2px none"})
        EXPECT_TRUE(stored.contains(QLatin1String(expected))) << expected << "\n" << stored.toStdString();
    ndb::CNdbFieldValue margin;
    ASSERT_TRUE(reloaded.Layout().PageStyle().GetField(ndb::StyleMarginTop, margin));
    EXPECT_EQ(margin.FormatLength(), QStringLiteral("20px"));
    EXPECT_EQ(reloaded.Layout().PageStyle().GetInt(ndb::StyleLinkDecoration, -1), 2);
    // The generated page is accepted with or without a space after the colon.
    ASSERT_TRUE(WaitFor([&] { return bodyHas("width:300px") || bodyHas("width: 300px"); }))
        << Evaluate(browser, QStringLiteral("document.body.outerHTML")).toStdString();
    EXPECT_EQ(Evaluate(browser, QStringLiteral("getComputedStyle(document.body).marginTop")), "20px");
    EXPECT_EQ(
        Evaluate(browser, QStringLiteral("getComputedStyle(document.querySelector('div')).backgroundColor")),
        "rgb(0, 204, 0)");
}
