// The installation steps of a package: its manifest, the version check, the filled files and the
// final status, against an FTP server and a scripted framework.
#include "QorxReplies.h"
#include "support/FtpServer.h"
#include "support/NoProxy.h"
#include "support/ScriptedHttpServer.h"

#include "services/QorxInstaller.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace QorxReplies;

namespace
{
// The framework's service page; each request names its command in the 'cmd' query value, which
// StatusCommands reads back.
const QString ServicePath = QStringLiteral("/admin/service.php");

// Each test gets a fresh package folder, a fresh site folder served over FTP, and a scripted HTTP
// server that answers as the framework; m_settings points the installer at both.
class PackageInstallTest : public testing::Test
{
protected:
    PackageInstallTest()
    {
        // With the proxy variables cleared, requests go straight to the local server.
        ClearProxyEnvironment();
        m_settings.databaseServerUrl = QStringLiteral("db.example.com");
        m_settings.adminUserName = QStringLiteral("admin");
        m_settings.adminPassword = QStringLiteral("secret-password");
        m_settings.adminEmail = QStringLiteral("admin@example.com");
        m_settings.ftpServer = QStringLiteral("127.0.0.1");
        m_settings.ftpPort = m_ftp.Port();
        m_settings.ftpUserName = QString::fromLatin1(FtpServer::User);
        m_settings.ftpPassword = QString::fromLatin1(FtpServer::Password);
        // Uploads go below '/www' in the site folder, which is created below; files end up in
        // www/admin, as Uploaded reads them.
        m_settings.ftpRemoteDirectory = QStringLiteral("/www");
        m_settings.serviceUrl = m_framework.Url(ServicePath);
        QDir(m_site.path()).mkpath(QStringLiteral("www"));
        // By default every getstatus is answered with family 'fam', status ok and version 2, the
        // same family and version the default manifest declares.
        m_framework.SetReply(ServicePath + "?cmd=getstatus", Status("fam", "ok", 2));
    }

