#include "EditorSession.h"
#include "support/CaseWait.h"
#include "support/ChromiumPage.h"
#include "support/EventLoopWait.h"
#include "support/PageMouse.h"
#include "support/ProcessWait.h"
#include "support/ScriptedHttpServer.h"
#include "support/SystemProgram.h"
#include "support/ToolbarMouse.h"
#include "support/WindowManager.h"

#include "editor/EditedBody.h"
#include "editor/LayoutCommandIds.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

using namespace ShellTest;

namespace
{
// A newsletter as templates lay them out: a centred layout table holding headings, a framed box,
// a table of its own and the paragraph the person works in.
const QString Letter = QStringLiteral(
    "<table align=\"center\" width=\"600\" cellpadding=\"0\" cellspacing=\"0\" style=\"margin: 0 auto;\">"
    "<tr><td align=\"center\" style=\"padding: 12px;\">"
    "<h1 id=\"title\">Harbour Days</h1>"
    "<div align=\"center\" style=\"border: 1px solid #336699; padding: 8px;\"><p>Boxed news</p></div>"
    "<table align=\"center\" width=\"90%\"><tr><td align=\"right\"><p>Cell text</p></td>"
    "<td align=\"center\">Loose cell</td></tr></table>"
    "<p id=\"target\">The tide table sits in the middle of this sentence.</p>"
    "<h1 style=\"text-align: center;\">Second heading</h1>"
    "<h2 align=\"center\">Closing words</h2>"
    "</td></tr></table>");

// The stored layout without the block the selection was in, and that block alone.
struct Split
{
    QString rest;
    QString block;
};

Split SplitAt(const QString& layout, const QString& id)
{
    const QRegularExpression block(QStringLiteral("<(p|h1)\\s+id=\"%1\"[^>]*>.*?</\\1>").arg(id));
    const QRegularExpressionMatch match = block.match(layout);
    if (!match.hasMatch())
        return {layout, QString()};
    return {QString(layout).replace(match.capturedStart(), match.capturedLength(), QStringLiteral("@")),
            match.captured()};
}

class EditorCommands : public EditorSession
{
protected:
    // The program editing the letter; the baseline is the letter as the editor stores the page
    // before any change.
    void OpenLetter(const QString& layout = Letter)
    {
        ndb::CNdbNewsletter letter(QStringLiteral("June"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        letter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
        ASSERT_TRUE(letter.Save(Document("June.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        EditNewsletter(Document("June.kvnl"), QStringLiteral("Harbour"));
        ASSERT_TRUE(MakeStoredLayout(Body(), m_app->GetContext()->GetServerPort(), m_baseline));
        ASSERT_FALSE(m_baseline.isEmpty());
        EditAgain();
    }

    // Ends the editing as the menu does and answers what the newsletter now stores.
    QString SaveLayout()
    {
        EXPECT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Newsletter", "&Email", "&Save"}));
        EXPECT_FALSE(m_layout->IsEditing());
        return Stored();
    }

    QString Stored() const
    {
        return m_app->GetContext()->GetCurrentNewsletter()->Layout().GetString(ndb::LayoutHtml);
    }

    // Edits the baseline again from a fresh page.
    void EditAgain()
    {
        if (m_layout->IsEditing())
            SaveLayout();
        {
            const auto lock = m_app->GetContext()->WriteDocument();
            m_app->GetContext()->GetCurrentNewsletter()->Layout().SetField(ndb::LayoutHtml,
                                                                           ndb::CNdbFieldValue(m_baseline));
        }
        // The old page is marked, so that the wait ends on the new one.
        Run(QStringLiteral("document.body.setAttribute('data-old', '')"));
        m_layout->Refresh();
        EXPECT_TRUE(WaitInEventLoop(
            [&]
            {
                return Run(QStringLiteral("!!document.body && !document.body.hasAttribute('data-old')"))
                           .toBool() &&
                       Body().contains("Harbour");
            }));
        PressKey(*m_window, Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(m_layout->IsEditing());
        EXPECT_TRUE(UndoTitles().isEmpty());
    }

    QWebEngineView* View() { return qobject_cast<QWebEngineView*>(Browser().GetSafeHwnd()); }

    // A click into the text of the element, and the page's report of the caret it placed.
    void ClickInto(const QString& selector)
    {
        ClickAndAwaitReports(Browser(), SettledCentreOf(selector));
        ASSERT_TRUE(Run(QStringLiteral("document.querySelector('%1').contains("
                                       "document.getSelection().anchorNode)")
                            .arg(selector))
                        .toBool())
            << selector.toStdString();
    }

    // Chooses the style in the toolbar's style box with the mouse.
    void ChooseStyle(const QString& name)
    {
        auto* combo = qobject_cast<QComboBox*>(m_layout->GetToolbar().GetStyleCombo()->GetSafeHwnd());
        ASSERT_TRUE(combo);
        const int index = combo->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return combo->view()->isVisible(); }))
            << combo->isVisible() << combo->isEnabled() << " popup "
            << (QApplication::activePopupWidget() ? 1 : 0);
        QAbstractItemView* list = combo->view();
        const QRect item = list->visualRect(list->model()->index(index, 0));
        // The pointer marks the item, Enter takes it: a release right after the press that opened
        // the list would be taken for the end of that press.
        QTest::mouseMove(list->viewport(), item.center());
        ASSERT_TRUE(WaitFor([&] { return list->currentIndex().row() == index; }));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !list->isVisible(); }));
    }

