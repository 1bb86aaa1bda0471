#include "QorxReplies.h"
#include "support/NoProxy.h"
#include "support/ScriptedHttpServer.h"

#include "base/INetFile.h"
#include "services/QorxInstaller.h"
#include "x2/X2Validator.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace QorxReplies;

namespace
{
const QString AdminPath = QStringLiteral("/site/admin/qorx_2_services_lamp.php");
const QString StatsPath = QStringLiteral("/site/admin/ws_stats_newsletter_services_lamp.php");
const QString ListPath = QStringLiteral("/site/admin/ws_mailinglist_services_lamp.php");

// A user name and password that need every kind of encoding, and what they look like encoded.
const QString AdminUser = QString::fromUtf16(u"J\u00F6rg K");
const QString AdminPassword = QStringLiteral("p&w=\"'<>[]%+#/");
const QString Credentials =
    QStringLiteral("adminusername=J%C3%B6rg%20K&adminpassword=p%26w%3D%22%27%3C%3E%5B%5D%25%2B%23%2F");

class QorxQueryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearProxyEnvironment();
        CINetFile::SetTimeout(10000);
    }
    void TearDown() override { CINetFile::SetTimeout(CINetFile::DefaultTimeout); }

    QString AdminUrl() const { return m_site.Url(AdminPath); }

    // A site whose framework holds both services, each answering its status.
    void InstallServices()
    {
        m_site.SetReply(AdminPath + "?cmd=getstatus", Status("qorxsystem"));
        m_site.SetReply(
            AdminPath + "?cmd=getinstalledpackages",
            InstalledPackages(Package("ws_stats_newsletter", "ws_stats_newsletter_services_lamp.php") +
                              Package("ws_mailinglist", "ws_mailinglist_services_lamp.php")));
        m_site.SetReply(StatsPath + "?cmd=getstatus", Status("ws_stats_newsletter"));
        m_site.SetReply(ListPath + "?cmd=getstatus", Status("ws_mailinglist"));
    }

    int GetStatus(const QString& system, QString& id, int& version)
    {
        return CQorxInstaller().GetStatus(system, AdminUrl(), AdminUser, AdminPassword, id, version);
    }

    ScriptedHttpServer m_site;
};
} // namespace

TEST_F(QorxQueryTest, GetStatusSendsTheQueryAsWrittenAndReadsTheReply)
{
    m_site.SetReply(AdminPath, Status("qorxsystem", "ok", 7));
    QString id;
    int version = 0;
    EXPECT_EQ(GetStatus(QString(), id, version), 0);
    EXPECT_EQ(id, "{ID-qorxsystem}");
    EXPECT_EQ(version, 7);
    EXPECT_EQ(m_site.Requests(), QStringList{AdminPath + "?" + Credentials + "&type=admin&cmd=getstatus"});

    // A package answers for itself under its own element name.
    m_site.SetReply(AdminPath, Status("ws_mailinglist"));
    EXPECT_EQ(GetStatus(QStringLiteral("ws_mailinglist"), id, version), 0);
    EXPECT_EQ(GetStatus(QString(), id, version), 5);
}

