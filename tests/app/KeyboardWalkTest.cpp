// Dialogs and the program walked with the X keyboard alone, under a window manager: Tab reaches
// every control that takes the focus, Ctrl+Tab and Ctrl+Page Down change the page of a property
// sheet, Escape cancels, and F6, the arrows and Space reach and press the toolbars' buttons. A
// picture of each stop is kept for a person to look at.
#include "ShellTestSupport.h"
#include "app/DlgMessageBox.h"
#include "controls/KVTreeTabCtrl.h"
#include "dialogs/DialogTestSupport.h"
#include "editor/LayoutCommandIds.h"
#include "editor/WndLayout.h"
#include "platform/ui/IEBrowser.h"
#include "platform/ui/PropertySheet.h"
#include "res/dialogs/PageSenderSendOptions.h"
#include "support/CaseWait.h"
#include "support/PageScript.h"
#include "support/PopupMenus.h"
#include "support/WindowManager.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusFrame>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QWebEngineView>

using namespace ShellTest;

namespace
{
// The controls of the window that Tab should reach: shown, enabled and taking the focus by Tab.
QSet<QWidget*> TabStops(QWidget* window)
{
    QSet<QWidget*> stops;
    for (QWidget* widget : window->findChildren<QWidget*>())
    {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy() && widget->window() == window)
            stops.insert(widget);
    }
    return stops;
}

QString Name(QWidget* widget)
{
    CWnd* wnd = CWnd::FromHandle(widget);
    return QStringLiteral("%1 %2").arg(widget->metaObject()->className()).arg(wnd ? wnd->GetDlgCtrlID() : -1);
}

// The look of the control as a person sees it now: its place in the window with the ring around
// it, where a focus frame drawn beside the control shows.
QImage Look(QWidget* widget)
{
    constexpr int Ring = 2;
    QWidget* window = widget->window();
    const QRect place(widget->mapTo(window, QPoint()), widget->size());
    return window->grab(place.adjusted(-Ring, -Ring, Ring, Ring)).toImage();
}

bool IsOneColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}

struct Walk
{
    QSet<QWidget*> reached;
    // Stops that look the same with the focus and without it.
    QStringList unseen;
    // Radio buttons that Tab landed on while another of their group was the chosen one.
    QStringList unchosen;
};

// Tab into a group of radio buttons lands on the chosen one, as a person expects: the group is one
// stop, and the choice is where it is.
bool IsAnUnchosenRadio(QWidget* widget)
{
    auto* radio = qobject_cast<QRadioButton*>(widget);
    QAbstractButton* chosen = radio && radio->group() ? radio->group()->checkedButton() : nullptr;
    return chosen && chosen != radio;
}

// Presses Tab until the focus comes back to where it started; the widgets it stopped on, and
// those whose focus cannot be seen: each looks different while it has the focus than after the
// next Tab. A picture of each stop goes to the artefacts.
Walk WalkWithTab(QWidget* window, const QString& pictures)
{
    Walk walk;
    QWidget* first = QApplication::focusWidget();
    QPointer<QWidget> previous = first;
    QImage previousLook = first ? Look(first) : QImage();
    for (int step = 0; step < 80; ++step)
    {
        if (!WindowManager::Key(QStringLiteral("Tab")))
            break;
        if (!WaitFor([&] { return QApplication::focusWidget() != previous; }))
            break;
        QWidget* now = QApplication::focusWidget();
        if (previous && Look(previous) == previousLook)
            walk.unseen << Name(previous);
        // The picture paints the window as it is now, focus frame included.
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        window->grab().save(
            QStringLiteral(KV_ARTIFACT_DIR "/%1-%2.png").arg(pictures).arg(step, 2, 10, QChar('0')));
        if (now == first || walk.reached.contains(now))
            break;
        walk.reached.insert(now);
        if (IsAnUnchosenRadio(now))
            walk.unchosen << Name(now);
        previous = now;
        previousLook = Look(now);
    }
    walk.reached.insert(first);
    return walk;
}

void ExpectEveryStopReachedAndSeen(QWidget* window, const Walk& walk)
{
    for (QWidget* stop : TabStops(window))
        EXPECT_TRUE(walk.reached.contains(stop)) << Name(stop).toStdString() << " never got the focus by Tab";
    EXPECT_EQ(walk.unseen, QStringList()) << "the stops whose focus cannot be seen";
    EXPECT_EQ(walk.unchosen, QStringList())
        << "radio buttons Tab landed on beside the chosen one of their group";
}

// The Alt letter of the control's text and what it reaches: a label moves the focus to the control
// after it, a check box or radio button takes the focus and is clicked. Push buttons are left out:
// they would open other windows.
QWidget* AltLetterTarget(QWidget* control, QString* letter)
{
    QString text;
    QWidget* target = nullptr;
    if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
    {
        text = label->text();
        target = label->buddy();
    }
    else if (auto* button = qobject_cast<QAbstractButton*>(control);
             button && !qobject_cast<QPushButton*>(control))
    {
        text = button->text();
        target = button;
    }
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    if (mnemonic.isEmpty() || !control->isVisible() || !target || !target->isEnabled())
        return nullptr;
    *letter = mnemonic.toString().section(u'+', -1).toLower();
    return target;
}

