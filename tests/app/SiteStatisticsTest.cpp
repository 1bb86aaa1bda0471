// Statistics and tracking on the user's own site, from the data folder of the built program: the
// site-account wizard installs the framework over FTP on a site whose scripts PHP runs, a send
// with tracking goes through a relay, a reader opens the mail and follows its links, and the
// report shows what the site counted. Readers whose addresses hold "+" and "&" are counted as
// who they are, and links that are not web pages reach their places untracked.
#include "ReportWindowSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "mailui/SendDialogSupport.h"
#include "peers/AiosmtpdServer.h"
#include "res/dialogs/PageSiteAccountProperties1.h"
#include "res/dialogs/PageSiteAccountProperties2.h"
#include "res/dialogs/QorxInstall.h"
#include "services/ServiceSettings.h"
#include "servicesui/SiteAccountWizardSteps.h"
#include "support/CurlFetch.h"
#include "support/FtpServer.h"
#include "support/PageAnswer.h"
#include "support/PhpServer.h"
#include "support/SystemProgram.h"

#include "app/KVContext.h"
#include "app/KVWebServer.h"
#include "base/AppSettings.h"
#include "controls/CommandIds.h"
#include "controls/KVPropertySheet.h"
#include "ndb/NdbSender.h"
#include "reports/ReportContext.h"
#include "reports/WndSummary.h"
#include "servicesui/PageSiteAccountProperties1.h"
#include "servicesui/PageSiteAccountProperties2.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>

using DialogTest::ClickButton;

namespace
{
// The tracked links, in the newsletter's order.
const QString Links[] = {QStringLiteral("https://shop.example.org/spring?ref=mail&size=m"),
                         QStringLiteral("http://example.com/news/"),
                         QStringLiteral("https://example.net/a%20b"),
                         QStringLiteral("HTTPS://Example.org/Offers?Size=L")};
// "Forward to a friend": a mail message whose text names a web page.
const QString ForwardLink = QStringLiteral(
    "mailto:?subject=Spring%20news&body=Read%20it%20at%20https://shop.example.org/spring?ref=mail");
// The readers whose addresses a query would misread unless they are percent-encoded.
const QString PlusReader = QStringLiteral("a+tag@one.test");
const QString AmpersandReader = QStringLiteral("amp&co@one.test");

// The chart of the page whose address carries the option, its rows by label: the value of each.
std::map<QString, int> ChartRows(const QString& report, const QString& option)
{
    std::map<QString, int> rows;
    for (const QString& line : report.split(u'\n'))
    {
        if (!line.contains(QStringLiteral("kvgraph?")) || !line.contains(option))
            continue;
        const QUrlQuery chart(QUrl(line).query(QUrl::FullyEncoded));
        for (int row = 0; chart.hasQueryItem(QStringLiteral("i_%1").arg(row)); ++row)
            rows[chart.queryItemValue(QStringLiteral("i_%1").arg(row), QUrl::FullyDecoded)] =
                chart.queryItemValue(QStringLiteral("d_0_%1").arg(row)).toInt();
    }
    return rows;
}
class SiteStatistics : public testing::Test
{
protected:
    SiteStatistics()
    {
        // The framework's packages come from the data folder the build puts beside the program.
        WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("SystemPath"),
                              QFileInfo(QStringLiteral(KV_PROGRAM)).path() + QStringLiteral("/data/"));
        InitAppPaths();
        m_account.SetField(1, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        m_sheet.m_backCaption = QStringLiteral("< Back");
        m_sheet.m_nextCaption = QStringLiteral("Next >");
        m_sheet.AddPage(&m_step1);
        m_sheet.AddPage(&m_step2);
        m_sheet.m_psh.dwFlags |= PSH_WIZARD | PSH_HASHELP;
    }

    // Types over the control's text as a person would.
    static void Enter(const CWnd& window, int id, const QString& text)
    {
        DialogTest::TypeOver(window.GetDlgItem(id)->GetSafeHwnd(), text);
    }
    static void Press(const CWnd& window, int id)
    {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(window.GetDlgItem(id)->GetSafeHwnd()),
                          Qt::LeftButton);
    }