TEST_F(QorxQueryTest, GetStatusTellsTheFrameworkStatesApart)
{
    const QString ok = QStringLiteral("status=\"ok\"");
    const QString head = QStringLiteral("status=\"ok\" packageid=\"P\" packageversion=\"%1\"");
    struct Case
    {
        const char* name;
        QString body;
        int status;
        int expected;
        int version; // -1: left as it was
        QString id{};
    };
    const Case cases[] = {
        {"all well", Status("qorxsystem", "ok", 3), 200, 0, 3, "{ID-qorxsystem}"},
        {"status in capitals", Status("qorxsystem", "OK"), 200, 18, -1},
        {"refused", Status("qorxsystem", "denied"), 200, 18, -1},
        {"no connection element",
         Document(Element("qorxsystem_admin_getstatus", head.arg("12abc"), Element("tables_exist", ok))), 200,
         9, 12, "P"},
        {"connection failed",
         Document(Element("qorxsystem_admin_getstatus", head.arg("4"),
                          Element("connection", "status=\"failed\"") + Element("tables_exist", ok))),
         200, 9, 4, "P"},
        {"tables missing",
         Document(Element("qorxsystem_admin_getstatus", head.arg("x"), Element("connection", ok))), 200, 10,
         0, "P"},
        {"other reply element", Status("ws_mailinglist"), 200, 5, -1},
        {"not XML", QStringLiteral("Fatal error: call to undefined function"), 200, 5, -1},
        {"empty body", QString(), 200, 5, -1},
        {"status 199", Status("qorxsystem"), 199, 4, -1},
        {"status 299", Status("qorxsystem", "ok", 6), 299, 0, 6, "{ID-qorxsystem}"},
        {"status 300", Status("qorxsystem"), 300, 4, -1},
        {"status 500", Status("qorxsystem"), 500, 4, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_site.SetReply(AdminPath, c.body, c.status);
        QString id = QStringLiteral("before");
        int version = -1;
        EXPECT_EQ(GetStatus(QString(), id, version), c.expected);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(id, c.version < 0 ? QStringLiteral("before") : c.id);
    }
}

TEST_F(QorxQueryTest, HostileRepliesFailWithoutHarm)
{
    CX2Validator document;
    CQorxInstaller client;

    ScriptedHttpServer::Route huge;
    huge.body = QString(1024 * 1024, QLatin1Char('x'));
    huge.repeat = int(CQorxInstaller::MaxReplySize / (1024 * 1024)) + 1;
    m_site.SetRoute("/huge", huge);
    EXPECT_EQ(client.FetchXml(document, m_site.Url("/huge")), 4);

    ScriptedHttpServer::Route endless;
    endless.body = Status("qorxsystem");
    endless.mode = "endless";
    m_site.SetRoute("/endless", endless);
    EXPECT_EQ(client.FetchXml(document, m_site.Url("/endless")), 4);

    // Nesting far beyond any reply is read without running out of stack, its content kept.
    ScriptedHttpServer::Route deep;
    deep.body = QStringLiteral("<a>");
    deep.repeat = 200000;
    deep.suffix = Status("qorxsystem");
    m_site.SetRoute("/deep", deep);
    CX2Validator nested;
    EXPECT_EQ(client.FetchXml(nested, m_site.Url("/deep")), 0);
    EXPECT_NE(nested.GetRoot().FindElementByName("qorxsystem_admin_getstatus"), nullptr);

    m_site.SetReply("/binary", QString::fromLatin1("\x01\x02<<<\xFF>>>&&&<![CDATA[", 19));
    CX2Validator garbage;
    const int binary = client.FetchXml(garbage, m_site.Url("/binary"));
    EXPECT_TRUE(binary == 0 || binary == 5) << binary;
}

TEST_F(QorxQueryTest, ServerThatNeverAnswersTimesOut)
{
    CINetFile::SetTimeout(1000);
    ScriptedHttpServer::Route silent;
    silent.mode = "silent";
    m_site.SetRoute(AdminPath, silent);
    QString id;
    int version = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetStatus(QString(), id, version), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

TEST_F(QorxQueryTest, AddressesAreSplitHereAndOnlyHttpGoesOut)
{
    m_site.SetReply("*", Status("qorxsystem"));
    CQorxInstaller client;
    for (const QString& address :
         {QStringLiteral("no address"), QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("http://"),
          QStringLiteral("http://user:secret@127.0.0.1:%1/x").arg(m_site.Port()),
          QStringLiteral("http://127.0.0.1:99999/x"), QStringLiteral("http://127.0.0.1:port/x")})
    {
        CX2Validator document;
        EXPECT_EQ(client.FetchXml(document, address), 1) << address.toStdString();
    }
    EXPECT_TRUE(m_site.Requests().isEmpty());

    // The host is matched without regard to case and a fragment stays with the client.
    CX2Validator document;
    EXPECT_EQ(
        client.FetchXml(document, QStringLiteral("HTTP://127.0.0.1:%1/a%2Fb?x=%7E#part").arg(m_site.Port())),
        0);
    EXPECT_EQ(m_site.Requests(), QStringList{"/a%2Fb?x=%7E"});

    // An https address is never sent in the clear to a server that does not speak TLS.
    m_site.ClearRequests();
    EXPECT_EQ(client.FetchXml(document, QStringLiteral("https://127.0.0.1:%1/x").arg(m_site.Port())), 4);
    EXPECT_TRUE(m_site.Requests().isEmpty());
}

TEST_F(QorxQueryTest, InitSystemConfirmsTheRegistrationOfPackagesOnly)
{
    const QString registered = Element("system_package_register", "status=\"ok\"");
    struct Case
    {
        const char* name;
        QString system;
        QString body;
        int expected;
    };
    const Case cases[] = {
        {"framework", "", Document(Element("qorxsystem_admin_init", "status=\"ok\"")), 0},
        {"package registered", "ws_mailinglist",
         Document(Element("ws_mailinglist_admin_init", "status=\"ok\"", registered)), 0},
        {"package not registered", "ws_mailinglist",
         Document(Element("ws_mailinglist_admin_init", "status=\"ok\"")), 15},
        {"registration failed", "ws_mailinglist",
         Document(Element("ws_mailinglist_admin_init", "status=\"ok\"",
                          Element("system_package_register", "status=\"failed\""))),
         15},
        {"refused init is not a wrong password", "",
         Document(Element("qorxsystem_admin_init", "status=\"denied\"")), 5},
        {"other package's reply", "ws_mailinglist",
         Document(Element("qorxsystem_admin_init", "status=\"ok\"")), 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_site.ClearRequests();
        m_site.SetReply(AdminPath, c.body);
        EXPECT_EQ(CQorxInstaller().InitSystem(AdminUrl(), c.system, AdminUser, AdminPassword), c.expected);
        EXPECT_EQ(m_site.Requests(), QStringList{AdminPath + "?" + Credentials + "&type=admin&cmd=init"});
    }
}

TEST_F(QorxQueryTest, GetServiceUrlFindsThePackageAndAsksTheServiceItself)
{
    InstallServices();
    m_site.SetReply(AdminPath + "?cmd=getinstalledpackages",
                    InstalledPackages(Package("WS_Mailinglist", "wrong.php") +
                                      Package("ws_mailinglist", "ws_mailinglist_services_lamp.php") +
                                      Package("ws_mailinglist", "second.php")));
    QString serviceUrl = QStringLiteral("unchanged");
    CQorxInstaller client;
    EXPECT_EQ(client.GetServiceUrl(AdminUrl(), "ws_mailinglist", AdminUser, AdminPassword, serviceUrl), 0);
    EXPECT_EQ(serviceUrl, m_site.Url(ListPath));
    const QString query = "?" + Credentials + "&type=admin&cmd=";
    EXPECT_EQ(m_site.Requests(),
              (QStringList{AdminPath + query + "getstatus", AdminPath + query + "getinstalledpackages",
                           ListPath + query + "getstatus"}));

    serviceUrl = QStringLiteral("unchanged");
    EXPECT_EQ(client.GetServiceUrl(AdminUrl(), "WS_MAILINGLIST", AdminUser, AdminPassword, serviceUrl), 16);
    EXPECT_EQ(serviceUrl, "unchanged");

    // The service's own status decides: it must have its tables.
    m_site.SetReply(ListPath + "?cmd=getstatus",
                    Document(Element("ws_mailinglist_admin_getstatus", "status=\"ok\"",
                                     Element("connection", "status=\"ok\""))));
    EXPECT_EQ(client.GetServiceUrl(AdminUrl(), "ws_mailinglist", AdminUser, AdminPassword, serviceUrl), 10);

    m_site.SetReply(AdminPath + "?cmd=getinstalledpackages",
                    Document(Element("qorxsystem_admin_getinstalledpackages", "status=\"denied\"")));
    EXPECT_EQ(client.GetServiceUrl(AdminUrl(), "ws_mailinglist", AdminUser, AdminPassword, serviceUrl), 18);
    m_site.SetReply(AdminPath + "?cmd=getstatus", Status("qorxsystem", "denied"));
    EXPECT_EQ(client.GetServiceUrl(AdminUrl(), "ws_mailinglist", AdminUser, AdminPassword, serviceUrl), 18);
}

TEST_F(QorxQueryTest, ServiceOperationsSendTheirParametersInOrder)
{
    InstallServices();
    const QString name = QString::fromUtf16(u"Kunden & Fr\u00FCnde 2008");
    const QString encodedName = QStringLiteral("Kunden%20%26%20Fr%C3%BCnde%202008");
    struct Case
    {
        const char* name;
        QString path;
        QString command;
        std::function<int(CQorxInstaller&)> run;
        QString parameters;
    };
    const QString url = AdminUrl();
    const Case cases[] = {
        {"channel group", StatsPath, "stats_channelgroupadd",
         [&](CQorxInstaller& c) { return c.AddChannelGroup(url, AdminUser, AdminPassword, "{G-1}", name); },
         "&type=stats&cmd=channelgroupadd&statid=1&channelgroupid=%7BG-1%7D&channelgroupname=" + encodedName},
        {"channel", StatsPath, "stats_channeladd",
         [&](CQorxInstaller& c)
         { return c.AddChannel(url, AdminUser, AdminPassword, "{G-1}", "{C-2}", name); },
         "&type=stats&cmd=channeladd&channelgroupid=%7BG-1%7D&channelid=%7BC-2%7D&channelname=" +
             encodedName},
        {"tracker", StatsPath, "stats_trackeradd",
         [&](CQorxInstaller& c)
         {
             return c.AddTracker(url, AdminUser, AdminPassword, "{C-2}", "{T-3}", "http://a/?b=1&c=2",
                                 "http://a/?b=1&c=2");
         },
         "&type=stats&cmd=trackeradd&channelid=%7BC-2%7D&trackerid=%7BT-3%7D"
         "&trackername=http%3A%2F%2Fa%2F%3Fb%3D1%26c%3D2&trackerurl=http%3A%2F%2Fa%2F%3Fb%3D1%26c%3D2"},
        {"all trackers", StatsPath, "stats_channelgetalltrackers",
         [&](CQorxInstaller& c)
         {
             CQorxInstaller::IdNameMap trackers;
             return c.GetAllTrackers(url, AdminUser, AdminPassword, "{C-2}", trackers);
         },
         "&type=stats&cmd=channelgetalltrackers&channelid=%7BC-2%7D"},
        {"mailing list", ListPath, "list_mailinglistadd",
         [&](CQorxInstaller& c)
         { return c.AddMailingList(url, AdminUser, AdminPassword, "{L-4}", QString()); },
         "&type=list&cmd=mailinglistadd&channelgroupid=%7BL-4%7D&channelgroupname="},
        {"all mailing lists", ListPath, "list_mailinglistgetall",
         [&](CQorxInstaller& c)
         {
             CQorxInstaller::IdNameMap lists;
             return c.GetAllMailingLists(url, AdminUser, AdminPassword, lists);
         },
         "&type=list&cmd=mailinglistgetall"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString element =
            (c.path == StatsPath ? "ws_stats_newsletter_" : "ws_mailinglist_") + c.command;
        const QString cmd = c.command.section('_', 1);
        CQorxInstaller client;

        m_site.SetReply(c.path + "?cmd=" + cmd, Document(Element(element, "status=\"ok\"")));
        m_site.ClearRequests();
        EXPECT_EQ(c.run(client), 0);
        const QStringList requests = m_site.Requests();
        ASSERT_EQ(requests.size(), 4);
        EXPECT_EQ(requests.last(), c.path + "?" + Credentials + c.parameters);

        m_site.SetReply(c.path + "?cmd=" + cmd, Document(Element(element, "status=\"OK\"")));
        EXPECT_EQ(c.run(client), 5);
        m_site.SetReply(c.path + "?cmd=" + cmd, Document(Element("other_" + c.command, "status=\"ok\"")));
        EXPECT_EQ(c.run(client), 5);
        m_site.SetReply(c.path + "?cmd=" + cmd, Document(Element(element, "status=\"ok\"")), 500);
        EXPECT_EQ(c.run(client), 4);
    }
}

TEST_F(QorxQueryTest, ServiceNotInstalledIsToldBeforeAnyServiceQuery)
{
    InstallServices();
    m_site.SetReply(AdminPath + "?cmd=getinstalledpackages",
                    InstalledPackages(Package("ws_mailinglist", "ws_mailinglist_services_lamp.php")));
    CQorxInstaller client;
    EXPECT_EQ(client.AddChannelGroup(AdminUrl(), AdminUser, AdminPassword, "{G}", "Kelvora"), 16);
    CQorxInstaller::IdNameMap trackers;
    EXPECT_EQ(client.GetAllTrackers(AdminUrl(), AdminUser, AdminPassword, "{C}", trackers), 16);
    for (const QString& request : m_site.Requests())
        EXPECT_FALSE(request.startsWith(StatsPath)) << request.toStdString();
}

TEST_F(QorxQueryTest, ListsFillTheCallersMapInIdOrderLaterItemsWinning)
{
    InstallServices();
    m_site.SetReply(
        ListPath + "?cmd=mailinglistgetall",
        Document(Element(
            "ws_mailinglist_list_mailinglistgetall", "status=\"ok\"",
            Element("channelgroup", "channelgroupid=\"b\" channelgroupname=\"First B\"") +
                Element("channelgroup", "channelgroupname=\"no id\"") +
                Element("channelgroup", "channelgroupid=\"\" channelgroupname=\"empty\"") +
                Element("channelgroup", "channelgroupid=\"a\" channelgroupname=\"A &amp; &lt;a&gt;\"") +
                Element("channelgroup", "channelgroupid=\"b\" channelgroupname=\"Second B\""))));
    CQorxInstaller::IdNameMap lists{{"kept", "from before"}};
    EXPECT_EQ(CQorxInstaller().GetAllMailingLists(AdminUrl(), AdminUser, AdminPassword, lists), 0);
    EXPECT_EQ(lists,
              (CQorxInstaller::IdNameMap{{"a", "A & <a>"}, {"b", "Second B"}, {"kept", "from before"}}));

    m_site.SetReply(StatsPath + "?cmd=channelgetalltrackers",
                    Document(Element("ws_stats_newsletter_stats_channelgetalltrackers", "status=\"ok\"")));
    CQorxInstaller::IdNameMap trackers{{"t", "http://kept/"}};
    EXPECT_EQ(CQorxInstaller().GetAllTrackers(AdminUrl(), AdminUser, AdminPassword, "{C}", trackers), 0);
    EXPECT_EQ(trackers, (CQorxInstaller::IdNameMap{{"t", "http://kept/"}}));
}
