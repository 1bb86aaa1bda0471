// A server that takes messages and does not answer their end: each such recipient may have the
// newsletter, counts as "unknown" on its own in the Send Status window. A relay that leaves a few
// in a row, or too many of its last, stops the send with words that name it, the rest pending; an
// exchanger stops only its own share, and the end names it. The next Send asks about the
// recipients in doubt, saying what happened to them.
#include "PanelPicture.h"
#include "SendDialogSupport.h"
#include "controls/ReasonText.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/SendStatusAccessible.h"
#include "peers/UnansweringSmtpServer.h"
#include "res/dialogs/SendStatus.h"
#include "support/FreeLoopbackPort.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{
using namespace SendTest;

// What the server does after each recipient's message, in the order of the list: "close" keeps
// it and closes without an answer, "kept" answers 250. The answer after the second message
// breaks the row; the third "close" of the next row stops the send, before the last four.
const QStringList ThreeInARow{"close", "close", "kept", "close", "close",
                              "close", "kept",  "kept", "kept",  "kept"};

// A relay that answers every other end: the sixth left unanswered, of twelve, stops the send.
QStringList EveryOther()
{
    QStringList afterTheMessage;
    for (int i = 0; i < 40; ++i)
        afterTheMessage << (i % 2 == 0 ? "kept" : "close");
    return afterTheMessage;
}

QString AddressOf(const QStringList& afterTheMessage, int index)
{
    return QStringLiteral("%1-%2@one.test").arg(afterTheMessage[index]).arg(index);
}

const QString StoppedWords =
    QStringLiteral("The mail server %1 did not answer after the whole message %2: those recipients may have "
                   "received it, and their status is \"unknown\". Sending stopped; the recipients not mailed "
                   "yet stay pending and go out with the next Send.");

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
    }
    void TearDown() override { CKVSmtpServer::SetTakePauseForTesting(500); }

    void MakeNewsletter(const QStringList& afterTheMessage)
    {
        m_afterTheMessage = afterTheMessage;
        m_newsletter = MakeRelayed(int(afterTheMessage.size()), m_server.Port());
        for (int i = 0; i < int(afterTheMessage.size()); ++i)
            m_newsletter->Users().GetUserAt(i)->SetField(ndb::UserEmail,
                                                         ndb::CNdbFieldValue(AddressOf(afterTheMessage, i)));
        m_context.newsletter = m_newsletter.get();
    }

    // Sends until the send stops itself after the handled recipients, and checks what the person
    // is told and shown then, and what the log keeps of every recipient.
    void SendUntilStopped(const QString& words, int handled)
    {
        CDlgSendStatus dialog(&m_context, nullptr, false);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        m_app.window = dialog.GetSafeHwnd();
        ASSERT_TRUE(WaitFor([&] { return !m_app.messages.isEmpty() && !dialog.IsWindowVisible(); }));
        m_app.window = nullptr;
        EXPECT_EQ(m_app.messages, QStringList{words});
        EXPECT_EQ(m_app.types.value(0) & MB_ICONERROR, UINT(MB_ICONERROR));

        // Unknown is a figure of its own, on the panel, to a screen reader and in the announcement.
        const std::vector<CSendCounterRow::Counter> counters = dialog.GetCounters();
        QStringList shown;
        for (const CSendCounterRow::Counter& counter : counters)
            shown << counter.label + u' ' + QString::number(counter.value);
        const auto sent =
            int(std::count(m_afterTheMessage.begin(), m_afterTheMessage.begin() + handled, "kept"));
        const int unknown = handled - sent;
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Emails sent: %1").arg(handled),
                                      QStringLiteral("Successful: %1").arg(sent), "Failed: 0", "Deferred: 0",
                                      QStringLiteral("Unknown: %1").arg(unknown)}));
        EXPECT_EQ(UnknownCounterHeard(dialog), QStringLiteral("Unknown: %1 = %1").arg(unknown));
        EXPECT_EQ(
            dialog.GetSpokenProgress(),
            QStringLiteral("Finished: %1 sent, 0 failed, 0 deferred, %2 unknown").arg(sent).arg(unknown));

        EXPECT_EQ(int(m_server.Messages().size()), handled) << "nobody after the bound was mailed";
        for (int i = 0; i < int(m_afterTheMessage.size()); ++i)
        {
            const QString address = AddressOf(m_afterTheMessage, i);
            const int expected = i >= handled                      ? 0
                                 : m_afterTheMessage[i] == u"kept" ? ndb::NdbSendSent
                                                                   : ndb::NdbSendUnknown;
            EXPECT_EQ(StatusOfAddress(*m_newsletter, address), expected) << address.toStdString();
        }
        const std::vector<ndb::CNdbUser*> users = AllUsers(*m_newsletter);
        EXPECT_EQ(SendTest::NextSendMails(*m_newsletter),
                  std::vector<ndb::CNdbUser*>(users.begin() + handled, users.end()))
            << "the rest wait for the next Send";
    }

    QStringList m_afterTheMessage;
    PictureTakingApp m_app{IDYES};
    UnansweringSmtpServer m_server;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    CTestContext m_context;
};

