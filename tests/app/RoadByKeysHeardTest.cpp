// A newcomer's first road by the X keyboard alone, under a window manager, while a second process
// reads the windows over the accessibility bus as a screen reader does: from the Intro Menu of the
// first start through the gallery of the Create Newsletter dialog to a newsletter made from a
// template. Pictures of the menu and the gallery with their focus rings are kept, named by the
// desktop's scale.
#include "CreateDialogSupport.h"
#include "GalleryKeys.h"
#include "ScreenPicture.h"
#include "ScreenReading.h"

#include "app/DlgIntroMenu.h"
#include "controls/KVImageButton.h"
#include "res/dialogs/NewsletterCreate.h"
#include "services/ConceptTemplateFile.h"

#include <QAccessible>
#include <QFocusFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <typeinfo>

using namespace ShellTest;

namespace
{
void SavePictureAtScale(QWidget* window, const char* name)
{
    const int percent = qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100);
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    EXPECT_TRUE(GrabFromScreen(window).save(
        QStringLiteral(KV_ARTIFACT_DIR "/%1-at-%2.png").arg(QLatin1String(name)).arg(percent)));
}

CKVImageButton* MenuButton(CDlgIntroMenu& menu, UINT id)
{
    return dynamic_cast<CKVImageButton*>(menu.GetDlgItem(int(id)));
}

// The button has the keys, shows its ring and lies whole in the menu's part that the scroll
// bars leave free.
testing::AssertionResult HasFocusShown(CDlgIntroMenu& menu, UINT id)
{
    QWidget* button = MenuButton(menu, id)->GetSafeHwnd();
    QWidget* window = menu.GetSafeHwnd();
    QRect view = window->rect();
    for (const QScrollBar* bar : window->findChildren<QScrollBar*>())
    {
        if (bar->isVisible() && bar->orientation() == Qt::Vertical)
            view.setRight(bar->x() - 1);
        if (bar->isVisible() && bar->orientation() == Qt::Horizontal)
            view.setBottom(bar->y() - 1);
    }
    const auto shown = [&]
    {
        const QFocusFrame* ring = button->findChild<QFocusFrame*>();
        return button->hasFocus() && ring && ring->isVisible() && view.contains(button->geometry());
    };
    if (Eventually(shown, "button " + std::to_string(id) + " focused, ringed and in view"))
        return testing::AssertionSuccess();
    const QWidget* focus = QApplication::focusWidget();
    const QFocusFrame* ring = button->findChild<QFocusFrame*>();
    return testing::AssertionFailure()
           << "the focus is on "
           << (focus ? CWnd::FromHandle(focus) ? CWnd::FromHandle(focus)->GetDlgCtrlID() : 0u : 0u)
           << ", the ring " << (ring && ring->isVisible() ? "shows" : "hidden") << ", the button at "
           << button->geometry().y() << " in a view of height " << view.height() << " kfc "
           << window->testAttribute(Qt::WA_KeyboardFocusChange);
}

// One option of the gallery's list as the screen reader heard it.
struct HeardOption
{
    QString name;
    bool selected;
    bool focused;
    bool operator==(const HeardOption&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HeardOption& option)
{
    return out << option.name.toStdString() << (option.selected ? " selected" : "")
               << (option.focused ? " focused" : "");
}

// The items of the list named so, in their order; empty when the reading holds no such list. Only
// the list's own items count, not the items of their content.
std::vector<HeardOption> HeardList(const ScreenReading::Heard& heard, const QString& listName)
{
    std::vector<HeardOption> options;
    int listDepth = -1;
    for (const QString& line : heard.lines)
    {
        const QString item = line.trimmed();
        if (listDepth < 0)
        {
            // The web engine hands a page's list box on to the desktop as a combo box.
            const QString named = QStringLiteral(" \"%1\"").arg(listName);
            if (item.startsWith(QLatin1String("list box") + named) ||
                item.startsWith(QLatin1String("combo box") + named))
                listDepth = ScreenReading::Depth(line);
            continue;
        }
        if (ScreenReading::Depth(line) <= listDepth)
            break;
        if (ScreenReading::Depth(line) == listDepth + 1 && item.startsWith(QLatin1String("list item \"")))
        {
            const QString states = item.section(u'[', 1).section(u']', 0, 0).trimmed();
            const QStringList each = states.split(u' ', Qt::SkipEmptyParts);
            options.push_back({item.section(u'"', 1, 1), each.contains(QLatin1String("selected")),
                               each.contains(QLatin1String("focused"))});
        }
    }
    return options;
}

class RoadByKeysHeard : public InstalledLibraryProgram
{
protected:
    void SetUp() override
    {
        InstalledLibraryProgram::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "types on the X keyboard and reads the accessibility bus: registered on X only";
        ASSERT_TRUE(m_manager.Start());
        ShellHooks::Get().runIntroMenu = &CDlgIntroMenu::Run;
    }

