// The framework packages of the program, installed over FTP on a site whose scripts PHP runs,
// then used through the web-service client.
#include "support/CurlFetch.h"
#include "support/QorxSite.h"

#include "base/TextHelpers.h"
#include "services/QorxInstaller.h"
#include "services/QorxQuery.h"
#include "x2/X2Element.h"
#include "x2/X2Validator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Ends in a slash because the manifests and scripts are named relative to it, as in PackageFolder
// + package + "_wisa_en.xml" and PackageText(path).
const QString PackageFolder = QStringLiteral(KV_SOURCE_DIR "/data/qorx/");

// The fixture inherits the site helper, so each test reaches the install settings, the web and FTP
// servers, the site and data folders and the Install and InstallAll helpers as members.
class QorxFrameworkTest : public testing::Test, protected QorxSite
{
protected:
    QorxFrameworkTest()
    {
        // The administrator's name carries a non-ASCII letter so the credentials are checked
        // beyond plain ASCII.
        m_settings.adminUserName = QString::fromUtf16(u"R\u00E9dacteur");
        // The password mixes quotes, a dollar sign, a backslash, brackets and braces, PHP tags,
        // non-ASCII letters, a percent escape, a CDATA end and an entity; the tests expect it to
        // reach the settings file and every request unchanged.
        m_settings.adminPassword =
            QString::fromUtf16(u"p'a\"s$s\\[w]{o}r<?php ?>d \u00F6\u20AC %20 ]]>&amp;");
        m_settings.adminEmail = QStringLiteral("admin@example.com");
    }

