// The keys of the usual road, typed on the X keyboard under a window manager: the Create Newsletter
// dialog from its tabs to a new newsletter, the group boxes' letters of the recipient dialog, and the
// test-send question that waits with Yes under Enter.
#include "CreateDialogSupport.h"
#include "ShellTestSupport.h"
#include "app/DlgMessageBox.h"
#include "app/TestRecipient.h"
#include "ndb/NdbNewsletter.h"
#include "recipients/DlgUserAdd.h"
#include "res/dialogs/NewsletterCreate.h"
#include "res/dialogs/UserAdd.h"
#include "services/ConceptTemplateFolder.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/ScriptedHttpServer.h"
#include "support/WindowManager.h"

#include <QLineEdit>
#include <QPushButton>

using namespace ShellTest;

namespace
{
// Types the key through the window manager and reports at once if it could not be typed; otherwise
// it polls until the control has the focus, naming the key in the failure message.
testing::AssertionResult KeyFocuses(const QString& key, QWidget* control)
{
    if (!WindowManager::Key(key))
        return testing::AssertionFailure() << "xdotool could not type " << key.toStdString();
    return Eventually([&] { return control->hasFocus(); }, key.toStdString() + " moves the focus");
}

// Adds no members; it only gives the tests below their suite name over ShellProgramOnX.
class RoadKeys : public ShellProgramOnX
{
};
} // namespace

// Ctrl+Tab and Ctrl+Shift+Tab go round the gallery's tabs; in the web page's tab Enter loads the
// typed address and, once the page shows, creates from the name field; a name with "/" is refused
// with that character named; Alt+R creates.
TEST_F(RoadKeys, CreateDialogFromTheTabsToTheNewNewsletter)
{
    CMainWnd& window = StartProgram();
    // Points the create path at the documents folder, so the refused file name in the expected
    // message is Document("Spring/Summer.kvnl").
    WriteAppSettingString(HKEY_CURRENT_USER, "SavePath_Create", Document(""));
    // The folders' order sets the tab order, First, Business, Web Page, which the key walk below
    // relies on.
    CConceptTemplateFolder catalogue;
    catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>())->SetName("First");
    auto* business = static_cast<CConceptTemplateFolder*>(
        catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>()));
    business->SetName("Business");
    // Marks Business as the tab the dialog opens on, which the first check of the gallery expects.
    business->SetInitialFolder(true);
    catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>())->SetName("fromwebpage:Web Page");
    // Serves the page locally; its heading "Harbour news" is what the preview check and the
    // imported layout check both look for.
    ScriptedHttpServer site;
    ScriptedHttpServer::Route page;
    page.type = "text/html; charset=utf-8";
    page.body = "<html><body><h1>Harbour news</h1><p>From the web</p></body></html>";
    site.SetRoute("/page.htm", page);

    QStringList boxes;
    // The handler runs once the dialog is modal, while DoModal below blocks, and drives it only
    // through typed keys.
    const auto driver = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            // Keys typed before the window manager gives the dialog the keyboard would go to
            // another window.
            ASSERT_TRUE(WindowManager::TakesKeys(dialog.GetSafeHwnd()));
            CKVTabButtonList& tabs = dialog.GetTabStrip();
            // m_currentTab is checked first because no tab may be current yet while the strip is
            // still filling.
            const auto shows = [&](const char* tab)
            { return Eventually([&] { return tabs.m_currentTab && tabs.m_currentTab->text == tab; }, tab); };
            ASSERT_TRUE(shows("Business"));
            // From Business, Ctrl+Tab goes to Web Page, a second Ctrl+Tab wraps round to First,
            // and Ctrl+Shift+Tab wraps back to Web Page.
            for (const auto& [key, tab] :
                 {std::pair{"ctrl+Tab", "Web Page"}, {"ctrl+Tab", "First"}, {"ctrl+shift+Tab", "Web Page"}})
            {
                ASSERT_TRUE(WindowManager::Key(key));
                ASSERT_TRUE(shows(tab)) << key;
            }
            auto* address = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ADDRESS)->GetSafeHwnd());
            ASSERT_TRUE(address->isVisible()) << "the web page's tab shows its address field";

            // The address field must hold the focus for Return to load the page rather than
            // create.
            ASSERT_TRUE(KeyFocuses("alt+a", address));
            ASSERT_TRUE(WindowManager::Type(site.Url("/page.htm")));
            ASSERT_TRUE(WindowManager::Key("Return"));
            // The page text is read in the application world and polled, since loading finishes
            // some time after Return.
            ASSERT_TRUE(Eventually(
                [&]
                {
                    return RunInPage(dialog.GetWebBrowser(), "document.body.innerText",
                                     QWebEngineScript::ApplicationWorld)
                        .toString()
                        .contains("Harbour news");
                },
                "the preview shows the page"));

            // Enter in the name field now creates: the name is refused, which Load would not do.
            auto* name =
                qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd());
            // The name typed over the proposed one, then the key, whose message box is answered.
            const auto nameThen = [&](const QString& typed, const char* key)
            {
                // Ctrl+A selects the proposed name, so the typed text replaces it instead of
                // adding to it.
                ASSERT_TRUE(KeyFocuses("alt+n", name));
                ASSERT_TRUE(WindowManager::Key("ctrl+a"));
                ASSERT_TRUE(WindowManager::Type(typed));
                ASSERT_TRUE(Eventually([&] { return name->text() == typed; }, "the typed name"));
                // The answering script starts before the key is typed, so the message box that key
                // opens is found and closed with OK; its text is kept for the checks after
                // DoModal.
                ModalScript answer;
                answer.Box("OK").Start();
                ASSERT_TRUE(WindowManager::Key(key));
                ASSERT_TRUE(Eventually([&] { return answer.Finished(); }, key));
                boxes << answer.boxTexts;
            };
            // Return with a name holding "/" must bring the refusal; Alt+R with a plain name
            // creates and brings the import's note.
            nameThen("Spring/Summer", "Return");
            nameThen("Spring", "alt+r");
        });
    CDlgNewsletterCreate dialog(m_app->GetContext(), &catalogue, false, &window);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Exactly two boxes: the refusal first, then the note.
    ASSERT_EQ(boxes.size(), 2) << "the refusal and the import's note";
    EXPECT_EQ(boxes.front(), "Can't create newsletter file:\n" + Document("Spring/Summer.kvnl") +
                                 "\n\nThe name cannot hold the character \"/\". Choose a name without it.");
    EXPECT_EQ(dialog.m_projectName, "Spring");
    ASSERT_NE(dialog.m_imported, nullptr);
    EXPECT_TRUE(dialog.m_imported->Layout().GetString(ndb::LayoutHtml).contains("Harbour news"));
}