    // Reads the window over the bus until its gallery lists exactly the options.
    testing::AssertionResult HeardGallery(QWidget* window, const std::vector<HeardOption>& expected,
                                          const char* artefact)
    {
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        const QString dump = QStringLiteral(KV_ARTIFACT_DIR "/") + QLatin1String(artefact);
        std::vector<HeardOption> heard;
        ScreenReading::Heard reading;
        const bool came = WaitInEventLoop(
            [&]
            {
                reading = ScreenReading::ReadOnce(window->windowTitle(), dump);
                heard = HeardList(reading, QStringLiteral("Templates"));
                return heard == expected;
            });
        if (!came)
        {
            testing::AssertionResult failure = testing::AssertionFailure();
            failure << artefact << ": the gallery was heard as";
            for (const HeardOption& option : heard)
                failure << "\n  " << option;
            return failure;
        }
        if (!reading.problems.isEmpty())
            return testing::AssertionFailure() << artefact << ": heard without a name:\n"
                                               << reading.problems.join(u'\n').toStdString();
        return testing::AssertionSuccess();
    }

    // The Intro Menu's Create chosen by Enter.
    [[nodiscard]] static std::unique_ptr<ModalScript> CreateFromTheMenu()
    {
        return WhenModal<CDlgIntroMenu>(
            [](CDlgIntroMenu& menu)
            {
                ASSERT_TRUE(WindowManager::TakesKeys(menu.GetSafeHwnd()));
                ASSERT_TRUE(HasFocusShown(menu, ID_FILE_CREATE_NEWSLETTER));
                ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
            });
    }

    // The Create dialog opens with the keys in the name field and the Business gallery heard with
    // nothing chosen; Shift+Tab goes into the gallery, where the first template takes the focus and
    // is heard chosen.
    void IntoTheBusinessGallery(CDlgNewsletterCreate& dialog)
    {
        QWidget* window = dialog.GetSafeHwnd();
        ASSERT_TRUE(WindowManager::TakesKeys(window));
        QWidget* name = dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd();
        ASSERT_TRUE(Eventually([&] { return name->hasFocus(); }, "the name field has the keys"));
        ASSERT_TRUE(HeardGallery(window,
                                 {{"Harbour Report", false, false}, {"Quarterly Letter", false, false}},
                                 "gallery-heard-business-none.txt"));
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Tab")));
        ASSERT_TRUE(HeardGallery(window, {{"Harbour Report", true, true}, {"Quarterly Letter", false, false}},
                                 "gallery-heard-business.txt"));
    }

    // The road made a newsletter, whose page shows the text of the template heard chosen and not
    // the other's.
    testing::AssertionResult MadeNewsletterShows(CMainWnd& window, const char* chosen, const char* other)
    {
        if (!Eventually([&] { return m_app->GetContext()->GetCurrentNewsletter() != nullptr; },
                        "a newsletter opens"))
            return testing::AssertionFailure() << "no newsletter was made";
        const QString shown = ShownPageText(window);
        if (shown.contains(QLatin1String(chosen)) && !shown.contains(QLatin1String(other)))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "not the newsletter of the template heard chosen (" << chosen << "):\n"
               << shown.toStdString();
    }

    // The main window is active with the keys in the pane, and a screen reader hears one item
    // focused, named: the control with the keys, or in a page the page's view or what it holds,
    // which the view names.
    testing::AssertionResult KeysHeardIn(CMainWnd& window, QWidget* pane, const char* artefact)
    {
        QWidget* main = window.GetSafeHwnd();
        const auto holds = [&]
        {
            const QWidget* focus = QApplication::focusWidget();
            return QApplication::activeWindow() == main && focus &&
                   (focus == pane || pane->isAncestorOf(focus));
        };
        if (!Eventually(holds, "the keys in the main window's pane"))
            return testing::AssertionFailure() << artefact << ": the keys are on " << FocusedControl();
        QWidget* control = qobject_cast<QWebEngineView*>(pane) ? pane : QApplication::focusWidget();
        const QString name = QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        if (name.trimmed().isEmpty())
            return testing::AssertionFailure() << artefact << ": the keys are on " << FocusedControl();
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        const QString dump = QStringLiteral(KV_ARTIFACT_DIR "/") + QLatin1String(artefact);
        QStringList told;
        const bool heard = WaitInEventLoop(
            [&]
            {
                const QStringList lines = ScreenReading::ReadOnce(main->windowTitle(), dump).lines;
                const std::vector<int> chain = ScreenReading::FocusChain(lines);
                told.clear();
                for (int line : chain)
                    told << lines[line].trimmed();
                // The control's own item, or an item of the page that the control's view holds.
                return !chain.empty() && ScreenReading::NamedOrWithin(lines, chain.back(), name);
            });
        if (heard)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << artefact << ": \"" << name.toStdString() << "\" has the keys; heard focused:\n"
               << (told.isEmpty() ? "nothing" : told.join(u'\n').toStdString());
    }

