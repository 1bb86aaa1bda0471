// A new user's way from an empty program to a sent newsletter, by mouse and keys alone, under a
// window manager: every step is a click on a button, a menu, a tab or the page a person sees.
#include "ButtonRowShown.h"
#include "CreateDialogSupport.h"
#include "dialogs/ColorTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "mail/SendTestSupport.h"
#include "res/dialogs/NewsletterCreate.h"
#include "res/dialogs/PageSenderGeneral.h"
#include "res/dialogs/PageSenderSendOptions.h"
#include "res/dialogs/SendOptionsMoreSettings.h"
#include "res/dialogs/UserAdd.h"
#include "servicesui/ServicesUiSupport.h"
#include "support/CaseWait.h"
#include "support/ToolbarMouse.h"
#include "support/WindowManager.h"

#include "controls/CommandIds.h"
#include "dialogs/DlgFastColorPicker.h"
#include "editor/LayoutCommandIds.h"
#include "editor/WndLayout.h"
#include "mailui/DlgSend.h"
#include "mailui/DlgSendStatus.h"
#include "peers/AiosmtpdServer.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/WindowFit.h"
#include "recipients/DlgUserAdd.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>

using namespace ShellTest;
using DialogTest::ModalScript;

namespace
{
const QString Sentence = QStringLiteral("Ferries leave at dawn");
const QString BoldWord = QStringLiteral("dawn");
const QString ColouredWord = QStringLiteral("Ferries");
// The web colour of the picker's cell that the test clicks.
constexpr int PickedCell = 36 * 2 + 6 * 3 + 1;
const QString PickedColour = QStringLiteral("#669933");
constexpr COLORREF PickedSwatch = 0x339966;

// Where the page shows a text: the rectangle of its first occurrence, in the page's widget.
QRect TextRect(CIEBrowser& browser, const QString& text)
{
    const QString script =
        QStringLiteral(
            "(function () { const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
            " for (let n = w.nextNode(); n; n = w.nextNode()) { const i = n.data.indexOf('%1');"
            " if (i < 0) continue; const r = document.createRange(); r.setStart(n, i);"
            " r.setEnd(n, i + %2); const rects = r.getClientRects(); const b = rects[rects.length - 1];"
            " return [b.left, b.top, b.width, b.height]; } return null; })()")
            .arg(text)
            .arg(text.size());
    const QVariantList box = RunInPage(browser, script, QWebEngineScript::ApplicationWorld).toList();
    if (box.size() != 4)
        return {};
    return QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble()).toRect();
}

bool PageHasFocus(CIEBrowser& browser)
{
    return RunInPage(browser, QStringLiteral("document.hasFocus() && document.body.isContentEditable"),
                     QWebEngineScript::ApplicationWorld)
        .toBool();
}

QString SelectedText(CIEBrowser& browser)
{
    return RunInPage(browser, QStringLiteral("document.getSelection().toString()"),
                     QWebEngineScript::ApplicationWorld)
        .toString();
}

QWidget* PageWidget(CIEBrowser& browser)
{
    QWidget* view = browser.GetSafeHwnd();
    return view->focusProxy() ? view->focusProxy() : view;
}

// A double click as the window system delivers it: press, release, press, release, which the
// page counts into a double click itself.
void SystemDoubleClick(QWidget* widget, const QPoint& point)
{
    QWindow* window = widget->window()->windowHandle();
    QTest::mouseDClick(window, Qt::LeftButton, {}, window->mapFromGlobal(widget->mapToGlobal(point)));
}

template <class Window> bool Is(QWidget* widget)
{
    return dynamic_cast<Window*>(CWnd::FromHandle(widget)) != nullptr;
}

// Clicks the toolbar button while the script answers the windows it opens; true when every step
// of the script ran.
bool ClickWithScript(UINT command, ModalScript& script)
{
    script.Start();
    if (!ToolbarMouse::ClickCommand(command))
        return false;
    return WaitFor([&] { return script.Finished(); });
}

