/*
 * Drives the editor's element dialogs through the context menu and the toolbar on layouts the
 * editor did not write, and checks that the page, the undo list and the saved file change only as
 * far as a field was changed. Each test writes a newsletter file holding one layout, opens it for
 * editing through the DialogFidelity fixture, and scripts each modal dialog with a ModalScript
 * that acts on the window once it shows and then presses a button. The parameterised test walks
 * LayoutCases by index: it first confirms every dialog untouched, then saves, reopens and applies
 * each case's change, checking the result by literal substitution of a before fragment with an
 * after fragment. The plain tests each pin one behaviour: one undo step for page settings, focus
 * in the link address, a new rule's border colour, cell spacing, the swatch colours shown, and
 * tool-tip text kept as typed.
 */
#include "EditorSession.h"
#include "ShellTestSupport.h"
#include "dialogs/ColorBoxCtrl.h"
#include "dialogs/DialogTestSupport.h"
#include "editor/LayoutCommandIds.h"
#include "editor/WndLayout.h"
#include "ndb/NdbResource.h"
#include "res/dialogs/HtmlActionProperties.h"
#include "res/dialogs/HtmlHrProperties.h"
#include "res/dialogs/HtmlImageProperties.h"
#include "res/dialogs/HtmlLayoutProperties.h"
#include "res/dialogs/HtmlListProperties.h"
#include "res/dialogs/HtmlTableCellProperties.h"
#include "res/dialogs/HtmlTableProperties.h"
#include "res/dialogs/PageHtmlBox1.h"
#include "support/CaseWait.h"
#include "support/PageScript.h"
#include "support/ToolbarMouse.h"
#include "webserver/PageServerSupport.h"

#include <QAbstractButton>

using namespace ShellTest;
using DialogTest::ModalScript;

