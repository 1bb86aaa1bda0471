#include "ShellTestSupport.h"
#include "editor/WndLayout.h"
#include "platform/net/LocalServer.h"
#include "support/CaseWait.h"
#include "support/OtherAccount.h"
#include "support/PageAnswer.h"
#include "support/PeerGroups.h"
#include "support/SystemProgram.h"

#include <QFile>
#include <QProcess>
#include <QWebEngineView>

#include <algorithm>
#include <iostream>
#include <map>

using namespace ShellTest;

namespace
{
// What another account's listener heard at one address.
struct Heard
{
    int requests{0};
    int withKey{0};
};

// Another account listening at the program's port on the other addresses of this machine, as
// anyone may once the port shows in /proc/net/tcp.
class OtherAccountsListener
{
public:
    OtherAccountsListener(int port, const QStringList& addresses)
    {
        // The other account may have no right to read the checkout (a home folder is its owner's
        // alone): it is handed the script's text, not its path.
        QFile script(QStringLiteral(KV_SOURCE_DIR "/tests/support/key_listener.py"));
        const QString text =
            script.open(QIODevice::ReadOnly) ? QString::fromUtf8(script.readAll()) : QString();
        const QStringList command = OtherAccount::Command(
            SystemPython(), QStringList{QStringLiteral("-c"), text, QString::number(port),
                                        QString::fromLatin1(LocalServer::KeyHeader())} +
                                addresses);
        PeerGroups::StartInOwnGroup(m_process);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(command.first(), command.mid(1));
        if (m_process.waitForStarted())
            m_group.Guard(m_process);
    }

    // Once it listens: the addresses it holds.
    QStringList Ready()
    {
        WaitFor(
            [&]
            {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains("ready\n") || m_process.state() == QProcess::NotRunning;
            });
        QStringList listening;
        for (const QByteArray& line : m_output.split('\n'))
            if (line.startsWith("listening "))
                listening << QString::fromLatin1(line.mid(10));
        return listening;
    }

    // Per address, the requests so far and how many carried the key.
    std::map<QString, Heard> HeardSoFar()
    {
        m_output += m_process.readAllStandardOutput();
        std::map<QString, Heard> heard;
        const QList<QByteArray> lines = m_output.mid(m_output.indexOf("ready\n") + 6).split('\n');
        for (const QByteArray& line : lines)
        {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2)
                continue;
            Heard& at = heard[QString::fromLatin1(fields[0])];
            ++at.requests;
            at.withKey += fields[1] == "1" ? 1 : 0;
        }
        return heard;
    }

    QByteArray Log() const { return m_output; }

private:
    QProcess m_process;
    PeerGroupGuard m_group;
    QByteArray m_output;
};

// What the listener heard, a line per address: the case's evidence, printed as the case ends,
// whichever step it ended at.
class HeardTable
{
public:
    explicit HeardTable(OtherAccountsListener& listener) : m_listener(listener) {}
    ~HeardTable()
    {
        std::string table = "address | requests | with key\n";
        for (const auto& [address, heard] : m_listener.HeardSoFar())
            table += address.toStdString() + " | " + std::to_string(heard.requests) + " | " +
                     std::to_string(heard.withKey) + "\n";
        std::cout << table;
    }
    HeardTable(const HeardTable&) = delete;
    HeardTable& operator=(const HeardTable&) = delete;

private:
    OtherAccountsListener& m_listener;
};

class OwnServerKey : public ShellProgram
{
};
} // namespace

// While another account listens at the program's port on ::1 (where the machine has it) and
// 127.0.0.2, the program shows and edits a newsletter whose pictures name this machine by those
// addresses and by "localhost": the program's pages come from its own server, and no request that
// reaches the other listener carries the key.
TEST_F(OwnServerKey, OnlyTheServersOwnAddressIsGivenTheKey)
{
    const QString why = OtherAccount::Unavailable();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    ASSERT_TRUE(WriteNewsletter(Document("June.kvnl"), "June"));
    CMainWnd& window = StartProgram();
    CKVContext& context = *m_app->GetContext();
    const int port = context.GetServerPort();
    const QStringList otherAddresses{QStringLiteral("::1"), QStringLiteral("127.0.0.2")};
    OtherAccountsListener listener(port, otherAddresses);
    const HeardTable table(listener);
    const QStringList listening = listener.Ready();
    ASSERT_TRUE(listening.contains(QStringLiteral("127.0.0.2"))) << listener.Log().toStdString();

    ASSERT_TRUE(window.OpenNewsletter(Document("June.kvnl")));
    {
        const auto lock = context.WriteDocument();
        context.GetCurrentNewsletter()->Layout().SetField(
            ndb::LayoutHtml,
            ndb::CNdbFieldValue(QStringLiteral("<p>Harbour lights</p>"
                                               "<img src=\"http://[::1]:%1/a.png\" alt=\"a\" />"
                                               "<img src=\"http://127.0.0.2:%1/b.png\" alt=\"b\" />"
                                               "<img src=\"http://localhost:%1/c.png\" alt=\"c\" />")
                                    .arg(port)));
    }
    CWndLayout& layout = window.GetNewsletterView().GetLayout();
    // The page shows, or the program's server refused it for want of the key: the browser shows
    // the refusal's word, in a page of its own that the program's editing never reaches.
    QString body;
    const auto pageShown = [&]
    {
        auto* view = qobject_cast<QWebEngineView*>(layout.GetBrowser().GetSafeHwnd());
        return WaitFor(
                   [&]
                   {
                       body = PageAnswer(view->page(),
                                         QStringLiteral("document.body ? document.body.innerText : ''"))
                                  .value_or(QVariant())
                                  .toString();
                       return body.contains("Harbour lights") || body.contains("Forbidden");
                   }) &&
               body.contains("Harbour lights");
    };
    layout.Refresh();
    ASSERT_TRUE(pageShown()) << "the program's own page is shown: " << body.toStdString();
    PressKey(window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(layout.IsEditing());
    ASSERT_TRUE(pageShown()) << "the page in the editor: " << body.toStdString();
    EXPECT_TRUE(layout.GetPageUrl().startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(port)))
        << layout.GetPageUrl().toStdString();
    EXPECT_TRUE(WaitFor(
        [&]
        {
            const auto heard = listener.HeardSoFar();
            return std::all_of(listening.begin(), listening.end(),
                               [&](const QString& address) { return heard.count(address) > 0; });
        }))
        << "the pictures were asked at the other addresses: " << listener.Log().toStdString();

    for (const auto& [address, heard] : listener.HeardSoFar())
        EXPECT_EQ(heard.withKey, 0) << address.toStdString();
}