class MainRoad : public InstalledLibraryProgram
{
protected:
    void SetUp() override
    {
        InstalledLibraryProgram::SetUp();
        ASSERT_TRUE(m_relay.IsRunning());
        CKVSmtpServer::SetTakePauseForTesting(1);
    }
    void TearDown() override
    {
        InstalledLibraryProgram::TearDown();
        CKVSmtpServer::SetTakePauseForTesting(500);
    }

    CWndLayout& Layout() { return m_window->GetNewsletterView().GetLayout(); }
    CIEBrowser& Browser() { return Layout().GetBrowser(); }

    void CreateFromTheGallery()
    {
        bool created = false;
        const auto driver = WhenModal<CDlgNewsletterCreate>(
            [&](CDlgNewsletterCreate& dialog)
            {
                Shown(dialog.GetSafeHwnd());
                ASSERT_TRUE(ClickElement(dialog.GetGalleryBrowser(), "fileid0_imgdiv"));
                ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItem(IDOK)->IsWindowEnabled(); }));
                auto* name = dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd();
                DialogTest::TypeOver(name, QStringLiteral("Harbour News"));
                ShellTest::ClickButton(dialog, IDOK);
                created = true;
            });
        ASSERT_TRUE(ChooseMenuItem(*m_window, {"&File", "&Create Newsletter..."}));
        ASSERT_TRUE(created);
        ASSERT_TRUE(ShownPageText(*m_window).contains("A busy season at the quay"));
    }

    // Clicks just behind the text, where a person puts the caret to write on.
    void ClickBehind(const QString& text)
    {
        const QRect box = TextRect(Browser(), text);
        ASSERT_FALSE(box.isEmpty()) << text.toStdString();
        QTest::mouseClick(PageWidget(Browser()), Qt::LeftButton, {},
                          QPoint(box.right() + 2, box.center().y()));
    }

    void WaitForBody(const QString& part)
    {
        EXPECT_TRUE(WaitInEventLoop([&] { return PageBody(Browser()).contains(part); }))
            << part.toStdString() << "\n"
            << PageBody(Browser()).toStdString();
    }

    // The keys go to the page once the engine knows it has the focus; after a dialog the window
    // manager gives the main window the focus back.
    void WaitForTypingInThePage()
    {
        ASSERT_TRUE(WaitInEventLoop(
            [&] { return QApplication::focusWidget() == PageWidget(Browser()) && PageHasFocus(Browser()); }));
    }

    void SetUpEmailSettings()
    {
        ModalScript script;
        script.ThenTitled(QStringLiteral("Email Settings"),
                          [this](QWidget* window)
                          {
                              Shown(window);
                              auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(window));
                              ServicesUi::Type(*sheet->GetActivePage(), IDC_FROM_ADDRESS,
                                               QStringLiteral("news@harbour.test"));
                              auto* tabs = window->findChild<QTabBar*>();
                              QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                              ASSERT_EQ(sheet->GetActiveIndex(), 1) << "the Delivery page shows";
                              CWnd& delivery = *sheet->GetActivePage();
                              ServicesUi::ClickBox(delivery, IDC_RELAY);
                              ServicesUi::Type(delivery, IDC_RELAY_SERVER, QStringLiteral("127.0.0.1"));
                              ServicesUi::Click(delivery, IDC_MORE_SETTINGS);
                          });
        script.ThenTitled(QStringLiteral("Email Settings - Delivery - More Settings"),
                          [this](QWidget* window)
                          {
                              Shown(window);
                              ServicesUi::Type(*CWnd::FromHandle(window), IDC_SMTP_PORT,
                                               QString::number(m_relay.Port()));
                              DialogTest::ClickButton(window, QStringLiteral("OK"));
                          });
        script.ThenAgain(DialogTest::Titled(QStringLiteral("Email Settings")),
                         [](QWidget* window) { DialogTest::ClickButton(window, QStringLiteral("OK")); });
        ASSERT_TRUE(ClickWithScript(ID_EMAIL_SETTINGS, script));
    }

    // One recipient, typed into the Add dialog of the recipients page.
    void AddRecipient()
    {
        ModalScript add;
        add.Then([](QWidget* w) { return Is<CDlgUserAdd>(w); },
                 [this](QWidget* w)
                 {
                     Shown(w);
                     ServicesUi::Type(*CWnd::FromHandle(w), IDC_EMAIL, QStringLiteral("ann@reader.test"));
                     ServicesUi::Type(*CWnd::FromHandle(w), IDC_FIRST, QStringLiteral("Ann"));
                     DialogTest::ClickButton(w, QStringLiteral("OK"));
                 });
        ASSERT_TRUE(ClickWithScript(ID_RECIPIENTS_ADD, add));
    }

    void Send()
    {
        ModalScript send;
        send.Then([](QWidget* w) { return Is<CDlgSend>(w); },
                  [this](QWidget* w)
                  {
                      Shown(w);
                      DialogTest::ClickButton(w, QStringLiteral("Send"));
                  })
            .Then([](QWidget* w) { return Is<CDlgSendStatus>(w); },
                  [this](QWidget* w)
                  {
                      auto* status = dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(w));
                      EXPECT_TRUE(
                          WaitFor([&] { return status->GetCurrentLine() == QLatin1String("Finished..."); }));
                      Shown(w);
                      DialogTest::ClickButton(w, QStringLiteral("Close"));
                  });
        if (ToolbarMouse::FindButton(ID_SEND))
        {
            ASSERT_TRUE(ClickWithScript(ID_SEND, send));
            return;
        }
        // A narrow window keeps Send behind the toolbar's More button; the menu has it too.
        send.Start();
        ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Tools", "&Send..."}));
        ASSERT_TRUE(WaitFor([&] { return send.Finished(); }));
    }

    // Where the case lists the windows of the road: each window, once the window manager has
    // framed it, lies within the free area of the screen with its frame, which is listed in
    // device pixels beside a picture of the screen.
    // The screen's width in device pixels, which tells the screens of one scale apart.
    static int ScreenWidth()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return qRound(screen->size().width() * screen->devicePixelRatio());
    }

    void Shown(QWidget* window)
    {
        if (!m_listingWindows)
            return;
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        QRect frame;
        EXPECT_TRUE(Eventually(
            [&]
            {
                frame = window->geometry().marginsAdded(CWindowFit::FrameOf(window));
                return frame != window->geometry() && area.contains(frame);
            },
            window->windowTitle().toStdString() + " framed within the screen"))
            << "frame " << frame.x() << ", " << frame.y() << ", " << frame.width() << " x " << frame.height();
        ExpectButtonsShownWhole(window, area, window->windowTitle().toStdString());
        const qreal ratio = screen->devicePixelRatio();
        const QRect device(frame.topLeft() * ratio, frame.size() * ratio);
        const QString picture = QStringLiteral("road-fit-%1-at-%2-%3.png")
                                    .arg(ScreenWidth())
                                    .arg(qRound(ratio * 100))
                                    .arg(m_windowListing.size() - 1, 2, 10, QLatin1Char('0'));
        m_windowListing << QStringLiteral("| %1 | %2, %3 | %4 x %5 | %6 |")
                               .arg(window->windowTitle())
                               .arg(device.x())
                               .arg(device.y())
                               .arg(device.width())
                               .arg(device.height())
                               .arg(picture);
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        EXPECT_TRUE(screen->grabWindow(0).save(QStringLiteral(KV_ARTIFACT_DIR "/") + picture));
    }

    AiosmtpdServer m_relay;
    CMainWnd* m_window = nullptr;
    bool m_listingWindows = false;
    QStringList m_windowListing{QStringLiteral("| window | frame position | frame size | picture |"),
                                QStringLiteral("|---|---|---|---|")};
};
} // namespace

