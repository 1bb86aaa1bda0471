// A server that takes messages and does not answer their end: each such recipient may have the
// newsletter, counts as "unknown" on its own in the Send Status window, and after a few in a row
// the send stops with words that name the server, the rest pending. The next Send asks about the
// recipients in doubt, saying what happened to them.
#include "PanelPicture.h"
#include "SendDialogSupport.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/SendStatusAccessible.h"
#include "peers/UnansweringSmtpServer.h"
#include "res/dialogs/SendStatus.h"
#include "support/FreeLoopbackPort.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{
using namespace SendTest;

// What the server does after each recipient's message, in the order of the list: "close" keeps
// it and closes without an answer, "kept" answers 250. The answer after the second message
// breaks the row; the third "close" of the next row stops the send, before the last four.
const char* const AfterTheMessage[] = {"close", "close", "kept", "close", "close",
                                       "close", "kept",  "kept", "kept",  "kept"};
constexpr int Handled = 6;

QString AddressOf(int index)
{
    return QStringLiteral("%1-%2@one.test").arg(QLatin1String(AfterTheMessage[index])).arg(index);
}

// The message boxes answered at once, each with a picture of the Send Status window as it stood
// when the box came.
class PictureTakingApp : public AnsweringApp
{
public:
    using AnsweringApp::AnsweringApp;

    int DoMessageBox(const QString& prompt, UINT type, UINT help) override
    {
        if (window)
            pictures << window->grab().toImage();
        return AnsweringApp::DoMessageBox(prompt, type, help);
    }

    QWidget* window{nullptr};
    QList<QImage> pictures;
};

int StatusOfAddress(const ndb::CNdbNewsletter& newsletter, const QString& address)
{
    const ndb::CNdbLogEntry* entry = newsletter.Log().FindEntry(address);
    return entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
}

// The panel's counter of recipients in doubt as a screen reader reads it.
QString UnknownCounterHeard(CDlgSendStatus& dialog)
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dialog.GetSafeHwnd());
    QAccessibleInterface* part = window->child(CSendStatusAccessible::Unknown);
    return QStringLiteral("%1 = %2").arg(part->text(QAccessible::Name),
                                         part->valueInterface()->currentValue().toString());
}

class UnansweredEnds : public testing::Test
{
protected:
    void SetUp() override
    {
        CKVSmtpServer::SetTakePauseForTesting(1);
        ASSERT_TRUE(m_server.IsRunning());
        m_newsletter = MakeRelayed(int(std::size(AfterTheMessage)), m_server.Port());
        for (int i = 0; i < int(std::size(AfterTheMessage)); ++i)
            m_newsletter->Users().GetUserAt(i)->SetField(ndb::UserEmail, ndb::CNdbFieldValue(AddressOf(i)));
        m_context.newsletter = m_newsletter.get();
    }
    void TearDown() override { CKVSmtpServer::SetTakePauseForTesting(500); }

    // Sends until the send stops itself, and checks what the person is told and shown then, and
    // what the log keeps of every recipient.
    void SendUntilStopped(const QString& server)
    {
        CDlgSendStatus dialog(&m_context, nullptr, false);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        m_app.window = dialog.GetSafeHwnd();
        ASSERT_TRUE(WaitFor([&] { return !m_app.messages.isEmpty() && !dialog.IsWindowVisible(); }));
        m_app.window = nullptr;
        EXPECT_EQ(
            m_app.messages,
            QStringList{
                QStringLiteral("The mail server %1 did not answer after the whole message 3 times in a row: "
                               "those recipients may have received it, and their status is \"unknown\". "
                               "Sending stopped; the recipients not mailed yet stay pending and go out "
                               "with the next Send.")
                    .arg(server)});
        EXPECT_EQ(m_app.types.value(0) & MB_ICONERROR, UINT(MB_ICONERROR));

        // Unknown is a figure of its own, on the panel, to a screen reader and in the announcement.
        const std::vector<CSendCounterRow::Counter> counters = dialog.GetCounters();
        QStringList shown;
        for (const CSendCounterRow::Counter& counter : counters)
            shown << counter.label + u' ' + QString::number(counter.value);
        EXPECT_EQ(shown,
                  (QStringList{"Emails sent: 6", "Successful: 1", "Failed: 0", "Deferred: 0", "Unknown: 5"}));
        EXPECT_EQ(UnknownCounterHeard(dialog), QStringLiteral("Unknown: 5 = 5"));
        EXPECT_EQ(dialog.GetSpokenProgress(),
                  QStringLiteral("Finished: 1 sent, 0 failed, 0 deferred, 5 unknown"));

        EXPECT_EQ(int(m_server.Messages().size()), Handled) << "nobody after the bound was mailed";
        for (int i = 0; i < int(std::size(AfterTheMessage)); ++i)
        {
            const int expected = i >= Handled                                  ? 0
                                 : QLatin1String(AfterTheMessage[i]) == "kept" ? ndb::NdbSendSent
                                                                               : ndb::NdbSendUnknown;
            EXPECT_EQ(StatusOfAddress(*m_newsletter, AddressOf(i)), expected) << AddressOf(i).toStdString();
        }
        const std::vector<ndb::CNdbUser*> users = AllUsers(*m_newsletter);
        const CDlgSendStatus next(&m_context, nullptr, false);
        EXPECT_EQ(next.GetRecipients(), std::vector<ndb::CNdbUser*>(users.begin() + Handled, users.end()))
            << "the rest wait for the next Send";
    }