    // Selects the word in the paragraphs the person works in (indenting splits the paragraph, and
    // both halves keep its id); with caretAfter the caret goes right after the word instead.
    void SelectWord(const char* word, bool caretAfter = false)
    {
        ChangeSelection(Browser(),
                        QStringLiteral("(function () { const w = document.createTreeWalker(document.body,"
                                       " NodeFilter.SHOW_TEXT); for (let t; (t = w.nextNode());) {"
                                       " const at = t.data.indexOf('%1');"
                                       " if (at < 0 || !t.parentElement.closest('[id=target]')) continue;"
                                       " const r = document.createRange(); r.setStart(t, %3 ? at + %2 : at);"
                                       " r.setEnd(t, at + %2); document.getSelection().removeAllRanges();"
                                       " document.getSelection().addRange(r); return; } })()")
                            .arg(QLatin1String(word))
                            .arg(qstrlen(word))
                            .arg(caretAfter ? QStringLiteral("true") : QStringLiteral("false")));
    }

    // The letter in the editor under a window manager, the program's window active on the X display.
    void OpenLetterOnX(WindowManager& manager)
    {
        ASSERT_TRUE(manager.Start());
        OpenLetter();
        ActivateOnX();
    }

    // Keys pressed on the X display's keyboard (xdotool's names: "ctrl+z"), one after the other,
    // as a person presses them; the program's loop runs meanwhile.
    static void KeysOnX(const QStringList& keys)
    {
        QProcess keyboard;
        keyboard.start(SystemProgram(QStringLiteral("xdotool")),
                       QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                   QStringLiteral("--delay"), QStringLiteral("80")} +
                           keys);
        ASSERT_TRUE(WaitInEventLoop([&] { return keyboard.state() == QProcess::NotRunning; }));
        EXPECT_EQ(keyboard.exitCode(), 0);
    }

