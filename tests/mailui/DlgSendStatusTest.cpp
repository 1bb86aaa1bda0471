/*
 * Tests for CDlgSendStatus's web view upload, message preparation and link tracking, run against
 * local servers. These are an FTP server rooted in a temporary folder, a scripted HTTP server that
 * answers picture and service requests, a mail relay, and a PHP server that serves whatever was
 * uploaded. Each fixture builds a newsletter with the SendTest helpers, points its sender fields
 * at these servers and passes it to the dialog through a CTestContext whose port is the scripted
 * server's. Some tests call one step directly (UploadWebView, PrepareMessageAndStart,
 * RegisterLinkTrackers). Others Create the window and wait until its line reads "Finished..." or a
 * message box has been recorded.
 */
#include "mailui/DlgSendStatus.h"
#include "PanelPicture.h"
#include "SendDialogSupport.h"
#include "base/INetFile.h"
#include "base/TextHelpers.h"
#include "mail/RecipientMerge.h"
#include "mail/SendTestSupport.h"
#include "mailui/SendContext.h"
#include "ndb/NdbImageResource.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbSendRecord.h"
#include "peers/AiosmtpdServer.h"
#include "res/dialogs/SendStatus.h"
#include "services/QorxReplies.h"
#include "support/FreeLoopbackPort.h"
#include "support/FtpServer.h"
#include "support/PhpServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/SilentPeer.h"
#include "support/WaitForServer.h"
#include "support/WindowThreadWatch.h"
#include "x2/PageAddresses.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{
// Builds a resource under a fresh GUID and hands ownership to the newsletter's layout. The layout
// path and the stored file name are set independently, so a test can give them values that
// disagree, as the escape cases do with a harmless path and a name holding "../".
void AddResource(ndb::CNdbNewsletter& newsletter, const QString& path, const QString& name,
                 const QByteArray& bytes)
{
    auto resource = std::make_unique<ndb::CNdbResource>();
    resource->SetField(ndb::ResourceId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(path));
    resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(name));
    resource->SetPayload(bytes);
    newsletter.Layout().AddResource(std::move(resource));
}

// Returns every regular file under folder at any depth, as a path relative to folder. The list is
// sorted so tests can compare it with a fixed list whatever order the file system yields entries
// in.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing remote file fails the
    // content comparison instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each case pairs page markup with the map CollectRenderedImages should build, from the reference
// as written in the page to the local file name. The pid value goes before the last extension:
// "img/banner.old.gif?pid=12" becomes "banner.old_12.gif", and "img/a.b?pid=3" becomes "a_3.b". An
// absolute address is keyed by its part from "img/" on.
TEST(DlgSendStatus, RenderedImagesAreTheAddressesThePageNames)
{
    // page is the markup to scan; expected is the exact map of reference to local file name, empty
    // where nothing qualifies.
    struct Case
    {
        const char* page;
        CDlgSendStatus::RenderedImageMap expected;
    };
    for (
        const Case& c : {
            Case{R"(<img src="img/banner.old.gif?pid=12" />)",
                 {{"img/banner.old.gif?pid=12", "banner.old_12.gif"}}},
            Case{
                R"(<img src="http://site.test/news/img/logo.png?pid={P-1}" /><td background="img/a.b?pid=3">)",
                {{"img/logo.png?pid={P-1}", "logo_{P-1}.png"}, {"img/a.b?pid=3", "a_3.b"}}},
            // A style sheet whose background is an effect picture, unquoted, more declarations after it.
            Case{R"(<style>body { background: url(img/back.png?pid={E-9}) repeat-x; color: "x" } </style>)"
                 R"(<td style="background-image:url('img/cell.jpg?pid=4');border:0">)",
                 {{"img/back.png?pid={E-9}", "back_{E-9}.png"}, {"img/cell.jpg?pid=4", "cell_4.jpg"}}},
            Case{
                R"(<p title="img/a.png?pid=1" alt="img/.png?pid=1"><img src="img/a?pid=2"><img src="img/b.png?pid=">)",
                {}},
            Case{R"(<img src="img/a.png?pid=1)", {}},
            Case{"", {}},
        })
    {
        // A fresh map for every case, so one case's entries cannot satisfy the next case's
        // comparison.
        CDlgSendStatus::RenderedImageMap images;
        // The call is expected to succeed even when it collects nothing. This covers an empty
        // page, an unclosed quote, a reference inside a title attribute, a name with no stem, one
        // with no extension and an empty pid.
        EXPECT_TRUE(CDlgSendStatus::CollectRenderedImages(QString::fromUtf8(c.page), images));
        EXPECT_EQ(images, c.expected) << c.page;
    }
}

TEST(DlgSendStatus, RecipientsAreThoseTheLogStillWaitsForAndNeverBlocked)
{
    auto newsletter = SendTest::MakeNewsletter(6, {QStringLiteral("one.test")});
    const auto users = SendTest::AllUsers(*newsletter);
    // A zero means no log entry at all, since the loop below skips it. The fifth user therefore
    // has no status, and the sixth is left out of the array and blocked instead.
    const int statuses[] = {10, 20, 30, 40, 0};
    for (int i = 0; i < 5; ++i)
        if (statuses[i] != 0)
            newsletter->Log().SetStatus(statuses[i], users[size_t(i)]->GetString(ndb::UserEmail));
    // A blocked user must be excluded even though the log holds nothing for them.
    users[5]->SetField(ndb::UserBlocked, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    // Of the six users only the one given 40 and the one with no entry are expected to remain; the
    // ones given 10, 20 and 30 and the blocked one drop out.
    EXPECT_EQ(SendTest::NextSendMails(*newsletter), (std::vector<ndb::CNdbUser*>{users[3], users[4]}));
    // A test send reaches its recipient whatever the log holds.
    EXPECT_EQ(CSendPlan::Prepare(*newsletter, {users[0], users[5]}, true).ToMail(),
              (std::vector<ndb::CNdbUser*>{users[0]}));
}

// Fixture holding a site on disk served by FTP, plus a scripted HTTP server that answers the
// rendered-picture request for "/img/logo.png" with the body "RENDERED". m_root is declared first,
// so it is destroyed last, after the FTP server that writes into it has stopped.
class WebViewUpload : public testing::Test
{
protected:
    void SetUp() override
    {
        // The site folder must exist before the FTP server is rooted in it.
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("site/htdocs")));
        // The FTP root is the "site" folder, so a remote path such as "htdocs/news/x" lands on
        // disk at site/htdocs/news/x, which is what SitePath reads back.
        m_ftp = std::make_unique<FtpServer>(m_root.filePath(QStringLiteral("site")));
        m_newsletter = SendTest::MakeNewsletter(1, {QStringLiteral("one.test")});
        PointAtSite();
        // The route matches the path alone. The request still arrives with its query, as the logo
        // test's check of "/img/logo.png?pid=7" shows.
        m_images.SetRoute(QStringLiteral("/img/logo.png"),
                          {200, QStringLiteral("RENDERED"), QStringLiteral("image/png")});
        m_context.newsletter = m_newsletter.get();
        // The dialog's context port is the scripted server's, which is where rendered pictures and
        // service calls are sent.
        m_context.port = m_images.Port();
    }

    // The web view goes by FTP into the site's "htdocs/news/", served as "/news/" by PHP.
    void PointAtSite()
    {
        ndb::CNdbSender& sender = m_newsletter->Sender();
        // The loopback host, the FTP server's port, its account and the "htdocs" folder go into
        // the sender's site fields. Because the port comes from m_ftp, this must be called again
        // whenever m_ftp is replaced.
        sender.SetField(420, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
        sender.SetField(ndb::SenderSiteNumber424, ndb::CNdbFieldValue(ndb::NdbValueInt, m_ftp->Port()));
        sender.SetField(421, ndb::CNdbFieldValue(QString::fromLatin1(FtpServer::User)));
        sender.SetField(422, ndb::CNdbFieldValue(QString::fromLatin1(FtpServer::Password)));
        sender.SetField(423, ndb::CNdbFieldValue(QStringLiteral("htdocs")));
        // Joined under "htdocs", this gives the remote folder "htdocs/news/" that every check
        // below expects.
        sender.SetField(ndb::SenderWebViewFolder, ndb::CNdbFieldValue(QStringLiteral("/news/")));
        // The site type decides the page's extension; the tests build the expected name with
        // WebViewFileName and "php" to match.
        sender.SetField(ndb::SenderSiteType, ndb::CNdbFieldValue(QStringLiteral("php")));
    }

    void SetBody(const QString& body)
    {
        m_newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(body));
    }

    // Maps a remote path to its place on disk. An empty path gives the site root, which the
    // listings start from.
    QString SitePath(const QString& path) const { return m_root.filePath(QStringLiteral("site/") + path); }

    QTemporaryDir m_root;
    // Held by pointer so a test can replace the server with one built with other options; it then
    // has to call PointAtSite again.
    std::unique_ptr<FtpServer> m_ftp;
    ScriptedHttpServer m_images;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    // Handed to every dialog the tests build; its newsletter and port are set in SetUp.
    CTestContext m_context;
};

