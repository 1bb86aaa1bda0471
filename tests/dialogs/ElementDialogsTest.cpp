/*
 * Drives the HTML element dialogs (link, bookmark insert, list, horizontal rule and image) through
 * real modal runs. Each case presets the dialog's members or a CNdbStyle and runs the dialog with
 * RunWith under a ModalScript whose steps read, click and type in the window shown. It then checks
 * what the dialog handed back in its members or wrote into the style record. The helpers reach a
 * control by resource id through DialogItem and Widget, and FieldText turns a style field into a
 * short string that can be compared. The image case installs a BackgroundImageTools chooser and
 * clears it again with an empty set right after its run.
 */
#include "DialogTestSupport.h"
#include "dialogs/BackgroundImageTools.h"
#include "dialogs/ColorBoxCtrl.h"
#include "dialogs/DialogContext.h"
#include "dialogs/DlgHtmlActionProperties.h"
#include "dialogs/DlgHtmlBookmarkInsert.h"
#include "dialogs/DlgHtmlHRProperties.h"
#include "dialogs/DlgHtmlImageProperties.h"
#include "dialogs/DlgHtmlListProperties.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "platform/ui/ComboBox.h"
#include "res/dialogs/HtmlActionProperties.h"
#include "res/dialogs/HtmlHrProperties.h"
#include "res/dialogs/HtmlImageProperties.h"
#include "res/dialogs/HtmlListProperties.h"
#include "support/ContextStandIn.h"
#include "support/LayoutCheck.h"
#include "x2/X2TestSupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include <map>

using namespace DialogTest;
using namespace ndb;