// Create from the gallery, write and format in the layout editor, add a recipient, point the
// e-mail settings at a local server and send: the server holds the one merged message with all
// that was written.
TEST_F(MainRoad, FromTheGalleryToTheSentMessageByMouseAndKeys)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    m_window = &StartProgram();
    m_window->MoveWindow(0, 0, 1200, 900);
    CreateFromTheGallery();

    // Edit Layout, then a sentence typed at the end of the introduction.
    ASSERT_TRUE(ToolbarMouse::ClickCommand(ID_LAYOUT_EDIT));
    ASSERT_TRUE(WaitFor([&] { return Layout().IsEditing(); }));
    ClickBehind(QStringLiteral("weeks ahead."));
    WaitForTypingInThePage();
    QWidget* page = PageWidget(Browser());
    QTest::keyClick(page, Qt::Key_End);
    QTest::keyClicks(page, u' ' + Sentence);
    WaitForBody(Sentence);

    // Its last word selected with the keys, then the B button.
    QTest::keyClick(page, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitInEventLoop([&] { return SelectedText(Browser()) == BoldWord; }));
    ASSERT_TRUE(ToolbarMouse::ClickCommand(ID_BOLD));
    WaitForBody(QStringLiteral("<b>%1</b>").arg(BoldWord));

    // Its first word selected with a double click, then a colour from the text colour's picker.
    const QRect word = TextRect(Browser(), ColouredWord);
    ASSERT_FALSE(word.isEmpty());
    SystemDoubleClick(page, word.center());
    ASSERT_TRUE(WaitInEventLoop([&] { return SelectedText(Browser()).trimmed() == ColouredWord; }))
        << SelectedText(Browser()).toStdString();
    ModalScript picker;
    picker.Then([](QWidget* w) { return Is<CDlgFastColorPicker>(w); }, [](QWidget* w)
                { QTest::mouseClick(w, Qt::LeftButton, {}, ColorTest::CellCentre(PickedCell)); });
    ASSERT_TRUE(ClickWithScript(ID_SELECT_TEXT_COLOR, picker));
    WaitForBody(PickedColour);
    EXPECT_EQ(Layout().GetToolbar().GetTextColorButton()->m_swatchColor, PickedSwatch)
        << "the swatch shows the colour picked";

    // A table behind the sentence, its OK clicked, and a text typed into two of its cells.
    ClickBehind(BoldWord);
    WaitForTypingInThePage();
    QTest::keyClick(page, Qt::Key_End);
    ModalScript table;
    table.ThenTitled(QStringLiteral("Insert Table"),
                     [](QWidget* w) { DialogTest::ClickButton(w, QStringLiteral("OK")); });
    ASSERT_TRUE(ClickWithScript(ID_INSERT_TABLE, table));
    WaitForBody(QStringLiteral("<table"));
    WaitForTypingInThePage();
    QTest::keyClicks(page, QStringLiteral("Ferry"));
    QTest::keyClick(page, Qt::Key_Tab);
    QTest::keyClicks(page, QStringLiteral("Quay"));
    WaitForBody(QStringLiteral(">Quay<"));

    ASSERT_TRUE(ToolbarMouse::ClickCommand(ID_LAYOUT_SAVE));
    ASSERT_TRUE(WaitFor([&] { return !Layout().IsEditing(); }));

    // One recipient, typed into the Add dialog of the recipients page.
    ClickTab(m_window->GetNewsletterView().GetTabStrip(), ID_VIEW_SUBSCRIBERS);
    ASSERT_TRUE(WaitFor([&] { return m_window->GetNewsletterView().GetVisiblePage() == 2; }));
    AddRecipient();

    ClickTab(m_window->GetNewsletterView().GetTabStrip(), ID_VIEW_EMAIL);
    ASSERT_TRUE(WaitFor([&] { return m_window->GetNewsletterView().GetVisiblePage() == 1; }));
    SetUpEmailSettings();

    Send();
    SavePicture(*m_window, "MainRoad.png");

    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    const SendTest::ReceivedCopy copy = SendTest::ReadCopy(messages.front());
    EXPECT_TRUE(copy.to.contains(QLatin1String("ann@reader.test"))) << copy.to.toStdString();
    for (const QString& part :
         {QStringLiteral("Dear Ann,"), QStringLiteral(" leave at <b>%1</b>").arg(BoldWord),
          QStringLiteral(">Ferry</td>"), QStringLiteral(">Quay</td>")})
        EXPECT_TRUE(copy.html.contains(part)) << part.toStdString() << "\n" << copy.html.toStdString();
    const QRegularExpression coloured(
        QStringLiteral("<font [^>]*%1[^>]*>%2</font>").arg(PickedColour, ColouredWord),
        QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(copy.html.contains(coloured)) << copy.html.toStdString();
}

