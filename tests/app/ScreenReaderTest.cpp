// What a screen reader hears of the program's windows: a second process reads them over the
// desktop's accessibility bus with the desktop's own client library, as assistive technology
// does, while the program answers from its event loop. Each window's tree is kept as an artefact.
#include "AccessibleWindows.h"
#include "ScreenReading.h"
#include "app/DlgMessageBox.h"
#include "app/WndHelp.h"
#include "editor/WndLayout.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"

#include <algorithm>
#include <functional>

using namespace ShellTest;

namespace
{
using Complete = std::function<bool(const ScreenReading::Heard&)>;

// A screen reader offers only windows a person can go to: those of the program's own windows,
// shown or waiting, and not the hidden ones its web views draw their pages in (Qt's "Offscreen").
void ExpectOnlyOwnWindowsOffered(const ScreenReading::Heard& heard, const QString& artefact)
{
    QStringList titles;
    for (const QWidget* window : QApplication::topLevelWidgets())
        titles << window->windowTitle();
    EXPECT_FALSE(heard.windows.isEmpty()) << artefact.toStdString();
    for (const QString& offered : heard.windows)
        EXPECT_TRUE(titles.contains(offered) && offered != QLatin1String("Offscreen"))
            << artefact.toStdString() << ": a window \"" << offered.toStdString()
            << "\" offered that is none of the program's";
}

// Whether every web view of the reading holds its page: a view whose page has not loaded yet is
// heard as a named filler that holds nothing.
bool PagesLoaded(const ScreenReading::Heard& heard)
{
    return std::none_of(heard.problems.begin(), heard.problems.end(),
                        [](const QString& problem)
                        {
                            return problem.startsWith(QLatin1String("filler \"")) &&
                                   !problem.startsWith(QLatin1String("filler \"\""));
                        });
}

// Reads the window as soon as it is on the bus, and again until the reading is complete (a page's
// content comes after the page has loaded). Fails on every item heard without a name although
// it takes the focus or offers an action, shown or not, and on every filler but a named web
// view.
ScreenReading::Heard ExpectEveryItemNamed(QWidget* window, const QString& artefact,
                                          const Complete& complete = {})
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    const QString dump = QStringLiteral(KV_ARTIFACT_DIR "/") + artefact;
    ScreenReading::Heard heard;
    EXPECT_TRUE(Eventually(
        [&]
        {
            heard = ScreenReading::ReadOnce(window->windowTitle(), dump);
            return heard.found && PagesLoaded(heard) && (!complete || complete(heard));
        },
        artefact.toStdString() + ": the window \"" + window->windowTitle().toStdString() +
            "\" on the bus with all it should hold"));
    EXPECT_GT(heard.items, 1) << artefact.toStdString();
    EXPECT_TRUE(heard.problems.isEmpty())
        << artefact.toStdString() << ": heard without a name or as a filler:\n"
        << heard.problems.join(u'\n').toStdString();
    // The keys are in one place: a screen reader that hears two focused items cannot say where. A
    // web view is heard as the page it holds, focused with it.
    QStringList focused;
    for (const QString& line : heard.lines)
    {
        if (!line.trimmed().startsWith(QLatin1String("filler ")) && ScreenReading::HeardFocused(line))
            focused << line.trimmed();
    }
    EXPECT_LE(focused.size(), 1) << artefact.toStdString() << ": focused items:\n"
                                 << focused.join(u'\n').toStdString();
    ExpectOnlyOwnWindowsOffered(heard, artefact);
    return heard;
}

// The items of the page in the web view of that name: the lines under the view's document.
QStringList PageItems(const ScreenReading::Heard& heard, const QString& view)
{
    const QString viewLine = QStringLiteral("filler \"%1\"").arg(view);
    QStringList items;
    int viewDepth = -1;
    for (const QString& line : heard.lines)
    {
        if (viewDepth < 0)
        {
            if (line.trimmed().startsWith(viewLine))
                viewDepth = ScreenReading::Depth(line);
            continue;
        }
        if (ScreenReading::Depth(line) <= viewDepth)
            break;
        if (ScreenReading::Depth(line) > viewDepth + 1)
            items << line.trimmed();
    }
    return items;
}