    void WritePackageFile(const QString& name, const QByteArray& bytes)
    {
        QDir(m_package.path()).mkpath(QFileInfo(m_package.filePath(name)).path());
        QFile file(m_package.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A manifest around the given elements, with the package element given or "qorx_package".
    QString WriteManifest(const QString& inner, const QString& package = {})
    {
        // The default version ' 2 ' has spaces, so the comparison has to tolerate them. A given
        // package string replaces the default element, and the inner elements then follow it
        // rather than sit inside it.
        const QString element = package.isEmpty()
                                    ? Element("qorx_package", "family=\"fam\" version=\" 2 \"", inner)
                                    : package + inner;
        WritePackageFile("manifest.xml",
                         ("<?xml version=\"1.0\"?><qorx_manifest>" + element + "</qorx_manifest>").toUtf8());
        return m_package.filePath("manifest.xml");
    }

    static QString RemoteFile(const QString& src, const QString& dest, const QString& replace = "no")
    {
        // usereplace defaults to 'no', which uploads the file unchanged.
        return QStringLiteral("<remotefile src=\"%1\" dest=\"%2\" usereplace=\"%3\"/>")
            .arg(src, dest, replace);
    }

    // A new installer for each call, so no state carries over between installs in one test.
    int Install(const QString& manifest) { return CQorxInstaller().InstallPackage(manifest, m_settings); }

    QByteArray Uploaded(const QString& path) const
    {
        QFile file(m_site.filePath("www/admin/" + path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Counts STOR commands over the whole life of the server, across every install in a test.
    QStringList Stores() const { return m_ftp.Commands().filter(QRegularExpression("^STOR")); }
    QStringList StatusCommands() const
    {
        QStringList commands;
        for (const QString& request : m_framework.Requests())
            commands.append(request.section("&cmd=", 1));
        return commands;
    }

    QTemporaryDir m_package;
    QTemporaryDir m_site;
    // Declared after m_site because it is built from the site's path, and members are built in the
    // order they are declared.
    FtpServer m_ftp{m_site.path()};
    ScriptedHttpServer m_framework;
    QorxInstallSettings m_settings;
};
} // namespace

TEST_F(PackageInstallTest, FilesAreUploadedBelowAdminAndPlaceholdersFilled)
{
    // Placeholders match regardless of case. A manifest replace does not override a settings
    // value: the database server still comes from the settings. The key 'Custom2' matches
    // [CUSTOM2], and because its content is an element, not text, the placeholder becomes empty.
    // Unknown brackets stay, and the lone byte 0xE9 comes out as UTF-8.
    WritePackageFile("php/config.php",
                     "<?php [qorxsystem_ui_dbserver]|[custom]|[CUSTOM2]|[unknown [QORXSYSTEM_UI_ADMINEMAIL] |"
                     "[QORXSYSTEM_UI_MAILUSERNAME]|\xE9 z");
    // A UTF-8 byte order mark stays in front of the filled text.
    WritePackageFile("php/bom.php", "\xEF\xBB\xBF[QORXSYSTEM_UI_ADMINUSERNAME]");
    // 'Yes' with a capital is not 'yes', so this file goes up unfilled.
    WritePackageFile("php/kept.php", "[QORXSYSTEM_UI_ADMINUSERNAME]");
    WritePackageFile("img/logo.gif", QByteArray("GIF89a\x00\x01", 8));
    const QString manifest = WriteManifest(
        "<replace key=\"custom\">C</replace><replace key=\"QORXSYSTEM_UI_DBSERVER\">from manifest</replace>"
        "<replace>no key</replace><replace key=\"\">empty key</replace>"
        "<replace key=\"Custom2\"><b>not text</b></replace>" +
        RemoteFile("php\\config.php", "deep/er/config.php", "yes") +
        RemoteFile("php/bom.php", "bom.php", "yes") + RemoteFile("php/kept.php", "kept.php", "Yes") +
        RemoteFile("img/logo.gif", "img/logo.gif") + RemoteFile("", "skipped.txt") +
        RemoteFile("php/kept.php", ""));
    // A non-ASCII settings value fills its placeholder in UTF-8.
    m_settings.smtpUserName = QString::fromUtf16(u"m\u00E4il");
    // With a trailing slash on the remote folder, the loop below checks that no STOR path has a
    // doubled separator.
    m_settings.ftpRemoteDirectory = QStringLiteral("/www/");

    ASSERT_EQ(Install(manifest), 0);
    EXPECT_EQ(Uploaded("deep/er/config.php"),
              QString::fromUtf16(u"<?php db.example.com|C||[unknown admin@example.com "
                                 u"|m\u00E4il|\u00E9 z")
                  .toUtf8());
    EXPECT_EQ(Uploaded("bom.php"), "\xEF\xBB\xBF"
                                   "admin");
    EXPECT_EQ(Uploaded("kept.php"), "[QORXSYSTEM_UI_ADMINUSERNAME]");
    EXPECT_EQ(Uploaded("img/logo.gif"), QByteArray("GIF89a\x00\x01", 8));
    // Entries with an empty src or dest are skipped, so neither 'skipped.txt' nor a second
    // 'kept.php' appears; the backslash in the src of config.php works as a separator.
    EXPECT_EQ(
        QDir(m_site.filePath("www/admin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{"bom.php", "deep", "img", "kept.php"}));
    for (const QString& store : Stores())
        EXPECT_FALSE(store.contains("//")) << store.toStdString();
    // The package answered after the upload: no initialisation.
    EXPECT_EQ(StatusCommands(), (QStringList{"getstatus", "getstatus"}));
}

TEST_F(PackageInstallTest, ANewerVersionOnTheSiteUploadsNothing)
{
    WritePackageFile("a.php", "a");
    const QString manifest = WriteManifest(RemoteFile("a.php", "a.php"));
    // The site reports version 3, above the package's 2, so the install returns 13 and uploads
    // nothing.
    m_framework.SetReply(ServicePath + "?cmd=getstatus", Status("fam", "ok", 3));
    EXPECT_EQ(Install(manifest), 13);
    EXPECT_TRUE(Stores().isEmpty());

    // The same version is installed again; an unreachable framework does not stop the upload.
    m_framework.SetReply(ServicePath + "?cmd=getstatus", Status("fam", "ok", 2));
    EXPECT_EQ(Install(manifest), 0);
    m_settings.serviceUrl = QStringLiteral("http://127.0.0.1:1/none.php");
    // With the service unreachable the file is still uploaded, which makes two STORs in total, yet
    // the result is 4.
    EXPECT_EQ(Install(manifest), 4);
    EXPECT_EQ(Stores().size(), 2);
}

TEST_F(PackageInstallTest, APackageThatDoesNotAnswerIsInitialised)
{
    WritePackageFile("a.php", "a");
    const QString manifest = WriteManifest(RemoteFile("a.php", "a.php"));
    // A status with package version 1 and only a connection element makes the installer send init
    // after the upload and then ask for the status again.
    const QString missingTables = Document(Element(
        "fam_admin_getstatus", "status=\"ok\" packageversion=\"1\"", Element("connection", "status=\"ok\"")));
    m_framework.SetReply(ServicePath + "?cmd=getstatus", missingTables);
    m_framework.SetReply(ServicePath + "?cmd=init",
                         Document(Element("fam_admin_init", "status=\"ok\"",
                                          Element("system_package_register", "status=\"ok\""))));
    // The status after init is the same reply, and the result is 10.
    EXPECT_EQ(Install(manifest), 10);
    EXPECT_EQ(StatusCommands(), (QStringList{"getstatus", "getstatus", "init", "getstatus"}));

    // An init reply without the system_package_register element gives 15 instead.
    m_framework.SetReply(ServicePath + "?cmd=init", Document(Element("fam_admin_init", "status=\"ok\"")));
    EXPECT_EQ(Install(manifest), 15);
}

TEST_F(PackageInstallTest, ThePackageElementNamesTheSystem)
{
    WritePackageFile("a.php", "a");
    // When both elements are present, qorx_system decides family and version, and its version
    // '2abc' passes against the site's 2.
    const QString both =
        Element("qorx_package", "family=\"other\" version=\"9\"", "") +
        Element("qorx_system", "family=\"fam\" version=\"2abc\"", RemoteFile("a.php", "a.php"));
    EXPECT_EQ(Install(WriteManifest(QString(), both)), 0);
    EXPECT_EQ(Install(WriteManifest(RemoteFile("a.php", "a.php"))), 0);
    EXPECT_EQ(Install(WriteManifest(QString(), Element("qorx_package", "family=\"other\" version=\"2\"",
                                                       RemoteFile("a.php", "a.php")))),
              4); // the status names another system; the initialisation finds no page
}

TEST_F(PackageInstallTest, BrokenManifestsAndFilesStopBeforeOrAtTheirStep)
{
    WritePackageFile("empty.php", "");
    WritePackageFile("blank.php", "[QORXSYSTEM_UI_SMTPSERVER][QORXSYSTEM_UI_WEBSITEURL]");
    WritePackageFile("a.php", "a");
    // Each broken input has its own code: no manifest gives 6, no package element 8, an empty file
    // to fill 5, a missing file to fill 2, a file whose placeholders all fill to nothing 11, and a
    // missing unfilled file 12.
    EXPECT_EQ(Install(m_package.filePath("none.xml")), 6);
    EXPECT_EQ(Install(WriteManifest(QString(), Element("manifest", ""))), 8);
    EXPECT_EQ(Install(WriteManifest(RemoteFile("empty.php", "empty.php", "yes"))), 5);
    EXPECT_EQ(Install(WriteManifest(RemoteFile("missing.php", "missing.php", "yes"))), 2);
    EXPECT_EQ(Install(WriteManifest(RemoteFile("blank.php", "blank.php", "yes"))), 11);
    EXPECT_EQ(Install(WriteManifest(RemoteFile("missing.php", "missing.php"))), 12);

    // Files outside the package or outside the site's folder are refused before any upload.
    for (const QString& file : {RemoteFile("../a.php", "a.php"), RemoteFile("a.php", "../../a.php"),
                                RemoteFile("a.php", "x\\..\\..\\a.php"), RemoteFile("/etc/passwd", "a.php"),
                                RemoteFile("a.php", "/a.php"), RemoteFile("C:\\a.php", "a.php")})
        EXPECT_EQ(Install(WriteManifest(RemoteFile("a.php", "first.php") + file)), 6) << file.toStdString();
    // Every refused manifest listed a valid first file and still nothing was stored, so all paths
    // are checked before the first upload.
    EXPECT_TRUE(Stores().isEmpty());

    // A manifest named without a folder.
    WriteManifest(RemoteFile("a.php", "a.php"));
    // The package folder becomes the working directory so the bare name resolves, and the previous
    // one is restored afterwards; a bare manifest name gives 7.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(QFile::encodeName(m_package.path()).constData()), 0);
    EXPECT_EQ(Install("manifest.xml"), 7);
    ASSERT_EQ(chdir(previous), 0);
}