namespace
{
// The picture resource id that PictureTag writes into each img name attribute and OpenLayout
// stores as a resource, so the page's images resolve to the dot picture.
const QString PictureId = QStringLiteral("{6F1D2C3B-0000-4000-8000-0000000000A1}");

// Builds an img tag naming the picture resource; attributes is inserted raw after the name
// attribute, so it must already be escaped attribute text. For example,
// PictureTag("class=\"logo\"") gives the tag with name="src_ResID:" plus the id and a semicolon,
// followed by class="logo".
QString PictureTag(const char* attributes)
{
    return QStringLiteral("<img src=\"img/dot.png\" name=\"src_ResID:%1;\" %2>")
        .arg(PictureId, QLatin1String(attributes));
}

// Five layouts as they come from elsewhere: written by hand, pasted from a web page or taken
// from another program's template. None of their elements was made by this editor.
QString WrapperLayout()
{
    return QStringLiteral(
               "<table class=\"wrapper\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
               "style=\"height:100%;width:100%;background-color:#f4f4f4\"><tbody><tr>"
               "<td align=\"center\" valign=\"top\" style=\"padding: 20px 0\">"
               "<table class=\"inner\" cellpadding=\"0\" cellspacing=\"0\" "
               "style=\"width: 30em; background-color:#ffffff\"><tbody><tr>"
               "<td class=\"content\" style=\"padding: 0; padding-left: 6.25%; padding-right: 6.25%; "
               "width: 87.5%\">") +
           PictureTag("class=\"hero\" alt=\"Spring &amp; Summer\" style=\"display:block; margin:0 auto; "
                      "width:50%\"") +
           QStringLiteral("<p>Welcome to the spring issue.</p></td></tr></tbody></table>"
                          "<p class=\"footer\">Unsubscribe at any time.</p></td></tr></tbody></table>");
}

// One cell takes its colour from a style and the other from a bgcolor attribute, so the colour
// test reads both kinds back.
QString PastedTableLayout()
{
    return QStringLiteral(
        "<p>Our prices this season</p>"
        "<table class=\"prices\" border=\"1\" style=\"background-color:#ffeecc;border-collapse:collapse\">"
        "<tbody><tr><td class=\"basic\" style=\"background-color:#ddeeff;padding: 6pt 12pt\">Basic plan</td>"
        "<td class=\"pro\" bgcolor=\"#ccffcc\" style=\"padding:4pt\">Pro plan</td></tr></tbody></table>"
        "<p>Prices include tax.</p>");
}

// The div's width is its first declaration, so the width case expects it taken out there and
// written again at the end.
QString BoxLayout()
{
    return QStringLiteral(
        "<p>Before the box</p>"
        "<div class=\"sys_div\" style=\"width: 80%; margin: auto; background-color: #eeeeff; "
        "border-top: 2px solid #336699; border-left: 1px dashed #999999; padding: 1em\">News in a box</div>"
        "<p>After the box</p>");
}

// The link's title holds an escaped ampersand, so the link case also shows that attributes it does
// not touch are written back unchanged.
QString RulesAndListsLayout()
{
    return QStringLiteral(
        "<p>Agenda of the day</p><hr style=\"height:8px;background-color:#cccccc;border:0\">"
        "<ul class=\"plain\" style=\"list-style-type:none\"><li>Coffee at nine</li></ul>"
        "<ol class=\"latin\" style=\"list-style-type:lower-latin\"><li>First talk</li></ol>"
        "<ol class=\"greek\" style=\"list-style-type:lower-greek\"><li>Alpha session</li></ol>"
        "<p>Read <a href=\"https://example.com/agenda\" title=\"Fish &amp; Chips\">the agenda</a> now</p>");
}

// The img.half title holds an escaped ampersand, which the tool-tip test expects shown decoded
// when the dialog first opens.
QString TwoColumnLayout()
{
    return QStringLiteral(
               "<table class=\"columns\" align=\"center\" width=\"600\" cellpadding=\"0\" cellspacing=\"0\">"
               "<tbody><tr><td class=\"side\" width=\"30%\" style=\"padding: 10px 5%\">") +
           PictureTag("class=\"logo\" style=\"margin:1.5em;\"") +
           QStringLiteral("</td><td class=\"main\" style=\"padding-left:1em\"><h1>Spring news</h1>"
                          "<p>All the news <a href=\"https://example.com/news\">on our site</a></p>") +
           PictureTag("class=\"half\" title=\"Tom &amp; Jerry\" style=\"width:50%;\"") +
           QStringLiteral("</td></tr></tbody></table>");
}

// Borders and text colours are written in several forms here (shorthand, one side at a time,
// attribute plus style), so each dialog must leave the forms it does not change alone.
QString FramedLayout()
{
    return QStringLiteral("<p>Our new shop</p><p>") +
           PictureTag("class=\"framed\" style=\"border: 3px dotted #ff8800; background-color: #fff0e0; "
                      "padding: 2px\"") +
           QStringLiteral(
               "</p><table class=\"ruled\" border=\"2\" bordercolor=\"#336699\" style=\"border-top: 4px "
               "double "
               "#333333; border-bottom: 1px solid #999999; color: #222222\"><tbody><tr><td "
               "class=\"underlined\" "
               "style=\"border-bottom: 2px solid #00aa00; border-right: 1px dashed #cc0000; color: #123456\">"
               "Total</td></tr></tbody></table>"
               "<ul class=\"squares\" style=\"list-style-type: square; color: #884400\"><li>Opening "
               "hours</li></ul>");
}

// The control of the id shown in a dialog or on the shown page of a sheet.
// The colour of the swatch that took the place of the placeholder.
QString SwatchColour(QWidget* window, int placeholderId)
{
    // Finds the swatch in two ways: a CColorBoxCtrl that carries placeholderId itself, or one
    // whose rectangle overlaps a direct sibling carrying that id. It returns the colour text of
    // the first match, and "no swatch" if there is none, so a missing control fails as a
    // mismatched expectation instead of a null access.
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        auto* swatch = dynamic_cast<CColorBoxCtrl*>(CWnd::FromHandle(child));
        if (!swatch)
            continue;
        if (swatch->GetDlgCtrlID() == UINT(placeholderId))
            return swatch->GetColor().ToText();
        // Only siblings under the same parent are compared, so both geometries are in that
        // parent's coordinates and intersects() compares like with like.
        for (QWidget* sibling : child->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        {
            CWnd* wnd = CWnd::FromHandle(sibling);
            if (sibling != child && wnd && wnd->GetDlgCtrlID() == UINT(placeholderId) &&
                sibling->geometry().intersects(child->geometry()))
                return swatch->GetColor().ToText();
        }
    }
    return QStringLiteral("no swatch");
}

// The keys pointer is captured, not copied, so it must outlive the returned action; every caller
// passes a string literal.
std::function<void(QWidget*)> Type(int id, const char* keys)
{
    return [id, keys](QWidget* window) { DialogTest::TypeOver(ControlOf(window, id), QLatin1String(keys)); };
}

// Clicks near the left edge at half height; for a control 20 pixels high the click lands at (6,
// 10).
std::function<void(QWidget*)> ClickOn(int id)
{
    return [id](QWidget* window)
    {
        QWidget* widget = ControlOf(window, id);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
    };
}

// Runs ClickOn, then Type, on the same window; the cases use it to choose a button first, for
// example IDC_WIDTH_FIXED, and then type 400 into IDC_WIDTH.
std::function<void(QWidget*)> ClickThenType(int clicked, int typed, const char* keys)
{
    return [=](QWidget* window)
    {
        ClickOn(clicked)(window);
        Type(typed, keys)(window);
    };
}

// One element dialog on one element: where the person clicks, the context menu item, the
// dialog; then one field changed and the text of the element's markup before and after it.
struct DialogCase
{
    // A CSS selector for the element that is right-clicked.
    const char* click;
    // The context menu text, including any & mnemonic.
    const char* item;
    // The window title the script waits for before it acts.
    const char* title;
    // Applied before OK in the change pass; the untouched pass always passes nullptr instead.
    std::function<void(QWidget*)> change;
    // Must occur in the body before the change; only its first occurrence is replaced to form the
    // expected body.
    const char* before;
    const char* after;
};

// One layout and the dialogs run on it, in order.
struct LayoutCase
{
    // Used as the instance name, so it must be a valid test name without spaces, and it is
    // repeated in failure messages.
    const char* name;
    // Called once to open the layout and again to compare with the saved file, so it must return
    // the same text each time.
    QString (*layout)();
    // The changes build on each other: each before fragment must match the body as left by the
    // cases above it.
    std::vector<DialogCase> dialogs;
};

const std::vector<LayoutCase>& LayoutCases()
{
    // Built once on first use; INSTANTIATE_TEST_SUITE_P calls LayoutCases while tests are
    // registered, so the vector exists before any test runs. The after strings show the expected
    // pattern: the changed declaration is removed where it stood and appended at the end, with a
    // trailing semicolon. For example, "width: 30em" becomes "width: 600px;" at the end. The unit
    // follows what the element already used: a cell padded as "6pt 12pt" gets "padding-top: 9pt".
    // The two Wrapper table cases reach different tables: "td.content p" hits the inner table and
    // "p.footer" the outer one.
    static const std::vector<LayoutCase> cases = {
        {"Wrapper",
         &WrapperLayout,
         {
             {"td.content p", "Table Properties...", "Table Properties", Type(IDC_WIDTH, "600"),
              "style=\"width: 30em; background-color:#ffffff\"",
              "style=\"background-color:#ffffff; width: 600px;\""},
             {"p.footer", "Table Properties...", "Table Properties", Type(IDC_HEIGHT, "90"),
              "style=\"height:100%;width:100%;background-color:#f4f4f4\"",
              "style=\"width:100%;background-color:#f4f4f4; height: 90px;\""},
             {"td.content p", "Table Cell properties...", "Table Cell Properties", Type(IDC_TOP_PADDING, "5"),
              "style=\"padding: 0; padding-left: 6.25%; padding-right: 6.25%; width: 87.5%\"",
              "style=\"padding: 0; padding-left: 6.25%; padding-right: 6.25%; width: 87.5%; padding-top: "
              "5px;\""},
             {"img.hero", "Image Properties...", "Image Properties", Type(IDC_TOP_MARGIN, "4"),
              "style=\"display:block; margin:0 auto; width:50%\"",
              "style=\"display:block; margin:0 auto; width:50%; margin-top: 4px;\""},
         }},
        {"PastedTable",
         &PastedTableLayout,
         {
             {"td.basic", "Table Properties...", "Table Properties",
              ClickThenType(IDC_WIDTH_FIXED, IDC_WIDTH, "400"),
              "style=\"background-color:#ffeecc;border-collapse:collapse\"",
              "style=\"background-color:#ffeecc;border-collapse:collapse; width: 400px;\""},
             {"td.basic", "Table Cell properties...", "Table Cell Properties", Type(IDC_TOP_PADDING, "9"),
              "style=\"background-color:#ddeeff;padding: 6pt 12pt\"",
              "style=\"background-color:#ddeeff;padding: 6pt 12pt; padding-top: 9pt;\""},
             {"td.pro", "Table Cell properties...", "Table Cell Properties",
              ClickThenType(IDC_WIDTH_FIXED, IDC_WIDTH, "120"), "bgcolor=\"#ccffcc\" style=\"padding:4pt\"",
              "bgcolor=\"#ccffcc\" style=\"padding:4pt; width: 120px;\""},
         }},
        {"Box",
         &BoxLayout,
         {
             {"div.sys_div", "Box Properties...", "Box Properties", Type(IDC_WIDTH, "60"),
              "style=\"width: 80%; margin: auto; background-color: #eeeeff; border-top: 2px solid #336699; "
              "border-left: 1px dashed #999999; padding: 1em\"",
              "style=\"margin: auto; background-color: #eeeeff; border-top: 2px solid #336699; "
              "border-left: 1px dashed #999999; padding: 1em; width: 60%;\""},
         }},
        {"RulesAndLists",
         &RulesAndListsLayout,
         {
             {"hr", "Horizontal Line Properties...", "Horizontal Line Properties", Type(IDC_HEIGHT, "3"),
              "style=\"height:8px;background-color:#cccccc;border:0\"",
              "style=\"background-color:#cccccc;border:0; height: 3px;\""},
             {"ul.plain li", "List Properties...", "List Properties", ClickOn(IDC_INSIDE),
              "style=\"list-style-type:none\"",
              "style=\"list-style-type:none; list-style-position: inside;\""},
             {"ol.latin li", "List Properties...", "List Properties", ClickOn(IDC_INSIDE),
              "style=\"list-style-type:lower-latin\"",
              "style=\"list-style-type:lower-latin; list-style-position: inside;\""},
             {"ol.greek li", "List Properties...", "List Properties", ClickOn(IDC_OUTSIDE),
              "style=\"list-style-type:lower-greek\"",
              "style=\"list-style-type:lower-greek; list-style-position: outside;\""},
             {"a[href]", "Link Properties...", "Link Properties",
              Type(IDC_ACTION_ADDRESS, "example.com/program"),
              "href=\"https://example.com/agenda\" title=\"Fish &amp; Chips\">",
              "href=\"https://example.com/program\" title=\"Fish &amp; Chips\" "
              "name=\"src_action_type:ext;\">"},
         }},
        {"TwoColumns",
         &TwoColumnLayout,
         {
             {"img.logo", "Image Properties...", "Image Properties", Type(IDC_TOP_MARGIN, "4"),
              "style=\"margin:1.5em;\"", "style=\"margin:1.5em; margin-top: 4px;\""},
             {"img.half", "Image Properties...", "Image Properties", Type(IDC_LEFT_MARGIN, "2"),
              "style=\"width:50%;\"", "style=\"width:50%; margin-left: 2px;\""},
             {"td.main h1", "Table Cell properties...", "Table Cell Properties", Type(IDC_TOP_PADDING, "5"),
              "style=\"padding-left:1em\"", "style=\"padding-left:1em; padding-top: 5px;\""},
             {"td.side img", "Table Cell properties...", "Table Cell Properties",
              Type(IDC_BOTTOM_PADDING, "7"), "style=\"padding: 10px 5%\"",
              "style=\"padding: 10px 5%; padding-bottom: 7px;\""},
         }},
        {"Framed",
         &FramedLayout,
         {
             {"img.framed", "Image Properties...", "Image Properties", Type(IDC_TOP_MARGIN, "4"),
              "style=\"border: 3px dotted #ff8800; background-color: #fff0e0; padding: 2px\"",
              "style=\"border: 3px dotted #ff8800; background-color: #fff0e0; padding: 2px; margin-top: "
              "4px;\""},
             {"td.underlined", "Table Properties...", "Table Properties",
              ClickThenType(IDC_WIDTH_FIXED, IDC_WIDTH, "300"),
              "style=\"border-top: 4px double #333333; border-bottom: 1px solid #999999; color: #222222\"",
              "style=\"border-top: 4px double #333333; border-bottom: 1px solid #999999; color: #222222; "
              "width: "
              "300px;\""},
             {"td.underlined", "Table Cell properties...", "Table Cell Properties",
              ClickThenType(IDC_DEFAULT_PADDING, IDC_TOP_PADDING, "5"),
              "style=\"border-bottom: 2px solid #00aa00; border-right: 1px dashed #cc0000; color: #123456\"",
              "style=\"border-bottom: 2px solid #00aa00; border-right: 1px dashed #cc0000; color: #123456; "
              "padding-top: 5px; padding-bottom: 0px; padding-left: 0px; padding-right: 0px;\""},
             {"ul.squares li", "List Properties...", "List Properties", ClickOn(IDC_INSIDE),
              "style=\"list-style-type: square; color: #884400\"",
              "style=\"list-style-type: square; color: #884400; list-style-position: inside;\""},
         }},
    };
    return cases;
}

// Fixture over EditorSession that writes the newsletter file, runs dialogs, and reads the page,
// the in-memory record and the saved file back.
class DialogFidelity : public EditorSession
{
protected:
    // Writes a new newsletter with a fresh id, the given HTML as its layout and the dot picture
    // under PictureId, saves it as Issue.kvnl, and opens that file for editing. Every test calls
    // this first; the other helpers assume that file and an open editor.
    CWndLayout& OpenLayout(const QString& html)
    {
        ndb::CNdbNewsletter letter(QStringLiteral("Issue"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        letter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(html));
        letter.Layout().AddResource(DotPicture(PictureId, qRgb(40, 120, 200)));
        EXPECT_TRUE(letter.Save(Document("Issue.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        return EditNewsletter(Document("Issue.kvnl"), QStringLiteral("</p>"));
    }

    // The page's body with its own attributes: the page settings live there.
    QString WholeBody() { return Run(QStringLiteral("document.body.outerHTML")).toString(); }

    // The script waits for a window titled title, applies change when one is given, and presses
    // OK. UseContextItem right-clicks the element that matches click and chooses item while the
    // script handles the modal dialog.
    void RunDialog(const char* click, const char* item, const char* title,
                   std::function<void(QWidget*)> change)
    {
        ModalScript script;
        script.ThenTitled(QLatin1String(title),
                          [change](QWidget* window)
                          {
                              if (change)
                                  change(window);
                              DialogTest::ClickButton(window, QStringLiteral("OK"));
                          });
        UseContextItem(QLatin1String(click), QLatin1String(item), script);
    }

    // Loads the file into a separate record, so it shows what the last save wrote to disk and not
    // the open editor's state.
    QString StoredLayout()
    {
        ndb::CNdbNewsletter reloaded;
        EXPECT_TRUE(reloaded.Load(Document("Issue.kvnl")));
        return reloaded.Layout().GetString(ndb::LayoutHtml);
    }

    // The computed value, in pixels, for example "20px".
    QString PageMarginTop()
    {
        return Run(QStringLiteral("getComputedStyle(document.body).marginTop")).toString();
    }

    // Reads the current in-memory newsletter's page style; an unset margin gives an empty string,
    // so two unset states compare equal.
    QString RecordMarginTop()
    {
        ndb::CNdbFieldValue margin;
        return m_app->GetContext()->GetCurrentNewsletter()->Layout().PageStyle().GetField(ndb::StyleMarginTop,
                                                                                          margin)
                   ? margin.FormatLength()
                   : QString();
    }

    // Walks the body's text nodes in document order and selects the first occurrence of text. The
    // text goes unescaped into a single-quoted script string, so it must hold no quotes or
    // backslashes. Its QString length is in UTF-16 units, the same units the script's string
    // indices use.
    void SelectText(const QString& text)
    {
        ChangeSelection(
            Browser(),
            QStringLiteral(
                "(function () { const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
                " for (let n = w.nextNode(); n; n = w.nextNode()) { const i = n.data.indexOf('%1');"
                " if (i < 0) continue; const r = document.createRange(); r.setStart(n, i);"
                " r.setEnd(n, i + %2); const s = document.getSelection(); s.removeAllRanges();"
                " s.addRange(r); return true; } return false; })()")
                .arg(text)
                .arg(text.size()));
    }
};

// The parameter is an index into LayoutCases.
class ElementDialogFidelity : public DialogFidelity, public testing::WithParamInterface<std::size_t>
{
};
} // namespace

// Each element dialog opened from the context menu on elements the editor did not make, OK
// pressed untouched: the page, its undo list and the saved layout stay byte-identical. Then one
// field changed in each: exactly that declaration changes, in the unit the person typed, and
// every other text of the layout stays as it was written.
TEST_P(ElementDialogFidelity, UntouchedOkKeepsTheLayoutAndOneChangeChangesOneProperty)
{
    // The body and the undo titles are taken as the baseline for every untouched dialog.
    const LayoutCase& layout = LayoutCases()[GetParam()];
    OpenLayout(layout.layout());
    const QString page = WholeBody();
    const QStringList titles = UndoTitles();
    for (const DialogCase& dialog : layout.dialogs)
    {
        // nullptr makes RunDialog press OK without touching any field.
        RunDialog(dialog.click, dialog.item, dialog.title, nullptr);
        EXPECT_EQ(WholeBody().toStdString(), page.toStdString()) << layout.name << ": " << dialog.click;
        EXPECT_EQ(UndoTitles(), titles) << layout.name << ": " << dialog.click;
    }
    // The page settings too.
    RunDialog("p", "&Layout Properties...", "Layout Properties", nullptr);
    EXPECT_EQ(WholeBody().toStdString(), page.toStdString()) << layout.name;
    // The style of the newsletter, edited and confirmed untouched in the style editor.
    const QString styles = WholeBody();
    // Three steps in order: in Styles, press Edit; in the next window not titled Styles, press OK;
    // then, back in Styles, press Close.
    ModalScript style;
    style
        .ThenTitled(QStringLiteral("Styles"),
                    [](QWidget* window) { DialogTest::ClickButton(window, QStringLiteral("Edit")); })
        .Then([](QWidget* window) { return window->windowTitle() != QLatin1String("Styles"); },
              [](QWidget* sheet) { DialogTest::ClickButton(sheet, QStringLiteral("OK")); })
        .ThenAgain(DialogTest::Titled(QStringLiteral("Styles")),
                   [](QWidget* window) { DialogTest::ClickButton(window, QStringLiteral("Close")); });
    UseMenuItem({"F&ormat", "&Styles..."}, style);
    EXPECT_EQ(WholeBody().toStdString(), styles.toStdString()) << layout.name;
    // Saved, the layout is what it was written, byte for byte, and the newsletter is unchanged.
    PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(m_layout->IsEditing());
    EXPECT_FALSE(m_app->GetContext()->GetCurrentNewsletter()->IsModified()) << layout.name;
    PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
    // Compared with a fresh call of the layout function, so the saved text must match the written
    // layout exactly.
    EXPECT_EQ(StoredLayout().toStdString(), layout.layout().toStdString()) << layout.name;

    // Ctrl+E returns to editing, and the change pass starts only once the page's pictures have
    // loaded.
    PressKey(*m_window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(m_layout->IsEditing());
    ASSERT_TRUE(WaitFor([&] { return PicturesLoaded(); }));
    for (const DialogCase& dialog : layout.dialogs)
    {
        // Taken fresh on each pass, so it already holds the earlier cases' changes.
        const QString before = Body();
        ASSERT_TRUE(before.contains(QLatin1String(dialog.before)))
            << layout.name << ": " << dialog.before << "\n"
            << before.toStdString();
        RunDialog(dialog.click, dialog.item, dialog.title, dialog.change);
        // The expected body replaces only the first occurrence of before, the one contains()
        // found, so a change anywhere else in the body makes the comparison fail. qstrlen counts
        // the fragment's bytes, which equals its QString length because the fragments are ASCII.
        QString expected = before;
        expected.replace(before.indexOf(QLatin1String(dialog.before)), qstrlen(dialog.before),
                         QLatin1String(dialog.after));
        EXPECT_EQ(Body().toStdString(), expected.toStdString()) << layout.name << ": " << dialog.click;
    }
}

// One instance per layout, named by the case, for example
// EmailLayouts/ElementDialogFidelity.UntouchedOkKeepsTheLayoutAndOneChangeChangesOneProperty/Wrapper.
INSTANTIATE_TEST_SUITE_P(EmailLayouts, ElementDialogFidelity,
                         testing::Range<std::size_t>(0, LayoutCases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info)
                         { return std::string(LayoutCases()[info.param].name); });

// Layout Properties changes the page and the newsletter's page settings in one step: Undo takes
// both back, Redo brings both again, and what is saved is what the page shows.
TEST_F(DialogFidelity, LayoutPropertiesIsOneUndoStepForPageAndNewsletter)
{
    // Any layout serves; only the page's settings are changed.
    OpenLayout(BoxLayout());
    const QString margin = PageMarginTop();
    const QString recorded = RecordMarginTop();
    RunDialog("p", "&Layout Properties...", "Layout Properties",
              [](QWidget* window)
              {
                  // Clears IDC_DEFAULT_MARGINS only if it is checked, so the case does not depend
                  // on how the dialog opens, then types 20 into the top margin.
                  if (qobject_cast<QAbstractButton*>(ControlOf(window, IDC_DEFAULT_MARGINS))->isChecked())
                      ClickOn(IDC_DEFAULT_MARGINS)(window);
                  Type(IDC_TOP_MARGIN, "20")(window);
              });
    // The page, the newsletter record and the newest undo entry (index 0) must all reflect the one
    // dialog; value(0) gives an empty string if the list is empty.
    EXPECT_EQ(PageMarginTop(), "20px");
    EXPECT_EQ(RecordMarginTop(), "20px");
    EXPECT_EQ(UndoTitles().value(0), "Layout Properties");

    // The page is restored asynchronously, hence WaitFor, while the record is read directly right
    // after the menu command.
    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Undo\tCtrl+Z"}));
    EXPECT_TRUE(WaitFor([&] { return PageMarginTop() == margin; })) << PageMarginTop().toStdString();
    EXPECT_EQ(RecordMarginTop(), recorded);
    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Redo\tCtrl+Y"}));
    EXPECT_TRUE(WaitFor([&] { return PageMarginTop() == "20px"; }));
    EXPECT_EQ(RecordMarginTop(), "20px");

    // Undone again and saved: the newsletter keeps the page as the editor showed it.
    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Undo\tCtrl+Z"}));
    EXPECT_TRUE(WaitFor([&] { return PageMarginTop() == margin; }));
    // The same two presses as above: end editing, then save, so the file reflects the undone
    // state.
    PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(m_layout->IsEditing());
    PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
    ndb::CNdbNewsletter reloaded;
    ASSERT_TRUE(reloaded.Load(Document("Issue.kvnl")));
    ndb::CNdbFieldValue stored;
    // An unset field reads as an empty string, matching recorded when the margin started unset.
    EXPECT_EQ(reloaded.Layout().PageStyle().GetField(ndb::StyleMarginTop, stored) ? stored.FormatLength()
                                                                                  : QString(),
              recorded);
}

// Every dialog that puts its focus on a field has it there when it opens, whichever way it was
// opened: an address typed at once, without a click, reaches the link.
TEST_F(DialogFidelity, LinkDialogOpensWithTheFocusInTheAddress)
{
    OpenLayout(RulesAndListsLayout());
    const struct
    {
        const char* route;
        const char* typed;
        const char* expected;
    } cases[] = {
        {"toolbar", "example.org/typed",
         "<a href=\"http://example.org/typed\" name=\"src_action_type:ext;\">Agenda</a>"},
        {"context menu", "/more", "href=\"https://example.com/agenda/more\""},
    };
    for (const auto& c : cases)
    {
        // Set inside the script, which runs while the dialog is modal, and checked once the dialog
        // has closed.
        bool focused = false;
        ModalScript script;
        script.ThenTitled(QStringLiteral("Link Properties"),
                          [&focused, &c](QWidget* window)
                          {
                              QWidget* address = ControlOf(window, IDC_ACTION_ADDRESS);
                              focused = window->focusWidget() == address;
                              // Straight on at the focus, as a person types once the dialog shows.
                              QTest::keyClick(window->focusWidget(), Qt::Key_End);
                              QTest::keyClicks(window->focusWidget(), QLatin1String(c.typed));
                              DialogTest::ClickButton(window, QStringLiteral("OK"));
                          });
        if (QLatin1String(c.route) == QLatin1String("toolbar"))
        {
            // Selects the first "Agenda" in the body, the start of the first paragraph.
            SelectText(QStringLiteral("Agenda"));
            // The script is started before the click, and the click is queued to run from the
            // event loop, so WaitForScript is already running when the dialog opens.
            script.Start();
            QTimer::singleShot(0, [] { EXPECT_TRUE(ToolbarMouse::ClickCommand(ID_INSERT_LINK)); });
            WaitForScript(script);
        }
        else
        {
            // a[title] matches the existing link, which already carries a title.
            UseContextItem(QStringLiteral("a[title]"), QStringLiteral("Link Properties..."), script);
        }
        EXPECT_TRUE(focused) << c.route;
        EXPECT_TRUE(Body().contains(QLatin1String(c.expected))) << c.route << "\n" << Body().toStdString();
    }
}

// A new horizontal line carries no id of its own, and a border colour given to it in its dialog
// draws a line instead of taking the rule away.
TEST_F(DialogFidelity, ANewRuleWithABorderColourStaysVisible)
{
    OpenLayout(PastedTableLayout());
    // Puts the caret three characters into the first paragraph, after "Our", where the rule is
    // inserted.
    ChangeSelection(Browser(),
                    QStringLiteral("getSelection().collapse(document.querySelector('p').firstChild, 3)"));
    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Insert", "Horizontal Line"}));
    ASSERT_TRUE(WaitFor([&] { return Body().contains(QLatin1String("<hr")); }));
    EXPECT_FALSE(Run(QStringLiteral("document.querySelector('hr').hasAttribute('id')")).toBool())
        << Body().toStdString();

    RunDialog(
        "hr", "Horizontal Line Properties...", "Horizontal Line Properties",
        [](QWidget* window)
        {
            // Picks the colour box whose rectangle overlaps the IDC_HR_BORDER placeholder; if
            // several overlap, the last one found is used.
            QWidget* swatch = nullptr;
            for (QWidget* child : window->findChildren<QWidget*>())
            {
                if (dynamic_cast<CColorBoxCtrl*>(CWnd::FromHandle(child)) &&
                    child->geometry().intersects(
                        DialogTest::Widget(CWnd::FromHandle(window)->GetDlgItem(IDC_HR_BORDER))->geometry()))
                    swatch = child;
            }
            ASSERT_NE(swatch, nullptr);
            // Cell 24 of the web colours in the swatch's grid: (0, 204, 0).
            DialogTest::WhenModalAfter(QApplication::activeModalWidget(),
                                       [] {
                                           DialogTest::SendMouse(QApplication::activeModalWidget(),
                                                                 QEvent::MouseButtonPress, QPoint(122, 42));
                                       });
            DialogTest::SendMouse(swatch, QEvent::MouseButtonPress, QPoint(3, 3));
        });
    // The border must come out solid, 1px wide and in the chosen colour, and the rule must keep a
    // height above zero.
    EXPECT_EQ(
        Run(QStringLiteral("(function () { const s = getComputedStyle(document.querySelector('hr'));"
                           " return [s.borderTopStyle, s.borderTopWidth, s.borderTopColor].join(' '); })()"))
            .toString(),
        "solid 1px rgb(0, 204, 0)");
    EXPECT_GT(Run(QStringLiteral("document.querySelector('hr').getBoundingClientRect().height")).toDouble(),
              0);
}

// A new cell spacing redraws the cells' edges and only them: a cell's Outlook rules, hex colours
// and rounded corners stay as the template wrote them.
TEST_F(DialogFidelity, CellSpacingChangesOnlyTheCellsEdges)
{
    const QString line = QStringLiteral("1px solid rgb(0, 0, 0)");
    // The cells write the same border two ways: the first as one shorthand, the second as four
    // separate sides plus other declarations.
    OpenLayout(
        QStringLiteral("<p>Above</p><table cellpadding=\"0\" cellspacing=\"0\" "
                       "name=\"src_border:solid 1px F{#000000ff};\"><tbody><tr>"
                       "<td class=\"first\" style=\"mso-line-height-rule: exactly; color: #123456; "
                       "border: %1;\">a</td>"
                       "<td class=\"second\" style=\"border-bottom: %1; border-right: %1; border-top: %1; "
                       "border-left: none; background-color: #ffeecc; border-radius: 4px\">b</td>"
                       "</tr></tbody></table><p>Below</p>")
            .arg(line));
    RunDialog("td.second", "Table Properties...", "Table Properties", Type(IDC_CELL_SPACING, "4"));
    const QStringList cells =
        Run(QStringLiteral("Array.from(document.querySelectorAll('td')).map((c) => c.getAttribute('style'))"))
            .toStringList();
    // The first cell is expected unchanged. The second cell's four side declarations are expected
    // to give way to one border shorthand at the end, while its background colour and corner
    // radius stay.
    EXPECT_EQ(
        cells,
        QStringList({QStringLiteral("mso-line-height-rule: exactly; color: #123456; border: %1;").arg(line),
                     QStringLiteral("background-color: #ffeecc; border-radius: 4px; border: %1;").arg(line)}))
        << Body().toStdString();
    EXPECT_EQ(Run(QStringLiteral("document.querySelector('table').getAttribute('cellspacing')")).toString(),
              "4");
}

// Each dialog opens showing the colours of content the editor did not make: from the style, from
// a bgcolor attribute, on tables, cells, boxes and rules alike.
TEST_F(DialogFidelity, DialogsShowTheColoursOfPastedContent)
{
    // The layouts are joined on one page, so each selector hits the first matching element; "hr"
    // finds the RulesAndLists rule, whose colour is #cccccc.
    OpenLayout(PastedTableLayout() + BoxLayout() + RulesAndListsLayout() + FramedLayout());
    const struct
    {
        const char* click;
        const char* item;
        const char* title;
        // The placeholder id passed to SwatchColour.
        int swatch;
        // The expected ToText form, for example "F{#CCFFCCFF}" for the td.pro cell whose colour
        // comes from bgcolor="#ccffcc".
        const char* color;
    } cases[] = {
        {"td.basic", "Table Properties...", "Table Properties", IDC_BACKGROUND_COLOR, "F{#FFEECCFF}"},
        {"td.basic", "Table Cell properties...", "Table Cell Properties", IDC_BACKGROUND_COLOR,
         "F{#DDEEFFFF}"},
        {"td.pro", "Table Cell properties...", "Table Cell Properties", IDC_BACKGROUND_COLOR, "F{#CCFFCCFF}"},
        {"div.sys_div", "Box Properties...", "Box Properties", IDC_BACKGROUND_COLOR, "F{#EEEEFFFF}"},
        {"hr", "Horizontal Line Properties...", "Horizontal Line Properties", IDC_BACKGROUND, "F{#CCCCCCFF}"},
        {"img.framed", "Image Properties...", "Image Properties", IDC_BORDER_COLOR, "F{#FF8800FF}"},
    };
    for (const auto& c : cases)
    {
        QString shown;
        ModalScript script;
        script.ThenTitled(QLatin1String(c.title),
                          [&](QWidget* window)
                          {
                              shown = SwatchColour(window, c.swatch);
                              // Cancel, so no case changes the page that the later cases read.
                              DialogTest::ClickButton(window, QStringLiteral("Cancel"));
                          });
        UseContextItem(QLatin1String(c.click), QLatin1String(c.item), script);
        EXPECT_EQ(shown.toStdString(), c.color) << c.click << " " << c.item;
    }
}

// A tool tip keeps the characters the person typed: "&amp;" typed in the field is shown as those
// five characters when the dialog opens again, and a change of another field leaves it alone.
TEST_F(DialogFidelity, AToolTipKeepsTheCharactersTyped)
{
    OpenLayout(TwoColumnLayout());
    // Opens the img.half dialog, copies the tool-tip field's text into shown, then applies change
    // before OK.
    const auto toolTipShown = [this](QString& shown, std::function<void(QWidget*)> change)
    {
        RunDialog("img.half", "Image Properties...", "Image Properties",
                  [&shown, change](QWidget* window)
                  {
                      shown = CWnd::FromHandle(ControlOf(window, IDC_TOOL_TIP))->GetWindowText();
                      change(window);
                  });
    };
    // Reads alt and title joined by "|"; getAttribute returns the decoded value, so a literal
    // "&amp;" typed by the person shows up here as those five characters.
    const auto attributes = [this]
    {
        return Run(QStringLiteral("(function () { const i = document.querySelector('img.half');"
                                  " return i.getAttribute('alt') + '|' + i.getAttribute('title'); })()"))
            .toString();
    };
    QString shown;
    // The field first shows the title decoded as "Tom & Jerry"; the typed text is expected to land
    // unchanged in both alt and title.
    toolTipShown(shown, Type(IDC_TOOL_TIP, "R&amp;D <b>"));
    EXPECT_EQ(shown, "Tom & Jerry");
    EXPECT_EQ(attributes(), "R&amp;D <b>|R&amp;D <b>");

    // Changing another field must leave the tool tip and both attributes as typed.
    toolTipShown(shown, Type(IDC_LEFT_MARGIN, "3"));
    EXPECT_EQ(shown, "R&amp;D <b>");
    EXPECT_EQ(attributes(), "R&amp;D <b>|R&amp;D <b>");

    // An untouched OK must leave the whole body identical.
    const QString body = Body();
    toolTipShown(shown, [](QWidget*) {});
    EXPECT_EQ(shown, "R&amp;D <b>");
    EXPECT_EQ(Body(), body);
}