TEST_F(WebViewUpload, PageFilesAndRenderedImagesGoToTheirRemotePlaces)
{
    // One stored picture, one rendered picture with a pid, and a link whose address is
    // percent-encoded while the stored path has a blank and a lower-case name.
    SetBody(QStringLiteral("<p><img src=\"img/photo.png\" /><img src=\"img/logo.png?pid=7\" />"
                           "<a href=\"files/My%20Doc.pdf\">doc</a></p>"));
    AddResource(*m_newsletter, QStringLiteral("img/photo.png"), QStringLiteral("photo.png"), "PHOTO");
    AddResource(*m_newsletter, QStringLiteral("files/my doc.pdf"), QStringLiteral("my doc.pdf"), "PDF");
    // Named by no address in the body, so it is expected to stay off the site.
    AddResource(*m_newsletter, QStringLiteral("img/unused.png"), QStringLiteral("unused.png"), "UNUSED");
    // Built without calling Create, so UploadWebView can be driven on its own. On failure the FTP
    // command log is printed.
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.UploadWebView(false)) << m_ftp->Commands().join(u'\n').toStdString();
    EXPECT_EQ(dialog.GetPanelTitle(), QStringLiteral("Uploading Web View Files..."));
    SendTest::SavePanel(dialog, QStringLiteral("uploading"));
    // "files/My%20Doc.pdf" in the page reaches the resource stored as "files/my doc.pdf". The
    // rendered logo arrives as logo_7.png, and unused.png is absent.
    EXPECT_EQ(FilesBelow(SitePath(QString())),
              (QStringList{"htdocs/news/files/my doc.pdf", "htdocs/news/img/logo_7.png",
                           "htdocs/news/img/photo.png", "htdocs/news/spring-6c1d2a5e.php"}));
    EXPECT_EQ(ReadAll(SitePath(QStringLiteral("htdocs/news/img/logo_7.png"))), "RENDERED");
    EXPECT_EQ(ReadAll(SitePath(QStringLiteral("htdocs/news/img/photo.png"))), "PHOTO");
    const QByteArray page = ReadAll(SitePath(QStringLiteral("htdocs/news/spring-6c1d2a5e.php")));
    // The page on the site points at the local copy, and the query carrying the pid is gone.
    EXPECT_TRUE(page.contains("img/logo_7.png")) << page.toStdString();
    EXPECT_FALSE(page.contains("?pid=7")) << page.toStdString();
    // Only the rendered picture is fetched; photo.png comes from the stored resource and not from
    // the scripted server.
    EXPECT_EQ(m_images.Requests(), QStringList{"/img/logo.png?pid=7"});
}

TEST_F(WebViewUpload, DocumentNamesWithBlanksAndAccentsArePublished)
{
    SetBody(QStringLiteral("<p><img src=\"img/photo one.png\" /></p>"));
    AddResource(*m_newsletter, QStringLiteral("img/photo one.png"), QStringLiteral("photo one.png"), "PHOTO");
    for (const QString& name :
         {QStringLiteral("Spring news.kvnl"), QStringLiteral("Fr\u00fchling Gr\u00fc\u00dfe.kvnl")})
    {
        // The file name feeds the page name through WebViewFileName. Both names upload into the
        // same site, so the check below asks that the page be present rather than that the listing
        // match exactly.
        m_newsletter->SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(name));
        CDlgSendStatus dialog(&m_context, nullptr, false);
        ASSERT_TRUE(dialog.UploadWebView(false)) << dialog.GetUploadFailure().toStdString() << "\n"
                                                 << m_ftp->Commands().join(u'\n').toStdString();
        const QString page = CRecipientMerge::WebViewFileName(
            name, m_newsletter->GetString(ndb::NewsletterId), QStringLiteral("php"));
        EXPECT_TRUE(FilesBelow(SitePath(QString())).contains(QStringLiteral("htdocs/news/") + page))
            << FilesBelow(SitePath(QString())).join(u' ').toStdString();
    }
}

