/*
 * Tests the window layer: message maps chained from a derived class to its base, synchronous sends
 * against queued posts, timers, mouse capture, closing, command routing up the parent chain, child
 * lookup and geometry, mouse routing between child and parent, and painting around a child. Each
 * test builds its own windows on the stack and drives them with SendMessage, PostMessage or QTest
 * input. It then checks what the recording handlers collected. Posted messages and timers arrive
 * only once the Qt event loop turns, so the tests pump it with processEvents or a wait helper
 * before checking.
 */
#include "platform/ui/Wnd.h"

#include "platform/ui/PaintDC.h"

#include "QueuedEvents.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/WindowWait.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr UINT UM_FIRST = WM_USER + 10;
constexpr UINT UM_SECOND = WM_USER + 11;

// One recorded message; the defaulted == compares all three fields, so whole vectors of them can
// be compared with EXPECT_EQ.
struct Received
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// Records each mapped message in received, in the order the handlers ran.
class CBaseWindow : public CWnd
{
public:
    std::vector<Received> received;
    // While false, OnClose returns 0 without calling Default, so a close request leaves the window
    // open.
    bool closeByDefault = false;

protected:
    const MessageMap* GetMessageMap() const override
    {
        // Built once per class on the first call; the handler's LRESULT becomes the result
        // SendMessage returns.
        static const MessageMapEntry entries[] = {
            OnMessage(UM_FIRST, &CBaseWindow::OnFirst),
            OnMessage(UM_SECOND, &CBaseWindow::OnSecond),
            OnMessage(WM_TIMER, &CBaseWindow::OnTimer),
            OnMessage(WM_CAPTURECHANGED, &CBaseWindow::OnCaptureChanged),
            OnMessage(WM_CLOSE, &CBaseWindow::OnClose),
        };
        // The base map is CWnd's, so a message not in entries is looked up there and gets the
        // default handling.
        static const MessageMap map{CWnd::GetMessageMap(), entries};
        return &map;
    }
    // Returns 0 so that handlers can pass it straight back as their result.
    LRESULT Record(UINT message, WPARAM wParam, LPARAM lParam)
    {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    // Returns 1 rather than 0 so a test can tell from SendMessage's result which handler ran: 1
    // here, 2 in CDerivedWindow, 0 by default.
    LRESULT OnFirst(WPARAM w, LPARAM l)
    {
        Record(UM_FIRST, w, l);
        return 1;
    }
    LRESULT OnSecond(WPARAM w, LPARAM l) { return Record(UM_SECOND, w, l); }
    LRESULT OnTimer(WPARAM w, LPARAM l) { return Record(WM_TIMER, w, l); }
    LRESULT OnCaptureChanged(WPARAM w, LPARAM l) { return Record(WM_CAPTURECHANGED, w, l); }
    LRESULT OnClose(WPARAM w, LPARAM l)
    {
        Record(WM_CLOSE, w, l);
        // Only the default handling closes the window; returning 0 on its own swallows the
        // request.
        return closeByDefault ? Default() : 0;
    }
};

// Overrides one handler of its base; the rest of the base's map still applies.
class CDerivedWindow : public CBaseWindow
{
protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnMessage(UM_FIRST, &CDerivedWindow::OnFirstAgain),
        };
        // Lookup tries these entries first, so UM_FIRST lands here, while UM_SECOND and the rest
        // are still found in CBaseWindow's map.
        static const MessageMap map{CBaseWindow::GetMessageMap(), entries};
        return &map;
    }
    LRESULT OnFirstAgain(WPARAM w, LPARAM l)
    {
        // The added 1000 marks the derived handler in the record: a send with wParam 1 is recorded
        // as 1001.
        Record(UM_FIRST, w + 1000, l);
        return 2;
    }
};

// Fills its client area with red.
class CRedWindow : public CWnd
{
protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnMessage(WM_PAINT, &CRedWindow::OnPaint),
        };
        static const MessageMap map{CWnd::GetMessageMap(), entries};
        return &map;
    }
    LRESULT OnPaint(WPARAM, LPARAM)
    {
        // The client rectangle starts at 0,0, so the fill covers the whole client area.
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(client, 0x0000FF);
        return 0;
    }
};

// A visible top-level 100 by 60 window with no parent and id 0; Create's result is returned so
// that tests can assert on it.
template <class T> bool CreateWindow(T& wnd)
{
    return wnd.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 100, 60), nullptr, 0);
}
} // namespace

