// A mailing list hosted on the user's site: the framework's packages installed over FTP on a site
// whose scripts PHP runs, the list created through the web-service client as the Create Mailing
// List dialog does, and updated by the mailing-list view's command.
#include "support/AnsweringApp.h"
#include "support/CurlFetch.h"
#include "support/QorxSite.h"
#include "support/SystemProgram.h"

#include "app/KVContext.h"
#include "app/ViewMailGroup.h"
#include "controls/CommandIds.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbUser.h"
#include "platform/core/AppStrings.h"
#include "services/QorxInstaller.h"

#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace
{
const QString User = QStringLiteral("editor");
const QString Password = QString::fromUtf16(u"p&ss=w\u00F6rd 1");

class HostedMailingList : public testing::Test, protected QorxSite
{
protected:
    HostedMailingList()
    {
        m_settings.adminUserName = User;
        m_settings.adminPassword = Password;
    }

    // Readers who joined the list on the site, as its own sign-up would store them.
    void Join(const QString& list, const QStringList& readers, bool html)
    {
        QString statements;
        for (const QString& reader : readers)
            statements += QStringLiteral("$s->execute(array('%1', '%2', %3, time()));")
                              .arg(list, reader)
                              .arg(html ? 1 : 0);
        QProcess php;
        php.start(SystemProgram(QStringLiteral("php")),
                  {QStringLiteral("-r"),
                   QStringLiteral("$d = new PDO('%1'); $s = $d->prepare('INSERT INTO qorx_mailinglist_users "
                                  "(listid, email, subscribed, html, changed) VALUES (?, ?, 1, ?, ?)'); %2")
                       .arg(m_settings.databaseServerUrl, statements)});
        ASSERT_TRUE(php.waitForFinished(20000)) << "php did not end";
        ASSERT_EQ(php.exitCode(), 0) << php.readAllStandardError().toStdString();
    }

    // The dynamic mailing list as its settings keep it, open in its view.
    void OpenList(const QString& serviceUrl, const QString& list)
    {
        auto group = std::make_unique<ndb::CNdbMailGroup>();
        group->SetField(ndb::MailGroupKind, ndb::CNdbFieldValue(ndb::NdbValueMailGroupKind, 1));
        group->SetField(ndb::MailGroupSite251, ndb::CNdbFieldValue(serviceUrl));
        group->SetField(ndb::MailGroupSite200, ndb::CNdbFieldValue(User));
        group->SetField(ndb::MailGroupSite210, ndb::CNdbFieldValue(Password));
        group->SetField(ndb::MailGroupServerList270, ndb::CNdbFieldValue(list));
        m_context.SetCurrentDocument(std::move(group));
        ASSERT_TRUE(m_main.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 800, 400), nullptr, 0));
        ASSERT_TRUE(m_view.Create(&m_main, CRect(0, 0, 800, 400)));
        m_view.ShowWindow(SW_SHOW);
        m_view.OnDocumentChanged();
    }
    // Address: enabled, HTML mail, of each recipient of the open list.
    std::map<QString, std::pair<bool, bool>> Recipients() const
    {
        std::map<QString, std::pair<bool, bool>> recipients;
        for (const auto& user : m_context.GetOpenMailingList()->Users().GetUsers())
            recipients[user->GetString(ndb::UserEmail)] = {user->IsEnabled(),
                                                           user->GetBool(ndb::UserHtmlMail, false)};
        return recipients;
    }

    AnsweringApp m_app;
    CKVContext m_context;
    CWnd m_main;
    CViewMailGroup m_view{&m_context};
};
} // namespace

TEST_F(HostedMailingList, IsCreatedFromTheProgramAndItsUpdateBringsItsSubscribers)
{
    ASSERT_EQ(Install("qorx_system_2_localhost", "qorx_2_services_lamp.php"), 0);
    ASSERT_EQ(Install("ws_mailinglist", "ws_mailinglist_services_lamp.php"), 0);
    CQorxInstaller client;
    const QString list = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000105}");
    ASSERT_EQ(client.AddMailingList(AdminUrl(), User, Password, list, QStringLiteral("Autumn readers")), 0);
    QString serviceUrl;
    ASSERT_EQ(client.GetServiceUrl(AdminUrl(), QStringLiteral("ws_mailinglist"), User, Password, serviceUrl),
              0);

    OpenList(serviceUrl, list);

    // A new list has nobody yet: the update succeeds and brings no one.
    m_view.SendMessage(WM_COMMAND, ID_MAILING_LIST_UPDATE);
    EXPECT_TRUE(m_app.messages.isEmpty()) << m_app.messages.join(' ').toStdString();
    EXPECT_TRUE(Recipients().empty());

    Join(list, {"ann@example.com", "bob+news@example.com"}, true);
    Join(list, {"text@example.com"}, false);
    // One reader leaves through the unsubscribe link of a newsletter sent to the list.
    const CurlAnswer left = CurlFetch(
        m_web.Url(QStringLiteral("admin/u.php?cmd=unsubscribe&u=bob%2Bnews%40example.com&c=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(list)) + QStringLiteral("&n=%7BN%7D&r=")));
    EXPECT_EQ(left.status, 200);

    m_view.SendMessage(WM_COMMAND, ID_MAILING_LIST_UPDATE);
    EXPECT_TRUE(m_app.messages.isEmpty()) << m_app.messages.join(' ').toStdString();
    EXPECT_EQ(Recipients(), (std::map<QString, std::pair<bool, bool>>{{"ann@example.com", {true, true}},
                                                                      {"bob+news@example.com", {false, true}},
                                                                      {"text@example.com", {true, false}}}));
    EXPECT_EQ(m_view.GetUsersWindow().GetList().GetRowCount(), 3);
    m_view.GetSafeHwnd()->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/hosted-mailing-list-view.png"));

    // A list the site does not hold is refused, not answered empty, and the person is told.
    m_context.GetOpenMailingList()->SetField(ndb::MailGroupServerList270,
                                             ndb::CNdbFieldValue(QStringLiteral("{NOT-THERE}")));
    m_view.SendMessage(WM_COMMAND, ID_MAILING_LIST_UPDATE);
    EXPECT_EQ(m_app.messages, QStringList{LoadAppString(14603)});
}
