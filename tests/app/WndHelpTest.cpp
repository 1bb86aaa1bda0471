/*
 * Tests the help window. It maps topic ids to the installed pages and anchors, runs command links
 * instead of loading them, encodes search text, and handles the search field, back and forward,
 * closing, Escape and the context menu. Two tests read the installed help content and its search
 * index directly. Most tests build a ShownHelp and act through LoadAfter, which returns the URL
 * loaded after the action, and compare help.completed before and after to see whether anything
 * else loaded. Helpers in the anonymous namespaces find the toolbar buttons and search field,
 * force the toolbar's idle refresh and catch popup menus.
 */
#include "HelpTestSupport.h"
#include "ScreenPicture.h"

#include "controls/CommandIds.h"
#include "controls/ControlArtifacts.h"
#include "platform/core/AppStrings.h"
#include "res/dialogs/NewsletterCreate.h"
#include "res/dialogs/PageHtmlBox1.h"
#include "res/dialogs/PageSenderPlainText.h"
#include "res/dialogs/PageSenderSendOptions.h"
#include "res/dialogs/Styles.h"
#include "support/CaseWait.h"
#include "support/ModalScript.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{
constexpr UINT BackButton = ID_HELP_BACK;
constexpr UINT ForwardButton = ID_HELP_FORWARD;

// Null when no toolbar item has a window with that control id; the tests dereference the result,
// so the button must exist.
QWidget* ToolbarButton(CWndHelp& help, UINT id)
{
    for (const CToolbarItem& item : help.GetToolbar().GetItems())
    {
        if (item.window && item.window->GetDlgCtrlID() == id)
            return item.window->GetSafeHwnd();
    }
    return nullptr;
}

// The toolbar refreshes its buttons on the first idle pass after input.
void RefreshToolbar(CWndHelp& help)
{
    // Sending UM_IDLE directly updates the enabled states now. Tests call this before reading
    // isEnabled, else the buttons could still show the state from before the last load.
    help.GetToolbar().SendMessage(UM_IDLE, 0, 0);
}

QLineEdit* SearchField(CWndHelp& help)
{
    // qobject_cast gives null when the field's widget is not a QLineEdit, which some tests assert
    // against.
    return qobject_cast<QLineEdit*>(help.GetToolbar().GetSearchField()->GetSafeHwnd());
}
} // namespace

TEST(WndHelp, TopicsShowTheirPageAtTheirAnchor)
{
    ShownHelp shown;
    CRecordingHelp& help = shown.help;
    EXPECT_EQ(shown.startPage.fileName(), "index.htm");
    EXPECT_EQ(help.GetWindowText(), "Kelvora Help");
    EXPECT_EQ(help.GetSafeHwnd()->size(), QSize(780, 580));

    struct Case
    {
        UINT topic;
        const char* page;
        const char* anchor;
    };
    // Topic 0 and the unmapped id 4242 both fall back to index.htm with no anchor. The others name
    // their page and, for two of them, the anchor expected in the URL fragment.
    const Case cases[] = {
        {0, "index.htm", ""},
        {IDD_PAGE_HTML_BOX1, "BoxProperties.htm", "tab1"},
        {IDD_STYLES, "Styles.htm", ""},
        {4242, "index.htm", ""},
        {IDD_PAGE_SENDER_PLAIN_TEXT, "MailSettings.htm", "PlainText"},
        {ID_HELP_TUTORIAL, "Tutorial.htm", ""},
        {IDD_PAGE_SENDER_SEND_OPTIONS, "3SendNewsletter.htm", ""},
    };
    for (const Case& c : cases)
    {
        const QUrl page = help.LoadAfter([&] { EXPECT_TRUE(help.ShowTopic(c.topic)); });
        EXPECT_EQ(page.fileName().toStdString(), c.page) << c.topic;
        EXPECT_EQ(page.fragment().toStdString(), c.anchor) << c.topic;
        // The full local path shows that the page came from the help folder of the test data.
        EXPECT_EQ(page.toLocalFile(), shown.data.HelpFolder() + c.page) << c.topic;
        EXPECT_TRUE(help.IsWindowVisible());
    }

    // A topic whose page is not installed shows the missing-page page of the language.
    QFile::remove(shown.data.HelpFolder() + "Styles.htm");
    // Styles.htm is removed only after the loop, so its earlier case still found the page.
    EXPECT_EQ(help.LoadAfter([&] { help.ShowTopic(IDD_STYLES); }).fileName(), "PageNotFound.htm");
}