TEST(Wnd, SendIsSynchronousPostArrivesLaterInOrder)
{
    CBaseWindow wnd;
    ASSERT_TRUE(CreateWindow(wnd));
    EXPECT_TRUE(wnd.PostMessage(UM_SECOND, 1, 2));
    EXPECT_TRUE(wnd.PostMessage(UM_FIRST, 3, 4));
    // The send runs its handler before returning, ahead of the two messages posted earlier, and
    // returns OnFirst's 1.
    EXPECT_EQ(wnd.SendMessage(UM_FIRST, 5, 6), 1);
    EXPECT_EQ(wnd.received, (std::vector<Received>{{UM_FIRST, 5, 6}}));
    // One pass of the loop delivers both posted messages, in the order they were posted.
    QCoreApplication::processEvents();
    EXPECT_EQ(wnd.received, (std::vector<Received>{{UM_FIRST, 5, 6}, {UM_SECOND, 1, 2}, {UM_FIRST, 3, 4}}));
    EXPECT_EQ(wnd.SendMessage(WM_USER + 99), 0) << "a message without handler gets the default";
}

TEST(Wnd, DerivedMapOverridesItsBaseAndKeepsTheRest)
{
    CDerivedWindow wnd;
    ASSERT_TRUE(CreateWindow(wnd));
    // lParam defaults to 0; the derived handler records 1001 and returns 2.
    EXPECT_EQ(wnd.SendMessage(UM_FIRST, 1), 2);
    wnd.SendMessage(UM_SECOND, 7);
    EXPECT_EQ(wnd.received, (std::vector<Received>{{UM_FIRST, 1001, 0}, {UM_SECOND, 7, 0}}));
}

TEST(Wnd, PostToADestroyedWindowIsDropped)
{
    CBaseWindow wnd;
    ASSERT_TRUE(CreateWindow(wnd));
    wnd.PostMessage(UM_SECOND);
    // Destroying the window drops the message still queued for it, and any later post returns
    // false.
    wnd.DestroyWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(wnd.received.empty());
    EXPECT_FALSE(wnd.PostMessage(UM_SECOND));
}

TEST(Wnd, TimerRestartedUnderTheSameIdRunsOnceAndStopsWhenKilled)
{
    CBaseWindow wnd;
    ASSERT_TRUE(CreateWindow(wnd));
    EXPECT_EQ(wnd.SetTimer(7, 10000), 7u);
    // Reusing id 7 replaces the 10-second timer with a 20 ms one, and SetTimer hands back the same
    // id.
    EXPECT_EQ(wnd.SetTimer(7, 20), 7u);
    ASSERT_TRUE(Eventually([&] { return !wnd.received.empty(); }, "the timer message"));
    EXPECT_EQ(wnd.received.front(), (Received{WM_TIMER, 7, 0}));
    EXPECT_TRUE(wnd.KillTimer(7));
    const std::size_t count = wnd.received.size();
    // Waits about one period; an unchanged count shows the killed timer sends no more ticks.
    AwaitTimerPeriod(20);
    EXPECT_EQ(wnd.received.size(), count);
    EXPECT_FALSE(wnd.KillTimer(7));
}

TEST(Wnd, CaptureMovesWithNoticeToTheLoser)
{
    CBaseWindow first;
    CBaseWindow second;
    ASSERT_TRUE(CreateWindow(first));
    ASSERT_TRUE(CreateWindow(second));
    // SetCapture returns the previous holder. On a move the loser gets WM_CAPTURECHANGED with the
    // new holder's address in lParam, and on release it gets 0.
    EXPECT_EQ(first.SetCapture(), nullptr);
    EXPECT_EQ(second.SetCapture(), &first);
    EXPECT_EQ(CWnd::GetCapture(), &second);
    EXPECT_EQ(first.received, (std::vector<Received>{{WM_CAPTURECHANGED, 0, LPARAM(&second)}}));
    CWnd::ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(second.received, (std::vector<Received>{{WM_CAPTURECHANGED, 0, 0}}));
    second.SetCapture();
    // Destroying the holder clears the capture.
    second.DestroyWindow();
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "a destroyed window holds no capture";
}

TEST(Wnd, CloseOnlyClosesThroughTheDefaultHandling)
{
    CBaseWindow wnd;
    ASSERT_TRUE(CreateWindow(wnd));
    ASSERT_TRUE(WaitForExposed(wnd.GetSafeHwnd()));
    // close() sends WM_CLOSE; the handler swallows it, so close() reports false and the window
    // stays visible.
    EXPECT_FALSE(wnd.GetSafeHwnd()->close());
    EXPECT_TRUE(wnd.IsWindowVisible());
    wnd.closeByDefault = true;
    EXPECT_TRUE(wnd.GetSafeHwnd()->close());
    EXPECT_FALSE(wnd.IsWindowVisible());
    // Both close attempts were recorded, the refused one and the one that closed.
    EXPECT_EQ(wnd.received.size(), 2u);
    EXPECT_TRUE(WaitFor([&] { return !wnd.IsWindow(); }))
        << "a window closed from outside is destroyed, not only hidden";
}

