/*
 * Drives a real browser control inside a CBrowserHost window and checks which messages it sends
 * its parent and how the parent's replies steer it. The areas covered are cancelling navigation,
 * context menus, new windows, pointer and selection reports, resizing of objects, Delete, and
 * direct HTML loading. Each test serves its pages from LocalPages, sets replies by message before
 * acting, and then waits in the event loop until the recorded message counts grow, because input
 * and page loads arrive asynchronously. Where a test expects something not to be reported, it
 * checks only after a later event that is reported, so anything the earlier action would have sent
 * has had time to arrive.
 */
#include "BrowserHost.h"
#include "PageClicks.h"

#include "platform/core/Shell.h"
#include "support/CaseWait.h"

#include <QApplication>
#include <QMenu>

namespace
{
// %1 is the target of the link that opens a new window. The first paragraph sits at the top with
// zero margins and a 30px font, which gives a stable point to click at its centre.
const QString LinkPage = QStringLiteral(
    "<html><body style='margin:0'><p id='text' style='font-size:30px;margin:0'>Plain words here</p>"
    "<p><a id='inside' href='b.htm'>to B</a></p>"
    "<p><a id='blank' target='_blank' href='%1' style='font-size:30px'>new window</a></p></body></html>");

// Replaces the desktop opener while it lives and records what it was given.
class DesktopRecorder
{
public:
    // Addresses handed to the shell opener while this recorder lives, in the order given.
    QStringList opened;
    DesktopRecorder()
    {
        // The handler returns true, so each address counts as opened without anything leaving the
        // test.
        SetShellOpenHandler(
            [this](const QString& address)
            {
                opened.append(address);
                return true;
            });
    }
    // Resets the handler to empty, so no handler is left capturing this object after it is gone.
    ~DesktopRecorder() { SetShellOpenHandler({}); }
};

} // namespace

// Only a reply of 1 cancels. A reply of 2 lets the framed page load, just as 0 does, and frame
// navigations send no messages at all.
TEST(BrowserMessages, OnlyAReplyOfOneCancelsATopLevelNavigationAndFramesAreNotReported)
{
    LocalPages pages;
    const QString a = pages.Put("a.htm", "<html><body><p>Page A</p></body></html>");
    const QString b = pages.Put("b.htm", "<html><body><p>Page B</p></body></html>");
    const QString framed =
        pages.Put("framed.htm", "<html><body><p>Framed</p><iframe src='b.htm'></iframe></body></html>");
    CBrowserHost host;
    // Reply 1 for page B, 2 for the framed page and 0 for anything else, such as page A.
    host.replies[UM_BROWSER_BEFORE_NAVIGATE] = [&](const CBrowserHost::Message& m) {
        return m.text == b ? LRESULT(1) : m.text == framed ? LRESULT(2) : LRESULT(0);
    };

    // Page A gets reply 0 and loads, so exactly one navigate-complete is recorded for it.
    ASSERT_TRUE(host.NavigateAndWait(a));
    EXPECT_EQ(host.Texts(UM_BROWSER_NAVIGATE_COMPLETE), QStringList{a});

    // A reply of 1 keeps page A.
    ASSERT_TRUE(host.browser.Navigate(b));
    // Only the second before-navigate question can be waited for. Whether B was cancelled cannot
    // be seen yet, which is why the witness below loads B first.
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_BEFORE_NAVIGATE, 2));
    // Page B loaded in a second browser meanwhile: had the first gone on, it would have too.
    CBrowserHost witness;
    ASSERT_TRUE(witness.NavigateAndWait(b));
    // Had B loaded in the host, its document-complete would have come by the time the witness's
    // did.
    EXPECT_FALSE(host.Texts(UM_BROWSER_DOCUMENT_COMPLETE).contains(b));
    EXPECT_TRUE(host.Body().contains("Page A"));

    // A reply of 2 lets the page load; its frame loads page B unreported.
    host.messages.clear();
    // Clearing the messages first lets the checks below list only what the framed page sent.
    ASSERT_TRUE(host.NavigateAndWait(framed));
    // Once the frame has loaded page B, its messages would have come.
    const QString frameLoaded =
        QStringLiteral("(function () { const d = document.querySelector('iframe').contentDocument;"
                       " return !!d && d.readyState === 'complete' &&"
                       " d.body.innerText.includes('Page B'); })()");
    // This is the free polling WaitFor with a predicate, not the host's message count; it runs the
    // script until the frame has finished loading page B.
    ASSERT_TRUE(WaitFor([&] { return host.Run(frameLoaded).toBool(); }));
    EXPECT_EQ(host.Texts(UM_BROWSER_BEFORE_NAVIGATE), QStringList{framed});
    EXPECT_EQ(host.Texts(UM_BROWSER_NAVIGATE_COMPLETE), QStringList{framed});
    EXPECT_EQ(host.Texts(UM_BROWSER_DOCUMENT_COMPLETE), QStringList{framed});
    // Every recorded message carries the control's id, 4711, as its WPARAM.
    for (const auto& message : host.messages)
        EXPECT_EQ(message.id, CBrowserHost::BrowserId);
}