// Each group box's letter puts the focus into the first field it frames.
TEST_F(RoadKeys, GroupBoxLettersReachTheirFirstFields)
{
    CMainWnd& window = StartProgram();
    const auto driver = WhenModal<CDlgUserAdd>(
        [&](CDlgUserAdd& dialog)
        {
            ASSERT_TRUE(WindowManager::TakesKeys(dialog.GetSafeHwnd()));
            // Each pair is a group box's letter and the first field it frames; Alt with the letter
            // must move the focus there.
            for (const auto& [letter, id] : {std::pair{"n", IDC_TITLE},
                                             {"u", IDC_FIELD_1},
                                             {"a", IDC_USER_ADD_ADDRESS},
                                             {"y", IDC_COMPANY},
                                             {"p", IDC_BUSINESS},
                                             {"g", IDC_EMAIL}})
                EXPECT_TRUE(
                    KeyFocuses(QStringLiteral("alt+") + letter, dialog.GetDlgItem(id)->GetSafeHwnd()));
            // Escape closes the dialog, so DoModal returns IDCANCEL.
            EXPECT_TRUE(WindowManager::Key("Escape"));
        });
    CDlgUserAdd dialog(CDlgUserAdd::ModeAdd, &window);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Test Send asks with Yes focused, so Enter goes on to the Send dialog.
TEST_F(RoadKeys, TestSendQuestionWaitsWithYesUnderEnter)
{
    // The newsletter gets an id, a sender address and a saved test recipient before the program
    // starts, so Test Send has everything it asks for.
    ndb::CNdbNewsletter letter(QStringLiteral("Road"));
    letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    letter.Sender().SetField(ndb::SenderFromAddress, ndb::CNdbFieldValue(QStringLiteral("news@example.org")));
    ASSERT_TRUE(letter.Save(Document("Road.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
    ndb::CNdbUser reader;
    reader.SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("reader@example.org")));
    ASSERT_TRUE(TestRecipient::Save(reader));
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(Document("Road.kvnl")));

    QString focused;
    bool sendDialog = false;
    // The steps run in order: first the question box, then the Send dialog that answering Yes
    // opens.
    ModalScript script;
    script
        .Then(ModalWindows::IsMessageBox,
              [&](QWidget* box)
              {
                  ASSERT_TRUE(WindowManager::TakesKeys(box));
                  // The focused widget must be a push button marked default; its text loses the
                  // "&" mnemonic mark so it compares as plain "Yes".
                  auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
                  focused = button ? button->text().remove(u'&') : QString();
                  EXPECT_TRUE(button && button->isDefault());
                  EXPECT_TRUE(WindowManager::Key("Return"));
              })
        .Then(IsSendDialog,
              [&](QWidget* dialog)
              {
                  sendDialog = true;
                  // A queued reject closes the Send dialog after this handler returns, not from
                  // inside it.
                  QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
              })
        .Start();
    ASSERT_TRUE(ChooseMenuItem(window, {QStringLiteral("&Tools"), QStringLiteral("&Test Send...")}));
    // Done only when both steps have run and no modal window is left open.
    EXPECT_TRUE(Eventually([&] { return script.Finished() && !QApplication::activeModalWidget(); },
                           "the question and the Send dialog"));
    EXPECT_EQ(focused, "Yes");
    EXPECT_TRUE(sendDialog) << "Enter answered Yes";
}