    PictureTakingApp m_app{IDYES};
    UnansweringSmtpServer m_server;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    CTestContext m_context;
};

// On X: the window as the person sees it when the send stops, kept as a picture.
TEST_F(UnansweredEnds, ARelayThatNeverAnswersTheEndStopsTheSendNamingIt)
{
    SendUntilStopped(QStringLiteral("127.0.0.1:%1").arg(m_server.Port()));
    ASSERT_EQ(m_app.pictures.size(), 1);
    const QImage& picture = m_app.pictures.front();
    CKVImage background;
    ASSERT_TRUE(background.LoadFromResource(CDlgSendStatus::BackgroundImageId));
    EXPECT_EQ(picture.size(), background.GetBitmap()->Image().size()) << "the panel fills the window";
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    picture.save(QStringLiteral(KV_ARTIFACT_DIR "/send-status-unanswered-ends.png"));

    // The next Send says what happened to the five in doubt; No mails only the rest.
    m_app.usualAnswer = IDNO;
    m_app.messages.clear();
    ASSERT_TRUE(SendThroughTheWindow(*m_newsletter));
    EXPECT_EQ(
        m_app.messages,
        (QStringList{"The mail server did not answer after the whole message for recipients of an earlier "
                     "send, who may have received the newsletter already: 5. Send it to them again?",
                     "Recipients left out: 5. Their status stays \"unknown\" in the send log. To mail them "
                     "later, right-click them in the recipient list, choose Clear Send Status and send "
                     "again."}));
    EXPECT_EQ(int(m_server.Messages().size()), int(std::size(AfterTheMessage)));
    for (int i = 0; i < int(std::size(AfterTheMessage)); ++i)
        EXPECT_EQ(StatusOfAddress(*m_newsletter, AddressOf(i)),
                  QLatin1String(AfterTheMessage[i]) == "kept" ? ndb::NdbSendSent : ndb::NdbSendUnknown)
            << AddressOf(i).toStdString();
}

// Delivered straight to the domain's exchanger, one delivery at a time: the exchanger is named.
TEST_F(UnansweredEnds, AnExchangerThatNeverAnswersTheEndStopsTheSendNamingIt)
{
    const LocalMailExchangers exchangers(m_server.Port(),
                                         {{QStringLiteral("one.test"), QStringLiteral("127.0.0.1")}});
    ASSERT_TRUE(exchangers.Dns().IsRunning());
    SetSender(*m_newsletter, ndb::SenderDelivery, ndb::CNdbFieldValue(ndb::NdbValueSenderKind, 0));
    SetSender(*m_newsletter, ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 1));
    SendUntilStopped(QStringLiteral("mx.one.test"));
}

// The question before mailing the recipients in doubt again says what left them so: a server that
// did not answer after the whole message (closed, silent, or words without a reply code), or a
// send that was stopped while the message was under way, whose log keeps no reason.
TEST(UnansweredEndQuestion, SaysWhatLeftTheRecipientsInDoubt)
{
    using Kind = Reason::Kind;
    const Reason closed{.kind = Kind::Closed, .stage = Reason::Stage::EndOfMessage};
    const Reason silent{.kind = Kind::Silent, .waitedMs = 600000, .stage = Reason::Stage::EndOfMessage};
    const Reason notAReply{.kind = Kind::NotAReply, .text = QStringLiteral("hello there")};
    const Reason stopped;
    const QString unanswered = QStringLiteral("The mail server did not answer after the whole message for "
                                              "recipients of an earlier send, who may have received the "
                                              "newsletter already: %1.");
    const QString interrupted = QStringLiteral("An earlier send was stopped while it was mailing. Recipients "
                                               "who may have received the newsletter already: %1.");
    const QString again = QStringLiteral("Send it to them again?");
    const struct
    {
        const char* name;
        std::vector<Reason> reasons;
        QString question;
    } cases[] = {
        {"unanswered", {closed, silent, notAReply}, unanswered.arg(3) + u' ' + again},
        {"stopped", {stopped, stopped}, interrupted.arg(2) + u' ' + again},
        {"both", {closed, stopped, notAReply}, unanswered.arg(2) + u' ' + interrupted.arg(1) + u' ' + again},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnsweringApp app(IDNO);
        auto newsletter = MakeRelayed(int(c.reasons.size()), FreeLoopbackPort());
        for (size_t i = 0; i < c.reasons.size(); ++i)
        {
            const QString address = newsletter->Users().GetUserAt(int(i))->GetString(ndb::UserEmail);
            newsletter->Log().SetStatus(ndb::NdbSendUnknown, address);
            newsletter->Log().SetReason(address, c.reasons[i]);
        }
        CTestContext context;
        context.newsletter = newsletter.get();
        CDlgSendStatus dialog(&context, nullptr, false);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        ASSERT_TRUE(WaitFor([&] { return app.messages.size() >= 2 && !dialog.IsWindowVisible(); }));
        EXPECT_EQ(app.messages.front(), c.question);
        for (const auto& [address, entry] : newsletter->Log().GetEntries())
            EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown)
                << "No leaves them as they were";
    }
}
} // namespace