// Each Alt letter shown in the window typed on the X keyboard reaches its control; returns how
// many there were.
int PressAltLetters(QWidget* window)
{
    int letters = 0;
    for (QWidget* control : window->findChildren<QWidget*>())
    {
        QString letter;
        QWidget* target = AltLetterTarget(control, &letter);
        if (!target)
            continue;
        ++letters;
        auto* button = qobject_cast<QAbstractButton*>(target);
        const bool checked = button && button->isChecked();
        EXPECT_TRUE(WindowManager::Key(QStringLiteral("alt+") + letter));
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == target; }))
            << "alt+" << letter.toStdString() << " for " << Name(target).toStdString();
        if (button && button->isCheckable() && !(qobject_cast<QRadioButton*>(button) && checked))
            EXPECT_TRUE(WaitFor([&] { return button->isChecked() != checked; }))
                << "alt+" << letter.toStdString() << " clicks " << button->text().toStdString();
    }
    return letters;
}

// The ring of a focus frame shows on the control or on a window around it (the engine's drawing
// surface lies inside its view); the tab strip draws it around its current tab. Qt's own fields,
// boxes and push buttons draw their focus in the desktop's style, which the dialog walks look at.
bool FocusMarkShows(QWidget* control)
{
    if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPushButton*>(control) ||
        qobject_cast<QComboBox*>(control) || qobject_cast<QComboBox*>(control->parentWidget()))
        return true;
    if (auto* strip = dynamic_cast<CKVTabButtonList*>(CWnd::FromHandle(control));
        strip && strip->m_currentTab)
    {
        const CRect& tab = strip->m_currentTab->rect;
        return control->grab().toImage().pixel(tab.left, tab.top + tab.Height() / 2) ==
               control->palette().color(QPalette::Highlight).rgb();
    }
    for (QWidget* widget = control; widget && !widget->isWindow(); widget = widget->parentWidget())
    {
        for (QFocusFrame* frame : widget->findChildren<QFocusFrame*>(Qt::FindDirectChildrenOnly))
        {
            if (frame->isVisible())
                return true;
        }
    }
    return false;
}

bool Holds(const CWnd& pane, const QWidget* focus)
{
    return focus && (pane.GetSafeHwnd() == focus || pane.GetSafeHwnd()->isAncestorOf(focus));
}

CKVImageButton* ToolbarButtonOf(const CToolbarBase& toolbar, UINT command)
{
    for (const CToolbarItem& item : toolbar.GetItems())
    {
        auto* button = dynamic_cast<CKVImageButton*>(item.window.get());
        if (button && button->GetDlgCtrlID() == command && button->GetSafeHwnd()->isVisible())
            return button;
    }
    return nullptr;
}

// A newsletter written for the walks: one recipient and a sender, so that Send shows its dialog
// rather than a question; with a relay's name, it is sent through that relay.
bool SaveWalkNewsletter(const QString& path, const QString& relay = {})
{
    ndb::CNdbNewsletter letter(QStringLiteral("Walk"));
    letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    letter.Layout().SetField(ndb::LayoutHtml,
                             ndb::CNdbFieldValue(QStringLiteral("<h1>Walk</h1><p>Text</p>")));
    auto reader = std::make_unique<ndb::CNdbUser>();
    reader->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("ann@example.org")));
    reader->SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    letter.Users().AddUser(std::move(reader));
    letter.Sender().SetField(ndb::SenderFromAddress, ndb::CNdbFieldValue(QStringLiteral("news@example.org")));
    if (!relay.isEmpty())
    {
        letter.Sender().SetField(ndb::SenderDelivery, ndb::CNdbFieldValue(ndb::NdbValueSenderKind, 1));
        letter.Sender().SetField(ndb::SenderRelayServer, ndb::CNdbFieldValue(relay));
    }
    return letter.Save(path, QStringLiteral("Kelvora"), 2007, 1);
}

// The program started under a window manager with the walks' newsletter.
class KeyboardProgram : public ShellProgramOnX
{
protected:
    void SetUp() override
    {
        ShellProgramOnX::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SaveWalkNewsletter(Document("Walk.kvnl")));
        m_window = &StartProgram();
        m_window->MoveWindow(0, 0, 1100, 800);
    }

    CMainWnd* m_window = nullptr;
};

// The whole program by the keys alone: nothing is open at the start.
class KeyboardOnly : public KeyboardProgram
{
protected:
    void SetUp() override
    {
        KeyboardProgram::SetUp();
        ASSERT_TRUE(WindowManager::Activate(QString::number(m_window->GetSafeHwnd()->winId())));
    }

