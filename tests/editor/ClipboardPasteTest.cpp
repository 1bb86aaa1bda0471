#include "BrowserHost.h"

#include "controls/DlgBackgroundWait.h"
#include "editor/ClipboardPaste.h"
#include "editor/PastePictures.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/Progress.h"
#include "support/AnsweringApp.h"
#include "support/CaseWait.h"
#include "support/SilentPeer.h"
#include "support/TemporaryFolderApart.h"
#include "support/WindowThreadWatch.h"
#include "x2/PasteCleanup.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <iostream>

namespace
{
void PutOnClipboard(const QString& html, const QString& text, const QByteArray& header = {})
{
    auto* data = new QMimeData;
    if (!html.isNull())
        data->setHtml(html);
    if (!text.isNull())
        data->setText(text);
    if (!header.isNull())
        data->setData("HTML Format", header + html.toUtf8());
    QApplication::clipboard()->setMimeData(data);
}

const QString WordHtml = QStringLiteral(
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><head><meta charset=\"utf-8\">"
    "<style>p.MsoNormal { margin: 0cm; font-family: Calibri }</style></head><body lang=\"DE\">"
    "<!--StartFragment--><p class=\"MsoNormal\" style=\"mso-margin-top-alt:auto\">Hello <b>bold</b> "
    "<span style=\"mso-bidi-font-family:Arial\">world</span><o:p></o:p></p>"
    "<script>alert(1)</script><!--EndFragment--></body></html>");
} // namespace

TEST(ClipboardPaste, PlainTextBecomesEscapedParagraphs)
{
    const std::pair<QString, QString> cases[] = {
        {"a<b\r\nc", "<p>a&lt;b</p>\r\n<p>c</p>\r\n"},
        {"x\n\ny", "<p>x</p><p>&nbsp;</p><p>y</p>\r\n"},
        {"\r\nx", "<p></p>\r\n<p>x</p>\r\n"},
        {"AT&T &lt; >", "<p>AT&amp;T &amp;lt; &gt;</p>\r\n"},
    };
    for (const auto& [text, html] : cases)
        EXPECT_EQ(PlainTextToParagraphs(text), html) << text.toStdString();
}

// Paste of a clipboard that holds only text goes into the sentence at the caret: no paragraph
// is split, lines are kept apart by line breaks, the line end a copied line brings is dropped.
TEST(ClipboardPaste, PlainTextGoesIntoTheSentence)
{
    const std::pair<QString, QString> cases[] = {
        {"harbour@example.org", "harbour@example.org"},
        {"Pier 4\n", "Pier 4"},
        {"a<b & c\r\nd\re\n\nf", "a&lt;b &amp; c<br>d<br>e<br><br>f"},
    };
    for (const auto& [text, html] : cases)
        EXPECT_EQ(PlainTextToInline(text), html) << text.toStdString();

    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(pages.Put("edit.htm", "<html><body><p id='a'>one two</p></body></html>")));
    PutOnClipboard(QString(), "new\nlines\n");
    host.SelectText("two", "two");
    PasteContext context;
    ASSERT_TRUE(PasteClipboard(host.browser, context));
    EXPECT_EQ(host.Body(), "<p id=\"a\">one new<br>lines</p>");
    EXPECT_EQ(host.Document()->GetUndoTitles(), QStringList{"Edit Paste"});
}

TEST(ClipboardPaste, TheSourceBaseIsTheFolderOfTheCopiedPage)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"Version:0.9\r\nStartHTML:0000000105\r\nSourceURL:http://example.org/dir/page.htm\r\n",
         "http://example.org/dir/"},
        {"Version:0.9\r\nSourceURL: C:\\docs\\page.htm \r\n", "C:\\docs\\"},
        {"Version:0.9\r\nSOURCEURL:page\r\n", "page"},
        {"Version:0.9\r\nStartHTML:0000000105\r\n", ""},
    };
    for (const auto& [header, base] : cases)
    {
        PutOnClipboard("<p>x</p>", QString(), header);
        EXPECT_EQ(GetClipboardSourceBase(), base) << header.toStdString();
    }
    PutOnClipboard(QString(), "only text");
    EXPECT_EQ(GetClipboardSourceBase(), "");
    EXPECT_EQ(FindHeaderValue("a:1\nKey: value \r\nb:2", "key:"), "value");
    EXPECT_EQ(FindHeaderValue("Key:\r\n", "Key:"), "");
}

// HTML cut off inside a tag is not pasted in part: the person is told, and the page is as it was.
TEST(ClipboardPaste, HtmlCutOffInsideATagIsNotPasted)
{
    AnsweringApp app;
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(pages.Put("edit.htm", "<html><body><p id='a'>one two</p></body></html>")));
    PutOnClipboard("<p>Spring <b>news</b></p><p title=\"cut", "Spring news");
    host.SelectText("two", "two");
    PasteContext context;
    EXPECT_FALSE(PasteClipboard(host.browser, context));
    EXPECT_EQ(app.messages, QStringList{LoadAppString(15042)});
    EXPECT_EQ(host.Body(), "<p id=\"a\">one two</p>");
    EXPECT_TRUE(host.Document()->GetUndoTitles().isEmpty());
}