TEST_F(WebViewUpload, SendPublishesThePagesOnlyWhenTheSiteOffersAWebView)
{
    // Message boxes raised during the runs collect in app.messages; an empty list means none came
    // up.
    AnsweringApp app{IDYES};
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    SendTest::UseRelay(*m_newsletter, relay.Port());
    // A short pause between mails keeps the send quick; it is set back to 500 at the end.
    CKVSmtpServer::SetTakePauseForTesting(1);
    // The placeholder stands where the mail must carry the address of the web view page; the
    // second send checks that the URL-encoded page name is in the mailed HTML.
    SetBody(QStringLiteral("<p><a href=\"[[[WEBVIEWURL]]]\">Read it on the web</a></p>"));
    const QString name = QStringLiteral("Fr\u00fchling news.kvnl");
    m_newsletter->SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(name));
    const QString page = CRecipientMerge::WebViewFileName(name, m_newsletter->GetString(ndb::NewsletterId),
                                                          QStringLiteral("php"));
    ndb::CNdbSender& sender = m_newsletter->Sender();
    sender.SetField(ndb::SenderWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    // Tracking asked for on a site without statistics is off, for the summary and the sender alike.
    sender.SetField(ndb::SenderTracking, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    // Runs one whole send from a clean state and waits until the window reports "Finished..." or a
    // message box appears.
    const auto send = [&]
    {
        app.messages.clear();
        // Each send starts afresh: no log, and no record of the issue's earlier sends.
        m_newsletter->Log().DeleteAllEntries();
        // Removing the issue's send record makes every recipient due again, so each send mails the
        // single user anew.
        QFile::remove(ndb::CNdbSendRecord::PathFor(m_newsletter->GetString(ndb::NewsletterId)));
        {
            // The dialog lives in its own block, so it is destroyed before the wait for the issue
            // lock below.
            CDlgSendStatus dialog(&m_context, nullptr, false);
            EXPECT_TRUE(dialog.Create(IDD_SEND_STATUS));
            EXPECT_TRUE(WaitFor(
                [&] {
                    return dialog.GetCurrentLine() == QLatin1String("Finished...") || !app.messages.isEmpty();
                }));
        }
        // The record is compacted beside the window once it is gone: the next send's fresh start
        // comes once that is done and the issue is free.
        ndb::CNdbIssueLock issue;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                return issue.Take(m_newsletter->GetString(ndb::NewsletterId), m_newsletter->GetPath()) ==
                       ndb::CNdbIssueLock::Outcome::Taken;
            }));
        // Released at once; taking the lock only proves that the previous send has let go of the
        // issue.
        issue.Release();
    };

    // The site does not offer the web view: the summary says so, and the mail goes out alone.
    send();
    EXPECT_TRUE(app.messages.isEmpty()) << app.messages.join(u'|').toStdString();
    EXPECT_EQ(relay.Messages().size(), 1);
    // No FTP command at all: with only the sender's web view switch on, the upload is not
    // attempted.
    EXPECT_TRUE(m_ftp->Commands().isEmpty());

    // Now the site offers the web view as well, so the second send is expected to publish the page
    // before mailing.
    sender.SetField(ndb::SenderSiteWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    send();
    EXPECT_TRUE(app.messages.isEmpty()) << app.messages.join(u'|').toStdString();
    EXPECT_TRUE(FilesBelow(SitePath(QString())).contains(QStringLiteral("htdocs/news/") + page));
    ASSERT_EQ(relay.Messages().size(), 2);
    EXPECT_TRUE(SendTest::ReadCopy(relay.Messages().last()).html.contains(UrlEncode(page)))
        << SendTest::ReadCopy(relay.Messages().last()).html.toStdString();

    // A refused upload says which step failed and on what file, and nothing is mailed.
    sender.SetField(422, ndb::CNdbFieldValue(QStringLiteral("wrong")));
    // With the wrong password the FTP login fails. The message names the step, the remote file and
    // the server's reply, and the relay still holds only the two earlier mails.
    send();
    EXPECT_EQ(app.messages.join(u'|').toStdString(),
              QStringLiteral("Failed to upload web view files (step: uploading over FTP, "
                             "file: \"htdocs/news/%1\"; the FTP server answered \"530 "
                             "Authentication failed.\")")
                  .arg(page)
                  .toStdString());
    EXPECT_EQ(relay.Messages().size(), 2);
    // The scripted server also answers service calls; no request at all shows tracking stayed off
    // although the sender asked for it.
    EXPECT_TRUE(m_images.Requests().isEmpty()) << "no tracker was registered";
    CKVSmtpServer::SetTakePauseForTesting(500);
}

// Each case gives a body address, a stored path and a stored name that try to leave the web view
// folder. The forms are ".." segments, an absolute path, backslashes, ".. " with blanks, a ";" in
// the name, and ".." in a rendered-picture address. In every case the upload must still succeed
// with a single note.
TEST_F(WebViewUpload, NamesReachingOutsideTheWebViewFolderWriteNothingThere)
{
    struct Case
    {
        const char* body;
        const char* path;
        const char* name;
    };
    for (const Case& c : {Case{"<img src=\"img/../../../evil.png\" />", "img/../../../evil.png", "evil.png"},
                          Case{"<img src=\"img/../../../evil.png\" />", "img/x.png", "../../../evil.png"},
                          Case{"<img src=\"img/evil.png\" />", "/evil/x.png", "evil.png"},
                          Case{"<img src=\"img/evil.png\" />", "img\\..\\..\\x.png", "evil.png"},
                          Case{"<img src=\"img/.. /.. /evil.png\" />", "img/.. /.. /evil.png", "evil.png"},
                          Case{"<img src=\"img/evil.asp;.png\" />", "img/evil.asp;.png", "evil.asp;.png"},
                          Case{"<img src=\"img/../../../evil.png?pid=7\" />", "img/a.png", "a.png"}})
    {
        // Only this case's resource remains. Pages from earlier cases stay on the site, which the
        // check below allows since their names hold no "evil".
        m_newsletter->Layout().DeleteAllResources();
        SetBody(QString::fromLatin1(c.body));
        AddResource(*m_newsletter, QString::fromLatin1(c.path), QString::fromLatin1(c.name), "EVIL");
        CDlgSendStatus dialog(&m_context, nullptr, false);
        // The page goes; the file stays behind, said in the report.
        EXPECT_TRUE(dialog.UploadWebView(false)) << c.path << " " << c.name;
        // Exactly one note per case: the one file that was refused, and nothing else.
        ASSERT_EQ(dialog.GetUploadNotes().size(), 1) << c.path << " " << c.name;
        EXPECT_TRUE(dialog.GetUploadNotes().constFirst().startsWith(QStringLiteral("The file ")))
            << dialog.GetUploadNotes().constFirst().toStdString();
        // Walks the whole temporary root, not just the site folder, so a file written above
        // "htdocs/news" anywhere in it would show up here.
        for (const QString& file : FilesBelow(m_root.path()))
            EXPECT_TRUE(file.startsWith(QStringLiteral("site/htdocs/news/")) &&
                        !file.contains(QLatin1String("evil")))
                << file.toStdString();
    }
}

