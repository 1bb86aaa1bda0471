// Fixture messages written to real SMTP servers on 127.0.0.1, over a plain SMTP conversation and
// through CVexaMail::Send, then read back from what the servers stored (byte for byte where the
// bytes written are known) and through Python's email package.

#include "base/BlockingSocket.h"
#include "gre/FolderHttpServer.h"
#include "mail/MailError.h"
#include "mail/MailMessageSupport.h"
#include "mail/MailText.h"
#include "peers/AiosmtpdServer.h"
#include "peers/ParsedMail.h"
#include "peers/SmtpSinkServer.h"
#include "peers/StrictMailCheck.h"
#include "support/QStringPrinter.h"
#include "support/WaitForServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace
{
// Content ids are msg-ids: a part of their own, "@", a domain.
const QString IdDomain = QStringLiteral("@news.example.org");

// The last line of the next reply, read byte by byte.
QByteArray ReadReply(CBlockingSocket& socket)
{
    // Reads one byte at a time so that nothing of a later reply is taken from the socket. A line
    // whose fourth byte is a dash, as in 250-SIZE, continues the reply and is dropped. Any other
    // line, including one shorter than four bytes, ends the reply and is returned without its CR
    // LF.
    for (;;)
    {
        QByteArray line;
        while (!line.endsWith("\r\n"))
            line += socket.ReceiveByte();
        if (line.size() < 4 || line.at(3) != '-')
            return line.chopped(2);
    }
}

void Command(CBlockingSocket& socket, const QByteArray& command, const QByteArray& expected)
{
    socket.Write(command.constData(), static_cast<int>(command.size()), 10);
    const QByteArray reply = ReadReply(socket);
    ASSERT_TRUE(reply.startsWith(expected)) << command.toStdString() << " -> " << reply.toStdString();
}

struct Fixture
{
    // SendTo sends a copy of this mail pointed at the local peer. DeliverByHand uses it only to
    // build and write the message.
    CVexaMail mail{QStringLiteral("mail.example.org"), QString(), 25, QString(), QString()};
    QString fromName;
    QString subject;
    // Content id or file name to the bytes of the part.
    std::map<QString, QByteArray> partBytes;
    // Keyed like partBytes. CheckAsReceived looks up each received part's file name here, so every
    // part must come back under its key as its file name.
    std::map<QString, QString> partTypes;
    bool hasAttachment{false};
};

// One SMTP dialogue that delivers the fixture; what was written after DATA.
QByteArray DeliverByHand(int port, const Fixture& fixture)
{
    CBlockingSocket socket;
    socket.Create();
    socket.Connect(
        CBlockingSocket::GetHostByName(QStringLiteral("127.0.0.1"), static_cast<unsigned short>(port)));
    EXPECT_TRUE(ReadReply(socket).startsWith("220"));
    Command(socket, "EHLO mail.example.org\r\n", "250");
    Command(socket, "MAIL FROM:<" + From.toLatin1() + ">\r\n", "250");
    Command(socket, "RCPT TO:<" + To.toLatin1() + ">\r\n", "250");
    Command(socket, "DATA\r\n", "354");
    const QString seed = CVexaMail::MakeBoundarySeed();
    // SocketOutput keeps what it writes in sent. These become the known bytes that CheckAsReceived
    // compares with the stored message.
    SocketOutput output(socket);
    fixture.mail.WriteMessage(
        output, fixture.mail.BuildTopPart(From, fixture.fromName, To, fixture.subject, 1, seed), seed);
    // The CR LF ends the message's last line and the lone dot line ends DATA, which the server
    // must answer with 250.
    Command(socket, "\r\n.\r\n", "250");
    Command(socket, "QUIT\r\n", "221");
    socket.Close();
    return output.sent;
}

// The same message sent as the send engine sends it: one CVexaMail::Send to the server.
void SendTo(int port, const Fixture& fixture)
{
    CVexaMail mail = fixture.mail;
    mail.m_server = QStringLiteral("127.0.0.1");
    mail.m_port = port;
    try
    {
        mail.Send(From, fixture.fromName, To, fixture.subject, 1);
    }
    catch (const CMailError& error)
    {
        // A mail error is recorded as a non-fatal failure with its code and reply, so the
        // remaining deliveries still run.
        ADD_FAILURE() << "error " << error.GetCode() << " reply " << error.GetReply();
    }
}

QByteArray RandomBytes(int size, unsigned seed)
{
    // A seeded mt19937 gives the same bytes for a seed on every run. Each 32-bit draw is cut to
    // its low byte.
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

class MessageRoundTrip : public testing::Test
{
protected:
    // Built once for all tests of the suite. The folder comes first because the file server serves
    // its path, and TearDownTestSuite deletes in reverse order.
    static void SetUpTestSuite()
    {
        s_site = new QTemporaryDir;
        s_files = new FolderHttpServer(s_site->path());
        s_aiosmtpd = new AiosmtpdServer;
        s_sink = new SmtpSinkServer;
    }

    static void TearDownTestSuite()
    {
        delete s_sink;
        delete s_aiosmtpd;
        delete s_files;
        delete s_site;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so a peer that did not start fails here
        // and not partway through a delivery.
        ASSERT_TRUE(s_aiosmtpd->IsRunning());
        ASSERT_TRUE(s_sink->IsRunning());
    }

    // Serves the bytes and adds them as an inline part named by its content id.
    static void AddServed(Fixture& fixture, const QString& contentId, const QString& fileName,
                          const QByteArray& bytes, const QString& type)
    {
        QFile file(s_site->filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The part refers to the file by its URL on the local file server. Its content id is the
        // short id followed by IdDomain, the form the HTML's cid: references use.
        fixture.mail.AddInlinePart(s_files->Url(fileName), contentId, contentId + IdDomain, QString(),
                                   QString());
        // The expected file name is the short id plus the extension in lower case, so photo.JPG is
        // keyed as i_photo.jpg.
        const QString extension = fileName.mid(fileName.lastIndexOf(QLatin1Char('.'))).toLower();
        fixture.partBytes[contentId + extension] = bytes;
        fixture.partTypes[contentId + extension] = type;
    }

    static Fixture Latin1Fixture()
    {
        Fixture fixture;
        fixture.fromName = QString::fromUtf8("Jörg Müller ✓ Büro");
        fixture.subject =
            QString::fromUtf8("Frühlings-News ✓ – alles über Gärten und Grüße, Ausgabe 2027 (März)");
        fixture.mail.m_organization = QString::fromUtf8("Gärtnerei Müller & Söhne");
        // A lone dot, two dots, a dot with text and a 1000-character line of umlauts are hard
        // cases for the stored checks. No stored line may begin with a dot and no body line may
        // pass 76 characters, yet the decoded text part must equal this text.
        fixture.mail.SetPlainTextBody(
            QString::fromUtf8("Grüße aus Köln!\r\n\r\n.\r\n..\r\n. leading dot\r\n") +
            QString::fromUtf8("ÄÖÜäöüß ").repeated(125) + QStringLiteral("\r\nEnd.\r\n"));
        QString html = QString::fromUtf8("<html><body><p>Grüße</p>");
        const struct
        {
            const char* id;
            const char* file;
            const char* type;
        } images[] = {{"i_logo", "logo.png", "image/png"},
                      {"i_photo", "photo.JPG", "image/jpeg"},
                      {"i_anim", "anim.gif", "image/gif"}};
        // Seeds run on from the images into the file table. The images take 1 to 3 with 9001 to
        // 9003 bytes and the ten files take 4 to 13, so a.zip gets 705 bytes from seed 5.
        unsigned seed = 1;
        for (const auto& image : images)
        {
            AddServed(fixture, QLatin1String(image.id), QLatin1String(image.file),
                      RandomBytes(9000 + seed, seed), QLatin1String(image.type));
            html += QStringLiteral("<img src=\"cid:%1%2\">").arg(QLatin1String(image.id), IdDomain);
            ++seed;
        }
        const struct
        {
            const char* file;
            const char* type;
        } table[] = {{"a.txt", "text/plain"},      {"a.zip", "application/x-zip-compressed"},
                     {"a.html", "text/html"},      {"a.htm", "text/html"},
                     {"a.rtf", "application/rtf"}, {"a.doc", "application/msword"},
                     {"a.pdf", "application/pdf"}, {"a.xls", "application/vnd.ms-excel"},
                     {"a.jpeg", "image/jpeg"},     {"a.bin", "application/octet-stream"}};
        for (const auto& entry : table)
        {
            // The short id is f_ plus the extension, so a.zip becomes f_zip, expected as
            // f_zip.zip.
            const QString name = QStringLiteral("f_") + QString::fromLatin1(entry.file).section(u'.', 1);
            const QString type = QLatin1String(entry.type);
            if (type.startsWith(QLatin1String("text/")))
            {
                // Text arrives with CR LF line breaks, whatever the file held.
                const QString text = QString::fromUtf8("Grüße %1\nzweite Zeile\r\ndritte\rEnde").arg(seed);
                AddServed(fixture, name, QLatin1String(entry.file), text.toUtf8(), type);
                // This is the key AddServed just used, so the raw bytes are replaced by the
                // expected form. Every CR LF becomes LF first, then every lone CR, so the last
                // step gives each break one CR LF: dritte CR Ende becomes dritte CR LF Ende. Going
                // straight to CR LF would turn the existing CR LF into CR CR LF.
                fixture.partBytes[name + QLatin1String(entry.file).mid(1)] =
                    QString(text)
                        .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                        .replace(u'\r', u'\n')
                        .replace(QLatin1String("\n"), QLatin1String("\r\n"))
                        .toUtf8();
            }
            else
                AddServed(fixture, name, QLatin1String(entry.file), RandomBytes(700 + seed, seed), type);
            ++seed;
        }
        const QByteArray report = RandomBytes(5000, 99);
        // The attachment is keyed under its own non-ASCII name, so the parsed file name must come
        // back as exactly that.
        fixture.mail.AddAttachment(QString::fromUtf8("Übersicht März.pdf"), report,
                                   QStringLiteral("application/pdf"), QString());
        fixture.partBytes[QString::fromUtf8("Übersicht März.pdf")] = report;
        fixture.partTypes[QString::fromUtf8("Übersicht März.pdf")] = QStringLiteral("application/pdf");
        fixture.hasAttachment = true;
        fixture.mail.SetHtmlBody(html + QStringLiteral("</body></html>"));
        return fixture;
    }

    static Fixture Utf8Fixture()
    {
        Fixture fixture;
        // The comma, colon and parentheses in the name and subject must come back unchanged
        // through Python's parser.
        fixture.fromName = QStringLiteral("Smith, John");
        fixture.subject = QStringLiteral("Spring, news: (2027)");
        // The musical symbol is outside Latin-1 and outside the 16-bit range, so the text part
        // must be utf-8. The line of 1000 x must still be stored in lines of at most 76
        // characters.
        fixture.mail.SetPlainTextBody(QString::fromUtf8("Ⓐ newsletter 𝄞\r\n.\r\n\r\n") +
                                      QString::fromUtf8("✓ ").repeated(500) + QStringLiteral("\r\n.\r\n") +
                                      QString(1000, QLatin1Char('x')) + QStringLiteral("\r\nBye"));
        AddServed(fixture, QStringLiteral("i_only"), QStringLiteral("only.png"), RandomBytes(3000, 7),
                  QStringLiteral("image/png"));
        fixture.mail.SetHtmlBody(QString::fromUtf8("<p>Ⓐ 𝄞 café</p><img src=\"cid:i_only") + IdDomain +
                                 QStringLiteral("\">"));
        return fixture;
    }

    // Checks what a server stored; when the bytes written are known, they must be stored unchanged.
    static void CheckAsReceived(const QByteArray& stored, const std::optional<QByteArray>& sent,
                                const Fixture& fixture)
    {
        ASSERT_FALSE(stored.isEmpty());
        // The servers keep what was written; the end-of-data line adds one line end.
        if (sent)
        {
            EXPECT_EQ(stored, *sent + "\r\n");
        }
        for (const QByteArray& line : stored.split('\n'))
        {
            // Split at LF, each line keeps its CR, so 999 allows 998 characters plus the CR.
            EXPECT_LE(line.size(), 999);
            // Header lines, meaning a field name with colon and space or a tab continuation, are
            // held only to 999. Every other line must fit 76 characters without its CR.
            const bool header = QRegularExpression(QStringLiteral("^([A-Za-z-]+: |\t)"))
                                    .match(QString::fromLatin1(line))
                                    .hasMatch();
            if (!header)
            {
                EXPECT_LE(line.chopped(line.endsWith('\r') ? 1 : 0).size(), 76) << line.toStdString();
            }
            EXPECT_FALSE(line.startsWith('.'));
        }

        const QJsonObject parsed = ParseStoredMail(stored);
        ASSERT_FALSE(parsed.isEmpty());
        EXPECT_TRUE(parsed[QStringLiteral("defects")].toArray().isEmpty())
            << QJsonDocument(parsed[QStringLiteral("defects")].toArray()).toJson().toStdString();
        EXPECT_EQ(parsed[QStringLiteral("subject")].toString(), fixture.subject);
        EXPECT_EQ(parsed[QStringLiteral("from_name")].toString(), fixture.fromName);
        EXPECT_EQ(parsed[QStringLiteral("from_address")].toString(), From);
        EXPECT_EQ(parsed[QStringLiteral("to")].toArray(), QJsonArray({To}));
        EXPECT_EQ(parsed[QStringLiteral("organization")].toString(), fixture.mail.m_organization);
        EXPECT_TRUE(
            parsed[QStringLiteral("message_id")].toString().endsWith(QLatin1String("@mail.example.org>")));
        // Attached files sit beside the related content in multipart/mixed.
        EXPECT_EQ(parsed[QStringLiteral("type")].toString(),
                  fixture.hasAttachment ? "multipart/mixed" : "multipart/related");
        EXPECT_EQ(StrictMailFaults({stored}), QStringList());

        const QJsonArray parts = parsed[QStringLiteral("parts")].toArray();
        // Parts are checked in order: text/plain, text/html, then one for each served part or
        // attachment. The Latin-1 fixture has 2 + 14 = 16.
        ASSERT_EQ(parts.size(), static_cast<qsizetype>(2 + fixture.partBytes.size()));
        const auto payload = [](const QJsonValue& part)
        { return QByteArray::fromBase64(part[QStringLiteral("payload")].toString().toLatin1()); };
        const QString& plain = fixture.mail.m_plainTextBody;
        // The charset follows the text: iso-8859-1 when every character fits Latin-1, as in the
        // Latin-1 fixture, and utf-8 otherwise.
        const bool latin1 = IsLatin1Text(plain);
        EXPECT_EQ(parts[0][QStringLiteral("type")].toString(), "text/plain");
        EXPECT_EQ(parts[0][QStringLiteral("charset")].toString(), latin1 ? "iso-8859-1" : "utf-8");
        // The part ends with the line end that the layout writes after every text body.
        EXPECT_EQ(payload(parts[0]), (latin1 ? plain.toLatin1() : plain.toUtf8()) + "\r\n");
        EXPECT_EQ(parts[1][QStringLiteral("type")].toString(), "text/html");
        const QByteArray html = payload(parts[1]);
        EXPECT_EQ(html, EscapeHtmlNonAscii(fixture.mail.GetHtmlBody()).toLatin1() + "\r\n");

        std::map<QString, QByteArray> received;
        QStringList contentIds;
        for (qsizetype i = 2; i < parts.size(); ++i)
        {
            const QString fileName = parts[i][QStringLiteral("filename")].toString();
            received[fileName] = payload(parts[i]);
            EXPECT_EQ(parts[i][QStringLiteral("type")].toString(), fixture.partTypes.at(fileName))
                << fileName.toStdString();
            const QString contentId = parts[i][QStringLiteral("content_id")].toString();
            if (!contentId.isEmpty())
                contentIds += contentId.mid(1, contentId.size() - 2);
        }
        EXPECT_EQ(received, fixture.partBytes);
        const QRegularExpression reference(QStringLiteral("cid:([^\"]+)"));
        int references = 0;
        // Each cid: in the HTML must name a received part. At least one must appear, so the loop
        // cannot pass with nothing checked.
        for (auto match = reference.globalMatch(QString::fromLatin1(html)); match.hasNext(); ++references)
            EXPECT_TRUE(contentIds.contains(match.next().captured(1)));
        EXPECT_GT(references, 0);
    }

    static QTemporaryDir* s_site;
    static FolderHttpServer* s_files;
    static AiosmtpdServer* s_aiosmtpd;
    static SmtpSinkServer* s_sink;
};

QTemporaryDir* MessageRoundTrip::s_site = nullptr;
FolderHttpServer* MessageRoundTrip::s_files = nullptr;
AiosmtpdServer* MessageRoundTrip::s_aiosmtpd = nullptr;
SmtpSinkServer* MessageRoundTrip::s_sink = nullptr;

// The message that the peer stored since the earlier ones were seen, once it is whole: Send does
// not wait for the reply to QUIT, so the peer may still be writing it.
QByteArray NewestMessage(const StoringSmtpServer& peer, QByteArrayList& seen)
{
    QByteArray newest;
    WaitForState(
        [&]
        {
            for (const QByteArray& message : peer.Messages())
            {
                // A whole message ends with the closing delimiter of its outer boundary.
                if (!seen.contains(message) && message.trimmed().endsWith("--"))
                {
                    newest = message;
                    return true;
                }
            }
            return false;
        });
    // When no new whole message appears, the empty result is not recorded, and CheckAsReceived
    // fails on it at once.
    if (!newest.isEmpty())
        seen.append(newest);
    return newest;
}

TEST_F(MessageRoundTrip, ServersStoreAndPythonReadsWhatWasBuilt)
{
    QByteArrayList seenByAiosmtpd;
    QByteArrayList seenBySink;
    // Each fixture reaches both peers twice. By hand, the written bytes are known and compared
    // exactly. Through Send, they are not captured, so only the parsed content is checked.
    for (const Fixture& fixture : {Latin1Fixture(), Utf8Fixture()})
    {
        SCOPED_TRACE(fixture.subject.toStdString());
        const QByteArray toAiosmtpd = DeliverByHand(s_aiosmtpd->Port(), fixture);
        CheckAsReceived(NewestMessage(*s_aiosmtpd, seenByAiosmtpd), toAiosmtpd, fixture);
        const QByteArray toSink = DeliverByHand(s_sink->Port(), fixture);
        CheckAsReceived(NewestMessage(*s_sink, seenBySink), toSink, fixture);

        // The program's own dialogue and data writer deliver the same message.
        SendTo(s_aiosmtpd->Port(), fixture);
        CheckAsReceived(NewestMessage(*s_aiosmtpd, seenByAiosmtpd), std::nullopt, fixture);
        SendTo(s_sink->Port(), fixture);
        CheckAsReceived(NewestMessage(*s_sink, seenBySink), std::nullopt, fixture);
    }
}
} // namespace