    // Returns the installed PHP settings as text, or an empty string when the file cannot be
    // opened; the password test keeps this copy and writes altered versions of it back.
    QString SiteSettings() const
    {
        QFile file(AdminFolder() + QStringLiteral("/qorx_settings_lamp.php"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void WriteSiteSettings(const QString& text) const
    {
        QFile file(AdminFolder() + QStringLiteral("/qorx_settings_lamp.php"));
        // An ASSERT in a helper returning void only leaves the helper, so the calling test goes on
        // with the old settings file after a failed open.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // The link trackers of newsletter {N-1}, registered as a send registers them.
    CQorxInstaller::IdNameMap RegisterLinks(const QStringList& links) const
    {
        CQorxInstaller::IdNameMap trackerByLink;
        // Registers the links under group "{G}" and newsletter "{N-1}" named "Spring"; the map it
        // fills holds, for each link, the key a click passes as the t parameter of v.php.
        EXPECT_EQ(CQorxInstaller().RegisterLinkTrackers(
                      AdminUrl(), m_settings.adminUserName, m_settings.adminPassword,
                      {"{G}", "Kelvora", "{N-1}", "Spring"}, links, trackerByLink),
                  0);
        // The map is returned even when registration failed, so callers check its size before
        // using its first entry.
        return trackerByLink;
    }
};
} // namespace

TEST_F(QorxFrameworkTest, InstalledPackagesAnswerWithTheChosenCredentials)
{
    InstallAll();
    // Hidden files are listed too, so any extra file the packages upload, dot-files included,
    // breaks this sorted comparison of exactly eight names.
    EXPECT_EQ(QDir(AdminFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"i.php", "qorx_2_services_lamp.php", "qorx_lib_lamp.php", "qorx_settings_lamp.php",
                           "u.php", "v.php", "ws_mailinglist_services_lamp.php",
                           "ws_stats_newsletter_services_lamp.php"}));

    // The password reached the site exactly as typed.
    QFile settingsFile(AdminFolder() + QStringLiteral("/qorx_settings_lamp.php"));
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray settings = settingsFile.readAll();
    // The newlines on both sides require the password to stand as a whole line, so a value that
    // was escaped, quoted or cut short fails.
    EXPECT_TRUE(settings.contains("\nadminpassword=" + m_settings.adminPassword.toUtf8() + "\n"));

    CQorxInstaller client;
    const QString user = m_settings.adminUserName;
    const QString password = m_settings.adminPassword;
    QString id;
    int version = 0;
    // With the right credentials the status call returns 0 and reports the framework's version, 2.
    EXPECT_EQ(client.GetStatus(QString(), AdminUrl(), user, password, id, version), 0);
    EXPECT_EQ(version, 2);
    // One added character is enough for 18, the result these tests get for every wrong password.
    EXPECT_EQ(client.GetStatus(QString(), AdminUrl(), user, password + "x", id, version), 18);

    QString serviceUrl;
    EXPECT_EQ(client.GetServiceUrl(AdminUrl(), "ws_stats_newsletter", user, password, serviceUrl), 0);
    // The service's address is resolved inside the admin folder of the site.
    EXPECT_EQ(serviceUrl, m_web.Url("admin/ws_stats_newsletter_services_lamp.php"));

    const QString group = QStringLiteral("{59D59837-C877-4968-A6AB-83ADB4D5A1E5}");
    const QString link = QStringLiteral("http://example.com/a?b=1&c='2'#x");
    EXPECT_EQ(client.AddChannelGroup(AdminUrl(), user, password, group, "Kelvora"), 0);
    // Adding the same group a second time also returns 0: an existing group is accepted, not
    // reported as an error.
    EXPECT_EQ(client.AddChannelGroup(AdminUrl(), user, password, group, "Kelvora"), 0);
    EXPECT_EQ(
        client.AddChannel(AdminUrl(), user, password, group, "{N-1}", QString::fromUtf16(u"Fr\u00FChling")),
        0);
    // The tracker's address holds a query, quotes and a fragment, and it is read back through
    // GetAllTrackers as the name stored for "{T-1}".
    EXPECT_EQ(client.AddTracker(AdminUrl(), user, password, "{N-1}", "{T-1}", link, link), 0);
    CQorxInstaller::IdNameMap trackers;
    EXPECT_EQ(client.GetAllTrackers(AdminUrl(), user, password, "{N-1}", trackers), 0);
    EXPECT_EQ(trackers, (CQorxInstaller::IdNameMap{{"{T-1}", link}}));

    // The list name holds markup characters, quotes, an umlaut and a euro sign, all of which must
    // come back as they were sent.
    const QString listName = QString::fromUtf16(u"Kunden <&> \"Fr\u00FCnde\" \u20AC");
    EXPECT_EQ(client.AddMailingList(AdminUrl(), user, password, "{L-1}", listName), 0);
    CQorxInstaller::IdNameMap lists;
    EXPECT_EQ(client.GetAllMailingLists(AdminUrl(), user, password, lists), 0);
    EXPECT_EQ(lists, (CQorxInstaller::IdNameMap{{"{L-1}", listName}}));

    // Installing again over a site of the same version works and keeps the data.
    ASSERT_EQ(Install("ws_mailinglist", "ws_mailinglist_services_lamp.php"), 0);
    // Cleared first so the size counts only what the reinstalled site returns.
    lists.clear();
    EXPECT_EQ(client.GetAllMailingLists(AdminUrl(), user, password, lists), 0);
    EXPECT_EQ(lists.size(), 1u);
}

// The click script sends a reader on only to a web address registered as a tracker, and counts
// the click; anything else is refused without a redirect. The open picture answers whatever it
// is asked.
TEST_F(QorxFrameworkTest, ClicksGoOnlyToRegisteredWebAddressesAndOpensAnswerAPicture)
{
    // Only the framework and the statistics package are installed; the mailing-list service is not
    // needed for clicks and opens.
    ASSERT_EQ(Install("qorx_system_2_localhost", "qorx_2_services_lamp.php"), 0);
    ASSERT_EQ(Install("ws_stats_newsletter", "ws_stats_newsletter_services_lamp.php"), 0);
    CQorxInstaller client;
    const QString user = m_settings.adminUserName;
    const QString password = m_settings.adminPassword;
    // The newsletter channel is created before its trackers, which are added under "{N-1}".
    ASSERT_EQ(client.AddChannel(AdminUrl(), user, password, "{G}", "{N-1}", "Spring"), 0);
    const QString link = QStringLiteral("https://example.com/a?b=1&c=%20d");
    // Three trackers are registered, and each registration succeeds: a web address, a javascript
    // address and one whose address breaks the line to add a header. Only the click decides which
    // ones redirect.
    for (const auto& [id, url] :
         {std::pair{"{T-OK}", link}, std::pair{"{T-JS}", QStringLiteral("javascript:alert(1)")},
          std::pair{"{T-CRLF}", QStringLiteral("http://a.test/\r\nSet-Cookie: x=1")}})
        ASSERT_EQ(client.AddTracker(AdminUrl(), user, password, "{N-1}", QString::fromLatin1(id), url, url),
                  0);

    // Each case gives the click's query, the HTTP status expected and the Location header
    // expected; an empty location means no redirect header at all.
    const struct
    {
        const char* query;
        int status;
        QString location;
    } clicks[] = {
        {"u=ann%40x.test&t=%7BT-OK%7D", 302, link}, {"u=ann%40x.test&t=%7BT-JS%7D", 404, {}},
        {"u=ann%40x.test&t=%7BT-CRLF%7D", 404, {}}, {"u=ann%40x.test&t=https%3A%2F%2Fevil.test%2F", 404, {}},
        {"u=ann%40x.test&t[]=%7BT-OK%7D", 404, {}}, {"u=ann%40x.test", 404, {}},
    };
    // Only "{T-OK}" gives 302 with its address; the javascript and line-break trackers, a raw
    // address in t, t sent as an array and a missing t all give 404 with no Location.
    for (const auto& click : clicks)
    {
        const CurlAnswer answer = CurlFetch(m_web.Url(QStringLiteral("admin/v.php?") + click.query));
        EXPECT_EQ(answer.status, click.status) << click.query;
        EXPECT_EQ(answer.location, click.location) << click.query;
    }
    // The open script answers a known channel, an unknown channel and an empty query alike with a
    // 200 GIF picture.
    for (const char* query : {"c=%7BN-1%7D&u=ann%40x.test", "c=%7BNONE%7D&u=x", ""})
    {
        const CurlAnswer answer = CurlFetch(m_web.Url(QStringLiteral("admin/i.php?") + query));
        EXPECT_EQ(answer.status, 200) << query;
        EXPECT_EQ(answer.type, QStringLiteral("image/gif")) << query;
        EXPECT_TRUE(answer.body.startsWith("GIF89a")) << query;
    }

    // One click and one open of a known newsletter were counted.
    CX2Validator overview;
    // The statistics service is asked directly for the overview of "{N-1}", over the same
    // credentials as the installer.
    CQorxQuery query(m_web.Url(QStringLiteral("admin/ws_stats_newsletter_services_lamp.php")), user, password,
                     QStringLiteral("stats"), QStringLiteral("channelgetoverview"));
    query.Add(QStringLiteral("channelid"), QStringLiteral("{N-1}"));
    ASSERT_EQ(client.FetchXml(overview, query.GetAddress()), 0);
    QList<CX2Element*> found;
    overview.FindElementsByName(found, QStringLiteral("overview"));
    ASSERT_EQ(found.size(), 1);
    // Only the first open names a known channel, so one open is counted for "{N-1}".
    EXPECT_EQ(found.front()->GetAttributeValue(QStringLiteral("opened")), QStringLiteral("1"));
    // Only the "{T-OK}" click redirected, and it is the one click counted; the five refused clicks
    // left no trace.
    EXPECT_EQ(found.front()->GetAttributeValue(QStringLiteral("clicks")), QStringLiteral("1"));
}

// Without the framework a service's install returns 4; with an unopenable database the framework's
// install and the status call both return 9.
TEST_F(QorxFrameworkTest, ServicesWithoutTheFrameworkOrItsDatabaseAreNotReady)
{
    // No framework on the site: the service's script cannot run (its page fails) after the upload.
    EXPECT_EQ(Install("ws_mailinglist", "ws_mailinglist_services_lamp.php"), 4);

    // A database that cannot be opened is told as such.
    m_settings.databaseServerUrl = QStringLiteral("sqlite:") + m_data.filePath("missing/folder/db.sqlite");
    // The sqlite path points into a folder that does not exist, so the database cannot be opened.
    EXPECT_EQ(Install("qorx_system_2_localhost", "qorx_2_services_lamp.php"), 9);
    QString id;
    int version = 0;
    // The status call after the install also returns 9, not the wrong-password result, so the
    // database problem is what gets reported.
    EXPECT_EQ(CQorxInstaller().GetStatus(QString(), AdminUrl(), m_settings.adminUserName,
                                         m_settings.adminPassword, id, version),
              9);
}

// A link of a mail sent before reaches its target after the site was installed again with another
// database, which holds no tracker: the link carries its target under the site's signature.
TEST_F(QorxFrameworkTest, ALinkSentBeforeReachesItsTargetWithAnotherDatabase)
{
    InstallAll();
    CQorxInstaller client;
    const QString user = m_settings.adminUserName;
    const QString password = m_settings.adminPassword;
    // The registered link holds "&amp;" while the expected target holds "&": registration turns
    // the markup escape into the plain character, and the redirect uses that plain form.
    const QString target = QStringLiteral("https://example.com/spring?a=1&b=%C3%A9#top");
    const CQorxInstaller::IdNameMap trackerByLink =
        RegisterLinks({QStringLiteral("https://example.com/spring?a=1&amp;b=%C3%A9#top")});
    ASSERT_EQ(trackerByLink.size(), 1u);
    // The only entry's value is the key that clicks send as t.
    const QString key = trackerByLink.begin()->second;
    // The key is URL-encoded so its characters reach v.php as they are.
    const auto click = [&](const QString& t)
    { return CurlFetch(m_web.Url(QStringLiteral("admin/v.php?u=ann%40x.test&t=") + UrlEncode(t))); };
    CurlAnswer answer = click(key);
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.location, target);

    // What is there, as the installation dialog tells it before replacing it.
    QorxInstalledFramework before;
    // The counts reflect this test alone: one newsletter, the one link registered, the one click
    // just made and no mailing lists.
    ASSERT_EQ(client.ReadInstalledFramework(AdminUrl(), user, password, before), 0);
    EXPECT_EQ(before.version, 2);
    EXPECT_EQ(before.databaseServer, m_settings.databaseServerUrl);
    EXPECT_EQ(before.newsletters, 1);
    EXPECT_EQ(before.links, 1);
    EXPECT_EQ(before.clicks, 1);
    EXPECT_EQ(before.mailingLists, 0);

    const QString first = m_settings.databaseServerUrl;
    // A second sqlite file holds none of the first one's data, so after reinstalling, the link
    // count is 0.
    m_settings.databaseServerUrl =
        QStringLiteral("sqlite:") + m_data.filePath(QStringLiteral("other.sqlite"));
    InstallAll();
    QorxInstalledFramework after;
    ASSERT_EQ(client.ReadInstalledFramework(AdminUrl(), user, password, after), 0);
    EXPECT_EQ(after.databaseServer, m_settings.databaseServerUrl);
    EXPECT_EQ(after.links, 0);

    // The other database has no tracker for this key, yet the click still redirects to the same
    // target, since the key itself carries it.
    answer = click(key);
    EXPECT_EQ(answer.status, 302) << "the link of the mail sent before";
    EXPECT_EQ(answer.location, target);
    // The signature covers the target: a changed one leads nowhere.
    QString forged = key;
    // Flips the character after the first dot between 'a' and 'b': an 'a' becomes 'b' and anything
    // else becomes 'a', so the part after the dot always changes.
    const qsizetype dot = forged.indexOf(QLatin1Char('.'));
    forged[dot + 1] = forged[dot + 1] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
    EXPECT_EQ(click(forged).status, 404);
    // A made-up key with an unknown tracker id and a signature part that is not the site's also
    // leads nowhere.
    EXPECT_EQ(click(QStringLiteral("{T-NONE}.aHR0cHM6Ly9ldmlsLnRlc3Qv.AAAA")).status, 404);

    // The first database kept its statistics: back on it, they are all there, and the click made
    // while the site used the other one was not counted anywhere.
    m_settings.databaseServerUrl = first;
    // Reinstalling over the first database brings back its one link and one click; the click made
    // at 366 was not added to it.
    InstallAll();
    QorxInstalledFramework back;
    ASSERT_EQ(client.ReadInstalledFramework(AdminUrl(), user, password, back), 0);
    EXPECT_EQ(back.links, 1);
    EXPECT_EQ(back.clicks, 1);
}

TEST_F(QorxFrameworkTest, EmptyOrShortPasswordsAreRefusedAndWrongOnesWaitLongerEachTime)
{
    // An empty password and one of seven characters are both refused with 19 before anything is
    // sent.
    for (const QString& password : {QString(), QStringLiteral("1234567")})
    {
        m_settings.adminPassword = password;
        EXPECT_EQ(Install("qorx_system_2_localhost", "qorx_2_services_lamp.php"), 19)
            << password.toStdString();
    }
    // No FTP STOR command was issued, so nothing was uploaded by either refused install.
    EXPECT_TRUE(m_ftp.Commands().filter(QRegularExpression("^STOR")).isEmpty());

    // Eight characters are accepted, so of these three cases only the eight-character one passes.
    m_settings.adminPassword = QStringLiteral("12345678");
    ASSERT_EQ(Install("qorx_system_2_localhost", "qorx_2_services_lamp.php"), 0);
    const QString user = m_settings.adminUserName;
    QString id;
    int version = 0;
    // A site whose settings lost the password answers nobody, not even a request without one.
    const QString settings = SiteSettings();
    // The password value is blanked and a zero retry delay appended, so the refusal below does not
    // wait.
    WriteSiteSettings(QString(settings).replace(QStringLiteral("adminpassword=12345678"),
                                                QStringLiteral("adminpassword=")) +
                      QStringLiteral("retrydelay=0\n"));
    // Even a request with no password gets 18 when the site's own password is empty.
    EXPECT_EQ(CQorxInstaller().GetStatus(QString(), AdminUrl(), user, QString(), id, version), 18);

    // Each wrong password waits twice as long as the one before; the right one is answered.
    WriteSiteSettings(settings + QStringLiteral("retrydelay=0.1\n"));
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(
            CQorxInstaller().GetStatus(QString(), AdminUrl(), user, QStringLiteral("wrong"), id, version),
            18);
        // Attempt n must take at least 100 << (n - 1) milliseconds: 100, then 200, then 400.
        EXPECT_GE(timer.elapsed(), 100 << (attempt - 1)) << "attempt " << attempt;
    }
    // After three wrong attempts the right password is still answered with 0.
    EXPECT_EQ(CQorxInstaller().GetStatus(QString(), AdminUrl(), user, m_settings.adminPassword, id, version),
              0);
}