    static void TypeOnX(const QString& text)
    {
        QProcess keyboard;
        keyboard.start(SystemProgram(QStringLiteral("xdotool")),
                       {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
        ASSERT_TRUE(WaitInEventLoop([&] { return keyboard.state() == QProcess::NotRunning; }));
    }

    // Waits until the page holds the text, the keys that brought it being on their way.
    bool PageShows(const QString& text)
    {
        return WaitInEventLoop([&] { return Body().contains(text); });
    }

    QString m_baseline;
};

// ---- Alignment and text styles ----

struct CommandRow
{
    const char* name;
    const char* clickInto;             // the element holding the caret
    std::vector<UINT> buttons;         // toolbar buttons, clicked in order
    const char* style;                 // a style chosen in the toolbar's style box, or none
    std::vector<const char*> blockHas; // what the selection's block holds afterwards
};

const CommandRow CommandRows[] = {
    {"Align Left", "#target", {ID_ALIGN_LEFT}, nullptr, {"text-align: left"}},
    {"Align Center", "#target", {ID_ALIGN_CENTER}, nullptr, {"text-align: center"}},
    {"Align Right", "#target", {ID_ALIGN_RIGHT}, nullptr, {"text-align: right"}},
    {"Justify", "#target", {ID_ALIGN_FULL}, nullptr, {"text-align: justify"}},
    {"Align Right twice takes it away again", "#target", {ID_ALIGN_RIGHT, ID_ALIGN_RIGHT}, nullptr, {}},
    {"Heading 1", "#target", {}, "Heading 1", {"<p id=\"target\" class=\"h1\">The tide"}},
    {"Heading 2", "#target", {}, "Heading 2", {"<p id=\"target\" class=\"h2\">The tide"}},
    {"Normal", "#target", {}, "Normal", {"<p id=\"target\" class=\"normal\">The tide"}},
    {"Heading 2 on a heading", "#title", {}, "Heading 2", {"<p id=\"title\" class=\"h2\">Harbour Days</p>"}},
};
} // namespace

// Each alignment button and each style of the style box, with the caret in one paragraph of a
// letter full of centred tables, boxes and headings: the stored layout differs from before only
// in that paragraph, and the command is one step on the Undo list.
TEST_F(EditorCommands, AlignmentAndStylesChangeOnlyTheBlockOfTheCaret)
{
    OpenLetter();
    for (const CommandRow& row : CommandRows)
    {
        SCOPED_TRACE(row.name);
        const QString id = QString::fromLatin1(row.clickInto).mid(1);
        ClickInto(QLatin1String(row.clickInto));
        for (const UINT button : row.buttons)
        {
            const int steps = UndoTitles().size();
            ASSERT_TRUE(ToolbarMouse::ClickCommand(button));
            EXPECT_TRUE(WaitInEventLoop([&] { return UndoTitles().size() == steps + 1; }))
                << UndoTitles().join('|').toStdString();
        }
        if (row.style)
        {
            ChooseStyle(QLatin1String(row.style));
            EXPECT_TRUE(WaitInEventLoop([&] { return UndoTitles().value(0) == "Text Style"; }));
        }
        EXPECT_EQ(UndoTitles().size(), qsizetype(row.buttons.size() + (row.style ? 1 : 0)));
        const QString saved = SaveLayout();
        const Split before = SplitAt(m_baseline, id);
        const Split after = SplitAt(saved, id);
        ASSERT_FALSE(after.block.isEmpty()) << saved.toStdString();
        EXPECT_EQ(after.rest.toStdString(), before.rest.toStdString()) << "outside the caret's block";
        for (const char* part : row.blockHas)
            EXPECT_TRUE(after.block.contains(QLatin1String(part))) << after.block.toStdString();
        if (row.blockHas.empty())
        {
            EXPECT_EQ(after.block.toStdString(), before.block.toStdString());
        }
        EditAgain();
    }
}

// ---- Undo ----

// Twenty commands of the keys, menus and toolbar, among them a table put into a new empty
// paragraph, then twenty Undos and twenty Redos: after each the page is byte for byte what it
// was at that step.
TEST_F(EditorCommands, TwentyUndosAndRedosGiveBackEachStateExactly)
{
    OpenLetter();
    const QString start = Body();
    ClickInto(QStringLiteral("#target"));
    const auto insertTable = [&]
    {
        DialogTest::ModalScript table;
        table.ThenTitled(QStringLiteral("Insert Table"),
                         [](QWidget* dialog) { DialogTest::ClickButton(dialog, QStringLiteral("OK")); });
        UseMenuItem({QStringLiteral("&Insert"), QStringLiteral("Table...")}, table);
    };
    // A new empty paragraph, and a table put into it, which leaves it empty under the table.
    const auto click = [&](UINT command) { ASSERT_TRUE(ToolbarMouse::ClickCommand(command)); };
    const auto field = [&](const char* name) {
        ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Insert", "&Field", QLatin1String(name)}));
    };
    const auto style = [&](const char* name) { ChooseStyle(QLatin1String(name)); };
    // Each command, after selecting the word when one is named.
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {nullptr,
         [&]
         {
             PressKey(*m_window, Qt::Key_End);
             PressKey(*m_window, Qt::Key_Return);
         }},
        {nullptr, insertTable},
        {"tide", [&] { click(ID_ALIGN_CENTER); }},
        {nullptr, [&] { style("Heading 3"); }},
        {nullptr, [&] { click(ID_BOLD); }},
        {nullptr, [&] { click(ID_ALIGN_RIGHT); }},
        {nullptr, [&] { click(ID_ITALIC); }},
        {nullptr, [&] { click(ID_INDENT); }},
        {nullptr, [&] { click(ID_OUTDENT); }},
        {"sits", [&] { field("First Name"); }},
        {"middle", [&] { click(ID_ALIGN_FULL); }},
        {nullptr, [&] { style("Heading 2"); }},
        {nullptr, [&] { click(ID_TEXT_COLOR); }},
        {"sentence", [&] { field("City"); }},
        {nullptr, [&] { click(ID_ALIGN_LEFT); }},
        {"table", [&] { click(ID_FILL_COLOR); }},
        {nullptr, [&] { style("Heading 1"); }},
        {nullptr, [&] { click(ID_INDENT); }},
        {"this", [&] { click(ID_BOLD); }},
        {nullptr, [&] { click(ID_ALIGN_CENTER); }},
    };
    ASSERT_EQ(commands.size(), 20u);
    std::vector<QString> states{start};
    for (const auto& [word, command] : commands)
    {
        const qsizetype steps = UndoTitles().size();
        if (word)
            SelectWord(word);
        command();
        ASSERT_TRUE(WaitInEventLoop([&] { return UndoTitles().size() == steps + 1; }))
            << "command " << states.size() << ": " << UndoTitles().join('|').toStdString() << "\n"
            << Body().toStdString();
        states.push_back(Body());
    }
    // The keys go to the page again, as after a click into it.
    ClickInto(QStringLiteral("#target"));
    for (std::size_t step = commands.size(); step > 0; --step)
    {
        ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Undo\tCtrl+Z"}));
        ASSERT_TRUE(WaitInEventLoop([&] { return Body() == states[step - 1]; }))
            << "undo to " << step - 1 << "\n"
            << Body().toStdString() << "\n"
            << states[step - 1].toStdString();
    }
    for (std::size_t step = 1; step <= commands.size(); ++step)
    {
        ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Redo\tCtrl+Y"}));
        ASSERT_TRUE(WaitInEventLoop([&] { return Body() == states[step]; })) << "redo to " << step << "\n"
                                                                             << Body().toStdString() << "\n"
                                                                             << states[step].toStdString();
    }
}