// Whether the page in the view holds an item of the role whose name holds the text.
bool PageHolds(const ScreenReading::Heard& heard, const QString& view, const QString& role,
               const QString& text)
{
    const QString start = role + QStringLiteral(" \"");
    for (const QString& item : PageItems(heard, view))
    {
        if (item.startsWith(start) && item.section(u'"', 1, 1).contains(text))
            return true;
    }
    return false;
}

struct PageItem
{
    const char* role;
    const char* text;
};

// Reads the window until the page in its web view of that name holds every item, and fails on
// those it never held.
void ExpectPageRead(QWidget* window, const QString& view, const std::vector<PageItem>& items,
                    const QString& artefact)
{
    const auto holds = [&](const ScreenReading::Heard& heard, const PageItem& item)
    { return PageHolds(heard, view, QLatin1String(item.role), QString::fromUtf8(item.text)); };
    const auto holdsEvery = [&](const ScreenReading::Heard& heard) {
        return std::all_of(items.begin(), items.end(),
                           [&](const PageItem& item) { return holds(heard, item); });
    };
    const ScreenReading::Heard heard = ExpectEveryItemNamed(window, artefact, holdsEvery);
    for (const PageItem& item : items)
        EXPECT_TRUE(holds(heard, item))
            << artefact.toStdString() << ": no " << item.role << " \"" << item.text
            << "\" in the page of the view \"" << view.toStdString() << "\":\n"
            << PageItems(heard, view).join(u'\n').toStdString();
}

const QString LetterParagraph = QStringLiteral(
    "Every reader hears this sentence. <a href=\"https://example.org/news\">Read the news online</a> "
    "<img src=\"lighthouse.png\" alt=\"A red lighthouse on the cliff\" width=\"40\" height=\"40\">");

// The newsletter as a screen reader must hear it: its headline, its text, its link and its
// picture by the picture's alternative text, each with its role.
const std::vector<PageItem> LetterItems = {{"heading", "Heard"},
                                           {"label", "Every reader hears this sentence."},
                                           {"link", "Read the news online"},
                                           {"image", "A red lighthouse on the cliff"}};

// The names of the web views, as the windows give them.
const QString EmailView = QStringLiteral("Email");

} // namespace

// The main window on each of its three pages, the window of a mailing list's recipients, three
// dialogs and the Intro Menu, as a screen reader hears them.
TEST_F(ShellProgram, AScreenReaderHearsANameForEveryItemOfTheWindows)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "reads the windows over the desktop's accessibility bus: registered on X only";
    ASSERT_TRUE(WriteNewsletter(Document("Heard.kvnl"), "Heard"));
    ASSERT_TRUE(WriteMailingList(Document("Readers.kvml"), "Readers",
                                 {"ada@example.org", "ben@example.org", "cleo@example.org"}));
    CMainWnd& window = StartProgram();
    window.MoveWindow(0, 0, 1100, 800);
    ASSERT_TRUE(window.OpenNewsletter(Document("Heard.kvnl")));
    AccessibleWindows::ReadEach(
        window, [](QWidget* shown, const QString& name)
        { ExpectEveryItemNamed(shown, QStringLiteral("screen-reader-") + name + ".txt"); });

    ASSERT_TRUE(window.OpenMailingList(Document("Readers.kvml")));
    ExpectEveryItemNamed(window.GetSafeHwnd(), QStringLiteral("screen-reader-mailing-list-recipients.txt"));
}