TEST(BrowserMessages, NavigatingLeavesEditMode)
{
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(pages.Put("a.htm", "<html><body><p>A</p></body></html>")));
    // Bold is not enabled until something is selected, even in edit mode.
    EXPECT_EQ(host.browser.QueryStatus(IDM_BOLD) & OLECMDF_ENABLED, 0u) << "nothing selected yet";
    // Navigate returns false for an address it cannot use; edit mode must be off even then.
    EXPECT_TRUE(host.browser.Navigate("not a url") == false);
    EXPECT_FALSE(host.browser.GetEditFlag()) << "left before the navigation, also when it fails";
}

TEST(BrowserMessages, ContextMenuReplyDecidesAndTheEventNamesTheElement)
{
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.NavigateAndWait(pages.Put("menu.htm", LinkPage.arg("http://example.org/"))));
    // The page widget is the engine's focus proxy and is null until the engine has created it.
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    const QPoint word = host.CenterOf("text");

    // The parent reads the page while it decides, as the editor does.
    QString tagInHandler;
    // WindowProc stores the event before it calls the reply, so the handler reads the element of
    // this very click.
    host.replies[UM_BROWSER_CONTEXT_MENU] = [&](const CBrowserHost::Message&)
    {
        tagInHandler = host.lastEvent && host.lastEvent->GetSrcElement()
                           ? host.lastEvent->GetSrcElement()->GetTagName()
                           : QString();
        return LRESULT(0);
    };
    // A right click on the paragraph's centre asks the parent whether to show a menu.
    QTest::mouseClick(host.PageWidget(), Qt::RightButton, Qt::NoModifier, word);
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_CONTEXT_MENU));
    EXPECT_EQ(tagInHandler, "p");
    ASSERT_NE(host.lastEvent, nullptr);
    // The reported client coordinates equal the widget point clicked, because the page is not
    // scrolled and has no body margin.
    EXPECT_EQ(QPoint(host.lastEvent->GetClientX(), host.lastEvent->GetClientY()), word);
    ASSERT_TRUE(host.lastEvent->GetSrcElement().has_value());
    EXPECT_EQ(host.lastEvent->GetSrcElement()->GetId(), "text");
    // The menu would come up in the same step as the question, right after the reply.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a reply of 0 suppresses the menu";

    // A reply of 1 lets the menu come up; it is closed before the next click.
    host.replies[UM_BROWSER_CONTEXT_MENU] = [](const CBrowserHost::Message&) { return LRESULT(1); };
    QTest::mouseClick(host.PageWidget(), Qt::RightButton, Qt::NoModifier, word);
    ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    QApplication::activePopupWidget()->close();
    EXPECT_FALSE(host.lastEvent->GetCtrlKey() || host.lastEvent->GetShiftKey());

    // The keys as the page saw them at the click, though none is held when it is reported.
    const size_t before = host.Sent(UM_BROWSER_CONTEXT_MENU).size();
    // Ctrl and Shift are held only during the click, so the event must keep the state from the
    // moment of the click.
    QTest::mouseClick(host.PageWidget(), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier, word);
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_CONTEXT_MENU, before + 1));
    EXPECT_TRUE(host.lastEvent->GetCtrlKey() && host.lastEvent->GetShiftKey());
    ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    QApplication::activePopupWidget()->close();
}