// Ctrl+B, Ctrl+I and Ctrl+V on the X display's keyboard, each followed by Ctrl+Z: the first
// Ctrl+Z takes the step back.
TEST_F(EditorCommands, FirstCtrlZOnTheKeyboardUndoesTheKeyCommand)
{
    ASSERT_TRUE(OnX())
        << "presses keys on the keyboard of an X display with a window manager: registered on X "
           "only";
    WindowManager manager;
    OpenLetterOnX(manager);
    const QString start = Body();
    const std::pair<const char*, const char*> rows[] = {
        {"ctrl+b", "<b>"},
        {"ctrl+i", "<i>"},
        {"ctrl+v", "Pier 4"},
    };
    auto* data = new QMimeData;
    data->setText(QStringLiteral("Pier 4"));
    QGuiApplication::clipboard()->setMimeData(data);
    for (const auto& [key, shows] : rows)
    {
        SCOPED_TRACE(key);
        SelectWord("tide");
        KeysOnX({QLatin1String(key)});
        ASSERT_TRUE(PageShows(QLatin1String(shows))) << Body().toStdString();
        KeysOnX({QStringLiteral("ctrl+z")});
        EXPECT_TRUE(WaitInEventLoop([&] { return Body() == start; }))
            << "after one ctrl+z: " << Body().toStdString();
        EXPECT_TRUE(UndoTitles().isEmpty()) << UndoTitles().join('|').toStdString();
    }
}

// ---- The size box ----

// A size typed into the toolbar's size box on the X display's keyboard and confirmed with Enter
// sizes the selected word and nothing else: the stored layout differs from before only there.
TEST_F(EditorCommands, SizeTypedIntoTheSizeBoxAppliesToTheSelectionOnEnter)
{
    if (!OnX())
        GTEST_SKIP() << "presses keys on the keyboard of an X display with a window manager";
    WindowManager manager;
    OpenLetterOnX(manager);
    SelectWord("tide");
    QWidget* box = m_layout->GetToolbar().GetSizeCombo()->GetSafeHwnd();
    ASSERT_TRUE(WindowManager::Click(box, QPoint(10, box->height() / 2)));
    ASSERT_TRUE(WaitInEventLoop([&] { return box->isAncestorOf(QApplication::focusWidget()); }));
    KeysOnX({QStringLiteral("ctrl+a")});
    TypeOnX(QStringLiteral("15"));
    KeysOnX({QStringLiteral("Return")});
    ASSERT_TRUE(PageShows(QStringLiteral("15pt"))) << Body().toStdString();
    const QString sized = SaveLayout();
    const Split after = SplitAt(sized, "target");
    EXPECT_EQ(after.rest, SplitAt(m_baseline, "target").rest);
    EXPECT_TRUE(after.block.contains(QRegularExpression(QStringLiteral("font-size: 15pt;?\"?>tide<"))))
        << after.block.toStdString();
    EXPECT_TRUE(after.block.contains(QStringLiteral("The "))) << "the rest of the sentence stays unsized";
    EXPECT_EQ(
        QString(after.block).remove(QRegularExpression(QStringLiteral("<[^>]*>"))),
        QString(SplitAt(m_baseline, "target").block).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
}

// ---- Paste ----

// Ctrl+V of plain text on the X display's keyboard into the middle of a sentence puts the text
// into the sentence; Paste as text makes paragraphs of it; a megabyte of plain text is one Undo
// step.
TEST_F(EditorCommands, PlainTextGoesIntoTheSentence)
{
    ASSERT_TRUE(OnX())
        << "presses keys on the keyboard of an X display with a window manager: registered on X "
           "only";
    WindowManager manager;
    OpenLetterOnX(manager);
    const auto putText = [](const QString& text)
    {
        auto* data = new QMimeData;
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
    };

    putText(QStringLiteral(" harbour@example.org\n"));
    SelectWord("tide", true);
    KeysOnX({QStringLiteral("ctrl+v")});
    ASSERT_TRUE(PageShows(QStringLiteral("harbour@example.org"))) << Body().toStdString();
    const QString pasted = SaveLayout();
    EXPECT_TRUE(pasted.contains("<p id=\"target\">The tide harbour@example.org table sits in the middle of "
                                "this sentence.</p>"))
        << pasted.toStdString();
    EXPECT_EQ(SplitAt(pasted, "target").rest, SplitAt(m_baseline, "target").rest);

    EditAgain();
    ActivateOnX();
    putText(QStringLiteral("First line\r\nSecond line"));
    SelectWord("tide ", true);
    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "Paste as te&xt\tCtrl+Shift+V"}));
    ASSERT_TRUE(PageShows(QStringLiteral("Second line")));
    EXPECT_TRUE(Body().contains("<p id=\"target\">The tide </p><p>First line</p>\n<p>Second line</p>\n"
                                "<p>table sits in the middle of this sentence.</p>"))
        << Body().toStdString();
    EXPECT_EQ(UndoTitles(), QStringList{"Edit Paste as text"});

    EditAgain();
    ActivateOnX();
    const QString before = Body();
    QString megabyte;
    for (int i = 0; megabyte.size() < 1024 * 1024; ++i)
        megabyte += QStringLiteral("Line %1 of the long text: ").arg(i) + QString(200, u'x') + u'\n';
    megabyte += QStringLiteral("end of the long text");
    putText(megabyte);
    SelectWord("tide ", true);
    KeysOnX({QStringLiteral("ctrl+v")});
    // Read in the page: the body is now longer than a read of its markup takes.
    ASSERT_TRUE(WaitInEventLoop(
        [&] {
            return Run(QStringLiteral("document.body.textContent.includes('end of the long text')")).toBool();
        }));
    EXPECT_EQ(Run(QStringLiteral("document.querySelectorAll('[id=target]').length")).toInt(), 1)
        << "still one paragraph";
    EXPECT_EQ(UndoTitles(), QStringList{"Edit Paste"});
    KeysOnX({QStringLiteral("ctrl+z")});
    EXPECT_TRUE(WaitInEventLoop([&] { return Body() == before; }));
}

