/*
 * Drives a property sheet and its pages through real Qt input to check page switching, button
 * captions, modal runs and wizard mode. Each fixture registers two page templates as JSON in a
 * scoped resource module and loads them before any page is added. The page classes count every
 * callback they receive, so the tests can check how often the sheet called them and when. Modal
 * runs start a zero-delay timer before DoModal, so the scripted clicks and keys run inside the
 * sheet's own event loop. The wizard fixture reuses the same templates and adds per-page button
 * choices, Finish and Cancel vetoes and a help handler.
 */
#include "controls/KVPropertySheet.h"
#include "ControlTestSupport.h"
#include "support/WindowWait.h"

#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{
// Dialog resource ids for the two pages, registered as dialogs/<id>.json and passed to each page's
// constructor.
constexpr UINT GeneralPageId = 9101;
constexpr UINT AdvancedPageId = 9102;
// Id of the edit field in the General template; the modal and wizard tests use it to type into the
// field and to check that it has the focus.
constexpr UINT NameEditId = 1001;

// Each caption becomes the page's tab text, and in wizard mode the window title. General has the
// only focusable field; Advanced has just a static.
const char* const GeneralPage = R"({"caption": "General", "size": [200, 90], "style": ["child"],
  "font": ["MS Shell Dlg", 8], "controls": [
  {"id": 1000, "class": "static", "text": "Name of the newsletter:", "rect": [7, 9, 120, 10]},
  {"id": 1001, "class": "edit", "text": "", "rect": [7, 22, 186, 14], "style": ["tabstop"]}]})";
const char* const AdvancedPage = R"({"caption": "Advanced settings", "size": [180, 70], "style": ["child"],
  "font": ["MS Shell Dlg", 8], "controls": [
  {"id": 1002, "class": "static", "text": "Throttling between messages", "rect": [7, 9, 160, 10]}]})";

// Page that counts activation, deactivation, OK and Cancel. mayLeave is what OnKillActive returns,
// so setting it to false makes the sheet keep this page current.
class CTestPage : public CPropertyPage
{
public:
    using CPropertyPage::CPropertyPage;
    int setActive = 0;
    int killActive = 0;
    int ok = 0;
    int cancel = 0;
    bool mayLeave = true;

    bool OnSetActive() override
    {
        ++setActive;
        return true;
    }
    bool OnKillActive() override
    {
        // Counted before the answer is returned, so a refused leave still raises killActive; the
        // wizard test's count of three depends on this.
        ++killActive;
        return mayLeave;
    }
    void OnOK() override { ++ok; }
    void OnCancel() override { ++cancel; }
};

// SetUp registers both templates and adds General, then Advanced. The sheet window is only created
// in Show, so a test can set captions on the sheet first.
class PropertySheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resources.AddFile(QStringLiteral("dialogs/9101.json"), GeneralPage);
        resources.AddFile(QStringLiteral("dialogs/9102.json"), AdvancedPage);
        ASSERT_TRUE(resources.Load());
        sheet.AddPage(&general);
        sheet.AddPage(&advanced);
    }
    void Show()
    {
        // Creates the sheet modeless with no parent, then waits until it is exposed, so later
        // clicks and visibility checks act on a shown window.
        ASSERT_TRUE(sheet.Create(0, nullptr));
        sheet.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitForExposed(sheet.GetSafeHwnd()));
    }
    // The sheet's tab bar; tab i belongs to the i-th page added.
    QTabBar* Tabs() { return sheet.GetSafeHwnd()->findChild<QTabBar*>(); }
    void ClickTab(int index)
    {
        // Clicks the centre of the tab rectangle, taking the user's mouse path rather than calling
        // SetActivePage.
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(index).center());
    }
    QString ButtonText(int id)
    {
        CWnd* button = sheet.GetDlgItem(id);
        // Empty when the sheet has no child with this id.
        return button ? button->GetWindowText() : QString();
    }

    // Declared before the pages and the sheet. Members are destroyed in reverse order, so the
    // resource module outlives them.
    ScopedResourceModule resources;
    CTestPage general{GeneralPageId};
    CTestPage advanced{AdvancedPageId};
    CKVPropertySheet sheet{QStringLiteral("Email Settings")};
};
} // namespace

