#include "CreateDialogSupport.h"
#include "HelpTestSupport.h"
#include "ShellTestSupport.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/PageMouse.h"
#include "support/ScriptedHttpServer.h"
#include "support/ToolbarMouse.h"

#include "controls/CommandIds.h"
#include "editor/LayoutCommandIds.h"
#include "res/dialogs/FastColorPicker.h"
#include "res/dialogs/HtmlActionProperties.h"
#include "res/dialogs/HtmlTableInsert.h"
#include "res/dialogs/MailGroupSettings.h"
#include "res/dialogs/MessageBox.h"
#include "res/dialogs/PageHtmlBox1.h"
#include "res/dialogs/PageSenderGeneral.h"
#include "res/dialogs/Palette.h"
#include "res/dialogs/SpamCheck.h"
#include "res/dialogs/Styles.h"
#include "res/dialogs/UserAdd.h"
#include "res/dialogs/UserImportSelect.h"

#include <QPainter>
#include <QWebEngineView>

#include <functional>

using namespace ShellTest;
using namespace ToolbarMouse;

namespace
{
// What a person sees after a click.
enum class Effect
{
    Dialog,                // a modal window comes up (closed again with Escape)
    HelpWindow,            // the help window shows
    EditMode,              // the layout editor starts editing
    ViewMode,              // the layout editor stops editing
    ViewModeThenEditAgain, // as ViewMode; the Edit Layout button then starts editing again
    PageChanges,           // the edited page changes
    PopUp,                 // a pop-up window comes up (closed again)
    ReportChanges,         // the report window shows another report
    HelpBrowses,           // the help window shows another page or goes back and forth
    Greyed,                // shown greyed: the document gives it nothing to do
    RecipientsChange,      // the list shows other recipients
};

// A button and what a person sees it do: the window and the command it is known by, the kind of
// effect, and that effect exactly, so that a button sending a neighbour's command fails.
struct Row
{
    const char* window;
    // The button's place among the window's shown buttons, left to right and row by row.
    std::size_t place;
    UINT command;
    Effect effect;
    // Dialog: the template of the window that opens (of a property sheet, its first page's), and
    // of a second one that follows it.
    UINT dialog = 0;
    UINT thenDialog = 0;
    // ReportChanges: the report shown after; RecipientsChange: the recipients listed after.
    int value = 0;
    // PageChanges: a script, false in the page before the click and true after it. HelpWindow and
    // HelpBrowses: the end of the address the help shows (its page and anchor).
    std::string shows;
    // PageChanges: the name of the one step the page adds to its undo list, which names the
    // command it ran.
    const char* step = nullptr;
};

// A script true when the test holds for the element around each piece of the page's shown text
// (not its style sheet): the formatting buttons act on all of it.
std::string EveryText(const std::string& test)
{
    return "(() => { const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
           " let any = false; for (let text = walk.nextNode(); text; text = walk.nextNode()) {"
           " const element = text.parentElement; if (!text.data.trim() || element.closest('style, script'))"
           " continue; any = true; const block = element.closest('h1, p, li, div') || document.body; if (!(" +
           test + ")) return false; } return any; })()";
}
const std::string TextIsRed = EveryText("getComputedStyle(element).color === 'rgb(255, 0, 0)'");
// The nearest background behind the text.
const std::string FillIsRed = EveryText(
    "(() => { for (let e = element; e && e !== document.body; e = e.parentElement) { const c ="
    " getComputedStyle(e).backgroundColor; if (c !== 'rgba(0, 0, 0, 0)') return c === 'rgb(255, 0, 0)'; }"
    " return false; })()");
std::string Aligned(const std::string& value)
{
    return EveryText("getComputedStyle(block).textAlign === '" + value + "'");
}
const std::string IndentedTest =
    "!!element.closest('blockquote') || parseInt(getComputedStyle(block).marginLeft) > 0";
const std::string Indented = EveryText(IndentedTest);
const std::string NotIndented = EveryText("!(" + IndentedTest + ")");

// Every button of every toolbar, in the order the test clicks them: a window's buttons are
// clicked in the order of its rows. A row finds its button by its place, as a person does by its
// picture; the command names the row.
const Row Rows[] = {
    {"newsletter", 1, ID_EMAIL_SETTINGS, Effect::Dialog, IDD_PAGE_SENDER_GENERAL},
    // Without a sender, sending asks first and then shows the settings.
    {"newsletter", 2, ID_TEST_SEND, Effect::Dialog, IDD_MESSAGE_BOX},
    {"newsletter", 3, ID_SEND, Effect::Dialog, IDD_MESSAGE_BOX, IDD_PAGE_SENDER_GENERAL},
    {"newsletter", 4, ID_LAYOUT_HELP, Effect::HelpWindow, 0, 0, 0, ""},
    {"newsletter", 0, ID_LAYOUT_EDIT, Effect::EditMode},
    {"layout editor", 19, ID_BOLD, Effect::PageChanges, 0, 0, 0, "document.queryCommandState('bold')",
     "Bold"},
    {"layout editor", 20, ID_ITALIC, Effect::PageChanges, 0, 0, 0, "document.queryCommandState('italic')",
     "Italic"},
    // Both swatches start red.
    {"layout editor", 12, ID_TEXT_COLOR, Effect::PageChanges, 0, 0, 0, TextIsRed, "Text Color"},
    {"layout editor", 14, ID_FILL_COLOR, Effect::PageChanges, 0, 0, 0, FillIsRed, "Text Background Color"},
    {"layout editor", 13, ID_SELECT_TEXT_COLOR, Effect::Dialog, IDD_FAST_COLOR_PICKER},
    {"layout editor", 15, ID_SELECT_FILL_COLOR, Effect::Dialog, IDD_FAST_COLOR_PICKER},
    {"layout editor", 22, ID_ALIGN_CENTER, Effect::PageChanges, 0, 0, 0, Aligned("center"), "Align Center"},
    {"layout editor", 23, ID_ALIGN_RIGHT, Effect::PageChanges, 0, 0, 0, Aligned("right"), "Align Right"},
    {"layout editor", 24, ID_ALIGN_FULL, Effect::PageChanges, 0, 0, 0, Aligned("justify"), "Align Full"},
    {"layout editor", 21, ID_ALIGN_LEFT, Effect::PageChanges, 0, 0, 0, Aligned("left"), "Align Left"},
    {"layout editor", 2, ID_INSERT_LINK, Effect::Dialog, IDD_HTML_ACTION_PROPERTIES},
    // The file dialog, of no template.
    {"layout editor", 3, ID_INSERT_IMAGE, Effect::Dialog, 0},
    {"layout editor", 4, ID_FORMAT_PALETTE, Effect::Dialog, IDD_PALETTE},
    {"layout editor", 5, ID_INSERT_TABLE, Effect::Dialog, IDD_HTML_TABLE_INSERT},
    {"layout editor", 6, ID_INSERT_BOX, Effect::Dialog, IDD_PAGE_HTML_BOX1},
    {"layout editor", 9, ID_INDENT, Effect::PageChanges, 0, 0, 0, Indented, "Indent"},
    {"layout editor", 8, ID_OUTDENT, Effect::PageChanges, 0, 0, 0, NotIndented, "Outdent"},
    {"layout editor", 10, ID_ORDERED_LIST, Effect::PageChanges, 0, 0, 0,
     "!!document.querySelector('ol > li')", "Ordered List"},
    {"layout editor", 11, ID_UNORDERED_LIST, Effect::PageChanges, 0, 0, 0,
     "!!document.querySelector('ul > li') && !document.querySelector('ol')", "Unordered List"},
    // The line takes the place of the selected text.
    {"layout editor", 7, ID_INSERT_RULE, Effect::PageChanges, 0, 0, 0, "!!document.querySelector('hr')",
     "Horizontal Line"},
    {"layout editor", 16, ID_SPAM_CHECK, Effect::Dialog, IDD_SPAM_CHECK},
    {"layout editor", 17, ID_LAYOUT_HELP, Effect::HelpWindow, 0, 0, 0, ""},
    {"layout editor", 18, ID_FORMAT_STYLES, Effect::Dialog, IDD_STYLES},
    {"layout editor", 1, ID_LAYOUT_CANCEL, Effect::ViewModeThenEditAgain, IDD_MESSAGE_BOX},
    {"layout editor", 0, ID_LAYOUT_SAVE, Effect::ViewMode},
    {"recipients", 0, ID_RECIPIENTS_ADD, Effect::Dialog, IDD_USER_ADD},
    {"recipients", 1, ID_RECIPIENTS_PROPERTIES, Effect::Dialog, IDD_USER_ADD},
    {"recipients", 2, ID_RECIPIENTS_DELETE, Effect::Dialog, IDD_MESSAGE_BOX},
    {"recipients", 3, ID_RECIPIENTS_IMPORT, Effect::Dialog, IDD_USER_IMPORT_SELECT},
    {"recipients", 4, ID_TEST_SEND, Effect::Dialog, IDD_MESSAGE_BOX},
    {"recipients", 5, ID_SEND, Effect::Dialog, IDD_MESSAGE_BOX},
    {"recipients", 6, ID_LAYOUT_HELP, Effect::HelpWindow, 0, 0, 0, ""},
    {"report", 1, ID_VIEW_REPORT_TRACKING, Effect::ReportChanges, 0, 0, ReportSettings::Tracking},
    {"report", 0, ID_VIEW_REPORT_OVERVIEW, Effect::ReportChanges, 0, 0, ReportSettings::Overview},
    {"report", 2, ID_LAYOUT_HELP, Effect::HelpWindow, 0, 0, 0, ""},
    {"mailing list", 0, ID_RECIPIENTS_ADD, Effect::Dialog, IDD_USER_ADD},
    {"mailing list", 1, ID_RECIPIENTS_PROPERTIES, Effect::Dialog, IDD_USER_ADD},
    {"mailing list", 2, ID_RECIPIENTS_DELETE, Effect::Dialog, IDD_MESSAGE_BOX},
    {"mailing list", 3, ID_RECIPIENTS_IMPORT, Effect::Dialog, IDD_USER_IMPORT_SELECT},
    {"mailing list", 4, ID_MAILING_LIST_SETTINGS, Effect::Dialog, IDD_MAIL_GROUP_SETTINGS},
    {"mailing list", 5, ID_MAILING_LIST_UPDATE, Effect::Greyed},
    {"mailing list", 6, ID_LAYOUT_HELP, Effect::HelpWindow, 0, 0, 0, ""},
    {"dynamic list", 0, ID_RECIPIENTS_ADD, Effect::Greyed},
    {"dynamic list", 1, ID_RECIPIENTS_PROPERTIES, Effect::Greyed},
    {"dynamic list", 2, ID_RECIPIENTS_DELETE, Effect::Greyed},
    {"dynamic list", 3, ID_RECIPIENTS_IMPORT, Effect::Greyed},
    {"dynamic list", 4, ID_MAILING_LIST_SETTINGS, Effect::Dialog, IDD_MAIL_GROUP_SETTINGS},
    {"dynamic list", 5, ID_MAILING_LIST_UPDATE, Effect::RecipientsChange, 0, 0, 2},
    {"dynamic list", 6, ID_LAYOUT_HELP, Effect::HelpWindow, 0, 0, 0, ""},
    {"help", 3, ID_HELP_SEARCH, Effect::HelpBrowses, 0, 0, 0, ""},
    {"help", 0, ID_HELP_BACK, Effect::HelpBrowses, 0, 0, 0, ""},
    {"help", 1, ID_HELP_FORWARD, Effect::HelpBrowses, 0, 0, 0, ""},
    {"help", 2, ID_HELP_START_PAGE, Effect::HelpBrowses, 0, 0, 0, ""},
};

const char* SubscribersReply = R"(<?xml version="1.0" encoding="utf-8"?>
<ws_mailinglist_list_getsubscriptionusers status="ok">
  <user email="on@x.com" subscribe="true" html="true"/>
  <user email="text@x.com" subscribe="true" html="false"/>
</ws_mailinglist_list_getsubscriptionusers>)";