TEST(BrowserMessages, NewWindowsAreAskedForAndOnlyDesktopAddressesLeave)
{
    // reply is the parent's answer to the new-window question; leaves is whether the address must
    // reach the desktop opener.
    struct Case
    {
        QString address;
        LRESULT reply;
        bool leaves;
    };
    // Web and mail addresses reach the desktop only with reply 0; ftp never does. The file case is
    // handled apart below.
    const Case cases[] = {
        {"http://example.org/page", 0, true}, {"http://example.org/page", 1, false},
        {"mailto:news@example.org", 0, true}, {"ftp://example.org/file", 0, false},
        {"file:///etc/passwd", 0, false},
    };
    LocalPages pages;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address.toStdString());
        // A fresh recorder and host for each case, so opened lists only this case's addresses and
        // no reply carries over.
        DesktopRecorder desktop;
        CBrowserHost host;
        // The lambda holds c by reference, which stays valid for the whole iteration it is used
        // in.
        host.replies[UM_BROWSER_NEW_WINDOW] = [&](const CBrowserHost::Message&) { return c.reply; };
        ASSERT_TRUE(host.NavigateAndWait(pages.Put("links.htm", LinkPage.arg(c.address))));
        ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
        QTest::mouseClick(host.PageWidget(), Qt::LeftButton, Qt::NoModifier, host.CenterOf("blank"));
        // A file link never raises the question, so there is no message to wait for. A later link
        // that is asked for serves as the point after which the first click can no longer be
        // reported.
        if (c.address.startsWith("file:"))
        {
            // The engine itself never lets a web page open a file. The same link, pointed at a web
            // page and clicked again, is asked for after anything the first click would have asked.
            const QString later = QStringLiteral("http://example.org/later");
            host.Run(QStringLiteral("document.getElementById('blank').href = '%1'").arg(later));
            QTest::mouseClick(host.PageWidget(), Qt::LeftButton, Qt::NoModifier, host.CenterOf("blank"));
            ASSERT_TRUE(WaitFor([&] { return desktop.opened.contains(later); }));
            // Only the later address is in the list, so the file address was never opened.
            EXPECT_EQ(desktop.opened, QStringList{later});
            continue;
        }
        ASSERT_TRUE(host.WaitFor(UM_BROWSER_NEW_WINDOW, 1));
        // Compared as QUrl, that is, as parsed addresses rather than as raw text.
        EXPECT_EQ(QUrl(host.Texts(UM_BROWSER_NEW_WINDOW).value(0)), QUrl(c.address));
        // The desktop is given the address in the same step as the question is asked.
        EXPECT_EQ(desktop.opened.size(), c.leaves ? 1 : 0);
        EXPECT_TRUE(host.Body().contains("Plain words")) << "the page stays";
    }
}

TEST(BrowserMessages, PointerAndSelectionEventsReachTheParent)
{
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(pages.Put("words.htm", LinkPage.arg("http://example.org/"))));
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    const QPoint word = host.CenterOf("text");

    QString tagInHandler;
    host.replies[UM_BROWSER_DBLCLICK] = [&](const CBrowserHost::Message&)
    {
        tagInHandler = host.lastEvent->GetSrcElement()->GetTagName();
        return LRESULT(0);
    };
    // A single click on editable text reports mouse-down and then a selection change with the
    // caret in the paragraph.
    QTest::mouseClick(host.PageWidget(), Qt::LeftButton, Qt::NoModifier, word);
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_MOUSE_DOWN));
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_SELECTION_CHANGE));
    ASSERT_NE(host.lastEvent, nullptr);
    EXPECT_EQ(host.lastEvent->GetSrcElement()->GetId(), "text");
    // Both bits must be set: the command is supported and, with the caret in editable text, also
    // enabled.
    EXPECT_EQ(host.browser.QueryStatus(IDM_BOLD) & (OLECMDF_SUPPORTED | OLECMDF_ENABLED),
              OLECMDF_SUPPORTED | OLECMDF_ENABLED)
        << "the caret is in editable text";

    // DoubleClick is the helper from PageClicks; the handler set above records the tag while the
    // message is being handled.
    DoubleClick(host.PageWidget(), word);
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_DBLCLICK));
    EXPECT_EQ(tagInHandler, "p") << "read while the parent handles the message";
    EXPECT_EQ(QPoint(host.lastEvent->GetClientX(), host.lastEvent->GetClientY()), word);
    EXPECT_FALSE(host.lastEvent->GetCtrlKey());

    // Ctrl as the page saw it during the double click, though no key is held when it is reported.
    const size_t before = host.Sent(UM_BROWSER_DBLCLICK).size();
    // Ctrl is held only during the double click itself.
    DoubleClick(host.PageWidget(), word, Qt::ControlModifier);
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_DBLCLICK, before + 1));
    EXPECT_TRUE(host.lastEvent->GetCtrlKey());
}