// Shows General first and switches pages by clicking a tab. It then checks that a page whose
// OnKillActive returns false keeps both the sheet's index and the tab bar's current index.
// Finally, SetActivePage must reject an index past the last page.
TEST_F(PropertySheet, TabClickShowsThatPageAfterTheShownOneLetGo)
{
    Show();
    ASSERT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(Tabs()->tabText(1), QStringLiteral("Advanced settings"));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(general.IsWindowVisible());
    EXPECT_FALSE(advanced.IsWindowVisible());

    ClickTab(1);
    EXPECT_EQ(sheet.GetActivePage(), &advanced);
    EXPECT_FALSE(general.IsWindowVisible());
    EXPECT_TRUE(advanced.IsWindowVisible());
    // Leaving General called its OnKillActive once, and entering Advanced called its OnSetActive
    // once.
    EXPECT_EQ(general.killActive, 1);
    EXPECT_EQ(advanced.setActive, 1);

    advanced.mayLeave = false;
    ClickTab(0);
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "a page that refuses to be left stays";
    // The tab bar is put back as well, not only the page index.
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    EXPECT_TRUE(advanced.IsWindowVisible());

    advanced.mayLeave = true;
    EXPECT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    EXPECT_TRUE(general.IsWindowVisible());
    // Only indices 0 and 1 exist, so 2 fails.
    EXPECT_FALSE(sheet.SetActivePage(2));
}

// A custom OK caption replaces the standard text, and an empty Cancel caption keeps it. The sheet
// has no Apply button, and a Finish caption has no effect outside wizard mode. A plain
// CPropertySheet, built for comparison, shows that the standard sheet has Apply, disabled.
TEST_F(PropertySheet, OwnCaptionsReplaceTheStandardOnesAndThereIsNoApply)
{
    sheet.m_okCaption = QStringLiteral("Save");
    sheet.m_finishCaption = QStringLiteral("Done");
    Show();
    EXPECT_EQ(ButtonText(IDOK), QStringLiteral("Save"));
    EXPECT_EQ(ButtonText(IDCANCEL), QStringLiteral("Cancel")) << "an empty caption keeps the standard one";
    EXPECT_EQ(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);
    EXPECT_EQ(sheet.GetDlgItem(ID_WIZFINISH), nullptr) << "a caption for a missing button changes nothing";
    // Saves a screenshot to the artifact directory; nothing is asserted on it.
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    Grab(sheet).save(QStringLiteral(KV_ARTIFACT_DIR "/propertysheet.png"));

    // A standard sheet with one page, as the baseline for the Apply button.
    CPropertySheet plain(QStringLiteral("Plain"));
    CTestPage page{GeneralPageId};
    plain.AddPage(&page);
    ASSERT_TRUE(plain.Create(0, nullptr));
    ASSERT_NE(plain.GetDlgItem(ID_APPLY_NOW), nullptr) << "the standard sheet has Apply, disabled";
    EXPECT_FALSE(plain.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
    EXPECT_EQ(plain.GetDlgItem(IDCANCEL)->GetWindowText(), QStringLiteral("Cancel"));
}

// The timer fires once the modal loop runs: it switches tabs, types into General's edit and
// presses OK. DoModal then returns IDOK, and both pages got OnOK.
TEST_F(PropertySheet, ModalRunEndsWithOkAfterTheShownPageLetGo)
{
    sheet.m_okCaption = QStringLiteral("Save");
    QString typed;
    QTimer::singleShot(0,
                       [&]
                       {
                           ClickTab(1);
                           ClickTab(0);
                           // Looked up after switching back, so the edit belongs to the page on
                           // show.
                           CWnd* edit = general.GetDlgItem(NameEditId);
                           QTest::keyClicks(edit->GetSafeHwnd(), QStringLiteral("May issue"));
                           typed = edit->GetWindowText();
                           auto* ok = qobject_cast<QPushButton*>(sheet.GetDlgItem(IDOK)->GetSafeHwnd());
                           QTest::mouseClick(ok, Qt::LeftButton);
                       });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(typed, QStringLiteral("May issue"));
    // General is left twice: for Advanced, and when OK asks the shown page to let go. Switching
    // back to General calls Advanced's OnKillActive, not General's.
    EXPECT_EQ(general.killActive, 2) << "left for the second tab and on OK";
    EXPECT_EQ(general.ok, 1);
    EXPECT_EQ(advanced.ok, 1);
    EXPECT_EQ(general.cancel, 0);

    // A second modal run on the same object, ended by Escape, checks that DoModal can run again
    // and that Cancel reaches both pages.
    QTimer::singleShot(0, [&] { QTest::keyClick(sheet.GetSafeHwnd(), Qt::Key_Escape); });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL) << "a sheet runs again";
    EXPECT_EQ(general.cancel, 1);
    EXPECT_EQ(advanced.cancel, 1);
}

