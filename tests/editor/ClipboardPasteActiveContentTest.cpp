#include "BrowserHost.h"

#include "editor/ClipboardPaste.h"
#include "support/ActiveContentOracle.h"
#include "support/CaseWait.h"
#include "support/HostileContent.h"
#include "x2/PasteCleanup.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gmock/gmock.h>

namespace
{
const QString Listener = QStringLiteral("http://127.0.0.1:9");

// Each hostile case goes onto the clipboard as a copied web page and is pasted with Ctrl+V into
// the editing page, one after the other; the page ends up holding none of them.
TEST(ClipboardPasteActiveContent, NoPastedCaseLeavesAnythingActiveInThePage)
{
    LocalPages pages;
    CBrowserHost host;
    PasteContext context;
    host.replies[UM_BROWSER_PASTE] = [&](const CBrowserHost::Message&)
    {
        PasteClipboard(host.browser, context);
        return LRESULT(0);
    };
    ASSERT_TRUE(host.EditPage(pages.Put("edit.htm", "<html><body><p id='a'>start</p></body></html>")));
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    QWidget* page = host.PageWidget();
    page->window()->activateWindow();
    page->setFocus();
    host.SelectText("start", "start");
    // Ctrl+V reaches the page's paste only while the page has the keys: on a busy machine the
    // window and then the page take the focus a while after the case gave it.
    const auto pageHasTheKeys = [&] { return host.Run(QStringLiteral("document.hasFocus()")).toBool(); };

    int number = 0;
    for (const HostileCase& hostile : HostileCases)
    {
        ++number;
        const QString marker = QStringLiteral("after %1.").arg(number);
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<html><body><!--StartFragment--><p>before %1.</p>").arg(number) +
                      QString::fromUtf8(hostile.html).replace("{L}", Listener) +
                      QStringLiteral("<p>%1</p><!--EndFragment--></body></html>").arg(marker));
        data->setText(marker);
        QApplication::clipboard()->setMimeData(data);
        ASSERT_TRUE(WaitFor(pageHasTheKeys)) << hostile.name << ": the page never took the keys";
        QTest::keyClick(page, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(host.WaitFor(UM_BROWSER_PASTE, size_t(number)))
            << hostile.name << ": Ctrl+V never pasted";
        ASSERT_TRUE(
            WaitInEventLoop([&] { return host.Body().contains(QStringLiteral("before %1.").arg(number)); }))
            << hostile.name << ": " << host.Body().toStdString();
        const QString body = host.Body();
        EXPECT_THAT(ActiveContentOracle::Findings(body), testing::IsEmpty())
            << hostile.name << ": " << body.toStdString();
        EXPECT_FALSE(body.contains(Listener)) << hostile.name << ": " << body.toStdString();
    }
    // Editing goes on in the same page.
    EXPECT_EQ(host.Document()->GetUndoTitles().count(QStringLiteral("Edit Paste")), number);
}
} // namespace