// Pictures two and three folders deep, and a second picture of one name, each land in their folder,
// which the upload makes with the levels above it, each once. A linked file the site's server
// would run or serve as a page stays behind, named in the report, and the rest go.
TEST_F(WebViewUpload, DeepFoldersAreMadeAndFilesAServerWouldRunStayBehind)
{
    SetBody(QStringLiteral(
        "<p><img src=\"images/header/logo.png\" /><img src=\"img/x.png\" />"
        "<img src=\"img/2/x.png\" /><img src=\"a/b/c/deep.png\" /><img src=\"images/header/bar.png\" />"
        "<a href=\"files/report.html\">report</a><a href=\"files/x.php\">x</a>"
        "<a href=\"files/readme\">readme</a><a href=\"files/prices.pdf\">prices</a></p>"));
    // Each resource's payload is its own stored path. The two files named x.png therefore have
    // different contents, and a file landing in the wrong folder shows as a content mismatch.
    const std::pair<const char*, const char*> files[] = {
        {"images/header/logo.png", "logo.png"},
        {"img/x.png", "x.png"},
        {"img/2/x.png", "x.png"},
        {"a/b/c/deep.png", "deep.png"},
        {"images/header/bar.png", "bar.png"},
        {"files/report.html", "report.html"},
        {"files/x.php", "x.php"},
        {"files/readme", "readme"},
        {"files/prices.pdf", "prices.pdf"},
    };
    for (const auto& [path, name] : files)
        AddResource(*m_newsletter, QString::fromLatin1(path), QString::fromLatin1(name), QByteArray(path));
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.UploadWebView(false)) << dialog.GetUploadFailure().toStdString() << "\n"
                                             << m_ftp->Commands().join(u'\n').toStdString();
    const QString page = CRecipientMerge::WebViewFileName(
        QStringLiteral("spring.kvnl"), m_newsletter->GetString(ndb::NewsletterId), QStringLiteral("php"));
    // report.html, x.php and readme are absent; the PDF and all pictures are present, each in its
    // own folder.
    EXPECT_EQ(FilesBelow(SitePath(QString())),
              (QStringList{"htdocs/news/a/b/c/deep.png", "htdocs/news/files/prices.pdf",
                           "htdocs/news/images/header/bar.png", "htdocs/news/images/header/logo.png",
                           "htdocs/news/img/2/x.png", "htdocs/news/img/x.png", "htdocs/news/" + page}));
    // Checks content only where the file arrived; absence was already checked by the listing.
    for (const auto& [path, name] : files)
    {
        const QString remote = SitePath(QStringLiteral("htdocs/news/") + QLatin1String(path));
        if (QFileInfo::exists(remote))
            EXPECT_EQ(ReadAll(remote), QByteArray(path));
    }
    // No file arrived under a name the site's server would run or read as a page.
    for (const QString& file : FilesBelow(SitePath(QString())))
        if (!file.endsWith(page))
            EXPECT_FALSE(ndb::IsServerFileName(file.section(u'/', -1))) << file.toStdString();
    const QString notes = dialog.GetUploadNotes().join(u'\n');
    for (const char* left : {"files/report.html", "files/x.php", "files/readme"})
        EXPECT_TRUE(notes.contains(QStringLiteral("The file %1 was not published").arg(QLatin1String(left))))
            << left << "\n"
            << notes.toStdString();
    // Exactly three notes, one for each file held back, and none for the pictures or the PDF.
    EXPECT_EQ(dialog.GetUploadNotes().size(), 3) << notes.toStdString();
    // Each folder is made once, parents first.
    const QStringList made = m_ftp->Commands().filter(QRegularExpression(QStringLiteral("^MKD ")));
    // Comparing the list's size with the size of its set proves that no MKD command repeats.
    EXPECT_EQ(made.size(), QSet<QString>(made.begin(), made.end()).size()) << made.join(u' ').toStdString();
    for (const char* folder : {"images", "images/header", "img/2", "a/b/c"})
        EXPECT_TRUE(made.contains(QStringLiteral("MKD /htdocs/news/") + QLatin1String(folder)))
            << folder << ": " << made.join(u' ').toStdString();
    // A parent folder must be made before its child.
    EXPECT_LT(made.indexOf(QStringLiteral("MKD /htdocs/news/a")),
              made.indexOf(QStringLiteral("MKD /htdocs/news/a/b")))
        << made.join(u' ').toStdString();
}