namespace
{
// Clicks 5 px in from the control's own top-left corner instead of at its centre, where
// QTest::mouseClick clicks when given no point.
void ClickNearTopLeft(QWidget* window, int id)
{
    QTest::mouseClick(Widget(DialogItem(window, id)), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// Asks the Qt widget behind the dialog item, so the check sees the state the dialog set through
// its own enabling code.
bool IsEnabled(QWidget* window, int id)
{
    return Widget(DialogItem(window, id))->isEnabled();
}

// qobject_cast yields null for a control that is not a button, so callers pass only radio button
// and check box ids.
bool IsChecked(QWidget* window, int id)
{
    return qobject_cast<QAbstractButton*>(Widget(DialogItem(window, id)))->isChecked();
}

// Precondition: the id names a combo box item; the static_cast is not checked.
CComboBox& DialogCombo(QWidget* window, int id)
{
    return *static_cast<CComboBox*>(DialogItem(window, id));
}

// Runs the dialog modally while the steps act on the windows it shows; a dialog left open after
// a while is cancelled, so a wrong turn cannot hang the run.
INT_PTR RunWith(CDialog& dialog, ModalScript& script)
{
    // Start comes before DoModal because DoModal blocks until the dialog ends, so the steps must
    // already be waiting for its window.
    script.Start();
    // Single-shot bound of the case's remaining time: on timeout it records a failure and closes
    // the active modal widget until none is left, which makes DoModal return.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout,
                     []
                     {
                         ADD_FAILURE() << "the dialog was left open";
                         while (QWidget* modal = QApplication::activeModalWidget())
                             modal->close();
                     });
    guard.start(CaseBound::RemainingMs());
    // The dialog's end code, IDOK or IDCANCEL in the cases below, is handed back to the caller.
    const INT_PTR result = dialog.DoModal();
    // A dialog that ended before all steps ran leaves the script unfinished, and this check
    // reports it.
    EXPECT_TRUE(script.Finished());
    return result;
}

INT_PTR RunWith(CDialog& dialog, const ModalScript::Step& step)
{
    ModalScript script;
    // One step as a script whose condition accepts the first window that appears.
    script.Then([](QWidget*) { return true; }, step);
    return RunWith(dialog, script);
}

QString FieldText(const CNdbStyle& style, int id)
{
    CNdbFieldValue value;
    // An absent field reads as "-", so cases can tell a removed field from a zero.
    if (!style.GetField(id, value))
        return QStringLiteral("-");
    // Lengths keep their unit and fraction, e.g. 12.5 in percent gives "12.5%" and 1.5 in pixels
    // gives "1.5px".
    if (value.GetType() == NdbValueLength)
        return value.FormatLength();
    // Colours print through ToText. Any other field falls through to its integer, e.g. border
    // style 3 gives "3".
    if (value.GetColor())
        return value.GetColor()->ToText();
    return QString::number(value.GetInt());
}

// The template id and a dialog made on it, not yet shown.
struct DialogMaker
{
    // Label for failure messages and for the picture's file name dialog_<name>.png.
    QString name;
    // Builds a fresh dialog per pass. The rule and image makers capture the newsletter, context
    // and style by reference, so those must outlive the loop.
    std::function<std::unique_ptr<CDialog>()> make;
    // Template id handed to Create; here it is the same number as the label.
    UINT templateId;
};
} // namespace

// Each element dialog from its template, as a picture: every control inside the dialog, none on
// top of another and every caption whole.
TEST(ElementDialogs, PicturesWithEveryControlInsideAndApart)
{
    // The context takes ownership of the newsletter in SetCurrentDocument; the raw pointer is
    // taken before the move so the rule dialog can still be given it.
    CContextStandIn<IDialogContext> context;
    auto letter = std::make_unique<CNdbNewsletter>(QStringLiteral("Pictures"));
    CNdbNewsletter* newsletter = letter.get();
    context.SetCurrentDocument(std::move(letter));
    CNdbStyle style;
    const DialogMaker dialogs[] = {
        {"168", [] { return std::make_unique<CDlgHtmlActionProperties>(); }, 168},
        {"215", [] { return std::make_unique<CDlgHtmlBookmarkInsert>(); }, 215},
        {"196", [] { return std::make_unique<CDlgHtmlListProperties>(); }, 196},
        {"192", [&] { return std::make_unique<CDlgHtmlHRProperties>(newsletter, &style); }, 192},
        {"191", [&] { return std::make_unique<CDlgHtmlImageProperties>(&context, &style, QString()); }, 191},
    };
    for (const DialogMaker& shown : dialogs)
    {
        std::unique_ptr<CDialog> dialog = shown.make();
        // Create builds the dialog modelessly from its template, so no script is needed and the
        // loop shows, pictures and destroys each one itself.
        ASSERT_TRUE(dialog->Create(shown.templateId)) << shown.name.toStdString();
        ASSERT_TRUE(ShowActive(*dialog));
        SaveArtifact(*dialog, QStringLiteral("dialog_%1.png").arg(shown.name));
        // LayoutFaults lists each control outside the dialog, overlapping another or with a cut
        // caption; an empty list passes.
        EXPECT_EQ(LayoutFaults(dialog->GetSafeHwnd()), QStringList()) << shown.name.toStdString();
        // Destroyed before the next dialog is made, so only one is on screen for each picture.
        dialog->DestroyWindow();
    }
}

// The link dialog opens on the link's address and kind and hands back the address with its
// protocol; a scheme typed by the user is kept as typed, any scheme but http, https, ftp and
// mailto is refused with a message and the dialog stays open.
TEST(ElementDialogs, LinkAddressesAndTheirProtocols)
{
    const struct
    {
        // Preset into m_address before the dialog opens.
        const char* address;
        // Expected text of the address field: the address with its leading scheme split off.
        const char* shown;
        // Expected protocol combo text; an empty entry here expects "(none)" in the combo.
        const char* protocol;
        const char* typed; // null: left as it is
        const char* result;
    } cases[] = {
        {"", "", "http://", "example.com/a", "http://example.com/a"},
        {"https://example.com/x", "example.com/x", "https://", nullptr, "https://example.com/x"},
        {"http://a.org/?next=http://b.org", "a.org/?next=http://b.org", "http://", nullptr,
         "http://a.org/?next=http://b.org"},
        {"mailto:me@example.com", "me@example.com", "mailto:", nullptr, "mailto:me@example.com"},
        {"pages/more.html", "pages/more.html", "", nullptr, "pages/more.html"},
        {"#top", "#top", "", nullptr, "#top"},
        {"https://example.com", "example.com", "https://", "http://example.org", "http://example.org"},
        {"", "", "http://", "\"><script>x</script>", "http://\"><script>x</script>"},
    };
    // A fresh dialog per row, each ended with OK.
    for (const auto& c : cases)
    {
        CDlgHtmlActionProperties dialog;
        dialog.m_address = QString::fromLatin1(c.address);
        QString shown;
        QString protocol;
        const INT_PTR result = RunWith(dialog,
                                       [&](QWidget* window)
                                       {
                                           shown = DialogItem(window, IDC_ACTION_ADDRESS)->GetWindowText();
                                           protocol = DialogItem(window, IDC_PROTOCOLS)->GetWindowText();
                                           if (c.typed)
                                               TypeOver(Widget(DialogItem(window, IDC_ACTION_ADDRESS)),
                                                        QString::fromLatin1(c.typed));
                                           ClickButton(window, QStringLiteral("OK"));
                                       });
        EXPECT_EQ(result, IDOK) << c.address;
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.address;
        EXPECT_EQ(protocol, *c.protocol ? QString::fromLatin1(c.protocol) : QStringLiteral("(none)"))
            << c.address;
        EXPECT_EQ(dialog.m_address, QString::fromLatin1(c.result)) << c.address;
        // Every row here ends as a URL link, including the relative path and the "#top" anchor.
        EXPECT_EQ(dialog.m_kind, CDlgHtmlActionProperties::KindUrl);
    }

    // Refused schemes include a differently cased one and one with a tab inside the scheme.
    for (const char* refused :
         {"JavaScript:alert(1)", "java\tscript:alert(1)", "data:text/html,x", "file:///etc/passwd"})
    {
        CDlgHtmlActionProperties dialog;
        ModalScript script;
        QString message;
        // Order of windows: the link dialog, the refusal box whose text contains "A link can only
        // lead", then the same dialog again, which proves it stayed open.
        script
            .ThenTitled(
                QStringLiteral("Link Properties"),
                [&](QWidget* window)
                {
                    // Picked the empty protocol entry, pasted the address.
                    DialogCombo(window, IDC_PROTOCOLS).SetCurSel(0);
                    // SetWindowText puts the whole address in at once, with no typing through the
                    // field.
                    DialogItem(window, IDC_ACTION_ADDRESS)->SetWindowText(QString::fromLatin1(refused));
                    ClickButton(window, QStringLiteral("OK"));
                })
            .ThenShowing(QStringLiteral("A link can only lead"),
                         [&](QWidget* box)
                         {
                             message = box->windowTitle();
                             ClickButton(box, QStringLiteral("OK"));
                         })
            .ThenAgain([](QWidget* w) { return w->windowTitle() == QStringLiteral("Link Properties"); },
                       [](QWidget* window) { ClickButton(window, QStringLiteral("Cancel")); });
        // Cancel on the reopened dialog is what makes the result IDCANCEL; the refused address was
        // never accepted.
        EXPECT_EQ(RunWith(dialog, script), IDCANCEL) << refused;
    }
}

// Bookmarks, web view and the enabled controls of each kind.
TEST(ElementDialogs, LinkKindsBookmarksAndWebView)
{
    // The bookmark named ignoring case, the last of equal ones; the list is offered only for
    // bookmark links.
    CDlgHtmlActionProperties dialog;
    dialog.m_kind = CDlgHtmlActionProperties::KindBookmark;
    dialog.m_bookmarkName = QStringLiteral("TWO");
    // "two" and "Two" both match "TWO" ignoring case; the expected selection, index 2, is the
    // later of them.
    dialog.m_bookmarkNames = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("Two")};
    EXPECT_EQ(RunWith(dialog,
                      [](QWidget* window)
                      {
                          EXPECT_EQ(DialogCombo(window, IDC_BOOKMARKS).GetCurSel(), 2);
                          EXPECT_TRUE(IsEnabled(window, IDC_BOOKMARKS));
                          EXPECT_FALSE(IsEnabled(window, IDC_ACTION_ADDRESS));
                          // m_webViewAvailable is not set on this dialog, and with it unset the
                          // web view choice stays disabled.
                          EXPECT_FALSE(IsEnabled(window, IDC_WEB_VIEW)) << "no web view";
                          EXPECT_FALSE(IsEnabled(window, IDC_BY_EMAIL));
                          // Choosing the unsubscribe kind enables its by-email option and disables
                          // the bookmark list.
                          ClickNearTopLeft(window, IDC_UNSUBSCRIBE);
                          EXPECT_TRUE(IsEnabled(window, IDC_BY_EMAIL));
                          EXPECT_FALSE(IsEnabled(window, IDC_BOOKMARKS));
                          // IDC_AUTOMATIC is in the unsubscribe group, so clicking it must leave
                          // the kind radio IDC_UNSUBSCRIBE checked.
                          ClickNearTopLeft(window, IDC_AUTOMATIC);
                          EXPECT_TRUE(IsChecked(window, IDC_UNSUBSCRIBE)) << "the groups are apart";
                          ClickNearTopLeft(window, IDC_BOOKMARK);
                          DialogCombo(window, IDC_BOOKMARKS).SetCurSel(0);
                          ClickButton(window, QStringLiteral("OK"));
                      }),
              IDOK);
    EXPECT_EQ(dialog.m_kind, CDlgHtmlActionProperties::KindBookmark);
    EXPECT_EQ(dialog.m_bookmarkName, "one");
    // The unsubscribe choice made on the way is still recorded, though the kind ended as bookmark.
    EXPECT_EQ(dialog.m_unsubscribeKind, CDlgHtmlActionProperties::UnsubscribeAutomatic);

