/*
 * Sends one newsletter through the send dialog to a local SMTP relay and checks that each stored
 * picture reaches the mail as an inline part. Four pictures are stored under names with a blank,
 * accented letters or a literal "%20", and each gets its own PNG bytes. A map from those bytes
 * back to the name then identifies which picture each received part carries.
 */
#include "SendDialogSupport.h"
#include "ndb/NdbResource.h"
#include "peers/AiosmtpdServer.h"
#include "peers/ParsedMail.h"
#include "support/ContextStandIn.h"
#include "support/PngPicture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <map>

namespace
{
// The mail's preparation fetches every picture from the program's own local server, as a send
// does: pictures stored under names with a blank, letters beyond ASCII, or "%20" itself, as older
// imports stored it, each travel in the mail as the part that the HTML names.
TEST(SendPictureNames, TestSendEmbedsEveryPictureWhateverItsStoredName)
{
    AiosmtpdServer relay;
    ASSERT_TRUE(relay.IsRunning());
    CContextStandIn<> program;
    const int port = program.StartServer();
    ASSERT_NE(port, 0);

    const QStringList names{
        QStringLiteral("img/summer hero.png"), QStringLiteral("img/cr\u00E8me fra\u00EEche.jpg"),
        QStringLiteral("img/apple%20crates.png"), QStringLiteral("img/Gipfelblick \u00FCber Tal.jpg")};
    auto newsletter = SendTest::MakeNewsletter(1, {QStringLiteral("one.test")});
    SendTest::UseRelay(*newsletter, relay.Port());
    newsletter->SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(UnsavedNewsletterPath()));
    QString layout = QStringLiteral("<p style=\"background:url('img/summer hero.png')\">hero</p>");
    std::map<QByteArray, QString> nameOfBytes;
    for (int i = 0; i < names.size(); ++i)
    {
        // Widths 10 to 13 make each picture's bytes differ, so the map gets four keys and a part's
        // payload matches exactly one stored name; the red channel runs 0, 60, 120, 180, inside
        // 0–255.
        const QByteArray bytes = PngBytes(10 + i, 10, QColor(60 * i, 0, 0));
        nameOfBytes[bytes] = names.at(i);
        auto resource = std::make_unique<ndb::CNdbResource>();
        resource->SetField(ndb::ResourceId, ndb::CNdbFieldValue(QStringLiteral("{RES-%1}").arg(i)));
        resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(names.at(i)));
        resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(names.at(i).section(u'/', -1)));
        // Every resource is typed image/png, the .jpg names included, so only the name differs
        // between the cases.
        resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(QStringLiteral("image/png")));
        resource->SetPayload(bytes);
        newsletter->Layout().AddResource(std::move(resource));
        layout += QStringLiteral("<img src=\"%1\" alt=\"%2\" />").arg(names.at(i)).arg(i);
    }
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
    CTestContext context;
    // The raw pointer is taken before SetCurrentDocument moves the newsletter away, which leaves
    // the unique_ptr empty; the program then owns the object the context points at.
    context.newsletter = newsletter.get();
    context.port = port;
    program.SetCurrentDocument(std::move(newsletter));

    AnsweringApp app{IDYES};
    const std::vector<ndb::CNdbUser*> recipient{SendTest::AllUsers(*context.newsletter).front()};
    {
        CDlgSendStatus dialog(&context, &recipient, true);
        ASSERT_TRUE(dialog.Create(IDD_SEND_STATUS));
        EXPECT_TRUE(WaitFor(
            [&]
            { return dialog.GetCurrentLine() == QLatin1String("Finished...") || !app.messages.isEmpty(); }));
        EXPECT_EQ(app.messages, QStringList());
    }
    const QByteArrayList messages = relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    const QString html = SendTest::ReadCopy(messages.front()).html;
    // No "img/" may remain: every reference, the background url() included, must have been
    // rewritten.
    EXPECT_FALSE(html.contains(QLatin1String("img/"))) << html.toStdString();
    const QJsonObject parsed = ParseStoredMail(messages.front());
    QStringList embedded;
    for (const QJsonValue& value : parsed.value(QStringLiteral("parts")).toArray())
    {
        const QJsonObject part = value.toObject();
        // Parts without a Content-ID, such as the HTML body, carry no picture and are skipped.
        if (part.value(QStringLiteral("content_id")).toString().isEmpty())
            continue;
        const QByteArray bytes =
            QByteArray::fromBase64(part.value(QStringLiteral("payload")).toString().toLatin1());
        const auto found = nameOfBytes.find(bytes);
        // A payload matching no stored picture is listed by a label, so a failure shows where it
        // sits among the parts.
        embedded << (found == nameOfBytes.end() ? QStringLiteral("an unknown part") : found->second);
    }
    // Comparing lists fixes count and order: "summer hero" is named by both the background and an
    // img yet must travel once, and the parts must follow the order of names.
    EXPECT_EQ(embedded, names);
}
} // namespace