    // The key on the X keyboard, then the wait until the focus has left where it was.
    void KeyMovingFocus(const QString& key)
    {
        QWidget* before = QApplication::focusWidget();
        ASSERT_TRUE(WindowManager::Key(key));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != before; }))
            << key.toStdString() << " left the focus where it was";
        ExpectFocusShown(key);
    }

    // A picture of the window with the focus, whose mark must show.
    void ExpectFocusShown(const QString& step)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << step.toStdString();
        EXPECT_TRUE(WaitFor([&] { return FocusMarkShows(focus); }))
            << "no focus mark on " << focus->metaObject()->className() << " after " << step.toStdString();
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        focus->window()->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/keyboard-only-%1-%2.png")
                                         .arg(++m_pictures, 2, 10, QChar(u'0'))
                                         .arg(QString(step).replace(u'+', u'-')));
    }

    // F6 (Shift+F6 backwards) until the focus is in the pane.
    void PaneKeysTo(const CWnd& pane, bool forward)
    {
        for (int step = 0; step < 12 && !Holds(pane, QApplication::focusWidget()); ++step)
            KeyMovingFocus(forward ? QStringLiteral("F6") : QStringLiteral("shift+F6"));
        ASSERT_TRUE(Holds(pane, QApplication::focusWidget())) << "F6 never reached the pane";
    }

    // The arrow along the toolbar until the focus is on the command's button, then Space.
    void PressByKeys(const CToolbarBase& toolbar, UINT command, const QString& arrow)
    {
        CKVImageButton* button = ToolbarButtonOf(toolbar, command);
        ASSERT_NE(button, nullptr) << command;
        for (int step = 0; step < 40 && !button->GetSafeHwnd()->hasFocus(); ++step)
            KeyMovingFocus(arrow);
        ASSERT_TRUE(button->GetSafeHwnd()->hasFocus()) << "the arrows never reached " << command;
        ASSERT_TRUE(WaitFor([&] { return button->IsWindowEnabled(); }));
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("space")));
    }

    QString Selection()
    {
        return RunInPage(m_window->GetNewsletterView().GetLayout().GetBrowser(),
                         "window.getSelection().toString()")
            .toString();
    }

    int m_pictures = 0;
};

class KeyboardWalk : public KeyboardProgram
{
protected:
    void SetUp() override
    {
        KeyboardProgram::SetUp();
        ASSERT_TRUE(m_window->OpenNewsletter(Document("Walk.kvnl")));
    }

    // Opens the dialog from its menu item and runs the steps in its loop; the dialog is cancelled
    // afterwards if the steps left it open.
    void WithDialog(const QStringList& menu, const std::function<void(QWidget*)>& steps)
    {
        bool ran = false;
        DialogTest::ModalScript script;
        script.Then([](QWidget*) { return true; },
                    [&](QWidget* dialog)
                    {
                        ran = true;
                        QPointer<QWidget> shown = dialog;
                        EXPECT_TRUE(WindowManager::Activate(QString::number(dialog->winId())));
                        steps(dialog);
                        if (shown && shown->isVisible())
                            QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
                    });
        script.Start();
        ASSERT_TRUE(ChooseMenuItem(*m_window, menu));
        ASSERT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(ran);
    }

    // The open newsletter as it would be saved now, written to a copy of its own.
    QByteArray SavedCopy(const QString& name)
    {
        const QString path = Document(name);
        if (!m_app->GetContext()->GetCurrentNewsletter()->Save(path, QStringLiteral("Kelvora"), 2007, 1))
            return {};
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool EscapeCloses(QWidget* dialog)
    {
        QPointer<QWidget> shown = dialog;
        return WindowManager::Key(QStringLiteral("Escape")) &&
               WaitFor([&] { return !shown || !shown->isVisible(); });
    }
};
} // namespace