// A send with the web view on publishes what it can and mails; the panel's last line names the
// file that stayed behind.
TEST_F(WebViewUpload, TheSendsPanelNamesAFileLeftBehind)
{
    AnsweringApp app{IDYES};
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    SendTest::UseRelay(*m_newsletter, relay.Port());
    CKVSmtpServer::SetTakePauseForTesting(1);
    // One picture that may be published and one HTML document that must stay behind.
    SetBody(QStringLiteral("<p><img src=\"img/photo.png\" /><a href=\"files/report.html\">report</a></p>"));
    AddResource(*m_newsletter, QStringLiteral("img/photo.png"), QStringLiteral("photo.png"), "PHOTO");
    AddResource(*m_newsletter, QStringLiteral("files/report.html"), QStringLiteral("report.html"),
                "<p>r</p>");
    ndb::CNdbSender& sender = m_newsletter->Sender();
    // Both the sender's switch and the site's are on, so the send uploads before it mails.
    sender.SetField(ndb::SenderWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    sender.SetField(ndb::SenderSiteWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(WaitFor(
        [&] { return dialog.GetCurrentLine() == QLatin1String("Finished...") || !app.messages.isEmpty(); }));
    EXPECT_TRUE(app.messages.isEmpty()) << app.messages.join(u'|').toStdString();
    // The held-back file does not stop the send: one mail still goes out.
    EXPECT_EQ(relay.Messages().size(), 1);
    EXPECT_TRUE(
        dialog.GetReasonLine().startsWith(QStringLiteral("The file files/report.html was not published")))
        << dialog.GetReasonLine().toStdString();
    // The panel cuts the long line; the whole of it shows where the mouse rests.
    EXPECT_TRUE(dialog.GetSafeHwnd()->toolTip().contains(QStringLiteral("files/report.html")));
    SendTest::SavePanel(dialog, QStringLiteral("file-left-behind"));
    // The picture was published and the HTML file was not, even though the page links to both.
    EXPECT_TRUE(QFileInfo::exists(SitePath(QStringLiteral("htdocs/news/img/photo.png"))));
    EXPECT_FALSE(QFileInfo::exists(SitePath(QStringLiteral("htdocs/news/files/report.html"))));
    CKVSmtpServer::SetTakePauseForTesting(500);
}

// Two dots inside a name lead nowhere: the pictures are published under the names they are
// stored under, beside the page that shows them.
TEST_F(WebViewUpload, NamesWithTwoDotsInsideArePublishedAsStored)
{
    // The names contain "..", but never as a whole path segment, so they are expected to be
    // accepted unchanged.
    SetBody(QStringLiteral("<p><img src=\"img/logo..png\" /><img src=\"img/v1..2/a..b.png\" /></p>"));
    AddResource(*m_newsletter, QStringLiteral("img/logo..png"), QStringLiteral("logo..png"), "LOGO");
    AddResource(*m_newsletter, QStringLiteral("img/v1..2/a..b.png"), QStringLiteral("a..b.png"), "AB");
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.UploadWebView(false)) << dialog.GetUploadFailure().toStdString() << "\n"
                                             << m_ftp->Commands().join(u'\n').toStdString();
    // The folder "v1..2" is made as stored, and both pictures land under their own names beside
    // the page.
    EXPECT_EQ(FilesBelow(SitePath(QString())),
              (QStringList{"htdocs/news/img/logo..png", "htdocs/news/img/v1..2/a..b.png",
                           "htdocs/news/spring-6c1d2a5e.php"}));
    EXPECT_EQ(ReadAll(SitePath(QStringLiteral("htdocs/news/img/logo..png"))), "LOGO");
    EXPECT_EQ(ReadAll(SitePath(QStringLiteral("htdocs/news/img/v1..2/a..b.png"))), "AB");
}

// What the site serves at the path, over HTTP.
QByteArray Fetch(int port, const QString& path, int* status = nullptr)
{
    // On any failure this returns the text "<no answer>" and leaves *status unchanged, so callers
    // start status at 0 and the check for 200 fails.
    CINetFile request;
    if (!request.SendRequest(QStringLiteral("127.0.0.1"), path, QString(), port) ||
        request.ReadResponse() < 0)
        return "<no answer>";
    // The status is optional; picture fetches use it, while checks on the page body may pass null.
    if (status)
        *status = request.GetStatusCode();
    return request.GetBody();
}

TEST_F(WebViewUpload, PicturesOfStyleSheetsAndStyleAttributesAllLandAndShowOnTheSite)
{
    // form labels the case in failure output, markup is appended to the body, and remote is the
    // file expected under "htdocs/news/".
    struct Case
    {
        const char* form;
        const char* markup;
        const char* remote;
    };
    const Case cases[] = {
        {"style sheet, bare, more after it",
         "<style>td.a { background: url(img/back.png?pid=5) repeat-x; color: red }</style>",
         "img/back_5.png"},
        {"style sheet, double quotes, braced id",
         "<style>div { background-image:url(\"img/brace.png?pid={E-2}\") }</style>", "img/brace_{E-2}.png"},
        {"style attribute, single quotes",
         "<td style=\"background-image:url('img/cell.png?pid=6');border:0\">x</td>", "img/cell_6.png"},
        {"style attribute, entity quotes",
         "<div style=\"background:url(&quot;img/ent.png?pid=7&quot;) no-repeat\">y</div>", "img/ent_7.png"},
        {"background attribute", "<table background=\"img/t.png?pid=8\"><tr><td>z</td></tr></table>",
         "img/t_8.png"},
        {"picture of the newsletter", "<img src=\"img/photo.png\" />", "img/photo.png"},
    };
    QString body;
    // All the forms go into one body, so a single upload has to handle each of them.
    for (const Case& c : cases)
        body += QString::fromUtf8(c.markup);
    SetBody(body);
    AddResource(*m_newsletter, QStringLiteral("img/photo.png"), QStringLiteral("photo.png"), "PHOTO");
    // Each rendered picture gets its own route and body, so a mixed-up file would carry another
    // name's content.
    for (const char* name : {"back", "brace", "cell", "ent", "t"})
        m_images.SetRoute(
            QStringLiteral("/img/%1.png").arg(QLatin1String(name)),
            {200, QStringLiteral("RENDERED-%1").arg(QLatin1String(name)), QStringLiteral("image/png")});
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.UploadWebView(false)) << dialog.GetUploadFailure().toStdString();
    // Serves the uploaded "htdocs" folder over PHP; a zero port means it did not start, and the
    // test stops before any fetch.
    const PhpServer site(SitePath(QStringLiteral("htdocs")));
    ASSERT_NE(site.Port(), 0);
    const QString pageName = CRecipientMerge::WebViewFileName(
        QStringLiteral("spring.kvnl"), m_newsletter->GetString(ndb::NewsletterId), QStringLiteral("php"));
    int status = 0;
    const QByteArray page = Fetch(site.Port(), QStringLiteral("/news/") + pageName, &status);
    EXPECT_EQ(status, 200);
    for (const Case& c : cases)
    {
        const QString remote = QString::fromUtf8(c.remote);
        EXPECT_TRUE(QFileInfo::exists(SitePath(QStringLiteral("htdocs/news/") + remote))) << c.form;
        // The served page must name each picture by its local file name.
        EXPECT_TRUE(page.contains(remote.toUtf8())) << c.form << "\n" << page.toStdString();
        int pictureStatus = 0;
        // Braces are percent-encoded in the request path; the server decodes them back to the name
        // on disk, such as "img/brace_{E-2}.png".
        Fetch(site.Port(),
              QStringLiteral("/news/") + QString(remote).replace(u'{', "%7B").replace(u'}', "%7D"),
              &pictureStatus);
        EXPECT_EQ(pictureStatus, 200) << c.form;
    }
}