// The pages themselves: the newsletter in view mode and in edit mode, the help and a report are
// read in the web view, item by item with their roles, without a click into them.
TEST_F(ShellProgram, AScreenReaderReadsTheNewsletterTheHelpAndTheReport)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "reads the windows over the desktop's accessibility bus: registered on X only";
    ASSERT_TRUE(WriteNewsletter(Document("Heard.kvnl"), "Heard", LetterParagraph));
    CMainWnd& window = StartProgram();
    window.MoveWindow(0, 0, 1100, 800);
    ASSERT_TRUE(window.OpenNewsletter(Document("Heard.kvnl")));

    ExpectPageRead(window.GetSafeHwnd(), EmailView, LetterItems,
                   QStringLiteral("screen-reader-newsletter-view.txt"));

    PressKey(window, Qt::Key_E, Qt::ControlModifier);
    CWndLayout& layout = window.GetNewsletterView().GetLayout();
    ASSERT_TRUE(WaitFor([&] { return layout.IsEditing(); })) << "Ctrl+E edits the layout";
    // While editing, the body that takes the focus is heard as the text being edited, by the
    // view's name, with the newsletter's items inside it.
    std::vector<PageItem> editedItems = LetterItems;
    editedItems.push_back({"text", "Email"});
    ExpectPageRead(window.GetSafeHwnd(), EmailView, editedItems,
                   QStringLiteral("screen-reader-newsletter-edit.txt"));

    PressKey(window, Qt::Key_3, Qt::ControlModifier);
    ExpectPageRead(window.GetSafeHwnd(), QStringLiteral("Statistics & Tracking"),
                   {{"table cell", "Newsletter Name"}, {"label", "Heard"}},
                   QStringLiteral("screen-reader-report.txt"));

    PressKey(window, Qt::Key_F1);
    ASSERT_TRUE(WaitFor([&] { return window.GetHelpWindow() && window.GetHelpWindow()->IsWindowVisible(); }))
        << "F1 shows the help";
    QWidget* help = window.GetHelpWindow()->GetSafeHwnd();
    ExpectPageRead(help, help->windowTitle(),
                   {{"heading", "Getting started"}, {"link", "Create a newsletter"}},
                   QStringLiteral("screen-reader-help.txt"));
}

// Three message boxes as the commands of the Tools menu ask them: a question, a notice and an
// OK or Cancel. Each is heard by its caption with its text as the description, and the buttons
// it does not use are not there to be found.
TEST_F(ShellProgram, AScreenReaderHearsTheTextOfEveryMessageBox)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "reads the windows over the desktop's accessibility bus: registered on X only";
    ASSERT_TRUE(WriteNewsletter(Document("Heard.kvnl"), "Heard"));
    CMainWnd& window = StartProgram();
    window.MoveWindow(0, 0, 1100, 800);
    ASSERT_TRUE(window.OpenNewsletter(Document("Heard.kvnl")));

    const struct
    {
        Qt::Key page;
        QStringList menu;
        const char* text;
        const char* answer;
        const char* artefact;
    } boxes[] = {
        {Qt::Key_1,
         {"&Tools", "&Send..."},
         "No recipients are enabled. Do you wish to add recipients now?",
         "No",
         "screen-reader-box-question.txt"},
        {Qt::Key_2,
         {"&Tools", "&Send..."},
         "No recipients are enabled. Please add new or enable existing recipients for this newsletter.",
         "OK",
         "screen-reader-box-notice.txt"},
        {Qt::Key_1,
         {"&Tools", "&Test Send..."},
         "The Email address for the test recipient has not been filled out. Please fill out the test "
         "recipient "
         "information.",
         "Cancel",
         "screen-reader-box-ok-cancel.txt"},
    };
    for (const auto& box : boxes)
    {
        PressKey(window, box.page, Qt::ControlModifier);
        bool read = false;
        DialogTest::ModalScript script;
        script.Then(IsMessageBox,
                    [&](QWidget* shown)
                    {
                        const QString artefact = QString::fromLatin1(box.artefact);
                        const ScreenReading::Heard heard = ExpectEveryItemNamed(shown, artefact);
                        ASSERT_FALSE(heard.lines.isEmpty()) << box.artefact;
                        const QString top = heard.lines.first();
                        EXPECT_TRUE(top.startsWith(QStringLiteral("alert \"Fennick\"")) &&
                                    top.contains(QStringLiteral("description: \"%1\"").arg(box.text)))
                            << box.artefact << ": " << top.toStdString();
                        for (const QString& line : heard.lines)
                        {
                            const QString name = line.section(u'"', 1, 1);
                            EXPECT_NE(name, QStringLiteral("Static")) << box.artefact;
                            EXPECT_NE(name, QStringLiteral("Btn3")) << box.artefact;
                        }
                        read = true;
                        DialogTest::ClickButton(shown, QString::fromLatin1(box.answer));
                    });
        script.Start();
        ASSERT_TRUE(ChooseMenuItem(window, box.menu));
        ASSERT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(read) << box.artefact;
    }
}