TEST(ClipboardPaste, WordHtmlIsCleanedAndInsertedAsOneStep)
{
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(pages.Put("edit.htm", "<html><body><p id='a'>one two</p></body></html>")));
    PutOnClipboard(WordHtml, "Hello bold world");
    PasteContext context;

    host.browser.SetEditFlag(false);
    EXPECT_FALSE(PasteClipboard(host.browser, context)) << "only in edit mode";
    EXPECT_FALSE(PasteClipboardAsText(host.browser));
    host.browser.SetEditFlag(true);

    const QString before = host.Body();
    host.SelectText("two", "two");
    ASSERT_TRUE(PasteClipboard(host.browser, context));
    const QString body = host.Body();
    EXPECT_TRUE(body.contains("Hello <b>bold</b>")) << body.toStdString();
    EXPECT_TRUE(body.contains("world")) << body.toStdString();
    // What the clean-up removes: the document around the fragment, scripts, foreign elements.
    for (const char* foreign : {"o:p", "script", "alert", "StartFragment", "Calibri", "lang="})
        EXPECT_FALSE(body.contains(foreign)) << foreign << " in " << body.toStdString();
    EXPECT_TRUE(body.startsWith("<p id=\"a\">one ")) << body.toStdString();
    EXPECT_EQ(host.Document()->GetUndoTitles(), QStringList{"Edit Paste"});
    ASSERT_EQ(host.browser.ExecCommand(IDM_UNDO, 2), S_OK);
    EXPECT_EQ(host.Body(), before);
}

TEST(ClipboardPaste, PasteAsTextEscapesEveryMarkupCharacter)
{
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(pages.Put("edit.htm", "<html><body><p id='a'>x</p></body></html>")));
    PutOnClipboard("<p><b>ignored markup</b></p>", "AT&T &lt;b&gt;\r\nsecond <i>");
    host.SelectText("x", "x");
    ASSERT_TRUE(PasteClipboardAsText(host.browser));
    // The paragraphs go between the two halves of the one they were pasted into.
    EXPECT_EQ(host.Body(),
              "<p id=\"a\"></p><p>AT&amp;T &amp;lt;b&amp;gt;</p>\n<p>second &lt;i&gt;</p>\n<p></p>");
    EXPECT_EQ(host.Document()->GetUndoTitles(), QStringList{"Edit Paste as text"});
}

TEST(ClipboardPaste, TheEnginesOwnPasteIsHandedToTheParent)
{
    LocalPages pages;
    CBrowserHost host;
    // The parent pastes the clipboard itself, as the editor does; here the second time only.
    host.replies[UM_BROWSER_PASTE] = [&](const CBrowserHost::Message& message)
    {
        if (message.number == 1)
            PasteClipboardAsText(host.browser);
        return LRESULT(0);
    };
    ASSERT_TRUE(host.EditPage(pages.Put("edit.htm", "<html><body><p id='a'>x</p></body></html>")));
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    PutOnClipboard("<p>foreign <script>alert(1)</script></p>", "foreign");
    QWidget* page = host.PageWidget();
    page->setFocus();
    host.SelectText("x", "x");
    QTest::keyClick(page, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_PASTE, 1));
    // Whether the engine inserted anything of this cancelled paste shows in the page once the
    // program's own paste below has gone in.
    QTest::keyClick(page, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_PASTE, 2));
    const auto pastes = host.Sent(UM_BROWSER_PASTE);
    EXPECT_EQ(pastes[0].number, 0);
    EXPECT_EQ(pastes[1].number, 1) << "as plain text";
    ASSERT_TRUE(WaitFor([&] { return host.Body().contains("foreign"); }));
    EXPECT_EQ(host.Body(), "<p id=\"a\"></p><p>foreign</p>\n<p></p>") << "only the program's paste went in";
    EXPECT_EQ(host.Document()->GetUndoTitles(), QStringList{"Edit Paste as text"});
}

