/*
 * Tests how CVexaMail::AddInlinePart fetches a file over HTTP and stores it as an inline part of a
 * mail. The fixture fills a temporary site folder once per suite, and a FolderHttpServer serves
 * that folder on loopback. Each test gets its own download folder and mail object. Add wraps every
 * call and turns a CMailError into its code, so a test compares a single optional value. The
 * checks cover the part's body and headers, how the type and name are chosen, and that every
 * failure leaves both the parts list and the download folder empty.
 */
#include "gre/FolderHttpServer.h"
#include "mail/Base64Encode.h"
#include "mail/MailError.h"
#include "mail/VexaMail.h"
#include "support/FreeLoopbackPort.h"
#include "support/QStringPrinter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace
{
// s_site and s_server are shared by every test in the suite, while m_folder and m_mail are created
// fresh for each test, so parts never carry over between tests.
class InlinePart : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist before the Write calls, because Write resolves each path through
        // s_site; the server starts last, once the files are in place.
        s_site = new QTemporaryDir;
        Write("img/logo.JPG", "jpeg bytes");
        Write("img/banner.png", "png bytes");
        Write("files/plain", "no extension");
        Write("files/empty.gif", "");
        // This file is one byte over CVexaMail::MaxDownloadBytes, and
        // FailuresLeaveThePartsAndTheFolderAsTheyWere expects it to fail with DownloadFailed.
        Write("files/huge.png", QByteArray(CVexaMail::MaxDownloadBytes + 1, 'h'));
        // The same PNG bytes are stored with no extension and with a ".gif" extension, so
        // PictureGoesWithTheTypeOfItsBytes can show that the bytes decide the type, not the name.
        Write("img/stored", Picture());
        Write("img/named.gif", Picture());
        s_server = new FolderHttpServer(s_site->path());
    }

    static void TearDownTestSuite()
    {
        // The server is deleted before the folder it serves.
        delete s_server;
        delete s_site;
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        const QString full = s_site->filePath(path);
        // mkpath creates the "img" and "files" subfolders the first time a path inside them is
        // written.
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        // Because ASSERT_TRUE sits in a void helper, a failure records the error and leaves only
        // Write, not the whole SetUpTestSuite.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray Picture()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The result is a small 4 by 3 image saved as real PNG bytes in memory, so any content
        // sniffing sees a genuine PNG header.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(&buffer, "PNG"));
        return bytes;
    }

    // The error code of adding the address, or nothing when the part was added.
    std::optional<int> Add(const QString& address, const QString& name = QStringLiteral("i_1"),
                           const QString& contentType = QString())
    {
        try
        {
            // The name is passed for two arguments, and the per-test folder is where the download
            // goes.
            m_mail.AddInlinePart(address, name, name, m_folder.path(), contentType);
        }
        catch (const CMailError& error)
        {
            // Every error expected from these calls carries a reply value of 0.
            EXPECT_EQ(error.GetReply(), 0);
            return error.GetCode();
        }
        return std::nullopt;
    }

    // Reads the header from the part added most recently, so each check belongs to the Add call
    // just before it.
    QString Header(int id) const { return m_mail.GetParts().back()->FindHeader(id)->GetValue(); }

    static QTemporaryDir* s_site;
    static FolderHttpServer* s_server;
    QTemporaryDir m_folder;
    CVexaMail m_mail{QString(), QString(), 25, QString(), QString()};
};

// Both pointers stay null until SetUpTestSuite runs.
QTemporaryDir* InlinePart::s_site = nullptr;
FolderHttpServer* InlinePart::s_server = nullptr;