    // A letter typed on the X keyboard reaches the page the keys are in.
    static testing::AssertionResult LetterReachesThePage(CIEBrowser& page)
    {
        RunInPage(page, QStringLiteral("window.kvTyped = ''; document.addEventListener('keydown',"
                                       " function (e) { window.kvTyped += e.key; }, true); true"));
        if (!WindowManager::Type(QStringLiteral("q")))
            return testing::AssertionFailure() << "the letter was not typed";
        QString typed;
        if (Eventually(
                [&] { return (typed = RunInPage(page, QStringLiteral("window.kvTyped")).toString()) == "q"; },
                "the letter in the page"))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the page heard \"" << typed.toStdString() << "\" and the keys are on " << FocusedControl();
    }

    // The control with the keys and its windows up to the top, for a failure's message.
    static std::string FocusedControl()
    {
        std::string told = "nothing";
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        {
            const CWnd* wnd = CWnd::FromHandle(w);
            const QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(w);
            told = (w == QApplication::focusWidget() ? std::string() : told + " in ") +
                   (wnd ? typeid(*wnd).name() : w->metaObject()->className()) + " \"" +
                   (heard ? heard->text(QAccessible::Name).toStdString() : std::string()) + "\"";
        }
        return told;
    }

    WindowManager m_manager;
};
} // namespace