// Ctrl+V on the X display's keyboard with the caret in the middle of "tide": copied text stands
// between "ti" and "de"; copied paragraphs split the paragraph there and stand between its two
// halves. Each paste is one Undo step.
TEST_F(EditorCommands, HtmlPastedInTheMiddleOfAWordStandsBetweenItsHalves)
{
    ASSERT_TRUE(OnX())
        << "presses keys on the keyboard of an X display with a window manager: registered on X "
           "only";
    WindowManager manager;
    OpenLetterOnX(manager);
    struct Fragment
    {
        const char* copied;
        const char* pasted; // the paragraph and what now follows it
    };
    const Fragment fragments[] = {
        {"<meta charset=\"utf-8\"><b>low</b> water",
         "<p id=\"target\">The ti<b>low</b> waterde table sits in the middle of this sentence.</p>"},
        {"<p>High water</p><p>at six</p>",
         "<p id=\"target\">The ti</p><p>High water</p><p>at six</p><p>de table sits in the middle of this "
         "sentence.</p>"},
    };
    for (const Fragment& fragment : fragments)
    {
        SCOPED_TRACE(fragment.copied);
        auto* data = new QMimeData;
        data->setHtml(QLatin1String(fragment.copied));
        QGuiApplication::clipboard()->setMimeData(data);
        ChangeSelection(Browser(),
                        QStringLiteral("(function () { const t = document.getElementById('target')"
                                       ".firstChild; const r = document.createRange();"
                                       " r.setStart(t, 6); document.getSelection().removeAllRanges();"
                                       " document.getSelection().addRange(r); })()"));
        KeysOnX({QStringLiteral("ctrl+v")});
        ASSERT_TRUE(WaitInEventLoop([&] { return UndoTitles().size() == 1; })) << Body().toStdString();
        EXPECT_EQ(UndoTitles(), QStringList{"Edit Paste"});
        const QString pasted = SaveLayout();
        const QString before = SplitAt(m_baseline, "target").block;
        EXPECT_EQ(QString(pasted).replace(QLatin1String(fragment.pasted), before).toStdString(),
                  m_baseline.toStdString());
        EditAgain();
        ActivateOnX();
    }
}

// A page shown in a real Chromium puts HTML naming a picture on this machine's disk into the
// clipboard from its copy handler; the person copies there by Ctrl+A and Ctrl+C and pastes into
// the newsletter by Ctrl+V. The text arrives, the picture of the disk does not: neither in the
// page nor among the newsletter's pictures nor in its saved file. The picture lies in the
// temporary folder, where the pictures a program of this machine copies are read from: only the
// page address Chromium gives with the copy keeps it out.
TEST_F(EditorCommands, CopiedInChromiumFromAPageNamingAFileOnDiskPastesNoFile)
{
    ASSERT_TRUE(OnX()) << "copies in Chromium and pastes by keys on an X display: registered on X only";
    WindowManager manager;
    OpenLetterOnX(manager);
    const QTemporaryDir temporary;
    const QString secret = temporary.filePath(QStringLiteral("secret.png"));
    QFile picture(secret);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly) && picture.write(PngBytes(4, 4, Qt::green)) > 0);
    picture.close();

    ScriptedHttpServer site;
    ScriptedHttpServer::Route page;
    page.type = QStringLiteral("text/html; charset=utf-8");
    page.body =
        QStringLiteral(
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>loading</title><script>"
            "document.addEventListener('copy', (e) => {"
            " e.clipboardData.setData('text/html', '<p>Spring tides at six <img src=\"file://%1\"></p>');"
            " e.clipboardData.setData('text/plain', 'Spring tides at six'); e.preventDefault(); });"
            "addEventListener('load', () => { document.title = 'Tide page'; });"
            "</script></head><body><p>Spring tides at six</p></body></html>")
            .arg(secret);
    site.SetRoute(QStringLiteral("/tides.htm"), page);
    ChromiumPage chromium(site.Url(QStringLiteral("/tides.htm")));
    const QString window = chromium.WindowTitled(QStringLiteral("Tide page"));
    ASSERT_FALSE(window.isEmpty()) << "Chromium never showed the page";
    ASSERT_TRUE(WindowManager::Activate(window));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+c")));
    const auto clipboardHolds = [](const char* format, const QByteArray& part)
    {
        const ProcessResult read =
            RunProgram(SystemProgram(QStringLiteral("xclip")),
                       {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), QLatin1String(format)});
        return read.exitCode == 0 && read.output.contains(part);
    };
    ASSERT_TRUE(WaitInEventLoop([&] { return clipboardHolds("TARGETS", "chromium/x-source-url"); }));
    ASSERT_TRUE(clipboardHolds("text/html", "secret.png")) << "the page's copy handler wrote the clipboard";

    ActivateOnX();
    SelectWord("sentence.", true);
    KeysOnX({QStringLiteral("ctrl+v")});
    ASSERT_TRUE(PageShows(QStringLiteral("Spring tides at six"))) << Body().toStdString();
    ASSERT_TRUE(WaitInEventLoop([&] { return UndoTitles() == QStringList{"Edit Paste"}; }));
    EXPECT_FALSE(Body().contains(QLatin1String("secret.png"))) << Body().toStdString();
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(KV_ARTIFACT_DIR "/ChromiumPaste.png")));

    QString stored;
    SaveOnX(Document("June.kvnl"), stored);
    EXPECT_TRUE(stored.contains(QLatin1String("Spring tides at six"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QLatin1String("secret.png"))) << stored.toStdString();
    ndb::CNdbNewsletter saved;
    ASSERT_TRUE(saved.Load(Document("June.kvnl")));
    EXPECT_TRUE(saved.Layout().Resources().empty()) << "a picture was stored";
}