    // Without bookmarks a bookmark link becomes the address "#name" with no protocol in front.
    CDlgHtmlActionProperties lone;
    // No m_bookmarkNames, so the bookmark radio has nothing to offer.
    lone.m_kind = CDlgHtmlActionProperties::KindBookmark;
    lone.m_bookmarkName = QStringLiteral("top");
    EXPECT_EQ(RunWith(lone,
                      [](QWidget* window)
                      {
                          EXPECT_FALSE(IsEnabled(window, IDC_BOOKMARK));
                          EXPECT_EQ(DialogItem(window, IDC_PROTOCOLS)->GetWindowText(), "(none)");
                          ClickButton(window, QStringLiteral("OK"));
                      }),
              IDOK);
    // OK turns the bookmark link into a URL link made of "#" and the name.
    EXPECT_EQ(lone.m_kind, CDlgHtmlActionProperties::KindUrl);
    EXPECT_EQ(lone.m_address, "#top");

    // A web view link of a newsletter without web view opens as no link.
    CDlgHtmlActionProperties webView;
    webView.m_kind = CDlgHtmlActionProperties::KindWebView;
    EXPECT_EQ(RunWith(webView, [](QWidget* window) { ClickButton(window, QStringLiteral("OK")); }), IDOK);
    // With web view unavailable the preset web view kind comes back as no link.
    EXPECT_EQ(webView.m_kind, CDlgHtmlActionProperties::KindNoLink);
    // The first run changed m_kind, so it is set again before the run with web view available.
    webView.m_kind = CDlgHtmlActionProperties::KindWebView;
    webView.m_webViewAvailable = true;
    EXPECT_EQ(RunWith(webView, [](QWidget* window) { ClickButton(window, QStringLiteral("OK")); }), IDOK);
    EXPECT_EQ(webView.m_kind, CDlgHtmlActionProperties::KindWebView);
}

