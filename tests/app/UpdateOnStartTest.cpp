// The update check at start-up as the program runs it: the main window shows first and answers
// while the store is asked, the person hears only of an update found, and an update that must
// end the program closes the window as Exit does.
#include "ShellTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "support/CaseWait.h"
#include "support/ScriptedHttpServer.h"
#include "support/SilentPeer.h"
#include "support/WindowThreadWatch.h"

#include "platform/ui/BackgroundCall.h"
#include "platform/ui/ListCtrl.h"
#include "res/dialogs/Update.h"
#include "servicesui/DlgUpdate.h"

using namespace DialogTest;
using namespace ShellTest;

namespace
{
class UpdateOnStart : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        ShellHooks::Get().checkUpdateOnStart = &CDlgUpdate::CheckOnStart;
    }
    static void UseStore(const QString& address)
    {
        WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("StoreAddress"), address);
    }
};
} // namespace

TEST_F(UpdateOnStart, ASilentStoreLeavesTheNewWindowAnswering)
{
    const SilentPeer silent;
    UseStore(QStringLiteral("http://127.0.0.1:%1").arg(silent.Port()));
    // Watched from before the start: a check made on the window's thread would hold the start-up
    // until the store was given up, and the window would answer only once the silence was over.
    WindowThreadWatch watch(silent);
    CMainWnd& window = StartProgram();
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the new window answers while the store is asked";
    EXPECT_FALSE(OpenMenuItems(window, "&Tools").empty()) << "a menu opens";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing is said while nothing was found";
}

TEST_F(UpdateOnStart, AnUpdateFoundIsOfferedOverTheMainWindow)
{
    ScriptedHttpServer store;
    store.SetReply("/kv/update.asp",
                   "<?xml version=\"1.0\"?><kvupdates status=\"ok\"><package type=\"files\" id=\"7\" "
                   "name=\"Templates\" description=\"d\" fileurl=\"" +
                       store.Url("/p.zip") +
                       "\" filesize=\"100\" md5=\"00\" date=\"2008,5,17,10,30,0\"/></kvupdates>");
    UseStore(store.Url(""));
    // The answer may come while the window is still starting: the person answers whenever it shows.
    QString question;
    QWidget* questionOwner = nullptr;
    QWidget* updateOwner = nullptr;
    QStringList listed;
    ModalScript script;
    script
        .Then([](QWidget* w) { return dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w)) != nullptr; },
              [&](QWidget* box)
              {
                  question = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(box))->m_text;
                  questionOwner = box->parentWidget();
                  ClickButton(box, "Yes");
              })
        .ThenTitled("Update",
                    [&](QWidget* update)
                    {
                        updateOwner = update->parentWidget();
                        auto* list =
                            dynamic_cast<CListCtrl*>(CWnd::FromHandle(update)->GetDlgItem(IDC_UPDATE_LIST));
                        for (int row = 0; list && row < list->GetItemCount(); ++row)
                            listed << list->GetItemText(row, 1);
                        ClickButton(update, "Cancel");
                    });
    script.Start();
    CMainWnd& window = StartProgram();
    EXPECT_TRUE(WaitFor([&] { return script.Finished(); }));
    EXPECT_EQ(question, "New updates available! Do you want to install them now?");
    EXPECT_EQ(questionOwner, window.GetSafeHwnd()) << "asked over the main window";
    EXPECT_EQ(updateOwner, window.GetSafeHwnd());
    EXPECT_EQ(listed, QStringList{"Templates"}) << "the packages found are listed without asking again";
    EXPECT_EQ(store.Requests().size(), 1);
    EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(window.IsWindow());
}

// The splash stays over every window: an update found while it shows is offered once it is gone.
TEST_F(UpdateOnStart, AnUpdateFoundDuringTheSplashIsOfferedAfterIt)
{
    ScriptedHttpServer store;
    store.SetReply("/kv/update.asp",
                   "<?xml version=\"1.0\"?><kvupdates status=\"ok\"><package type=\"files\" "
                   "id=\"7\" name=\"Templates\" description=\"d\" fileurl=\"" +
                       store.Url("/p.zip") +
                       "\" filesize=\"100\" md5=\"00\" date=\"2008,5,17,10,30,0\"/></kvupdates>");
    UseStore(store.Url(""));
    const CBackgroundCall* check = nullptr;
    ShellHooks::Get().checkUpdateOnStart =
        [&check](CWnd* parent, CBackgroundCall& call, std::function<void()> end)
    {
        check = &call;
        CDlgUpdate::CheckOnStart(parent, call, std::move(end));
    };
    CKelvora& app = MakeProgram();
    bool splashShownWithTheQuestion = true;
    ModalScript script;
    script.Then([](QWidget* w) { return dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w)) != nullptr; },
                [&](QWidget* box)
                {
                    const CWndSplash* splash = app.GetMainWnd()->GetSplash();
                    splashShownWithTheQuestion = splash && splash->IsWindow() && splash->IsWindowVisible();
                    ClickButton(box, "No");
                });
    script.Start();
    ASSERT_TRUE(app.InitInstance());
    CMainWnd& window = *app.GetMainWnd();
    CWndSplash* splash = window.GetSplash();
    ASSERT_TRUE(splash && splash->IsWindowVisible());
    // The splash ends when the case says so: on a busy machine the answer may take longer than
    // the splash's own time.
    splash->KillTimer(CWndSplash::TimerId);
    ASSERT_TRUE(WaitFor([&] { return check && !check->IsRunning(); }))
        << "the answer arrives while the splash still shows";
    EXPECT_EQ(store.Requests().size(), 1);
    EXPECT_FALSE(script.Finished()) << "nothing is asked under the splash";
    splash->SendMessage(WM_TIMER, CWndSplash::TimerId);
    EXPECT_TRUE(WaitFor([&] { return script.Finished(); }));
    EXPECT_FALSE(splashShownWithTheQuestion);
}

// The newsletter is asked about as at Exit: Cancel keeps the program and the newsletter.
TEST_F(UpdateOnStart, AnUpdateThatEndsTheProgramClosesTheWindowAsExitDoes)
{
    std::function<void()> mustEnd;
    ShellHooks::Get().checkUpdateOnStart = [&](CWnd*, CBackgroundCall&, std::function<void()> end)
    { mustEnd = std::move(end); };
    const QString path = Document("June.kvnl");
    ASSERT_TRUE(WriteNewsletter(path, "June"));
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(mustEnd);
    ASSERT_TRUE(window.OpenNewsletter(path));
    m_app->GetContext()->GetCurrentNewsletter()->SetModified(true);

    {
        ModalScript answers;
        answers.Box("Cancel").Start();
        mustEnd();
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        AwaitQueuedEvents();
        ASSERT_EQ(answers.boxTexts, QStringList{"Do you want to save changes to newsletter \"June\"?"});
    }
    EXPECT_TRUE(window.IsWindow());
    ASSERT_NE(m_app->GetContext()->GetCurrentNewsletter(), nullptr);
    EXPECT_TRUE(m_app->GetContext()->GetCurrentNewsletter()->IsModified());

    ModalScript answers;
    answers.Box("No").Start();
    mustEnd();
    EXPECT_TRUE(WaitFor([&] { return !window.IsWindow(); })) << "the program ends";
}