// ---- Drag and drop ----

// The word "tide" selected and dragged with the X mouse to the end of the framed box's text:
// it moves there as one step, and Ctrl+Z puts it back where it was.
TEST_F(EditorCommands, DraggedWordMovesToAnotherParagraphAndCtrlZBringsItBack)
{
    ASSERT_TRUE(OnX()) << "drags with the mouse of an X display with a window manager: registered on X only";
    WindowManager manager;
    OpenLetterOnX(manager);
    const QString start = Body();
    SelectWord("tide");
    const auto centreOfText = [&](const QString& selector, const QString& text, bool end)
    {
        const QVariantList at =
            Run(QStringLiteral(
                    "(function () { const w = document.createTreeWalker(document.querySelector('%1'),"
                    " NodeFilter.SHOW_TEXT); for (let t; (t = w.nextNode());) {"
                    " const i = t.data.indexOf('%2'); if (i < 0) continue;"
                    " const r = document.createRange(); r.setStart(t, i); r.setEnd(t, i + %3);"
                    " const b = r.getBoundingClientRect();"
                    " return [Math.round(%4 ? b.right - 1 : b.left + b.width / 2),"
                    " Math.round(b.top + b.height / 2)]; } return []; })()")
                    .arg(selector, text)
                    .arg(text.size())
                    .arg(end ? QStringLiteral("true") : QStringLiteral("false")))
                .toList();
        return at.size() == 2 ? Page()->mapToGlobal(QPoint(at[0].toInt(), at[1].toInt())) : QPoint();
    };
    const QPoint from = centreOfText(QStringLiteral("#target"), QStringLiteral("tide"), false);
    const QPoint to = centreOfText(QStringLiteral("div p"), QStringLiteral("news"), true);
    ASSERT_FALSE(from.isNull());
    ASSERT_FALSE(to.isNull());
    const auto xdotool = [](const QStringList& steps)
    {
        auto* process = new QProcess;
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->start(SystemProgram(QStringLiteral("xdotool")), steps);
    };
    const auto point = [](const QPoint& at) {
        return QStringList{QString::number(at.x()), QString::number(at.y())};
    };
    // The engine starts the drag once the pointer has moved with the button down; its drag runs a
    // loop of its own, in which this timer goes on and takes the pointer to the drop.
    QTimer dropper;
    QObject::connect(&dropper, &QTimer::timeout,
                     [&]
                     {
                         if (!View()->findChild<QDrag*>())
                             return;
                         dropper.stop();
                         xdotool(QStringList{"mousemove"} + point(to + QPoint(-4, 0)) +
                                 QStringList{"mousemove"} + point(to) + QStringList{"mouseup", "1"});
                     });
    dropper.start(20);
    xdotool(QStringList{"mousemove"} + point(from) + QStringList{"mousedown", "1", "mousemove"} +
            point(from + QPoint(8, 2)) + QStringList{"mousemove"} + point(from + QPoint(16, 4)));
    ASSERT_TRUE(WaitInEventLoop([&] { return UndoTitles() == QStringList{"Move"}; }))
        << UndoTitles().join('|').toStdString() << Body().toStdString();
    const QString moved = Body();
    EXPECT_TRUE(moved.contains("<p>Boxed newstide</p>")) << moved.toStdString();
    EXPECT_TRUE(moved.contains("<p id=\"target\">The  table sits")) << moved.toStdString();
    KeysOnX({QStringLiteral("ctrl+z")});
    EXPECT_TRUE(WaitInEventLoop([&] { return Body() == start; })) << Body().toStdString();
}

// ---- The caret stays in the layout ----