// The list dialog: the kind follows the styles it is given, and only its own group can be chosen.
TEST(ElementDialogs, ListKindsAndTheirGroups)
{
    const struct
    {
        // Presets for m_ordered, m_bullet and m_numbering, and whether the bullet group
        // (IDC_SQUARE) should open enabled rather than the numbering group (IDC_I_II_III2).
        int ordered, bullet, numbering;
        bool bulletsEnabled;
    } openings[] = {
        {1, 3, 0, true},
        {0, 0, 2, false},
        {0, 1, 4, false},
        {1, 0, 0, false},
    };
    for (const auto& c : openings)
    {
        CDlgHtmlListProperties dialog;
        dialog.m_ordered = c.ordered;
        dialog.m_bullet = c.bullet;
        dialog.m_numbering = c.numbering;
        // Only the opening state matters here, so each run is cancelled and its result ignored.
        RunWith(dialog,
                [&](QWidget* window)
                {
                    EXPECT_EQ(IsEnabled(window, IDC_SQUARE), c.bulletsEnabled);
                    EXPECT_EQ(IsEnabled(window, IDC_I_II_III2), !c.bulletsEnabled);
                    ClickButton(window, QStringLiteral("Cancel"));
                });
    }

    CDlgHtmlListProperties dialog;
    dialog.m_ordered = 1;
    EXPECT_EQ(RunWith(dialog,
                      [](QWidget* window)
                      {
                          // Switching to unordered enables the bullet choices, including disc.
                          ClickNearTopLeft(window, IDC_UNORDERED);
                          EXPECT_TRUE(IsEnabled(window, IDC_DISC));
                          ClickNearTopLeft(window, IDC_DISC);
                          // IDC_OUTSIDE is in the wrapping group, so it must not uncheck the list
                          // kind radio.
                          ClickNearTopLeft(window, IDC_OUTSIDE);
                          EXPECT_TRUE(IsChecked(window, IDC_UNORDERED)) << "the groups are apart";
                          ClickButton(window, QStringLiteral("OK"));
                      }),
              IDOK);
    EXPECT_EQ(dialog.m_ordered, 0);
    // Disc is stored as bullet 2 and outside as wrapping 2.
    EXPECT_EQ(dialog.m_bullet, 2);
    EXPECT_EQ(dialog.m_wrapping, 2);
}