TEST(WndHelp, EveryTopicPageAndAnchorIsInstalled)
{
    const QString folder = QStringLiteral(KV_SOURCE_DIR "/data/help/content/en/");
    int pages = 0;
    // Every id up to 40000 is tried; TopicPage returns "index" for ids it does not map, and only
    // the others are counted and checked.
    for (UINT topic = 0; topic <= 40000; ++topic)
    {
        QString anchor;
        const QString page = CWndHelp::TopicPage(topic, &anchor);
        if (page == "index")
            continue;
        ++pages;
        QFile file(folder + page + ".htm");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        if (!anchor.isEmpty())
        {
            // The anchor's first character is left out before looking for the matching id="..."
            // attribute in the page.
            EXPECT_TRUE(file.readAll().contains("id=\"" + anchor.mid(1).toUtf8() + '"'))
                << page.toStdString() << anchor.toStdString();
        }
    }
    // A TopicPage that sent every id to "index" would pass the loop without checking anything;
    // this catches that.
    EXPECT_GT(pages, 0);
    for (const char* name :
         {"index.htm", "PageNotFound.htm", "SearchResult.htm", "searchindex.js", "help.css"})
        EXPECT_TRUE(QFile::exists(folder + name)) << name;
}

TEST(WndHelp, CommandLinksRunTheirActionAndNeverLoad)
{
    ShownHelp shown;
    CRecordingHelp& help = shown.help;
    // The link is a 300 by 60 block at the page's top left with no margin, so the click at (40,
    // 20) lands on it; its command is written in capitals.
    shown.data.WritePage("Links.htm", "<html><body style='margin:0'>"
                                      "<a href='index.htm?CMD=SUPPORT' style='display:block;width:300px;"
                                      "height:60px'>Online support</a></body></html>");
    const QUrl links = help.LoadAfter(
        [&] {
            help.GetBrowser().Navigate(QUrl::fromLocalFile(shown.data.HelpFolder() + "Links.htm").toString());
        });
    ASSERT_EQ(links.fileName(), "Links.htm");

    // A click on a link written in capitals opens the support page and stays on the page.
    const qsizetype loads = help.completed.size();
    QTest::mouseClick(help.PageWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    ASSERT_TRUE(WaitFor([&] { return !shown.data.opened.isEmpty(); }));
    // The opened page ends in lower case, so the command was lowered on its way out.
    EXPECT_TRUE(shown.data.opened.first().endsWith("&cmd=support"))
        << shown.data.opened.first().toStdString();
    EXPECT_TRUE(help.BodyText().contains("Online support"));
    help.ExpectOnlyLoadSince(loads, links);

    struct Case
    {
        const char* url;
        LRESULT reply;
        const char* opened; // the command of the page opened online, empty for none
    };
    // A query starting with cmd=, in any case, is expected to get a reply of 1, even when nothing
    // opens. A cmd after another parameter, or a plain anchor, gets 0. "supportx" is expected to
    // open "support".
    const Case cases[] = {
        {"file:///data/help/index.htm?cmd=visit", 1, "visit"},
        {"file:///data/help/index.htm?cmd=supportx", 1, "support"},
        {"file:///data/help/index.htm?Cmd=SmtpServerList", 1, "smtpserverlist"},
        {"file:///data/help/index.htm?cmd=nothing", 1, ""},
        {"file:///data/help/index.htm?other=1&cmd=visit", 0, ""},
        {"file:///data/help/Styles.htm#add", 0, ""},
    };
    for (const Case& c : cases)
    {
        shown.data.opened.clear();
        const QString url = QString::fromLatin1(c.url);
        // The URL goes by address in the LPARAM, so it must outlive the call; the reply is read as
        // the return value.
        EXPECT_EQ(help.SendMessage(UM_BROWSER_BEFORE_NAVIGATE, CWndHelp::BrowserId, LPARAM(&url)), c.reply)
            << c.url;
        const QStringList expected = *c.opened ? QStringList{QString::fromLatin1(c.opened)} : QStringList{};
        QStringList commands;
        for (const QString& page : shown.data.opened)
            commands.append(page.section("&cmd=", 1));
        EXPECT_EQ(commands, expected) << c.url;
    }

    const QString intro = "file:///data/help/index.htm?cmd=intromovie";
    EXPECT_EQ(help.SendMessage(UM_BROWSER_BEFORE_NAVIGATE, CWndHelp::BrowserId, LPARAM(&intro)), 1);
    // The intro movie leaves no record in opened; it is seen by the marker file it writes, so the
    // test waits for that file.
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(shown.data.IntroMarker()); }));
}