// The sample newsletter a new user starts with, a style sheet whose background is an effect
// picture and the forms of url() in a table, sent through the status window with the web view
// on: every file lands on the FTP server, the page the site serves shows every picture it names,
// and the mail goes out.
TEST_F(WebViewUpload, SampleNewsletterWithEffectBackgroundsIsPublishedWholeAndMailed)
{
    AnsweringApp app{IDYES};
    ndb::CNdbNewsletter::ObjectMap objects;
    ndb::CNdbNewsletter::TextMap texts;
    // Loads the newsletter from the sample template in the source tree; the forms below are
    // appended to its HTML.
    ASSERT_TRUE(m_newsletter->LoadTemplate(
        QStringLiteral(KV_SOURCE_DIR "/data/library/newsletters/business/harbour.kvnlt"), objects, texts));
    // A fresh id makes this a new issue, with its own page name and no earlier send record.
    m_newsletter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    m_newsletter->SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(QStringLiteral("harbour.kvnl")));
    SendTest::SetSender(*m_newsletter, ndb::SenderFromAddress,
                        ndb::CNdbFieldValue(QStringLiteral("news@sender.test")));
    PointAtSite();
    ndb::CNdbSender& sender = m_newsletter->Sender();
    sender.SetField(ndb::SenderWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    sender.SetField(ndb::SenderSiteWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    SendTest::UseRelay(*m_newsletter, relay.Port());
    // A single recipient replaces the fixture's users, so exactly one mail is expected.
    m_newsletter->Users().DeleteAll();
    auto reader = std::make_unique<ndb::CNdbUser>();
    reader->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("ann@one.test")));
    m_newsletter->Users().AddUser(std::move(reader));

    const char* forms[] = {
        "<style>body { background: url(img/sky.png?pid={E-1}) repeat-x; color: #333 }</style>",
        "<style>h1 { background-image:url( \"img/wave.png?pid=2\" ) }</style>",
        "<td style=\"background:url('img/cell.png?pid=3') no-repeat;padding:0\">x</td>",
        "<div style=\"background-image:url(&quot;img/ent.png?pid=4&quot;)\">y</div>",
        "<table background=\"img/tab.png?pid=5\"><tr><td>z</td></tr></table>",
    };
    // Starts from the template's own HTML, so its pictures are published together with the
    // appended forms.
    QString body = m_newsletter->Layout().GetString(ndb::LayoutHtml);
    for (const char* form : forms)
        body += QString::fromUtf8(form);
    SetBody(body);
    // The program's own server draws every effect picture the page names.
    CDlgSendStatus::RenderedImageMap rendered;
    ASSERT_TRUE(CDlgSendStatus::CollectRenderedImages(body, rendered));
    // Each route is "/" plus the reference up to the '?'. For example "img/sky.png?pid={E-1}" is
    // served at "/img/sky.png" with the body "RENDERED " plus its file name.
    for (const auto& [reference, fileName] : rendered)
        m_images.SetRoute(u'/' + reference.section(u'?', 0, 0),
                          {200, QStringLiteral("RENDERED ") + fileName, QStringLiteral("image/png")});
    CKVSmtpServer::SetTakePauseForTesting(1);
    {
        // Scoped so the window is gone before the site is read.
        CDlgSendStatus dialog(&m_context, nullptr, false);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        EXPECT_TRUE(WaitFor(
            [&]
            { return dialog.GetCurrentLine() == QLatin1String("Finished...") || !app.messages.isEmpty(); }));
        EXPECT_TRUE(app.messages.isEmpty()) << app.messages.join(u'|').toStdString();
    }
    CKVSmtpServer::SetTakePauseForTesting(500);
    EXPECT_EQ(relay.Messages().size(), 1) << "the mail went out";

    const PhpServer site(SitePath(QStringLiteral("htdocs")));
    ASSERT_NE(site.Port(), 0);
    const QString pageName = CRecipientMerge::WebViewFileName(
        QStringLiteral("harbour.kvnl"), m_newsletter->GetString(ndb::NewsletterId), QStringLiteral("php"));
    int status = 0;
    const QString page = QString::fromUtf8(Fetch(site.Port(), QStringLiteral("/news/") + pageName, &status));
    ASSERT_EQ(status, 200);
    QStringList pictures;
    // Only the page's "img/" addresses are checked, since these are the ones the upload has to
    // make reachable.
    for (const QString& address : CollectPageAddresses(page))
        if (address.startsWith(QLatin1String("img/")))
            pictures << address;
    // The page may name stored template pictures as well, so it needs at least as many picture
    // addresses as rendered ones, not exactly as many.
    EXPECT_GE(pictures.size(), int(rendered.size())) << page.toStdString();
    for (const auto& [reference, fileName] : rendered)
        EXPECT_TRUE(pictures.contains(QStringLiteral("img/") + fileName)) << fileName.toStdString();
    // Every picture the served page names must answer 200, whether stored or rendered.
    for (const QString& picture : pictures)
    {
        int pictureStatus = 0;
        Fetch(site.Port(),
              QStringLiteral("/news/") + QString(picture).replace(u'{', "%7B").replace(u'}', "%7D"),
              &pictureStatus);
        EXPECT_EQ(pictureStatus, 200) << picture.toStdString();
    }
}

TEST_F(WebViewUpload, NamesOfEveryScriptPublishToDistinctReachablePages)
{
    const PhpServer site(SitePath(QStringLiteral("htdocs")));
    ASSERT_NE(site.Port(), 0);
    QStringList pages;
    // Cyrillic, CJK, a name with a blank and one with a hyphen. The last two must not end up with
    // one and the same page.
    for (const QString& name : {QStringLiteral("Новости"), QStringLiteral("夏"),
                                QStringLiteral("Spring news"), QStringLiteral("Spring-news")})
    {
        // A new id per name, so each loop makes a new issue with its own page.
        m_newsletter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        m_newsletter->SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(name + QStringLiteral(".kvnl")));
        SetBody(QStringLiteral("<p>Issue %1</p>").arg(name));
        CDlgSendStatus dialog(&m_context, nullptr, false);
        ASSERT_TRUE(dialog.UploadWebView(false)) << dialog.GetUploadFailure().toStdString();
        const QString page = CRecipientMerge::WebViewFileName(name + QStringLiteral(".kvnl"),
                                                              m_newsletter->GetString(ndb::NewsletterId),
                                                              QStringLiteral("php"));
        // A page name starting with a dot could be hidden on the server, so none may.
        EXPECT_FALSE(page.startsWith(u'.')) << page.toStdString();
        pages << page;
        // As a link carries it: percent-encoded UTF-8.
        int status = 0;
        // Requested the way a link carries it, percent-encoded UTF-8, and the served page must
        // show its own issue text.
        const QByteArray served = Fetch(site.Port(), QStringLiteral("/news/") + UrlEncode(page), &status);
        EXPECT_EQ(status, 200) << page.toStdString();
        EXPECT_TRUE(QString::fromUtf8(served).contains(QStringLiteral("Issue %1").arg(name)))
            << page.toStdString();
    }
    // Four different names must give four distinct pages.
    pages.removeDuplicates();
    EXPECT_EQ(pages.size(), 4) << pages.join(u' ').toStdString();
}

TEST_F(WebViewUpload, SilentFtpServerLeavesTheWindowPaintingAndAbortEndsTheUploadAtOnce)
{
    AnsweringApp app{IDYES};
    const SilentPeer silent;
    // An issue of its own: the record of an earlier case's sends leaves it alone.
    m_newsletter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    ndb::CNdbSender& sender = m_newsletter->Sender();
    // The FTP port now points at the silent peer, so the upload connects and then gets no reply.
    sender.SetField(ndb::SenderSiteNumber424, ndb::CNdbFieldValue(ndb::NdbValueInt, silent.Port()));
    sender.SetField(ndb::SenderWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    sender.SetField(ndb::SenderSiteWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    // The mail relay goes to a free loopback port; the test ends before any mail would be sent.
    SendTest::UseRelay(*m_newsletter, FreeLoopbackPort());
    SetBody(QStringLiteral("<p>Hello</p>"));
    // Watches whether the window's thread keeps answering while the peer stays silent, from the
    // moment recorded by Begun.
    WindowThreadWatch watch(silent);
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
    ASSERT_TRUE(
        WaitFor([&] { return dialog.GetPanelTitle() == QLatin1String("Uploading Web View Files..."); }));
    EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the window keeps answering";
    // The Cancel button is the abort button, and it must be usable while the upload waits.
    QWidget* abort = dialog.GetDlgItem(IDCANCEL)->GetSafeHwnd();
    EXPECT_TRUE(abort->isVisible() && abort->isEnabled());
    SendTest::SavePanel(dialog, QStringLiteral("uploading-silent"));
    QTest::mouseClick(abort, Qt::LeftButton);
    // Clicking it asks to stop sending; the answer given here closes the window.
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsWindowVisible(); }));
    EXPECT_TRUE(silent.HoldsEveryConnectionSince(watch.Begun()))
        << "the window closed only once the upload had given up on the server";
    // The stop question is the only message; no upload failure is reported on top of it.
    EXPECT_EQ(app.messages,
              QStringList{"Stop sending? The recipients not mailed yet stay pending for the next Send."});
    // An empty log shows the send ended before any recipient was mailed.
    EXPECT_TRUE(m_newsletter->Log().GetEntries().empty()) << "nobody was mailed";
}