// Readers' addresses are kept and answered as safe text: control characters never reach the
// replies, which stay well-formed XML.
TEST_F(QorxFrameworkTest, ReadersAddressesWithControlCharactersLeaveTheRepliesWellFormed)
{
    InstallAll();
    CQorxInstaller client;
    const QString user = m_settings.adminUserName;
    const QString password = m_settings.adminPassword;
    const CQorxInstaller::IdNameMap trackerByLink = RegisterLinks({QStringLiteral("https://example.com/")});
    ASSERT_EQ(trackerByLink.size(), 1u);
    const QString t = UrlEncode(trackerByLink.begin()->second);
    EXPECT_EQ(CurlFetch(m_web.Url(QStringLiteral("admin/v.php?u=a%01%0Bb%40x.test%1B&t=") + t)).status, 302);
    // The open's reader address carries a NUL and a backspace; the picture is still answered.
    EXPECT_EQ(CurlFetch(m_web.Url(QStringLiteral("admin/i.php?c=%7BN-1%7D&u=c%00d%40x.test%08"))).status,
              200);
    const QString service = m_web.Url(QStringLiteral("admin/ws_stats_newsletter_services_lamp.php"));
    // The tracker list names only the clicking reader, while the summary names both the clicker
    // and the reader who opened.
    for (const char* command : {"channelusergetalltrackers", "channelgetsummary"})
    {
        CQorxQuery query(service, user, password, QStringLiteral("stats"), QString::fromLatin1(command));
        // Up to ten users are asked for in the read log and in the tracker lists, more than the
        // two readers here.
        query.Add(QStringLiteral("channelid"), QStringLiteral("{N-1}"))
            .AddNumber(QStringLiteral("readlognumusers"), 10)
            .AddNumber(QStringLiteral("trackernumusers"), 10);
        CX2Validator reply;
        // FetchXml returning 0 means the reply parsed as XML despite the control characters that
        // were sent.
        ASSERT_EQ(client.FetchXml(reply, query.GetAddress()), 0) << command;
        QList<CX2Element*> users;
        reply.FindElementsByName(users, QStringLiteral("user"));
        QStringList addresses;
        for (const CX2Element* element : users)
            addresses << element->GetAttributeValue(QStringLiteral("email"));
        // Sorted so the comparison does not depend on the order of the reply's user elements.
        addresses.sort();
        EXPECT_EQ(addresses, QString::fromLatin1(command) == QLatin1String("channelgetsummary")
                                 ? (QStringList{"ab@x.test", "cd@x.test"})
                                 : QStringList{"ab@x.test"})
            << command;
    }
}