// The e-mail settings: every page's controls by Tab and its Alt letters, the pages by Ctrl+Tab,
// Ctrl+Page Down and back with Ctrl+Shift+Tab and Ctrl+Page Up, and Escape cancels: what the Alt
// letters changed is dropped and the saved newsletter stays as it was. The newsletter goes through
// a relay, the second of the ways of delivery: reached from the first page, Tab lands on it.
TEST_F(KeyboardWalk, EmailSettingsSheet)
{
    ASSERT_TRUE(SaveWalkNewsletter(Document("Relayed.kvnl"), QStringLiteral("relay.example.org")));
    ASSERT_TRUE(m_window->OpenNewsletter(Document("Relayed.kvnl")));
    const QByteArray before = SavedCopy(QStringLiteral("before.kvnl"));
    ASSERT_FALSE(before.isEmpty());
    WithDialog({"&Edit", "&Newsletter", "&Email", "E&mail Settings..."},
               [&](QWidget* dialog)
               {
                   auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(dialog));
                   ASSERT_NE(sheet, nullptr);
                   ASSERT_GE(sheet->GetPageCount(), 2);
                   const int pages = sheet->GetPageCount();
                   int letters = 0;
                   for (int page = 0; page < pages; ++page)
                   {
                       ASSERT_EQ(sheet->GetActiveIndex(), page);
                       ExpectEveryStopReachedAndSeen(
                           dialog, WalkWithTab(dialog, QStringLiteral("email-settings-page%1").arg(page)));
                       letters += PressAltLetters(dialog);
                       ASSERT_TRUE(WindowManager::Key(page % 2 ? QStringLiteral("ctrl+Next")
                                                               : QStringLiteral("ctrl+Tab")));
                       ASSERT_TRUE(WaitFor([&] { return sheet->GetActiveIndex() == (page + 1) % pages; }))
                           << "the next page after " << page;
                   }
                   ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+shift+Tab")));
                   EXPECT_TRUE(WaitFor([&] { return sheet->GetActiveIndex() == pages - 1; }));
                   ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+Prior")));
                   EXPECT_TRUE(WaitFor([&] { return sheet->GetActiveIndex() == pages - 2; }));
                   EXPECT_GT(letters, 0) << "the pages have Alt letters";
                   EXPECT_TRUE(EscapeCloses(dialog));
               });
    EXPECT_FALSE(m_app->GetContext()->GetCurrentNewsletter()->IsModified());
    EXPECT_TRUE(SavedCopy(QStringLiteral("after.kvnl")) == before) << "the newsletter as it would be saved";
}

// Arrow keys move the focus between radio buttons, and leave it where it is in a text field;
// either way the radio button that gets the focus next shows it. A choice's click never takes
// back a focus the person has moved on.
TEST_F(KeyboardWalk, ArrowKeysKeepTheFocusMarks)
{
    WithDialog(
        {"&Edit", "&Newsletter", "&Email", "E&mail Settings..."},
        [&](QWidget* dialog)
        {
            auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(dialog));
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+Tab")));
            ASSERT_TRUE(WaitFor([&] { return sheet->GetActiveIndex() == 1; }));
            CPropertyPage* delivery = sheet->GetActivePage();
            QWidget* direct = delivery->GetDlgItem(IDC_DIRECT)->GetSafeHwnd();
            QWidget* relay = delivery->GetDlgItem(IDC_RELAY)->GetSafeHwnd();
            QWidget* server = delivery->GetDlgItem(IDC_RELAY_SERVER)->GetSafeHwnd();
            // A failure names the control that has the focus.
            const auto reaches = [](QWidget* control) -> testing::AssertionResult
            {
                if (WaitFor([&] { return control->hasFocus(); }))
                    return testing::AssertionSuccess();
                const QWidget* focused = QApplication::focusWidget();
                const CWnd* wnd = focused ? CWnd::FromHandle(focused) : nullptr;
                return testing::AssertionFailure()
                       << "the focus is on " << (focused ? focused->metaObject()->className() : "nothing")
                       << " " << (wnd ? wnd->GetDlgCtrlID() : 0);
            };
            // The look with the focus differs from the look after Tab took it away.
            const auto focusShows = [&](QWidget* control, const char* keys)
            {
                ASSERT_TRUE(reaches(control)) << keys;
                const QImage focused = Look(control);
                ASSERT_TRUE(WindowManager::Key(QStringLiteral("Tab")));
                ASSERT_TRUE(WaitFor([&] { return !control->hasFocus(); })) << keys;
                EXPECT_NE(Look(control), focused) << "the focus mark of the radio button after " << keys;
            };
            // A mnemonic's click comes a moment after its key: the relay is chosen once
            // it is checked and its server's field is ready.
            auto* relayButton = qobject_cast<QAbstractButton*>(relay);
            ASSERT_NE(relayButton, nullptr);
            const auto relayChosen = [&]
            { return WaitFor([&] { return relayButton->isChecked() && server->isEnabled(); }); };
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+m")));
            ASSERT_TRUE(reaches(relay));
            ASSERT_TRUE(relayChosen());
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Up")));
            focusShows(direct, "Up");

            // Alt+M, then Alt+O before Alt+M's click: the focus stays in the server's
            // field, where the person put it last.
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+m")));
            ASSERT_TRUE(relayChosen());
            QSignalSpy clicks(relayButton, &QAbstractButton::clicked);
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+m")));
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+o")));
            ASSERT_TRUE(reaches(server));
            ASSERT_TRUE(WaitFor([&] { return clicks.count() == 1; }));
            EXPECT_TRUE(server->hasFocus()) << "after the click of Alt+M";
            for (const char* key : {"Left", "Right", "Up", "Down"})
                ASSERT_TRUE(WindowManager::Key(QLatin1String(key)));
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Tab")));
            focusShows(relay, "arrows in the text field, then Shift+Tab");

            // The two ways are one stop, the chosen one: Shift+Tab from it leaves them, and Tab
            // comes back to it, not to the first of them.
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Tab")));
            ASSERT_TRUE(reaches(relay)) << "Shift+Tab back from the server's field";
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Tab")));
            ASSERT_TRUE(WaitFor([&] { return !relay->hasFocus(); })) << "Shift+Tab from the chosen way";
            EXPECT_FALSE(direct->hasFocus()) << "Shift+Tab from the chosen way went to the other way";
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Tab")));
            EXPECT_TRUE(reaches(relay)) << "Tab into the ways lands on the chosen one";
        });
}