// A server that refuses one file of ten (a quota, a permission, a name its disk cannot hold) and
// drops the connection once: the dropped file is sent again, the refused one is left behind and
// named with the server's words, the rest arrive, and the page goes last, once its pictures are
// there.
TEST_F(WebViewUpload, OneRefusedFileStaysBehindNamedAndTheRestArriveWithThePageLast)
{
    // This server drops the connection once after 2 bytes and refuses a rename from a name
    // containing "refused". It replaces the fixture's server, so its new port has to be written
    // into the sender again.
    m_ftp = std::make_unique<FtpServer>(m_root.filePath(QStringLiteral("site")),
                                        FtpServer::Options{.dropAfterBytes = 2,
                                                           .dropCount = 1,
                                                           .refuseRenameFrom = QStringLiteral("refused")});
    PointAtSite();
    QString body = QStringLiteral("<p>");
    QStringList pictures;
    // Nine pictures, the fifth named "refused.png", each with a payload that names it.
    for (int i = 1; i <= 9; ++i)
    {
        const QString name = i == 5 ? QStringLiteral("refused.png") : QStringLiteral("photo%1.png").arg(i);
        body += QStringLiteral("<img src=\"img/%1\" />").arg(name);
        AddResource(*m_newsletter, "img/" + name, name, "PICTURE " + name.toLatin1());
        pictures << name;
    }
    SetBody(body + QStringLiteral("</p>"));
    CDlgSendStatus dialog(&m_context, nullptr, false);
    ASSERT_TRUE(dialog.UploadWebView(false)) << dialog.GetUploadFailure().toStdString() << "\n"
                                             << m_ftp->Commands().join(u'\n').toStdString();
    const QString page = CRecipientMerge::WebViewFileName(
        QStringLiteral("spring.kvnl"), m_newsletter->GetString(ndb::NewsletterId), QStringLiteral("php"));
    for (const QString& name : pictures)
    {
        const QString remote = SitePath(QStringLiteral("htdocs/news/img/") + name);
        // Every picture exists on the site except refused.png, and each carries its own payload.
        EXPECT_EQ(QFileInfo::exists(remote), name != QLatin1String("refused.png")) << name.toStdString();
        if (QFileInfo::exists(remote))
            EXPECT_EQ(ReadAll(remote), "PICTURE " + name.toLatin1());
    }
    EXPECT_TRUE(QFileInfo::exists(SitePath(QStringLiteral("htdocs/news/") + page)));
    // photo1.png is expected to be stored twice: the dropped transfer, then the one sent again.
    const QStringList stored =
        m_ftp->Commands().filter(QRegularExpression(QStringLiteral("^STOR .*photo1\\.png$")));
    EXPECT_EQ(stored.size(), 2) << "the dropped file was sent again: " << stored.join(u' ').toStdString();
    // Files are placed by rename after storing; the last rename must be the page's, so it arrives
    // once its pictures are in place.
    const QStringList placed = m_ftp->Commands().filter(QRegularExpression(QStringLiteral("^RNTO ")));
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_TRUE(placed.last().endsWith(page)) << placed.join(u' ').toStdString();
    const QStringList notes = dialog.GetUploadNotes();
    ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
    // The one note names the refused file with its remote path and quotes the server's words.
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("The file htdocs/news/img/refused.png was not published")))
        << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("Rename refused"))) << notes[0].toStdString();
}

TEST_F(WebViewUpload, RenderedImageTheServerCannotGiveStopsTheUpload)
{
    // No route answers "/img/missing.png", so the rendered picture cannot be fetched and the
    // upload returns false. A file the server refuses, by contrast, only adds a note.
    SetBody(QStringLiteral("<img src=\"img/missing.png?pid=3\" />"));
    CDlgSendStatus dialog(&m_context, nullptr, false);
    EXPECT_FALSE(dialog.UploadWebView(false));
}
} // namespace

namespace
{
// A newsletter whose recipients are mailed through aiosmtpd and whose pages take their images
// from a stand-in for the local web server.
class MessagePreparation : public testing::Test
{
protected:
    // Three recipients mailed through the relay, with a body holding a merge span and one stored
    // picture.
    void SetUp() override
    {
        ASSERT_TRUE(m_relay.IsRunning());
        // TearDown sets the pause back, and it runs even when a test stops early on a failed
        // ASSERT.
        CKVSmtpServer::SetTakePauseForTesting(1);
        m_newsletter = SendTest::MakeNewsletter(3, {QStringLiteral("one.test")});
        SendTest::UseRelay(*m_newsletter, m_relay.Port());
        m_newsletter->Layout().SetField(
            ndb::LayoutHtml,
            ndb::CNdbFieldValue(QStringLiteral(
                "<p>Hi <span name=\"fc_130\">First name</span> <img src=\"img/photo.png\" /></p>")));
        AddResource(*m_newsletter, QStringLiteral("img/photo.png"), QStringLiteral("photo.png"), "PHOTO");
        m_context.newsletter = m_newsletter.get();
        // Pictures for the mails are fetched from the scripted server on this port.
        m_context.port = m_server.Port();
    }

    void TearDown() override { CKVSmtpServer::SetTakePauseForTesting(500); }

    // Waits for both the work beside the window and then the engine's workers to finish, so the
    // relay's messages are complete when they are read.
    bool WaitForEngine(CDlgSendStatus& dialog)
    {
        // The engine starts beside the window, which learns of it through its event loop.
        return WaitFor([&] { return !dialog.IsWorkingBeside(); }) &&
               WaitForState([&] { return dialog.GetEngine().GetRunningWorkers() == 0; });
    }

