#include "CreateDialogSupport.h"
#include "ShellTestSupport.h"
#include "support/EventLoopWait.h"
#include "support/PageMouse.h"
#include "support/ScriptedHttpServer.h"
#include "support/ToolbarMouse.h"

#include "controls/CommandIds.h"
#include "editor/LayoutCommandIds.h"

#include <QPainter>
#include <QWebEngineView>

#include <functional>
#include <iostream>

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
    UINT command;
    Effect effect;
    // Dialog: the template of the window that opens (of a property sheet, its first page's).
    UINT dialog = 0;
    // PageChanges: a script, false in the page before the click and true after it. HelpWindow and
    // HelpBrowses: the end of the address the help shows (its page and anchor).
    const char* shows = nullptr;
    // ReportChanges: the report shown after; RecipientsChange: the recipients listed after.
    int value = 0;
};

// Every button of every toolbar, a window's rows in the order its buttons are shown (left to
// right, row by row): the test clicks the shown buttons in that order and checks each row.
const Row Rows[] = {
    {"newsletter", ID_EMAIL_SETTINGS, Effect::Dialog},
    {"newsletter", ID_TEST_SEND, Effect::Dialog},
    {"newsletter", ID_SEND, Effect::Dialog},
    {"newsletter", ID_LAYOUT_HELP, Effect::HelpWindow, 0, ""},
    {"newsletter", ID_LAYOUT_EDIT, Effect::EditMode},
    {"layout editor", ID_BOLD, Effect::PageChanges, 0, "document.queryCommandState('bold')"},
    {"layout editor", ID_ITALIC, Effect::PageChanges, 0, "document.queryCommandState('italic')"},
    {"layout editor", ID_TEXT_COLOR, Effect::PageChanges, 0, "document.body.innerHTML.includes('color')"},
    {"layout editor", ID_FILL_COLOR, Effect::PageChanges, 0,
     "document.body.innerHTML.includes('background')"},
    {"layout editor", ID_SELECT_TEXT_COLOR, Effect::Dialog},
    {"layout editor", ID_SELECT_FILL_COLOR, Effect::Dialog},
    {"layout editor", ID_ALIGN_CENTER, Effect::PageChanges, 0, "document.queryCommandState('justifyCenter')"},
    {"layout editor", ID_ALIGN_RIGHT, Effect::PageChanges, 0, "document.queryCommandState('justifyRight')"},
    {"layout editor", ID_ALIGN_FULL, Effect::PageChanges, 0, "document.queryCommandState('justifyFull')"},
    {"layout editor", ID_ALIGN_LEFT, Effect::PageChanges, 0, "document.queryCommandState('justifyLeft')"},
    {"layout editor", ID_INSERT_LINK, Effect::Dialog},
    {"layout editor", ID_INSERT_IMAGE, Effect::Dialog},
    {"layout editor", ID_FORMAT_PALETTE, Effect::Dialog},
    {"layout editor", ID_INSERT_TABLE, Effect::Dialog},
    {"layout editor", ID_INSERT_BOX, Effect::Dialog},
    {"layout editor", ID_INSERT_RULE, Effect::PageChanges, 0, "document.querySelectorAll('hr').length == 1"},
    {"layout editor", ID_INDENT, Effect::PageChanges, 0, "!!document.querySelector('blockquote')"},
    {"layout editor", ID_OUTDENT, Effect::PageChanges, 0, "!document.querySelector('blockquote')"},
    {"layout editor", ID_ORDERED_LIST, Effect::PageChanges, 0, "!!document.querySelector('ol')"},
    {"layout editor", ID_UNORDERED_LIST, Effect::PageChanges, 0,
     "!!document.querySelector('ul') && !document.querySelector('ol')"},
    {"layout editor", ID_SPAM_CHECK, Effect::Dialog},
    {"layout editor", ID_LAYOUT_HELP, Effect::HelpWindow, 0, ""},
    {"layout editor", ID_FORMAT_STYLES, Effect::Dialog},
    {"layout editor", ID_LAYOUT_CANCEL, Effect::ViewModeThenEditAgain},
    {"layout editor", ID_LAYOUT_SAVE, Effect::ViewMode},
    {"recipients", ID_RECIPIENTS_ADD, Effect::Dialog},
    {"recipients", ID_RECIPIENTS_PROPERTIES, Effect::Dialog},
    {"recipients", ID_RECIPIENTS_DELETE, Effect::Dialog},
    {"recipients", ID_RECIPIENTS_IMPORT, Effect::Dialog},
    {"recipients", ID_TEST_SEND, Effect::Dialog},
    {"recipients", ID_SEND, Effect::Dialog},
    {"recipients", ID_LAYOUT_HELP, Effect::HelpWindow, 0, ""},
    {"report", ID_VIEW_REPORT_TRACKING, Effect::ReportChanges, 0, nullptr, ReportSettings::Tracking},
    {"report", ID_VIEW_REPORT_OVERVIEW, Effect::ReportChanges, 0, nullptr, ReportSettings::Overview},
    {"report", ID_LAYOUT_HELP, Effect::HelpWindow, 0, ""},
    {"mailing list", ID_RECIPIENTS_ADD, Effect::Dialog},
    {"mailing list", ID_RECIPIENTS_PROPERTIES, Effect::Dialog},
    {"mailing list", ID_RECIPIENTS_DELETE, Effect::Dialog},
    {"mailing list", ID_RECIPIENTS_IMPORT, Effect::Dialog},
    {"mailing list", ID_MAILING_LIST_SETTINGS, Effect::Dialog},
    {"mailing list", ID_MAILING_LIST_UPDATE, Effect::Greyed},
    {"mailing list", ID_LAYOUT_HELP, Effect::HelpWindow, 0, ""},
    {"dynamic list", ID_RECIPIENTS_ADD, Effect::Greyed},
    {"dynamic list", ID_RECIPIENTS_PROPERTIES, Effect::Greyed},
    {"dynamic list", ID_RECIPIENTS_DELETE, Effect::Greyed},
    {"dynamic list", ID_RECIPIENTS_IMPORT, Effect::Greyed},
    {"dynamic list", ID_MAILING_LIST_SETTINGS, Effect::Dialog},
    {"dynamic list", ID_MAILING_LIST_UPDATE, Effect::RecipientsChange, 0, nullptr, 2},
    {"dynamic list", ID_LAYOUT_HELP, Effect::HelpWindow, 0, ""},
    {"help", ID_HELP_SEARCH, Effect::HelpBrowses, 0, ""},
    {"help", ID_HELP_BACK, Effect::HelpBrowses, 0, ""},
    {"help", ID_HELP_FORWARD, Effect::HelpBrowses, 0, ""},
    {"help", ID_HELP_START_PAGE, Effect::HelpBrowses, 0, ""},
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return !HelpShown(); }, 5000)) << "the help window closes";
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
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const Row& row = *rows[i];
            CKVImageButton* button = shown[i];
            SCOPED_TRACE(
                QStringLiteral("%1 button %2 (of %3)").arg(window).arg(i + 1).arg(row.command).toStdString());
            // The pointer comes onto the button first, and the toolbar shows its state by then.
            QTest::mouseMove(button->GetSafeHwnd(), button->GetSafeHwnd()->rect().center());
            const bool greyed = row.effect == Effect::Greyed;
            EXPECT_TRUE(WaitInEventLoop([&] { return button->IsWindowEnabled() != greyed; }, 5000))
                << (greyed ? "greyed" : "enabled");
            if (!savedBefore)
                SaveToolbars(window, toolbars, "before");
            savedBefore = true;
            if (greyed)
                continue;
            ClickAndCheck(*button, row);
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

    bool InPage(const char* script)
    {
        return RunInPage(View().GetLayout().GetBrowser(), script, QWebEngineScript::MainWorld).toBool();
    }

    void ClickAndCheck(CKVImageButton& button, const Row& row)
    {
        const int report = View().GetReportWindow().GetSettings().view;
        const QString address = HelpAddress();
        const int listed = ListedRecipients();
        if (row.effect == Effect::PageChanges)
            EXPECT_FALSE(InPage(row.shows)) << "before the click: " << row.shows << "\n"
                                            << PageHtml().toStdString();
        OpenedWindows opened;
        if (row.effect == Effect::ViewModeThenEditAgain)
            opened.closer = [](QWidget* modal) { DialogTest::ClickButton(modal, QStringLiteral("Yes")); };
        Click(button);
        const auto helpShows = [&]
        {
            return Eventually(
                [&] {
                    return HelpShown() && HelpAddress() != address &&
                           HelpAddress().endsWith(QLatin1String(row.shows));
                },
                10000, std::string("the help at ") + row.shows);
        };
        WaitInEventLoop([] { return false; }, 1500);
        std::cout << "OBSERVED " << row.command << " templates";
        for (UINT t : opened.modalTemplates)
            std::cout << " " << t;
        std::cout << " titles " << opened.modalTitles.join("|").toStdString() << " help "
                  << HelpAddress().toStdString() << " report " << View().GetReportWindow().GetSettings().view
                  << " listed " << ListedRecipients() << "\n";
        if (row.effect == Effect::PageChanges)
            std::cout << "HTML " << PageHtml().toStdString() << "\n";
        switch (row.effect)
        {
        case Effect::Dialog:
            EXPECT_TRUE(Eventually([&] { return !opened.modalTemplates.empty(); }, 10000, "a dialog"));
            EXPECT_EQ(opened.modalTemplates, std::vector<UINT>{row.dialog})
                << opened.modalTitles.join(", ").toStdString();
            break;
        case Effect::HelpWindow:
            EXPECT_TRUE(helpShows()) << HelpAddress().toStdString();
            CloseHelp();
            break;
        case Effect::EditMode:
            EXPECT_TRUE(Eventually([&] { return View().IsEditing(); }, 10000, "edit mode"));
            break;
        case Effect::ViewMode:
            EXPECT_TRUE(Eventually([&] { return !View().IsEditing(); }, 10000, "view mode"));
            EXPECT_TRUE(opened.modalTemplates.empty()) << "saving asks nothing";
            break;
        case Effect::ViewModeThenEditAgain:
            EXPECT_TRUE(Eventually([&] { return !View().IsEditing(); }, 10000, "view mode"));
            EXPECT_EQ(opened.modalTemplates, std::vector<UINT>{row.dialog})
                << "the question whether to drop the changes";
            EXPECT_TRUE(ClickCommand(ID_LAYOUT_EDIT));
            EXPECT_TRUE(Eventually([&] { return View().IsEditing(); }, 10000, "edit mode again"));
            break;
        case Effect::PageChanges:
            EXPECT_TRUE(Eventually([&] { return InPage(row.shows); }, 10000, row.shows))
                << PageHtml().toStdString();
            break;
        case Effect::PopUp:
            EXPECT_TRUE(Eventually([&] { return !opened.NewWindows().empty(); }, 10000, "a pop-up window"));
            for (QWidget* popup : opened.NewWindows())
                QTest::keyClick(popup, Qt::Key_Escape);
            break;
        case Effect::ReportChanges:
            EXPECT_TRUE(Eventually([&] { return View().GetReportWindow().GetSettings().view != report; },
                                   10000, "another report"));
            EXPECT_EQ(View().GetReportWindow().GetSettings().view, row.value);
            break;
        case Effect::Greyed:
            ADD_FAILURE() << "a greyed button is not clicked";
            break;
        case Effect::RecipientsChange:
            EXPECT_TRUE(Eventually([&] { return ListedRecipients() != listed; }, 10000, "other recipients"));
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            return RunInPage(View().GetLayout().GetBrowser(), "document.getSelection().toString().length > 0",
                             QWebEngineScript::MainWorld)
                .toBool();
        },
        10000))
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return HelpShown() && !HelpAddress().isEmpty(); }, 10000));
    m_window->GetHelpWindow()->GetToolbar().GetDlgItem(CToolbarHelp::SearchFieldId)->SetWindowText("send");
    ClickEveryButton("help", {&m_window->GetHelpWindow()->GetToolbar()});
}