// On X: the window as the person sees it when the send stops, kept as a picture.
TEST_F(UnansweredEnds, ARelayThatNeverAnswersTheEndStopsTheSendNamingIt)
{
    MakeNewsletter(ThreeInARow);
    SendUntilStopped(
        StoppedWords.arg(QStringLiteral("127.0.0.1:%1").arg(m_server.Port()), "3 times in a row"), 6);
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
    EXPECT_EQ(int(m_server.Messages().size()), int(ThreeInARow.size()));
    for (int i = 0; i < int(ThreeInARow.size()); ++i)
        EXPECT_EQ(StatusOfAddress(*m_newsletter, AddressOf(ThreeInARow, i)),
                  ThreeInARow[i] == u"kept" ? ndb::NdbSendSent : ndb::NdbSendUnknown)
            << AddressOf(ThreeInARow, i).toStdString();
}

// A relay that answers only every other end never leaves three in a row: more than five of its
// last twenty stop the send all the same.
TEST_F(UnansweredEnds, ARelayThatAnswersOnlyNowAndThenStopsTheSendAtItsShare)
{
    MakeNewsletter(EveryOther());
    SendUntilStopped(StoppedWords.arg(QStringLiteral("127.0.0.1:%1").arg(m_server.Port()),
                                      "for 6 of its last 12 messages"),
                     12);
}