    QString Website() const { return QStringLiteral("127.0.0.1:%1/news/2008/").arg(m_web.Port()); }
    // A file on the site's file server, as Link Properties' ftp choice links it.
    QString FileLink() const
    {
        return QStringLiteral("ftp://%1:%2@127.0.0.1:%3/files/price%20list.txt")
            .arg(QString::fromLatin1(FtpServer::User),
                 QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(FtpServer::Password))))
            .arg(m_ftp.Port());
    }
    auto OnStep(int index)
    {
        return [this, index](QWidget* w)
        { return w == m_sheet.GetSafeHwnd() && m_sheet.GetActiveIndex() == index; };
    }

    // The site account as a person makes it: the site and its FTP account, then the framework
    // installed with an administrator of its own and a database outside the served folders.
    void RunWizard()
    {
        ModalScript script;
        script.Then(OnStep(0),
                    [&](QWidget*)
                    {
                        Enter(m_step1, IDC_WEBSITE_URL, Website());
                        Enter(m_step1, IDC_FTP_SERVER2, QStringLiteral("127.0.0.1"));
                        Enter(m_step1, IDC_FTP_USER, FtpServer::User);
                        Enter(m_step1, IDC_FTP_PASSWORD, FtpServer::Password);
                        Press(m_step1, IDC_ADVANCED);
                    });
        TypePortAndSearchTheFolder(script, m_sheet, OnStep(0), m_ftp.Port())
            .ThenAgain(OnStep(1),
                       [&](QWidget*)
                       {
                           Enter(m_step2, IDC_ADMIN_USER, QStringLiteral("editor"));
                           Enter(m_step2, IDC_ADMIN_PASSWORD, QStringLiteral("s3cret [x] & more"));
                           Press(m_step2, IDC_SITE_ACCOUNT2_INSTALL);
                       })
            .ThenTitled("Install Quorvane",
                        [&](QWidget* dialog)
                        {
                            CWnd* wnd = CWnd::FromHandle(dialog);
                            Enter(*wnd, IDC_DATABASE_SERVER, "sqlite:" + m_data.filePath("quorvane.sqlite"));
                            Enter(*wnd, IDC_DATABASE_NAME, "quorvane");
                            Enter(*wnd, IDC_ADMIN_EMAIL, "editor@example.com");
                            Press(*wnd, IDC_INSTALL);
                        })
            .ThenShowing("Quorvane installed successfully!", [](QWidget* box) { ClickButton(box, "OK"); })
            .ThenAgain(OnStep(1), [&](QWidget*) { Press(m_sheet, ID_WIZFINISH); });
        script.Start();
        EXPECT_EQ(m_sheet.DoModal(), ID_WIZFINISH);
        EXPECT_TRUE(script.Finished()) << "the wizard stopped before the framework was installed";
    }

    // The newsletter of the account, with tracking on, to recipients through the relay; its first
    // two readers have a "+" and a "&" in their addresses.
    std::unique_ptr<ndb::CNdbNewsletter> MakeNewsletter(int recipients)
    {
        auto newsletter = MakeRelayed(recipients, m_relay.Port());
        newsletter->Users().GetUserAt(0)->SetField(ndb::UserEmail, ndb::CNdbFieldValue(PlusReader));
        newsletter->Users().GetUserAt(1)->SetField(ndb::UserEmail, ndb::CNdbFieldValue(AmpersandReader));
        ndb::CNdbSender& sender = newsletter->Sender();
        const ndb::CNdbSender relayed = sender;
        sender = m_account;
        for (int field : {ndb::SenderFromAddress, ndb::SenderFromName, ndb::SenderDelivery,
                          ndb::SenderRelayServer, ndb::SenderRelayPort})
        {
            ndb::CNdbFieldValue value;
            if (relayed.GetField(field, value))
                sender.SetField(field, value);
        }
        sender.SetField(ndb::SenderTracking, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
        // The web view is another road; this one is about what the mail carries.
        sender.SetField(ndb::SenderSiteWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, false));
        const QStringList links = QStringList(std::begin(Links), std::end(Links))
                                  << ForwardLink << FileLink();
        QString html;
        for (const QString& link : links)
            html += QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                        .arg(link.toHtmlEscaped(), link.toHtmlEscaped());
        newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(html));
        return newsletter;
    }

    // The report's text and its pictures' addresses once the site's statistics are in the page: the
    // report shows at once what the program knows, with no row in its link chart or (on a refresh)
    // every link at nought, and again once the site answered, with the links' counts, or with why
    // the statistics cannot be shown. A page that was shown before is no answer.
    QString ReportOnceItShows()
    {
        const QString script =
            QStringLiteral("window.kvShownBefore || !document.body ? '' : document.body.innerText + '\\n' + "
                           "Array.from(document.images).map(i => i.getAttribute('src')).join('\\n')");
        QString text;
        WaitFor(
            [&]
            {
                text = PageAnswer(ReportView()->page(), script).value_or(QVariant()).toString();
                const auto links = ChartRows(text, QStringLiteral("widthbar=350"));
                return std::ranges::any_of(links, [](const auto& row) { return row.second > 0; }) ||
                       text.contains(QStringLiteral("cannot be shown"));
            });
        return text;
    }

    // The page shown now is taken as read: the next report is another page.
    void ReadReport() { PageAnswer(ReportView()->page(), QStringLiteral("window.kvShownBefore = true")); }

    QWebEngineView* ReportView()
    {
        return qobject_cast<QWebEngineView*>(m_window.GetBrowser().GetSafeHwnd());
    }

    // The readers' addresses of a table of the site's statistics, as the site stored them, sorted.
    QStringList StoredReaders(const QString& table) const
    {
        QProcess python;
        python.start(SystemPython(),
                     {QStringLiteral("-c"),
                      QStringLiteral(
                          "import sqlite3, sys\n"
                          "rows = sqlite3.connect(sys.argv[1]).execute('SELECT email FROM ' + sys.argv[2])\n"
                          "print('\\n'.join(sorted(email for (email,) in rows)))"),
                      m_data.filePath(QStringLiteral("quorvane.sqlite")), table});
        if (!python.waitForFinished(CaseBound::RemainingMs()) || python.exitCode() != 0)
            return {QStringLiteral("<the site's table %1 could not be read: %2>")
                        .arg(table, QString::fromUtf8(python.readAllStandardError()))};
        return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    ServicesTest::ScopedSettings m_settings;
    QTemporaryDir m_site;
    QTemporaryDir m_data; // the framework's database, outside the served folders
    const bool m_foldersMade{QDir(m_site.path()).mkpath("public_html") &&
                             QDir(m_site.path()).mkpath("files")};
    FtpServer m_ftp{m_site.path()};
    PhpServer m_web{m_site.filePath("public_html")};
    AiosmtpdServer m_relay;
    ndb::CNdbSender m_account;
    CPageSiteAccountProperties1 m_step1{&m_account};
    CPageSiteAccountProperties2 m_step2{&m_account};
    CKVPropertySheet m_sheet{QStringLiteral("Site Settings")};
    CKVContext m_context;
    CKVWebServer m_server{&m_context};
    ContextReports m_reports{m_context};
    CWnd m_host;
    CWndSummary m_window{m_reports};
};

} // namespace