// The menu opens with Create under Enter and its ring shown; Tab, Shift+Tab and the arrows go
// round its buttons in reading order, each scrolled into view with its ring; Enter on Create opens
// the Create Newsletter dialog. Shift+Tab takes the focus from the name field into the gallery,
// where the first template takes it and is chosen, heard as the selected item of a list of the
// templates by name; the right arrow goes on to the next, Enter creates the newsletter from it.
TEST_F(RoadByKeysHeard, FromTheIntroMenuThroughTheGalleryToANewNewsletter)
{
    bool menuWalked = false;
    const auto menuSteps = WhenModal<CDlgIntroMenu>(
        [&](CDlgIntroMenu& menu)
        {
            QWidget* window = menu.GetSafeHwnd();
            ASSERT_TRUE(WindowManager::TakesKeys(window));
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_TRUE(screen.contains(window->frameGeometry()));
            const QScrollBar* vertical = nullptr;
            for (const QScrollBar* bar : window->findChildren<QScrollBar*>())
            {
                if (bar->orientation() == Qt::Vertical)
                    vertical = bar;
            }
            const bool picturePassesTheScreen = screen.height() < 582;
            EXPECT_EQ(vertical && vertical->isVisible(), picturePassesTheScreen)
                << "a scroll bar shows exactly when the menu is cut";
            ASSERT_TRUE(HasFocusShown(menu, ID_FILE_CREATE_NEWSLETTER));
            SavePictureAtScale(window, "intro-menu-keys-create");

            const struct
            {
                const char* key;
                UINT reaches;
            } walk[] = {
                {"Tab", ID_FILE_OPEN},
                {"Down", ID_HELP_INTRO_MOVIE},
                {"Right", ID_HELP_TUTORIAL},
                {"Tab", ID_HELP_VISIT},
                {"Down", IDCANCEL},
                {"Right", ID_FILE_CREATE_NEWSLETTER},
                {"Up", IDCANCEL},
                {"shift+Tab", ID_HELP_VISIT},
                {"Left", ID_HELP_TUTORIAL},
            };
            for (const auto& step : walk)
            {
                ASSERT_TRUE(WindowManager::Key(QLatin1String(step.key)));
                ASSERT_TRUE(HasFocusShown(menu, step.reaches)) << "after " << step.key;
                if (step.reaches == IDCANCEL)
                    SavePictureAtScale(window, "intro-menu-keys-close");
            }
            for (const char* key : {"Up", "Up", "Left"})
                ASSERT_TRUE(WindowManager::Key(QLatin1String(key)));
            ASSERT_TRUE(HasFocusShown(menu, ID_FILE_CREATE_NEWSLETTER)) << "back up to Create";
            menuWalked = true;
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });

    bool galleryHeard = false;
    const auto dialogSteps = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            QWidget* window = dialog.GetSafeHwnd();
            ASSERT_TRUE(WindowManager::TakesKeys(window));
            CWnd* create = dialog.GetDlgItem(IDOK);
            QWidget* name = dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd();
            ASSERT_TRUE(Eventually([&] { return name->hasFocus(); }, "the name field has the keys"));
            EXPECT_FALSE(create->IsWindowEnabled());
            ASSERT_TRUE(HeardGallery(window,
                                     {{"Harbour Report", false, false}, {"Quarterly Letter", false, false}},
                                     "gallery-heard-before.txt"));

            ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Tab")));
            ASSERT_TRUE(Eventually([&] { return dialog.m_selectedTemplate != nullptr; },
                                   "the template that takes the focus is chosen"));
            EXPECT_EQ(dialog.m_selectedTemplate->GetName(), "Harbour Report");
            EXPECT_TRUE(create->IsWindowEnabled());
            ASSERT_TRUE(HeardGallery(window,
                                     {{"Harbour Report", true, true}, {"Quarterly Letter", false, false}},
                                     "gallery-heard-first.txt"));

            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Right")));
            ASSERT_TRUE(HeardGallery(window,
                                     {{"Harbour Report", false, false}, {"Quarterly Letter", true, true}},
                                     "gallery-heard-second.txt"));
            EXPECT_EQ(dialog.m_selectedTemplate->GetName(), "Quarterly Letter");
            QImage picture;
            const QRect cell = AreaInWindow(dialog.GetGalleryBrowser().GetSafeHwnd());
            EXPECT_TRUE(GrabWhenShown(
                window,
                [&](const QImage& shown)
                { return PixelsNear(shown, cell, qRgb(0x1d, 0x5f, 0xb4), 30) > 200; },
                picture))
                << "the ring of the focused template shows";
            SavePictureAtScale(window, "gallery-keys");
            galleryHeard = true;
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });

    CMainWnd& window = StartProgram();
    ASSERT_TRUE(Eventually([&] { return m_app->GetContext()->GetCurrentNewsletter() != nullptr; },
                           "a newsletter opens"));
    EXPECT_TRUE(menuWalked);
    EXPECT_TRUE(galleryHeard);
    EXPECT_TRUE(ShownPageText(window).contains("Growing steadily"))
        << "the new newsletter of the second template";
    EXPECT_TRUE(QFileInfo::exists(Document("My Newsletter.kvnl")));
    CIEBrowser& page = window.GetNewsletterView().GetLayout().GetBrowser();
    EXPECT_TRUE(KeysHeardIn(window, page.GetSafeHwnd(), "keys-after-create.txt"));
    EXPECT_TRUE(LetterReachesThePage(page));
}

// In the gallery, each key on the focused template: the arrows choose the template they reach,
// Space chooses the focused one, and each is the list's own, which never scrolls the gallery away
// from it. Enter then makes the newsletter of the template heard chosen.
TEST_F(RoadByKeysHeard, SpaceChoosesInTheGalleryAndEnterMakesTheChosenTemplate)
{
    const auto menuSteps = CreateFromTheMenu();
    bool walked = false;
    const auto dialogSteps = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            QWidget* window = dialog.GetSafeHwnd();
            ASSERT_NO_FATAL_FAILURE(IntoTheBusinessGallery(dialog));
            CIEBrowser& gallery = dialog.GetGalleryBrowser();
            GalleryKeys::Listen(gallery);
            const struct
            {
                const char* key;
                const char* heardKey;
                bool secondChosen;
            } steps[] = {
                {"Right", "ArrowRight", true},
                {"space", " ", true},
                {"Left", "ArrowLeft", false},
                {"space", " ", false},
            };
            for (const auto& step : steps)
            {
                SCOPED_TRACE(step.key);
                ASSERT_TRUE(WindowManager::Key(QLatin1String(step.key)));
                EXPECT_TRUE(GalleryKeys::Taken(gallery, QLatin1String(step.heardKey)));
                ASSERT_TRUE(HeardGallery(window,
                                         {{"Harbour Report", !step.secondChosen, !step.secondChosen},
                                          {"Quarterly Letter", step.secondChosen, step.secondChosen}},
                                         "gallery-heard-keys.txt"));
                ASSERT_NE(dialog.m_selectedTemplate, nullptr);
                EXPECT_EQ(dialog.m_selectedTemplate->GetName(),
                          step.secondChosen ? "Quarterly Letter" : "Harbour Report");
                EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
                EXPECT_EQ(RunInPage(gallery, QStringLiteral("document.getElementById('content').scrollTop"))
                              .toInt(),
                          0)
                    << "the gallery keeps the first row in view";
            }
            walked = true;
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });

    CMainWnd& window = StartProgram();
    EXPECT_TRUE(MadeNewsletterShows(window, "A busy season at the quay", "Growing steadily"));
    EXPECT_TRUE(walked);
}