namespace
{
// On activation this page tells the sheet which buttons to show. Its Finish and Cancel answers
// come from mayFinish and mayCancel, and it counts Finish attempts and help notifications.
class CWizardPage : public CTestPage
{
public:
    using CTestPage::CTestPage;
    DWORD buttons = PSWIZB_NEXT;
    bool mayFinish = true;
    bool mayCancel = true;
    int finish = 0;
    int help = 0;

    bool OnSetActive() override
    {
        // Sent each time the page becomes active, before the base class counts. The default is
        // Next alone; Start gives the last page Back and Finish.
        GetParent()->SendMessage(PSM_SETWIZBUTTONS, 0, LPARAM(buttons));
        return CTestPage::OnSetActive();
    }
    bool OnWizardFinish() override
    {
        // Counted even when Finish is refused, so the test sees that the page was asked.
        ++finish;
        return mayFinish;
    }
    bool OnQueryCancel() override { return mayCancel; }

protected:
    // Adds a PSN_HELP entry and passes CPropertyPage's map as the base. The statics build the
    // entries and the map once and keep the returned pointer valid after the call.
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMapEntry entries[] = {OnNotify(PSN_HELP, &CWizardPage::OnHelpNotify)};
        static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
        return &map;
    }
    LRESULT OnHelpNotify(WPARAM, LPARAM)
    {
        ++help;
        return 0;
    }
};

// A wizard of the two test pages in the order given, the second the last.
class PropertySheetWizard : public ::testing::Test
{
protected:
    // Loads the templates, gives the second page Back and Finish, and adds the pages in the given
    // order. Setting PSH_WIZARD puts the sheet in wizard mode; this must happen before DoModal.
    void Start(CWizardPage& first, CWizardPage& second)
    {
        resources.AddFile(QStringLiteral("dialogs/9101.json"), GeneralPage);
        resources.AddFile(QStringLiteral("dialogs/9102.json"), AdvancedPage);
        ASSERT_TRUE(resources.Load());
        second.buttons = PSWIZB_BACK | PSWIZB_FINISH;
        wizard.AddPage(&first);
        wizard.AddPage(&second);
        // |= keeps flags already in dwFlags; PSH_HASHELP is added the same way afterwards.
        wizard.m_psh.dwFlags |= PSH_WIZARD;
    }

    ScopedResourceModule resources;
    CWizardPage general{GeneralPageId};
    CWizardPage advanced{AdvancedPageId};
    CKVPropertySheet wizard{QStringLiteral("Site Settings")};
};
} // namespace

// Walks General, then Advanced. It checks the hidden tab bar, the title taken from the page
// caption and the buttons each page chose. It then checks a refused leave on Enter, help reaching
// the active page, a refused Cancel and a refused Finish. Finally, Back, Next and Finish end
// DoModal with ID_WIZFINISH.
TEST_F(PropertySheetWizard, PagesFollowOneAnotherThroughTheButtonsThePagesChoose)
{
    CWizardPage& first = general;
    CWizardPage& second = advanced;
    Start(first, second);
    wizard.m_nextCaption = QStringLiteral("Next >");
    wizard.m_psh.dwFlags |= PSH_HASHELP;

    auto button = [&](int id) { return qobject_cast<QPushButton*>(wizard.GetDlgItem(id)->GetSafeHwnd()); };
    int result = -1;
    QTimer::singleShot(0,
                       [&]
                       {
                           EXPECT_FALSE(wizard.GetSafeHwnd()->findChild<QTabBar*>()->isVisible());
                           EXPECT_EQ(wizard.GetWindowText(), QStringLiteral("General"));
                           EXPECT_FALSE(button(ID_WIZBACK)->isEnabled());
                           EXPECT_TRUE(button(ID_WIZNEXT)->isVisible());
                           EXPECT_FALSE(button(ID_WIZFINISH)->isVisible());
                           // The caption set by the test comes back with an ampersand in front,
                           // the Alt marker for its first letter.
                           EXPECT_EQ(button(ID_WIZNEXT)->text(), QStringLiteral("&Next >"));

                           first.mayLeave = false;
                           // Enter presses the default button, here Next, which asks the page to
                           // let go and is refused.
                           QTest::keyClick(wizard.GetSafeHwnd(), Qt::Key_Return);
                           EXPECT_EQ(wizard.GetActiveIndex(), 0) << "the page refused to be left";
                           first.mayLeave = true;
                           QTest::mouseClick(button(ID_WIZNEXT), Qt::LeftButton);
                           EXPECT_EQ(wizard.GetActivePage(), &second);
                           EXPECT_EQ(wizard.GetWindowText(), QStringLiteral("Advanced settings"));
                           EXPECT_TRUE(button(ID_WIZBACK)->isEnabled());
                           EXPECT_FALSE(button(ID_WIZNEXT)->isVisible());
                           EXPECT_TRUE(button(ID_WIZFINISH)->isVisible());

                           // Help exists because PSH_HASHELP was set; the click reaches the active
                           // page's PSN_HELP handler.
                           QTest::mouseClick(button(IDHELP), Qt::LeftButton);
                           EXPECT_EQ(second.help, 1);
                           second.mayCancel = false;
                           // OnQueryCancel returns false, so Escape leaves the wizard open.
                           QTest::keyClick(wizard.GetSafeHwnd(), Qt::Key_Escape);
                           EXPECT_TRUE(wizard.IsWindowVisible()) << "the page kept the wizard open";
                           second.mayFinish = false;
                           // On the last page Enter presses Finish, which calls OnWizardFinish; it
                           // returns false, so the wizard stays open.
                           QTest::keyClick(wizard.GetSafeHwnd(), Qt::Key_Return);
                           EXPECT_EQ(second.finish, 1);
                           EXPECT_TRUE(wizard.IsWindowVisible()) << "the page refused Finish";
                           QTest::mouseClick(button(ID_WIZBACK), Qt::LeftButton);
                           EXPECT_EQ(wizard.GetActivePage(), &first);
                           QTest::mouseClick(button(ID_WIZNEXT), Qt::LeftButton);
                           second.mayFinish = true;
                           QTest::mouseClick(button(ID_WIZFINISH), Qt::LeftButton);
                       });
    result = int(wizard.DoModal());
    EXPECT_EQ(result, ID_WIZFINISH);
    // One refused Enter plus two Next clicks, each counted by OnKillActive. Finish is pressed
    // while the second page is shown, so the first is not asked again.
    EXPECT_EQ(first.killActive, 3);
    // Finish delivers OnOK to every page, not only the shown one.
    EXPECT_EQ(first.ok, 1);
    EXPECT_EQ(second.ok, 1);
    EXPECT_EQ(second.cancel, 0);
}