// A control that shows a page of the program's own with scripts (the gallery, the help).
TEST(BrowserMessages, ThePagesScriptsCannotReachTheLibraryOrSpeakForIt)
{
    LocalPages pages;
    CBrowserHost host;
    // Lets the page's own scripts run. The probe writes the types of three globals into #out and
    // then dispatches a synthetic selectionchange and dblclick.
    host.browser.SetPageScripts(true);
    ASSERT_TRUE(host.EditPage(pages.Put("probe.htm",
                                        "<html><body><p id='out'>x</p><script>"
                                        "document.getElementById('out').textContent = [typeof kvEditing, "
                                        "typeof qt, typeof QWebChannel].join();"
                                        "document.dispatchEvent(new Event('selectionchange'));"
                                        "document.dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));"
                                        "</script></body></html>")));
    // All three globals are undefined in the page's world, so its scripts cannot reach the
    // library's objects.
    EXPECT_TRUE(host.Body().contains(">undefined,undefined,undefined<")) << host.Body().toStdString();
    // A real double click is reported after anything the forged one would have made.
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    QList<QPoint> reported;
    // Records the client point of each double click reported to the parent.
    host.replies[UM_BROWSER_DBLCLICK] = [&](const CBrowserHost::Message&)
    {
        reported.append(QPoint(host.lastEvent->GetClientX(), host.lastEvent->GetClientY()));
        return LRESULT(0);
    };
    const QPoint word = host.CenterOf("out");
    DoubleClick(host.PageWidget(), word);
    // Waits for the real double click; any report of the forged one would have come before it.
    ASSERT_TRUE(WaitFor([&] { return reported.contains(word); }));
    // The list holds only the real point, so the dispatched dblclick was never reported.
    EXPECT_EQ(reported, QList<QPoint>{word}) << "a forged event is not reported";
}

TEST(BrowserMessages, AResizedObjectWithAnIdIsReported)
{
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(
        pages.Put("boxes.htm",
                  "<html><body style='margin:20px'>"
                  "<table id='grid' border='1' style='width:200px;height:80px'><tr><td>cell</td></tr></table>"
                  "<p style='height:60px'>gap</p>"
                  "<table border='1' style='width:200px;height:80px'><tr><td>plain</td></tr></table>"
                  "</body></html>")));
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    QWidget* page = host.PageWidget();
    // The table without an id first: the report of the one with an id comes after anything its
    // resize would have reported.
    for (const int index : {1, 0})
    {
        // The table's rectangle in viewport coordinates, as [left, top, right, bottom]; toInt
        // below truncates the fractions.
        const QVariantList corner =
            host.Run(QStringLiteral("(function () { const r = document.getElementsByTagName("
                                    "'table')[%1].getBoundingClientRect(); return [r.left, "
                                    "r.top, r.right, r.bottom]; })()")
                         .arg(index))
                .toList();
        const QPoint topLeft(corner[0].toInt(), corner[1].toInt());
        const QPoint bottomRight(corner[2].toInt(), corner[3].toInt());
        // A click on the table's frame selects it as an object.
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, topLeft + QPoint(1, 1));
        // The same table from the document side, which the object selection below is compared
        // against.
        const CHtmlElement table = host.Document()->GetElementsByTagName("table").at(index);
        // Polls until the click has made this table the selected object, before dragging its
        // handle.
        ASSERT_TRUE(WaitFor(
            [&]
            {
                const auto selected = host.Document()->GetSelectedObject();
                return selected && selected->IsSameElement(table);
            }));
        // Drag the bottom-right handle 30 pixels right and 20 down.
        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, bottomRight);
        // The move stops halfway so the drag passes through a point between start and end.
        QTest::mouseMove(page, bottomRight + QPoint(15, 10));
        QTest::mouseMove(page, bottomRight + QPoint(30, 20));
        QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, bottomRight + QPoint(30, 20));
        // Checked only for the table with an id. It is dragged last, so the id-less table's drag
        // has already had its chance to be reported.
        if (index == 0)
        {
            ASSERT_TRUE(WaitFor([&] { return !host.snaps.empty(); }));
            EXPECT_EQ(host.snaps[0].elementId, "grid");
            // Positioning is reported as 1 for this table.
            EXPECT_EQ(host.snaps[0].positioning, 1);
            // Width and height each grow by exactly the drag, 30 and 20 pixels.
            EXPECT_EQ(host.snaps[0].right - host.snaps[0].left, bottomRight.x() - topLeft.x() + 30);
            EXPECT_EQ(host.snaps[0].bottom - host.snaps[0].top, bottomRight.y() - topLeft.y() + 20);
            // The resize is on the undo stack under the title Resize.
            EXPECT_EQ(host.Document()->GetUndoTitles().value(0), "Resize");
        }
    }
    // Only the one report from the table with the id was received.
    EXPECT_EQ(host.snaps.size(), 1u) << "a table without an id is resized unreported";
}