    AiosmtpdServer m_relay;
    ScriptedHttpServer m_server;
    std::unique_ptr<ndb::CNdbNewsletter> m_newsletter;
    CTestContext m_context;
};

TEST_F(MessagePreparation, EmbeddedImagesTravelAsPartsOfEveryCopy)
{
    // The route answers with the picture's bytes, which must then appear in each copy as Base64.
    m_server.SetRoute(QStringLiteral("/img/photo.png"),
                      {200, QStringLiteral("PHOTO"), QStringLiteral("image/png")});
    CDlgSendStatus dialog(&m_context, nullptr, false);
    // A plan for all three users, and not a test send, which decides who is mailed.
    dialog.SetPlanForTesting(CSendPlan::Prepare(*m_newsletter, SendTest::AllUsers(*m_newsletter), false));
    ASSERT_TRUE(dialog.PrepareMessageAndStart(false));
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsFetchingPictures(); }));
    ASSERT_TRUE(WaitForEngine(dialog));
    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 3);
    for (const QByteArray& message : messages)
    {
        const SendTest::ReceivedCopy copy = SendTest::ReadCopy(message);
        // The picture is referenced by content ID, the merge span is filled in, and each copy
        // holds one HTML document.
        EXPECT_TRUE(copy.html.contains(QStringLiteral("src=\"cid:i_"))) << copy.html.toStdString();
        EXPECT_TRUE(copy.html.contains(QStringLiteral("Hi N"))) << copy.html.toStdString();
        EXPECT_EQ(copy.html.count(QStringLiteral("<html")), 1) << message.toStdString();
        EXPECT_TRUE(message.contains("Content-ID: <i_")) << message.toStdString();
        EXPECT_TRUE(message.contains(QByteArray("PHOTO").toBase64()));
    }
}

// No route is set for the picture, so fetching it fails before anything is mailed.
TEST_F(MessagePreparation, InlineImageThatCannotBeFetchedSendsNothing)
{
    AnsweringApp app{IDOK};
    CDlgSendStatus dialog(&m_context, nullptr, false);
    dialog.SetPlanForTesting(CSendPlan::Prepare(*m_newsletter, SendTest::AllUsers(*m_newsletter), false));
    ASSERT_TRUE(dialog.PrepareMessageAndStart(false));
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsFetchingPictures(); }));
    // Exactly one message starting "Failed to send emails" and naming the picture's path.
    ASSERT_EQ(app.messages.size(), 1);
    EXPECT_TRUE(app.messages.front().startsWith(QLatin1String("Failed to send emails")))
        << app.messages.front().toStdString();
    EXPECT_TRUE(app.messages.front().contains(QLatin1String("img/photo.png")))
        << app.messages.front().toStdString();
    // The engine recorded no status and runs no worker: the send stopped before it began.
    EXPECT_TRUE(dialog.GetEngine().GetStatuses().empty());
    EXPECT_EQ(dialog.GetEngine().GetRunningWorkers(), 0);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
}

TEST_F(MessagePreparation, EachNewExternalLinkGetsOneTracker)
{
    using namespace QorxReplies;
    // Builds a reply document with an element named after the command and status="ok", as the
    // service replies expect.
    const auto ok = [](const char* command)
    {
        return Document(
            Element(QStringLiteral("ws_stats_newsletter_stats_") + command, QStringLiteral("status=\"ok\"")));
    };
    // The framework reports its status and an installed statistics package whose script is
    // stats.php; the service's own status is answered there.
    m_server.SetReply(QStringLiteral("/qorx.php?cmd=getstatus"), Status(QStringLiteral("qorxsystem")));
    m_server.SetReply(
        QStringLiteral("/qorx.php?cmd=getinstalledpackages"),
        InstalledPackages(Package(QStringLiteral("ws_stats_newsletter"), QStringLiteral("stats.php"))));
    m_server.SetReply(QStringLiteral("/stats.php?cmd=getstatus"),
                      Status(QStringLiteral("ws_stats_newsletter")));
    for (const char* command : {"channelgroupadd", "channeladd", "trackeradd"})
        m_server.SetReply(QStringLiteral("/stats.php?cmd=") + command, ok(command));
    m_server.SetReply(
        QStringLiteral("/stats.php?cmd=channelgetalltrackers"),
        Document(Element(QStringLiteral("ws_stats_newsletter_stats_channelgetalltrackers"),
                         QStringLiteral("status=\"ok\""),
                         Element(QStringLiteral("tracker"),
                                 QStringLiteral("trackerid=\"{T-OLD}\" trackerurl=\"http://old.test/\"")))));
    ndb::CNdbSender& sender = m_newsletter->Sender();
    sender.SetField(ndb::SenderSiteAccess650, ndb::CNdbFieldValue(m_server.Url(QStringLiteral("/qorx.php"))));
    sender.SetField(ndb::SenderSiteAccess630, ndb::CNdbFieldValue(QStringLiteral("admin")));
    // Only ordinary external links count. mailto links (even one with an https address in it),
    // bookmark-named anchors, an anchor with no content and an ftp address are left out. A second
    // anchor to the same address adds nothing, and an address differing only in case counts as its
    // own link.
    m_newsletter->Layout().SetField(
        ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral(
                             "<a href=\"http://old.test/\">old</a><a href=\"https://new.test/a\">new</a>"
                             "<a href=\"https://new.test/a\" name=\"src_action_type:ext;\">again</a>"
                             "<a href=\"https://new.test/b\">b</a>"
                             "<a href=\"mailto:x@y.test\">mail</a><a href=\"http://b.test/\" "
                             "name=\"src_action_type:bookmark;\">b</a>"
                             "<a href=\"http://empty.test/\"></a>"
                             "<a href=\"mailto:?subject=Hi&amp;body=https://new.test/a\">forward</a>"
                             "<a href=\"ftp://files.test/https://\">file</a>"
                             "<a href=\"HTTPS://NEW.TEST/C\">c</a>")));
    CDlgSendStatus dialog(&m_context, nullptr, false);
    LinkTrackerMap trackers;
    ASSERT_TRUE(dialog.RegisterLinkTrackers(trackers)) << m_server.Requests().join(u'\n').toStdString();
    // Four trackers: old.test, new.test/a, new.test/b and the upper-case address.
    ASSERT_EQ(trackers.size(), 4u);
    EXPECT_EQ(trackers[QStringLiteral("http://old.test/")], QStringLiteral("{T-OLD}"));
    EXPECT_TRUE(trackers.contains(QStringLiteral("HTTPS://NEW.TEST/C")));
    const QStringList added = m_server.Requests().filter(QStringLiteral("cmd=trackeradd"));
    // Three add requests, one for each new address; old.test needs none.
    ASSERT_EQ(added.size(), 3);
    EXPECT_TRUE(added.front().contains(UrlEncode(trackers[QStringLiteral("https://new.test/a")])));
    // The framework and its service are asked how they are once for the whole send, not per link.
    EXPECT_EQ(m_server.Requests().filter(QStringLiteral("cmd=getinstalledpackages")).size(), 1);
    // Two status requests for the whole send: one to the framework and one to the statistics
    // service.
    EXPECT_EQ(m_server.Requests().filter(QStringLiteral("cmd=getstatus")).size(), 2);

    // Without the service no tracker is known.
    sender.SetField(ndb::SenderSiteAccess650,
                    ndb::CNdbFieldValue(QStringLiteral("http://127.0.0.1:1/qorx.php")));
    LinkTrackerMap none;
    // The same dialog is reused; with the service unreachable the call fails and leaves the map
    // empty.
    EXPECT_FALSE(dialog.RegisterLinkTrackers(none));
    EXPECT_TRUE(none.empty());
}
} // namespace