// Ctrl+Home, Ctrl+End, Page Up, Page Down and clicks in the page's margins, each followed by
// typing on the X display's keyboard: everything typed lands inside the layout table, and the
// stored layout holds no text outside it.
TEST_F(EditorCommands, KeysAndMarginClicksKeepTheCaretInTheLayout)
{
    ASSERT_TRUE(OnX())
        << "presses keys on the keyboard of an X display with a window manager: registered on X "
           "only";
    WindowManager manager;
    OpenLetterOnX(manager);
    ClickInto(QStringLiteral("#target"));
    const auto marginClick = [&](bool left)
    {
        const QVariantList point =
            Run(QStringLiteral(
                    "(function () { const r = document.querySelector('table').getBoundingClientRect();"
                    " return [%1, Math.round(r.top + r.height / 2)]; })()")
                    .arg(left ? QStringLiteral("Math.round(r.left / 2)")
                              : QStringLiteral("Math.round((r.right + window.innerWidth) / 2)")))
                .toList();
        ClickAndAwaitReports(Browser(), QPoint(point.value(0).toInt(), point.value(1).toInt()));
    };
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"ctrl+Home", [] { KeysOnX({QStringLiteral("ctrl+Home")}); }},
        {"ctrl+End", [] { KeysOnX({QStringLiteral("ctrl+End")}); }},
        {"Page_Up", [] { KeysOnX({QStringLiteral("Page_Up")}); }},
        {"Page_Down", [] { KeysOnX({QStringLiteral("Page_Down")}); }},
        {"click left of the layout", [&] { marginClick(true); }},
        {"click right of the layout", [&] { marginClick(false); }},
        {"ctrl+a",
         [] {
             KeysOnX({QStringLiteral("ctrl+a"), QStringLiteral("Right")});
         }},
    };
    int typed = 0;
    for (const auto& [name, move] : moves)
    {
        SCOPED_TRACE(name);
        move();
        const QString word = QStringLiteral("Typed%1").arg(++typed);
        TypeOnX(word);
        ASSERT_TRUE(PageShows(word)) << Body().toStdString();
        EXPECT_TRUE(Run(QStringLiteral("(function () { const w = document.createTreeWalker(document.body,"
                                       " NodeFilter.SHOW_TEXT); for (let n; (n = w.nextNode());)"
                                       " if (n.data.includes('%1')) return !!n.parentElement.closest('td');"
                                       " return false; })()")
                            .arg(word))
                        .toBool())
            << Body().toStdString();
    }
    const QString saved = SaveLayout();
    const qsizetype start = saved.indexOf(QLatin1String("<table"));
    const qsizetype end = saved.lastIndexOf(QLatin1String("</table>"));
    ASSERT_GE(start, 0);
    EXPECT_TRUE(saved.left(start).trimmed().isEmpty()) << saved.toStdString();
    EXPECT_TRUE(saved.mid(end + 8).trimmed().isEmpty()) << saved.toStdString();
    for (int i = 1; i <= typed; ++i)
        EXPECT_TRUE(saved.contains(QStringLiteral("Typed%1").arg(i))) << i;
}

namespace
{
// More lines of text than the page shows at once.
QString HarbourLines()
{
    QString lines;
    for (int line = 1; line <= 60; ++line)
        lines += QStringLiteral("<p>Harbour line %1</p>").arg(line);
    return lines;
}
} // namespace

// Ctrl+Home on the keyboard puts the caret at the start of the layout and shows the top of the
// page: the banner above the first text comes into view with it.
TEST_F(EditorCommands, CtrlHomeShowsTheBannerAboveTheFirstText)
{
    ASSERT_TRUE(OnX())
        << "presses keys on the keyboard of an X display with a window manager: registered on X "
           "only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    OpenLetter(QStringLiteral("<table width=\"600\"><tr><td><div style=\"height: 300px; background: "
                              "#336699;\"></div>%1</td></tr></table>")
                   .arg(HarbourLines()));
    ActivateOnX();
    ClickInto(QStringLiteral("p"));
    // Scrolled to the end, as the wheel does, the caret left in the first lines.
    Run(QStringLiteral("window.scrollTo(0, document.body.scrollHeight)"));
    ASSERT_TRUE(WaitInEventLoop([&] { return Run(QStringLiteral("window.scrollY > 300")).toBool(); }))
        << "the end of the page shown";
    KeysOnX({QStringLiteral("ctrl+Home")});
    EXPECT_TRUE(WaitInEventLoop([&] { return Run(QStringLiteral("window.scrollY === 0")).toBool(); }))
        << "the banner out of view";
    EXPECT_TRUE(
        Run(QStringLiteral("document.querySelector('td').contains(document.getSelection().anchorNode)"))
            .toBool())
        << "the caret at the start of the layout";
}