TEST_F(InlinePart, DownloadedBytesBecomeABase64PartTypedByTheExtension)
{
    // The query "?v=2" and fragment "#top" are dropped, and the upper-case ".JPG" extension
    // becomes ".jpg" appended to the name, as the headers below show: "i_logo" becomes
    // "i_logo.jpg".
    ASSERT_EQ(Add(s_server->Url(QStringLiteral("img/logo.JPG?v=2#top")), QStringLiteral("i_logo")),
              std::nullopt);
    QString base64;
    // The expected body is the file's bytes encoded with the same Base64 encoder.
    EncodeBase64("jpeg bytes", base64);
    ASSERT_EQ(m_mail.GetParts().size(), 1u);
    EXPECT_EQ(m_mail.GetParts()[0]->GetKind(), CMailPart::Base64Inline);
    EXPECT_EQ(m_mail.GetParts()[0]->GetBody(), base64);
    EXPECT_EQ(Header(CMailHeader::ContentType), "image/jpeg; name=\"i_logo.jpg\"");
    EXPECT_EQ(Header(CMailHeader::ContentDescription), "i_logo.jpg");
    EXPECT_EQ(Header(CMailHeader::ContentLocation), "i_logo.jpg");
    // The Content-ID is the bare name in angle brackets, with no extension.
    EXPECT_EQ(Header(CMailHeader::ContentId), "<i_logo>");

    // An explicit content type replaces the one taken from the extension, but the name still gets
    // ".png".
    ASSERT_EQ(Add(s_server->Url(QStringLiteral("img/banner.png")), QStringLiteral("b"), "image/x-own"),
              std::nullopt);
    EXPECT_EQ(Header(CMailHeader::ContentType), "image/x-own; name=\"b.png\"");
    // The extension comes from the last path segment, not from the host name.
    ASSERT_EQ(Add(s_server->Url(QStringLiteral("files/plain")), QStringLiteral("p")), std::nullopt);
    // With no extension, the type falls back to application/octet-stream and the name stays "p".
    EXPECT_EQ(Header(CMailHeader::ContentType), "application/octet-stream; name=\"p\"");
    // Downloads are fetched into m_folder, but nothing is left there once the part is added.
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());
}

// A picture stored under a name without an extension, or with another format's, goes out with
// the type its bytes show, which a mail program needs to show it inline.
TEST_F(InlinePart, PictureGoesWithTheTypeOfItsBytes)
{
    // "stored" has no extension, so the name stays "s" while the PNG bytes give image/png.
    ASSERT_EQ(Add(s_server->Url(QStringLiteral("img/stored")), QStringLiteral("s")), std::nullopt);
    EXPECT_EQ(Header(CMailHeader::ContentType), "image/png; name=\"s\"");
    ASSERT_EQ(Add(s_server->Url(QStringLiteral("img/named.gif")), QStringLiteral("n")), std::nullopt);
    // ".gif" is still appended to the name, but the type follows the PNG bytes.
    EXPECT_EQ(Header(CMailHeader::ContentType), "image/png; name=\"n.gif\"");
}

TEST_F(InlinePart, FailuresLeaveThePartsAndTheFolderAsTheyWere)
{
    struct Case
    {
        QString address;
        int code;
    };
    // The empty file downloads but yields PartNotAdded. A missing file, the oversized file and a
    // port with nothing listening yield DownloadFailed. The ftp scheme and text that is no address
    // yield PartNotAdded.
    const Case cases[] = {
        {s_server->Url(QStringLiteral("files/empty.gif")), CMailError::PartNotAdded},
        {s_server->Url(QStringLiteral("files/missing.png")), CMailError::DownloadFailed},
        {s_server->Url(QStringLiteral("files/huge.png")), CMailError::DownloadFailed},
        {QStringLiteral("http://127.0.0.1:%1/x.png").arg(FreeLoopbackPort()), CMailError::DownloadFailed},
        {QStringLiteral("ftp://127.0.0.1/x.png"), CMailError::PartNotAdded},
        {QStringLiteral("not an address"), CMailError::PartNotAdded},
    };
    for (const Case& c : cases)
    {
        // The address is printed with each failure, so a broken case can be identified inside the
        // loop.
        EXPECT_EQ(Add(c.address), c.code) << c.address.toStdString();
        EXPECT_TRUE(m_mail.GetParts().empty());
        EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty()) << c.address.toStdString();
    }
}

TEST_F(InlinePart, FolderThatCannotHoldTheDownloadRefusesThePart)
{
    // Removing m_folder leaves the download nowhere to go, and AddInlinePart reports that as
    // PartNotAdded rather than TemporaryFileNotCreated.
    m_folder.remove();
    EXPECT_EQ(Add(s_server->Url(QStringLiteral("img/banner.png"))), CMailError::PartNotAdded);
    EXPECT_TRUE(m_mail.GetParts().empty());
}

TEST_F(InlinePart, DownloadIntoAFileThatCannotBeCreated)
{
    try
    {
        // The target sits under subfolders that do not exist, so the file cannot be opened for
        // writing.
        CVexaMail::DownloadToFile(s_server->Url(QStringLiteral("img/banner.png")),
                                  m_folder.filePath(QStringLiteral("no/such/folder/file")));
        // Reached only if DownloadToFile returned without throwing.
        FAIL() << "no error";
    }
    catch (const CMailError& error)
    {
        EXPECT_EQ(error.GetCode(), CMailError::TemporaryFileNotCreated);
    }
}
} // namespace