TEST_F(SiteStatistics, ClicksAndOpensOfASentNewsletterAreCountedAndReported)
{
    ASSERT_TRUE(m_relay.IsRunning());
    RunWizard();
    ASSERT_TRUE(m_account.GetBool(ndb::SenderDynamicServices, false));
    const QString admin = m_site.filePath(QStringLiteral("public_html/news/2008/admin/"));
    for (const char* script : {"v.php", "i.php", "ws_stats_newsletter_services_lamp.php"})
        EXPECT_TRUE(QFileInfo(admin + QString::fromLatin1(script)).isFile()) << script;
    QFile priceList(m_site.filePath(QStringLiteral("files/price list.txt")));
    ASSERT_TRUE(priceList.open(QIODevice::WriteOnly) && priceList.write("Prices of spring") > 0);
    priceList.close();

    std::unique_ptr<ndb::CNdbNewsletter> newsletter = MakeNewsletter(6);
    CKVSmtpServer::SetTakePauseForTesting(1);
    ASSERT_TRUE(SendThroughTheWindow(*newsletter));
    CKVSmtpServer::SetTakePauseForTesting(500);
    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 6);

    // Every reader opens the mail; the reader with a "+" follows each of its links. The links that
    // are no web pages stand in every copy as they were written, and the file server's answers.
    const QRegularExpression address(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    QStringList followed;
    QString ampersandClicks;
    for (const QByteArray& message : messages)
    {
        const SendTest::ReceivedCopy copy = SendTest::ReadCopy(message);
        const QString& html = copy.html;
        ASSERT_FALSE(html.isEmpty()) << "a copy whose HTML part cannot be read:\n" << message.toStdString();
        QStringList clicks;
        QStringList untracked;
        QString picture;
        for (const QRegularExpressionMatch& match : address.globalMatch(html))
        {
            const QString url = QTextDocumentFragment::fromHtml(match.captured(1)).toPlainText();
            if (url.contains(QStringLiteral("admin/v.php")))
                clicks << url;
            else if (url.contains(QStringLiteral("admin/i.php")))
                picture = url;
            else
                untracked << url;
        }
        ASSERT_FALSE(picture.isEmpty()) << html.toStdString();
        const CurlAnswer open = CurlFetch(picture);
        EXPECT_EQ(open.status, 200) << picture.toStdString();
        EXPECT_EQ(open.type, QStringLiteral("image/gif"));
        EXPECT_TRUE(open.body.startsWith("GIF8"));
        ASSERT_EQ(clicks.size(), std::size(Links)) << html.toStdString();
        EXPECT_EQ(untracked, (QStringList{ForwardLink, FileLink()})) << html.toStdString();
        if (copy.to.contains(AmpersandReader))
            ampersandClicks = clicks.last();
        if (!copy.to.contains(PlusReader))
            continue;
        EXPECT_EQ(CurlFetch(FileLink()).body, QByteArray("Prices of spring")) << FileLink().toStdString();
        for (int i = 0; i < clicks.size(); ++i)
        {
            const CurlAnswer click = CurlFetch(clicks.at(i));
            EXPECT_EQ(click.status, 302) << clicks.at(i).toStdString();
            // Scheme and host are case-free; the rest of the target arrives as it was written.
            EXPECT_EQ(QUrl(click.location).toString(), QUrl(Links[i]).toString())
                << clicks.at(i).toStdString();
            followed << clicks.at(i);
        }
    }
    ASSERT_EQ(followed.size(), std::size(Links)) << "no copy reached " << PlusReader.toStdString();
    ASSERT_FALSE(ampersandClicks.isEmpty()) << "no copy reached " << AmpersandReader.toStdString();

    // The site sends nobody anywhere it was not told to: an unknown tracker is refused.
    QString forged = followed.value(0);
    forged.replace(QRegularExpression(QStringLiteral("t=[^&]*")),
                   QStringLiteral("t=https%3A%2F%2Fevil.test%2F"));
    const CurlAnswer refused = CurlFetch(forged);
    EXPECT_EQ(refused.status, 404) << forged.toStdString();
    EXPECT_TRUE(refused.location.isEmpty());

    // The site keeps every reader's address as it was sent.
    QStringList recipients;
    for (int i = 0; i < newsletter->Users().GetCount(); ++i)
        recipients << newsletter->Users().GetUserAt(i)->GetString(ndb::UserEmail);
    recipients.sort();
    EXPECT_EQ(StoredReaders(QStringLiteral("qorx_stats_opens")), recipients);
    EXPECT_EQ(StoredReaders(QStringLiteral("qorx_stats_clicks")), QStringList(std::size(Links), PlusReader));

    // An address made up in a link and in the open picture leads where they lead, and counts nowhere.
    const QRegularExpression reader(QStringLiteral("u=[^&]*"));
    EXPECT_EQ(CurlFetch(QString(followed.value(0)).replace(reader, QStringLiteral("u=made-up%40example.com")))
                  .status,
              302);
    EXPECT_EQ(CurlFetch(QString(followed.value(0))
                            .replace(QStringLiteral("admin/v.php"), QStringLiteral("admin/i.php"))
                            .replace(QRegularExpression(QStringLiteral("t=[^&]*")), QString())
                            .replace(reader, QStringLiteral("u=made-up%40example.com&c=") +
                                                 QString::fromLatin1(QUrl::toPercentEncoding(
                                                     newsletter->GetString(ndb::NewsletterId)))))
                  .status,
              200);

    m_context.SetCurrentDocument(std::move(newsletter));
    ASSERT_NE(m_server.Start(), 0);
    ASSERT_TRUE(ShowReportWindow(m_host, m_window));

    const std::map<QString, int> overview{
        {"Delivered", 6}, {"Opened", 6}, {"Unique Clicks", 4}, {"Clicks", 4}, {"Forwards", 0}};
    std::map<QString, int> linkReport;
    for (const QString& link : Links)
        linkReport[link] = 1;
    const QString report = ReportOnceItShows();
    EXPECT_EQ(ChartRows(report, QStringLiteral("widthbar=520")), overview) << report.toStdString();
    EXPECT_EQ(ChartRows(report, QStringLiteral("widthbar=350")), linkReport) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Sent\t6"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("cannot be shown"))) << report.toStdString();

    // Refresh, as the View menu gives it, shows a click made since, by the reader with a "&".
    EXPECT_EQ(CurlFetch(ampersandClicks).status, 302) << ampersandClicks.toStdString();
    ReadReport();
    m_window.SendMessage(WM_COMMAND, ID_REFRESH);
    linkReport[Links[std::size(Links) - 1]] = 2;
    const QString refreshed = ReportOnceItShows();
    EXPECT_EQ(ChartRows(refreshed, QStringLiteral("widthbar=350")), linkReport) << refreshed.toStdString();
    // The made-up reader's click is kept by the site; only the report leaves it out.
    QStringList clickers = QStringList(std::size(Links), PlusReader)
                           << AmpersandReader << QStringLiteral("made-up@example.com");
    clickers.sort();
    EXPECT_EQ(StoredReaders(QStringLiteral("qorx_stats_clicks")), clickers);
}