// Ctrl+End on the keyboard puts the caret in the footer below the layout's long table and brings
// the footer into view with it.
TEST_F(EditorCommands, CtrlEndShowsTheFooterWithTheCaret)
{
    ASSERT_TRUE(OnX())
        << "presses keys on the keyboard of an X display with a window manager: registered on X "
           "only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    OpenLetter(
        QStringLiteral("<table width=\"600\"><tr><td>%1</td></tr></table>"
                       "<table width=\"600\"><tr><td class=\"footer\">Unsubscribe here</td></tr></table>")
            .arg(HarbourLines()));
    ActivateOnX();
    ClickInto(QStringLiteral("p"));
    KeysOnX({QStringLiteral("ctrl+End")});
    ASSERT_TRUE(WaitInEventLoop(
        [&]
        {
            return Run(QStringLiteral("document.querySelector('td.footer').contains("
                                      "document.getSelection().anchorNode)"))
                .toBool();
        }))
        << "the caret in the footer";
    EXPECT_TRUE(WaitInEventLoop(
        [&]
        {
            return Run(QStringLiteral(
                           "(function () { const r = document.getSelection().getRangeAt(0)"
                           ".getBoundingClientRect(); const f = document.querySelector('td.footer')"
                           ".getBoundingClientRect(); return f.top >= 0 && f.bottom <= innerHeight"
                           " && r.bottom <= innerHeight; })()"))
                .toBool();
        }))
        << "the footer out of view, at " << Run(QStringLiteral("window.scrollY")).toInt();
}

// ---- The toolbar follows the caret ----

// Typing on the X display's keyboard, with Bold clicked in the toolbar at the caret, a caret moved
// by a key, and typing in text of another font and after it: after each step the Bold button and
// the font box show what the text at the caret has, and what was typed is stored as it was shown.
TEST_F(EditorCommands, BoldButtonAndFontBoxFollowTheTypingAndTheCaret)
{
    ASSERT_TRUE(OnX())
        << "presses keys on the keyboard of an X display with a window manager: registered on X "
           "only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    OpenLetter(QStringLiteral("<p id=\"target\" style=\"font-family: 'Liberation Sans'\">Harbour: the tide "
                              "table <font face=\"Liberation Mono\">sits</font> "
                              "in the middle of this sentence.</p>"));
    ActivateOnX();
    CKVImageButton* bold = ToolbarMouse::FindButton(ID_BOLD);
    ASSERT_NE(bold, nullptr);
    auto* font = qobject_cast<QComboBox*>(m_layout->GetToolbar().GetFontCombo()->GetSafeHwnd());
    ASSERT_NE(font, nullptr);
    const QString family = QStringLiteral("Liberation Sans");
    const auto toolbarShows = [&](bool pressed, const QString& family) {
        return WaitInEventLoop([&] { return bold->IsPressed() == pressed && font->currentText() == family; });
    };

    ClickInto(QStringLiteral("#target"));
    SelectWord("tide", true);
    TypeOnX(QStringLiteral("s"));
    ASSERT_TRUE(PageShows(QStringLiteral("tides"))) << Body().toStdString();
    EXPECT_TRUE(toolbarShows(false, family));

    // Bold at the caret holds for what is typed next, and a second click ends it.
    ASSERT_TRUE(ToolbarMouse::ClickCommand(ID_BOLD));
    EXPECT_TRUE(toolbarShows(true, family)) << "Bold at the caret";
    TypeOnX(QStringLiteral(" heavy"));
    ASSERT_TRUE(PageShows(QStringLiteral("heavy")));
    EXPECT_TRUE(toolbarShows(true, family)) << "typing bold text";
    ASSERT_TRUE(ToolbarMouse::ClickCommand(ID_BOLD));
    EXPECT_TRUE(toolbarShows(false, family)) << "Bold clicked again";
    TypeOnX(QStringLiteral(" light"));
    ASSERT_TRUE(PageShows(QStringLiteral("light")));
    EXPECT_TRUE(toolbarShows(false, family)) << "typing after Bold ended";

    // Bold at the caret is forgotten when the caret moves, also inside the text just typed.
    ASSERT_TRUE(ToolbarMouse::ClickCommand(ID_BOLD));
    EXPECT_TRUE(toolbarShows(true, family)) << "Bold at the caret again";
    KeysOnX({QStringLiteral("Left")});
    EXPECT_TRUE(toolbarShows(false, family)) << "the caret moved one letter back";
    TypeOnX(QStringLiteral("i"));
    ASSERT_TRUE(PageShows(QStringLiteral("lighit")));

    // Into the text of another font and out again, typing there.
    SelectWord("si", true);
    TypeOnX(QStringLiteral("x"));
    ASSERT_TRUE(PageShows(QStringLiteral("sixts"))) << Body().toStdString();
    EXPECT_TRUE(toolbarShows(false, QStringLiteral("Liberation Mono"))) << "typing in the other font";
    KeysOnX({QStringLiteral("End")});
    TypeOnX(QStringLiteral(" Done"));
    ASSERT_TRUE(PageShows(QStringLiteral("Done")));
    EXPECT_TRUE(toolbarShows(false, family)) << "typing after it";

    EXPECT_EQ(
        SaveLayout().toStdString(),
        "<p id=\"target\" style=\"font-family: 'Liberation Sans'\">Harbour: the tides<b>&nbsp;heavy</b>"
        "&nbsp;lighit table <font face=\"Liberation Mono\">sixts</font> in the middle of this sentence. "
        "Done</p>");
}