// Open on the Intro Menu by Tab and Enter, then Escape in the file dialog: with no newsletter open
// the keys are back in the main window in the navigation pane, heard there by name.
TEST_F(RoadByKeysHeard, EscapeFromTheIntroMenusOpenLeavesTheKeysInTheNavigationPane)
{
    bool escaped = false;
    const auto menuSteps = WhenModal<CDlgIntroMenu>(
        [&](CDlgIntroMenu& menu)
        {
            ASSERT_TRUE(WindowManager::TakesKeys(menu.GetSafeHwnd()));
            ASSERT_TRUE(HasFocusShown(menu, ID_FILE_CREATE_NEWSLETTER));
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Tab")));
            ASSERT_TRUE(HasFocusShown(menu, ID_FILE_OPEN));
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });
    ModalScript fileDialog;
    fileDialog.Then(ModalWindows::IsFileDialog,
                    [&](QWidget* dialog)
                    {
                        ASSERT_TRUE(WindowManager::TakesKeys(dialog));
                        escaped = true;
                        ASSERT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                    });
    fileDialog.Start();
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(Eventually([&] { return fileDialog.Finished(); }, "the file dialog came and went"));
    EXPECT_TRUE(escaped);
    EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter(), nullptr);
    EXPECT_TRUE(
        KeysHeardIn(window, window.GetNavigationView().GetSafeHwnd(), "keys-after-escape-from-open.txt"));
}

// A template chosen in one category is not made from another: Shift+Tab chooses the Business
// gallery's first template, Ctrl+Tab shows Shops and Clubs, where none is heard chosen and Create
// is heard greyed. Shift+Tab from the name field and the right arrow choose the second template
// shown there, and Enter makes the newsletter of that one.
TEST_F(RoadByKeysHeard, ATemplateChosenInOneCategoryIsNotMadeFromAnother)
{
    const auto menuSteps = CreateFromTheMenu();

    bool switched = false;
    const auto dialogSteps = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            QWidget* window = dialog.GetSafeHwnd();
            QWidget* name = dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd();
            ASSERT_NO_FATAL_FAILURE(IntoTheBusinessGallery(dialog));

            CKVTabButtonList& tabs = dialog.GetTabStrip();
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+Tab")));
            ASSERT_TRUE(Eventually(
                [&]
                { return tabs.m_currentTab && tabs.m_currentTab->text == QLatin1String("Shops and Clubs"); },
                "Ctrl+Tab shows the next category"));
            ASSERT_TRUE(HeardGallery(window, {{"Spring Market", false, false}, {"Club News", false, false}},
                                     "gallery-heard-shops.txt"));
            EXPECT_EQ(dialog.m_selectedTemplate, nullptr) << "the other category's choice is not this one's";
            const ScreenReading::Heard heard = ScreenReading::ReadOnce(
                window->windowTitle(), QStringLiteral(KV_ARTIFACT_DIR "/create-heard-shops.txt"));
            QString create;
            for (const QString& line : heard.lines)
            {
                if (line.trimmed().startsWith(QLatin1String("push button \"Create\"")))
                    create = line.trimmed();
            }
            ASSERT_FALSE(create.isEmpty()) << "Create is heard";
            EXPECT_FALSE(create.contains(QLatin1String("sensitive")))
                << "Create is heard greyed: " << create.toStdString();
            EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());

            ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+n")));
            ASSERT_TRUE(Eventually([&] { return name->hasFocus(); }, "Alt+N takes the keys to the name"));
            // The arrow is pressed once the gallery has the keys, as a person hears it first.
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Tab")));
            ASSERT_TRUE(Eventually([&] { return dialog.m_selectedTemplate != nullptr; },
                                   "the template that takes the focus is chosen"));
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Right")));
            ASSERT_TRUE(HeardGallery(window, {{"Spring Market", false, false}, {"Club News", true, true}},
                                     "gallery-heard-shops-chosen.txt"));
            ASSERT_NE(dialog.m_selectedTemplate, nullptr);
            EXPECT_EQ(dialog.m_selectedTemplate->GetName(), "Club News");
            EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
            switched = true;
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });

    CMainWnd& window = StartProgram();
    EXPECT_TRUE(MadeNewsletterShows(window, "A month full of meetings", "Harbour"));
    EXPECT_TRUE(switched);
}