TEST_F(QorxFrameworkTest, ARefusedUploadStopsTheInstallation)
{
    // A plain file where the admin folder should be makes the upload into that folder fail, and
    // the install stops with 12.
    QFile blocker(m_site.filePath("public_html/admin"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(Install("qorx_system_2_localhost", "qorx_2_services_lamp.php"), 12);
}

TEST_F(QorxFrameworkTest, ASettingWithALineBreakIsRefusedBeforeAnyUpload)
{
    // A line break in the password would add a line of its own to the settings file; the install
    // refuses it with 14.
    m_settings.adminPassword = QStringLiteral("first\nadminuser=intruder");
    EXPECT_EQ(Install("qorx_system_2_localhost", "qorx_2_services_lamp.php"), 14);
    m_settings.adminPassword = QStringLiteral("ok-password");
    // The length of 3 keeps the NUL inside the name, which a string ending at the first NUL would
    // drop.
    m_settings.databaseName = QString::fromUtf16(u"x\0y", 3);
    EXPECT_EQ(Install("qorx_system_2_localhost", "qorx_2_services_lamp.php"), 14);
    // Neither refused install uploaded anything, nor created the admin folder.
    EXPECT_TRUE(m_ftp.Commands().filter(QRegularExpression("^STOR")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(AdminFolder()));
}

TEST_F(QorxFrameworkTest, TheAspPackagesUploadWhole)
{
    for (const QString& package : {QStringLiteral("qorx_system_2_localhost"),
                                   QStringLiteral("ws_stats_newsletter"), QStringLiteral("ws_mailinglist")})
    {
        // Each package gets a copy of the settings whose service address names a page that is not
        // on the site.
        QorxInstallSettings settings = m_settings;
        settings.serviceUrl = m_web.Url(QStringLiteral("admin/none.asp"));
        // No ASP runs here: the upload is all there is to see, so the final status fails.
        EXPECT_EQ(CQorxInstaller().InstallPackage(PackageFolder + package + "_wisa_en.xml", settings), 4);
    }
    // All three ASP packages left their eight files in the admin folder, the settings file among
    // them.
    EXPECT_EQ(QDir(AdminFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"i.asp", "qorx_2_services_wisa.asp", "qorx_lib_wisa.asp",
                           "qorx_settings_wisa.config", "u.asp", "v.asp", "ws_mailinglist_services_wisa.asp",
                           "ws_stats_newsletter_services_wisa.asp"}));
    QFile settingsFile(AdminFolder() + QStringLiteral("/qorx_settings_wisa.config"));
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    // The ASP edition writes the password as a whole line of its settings file too.
    EXPECT_TRUE(
        settingsFile.readAll().contains("\nadminpassword=" + m_settings.adminPassword.toUtf8() + "\n"));
}

namespace
{
// An unreadable file gives an empty string, so the comparisons below fail instead of stopping the
// test.
QString PackageText(const QString& path)
{
    QFile file(PackageFolder + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Collects the first captured group of every match, in the order the matches appear.
QStringList Captures(const QString& text, const QString& pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch& match : QRegularExpression(pattern).globalMatch(text))
        found << match.captured(1);
    return found;
}
} // namespace

// No ASP runs here, so the ASP edition is read as text against the PHP edition that runs: it
// answers the same statistics commands, installs the click and open scripts, and its click script
// takes nothing from the request but the reader and the tracker, sending the reader only to the
// address registered for that tracker.
TEST(QorxAspPackages, AnswerAsThePhpEditionAndRedirectOnlyToRegisteredTrackers)
{
    // The commands, after the tables, indexes and figures the packages describe.
    const QString phpService = PackageText("lamp/ws_stats_newsletter_services_lamp.php");
    // Matching starts at the PHP command table, where each entry maps a command name to a qorx_
    // function.
    const QStringList phpCommands = Captures(phpService.mid(phpService.indexOf(QStringLiteral("'commands'"))),
                                             QStringLiteral("'(\\w+)' => 'qorx_"));
    const QString aspService = PackageText("wisa/ws_stats_newsletter_services_wisa.asp");
    // The ASP command table writes each command at the start of an indented line, followed by its
    // qorx function.
    const QStringList aspCommands = Captures(aspService.mid(aspService.indexOf(QStringLiteral("commands:"))),
                                             QStringLiteral("\\n\\s+(\\w+): qorx\\w+"));
    // Both editions must list the same commands in the same order.
    EXPECT_EQ(aspCommands, phpCommands);
    for (const char* command : {"channelgetoverview", "channelgetreadlog", "channelgetalltrackers",
                                "channelusergetalltrackers", "channelgetsummary", "trackeradd"})
        EXPECT_TRUE(aspCommands.contains(QString::fromLatin1(command))) << command;

    const struct
    {
        const char* manifest;
        const char* extension;
    } editions[] = {{"ws_stats_newsletter_lamp_en.xml", "php"}, {"ws_stats_newsletter_wisa_en.xml", "asp"}};
    for (const auto& edition : editions)
    {
        const QStringList installed =
            Captures(PackageText(QString::fromLatin1(edition.manifest)), QStringLiteral("dest=\"([^\"]+)\""));
        for (const char* script : {"v", "i"})
            EXPECT_TRUE(installed.contains(QStringLiteral("%1.%2").arg(script, edition.extension)))
                << edition.manifest << " " << script;
    }

    const QString phpLists = PackageText("lamp/ws_mailinglist_services_lamp.php");
    const QStringList phpListCommands = Captures(phpLists.mid(phpLists.indexOf(QStringLiteral("'commands'"))),
                                                 QStringLiteral("'(\\w+)' => 'qorx_"));
    const QString aspLists = PackageText("wisa/ws_mailinglist_services_wisa.asp");
    EXPECT_EQ(Captures(aspLists.mid(aspLists.indexOf(QStringLiteral("commands:"))),
                       QStringLiteral("\\n\\s+(\\w+): qorx\\w+")),
              phpListCommands);
    EXPECT_TRUE(phpListCommands.contains(QStringLiteral("getsubscriptionusers")));

    const QString click = PackageText("wisa/v.asp");
    // The click script reads t as its only request parameter, and the Location header is set from
    // target alone.
    EXPECT_EQ(Captures(click, QStringLiteral("qorxParameter\\(\"(\\w+)\"\\)")), QStringList{"t"});
    EXPECT_EQ(Captures(click, QStringLiteral("AddHeader\\(\"Location\", ([^)]+)\\)")), QStringList{"target"});
    // The address registered for the tracker and the address carried in the key both go through
    // qorxIsWebAddress.
    EXPECT_TRUE(click.contains(QStringLiteral("qorxIsWebAddress(tracker.url)")));
    EXPECT_TRUE(click.contains(QStringLiteral("qorxIsWebAddress(key.url)")));
    EXPECT_TRUE(click.contains(QStringLiteral("Response.Status = \"404 Not Found\"")));
    const QString library = PackageText("wisa/qorx_lib_wisa.asp");
    // The reader's address loses every control character and is cut to 320 characters before use.
    EXPECT_TRUE(library.contains(QStringLiteral(
        "return qorxParameter(\"u\").replace(/[\\x00-\\x1F\\x7F]/g, \"\").substring(0, 320);")));
    const QString open = PackageText("wisa/i.asp");
    // The open script reads c as its only request parameter.
    EXPECT_EQ(Captures(open, QStringLiteral("qorxParameter\\(\"(\\w+)\"\\)")), QStringList{"c"});
    EXPECT_TRUE(open.contains(QStringLiteral("Response.ContentType = \"image/gif\"")));
    // Every statement takes the request's values as bound parameters, never in its text.
    for (const QString& script : {click, open, PackageText("wisa/ws_stats_newsletter_services_wisa.asp")})
        EXPECT_FALSE(script.contains(QRegularExpression(QStringLiteral("\"\\s*\\+\\s*qorxParameter"))));
}