// The rule dialog writes the record by its controls; untouched values keep their fraction and
// unit.
TEST(ElementDialogs, HorizontalLineRecord)
{
    CNdbNewsletter newsletter(QStringLiteral("Rules"));
    // A new dialog per run on the given style, all on the same newsletter.
    const auto run = [&](CNdbStyle& style, const ModalScript::Step& step)
    {
        CDlgHtmlHRProperties dialog(&newsletter, &style);
        return RunWith(dialog, step);
    };

    // A plain line: default width of 100 % shown disabled; OK writes only the zero sizes.
    CNdbStyle plain;
    EXPECT_EQ(run(plain,
                  [](QWidget* window)
                  {
                      EXPECT_TRUE(IsChecked(window, IDC_HR_DEFAULT_WIDTH));
                      EXPECT_FALSE(IsEnabled(window, IDC_WIDTH));
                      EXPECT_EQ(DialogItem(window, IDC_WIDTH)->GetWindowText(), "100");
                      EXPECT_EQ(DialogItem(window, IDC_WIDTH_FIXED_UNIT)->GetWindowText(), "%");
                      ClickButton(window, QStringLiteral("OK"));
                  }),
              IDOK);
    // The width stays absent while default width is on. Height and top border width are written as
    // zero, and no colour is written.
    EXPECT_EQ(FieldText(plain, StyleWidth), "-");
    EXPECT_EQ(FieldText(plain, StyleHeight), "0");
    EXPECT_EQ(FieldText(plain, StyleBorderTopWidth), "0");
    EXPECT_EQ(FieldText(plain, StyleBackgroundColor), "-");
    EXPECT_EQ(FieldText(plain, StyleBorderTopColor), "-");

    // Default width off on a plain line gives 100 %.
    CNdbStyle wide;
    // Unchecking default width enables the field already holding 100 with "%", so OK stores 100
    // percent.
    run(wide,
        [](QWidget* window)
        {
            ClickNearTopLeft(window, IDC_HR_DEFAULT_WIDTH);
            EXPECT_TRUE(IsEnabled(window, IDC_WIDTH));
            ClickButton(window, QStringLiteral("OK"));
        });
    EXPECT_EQ(FieldText(wide, StyleWidth), "100%");

    // Untouched values as they were read; a typed height in pixels.
    CNdbStyle kept;
    // Preset values in mixed units with a fraction, to prove that an untouched OK writes them back
    // unchanged.
    kept.SetField(StyleWidth, CNdbFieldValue(12.5f, int(NdbUnitPercent)));
    kept.SetField(StyleHeight, CNdbFieldValue(1.5f, int(NdbUnitPx)));
    kept.SetField(StyleBorderTopWidth, CNdbFieldValue(2.f, int(NdbUnitPx)));
    kept.SetField(StyleBorderTopColor, CNdbFieldValue(CNdbColor(255, 0, 0)));
    run(kept,
        [](QWidget* window)
        {
            EXPECT_FALSE(IsChecked(window, IDC_HR_DEFAULT_WIDTH));
            // The field shows 12 for a stored 12.5, yet OK without editing keeps 12.5% (checked
            // below).
            EXPECT_EQ(DialogItem(window, IDC_WIDTH)->GetWindowText(), "12");
            ClickButton(window, QStringLiteral("OK"));
        });
    EXPECT_EQ(FieldText(kept, StyleWidth), "12.5%");
    EXPECT_EQ(FieldText(kept, StyleHeight), "1.5px");
    // Colour text as ToText prints it.
    EXPECT_EQ(FieldText(kept, StyleBorderTopColor), "F{#FF0000FF}");
    EXPECT_EQ(FieldText(kept, StyleBorderTopWidth), "2px");
    run(kept,
        [](QWidget* window)
        {
            // The typed height takes the pixel unit the height was read with, giving 4px.
            TypeOver(Widget(DialogItem(window, IDC_HEIGHT)), QStringLiteral("4"));
            // Default width was off for this style, so this click turns it on and OK removes the
            // width.
            ClickNearTopLeft(window, IDC_HR_DEFAULT_WIDTH);
            ClickButton(window, QStringLiteral("OK"));
        });
    EXPECT_EQ(FieldText(kept, StyleHeight), "4px");
    EXPECT_EQ(FieldText(kept, StyleWidth), "-");
}