TEST(WndHelp, SearchTextTravelsAsUtf8Escapes)
{
    // Characters that need it become one percent escape per UTF-8 byte: "€" becomes three escapes
    // and "50%" becomes "50%25". The punctuation in the third row passes unchanged.
    const std::pair<QString, QString> cases[] = {
        {"a b", "a%20b"},
        {QString::fromUtf8("€"), "%E2%82%AC"},
        {"#&;/?:@=+$,.-_!~*\"'()[]{}<>^", "#&;/?:@=+$,.-_!~*\"'()[]{}<>^"},
        {"50%", "50%25"},
        {QString::fromUtf8("Grüße"), "Gr%C3%BC%C3%9Fe"},
        {QString::fromUtf8("😀x"), "%F0%9F%98%80x"},
        {"tab\there", "tab%09here"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(CWndHelp::EncodeSearchText(text), encoded) << text.toStdString();
}

TEST(WndHelp, EnterInTheSearchFieldFindsTheEuroSign)
{
    ShownHelp shown;
    CRecordingHelp& help = shown.help;
    QLineEdit* field = SearchField(help);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // The euro sign is typed as a key of its own, as a keyboard layout with it gives it.
    QTest::keyClick(field, Qt::Key_Space);
    // Key_unknown together with the text stands for a key that gives only a character.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString::fromUtf8("€"), Qt::NoModifier);
    QTest::keyClicks(field, "  ");
    // The field holds the spaces around the sign; the search below still sends only "%E2%82%AC",
    // so they are dropped before encoding.
    EXPECT_EQ(field->text(), QString::fromUtf8(" €  "));
    const QUrl result = help.LoadAfter([&] { QTest::keyClick(field, Qt::Key_Return); });
    EXPECT_EQ(result.fileName(), "SearchResult.htm");
    bool number = false;
    // The query is expected to be a whole number from 0 to 9999.
    const int random = result.query().toInt(&number);
    EXPECT_TRUE(number && random >= 0 && random < 10000) << result.query().toStdString();
    EXPECT_EQ(result.fragment(QUrl::FullyEncoded), "%E2%82%AC");

    // The page decodes the text and lists the one page that holds it.
    ASSERT_TRUE(WaitFor([&] { return help.BodyText().contains("class=\"result\""); }));
    const QString body = help.BodyText();
    EXPECT_TRUE(body.contains(QString::fromUtf8("One page holds “€”."))) << body.toStdString();
    EXPECT_TRUE(body.contains("href=\"3SendNewsletter.htm\">Send the newsletter</a>")) << body.toStdString();
    // The picture is saved only after the page is painted.
    EXPECT_TRUE(AwaitPaintedPage(help.GetBrowser().GetSafeHwnd()));
    SaveControlArtifact(help, "help-window-search.png");
}

TEST(WndHelp, EnterWithAnEmptyFieldAsksForTextAndSearchesNothing)
{
    ShownHelp shown;
    CRecordingHelp& help = shown.help;
    QLineEdit* field = SearchField(help);
    field->setFocus();
    // A field holding only spaces counts as empty.
    QTest::keyClicks(field, "   ");
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalScript answers;
    // The script records the box's text, caption and icon and accepts it, so the test can check
    // them after Return.
    answers
        .Then([](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; },
              [&](QWidget* modal)
              {
                  auto* box = qobject_cast<QMessageBox*>(modal);
                  text = box->text();
                  caption = box->windowTitle();
                  icon = box->icon();
                  box->accept();
              })
        .Start();
    const qsizetype loads = help.completed.size();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); }));
    EXPECT_EQ(text, "Please fill out what you want to search for");
    EXPECT_EQ(caption, "Search");
    EXPECT_EQ(icon, QMessageBox::Information);
    // The field takes the focus again, as soon as its window is active.
    EXPECT_EQ(help.GetSafeHwnd()->focusWidget(), field);
    // The last completed URL is still the only load, so an empty search loads no page.
    help.ExpectOnlyLoadSince(loads, QUrl(help.completed.last()));
}