TEST(BrowserMessages, DeleteRemovesTheSelectedObjectOrOneCharacter)
{
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(host.EditPage(pages.Put(
        "image.htm", "<html><body><p id='text'>before<img id='pic' src='x.png' width='60' height='40' "
                     "style='border:1px solid red'>after</p></body></html>")));
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    QWidget* page = host.PageWidget();
    // A click on the image selects it as an object, which the selection type control shows.
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, host.CenterOf("pic"));
    ASSERT_TRUE(WaitFor([&] { return host.Document()->GetSelectionType() == "control"; }));
    QTest::keyClick(page, Qt::Key_Delete);
    ASSERT_TRUE(WaitFor([&] { return !host.Body().contains("pic"); }));
    // The image is gone and the text around it is joined, with nothing else left in the body.
    EXPECT_EQ(host.Body(), "<p id=\"text\">beforeafter</p>");
    // The deletion is a single undo step titled Delete.
    EXPECT_EQ(host.Document()->GetUndoTitles(), QStringList{"Delete"});

    // In text the engine's own Delete takes the one character after the caret.
    host.SelectText("after", "a");
    // The selection runs from the start of "after" through the first text "a" that is found, so
    // collapsing it puts the caret just before the a of after. This holds whether the words are
    // one text node or two. Delete then leaves "beforefter".
    host.Run("document.getSelection().collapseToStart()");
    QTest::keyClick(page, Qt::Key_Delete);
    ASSERT_TRUE(WaitFor([&] { return host.Body().contains("beforefter"); })) << host.Body().toStdString();
}

TEST(BrowserMessages, LoadHtmlReplacesTheContentAtOnceWithoutRunningItsScripts)
{
    LocalPages pages;
    CBrowserHost host;
    // LoadHtml returns false while the control has no document yet.
    EXPECT_FALSE(host.browser.LoadHtml("<p>x</p>")) << "no document yet";
    ASSERT_TRUE(host.NavigateAndWait("about:blank"));
    // The characters include ones beyond the Basic Multilingual Plane, which a QString holds as a
    // surrogate pair. Had the script run, it would have replaced the whole body with "ran".
    ASSERT_TRUE(host.browser.LoadHtml(QStringLiteral(
        "<html><head></head><body contenteditable=\"true\"><p>Gr\u00FC\u00DFe \u20AC \U0001F600</p>"
        "<script>document.body.textContent = 'ran';</script></body></html>")));
    // The body starts with the paragraph as given, so the text came through intact and the script
    // did not run.
    EXPECT_TRUE(host.Body().startsWith(QStringLiteral("<p>Gr\u00FC\u00DFe \u20AC \U0001F600</p>")))
        << host.Body().toStdString();
}

TEST(BrowserMessages, ABoxIsSelectedAsAnObjectOnlyOnItsFrame)
{
    LocalPages pages;
    CBrowserHost host;
    ASSERT_TRUE(
        host.EditPage(pages.Put("box.htm", "<html><body style='margin:10px'><div id='box' class='sys_div' "
                                           "style='padding:20px;border:2px dashed gray;width:300px'>"
                                           "<p id='inner' style='margin:0;font-size:30px'>text</p></div>"
                                           "</body></html>")));
    ASSERT_TRUE(WaitFor([&] { return host.PageWidget() != nullptr; }));
    QWidget* page = host.PageWidget();
    const QPoint text = host.CenterOf("inner");
    // A click on the paragraph's text places the caret, so the selection is of type text.
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, text);
    ASSERT_TRUE(host.WaitFor(UM_BROWSER_SELECTION_CHANGE));
    EXPECT_EQ(host.Document()->GetSelectionType(), "text") << "a click on its text places the caret";

    // y = 18 is the body margin of 10 plus 8. That lies in the box's 20px top padding, below its
    // 2px border and above the paragraph, so the click lands on the box's frame.
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(text.x(), 10 + 8));
    ASSERT_TRUE(WaitFor([&] { return host.Document()->GetSelectionType() == "control"; }));
    // The selected object is the box itself, not the paragraph inside it.
    EXPECT_EQ(host.Document()->GetSelectedObject()->GetId(), "box");
}
