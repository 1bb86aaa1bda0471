/*
 * Builds a newsletter for the report tests, with a fixed id and name, recipients each with an
 * optional send status, counted attempts, and a sender whose statistics flags can be switched on.
 * Answer scripts the statistics service's reply to one command at ServicePath. Page builds a
 * report page over the newsletter, pointed at that path on the scripted server, so replies must be
 * set before the page is rendered.
 */
#pragma once

#include "support/NoProxy.h"
#include "support/ScriptedHttpServer.h"

#include "ndb/NdbNewsletter.h"
#include "ndb/NdbUser.h"
#include "reports/ReportPage.h"

#include <QDateTime>

#include <memory>

// A newsletter with a sender profile, recipients and a send log, and a scripted statistics
// service for its report page.
class ReportFixture
{
public:
    // Answer keys each reply by this path plus "?cmd=" and the command. Page hands the page the
    // server's address for the same path, so the page's requests meet those replies.
    static inline const QString ServicePath =
        QStringLiteral("/site/admin/ws_stats_newsletter_services_lamp.php");

    ReportFixture()
    {
        ClearProxyEnvironment();
        m_newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(QStringLiteral("{CHANNEL-1}")));
        // The name holds an ampersand, which the rendered title must give as &amp;.
        m_newsletter.SetField(ndb::NewsletterName,
                              ndb::CNdbFieldValue(QStringLiteral("Spring & Summer News")));
    }

    // A status below 0, the default, leaves the recipient with no send-log entry; 0 and up make an
    // entry with that status. Empty names are still set as fields.
    ndb::CNdbUser& AddRecipient(const QString& address, int status = -1, const QString& first = {},
                                const QString& last = {})
    {
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
        user->SetField(ndb::UserFirstName, ndb::CNdbFieldValue(first));
        user->SetField(ndb::UserLastName, ndb::CNdbFieldValue(last));
        // The reference is taken before the move, while user still owns the recipient. Only the
        // owning pointer moves into the list, not the object, so the reference still points at it.
        ndb::CNdbUser& added = *user;
        m_newsletter.Users().AddUser(std::move(user));
        if (status >= 0)
            m_newsletter.Log().SetStatus(status, address);
        return added;
    }
    // A try that a server greeted, which is all the send log counts as an attempt.
    void CountAttempt(const QString& address)
    {
        // Every attempt is stamped with the same fixed time.
        m_newsletter.Log().CountAttempt(address, QDateTime(QDate(2008, 3, 30), QTime(12, 0)));
    }
    void SetFirstAttempt(const QString& address, const QDateTime& time)
    {
        // FindEntry gives a const entry, so it is cast in order to set the first attempt. The
        // address must already have a log entry.
        auto* entry = const_cast<ndb::CNdbLogEntry*>(m_newsletter.Log().FindEntry(address));
        entry->SetField(ndb::LogEntryFirstAttempt, ndb::CNdbFieldValue(time));
    }
    void SetStatisticsOn(bool tracking = true, bool services = true)
    {
        ndb::CNdbSender& sender = m_newsletter.Sender();
        // Both flags default to true, and the two site access fields get fixed values as well.
        sender.SetField(ndb::SenderTracking, ndb::CNdbFieldValue(ndb::NdbValueBool, tracking));
        sender.SetField(ndb::SenderDynamicServices, ndb::CNdbFieldValue(ndb::NdbValueBool, services));
        sender.SetField(ndb::SenderSiteAccess630, ndb::CNdbFieldValue(QStringLiteral("admin")));
        sender.SetField(ndb::SenderSiteAccess631, ndb::CNdbFieldValue(QStringLiteral("secret")));
    }
    void Answer(const QString& command, const QString& inner)
    {
        // For example, Answer("channelgetreadlog", "") replies at
        // ServicePath?cmd=channelgetreadlog with an empty
        // ws_stats_newsletter_stats_channelgetreadlog element whose status is ok.
        m_server.SetReply(
            ServicePath + QStringLiteral("?cmd=") + command,
            QStringLiteral("<ws_stats_newsletter_stats_%1 status=\"ok\">%2</ws_stats_newsletter_stats_%1>")
                .arg(command, inner));
    }
    CReportPage Page(const ReportSettings& settings = {})
    {
        // Each call builds a fresh page with the given settings. The last argument turns a chart
        // path into an address on the local chart server, which the chart tests find at the start
        // of every chart address.
        return CReportPage(m_newsletter, settings, m_server.Url(ServicePath), QStringLiteral("Sans"),
                           [](const QString& path)
                           { return QStringLiteral("http://localhost:8123/") + path; });
    }

    ndb::CNdbNewsletter m_newsletter;
    ScriptedHttpServer m_server;
};