TEST(WndHelp, BackAndForwardFromTheToolbarAndTheMouseButtons)
{
    ShownHelp shown;
    CRecordingHelp& help = shown.help;
    // The start page has no history, so Back starts disabled.
    RefreshToolbar(help);
    EXPECT_FALSE(ToolbarButton(help, BackButton)->isEnabled()) << "nothing to go back to";
    help.LoadAfter([&] { help.ShowTopic(IDD_PAGE_HTML_BOX1); });
    help.LoadAfter([&] { help.ShowTopic(IDD_STYLES); });
    RefreshToolbar(help);
    EXPECT_TRUE(ToolbarButton(help, BackButton)->isEnabled());
    EXPECT_FALSE(ToolbarButton(help, ForwardButton)->isEnabled());

    const QUrl back = help.LoadAfter(
        [&] {
            // The click at (5, 5) lands inside the Back button.
            QTest::mouseClick(ToolbarButton(help, BackButton), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        });
    EXPECT_EQ(back.fileName().toStdString(), "BoxProperties.htm") << help.completed.join(" ").toStdString();
    RefreshToolbar(help);
    EXPECT_TRUE(ToolbarButton(help, ForwardButton)->isEnabled());

    // The mouse's extra buttons go forward and back while the focus is in the window.
    help.PageWidget()->setFocus();
    const QUrl forward = help.LoadAfter(
        [&] { QTest::mouseClick(help.PageWidget(), Qt::ForwardButton, Qt::NoModifier, QPoint(50, 50)); });
    EXPECT_EQ(forward.fileName(), "Styles.htm");
    const QUrl again = help.LoadAfter(
        [&] { QTest::mouseClick(help.PageWidget(), Qt::BackButton, Qt::NoModifier, QPoint(50, 50)); });
    EXPECT_EQ(again.fileName(), "BoxProperties.htm");
}

TEST(WndHelp, ClosingDestroysTheWindowAndANewOneStartsAgain)
{
    // This test builds the help data and main window itself instead of using ShownHelp, because it
    // replaces the help object halfway through.
    HelpDataFolder data;
    auto help = std::make_unique<CRecordingHelp>();
    CRoutingMainWnd main(help.get());
    help->LoadAfter([&] { help->CreateHelpWindow(); });
    help->GetSafeHwnd()->close();
    // IsWindow turning false shows that closing destroys the window instead of hiding it.
    EXPECT_TRUE(WaitFor([&] { return !help->IsWindow(); }));

    // What the main window does on the next request.
    help = std::make_unique<CRecordingHelp>();
    // The new help object gets its own routing main window, so its requests no longer go through
    // the first one.
    CRoutingMainWnd nextMain(help.get());
    EXPECT_EQ(help->LoadAfter([&] { help->CreateHelpWindow(); }).fileName(), "index.htm");
    EXPECT_EQ(help->LoadAfter([&] { help->ShowTopic(IDD_NEWSLETTER_CREATE); }).fileName(),
              "CreateNewsletter.htm");
}

// Escape closes the help, as it closes a dialog, whether the keys are in its search field or its page.
TEST(WndHelp, EscapeClosesTheWindow)
{
    for (const bool inPage : {false, true})
    {
        // SCOPED_TRACE names which focus failed, since both runs share the same checks.
        SCOPED_TRACE(inPage ? "in the page" : "in the search field");
        ShownHelp shown;
        CRecordingHelp& help = shown.help;
        QWidget* keys = inPage ? help.PageWidget() : SearchField(help);
        ASSERT_NE(keys, nullptr);
        keys->setFocus();
        // The focus may arrive only after pending events run, so Escape is sent once the focus is
        // there.
        ASSERT_TRUE(WaitFor([&] { return keys->hasFocus(); }));
        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return !help.IsWindow(); }));
    }
}

namespace
{
// Right-clicks the page and hands the menu that pops up to the action; false when none came.
bool WithContextMenu(CRecordingHelp& help, Qt::KeyboardModifiers modifiers,
                     const std::function<void(QMenu*)>& act)
{
    bool shown = false;
    // The timer fires from the event loop, so it reaches the menu whether or not the click returns
    // before the menu shows.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                             menu && !shown)
                         {
                             // The flag is set before the action runs, so the action runs only
                             // once even while the menu stays open across several polls.
                             shown = true;
                             act(menu);
                         }
                     });
    poll.start(50);
    QTest::mouseClick(help.PageWidget(), Qt::RightButton, modifiers, QPoint(200, 150));
    // False when no popup came within the wait; the timer is stopped when it leaves scope.
    return WaitFor([&] { return shown; });
}

