#include "reports/ReportText.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbUser.h"
#include "reports/DeliveryCounts.h"

#include <gtest/gtest.h>

TEST(ReportTextTest, ShortenWithEllipsisCutsOnlyPastTheLimitAndThree)
{
    struct Case
    {
        int length;
        bool shortened;
        int resultLength;
    };
    for (const Case& c : {Case{42, false, 42}, Case{43, true, 40}, Case{0, false, 0}, Case{3, false, 3}})
    {
        QString text(c.length, u'x');
        EXPECT_EQ(ShortenWithEllipsis(text, 40), c.shortened) << c.length;
        EXPECT_EQ(text.size(), c.resultLength);
        if (c.shortened)
        {
            EXPECT_TRUE(text.endsWith(QStringLiteral("xx...")));
        }
    }
}

TEST(ReportTextTest, LineBreaksBecomeBreakTags)
{
    EXPECT_EQ(LineBreaksToHtml(QStringLiteral("a\r\nb\nc")), QStringLiteral("a<br />b<br />c"));
    EXPECT_EQ(LineBreaksToHtml(QStringLiteral("\r")), QString());
}

TEST(ReportTextTest, LocalTimesFollowTheFormatAndTheZone)
{
    const qint64 time = QDateTime(QDate(2008, 3, 30), QTime(3, 4, 5)).toSecsSinceEpoch();
    EXPECT_EQ(FormatLocalTime(time, QStringLiteral("%m/%d/%Y %H:%M:%S")),
              QStringLiteral("03/30/2008 03:04:05"));
    EXPECT_EQ(LocalMidnight(time), QDateTime(QDate(2008, 3, 30), QTime(0, 0)).toSecsSinceEpoch());
}

// Sent counts only the recipients whose message a server took. A refusal or a deferral leaves the
// recipient not sent, whether a server gave it after it greeted (a 452 at RCPT, the log counting
// an attempt) or none was reached.
TEST(ReportTextTest, DeliveryCountsFollowTheSendLog)
{
    struct Outcome
    {
        int status; // -1 for no entry
        int attempts;
    };
    const Outcome outcomes[] = {
        {ndb::NdbSendSent, 1},
        {ndb::NdbSendSent, 2},
        {ndb::NdbSendFailed, 1},
        {ndb::NdbSendFailedPermanently, 1},
        {ndb::NdbSendFailedPermanently, 0},
        {ndb::NdbSendPending, 1},
        {ndb::NdbSendPending, 0},
        {ndb::NdbSendPending, 0},
        {ndb::NdbSendUnknown, 1},
        {-1, 0},
        {0, 0},
        // An entry that only counts an attempt has no status.
        {-1, 1},
        // A status the sender never writes.
        {99, 1},
    };
    ndb::CNdbNewsletter newsletter;
    int n = 0;
    for (const Outcome& outcome : outcomes)
    {
        auto user = std::make_unique<ndb::CNdbUser>();
        const QString address = QStringLiteral("u%1@x.se").arg(n++);
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
        newsletter.Users().AddUser(std::move(user));
        for (int i = 0; i < outcome.attempts; ++i)
            newsletter.Log().CountAttempt(address);
        if (outcome.status >= 0)
            newsletter.Log().SetStatus(outcome.status, address);
    }

    DeliveryCounts counts;
    CountDeliveryStatus(newsletter, counts);
    EXPECT_EQ(counts.total, 13);
    EXPECT_EQ(counts.notSent, 9);
    EXPECT_EQ(counts.unknown, 1);
    EXPECT_EQ(counts.delivered, 2);
    EXPECT_EQ(counts.pending, 3) << "pending whether or not a server deferred it";
    EXPECT_EQ(counts.failed + counts.failedPermanently, 3);
    EXPECT_EQ(counts.notSent + counts.delivered + counts.unknown, counts.total - 1);
}