// The image dialog: an untouched OK writes the whole record, Browse adds a chosen picture to the
// newsletter at once and refuses a file that holds none, naming it.
TEST(ElementDialogs, ImageRecordAndBrowse)
{
    CContextStandIn<IDialogContext> context;
    auto letter = std::make_unique<CNdbNewsletter>(QStringLiteral("Images"));
    CNdbNewsletter* newsletter = letter.get();
    context.SetCurrentDocument(std::move(letter));
    auto own = std::make_unique<CNdbResource>();
    // The resource joins the newsletter before the dialog opens, so the dialog can find it by id
    // and show its file name.
    own->SetField(ResourceId, CNdbFieldValue(QStringLiteral("{OWN}")));
    own->SetField(ResourcePath, CNdbFieldValue(QStringLiteral("img/own.png")));
    own->SetField(ResourceFileName, CNdbFieldValue(QStringLiteral("own.png")));
    newsletter->Layout().AddResource(std::move(own));

    CNdbStyle style;
    style.SetField(StyleWidth, CNdbFieldValue(120.f, int(NdbUnitPx)));
    style.SetField(StyleHeight, CNdbFieldValue(80.f, int(NdbUnitPx)));
    // Float 0 matches no entry of the align combo, so the combo opens with no text.
    style.SetField(StyleFloat, CNdbFieldValue(NdbValueFloatKeyword, 0));
    style.SetField(StyleBorderTopStyle, CNdbFieldValue(NdbValueBorderStyle, 3));
    // The pipeline id given here must come back unchanged in m_pipelineId.
    CDlgHtmlImageProperties dialog(&context, &style, QStringLiteral("{PIPE}"));
    dialog.m_resourceId = QStringLiteral("{OWN}");
    // A tooltip with an ampersand and quotes must come back as it was set.
    dialog.m_toolTip = QStringLiteral("Tom & \"Jerry\"");
    QString name;
    EXPECT_EQ(RunWith(dialog,
                      [&](QWidget* window)
                      {
                          name = DialogItem(window, IDC_IMAGE_SOURCE)->GetWindowText();
                          EXPECT_FALSE(IsEnabled(window, IDC_WIDTH)) << "natural width";
                          EXPECT_EQ(DialogItem(window, IDC_IMAGE_ALIGN)->GetWindowText(), "")
                              << "float 0 has no entry";
                          ClickButton(window, QStringLiteral("OK"));
                      }),
              IDOK);
    // The source field shows the resource's file name, not its id or path.
    EXPECT_EQ(name, "own.png");
    EXPECT_EQ(dialog.m_pipelineId, "{PIPE}");
    EXPECT_EQ(dialog.m_toolTip, "Tom & \"Jerry\"");
    EXPECT_EQ(FieldText(style, StyleWidth), "120px");
    EXPECT_EQ(FieldText(style, StyleFloat), "0") << "no selection leaves it";
    EXPECT_EQ(FieldText(style, StyleVerticalAlign), "-");
    EXPECT_EQ(FieldText(style, StyleBorderTopStyle), "3") << "a present style stays";
    // An untouched OK leaves the fields the picture did not have absent.
    EXPECT_EQ(FieldText(style, StyleBorderTopColor), "-");
    EXPECT_EQ(FieldText(style, StyleBorderTopWidth), "-");
    // None of the four margins is written by an untouched OK.
    for (const int id : {StyleMarginTop, StyleMarginBottom, StyleMarginLeft, StyleMarginRight})
        EXPECT_EQ(FieldText(style, id), "-");

    // Browse: a failing chooser, a file without a picture, then a picture.
    int calls = 0;
    CNdbStyle browsed;
    CDlgHtmlImageProperties browse(&context, &browsed, QString());
    browse.m_resourceId = QStringLiteral("{OWN}");
    // Fixed size keeps the width field enabled, so it shows the accepted picture's width.
    browse.m_widthMode = CDlgHtmlImageProperties::FixedSize;
    BackgroundImageTools chooser;
    // Call 1 returns 2 and leaves chosen empty. Call 2 returns 0 with a resource that has no width
    // or height. Call 3 returns the same with 640 by 480.
    chooser.chooseImage = [&calls](const QString&, std::unique_ptr<CNdbResource>& chosen, CWnd*)
    {
        if (++calls == 1)
            return 2;
        chosen = std::make_unique<CNdbResource>();
        // Ids come out as {NEW2} and {NEW3}; only the accepted third one is expected in the
        // newsletter.
        chosen->SetField(ResourceId, CNdbFieldValue(QStringLiteral("{NEW%1}").arg(calls)));
        chosen->SetField(ResourcePath, CNdbFieldValue(QStringLiteral("img/page.jpg")));
        chosen->SetField(ResourceFileName, CNdbFieldValue(QStringLiteral("page.jpg")));
        chosen->SetField(ResourceSource, CNdbFieldValue(QStringLiteral("/home/me/page.jpg")));
        if (calls == 3)
        {
            chosen->SetField(ResourceWidth, CNdbFieldValue(NdbValueInt, 640));
            chosen->SetField(ResourceHeight, CNdbFieldValue(NdbValueInt, 480));
        }
        return 0;
    };
    QStringList messages;
    ModalScript script;
    // Order: Browse, the unreadable box, Browse again, the box naming the source path, then a
    // third Browse that is accepted, and Cancel.
    script
        .ThenTitled(QStringLiteral("Image Properties"),
                    [](QWidget* window) { ClickNearTopLeft(window, IDC_IMAGE_BROWSE); })
        .ThenShowing(QStringLiteral("could not be loaded"),
                     [&](QWidget* box)
                     {
                         messages << QStringLiteral("unreadable");
                         ClickButton(box, QStringLiteral("OK"));
                     })
        .ThenAgain([](QWidget* w) { return w->windowTitle() == QStringLiteral("Image Properties"); },
                   [](QWidget* window) { ClickNearTopLeft(window, IDC_IMAGE_BROWSE); })
        .ThenShowing(QStringLiteral("/home/me/page.jpg holds no picture"),
                     [&](QWidget* box)
                     {
                         messages << QStringLiteral("no picture");
                         ClickButton(box, QStringLiteral("OK"));
                     })
        .ThenAgain([](QWidget* w) { return w->windowTitle() == QStringLiteral("Image Properties"); },
                   [&](QWidget* window)
                   {
                       // The two refused picks added nothing, so only {OWN} is present.
                       EXPECT_EQ(newsletter->Layout().Resources().size(), 1u) << "nothing joined";
                       ClickNearTopLeft(window, IDC_IMAGE_BROWSE);
                       EXPECT_EQ(DialogItem(window, IDC_IMAGE_SOURCE)->GetWindowText(), "page.jpg");
                       // The width field takes the accepted picture's 640.
                       EXPECT_EQ(DialogItem(window, IDC_WIDTH)->GetWindowText(), "640");
                       ClickButton(window, QStringLiteral("Cancel"));
                   });
    // Installed just before the run and cleared just after it, before any assertion can leave the
    // case.
    SetBackgroundImageTools(chooser);
    EXPECT_EQ(RunWith(browse, script), IDCANCEL);
    SetBackgroundImageTools({});
    EXPECT_EQ(messages, (QStringList{"unreadable", "no picture"}));
    // Browse added the picture to the newsletter at once, so Cancel on the dialog does not remove
    // it.
    ASSERT_EQ(newsletter->Layout().Resources().size(), 2u) << "the chosen picture stays after Cancel";
    EXPECT_NE(newsletter->Layout().FindResourceById(QStringLiteral("{NEW3}")), nullptr);
}

