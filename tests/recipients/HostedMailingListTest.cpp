// A mailing list hosted on the user's site: the framework's packages installed over FTP on a site
// whose scripts PHP runs, the list created through the web-service client and updated with the
// query and the reader of the program's dynamic mailing lists.
#include "support/CurlFetch.h"
#include "support/QorxSite.h"
#include "support/SystemProgram.h"

#include "ndb/NdbUser.h"
#include "ndb/NdbUserList.h"
#include "recipients/DynamicListReply.h"
#include "services/QorxInstaller.h"
#include "x2/X2Validator.h"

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

    // The update of the list, as the mailing-list view makes it: the query, then the reader.
    bool Update(const QString& serviceUrl, const QString& list, ndb::CNdbUserList& users)
    {
        CX2Validator reply;
        return CQorxInstaller().FetchXml(reply, BuildDynamicListQuery(serviceUrl, User, Password, list)) ==
                   0 &&
               ReadDynamicListReply(reply, users);
    }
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

    // A new list has nobody yet: the update succeeds and brings no one.
    ndb::CNdbUserList empty;
    ASSERT_TRUE(Update(serviceUrl, list, empty)) << "the service did not answer getsubscriptionusers";
    EXPECT_TRUE(empty.GetUsers().empty());

    Join(list, {"ann@example.com", "bob+news@example.com"}, true);
    Join(list, {"text@example.com"}, false);
    // One reader leaves through the unsubscribe link of a newsletter sent to the list.
    const CurlAnswer left = CurlFetch(
        m_web.Url(QStringLiteral("admin/u.php?cmd=unsubscribe&u=bob%2Bnews%40example.com&c=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(list)) + QStringLiteral("&n=%7BN%7D&r=")));
    EXPECT_EQ(left.status, 200);

    ndb::CNdbUserList users;
    ASSERT_TRUE(Update(serviceUrl, list, users));
    std::map<QString, std::pair<bool, bool>> got; // address: enabled, HTML mail
    for (const auto& user : users.GetUsers())
        got[user->GetString(ndb::UserEmail)] = {user->IsEnabled(), user->GetBool(ndb::UserHtmlMail, false)};
    EXPECT_EQ(got, (std::map<QString, std::pair<bool, bool>>{{"ann@example.com", {true, true}},
                                                             {"bob+news@example.com", {false, true}},
                                                             {"text@example.com", {true, false}}}));

    // A list the site does not hold, or the wrong password, is refused, not answered empty.
    ndb::CNdbUserList none;
    EXPECT_FALSE(Update(serviceUrl, QStringLiteral("{NOT-THERE}"), none));
    CX2Validator refused;
    ASSERT_EQ(
        client.FetchXml(refused, BuildDynamicListQuery(serviceUrl, User, QStringLiteral("wrong"), list)), 0);
    EXPECT_FALSE(ReadDynamicListReply(refused, none));
    EXPECT_TRUE(none.GetUsers().empty());
}