// A fragment copied from a web page names a picture on the person's disk: the paste reads nothing
// of it, whichever browser of this desktop copied it (each names the page in a format of its own:
// the clipboard holds what Chromium, Firefox and the Windows format put there), while the same
// fragment from a program of this machine (no page address) takes the picture it left in the
// temporary folder. A page's copy handler may leave no page address at all: the person's own
// files outside that folder are still not read.
TEST(ClipboardPaste, FragmentFromTheWebReadsNoPictureFromDisk)
{
    const TemporaryFolderApart folders;
    const QDir temporary(folders.Temporary());
    const QDir documents(folders.Documents());
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    const QString copied = temporary.filePath(QStringLiteral("clip_image001.png"));
    const QString secret = documents.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(picture.save(copied, "PNG"));
    ASSERT_TRUE(picture.save(secret, "PNG"));
    const QString page = QStringLiteral("https://news.example/dir/page.htm");
    const QByteArray firefoxSource =
        QByteArray(reinterpret_cast<const char*>((page + "\nNews").utf16()), (page.size() + 5) * 2);
    struct Case
    {
        const char* copiedBy;
        QString format;
        QByteArray source;
        QString named;
        size_t pictures;
    };
    const Case cases[] = {
        {"Chromium", "chromium/x-source-url", page.toUtf8(), copied, 0},
        {"Firefox", "text/x-moz-url-priv", firefoxSource, copied, 0},
        {"the Windows format", "HTML Format", "Version:0.9\r\nSourceURL:" + page.toUtf8() + "\r\n", copied,
         0},
        {"a page's copy handler", "text/plain", "shot", secret, 0},
        {"a program of this machine", "HTML Format", "Version:0.9\r\n", copied, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.copiedBy);
        LocalPages pages;
        CBrowserHost host;
        ASSERT_TRUE(host.EditPage(pages.Put("edit.htm", "<html><body><p id='a'>one two</p></body></html>")));
        const QString html = QStringLiteral("<p>shot <img src=\"file://%1\"></p>").arg(c.named);
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<meta charset=\"utf-8\">") + html);
        data->setText(QStringLiteral("shot"));
        data->setData(c.format, c.format == "HTML Format" ? c.source + html.toUtf8() : c.source);
        QApplication::clipboard()->setMimeData(data);
        ndb::CNdbNewsletter newsletter;
        PasteContext context;
        context.newsletter = &newsletter;
        host.SelectText("two", "two");
        ASSERT_TRUE(PasteClipboard(host.browser, context));
        EXPECT_EQ(newsletter.Layout().Resources().size(), c.pictures);
        EXPECT_EQ(host.Body().contains(QLatin1String("<img")), c.pictures > 0) << host.Body().toStdString();
        EXPECT_FALSE(host.Body().contains(QLatin1String("file:"))) << host.Body().toStdString();
    }
}

// Thirty pictures of a server that never answers: they are fetched beside the window, a few at a
// time, the window answers throughout, and Abort in the wait window ends the paste at once: the
// fetches under way are let go, and nothing is pasted.
TEST(ClipboardPaste, PicturesOfASilentServerLeaveTheWindowAnsweringAndAbortEndsThePaste)
{
    const SilentPeer silent;
    const QString site = QStringLiteral("http://127.0.0.1:%1/").arg(silent.Port());
    QString html = QStringLiteral("<p>thirty");
    for (int i = 0; i < 30; ++i)
        html += QStringLiteral("<img src=\"p%1.png\">").arg(i);
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(pages.Put("edit.htm", "<html><body><p id='a'>one two</p></body></html>")));
    PutOnClipboard(html + QStringLiteral("</p>"), "thirty",
                   "Version:0.9\r\nSourceURL:" + site.toUtf8() + "news.htm\r\n");
    ndb::CNdbNewsletter newsletter;
    PasteContext context;
    context.newsletter = &newsletter;
    host.SelectText("two", "two");
    WindowThreadWatch watch(silent);
    testing::AssertionResult answered = testing::AssertionFailure() << "no wait window came";
    size_t fetchesAtOnce = 0;
    QTimer abortWhenWatched;
    QObject::connect(&abortWhenWatched, &QTimer::timeout,
                     [&]
                     {
                         CDlgBackgroundWait* wait = CDlgBackgroundWait::Current();
                         if (!wait)
                             return;
                         abortWhenWatched.stop();
                         answered = watch.AnsweredWhileThePeerKeptSilent();
                         fetchesAtOnce = silent.Connections().size();
                         QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
                         wait->GetSafeHwnd()->grab().save(
                             QStringLiteral(KV_ARTIFACT_DIR "/paste-pictures-wait.png"));
                         QTest::mouseClick(wait->GetDlgItem(IDC_ABORT)->GetSafeHwnd(), Qt::LeftButton);
                     });
    abortWhenWatched.start(20);
    EXPECT_FALSE(PasteClipboard(host.browser, context));
    EXPECT_TRUE(answered);
    std::cout << answered.message() << "\n";
    EXPECT_GE(fetchesAtOnce, 1u);
    EXPECT_LE(fetchesAtOnce, size_t(PastePictures::FetchesAtATime));
    EXPECT_TRUE(WaitFor(
        [&]
        {
            const std::vector<SilentPeer::Connection> connections = silent.Connections();
            return std::none_of(connections.begin(), connections.end(),
                                [](const SilentPeer::Connection& c) { return c.open; });
        }))
        << "the fetches under way were let go";
    EXPECT_TRUE(newsletter.Layout().Resources().empty());
    EXPECT_FALSE(host.Body().contains(QLatin1String("thirty"))) << host.Body().toStdString();
}