QStringList ActionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QString("-") : action->text());
    return texts;
}

void Choose(QMenu* menu, const QString& prefix)
{
    for (QAction* action : menu->actions())
    {
        // The first action whose text starts with the prefix is chosen with Return, as a keyboard
        // user would choose it.
        if (!action->isSeparator() && action->text().startsWith(prefix))
        {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    // With no match the menu is closed, so the test is not left waiting on an open popup.
    menu->close();
}
} // namespace

TEST(WndHelp, ContextMenuCommandsActOnThePage)
{
    ShownHelp shown;
    CRecordingHelp& help = shown.help;
    help.LoadAfter([&] { help.ShowTopic(IDD_NEWSLETTER_CREATE); });

    // Copy from the menu copies the page's selection.
    help.PageWidget()->setFocus();
    QTest::keyClick(help.PageWidget(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects the page; the test waits until Copy is enabled, so a selection exists before
    // the menu opens.
    ASSERT_TRUE(WaitFor([&] { return help.GetBrowser().QueryStatus(IDM_COPY) & OLECMDF_ENABLED; }));
    // The clipboard is cleared, so the text found later can only come from the menu's Copy.
    QApplication::clipboard()->clear();
    QStringList texts;
    ASSERT_TRUE(WithContextMenu(help, Qt::NoModifier,
                                [&](QMenu* menu)
                                {
                                    texts = ActionTexts(menu);
                                    Choose(menu, "&Copy");
                                }));
    // Texts keep their mnemonics and tab-separated shortcuts, so the list is checked exactly as
    // the menu shows it.
    EXPECT_EQ(texts, QStringList({"&Back", "&Forward", "&Start Page", "-", "&Copy\tCtrl+C", "-",
                                  "&Print...\tCtrl+P", "Print Pre&view..."}));
    EXPECT_TRUE(WaitFor([] { return QApplication::clipboard()->text().contains("Create a newsletter"); }));

    // Start Page goes to the contents.
    const QUrl start = help.LoadAfter(
        [&] {
            // A failed ASSERT here only leaves the lambda; LoadAfter then returns whatever loaded
            // last.
            ASSERT_TRUE(
                WithContextMenu(help, Qt::NoModifier, [](QMenu* menu) { Choose(menu, "&Start Page"); }));
        });
    EXPECT_EQ(start.fileName().toStdString(), "index.htm");

    // With Shift and Ctrl held the engine shows its own menu.
    ASSERT_TRUE(WithContextMenu(help, Qt::ShiftModifier | Qt::ControlModifier,
                                [&](QMenu* menu)
                                {
                                    texts = ActionTexts(menu);
                                    menu->close();
                                }));
    // With Shift and Ctrl held the engine's own menu shows, which lacks the help's Start Page
    // item.
    EXPECT_FALSE(texts.contains("&Start Page")) << texts.join(", ").toStdString();
}

TEST(WndHelp, TheSearchIndexHoldsEveryPageUnderItsTitle)
{
    const QDir folder(QStringLiteral(KV_SOURCE_DIR "/data/help/content/en"));
    QFile index(folder.filePath("searchindex.js"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(index.readAll());
    // Each entry holds a page and then its title; the title may be empty.
    const QRegularExpression entry(R"re("page": "([^"]+)",\s*"title": "([^"]*)")re");
    QStringList indexed;
    for (auto match = entry.globalMatch(script); match.hasNext();)
    {
        const QRegularExpressionMatch found = match.next();
        indexed.append(found.captured(1));
        QFile page(folder.filePath(found.captured(1)));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << found.captured(1).toStdString();
        // An indexed title must match the page's title element exactly.
        EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains("<title>" + found.captured(2) + "</title>"))
            << found.captured(1).toStdString() << " is indexed under an old title";
    }
    QStringList pages = folder.entryList({"*.htm"}, QDir::Files, QDir::Name);
    pages.removeAll("SearchResult.htm");
    pages.removeAll("PageNotFound.htm");
    indexed.sort();
    // Every .htm page except the search result and missing-page pages must be indexed exactly
    // once: both lists are sorted, so an extra, missing or duplicate entry fails.
    EXPECT_EQ(indexed, pages) << "run tools/make_help_index.py after changing the pages";
}