// Insert Table: every control by Tab, every Alt letter, and Escape cancels without a table in the
// page.
TEST_F(KeyboardWalk, InsertTable)
{
    CWndLayout& layout = m_window->GetNewsletterView().GetLayout();
    PressKey(*m_window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(layout.IsEditing());
    const QString before = PageBody(layout.GetBrowser());
    WithDialog({"&Insert", "Table..."},
               [&](QWidget* dialog)
               {
                   ExpectEveryStopReachedAndSeen(dialog, WalkWithTab(dialog, QStringLiteral("insert-table")));
                   EXPECT_GT(PressAltLetters(dialog), 0) << "the dialog has Alt letters";
                   EXPECT_TRUE(EscapeCloses(dialog));
               });
    EXPECT_EQ(PageBody(layout.GetBrowser()), before);
}

// Send: every control by Tab, the summary page included once it shows, each with its focus to be
// seen, and Escape cancels wherever the focus is, in the summary page too.
TEST_F(KeyboardWalk, SendDialog)
{
    WithDialog({"&Tools", "&Send..."},
               [&](QWidget* dialog)
               {
                   auto* summary = dialog->findChild<QWebEngineView*>();
                   auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(dialog));
                   ASSERT_NE(summary, nullptr) << "the Send dialog with its summary, not "
                                               << (box ? box->m_text.toStdString() : std::string());
                   // The pictures show the summary as a person reads it: its text in the page
                   // and drawn.
                   auto* browser = dynamic_cast<CIEBrowser*>(CWnd::FromHandle(summary));
                   ASSERT_NE(browser, nullptr);
                   ASSERT_TRUE(WaitFor(
                       [&] { return PageBody(*browser).contains(QLatin1String("news@example.org")); }))
                       << "the summary page loaded";
                   ASSERT_TRUE(WaitFor([&] { return !IsOneColour(summary->grab().toImage()); }))
                       << "the summary page drawn";
                   ExpectEveryStopReachedAndSeen(dialog, WalkWithTab(dialog, QStringLiteral("send")));
                   summary->setFocus();
                   ASSERT_TRUE(WaitFor([&] { return summary->hasFocus(); }));
                   EXPECT_TRUE(EscapeCloses(dialog));
               });
}

// The Send dialog's own Alt letter closes it as its Close button does.
TEST_F(KeyboardWalk, SendDialogClosesWithItsAltLetter)
{
    WithDialog({"&Tools", "&Send..."},
               [&](QWidget* dialog)
               {
                   ASSERT_NE(dialog->findChild<QWebEngineView*>(), nullptr)
                       << "the Send dialog with its summary";
                   QPointer<QWidget> shown = dialog;
                   ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+c")));
                   EXPECT_TRUE(WaitFor([&] { return !shown || !shown->isVisible(); }));
               });
}

