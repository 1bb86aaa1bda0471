#include "CreateDialogSupport.h"
#include "support/NoProxy.h"

#include "app/ShellHooks.h"
#include "servicesui/DlgUpdate.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace ShellTest;

namespace
{
// Points every proxy setting a client library or the web engine reads at a listener of the test,
// so that any call meant for another machine reaches it; the machine's own addresses stay
// direct. The settings are taken away again at the end. The listener answers on a thread of its
// own: the update check waits for its answer on the UI thread, so a listener there would only
// answer once the client had given up.
class RecordingProxy
{
public:
    RecordingProxy()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_TRUE(m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                    ::listen(m_socket, 16) == 0 &&
                    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            << "the recording proxy listens";
        m_thread = std::thread([this] { Answer(); });
        const QByteArray url = "http://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port));
        for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
            qputenv(name, url);
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
    }
    ~RecordingProxy()
    {
        ClearProxyEnvironment();
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }

    // Connections that reached the listener so far.
    int Connections() const { return m_connections; }

private:
    // Each call is noted and refused at once, as a proxy that cannot reach the host does.
    void Answer()
    {
        static const char Refusal[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
                                      "Connection: close\r\n\r\n";
        while (!m_stop)
        {
            pollfd entry{m_socket, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++m_connections;
            std::ignore = ::send(client, Refusal, sizeof(Refusal) - 1, MSG_NOSIGNAL);
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    int m_socket = -1;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_connections = 0;
    std::thread m_thread;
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

    const ModalWatchdog watchdog(60000);
    bool galleryShown = false;
    const auto driver = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            EXPECT_TRUE(QTest::qWaitFor(
                [&]
                {
                    return RunInPage(dialog.GetGalleryBrowser(), "document.images.length > 0",
                                     QWebEngineScript::MainWorld)
                        .toBool();
                },
                15000))
                << "the installed templates are shown";
            galleryShown = true;
            ClickButton(dialog, IDCANCEL);
        });
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Create Newsletter..."}));
    EXPECT_TRUE(galleryShown);

    {
        ModalAnswers answers;
        answers.Box(QStringLiteral("OK"));
        ASSERT_TRUE(ChooseMenuItem(window, {"&Tools", "Check for &Updates"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Done(); }, 10000));
        ASSERT_EQ(answers.boxTexts.size(), 1);
        EXPECT_TRUE(answers.boxTexts[0].startsWith("No update source is set."))
            << answers.boxTexts[0].toStdString();
    }
    EXPECT_EQ(outside.Connections(), 0) << "nothing was asked of another machine";

    // The listener does catch a call for another machine: with a store address, the check goes out.
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("StoreAddress"),
                          QStringLiteral("http://store.example.invalid"));
    // The update window asks in the background and says itself that the store did not answer.
    ModalAnswers answers;
    answers.Leave().Box(QStringLiteral("OK"));
    ASSERT_TRUE(ChooseMenuItem(window, {"&Tools", "Check for &Updates"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return outside.Connections() > 0 && answers.Done(); }, 30000));
}