// A screen reader hears each field of Image Properties by what a person reads for it: the radio
// without a text before "Width:" as the width it fixes, the one before "Height:" as the height, each
// group by its caption, the border's colour square by its purpose and colour, the paragraph
// check box by its text as the dialog shows it, and the note under the fields with one line break.
TEST(ElementDialogs, ImagePropertiesFieldsAreHeardByTheirOwnLabels)
{
    CContextStandIn<IDialogContext> context;
    context.SetCurrentDocument(std::make_unique<CNdbNewsletter>(QStringLiteral("Heard")));
    CNdbStyle style;
    CDlgHtmlImageProperties dialog(&context, &style, QString());
    std::map<int, QString> heard;
    QStringList groups;
    EXPECT_EQ(RunWith(dialog,
                      [&](QWidget* window)
                      {
                          // The accessible Name is what a screen reader announces for the control.
                          const auto nameOf = [](QWidget* control)
                          { return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name); };
                          for (const int id :
                               {IDC_FIXED_WIDTH, IDC_FIXED_HEIGHT, IDC_IMAGE_DEFAULT_WIDTH,
                                IDC_IMAGE_DEFAULT_HEIGHT, IDC_OWN_PARAGRAPH, IDC_FEATURE_MAY_NOT_LABEL})
                              heard[id] = nameOf(DialogItem(window, id)->GetSafeHwnd());
                          for (QWidget* child : window->findChildren<QWidget*>())
                          {
                              // The colour square is found by its type instead of by id; with more
                              // than one, the last found is kept.
                              if (dynamic_cast<CColorBoxCtrl*>(CWnd::FromHandle(child)))
                                  heard[IDC_BORDER_COLOR] = nameOf(child);
                          }
                          for (QGroupBox* group : window->findChildren<QGroupBox*>())
                              groups << nameOf(group);
                          ClickButton(window, QStringLiteral("Cancel"));
                      }),
              IDCANCEL);
    EXPECT_EQ(heard[IDC_FIXED_WIDTH], "Width:");
    EXPECT_EQ(heard[IDC_FIXED_HEIGHT], "Height:");
    EXPECT_EQ(heard[IDC_IMAGE_DEFAULT_WIDTH], "Default width");
    EXPECT_EQ(heard[IDC_IMAGE_DEFAULT_HEIGHT], "Default height");
    // A new style has no border colour, so the square reports black.
    EXPECT_EQ(heard[IDC_BORDER_COLOR], "Color: #000000");
    EXPECT_EQ(heard[IDC_OWN_PARAGRAPH], "Place in separate paragraph");
    EXPECT_EQ(heard[IDC_FEATURE_MAY_NOT_LABEL], "*This feature may not be enabled in all email clients.\nThe "
                                                "displayed result may vary when using this feature.")
        << "the note's line break is one, heard as such";
    EXPECT_EQ(groups, (QStringList{"Image", "Description", "Size", "Border", "Alignment", "Spacing"}));
}