// The program by the X keyboard alone, from opening a newsletter to the summary of the Send
// dialog: the File menu and its file dialog, F6 from pane to pane, the arrows along the toolbar and
// Space to press its buttons; no mouse event is made. A picture of each stop of the focus is kept,
// and each stop shows its focus mark.
TEST_F(KeyboardOnly, FromOpeningTheNewsletterToTheSendSummary)
{
    // File > Open... by its menu's keys, and the path typed into the file dialog.
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+f")));
    QMenu* file = nullptr;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return file && file->isVisible();
        }));
    QAction* open = nullptr;
    for (QAction* action : file->actions())
    {
        if (action->text() == QLatin1String("&Open..."))
            open = action;
    }
    ASSERT_NE(open, nullptr);
    for (int step = 0; step < 20 && file->activeAction() != open; ++step)
    {
        QAction* before = file->activeAction();
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("Down")));
        ASSERT_TRUE(WaitFor([&] { return file->activeAction() != before; }));
    }
    ASSERT_EQ(file->activeAction(), open);
    // The dialogs run loops of their own: what is typed into them runs from there.
    DialogTest::ModalScript fileDialog;
    fileDialog.Then([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                    [&](QWidget*)
                    {
                        ExpectFocusShown(QStringLiteral("file-dialog"));
                        EXPECT_TRUE(WindowManager::Type(Document("Walk.kvnl")));
                        EXPECT_TRUE(WindowManager::Key(QStringLiteral("Return")));
                    });
    fileDialog.Start();
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitFor(
        [&] { return fileDialog.Finished() && m_app->GetContext()->GetCurrentNewsletter() != nullptr; }));

    // Edit Layout from the toolbar.
    CWndLayout& layout = m_window->GetNewsletterView().GetLayout();
    CToolbarLayout& toolbar = layout.GetToolbar();
    CIEBrowser& page = layout.GetBrowser();
    PaneKeysTo(toolbar, true);
    PressByKeys(toolbar, ID_LAYOUT_EDIT, QStringLiteral("Right"));
    ASSERT_TRUE(WaitFor([&] { return layout.IsEditing(); }));

    // The last line selected in the page, and Bold pressed on the toolbar.
    PaneKeysTo(page, true);
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+End")));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Home")));
    ASSERT_TRUE(WaitFor([&] { return Selection() == QLatin1String("Text"); }));
    PaneKeysTo(toolbar, false);
    PressByKeys(toolbar, ID_BOLD, QStringLiteral("Left"));
    const QRegularExpression bold(QStringLiteral("<(b|strong)>Text</\\1>"));
    ASSERT_TRUE(WaitFor([&] { return PageBody(page).contains(bold); })) << PageBody(page).toStdString();

    // A table after the text: the caret to the end of the line, then Insert Table and its OK.
    PaneKeysTo(page, true);
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("End")));
    ASSERT_TRUE(WaitFor([&] { return Selection().isEmpty(); }));
    PaneKeysTo(toolbar, false);
    DialogTest::ModalScript tableDialog;
    tableDialog.Then([](QWidget*) { return true; },
                     [&](QWidget*)
                     {
                         ExpectFocusShown(QStringLiteral("insert-table"));
                         EXPECT_TRUE(WindowManager::Key(QStringLiteral("Return")));
                     });
    tableDialog.Start();
    PressByKeys(toolbar, ID_INSERT_TABLE, QStringLiteral("Right"));
    ASSERT_TRUE(WaitFor([&] { return tableDialog.Finished() && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(WaitFor([&] { return PageBody(page).contains(QLatin1String("<table")); }));

    // Save on the toolbar, then the file with Ctrl+S.
    ASSERT_TRUE(WaitFor([&] { return Holds(toolbar, QApplication::focusWidget()); }))
        << "the focus back on the toolbar after the dialog";
    PressByKeys(toolbar, ID_LAYOUT_SAVE, QStringLiteral("Left"));
    ASSERT_TRUE(WaitFor([&] { return !layout.IsEditing(); }));
    EXPECT_TRUE(Holds(toolbar, QApplication::focusWidget()))
        << "Space on Save leaves the focus on the toolbar";
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+s")));
    ndb::CNdbNewsletter* newsletter = m_app->GetContext()->GetCurrentNewsletter();
    ASSERT_TRUE(WaitFor([&] { return !newsletter->IsModified(); }));
    const QString saved = newsletter->Layout().GetString(ndb::LayoutHtml);
    EXPECT_TRUE(saved.contains(bold) && saved.contains(QLatin1String("<table"))) << saved.toStdString();

    // Send from the toolbar, to the summary in its dialog.
    PaneKeysTo(toolbar, true);
    DialogTest::ModalScript sendDialog;
    sendDialog.Then([](QWidget* w) { return w->findChild<QWebEngineView*>() != nullptr; },
                    [&](QWidget* dialog)
                    {
                        auto* summary = dialog->findChild<QWebEngineView*>();
                        auto* browser = dynamic_cast<CIEBrowser*>(CWnd::FromHandle(summary));
                        ASSERT_NE(browser, nullptr);
                        ASSERT_TRUE(WaitFor(
                            [&] { return PageBody(*browser).contains(QLatin1String("news@example.org")); }))
                            << "the summary page loaded";
                        for (int step = 0; step < 20 && !summary->isAncestorOf(QApplication::focusWidget()) &&
                                           QApplication::focusWidget() != summary;
                             ++step)
                            KeyMovingFocus(QStringLiteral("Tab"));
                        ExpectFocusShown(QStringLiteral("send-summary"));
                        EXPECT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                    });
    sendDialog.Start();
    PressByKeys(toolbar, ID_SEND, QStringLiteral("Right"));
    EXPECT_TRUE(WaitFor([&] { return sendDialog.Finished() && !QApplication::activeModalWidget(); }))
        << "the Send dialog with its summary, closed by Escape";
}

// Tab from the navigation pane's newsletter list to the page: the page tabs and then the toolbar
// are one stop each on the way, the toolbar's the button the arrows last reached, and each stop
// shows its mark.
TEST_F(KeyboardOnly, TabFromThePaneToThePagePassesOneStopPerToolbar)
{
    ASSERT_TRUE(m_window->OpenNewsletter(Document("Walk.kvnl")));
    CWndLayout& layout = m_window->GetNewsletterView().GetLayout();
    PressKey(*m_window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(layout.IsEditing());
    CToolbarLayout& toolbar = layout.GetToolbar();
    CIEBrowser& page = layout.GetBrowser();
    PaneKeysTo(toolbar, true);
    KeyMovingFocus(QStringLiteral("Right"));
    KeyMovingFocus(QStringLiteral("Right"));
    QWidget* used = QApplication::focusWidget();

    CViewNav& pane = m_window->GetNavigationView();
    QWidget* list = pane.FindTreeTab(CViewNav::NewsletterGroupId)->GetTree().GetSafeHwnd();
    PaneKeysTo(pane, true);
    for (int step = 0; step < 8 && QApplication::focusWidget() != list; ++step)
        KeyMovingFocus(QStringLiteral("Tab"));
    ASSERT_EQ(QApplication::focusWidget(), list) << "Tab reaches the pane's newsletter list";

    // Every toolbar on the way, and the page tabs, named by where the focus stood in them.
    const std::vector<std::pair<const CWnd*, QString>> groups{
        {&m_window->GetNewsletterView().GetTabStrip(), QStringLiteral("page tabs")},
        {&toolbar, QStringLiteral("toolbar")}};
    QStringList stops;
    QStringList passed;
    for (int step = 0; step < 30 && !Holds(page, QApplication::focusWidget()); ++step)
    {
        KeyMovingFocus(QStringLiteral("Tab"));
        QWidget* focus = QApplication::focusWidget();
        passed << Name(focus);
        for (const auto& [group, name] : groups)
        {
            if (Holds(*group, focus))
                stops << name;
        }
        if (Holds(toolbar, focus))
            EXPECT_EQ(focus, used) << "the toolbar's stop is the button last used";
    }
    ASSERT_TRUE(Holds(page, QApplication::focusWidget()))
        << "Tab reaches the page: " << passed.join(", ").toStdString();
    EXPECT_EQ(stops, QStringList({QStringLiteral("page tabs"), QStringLiteral("toolbar")}))
        << passed.join(", ").toStdString();

    // Shift+Tab goes back the same way.
    KeyMovingFocus(QStringLiteral("shift+Tab"));
    EXPECT_EQ(QApplication::focusWidget(), used) << "back from the page to the toolbar's stop";
    KeyMovingFocus(QStringLiteral("shift+Tab"));
    EXPECT_TRUE(Holds(m_window->GetNewsletterView().GetTabStrip(), QApplication::focusWidget()))
        << "back from the toolbar to the page tabs: " << Name(QApplication::focusWidget()).toStdString();
}

// The edit toolbar by the X keyboard: Tab reaches it as one stop, and Right goes from its first
// control along both rows, through the style, font and size boxes to Bold, Italic and the four
// alignment buttons, and from the last control round to the first. The size box keeps Left and
// Right for its text only once a size is typed into it, until Enter. Every toolbar is heard by
// its name, the layout's by the mode it is in.
TEST_F(KeyboardOnly, RightGoesAlongTheEditToolbarThroughItsBoxesAndRoundItsEnds)
{
    ASSERT_TRUE(m_window->OpenNewsletter(Document("Walk.kvnl")));
    CWndLayout& layout = m_window->GetNewsletterView().GetLayout();
    CToolbarLayout& toolbar = layout.GetToolbar();
    const auto heard = [](const CWnd& wnd)
    { return QAccessible::queryAccessibleInterface(wnd.GetSafeHwnd())->text(QAccessible::Name); };
    EXPECT_EQ(heard(toolbar), QStringLiteral("Email toolbar"));
    QStringList toolbars;
    for (QWidget* widget : m_window->GetSafeHwnd()->findChildren<QWidget*>())
    {
        if (const auto* other = dynamic_cast<const CToolbarBase*>(CWnd::FromHandle(widget)))
            toolbars << heard(*other);
    }
    EXPECT_TRUE(toolbars.contains(QStringLiteral("Recipients toolbar")) &&
                toolbars.contains(QStringLiteral("Tracking & Reporting toolbar")) &&
                !toolbars.contains(QString()))
        << toolbars.join(u'|').toStdString();
    PressKey(*m_window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(layout.IsEditing());
    EXPECT_EQ(heard(toolbar), QStringLiteral("Edit Layout toolbar"));

    CViewNav& pane = m_window->GetNavigationView();
    QWidget* list = pane.FindTreeTab(CViewNav::NewsletterGroupId)->GetTree().GetSafeHwnd();
    PaneKeysTo(pane, true);
    for (int step = 0; step < 8 && QApplication::focusWidget() != list; ++step)
        KeyMovingFocus(QStringLiteral("Tab"));
    for (int step = 0; step < 8 && !Holds(toolbar, QApplication::focusWidget()); ++step)
        KeyMovingFocus(QStringLiteral("Tab"));
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(Holds(toolbar, first)) << "Tab reaches the toolbar: " << Name(first).toStdString();

    const auto idOf = [](QWidget* widget)
    {
        const CWnd* wnd = CWnd::FromHandle(widget);
        return wnd ? UINT(wnd->GetDlgCtrlID()) : 0u;
    };
    std::vector<UINT> passed;
    for (int step = 0; step < 60; ++step)
    {
        KeyMovingFocus(QStringLiteral("Right"));
        if (QApplication::focusWidget() == first)
            break;
        passed.push_back(idOf(QApplication::focusWidget()));
    }
    const auto shown = [&]
    {
        QStringList ids;
        for (UINT id : passed)
            ids << QString::number(id);
        return ids.join(u' ').toStdString();
    };
    ASSERT_EQ(QApplication::focusWidget(), first) << "Right never came round: " << shown();
    const std::vector<UINT> secondRow = {
        ID_FORMAT_STYLES, ID_LAYOUT_STYLES, ID_LAYOUT_FONT_FAMILY, ID_LAYOUT_FONT_SIZE, ID_BOLD,
        ID_ITALIC,        ID_ALIGN_LEFT,    ID_ALIGN_CENTER,       ID_ALIGN_RIGHT,      ID_ALIGN_FULL};
    EXPECT_NE(std::search(passed.begin(), passed.end(), secondRow.begin(), secondRow.end()), passed.end())
        << "the second row in its order: " << shown();
    ASSERT_FALSE(passed.empty());
    EXPECT_EQ(passed.back(), ID_ALIGN_FULL) << "round from the last control to the first: " << shown();

    // A size typed into the box: Left moves the caret then, and after Enter Right goes on.
    QComboBox* size = qobject_cast<QComboBox*>(toolbar.GetSizeCombo()->GetSafeHwnd());
    for (int step = 0; step < 40 && QApplication::focusWidget() != size; ++step)
        KeyMovingFocus(QStringLiteral("Right"));
    ASSERT_EQ(QApplication::focusWidget(), size);
    ASSERT_TRUE(WindowManager::Type(QStringLiteral("14")));
    ASSERT_TRUE(WaitFor([&] { return size->currentText() == QLatin1String("14"); }))
        << size->currentText().toStdString();
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("Left")));
    EXPECT_TRUE(WaitFor([&] { return size->lineEdit()->cursorPosition() == 1; }))
        << "Left moves the caret in the text typed";
    EXPECT_EQ(QApplication::focusWidget(), size);
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
    KeyMovingFocus(QStringLiteral("Right"));
    EXPECT_EQ(idOf(QApplication::focusWidget()), ID_BOLD) << "after Enter Right goes on along the toolbar";
}

// The menu key and Shift+F10 on the pane's newsletter list open the menu that a right click on
// the list's current row opens, with the same entries greyed, and Escape closes it.
TEST_F(KeyboardOnly, MenuKeysInThePanesListOpenTheRightClicksMenu)
{
    ASSERT_TRUE(m_window->OpenNewsletter(Document("Walk.kvnl")));
    CViewNav& pane = m_window->GetNavigationView();
    CKVTreeCtrl& tree = pane.FindTreeTab(CViewNav::NewsletterGroupId)->GetTree();
    PaneKeysTo(pane, true);
    for (int step = 0; step < 8 && QApplication::focusWidget() != tree.GetSafeHwnd(); ++step)
        KeyMovingFocus(QStringLiteral("Tab"));
    ASSERT_EQ(QApplication::focusWidget(), tree.GetSafeHwnd()) << "Tab reaches the pane's newsletter list";
    CKVTreeItem* current = tree.GetKeyItem();
    ASSERT_NE(current, nullptr) << "the opened newsletter is in the list";

    // The entries with a mark on the greyed ones, then the menu closed by Escape.
    const auto menuOpenedBy = [](const std::function<bool()>& open)
    {
        QStringList greyed;
        QStringList texts = PopupMenuOpenedBy(open,
                                              [&](QMenu* menu)
                                              {
                                                  for (const QAction* action : menu->actions())
                                                  {
                                                      if (!action->isEnabled())
                                                          greyed << action->text();
                                                  }
                                                  EXPECT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                                              });
        return texts << QStringLiteral("greyed: ") + greyed.join(u'|');
    };
    const int row = tree.GetRowOf(current) * CKVTreeCtrl::RowHeight - tree.GetScrollOffset();
    const QPoint onRow(tree.GetSafeHwnd()->width() / 2, row + CKVTreeCtrl::RowHeight / 2);
    const QStringList rightClick =
        menuOpenedBy([&] { return WindowManager::Click(tree.GetSafeHwnd(), onRow, 3); });
    ASSERT_GT(rightClick.size(), 1) << "a right click on the row opens its menu";
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == tree.GetSafeHwnd(); }));
    for (const QString key : {QStringLiteral("Menu"), QStringLiteral("shift+F10")})
    {
        EXPECT_EQ(menuOpenedBy([&] { return WindowManager::Key(key); }), rightClick) << key.toStdString();
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == tree.GetSafeHwnd(); }))
            << "Escape gives the focus back to the list after " << key.toStdString();
    }
}