// Back and Next offer Alt and their first letter; each step starts in its first field, where
// Enter finishes the last step rather than reaching a button that took the place of Next.
TEST_F(PropertySheetWizard, StepsOfferAltKeysAndEachStartsInItsFirstField)
{
    // Swapped order: Advanced, which has no field, is first; General, with the name edit, is last.
    CWizardPage& first = advanced;
    CWizardPage& second = general;
    Start(first, second);
    // Gives the captions checked below, each with an Alt marker on its first letter.
    wizard.UseProgramButtonCaptions();

    const auto text = [&](int id) { return wizard.GetDlgItem(id)->GetWindowText(); };
    // Maps the focused widget back to its CWnd and returns that control's id. It returns 0 when
    // nothing has the focus or the widget has no CWnd.
    const auto focusedId = []
    {
        const CWnd* focused = CWnd::FromHandle(QApplication::focusWidget());
        return focused ? int(focused->GetDlgCtrlID()) : 0;
    };
    QTimer::singleShot(0,
                       [&]
                       {
                           EXPECT_EQ(text(ID_WIZBACK), QStringLiteral("&Back"));
                           EXPECT_EQ(text(ID_WIZNEXT), QStringLiteral("&Next"));
                           QWidget* window = wizard.GetSafeHwnd();
                           // Waits until the wizard is the active window, so keyboard focus is
                           // real when it is inspected.
                           ASSERT_TRUE(WaitForActive(window));
                           auto* next =
                               qobject_cast<QPushButton*>(wizard.GetDlgItem(ID_WIZNEXT)->GetSafeHwnd());
                           auto* back =
                               qobject_cast<QPushButton*>(wizard.GetDlgItem(ID_WIZBACK)->GetSafeHwnd());
                           ASSERT_TRUE(next && back);
                           // The first step has no field: the keys are on Next, which Space presses.
                           ASSERT_EQ(focusedId(), int(ID_WIZNEXT));
                           QTest::keyClick(next, Qt::Key_Space);
                           EXPECT_EQ(wizard.GetActivePage(), &second);
                           EXPECT_EQ(focusedId(), int(NameEditId)) << "the step starts in its first field";
                           QTest::mouseClick(back, Qt::LeftButton);
                           EXPECT_EQ(wizard.GetActivePage(), &first);
                           QTest::mouseClick(next, Qt::LeftButton);
                           EXPECT_EQ(focusedId(), int(NameEditId)) << "again after Back and Next";
                           // Enter in the last step's edit goes to Finish, and DoModal then
                           // returns ID_WIZFINISH below.
                           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                       });
    EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH) << "Enter in the last step's field finishes";
}