// Each window of the road opens within the screen it opens on, its frame included, also where the
// screen is small for it: the windows and their frames, in device pixels, are listed in
// test-artifacts/road-fit-<screen width>-at-<percent>.txt, with a picture of the screen for each.
TEST_F(MainRoad, EveryWindowOfTheRoadOpensWithinTheScreenWithItsFrame)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    m_listingWindows = true;
    m_window = &StartProgram();
    Shown(m_window->GetSafeHwnd());
    CreateFromTheGallery();

    ASSERT_TRUE(ToolbarMouse::ClickCommand(ID_LAYOUT_EDIT));
    ASSERT_TRUE(WaitFor([&] { return Layout().IsEditing(); }));
    // On a small screen the word may lie below the part of the page that shows: it is scrolled
    // into the middle of the view, as a person scrolls to it.
    RunInPage(
        Browser(),
        QStringLiteral("(function(){var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);"
                       "while(w.nextNode()) if(w.currentNode.data.indexOf('busy')>=0){"
                       "w.currentNode.parentElement.scrollIntoView({block:'center'}); return;}})()"),
        QWebEngineScript::ApplicationWorld);
    const QRect word = TextRect(Browser(), QStringLiteral("busy"));
    ASSERT_FALSE(word.isEmpty());
    SystemDoubleClick(PageWidget(Browser()), word.center());
    ASSERT_TRUE(WaitInEventLoop([&] { return !SelectedText(Browser()).trimmed().isEmpty(); }));
    ModalScript link;
    link.ThenTitled(QStringLiteral("Link Properties"),
                    [this](QWidget* w)
                    {
                        Shown(w);
                        DialogTest::ClickButton(w, QStringLiteral("Cancel"));
                    });
    ASSERT_TRUE(ClickWithScript(ID_INSERT_LINK, link));
    ASSERT_TRUE(ToolbarMouse::ClickCommand(ID_LAYOUT_SAVE));
    ASSERT_TRUE(WaitFor([&] { return !Layout().IsEditing(); }));

    ClickTab(m_window->GetNewsletterView().GetTabStrip(), ID_VIEW_SUBSCRIBERS);
    ASSERT_TRUE(WaitFor([&] { return m_window->GetNewsletterView().GetVisiblePage() == 2; }));
    AddRecipient();
    ClickTab(m_window->GetNewsletterView().GetTabStrip(), ID_VIEW_EMAIL);
    ASSERT_TRUE(WaitFor([&] { return m_window->GetNewsletterView().GetVisiblePage() == 1; }));
    SetUpEmailSettings();
    Send();

    const int percent = qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100);
    QFile listing(QStringLiteral(KV_ARTIFACT_DIR "/road-fit-%1-at-%2.txt").arg(ScreenWidth()).arg(percent));
    ASSERT_TRUE(listing.open(QIODevice::WriteOnly));
    listing.write(m_windowListing.join(u'\n').toUtf8() + '\n');
    EXPECT_EQ(m_relay.Messages().size(), 1) << "the road ends in a sent message";
}