// Direct delivery of 300 recipients over six domains, each with an exchanger of its own; one of
// them keeps every message and closes without an answer. That exchanger's share stops after three,
// its other recipients pending and saying why; the other five domains are all mailed, each
// recipient once, and the end names the exchanger.
TEST(UnansweredExchanger, StopsOnlyItsOwnShareAndTheEndNamesIt)
{
    AnsweringApp app(IDOK);
    CKVSmtpServer::SetTakePauseForTesting(1);
    const auto pause = qScopeGuard([] { CKVSmtpServer::SetTakePauseForTesting(500); });
    constexpr int Domains = 6;
    constexpr int Recipients = 300;
    constexpr int Closing = 3;
    std::vector<std::unique_ptr<UnansweringSmtpServer>> exchangers;
    std::vector<std::pair<QString, QString>> addressOfDomain;
    QStringList domains;
    for (int d = 0; d < Domains; ++d)
    {
        const QString host = QStringLiteral("127.0.0.%1").arg(d + 2);
        exchangers.push_back(
            std::make_unique<UnansweringSmtpServer>(host, d == 0 ? 0 : exchangers[0]->Port()));
        ASSERT_TRUE(exchangers.back()->IsRunning()) << host.toStdString();
        domains << QStringLiteral("d%1.test").arg(d);
        addressOfDomain.emplace_back(domains.back(), host);
    }
    const LocalMailExchangers dns(exchangers[0]->Port(), addressOfDomain);
    ASSERT_TRUE(dns.Dns().IsRunning());

    auto newsletter = SendTest::MakeNewsletter(Recipients, domains);
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
    SetSender(*newsletter, ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 10));
    std::vector<QStringList> addressesOf(Domains);
    for (int i = 0; i < Recipients; ++i)
    {
        const int d = i % Domains;
        const QString address =
            QStringLiteral("%1-%2@%3").arg(d == Closing ? "close" : "kept").arg(i).arg(domains[d]);
        newsletter->Users().GetUserAt(i)->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
        addressesOf[size_t(d)] << address;
    }
    CTestContext context;
    context.newsletter = newsletter.get();
    {
        CDlgSendStatus dialog(&context, nullptr, false);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        ASSERT_TRUE(WaitFor([&] { return !app.messages.isEmpty(); })) << "the end said nothing";
        EXPECT_EQ(dialog.GetCurrentLine(), QStringLiteral("Finished..."));
        EXPECT_EQ(
            app.messages,
            QStringList{"The mail server mx.d3.test did not answer after the whole message 3 times in "
                        "a row: those recipients may have received it, and their status is \"unknown\". "
                        "It was sent no more: the recipients it takes mail for who were not mailed yet "
                        "stay pending and go out with the next Send."});
        EXPECT_EQ(app.types.value(0) & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
        const int kept = int(exchangers[Closing]->Messages().size());
        EXPECT_GE(kept, 3);
        EXPECT_LT(kept, Recipients / Domains / 2) << "the exchanger was set aside soon";
        EXPECT_EQ(dialog.GetCounters().front().value, Recipients / Domains * (Domains - 1) + kept)
            << "every message a server took, or may have, and no other";
        EXPECT_EQ(dialog.GetUnknownCount(), kept);
        EXPECT_EQ(dialog.GetDeferredCount(), Recipients / Domains - kept);
        QTest::mouseClick(AbortButton(dialog), Qt::LeftButton);
    }

    for (int d = 0; d < Domains; ++d)
    {
        SCOPED_TRACE(domains[d].toStdString());
        QStringList received;
        for (const QByteArray& message : exchangers[size_t(d)]->Messages())
            received << ReadCopy(message).to;
        received.sort();
        if (d != Closing)
        {
            QStringList expected = addressesOf[size_t(d)];
            expected.sort();
            EXPECT_EQ(received, expected) << "each recipient mailed once";
        }
        for (const QString& address : addressesOf[size_t(d)])
        {
            const ndb::CNdbLogEntry* entry = newsletter->Log().FindEntry(address);
            ASSERT_TRUE(entry) << address.toStdString();
            const int status = entry->GetInt(ndb::LogEntryStatus);
            if (d != Closing)
                EXPECT_EQ(status, ndb::NdbSendSent) << address.toStdString();
            else if (received.contains(address))
                EXPECT_EQ(status, ndb::NdbSendUnknown) << address.toStdString();
            else
            {
                EXPECT_EQ(status, ndb::NdbSendPending) << address.toStdString();
                EXPECT_EQ(
                    StoredReasonText(entry->GetString(ndb::LogEntryReason)),
                    QStringLiteral("not sent: the mail server mx.d3.test did not answer after the whole "
                                   "message for earlier recipients, so this send mailed it no more"))
                    << address.toStdString();
            }
        }
    }

    // The next Send gives the exchanger one message on trial; left unanswered too, it is set aside
    // again at once, and the rest of its share stays pending.
    const int keptBefore = int(exchangers[Closing]->Messages().size());
    app.messages.clear();
    {
        CDlgSendStatus again(&context, nullptr, false);
        ASSERT_TRUE(again.Create(IDD_SEND_STATUS));
        ASSERT_TRUE(WaitFor([&] { return again.GetCurrentLine() == QLatin1String("Finished..."); }));
        EXPECT_EQ(int(exchangers[Closing]->Messages().size()), keptBefore + 1);
        EXPECT_EQ(again.GetUnknownCount(), 1);
        EXPECT_EQ(again.GetDeferredCount(), Recipients / Domains - keptBefore - 1);
        EXPECT_TRUE(app.messages.contains(
            "The mail server mx.d3.test did not answer after the whole message again, for the one message it "
            "was given on trial after an earlier send had set it aside: that recipient may have received "
            "it, and its status is \"unknown\". It was sent no more: the recipients it takes mail for who "
            "were not mailed yet stay pending and go out with the next Send."))
            << app.messages.join(u'|').toStdString();
        QTest::mouseClick(AbortButton(again), Qt::LeftButton);
    }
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