namespace
{
// Command ids travel in the low word of wParam.
constexpr UINT HandledCommand = 100;
constexpr UINT EchoedCommand = 101;
constexpr UINT UnknownCommand = 102;

// Handles two commands; the second it sends back down to the child that handed it on.
class CCommandParent : public CWnd
{
public:
    std::vector<UINT> commands;
    // Where OnHandled sends EchoedCommand back down; the window it is sent to passes it up again,
    // yet the test expects it recorded once.
    CWnd* echoTo = nullptr;

protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnCommand(HandledCommand, &CCommandParent::OnHandled),
            OnCommand(EchoedCommand, &CCommandParent::OnHandled),
        };
        static const MessageMap map{CWnd::GetMessageMap(), entries};
        return &map;
    }
    LRESULT OnHandled(WPARAM wParam, LPARAM)
    {
        commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == EchoedCommand && echoTo)
            echoTo->SendMessage(WM_COMMAND, wParam, 0);
        return 0;
    }
};
} // namespace

// A command a child window does not handle climbs to the window that does, through any number of
// windows between; it never leaves a top-level window, and a handler that hands it back down does
// not start a loop.
TEST(Wnd, UnhandledCommandGoesOnToTheParentUpToTheTopLevelWindow)
{
    CCommandParent owner;
    ASSERT_TRUE(CreateWindow(owner));
    CCommandParent top;
    // A popup owned by owner is a top-level window, so the commands of its children stop here.
    ASSERT_TRUE(top.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 50, 50), &owner, 0));
    CWnd bar;
    ASSERT_TRUE(bar.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &top, 1));
    CWnd button;
    ASSERT_TRUE(button.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &bar, 2));

    button.SendMessage(WM_COMMAND, HandledCommand);
    EXPECT_EQ(top.commands, (std::vector<UINT>{HandledCommand}));
    top.echoTo = &bar;
    bar.SendMessage(WM_COMMAND, EchoedCommand);
    EXPECT_EQ(top.commands, (std::vector<UINT>{HandledCommand, EchoedCommand}));
    // top has no entry for this id, and it goes no further, so the list stays at two.
    button.SendMessage(WM_COMMAND, UnknownCommand);
    EXPECT_EQ(top.commands.size(), 2u);

    CWnd plainTop;
    ASSERT_TRUE(plainTop.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 50, 50), &owner, 0));
    CWnd plainChild;
    ASSERT_TRUE(
        plainChild.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 9, 9), &plainTop, 3));
    // plainTop handles nothing, and its owner records nothing either.
    plainChild.SendMessage(WM_COMMAND, HandledCommand);
    EXPECT_TRUE(owner.commands.empty()) << "a top-level window hands nothing to its owner";
}

TEST(Wnd, ChildWindowsAreFoundByIdAndPlacedInClientCoordinates)
{
    CBaseWindow parent;
    ASSERT_TRUE(CreateWindow(parent));
    CBaseWindow child;
    // The rectangle is in the parent's client coordinates: 10,5–40,25 gives a 30 by 20 client area
    // at 0,0.
    ASSERT_TRUE(child.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(10, 5, 40, 25), &parent, 33));
    EXPECT_EQ(parent.GetDlgItem(33), &child);
    EXPECT_EQ(parent.GetDlgItem(34), nullptr);
    EXPECT_EQ(child.GetParent(), &parent);
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 30, 20));
    CRect window;
    child.GetWindowRect(&window);
    // Mapping the screen rectangle back into the parent's client coordinates gives the rectangle
    // passed to Create.
    parent.ScreenToClient(&window);
    EXPECT_EQ(window, CRect(10, 5, 40, 25));
    CBaseWindow orphan;
    // WS_CHILD without a parent makes Create fail.
    EXPECT_FALSE(orphan.Create(QString(), QString(), WS_CHILD, CRect(0, 0, 1, 1), nullptr, 1))
        << "a child needs a parent";
}

TEST(Wnd, ChildWithoutVisibleStyleStaysHiddenWhenItsParentShows)
{
    CBaseWindow parent;
    // Style 0 leaves the parent hidden until ShowWindow; each child then follows its own
    // WS_VISIBLE.
    ASSERT_TRUE(parent.Create(QString(), QString(), 0, CRect(0, 0, 100, 60), nullptr, 0));
    CBaseWindow hidden;
    CBaseWindow shown;
    ASSERT_TRUE(hidden.Create(QString(), QString(), WS_CHILD, CRect(0, 0, 10, 10), &parent, 1));
    ASSERT_TRUE(shown.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 2));
    parent.ShowWindow(SW_SHOW);
    EXPECT_FALSE(hidden.IsWindowVisible());
    EXPECT_TRUE(shown.IsWindowVisible());
}

