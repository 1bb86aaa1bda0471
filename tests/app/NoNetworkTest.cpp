#include "CreateDialogSupport.h"
#include "support/CaseWait.h"
#include "support/NoProxy.h"
#include "support/RecordingListener.h"

#include "app/ShellHooks.h"
#include "servicesui/DlgUpdate.h"

using namespace ShellTest;

namespace
{
// Points every proxy setting a client library or the web engine reads at a listener of the test,
// so that any call meant for another machine reaches it and is turned away at once; the
// machine's own addresses stay direct. The settings are taken away again at the end.
class RecordingProxy
{
public:
    RecordingProxy()
    {
        EXPECT_GT(m_listener.Port(), 0) << "the recording proxy listens";
        const QByteArray url = m_listener.Url(QString()).toLatin1();
        for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
            qputenv(name, url);
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
    }
    ~RecordingProxy() { ClearProxyEnvironment(); }

    // The first line of each call that reached the proxy so far.
    QByteArrayList Calls() const { return m_listener.Lines(); }

private:
    RecordingListener m_listener;
};
} // namespace

class NoNetwork : public ShellTest::ShellProgram
{
};

// With no store address set, a fresh program starts, shows the gallery with its offline notice and
// checks for updates without one call leaving the machine.
TEST_F(NoNetwork, WithoutAStoreAddressNothingLeavesTheMachine)
{
    RecordingProxy outside;
    ShellHooks::Get().runUpdate = &CDlgUpdate::Run;
    CMainWnd& window = StartProgram();

    bool galleryShown = false;
    const auto driver = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            EXPECT_TRUE(WaitFor(
                [&]
                {
                    return RunInPage(dialog.GetGalleryBrowser(), "document.images.length > 0",
                                     QWebEngineScript::MainWorld)
                        .toBool();
                }))
                << "the installed templates are shown";
            galleryShown = true;
            ClickButton(dialog, IDCANCEL);
        });
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Create Newsletter..."}));
    EXPECT_TRUE(galleryShown);

    {
        ModalScript answers;
        answers.Box(QStringLiteral("OK")).Start();
        ASSERT_TRUE(ChooseMenuItem(window, {"&Tools", "Check for &Updates"}));
        EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
        ASSERT_EQ(answers.boxTexts.size(), 1);
        EXPECT_TRUE(answers.boxTexts[0].startsWith("No update source is set."))
            << answers.boxTexts[0].toStdString();
    }
    EXPECT_TRUE(outside.Calls().isEmpty())
        << "nothing was asked of another machine: " << outside.Calls().join(" | ").toStdString();

    // The listener does catch a call for another machine: with a store address, the check goes out.
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("StoreAddress"),
                          QStringLiteral("http://store.example.invalid"));
    // The update window asks in the background and says itself that the store did not answer.
    ModalScript answers;
    answers.Leave().Box(QStringLiteral("OK")).Start();
    ASSERT_TRUE(ChooseMenuItem(window, {"&Tools", "Check for &Updates"}));
    EXPECT_TRUE(WaitFor([&] { return !outside.Calls().isEmpty() && answers.Finished(); }));
}