// A mailing list that takes its recipients from the web service at the address.
bool WriteDynamicList(const QString& path, const QString& address)
{
    ndb::CNdbMailGroup list(QStringLiteral("Subscribers"));
    list.SetField(ndb::MailGroupId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    list.SetField(ndb::MailGroupKind,
                  ndb::CNdbFieldValue(ndb::NdbValueMailGroupKind, ndb::NdbMailGroupDynamic));
    list.SetField(ndb::MailGroupSite251, ndb::CNdbFieldValue(address));
    return list.Save(path, QStringLiteral("Kelvora"), 2007, 1);
}

class ToolbarButtons : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        ndb::CNdbNewsletter letter(QStringLiteral("June"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        letter.Layout().SetField(
            ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<h1>June</h1><p>%1</p>").arg(LetterText)));
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("ann@example.org")));
        letter.Users().AddUser(std::move(user));
        ASSERT_TRUE(letter.Save(Document("June.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        ASSERT_TRUE(WriteMailingList(Document("List.kvmg"), QStringLiteral("List"), {"bo@example.org"}));
        m_window = &StartProgram();
        m_window->MoveWindow(0, 0, 1200, 760);
        ASSERT_TRUE(m_window->OpenNewsletter(Document("June.kvnl")));
        ASSERT_FALSE(ShownPageText(*m_window).isEmpty());
    }

    CViewNewsletter& View() { return m_window->GetNewsletterView(); }

    int ListedRecipients()
    {
        CViewMailGroup& view = m_window->GetMailGroupView();
        return view.IsWindow() ? view.GetUsersWindow().GetList().GetRowCount() : 0;
    }

    // Opens the mailing list, answering No to keeping what was open before.
    void OpenMailingList(const QString& path)
    {
        OpenedWindows answers;
        answers.closer = [](QWidget* modal) { DialogTest::ClickButton(modal, QStringLiteral("No")); };
        ASSERT_TRUE(m_window->OpenMailingList(path));
    }

    QString PageHtml()
    {
        std::unique_ptr<CHtmlDocument> document;
        QString html;
        if (View().GetLayout().GetBrowser().GetDHtmlDocument(document))
            document->GetBodyInnerHtml(html, 1 << 20);
        return html;
    }
    QString HelpAddress()
    {
        CWndHelp* help = m_window->GetHelpWindow();
        auto* view = help && help->IsWindow()
                         ? qobject_cast<QWebEngineView*>(help->GetBrowser().GetSafeHwnd())
                         : nullptr;
        return view ? view->url().toString() : QString();
    }
    bool HelpShown()
    {
        CWndHelp* help = m_window->GetHelpWindow();
        return help && help->IsWindow() && help->IsWindowVisible();
    }
    void CloseHelp()
    {
        if (HelpShown())
            m_window->GetHelpWindow()->GetSafeHwnd()->close();
        EXPECT_TRUE(WaitFor([&] { return !HelpShown(); })) << "the help window closes";
    }

    // Clicks the shown buttons of the window's toolbars in the order they are shown and checks
    // each against the window's row in that place; a button more or less than rows fails.
    void ClickEveryButton(const char* window, const std::vector<CToolbarBase*>& toolbars)
    {
        std::vector<CKVImageButton*> shown;
        QStringList shownCommands;
        for (CToolbarBase* toolbar : toolbars)
        {
            for (const Button& button : VisibleButtons(*toolbar))
            {
                shown.push_back(button.button);
                shownCommands << QString::number(button.command);
            }
        }
        std::vector<const Row*> rows;
        QStringList rowCommands;
        for (const Row& row : Rows)
        {
            if (QLatin1String(row.window) == window)
            {
                rows.push_back(&row);
                rowCommands << QString::number(row.command);
            }
        }
        ASSERT_EQ(shown.size(), rows.size())
            << window << " shows the buttons " << shownCommands.join(' ').toStdString() << ", its rows name "
            << rowCommands.join(' ').toStdString();
        bool savedBefore = false;
        for (const Row* row : rows)
        {
            SCOPED_TRACE(QStringLiteral("%1 button %2 (%3)")
                             .arg(window)
                             .arg(row->place + 1)
                             .arg(row->command)
                             .toStdString());
            ASSERT_LT(row->place, shown.size());
            CKVImageButton* button = shown[row->place];
            // The pointer comes onto the button first, and the toolbar shows its state by then.
            QTest::mouseMove(button->GetSafeHwnd(), button->GetSafeHwnd()->rect().center());
            const bool greyed = row->effect == Effect::Greyed;
            EXPECT_TRUE(WaitInEventLoop([&] { return button->IsWindowEnabled() != greyed; }))
                << (greyed ? "greyed" : "enabled");
            if (!savedBefore)
                SaveToolbars(window, toolbars, "before");
            savedBefore = true;
            if (greyed)
                continue;
            ClickAndCheck(*button, *row);
        }
        SaveToolbars(window, toolbars, "after");
    }

    // Pictures of the window's toolbars as the person sees them, stacked.
    static void SaveToolbars(const char* window, const std::vector<CToolbarBase*>& toolbars, const char* when)
    {
        std::vector<QPixmap> pictures;
        QSize size;
        for (CToolbarBase* toolbar : toolbars)
        {
            pictures.push_back(toolbar->GetSafeHwnd()->grab());
            size = QSize(std::max(size.width(), pictures.back().width()),
                         size.height() + pictures.back().height());
        }
        QImage sheet(size, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        int y = 0;
        for (const QPixmap& picture : pictures)
        {
            painter.drawPixmap(0, y, picture);
            y += picture.height();
        }
        painter.end();
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        sheet.save(QStringLiteral(KV_ARTIFACT_DIR "/toolbars-%1-%2.png")
                       .arg(QString(window).replace(' ', '-'), when));
    }

    bool InPage(const std::string& script)
    {
        return RunInPage(View().GetLayout().GetBrowser(), QString::fromStdString(script),
                         QWebEngineScript::ApplicationWorld)
            .toBool();
    }

    // The page's undo list, newest first.
    QStringList UndoSteps()
    {
        std::unique_ptr<CHtmlDocument> document;
        return View().GetLayout().GetBrowser().GetDHtmlDocument(document) ? document->GetUndoTitles()
                                                                          : QStringList();
    }

    void ClickAndCheck(CKVImageButton& button, const Row& row)
    {
        const int report = View().GetReportWindow().GetSettings().view;
        const QString address = HelpAddress();
        const int listed = ListedRecipients();
        const QStringList steps = UndoSteps();
        if (row.effect == Effect::PageChanges)
            EXPECT_FALSE(InPage(row.shows)) << "before the click: " << row.shows << "\n"
                                            << PageHtml().toStdString();
        OpenedWindows opened;
        if (row.effect == Effect::ViewModeThenEditAgain)
            opened.closer = [](QWidget* modal) { DialogTest::ClickButton(modal, QStringLiteral("Yes")); };
        Click(button);
        // Each request makes a new help window, whose page loads in a web view of its own: on a
        // busy machine that takes seconds, and the wait is a help page's load.
        const auto helpShows = [&]
        {
            return Eventually(
                [&]
                {
                    return HelpShown() && HelpAddress() != address &&
                           HelpAddress().endsWith(QString::fromStdString(row.shows));
                },
                std::string("the help at ") + row.shows);
        };
        switch (row.effect)
        {
        case Effect::Dialog:
        {
            EXPECT_TRUE(Eventually([&] { return !opened.modalTemplates.empty(); }, "a dialog"));
            const std::vector<UINT> expected = row.thenDialog ? std::vector<UINT>{row.dialog, row.thenDialog}
                                                              : std::vector<UINT>{row.dialog};
            EXPECT_EQ(opened.modalTemplates, expected) << opened.modalTitles.join(", ").toStdString();
            break;
        }
        case Effect::HelpWindow:
            EXPECT_TRUE(helpShows()) << HelpAddress().toStdString();
            CloseHelp();
            break;
        case Effect::EditMode:
            EXPECT_TRUE(Eventually([&] { return View().IsEditing(); }, "edit mode"));
            break;
        case Effect::ViewMode:
            EXPECT_TRUE(Eventually([&] { return !View().IsEditing(); }, "view mode"));
            EXPECT_TRUE(opened.modalTemplates.empty()) << "saving asks nothing";
            break;
        case Effect::ViewModeThenEditAgain:
            EXPECT_TRUE(Eventually([&] { return !View().IsEditing(); }, "view mode"));
            EXPECT_EQ(opened.modalTemplates, std::vector<UINT>{row.dialog})
                << "the question whether to drop the changes";
            EXPECT_TRUE(ClickCommand(ID_LAYOUT_EDIT));
            EXPECT_TRUE(Eventually([&] { return View().IsEditing(); }, "edit mode again"));
            break;
        case Effect::PageChanges:
            EXPECT_TRUE(Eventually([&] { return InPage(row.shows); }, row.shows)) << PageHtml().toStdString();
            EXPECT_EQ(UndoSteps(), QStringList{QLatin1String(row.step)} + steps)
                << "the page ran one command";
            break;
        case Effect::PopUp:
            EXPECT_TRUE(Eventually([&] { return !opened.NewWindows().empty(); }, "a pop-up window"));
            for (QWidget* popup : opened.NewWindows())
                QTest::keyClick(popup, Qt::Key_Escape);
            break;
        case Effect::ReportChanges:
            EXPECT_TRUE(Eventually([&] { return View().GetReportWindow().GetSettings().view != report; },
                                   "another report"));
            EXPECT_EQ(View().GetReportWindow().GetSettings().view, row.value);
            break;
        case Effect::Greyed:
            ADD_FAILURE() << "a greyed button is not clicked";
            break;
        case Effect::RecipientsChange:
            EXPECT_TRUE(Eventually([&] { return ListedRecipients() != listed; }, "other recipients"));
            EXPECT_EQ(ListedRecipients(), row.value);
            break;
        case Effect::HelpBrowses:
            EXPECT_TRUE(helpShows()) << address.toStdString() << " -> " << HelpAddress().toStdString();
            break;
        }
        for (QWidget* window : opened.NewWindows())
        {
            if (!window->isModal())
                window->close();
        }
    }

    CMainWnd* m_window = nullptr;
};
} // namespace

// Every toolbar button of every window, clicked with the mouse, runs its command.
TEST_F(ToolbarButtons, EveryButtonOfEveryToolbarRunsItsCommandWhenClicked)
{
    ClickEveryButton("newsletter", VisibleToolbars(View().GetLayout().GetSafeHwnd()));
    ASSERT_TRUE(View().IsEditing());
    // The text is selected in the page, so that the formatting buttons act on it.
    auto* view = qobject_cast<QWebEngineView*>(View().GetLayout().GetBrowser().GetSafeHwnd());
    ASSERT_TRUE(PageMouse::Click(view, QPoint(40, 40))) << "the page takes the click";
    PressKey(*m_window, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(WaitInEventLoop(
        [&]
        {
            return RunInPage(View().GetLayout().GetBrowser(), "document.getSelection().toString().length > 0",
                             QWebEngineScript::ApplicationWorld)
                .toBool();
        }))
        << "Ctrl+A selects the page's text";
    ClickEveryButton("layout editor", VisibleToolbars(View().GetLayout().GetSafeHwnd()));

    PressKey(*m_window, Qt::Key_2, Qt::ControlModifier);
    PressKey(*m_window, Qt::Key_A, Qt::ControlModifier);
    ClickEveryButton("recipients", VisibleToolbars(View().GetUsersWindow().GetSafeHwnd()));
    PressKey(*m_window, Qt::Key_3, Qt::ControlModifier);
    ClickEveryButton("report", VisibleToolbars(View().GetReportWindow().GetSafeHwnd()));

    OpenMailingList(Document("List.kvmg"));
    PressKey(*m_window, Qt::Key_A, Qt::ControlModifier);
    ClickEveryButton("mailing list", VisibleToolbars(m_window->GetMailGroupView().GetSafeHwnd()));

    ScriptedHttpServer subscribers;
    subscribers.SetReply(QStringLiteral("*"), QString::fromUtf8(SubscribersReply));
    ASSERT_TRUE(WriteDynamicList(Document("Dynamic.kvmg"), subscribers.Url(QStringLiteral("/ml.php"))));
    OpenMailingList(Document("Dynamic.kvmg"));
    ClickEveryButton("dynamic list", VisibleToolbars(m_window->GetMailGroupView().GetSafeHwnd()));

    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Help", "&Contents...\tF1"}));
    ASSERT_TRUE(Eventually([&] { return HelpShown() && !HelpAddress().isEmpty(); },
                           "the help window at its contents"));
    // The help has just come up: there is nothing to go back or forward to, and its toolbar
    // shows so, as it shows the way back once the search has gone somewhere.
    const auto shownEnabled = [](UINT command)
    {
        CKVImageButton* button = FindButton(command);
        return button && button->IsWindowEnabled();
    };
    EXPECT_TRUE(Eventually([&] { return !shownEnabled(ID_HELP_BACK) && !shownEnabled(ID_HELP_FORWARD); },
                           "Back and Forward greyed at the first page"));
    m_window->GetHelpWindow()->GetToolbar().GetDlgItem(CToolbarHelp::SearchFieldId)->SetWindowText("send");
    ClickEveryButton("help", {&m_window->GetHelpWindow()->GetToolbar()});
    // Start Page, the last button, went to a new page: nothing lies ahead any more.
    EXPECT_TRUE(Eventually([&] { return shownEnabled(ID_HELP_BACK) && !shownEnabled(ID_HELP_FORWARD); },
                           "Back alone enabled after the start page"));
}