namespace
{
// Records the mouse messages it gets; with passOn it hands each one to the default handling.
class CMouseWindow : public CWnd
{
public:
    std::vector<UINT> received;
    bool passOn = false;

protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {
            OnMessage(WM_LBUTTONDOWN, &CMouseWindow::OnLButtonDown),
            OnMessage(WM_LBUTTONUP, &CMouseWindow::OnLButtonUp),
            OnMessage(WM_RBUTTONDOWN, &CMouseWindow::OnRButtonDown),
            OnMessage(WM_RBUTTONUP, &CMouseWindow::OnRButtonUp),
            OnMessage(WM_MOUSEMOVE, &CMouseWindow::OnMouseMove),
        };
        static const MessageMap map{CWnd::GetMessageMap(), entries};
        return &map;
    }
    LRESULT Record(UINT message)
    {
        received.push_back(message);
        return passOn ? Default() : 0;
    }
    LRESULT OnLButtonDown(WPARAM, LPARAM) { return Record(WM_LBUTTONDOWN); }
    LRESULT OnLButtonUp(WPARAM, LPARAM) { return Record(WM_LBUTTONUP); }
    LRESULT OnRButtonDown(WPARAM, LPARAM) { return Record(WM_RBUTTONDOWN); }
    LRESULT OnRButtonUp(WPARAM, LPARAM) { return Record(WM_RBUTTONUP); }
    LRESULT OnMouseMove(WPARAM, LPARAM) { return Record(WM_MOUSEMOVE); }
};

// One mouse case: act sends input to the child at a point, and the two lists are the messages the
// child and the parent must record.
struct ChildMouseCase
{
    const char* what;
    void (*act)(QWidget* child, QPoint point);
    bool childEnabled;
    std::vector<UINT> child;
    std::vector<UINT> parent;
};
} // namespace

TEST(Wnd, MouseInputOfAChildNeverReachesItsParentUnlessTheChildIsDisabled)
{
    static const ChildMouseCase cases[] = {
        {"left click",
         [](QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); },
         true,
         {WM_LBUTTONDOWN, WM_LBUTTONUP},
         {}},
        {"right click",
         [](QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::RightButton, {}, p); },
         true,
         {WM_RBUTTONDOWN, WM_RBUTTONUP},
         {}},
        {"double click",
         [](QWidget* w, QPoint p) { QTest::mouseDClick(w, Qt::LeftButton, {}, p); },
         true,
         {WM_LBUTTONDOWN},
         {}},
        {"move",
         [](QWidget* w, QPoint p) { QTest::mouseMove(w, p + QPoint(3, 2)); },
         true,
         {WM_MOUSEMOVE},
         {}},
        // A disabled child takes no mouse input: the press is the parent's, as it is on the desktop.
        {"left click on a disabled child",
         [](QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); },
         false,
         {},
         {WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const ChildMouseCase& c : cases)
    {
        CMouseWindow parent;
        ASSERT_TRUE(parent.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 120, 80), nullptr, 0));
        CMouseWindow child;
        ASSERT_TRUE(
            child.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(20, 10, 80, 50), &parent, 1));
        // The child hands every message to Default, and the parent must still receive nothing
        // while the child is enabled.
        child.passOn = true;
        child.EnableWindow(c.childEnabled);
        ASSERT_TRUE(WaitForExposed(parent.GetSafeHwnd()));
        const QPoint point(10, 10);
        // Puts the pointer over the child first; the lists are cleared after it so that only the
        // case's own input counts, and the move case really moves from 10,10 to 13,12.
        QTest::mouseMove(child.GetSafeHwnd(), point);
        child.received.clear();
        parent.received.clear();
        c.act(child.GetSafeHwnd(), point);
        EXPECT_EQ(child.received, c.child) << c.what;
        EXPECT_EQ(parent.received, c.parent) << c.what;
    }
}

// An opaque child in the middle leaves the window's paint a region of several pieces around it.
TEST(Wnd, PaintAroundAnOpaqueChildReachesEveryPieceOfTheWindow)
{
    CRedWindow window;
    ASSERT_TRUE(CreateWindow(window));
    // A plain widget, not a CWnd, painted blue by its own auto fill; it covers x 30–69 and y
    // 20–39.
    auto* child = new QWidget(window.GetSafeHwnd());
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, Qt::blue);
    child->setPalette(palette);
    child->setGeometry(30, 20, 40, 20);
    child->show();

    const QImage picture = window.GetSafeHwnd()->grab().toImage();
    // One point in each piece around the child: the corners, above, left, right and below.
    const QPoint around[] = {{2, 2}, {50, 10}, {97, 57}, {15, 30}, {85, 30}, {50, 50}};
    for (const QPoint& point : around)
        EXPECT_EQ(picture.pixelColor(point), QColor(Qt::red)) << point.x() << "," << point.y();
    EXPECT_EQ(picture.pixelColor(50, 30), QColor(Qt::blue)) << "the child's own paint";
}
