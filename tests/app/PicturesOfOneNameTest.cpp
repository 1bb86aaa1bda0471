// Pictures that share a file name stay apart: in the editor, in the preview and in the mail each
// shows its own pixels, and a picture changed for a newer file of the same name shows at once.
#include "EditorSession.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSend.h"
#include "mailui/DlgSendStatus.h"
#include "ndb/NdbResource.h"
#include "peers/AiosmtpdServer.h"
#include "peers/ParsedMail.h"
#include "support/CaseWait.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

using namespace ShellTest;

namespace
{
const QColor Red(220, 30, 30);
const QColor Blue(30, 60, 220);

class PicturesOfOneName : public EditorSession
{
protected:
    void SetUp() override
    {
        EditorSession::SetUp();
        ASSERT_TRUE(m_relay.IsRunning());
        CKVSmtpServer::SetTakePauseForTesting(1);
    }
    void TearDown() override
    {
        EditorSession::TearDown();
        CKVSmtpServer::SetTakePauseForTesting(500);
    }

    // A PNG file "logo.png" in a folder of its own, one colour all over.
    QString WriteLogo(const QString& folder, const QColor& colour)
    {
        QImage logo(30, 12, QImage::Format_RGB32);
        logo.fill(colour);
        EXPECT_TRUE(QDir().mkpath(Path(folder)));
        const QString path = Path(folder + QStringLiteral("/logo.png"));
        EXPECT_TRUE(logo.save(path));
        return path;
    }

    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // One paragraph, sent through the relay to one recipient; the layout may be made otherwise.
    CWndLayout& OpenLetter(const std::function<void(ndb::CNdbLayout&)>& make = {})
    {
        ndb::CNdbNewsletter letter(QStringLiteral("Logos"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        letter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Our partners</p>")));
        if (make)
            make(letter.Layout());
        SendTest::SetSender(letter, ndb::SenderFromAddress,
                            ndb::CNdbFieldValue(QStringLiteral("news@logos.test")));
        SendTest::UseRelay(letter, m_relay.Port());
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("ann@reader.test")));
        letter.Users().AddUser(std::move(user));
        EXPECT_TRUE(letter.Save(Document("Logos.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        return EditNewsletter(Document("Logos.kvnl"), QStringLiteral("Our partners"));
    }

    void InsertImage(const QString& path)
    {
        ChangeSelection(Browser(), QStringLiteral("getSelection().collapse(document.body.lastChild, "
                                                  "document.body.lastChild.childNodes.length)"));
        DialogTest::ModalScript script;
        script
            .Then(DialogTest::IsFileDialog,
                  [path](QWidget* dialog) { DialogTest::ChooseFiles(dialog, {path}); })
            .Then(DialogTest::Titled("Import options for images"),
                  [](QWidget* window) { DialogTest::ClickButton(window, QStringLiteral("OK")); });
        UseMenuItem({"&Insert", "Image..."}, script);
    }

    // The colour of the middle pixel of each picture of the page, as the engine decodes it.
    QList<QColor> DrawnPictures()
    {
        const QStringList pixels =
            Run(QStringLiteral(
                    "Array.from(document.images).map((image) => { const c = document.createElement('canvas');"
                    " c.width = image.naturalWidth; c.height = image.naturalHeight;"
                    " const g = c.getContext('2d'); g.drawImage(image, 0, 0);"
                    " return Array.from(g.getImageData(c.width >> 1, c.height >> 1, 1, 1).data).join(','); })"
                    ".join(';')"))
                .toString()
                .split(u';', Qt::SkipEmptyParts);
        QList<QColor> colours;
        for (const QString& pixel : pixels)
        {
            const QStringList rgb = pixel.split(u',');
            colours.append(rgb.size() == 4 ? QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt())
                                           : QColor());
        }
        return colours;
    }

    void ExpectDrawn(const QList<QColor>& expected, const char* where)
    {
        QList<QColor> drawn;
        const bool shown = WaitFor(
            [&]
            {
                if (!PicturesLoaded())
                    return false;
                drawn = DrawnPictures();
                return drawn.size() == expected.size() &&
                       std::equal(drawn.begin(), drawn.end(), expected.begin(),
                                  [](const QColor& a, const QColor& b)
                                  { return ShellTest::ColoursNear(a.rgb(), b.rgb(), 2); });
            });
        QStringList names;
        for (const QColor& colour : drawn)
            names.append(colour.name());
        EXPECT_TRUE(shown) << where << ": " << names.join(u' ').toStdString();
    }

    // Sends the newsletter with Tools > Send and reads the message the relay received: each
    // picture of its body, in order, points at a part with the bytes expected.
    void ExpectSentPictures(const QByteArrayList& expected)
    {
        DialogTest::ModalScript send;
        send.Then([](QWidget* w) { return dynamic_cast<CDlgSend*>(CWnd::FromHandle(w)) != nullptr; },
                  [](QWidget* w) { DialogTest::ClickButton(w, QStringLiteral("Send")); })
            .Then([](QWidget* w) { return dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(w)) != nullptr; },
                  [](QWidget* w)
                  {
                      auto* status = dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(w));
                      EXPECT_TRUE(
                          WaitFor([&] { return status->GetCurrentLine() == QLatin1String("Finished..."); }));
                      DialogTest::ClickButton(w, QStringLiteral("Close"));
                  });
        UseMenuItem({"&Tools", "&Send..."}, send);

        const QByteArrayList messages = m_relay.Messages();
        ASSERT_EQ(messages.size(), 1);
        const QJsonObject parsed = ParseStoredMail(messages.front());
        QString html;
        std::map<QString, QByteArray> parts; // content id without its brackets -> decoded bytes
        for (const QJsonValue& value : parsed[QStringLiteral("parts")].toArray())
        {
            const QJsonObject part = value.toObject();
            const QByteArray bytes =
                QByteArray::fromBase64(part[QStringLiteral("payload")].toString().toLatin1());
            if (part[QStringLiteral("type")].toString() == QLatin1String("text/html"))
                html = QString::fromUtf8(bytes);
            QString id = part[QStringLiteral("content_id")].toString();
            if (!id.isEmpty())
                parts[id.mid(1, id.size() - 2)] = bytes;
        }
        QByteArrayList sent;
        for (const QRegularExpressionMatch& match :
             QRegularExpression(QStringLiteral("<img [^>]*src=\"cid:([^\"]+)\"")).globalMatch(html))
            sent.append(parts[match.captured(1)]);
        EXPECT_EQ(parts.size(), std::size_t(expected.size())) << html.toStdString();
        EXPECT_TRUE(sent == expected) << html.toStdString();
    }

    AiosmtpdServer m_relay;
};
} // namespace

// Two different pictures, both called logo.png, inserted one after the other: the layout keeps
// them under two paths, the editor and the preview draw each in its own colour, and the sent
// message carries both, each picture of its body pointing at the part with its own bytes.
TEST_F(PicturesOfOneName, TwoLogosStayTwoInTheEditorThePreviewAndTheMail)
{
    const QString red = WriteLogo(QStringLiteral("red"), Red);
    const QString blue = WriteLogo(QStringLiteral("blue"), Blue);
    OpenLetter();
    InsertImage(red);
    InsertImage(blue);
    const auto& resources = m_app->GetContext()->GetCurrentNewsletter()->Layout().Resources();
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0]->GetString(ndb::ResourcePath), QStringLiteral("img/logo.png"));
    EXPECT_EQ(resources[1]->GetString(ndb::ResourcePath), QStringLiteral("img/logo-2.png"));
    for (const auto& resource : resources)
        EXPECT_EQ(resource->GetString(ndb::ResourceFileName), QStringLiteral("logo.png"));
    ExpectDrawn({Red, Blue}, "editor");

    PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(m_layout->IsEditing());
    PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
    ExpectDrawn({Red, Blue}, "preview");

    ExpectSentPictures({Bytes(red), Bytes(blue)});
}

// Change Image to a newer file of the same name as the shown one: the page draws the new
// picture at once, not only after the layout is saved.
TEST_F(PicturesOfOneName, ChangedForANewerFileOfTheSameNameShowsAtOnce)
{
    const QString red = WriteLogo(QStringLiteral("old"), Red);
    OpenLetter();
    InsertImage(red);
    ExpectDrawn({Red}, "inserted");
    const QString blue = WriteLogo(QStringLiteral("old"), Blue);
    DialogTest::ModalScript script;
    script.Then(DialogTest::IsFileDialog,
                [blue](QWidget* dialog) { DialogTest::ChooseFiles(dialog, {blue}); });
    UseContextItem(QStringLiteral("img"), QStringLiteral("C&hange Image"), script);
    ExpectDrawn({Blue}, "changed");
    EXPECT_EQ(Run(QStringLiteral("document.images[0].getAttribute('src')")).toString(), "img/logo-2.png");
}

// A document of an older version holds two different logo.png under one path, each picture of
// its page naming its own: once opened, the second has a path of its own, and each is drawn in
// the editor and the preview and sent with its own pixels.
TEST_F(PicturesOfOneName, AnOlderDocumentWithTwoPicturesUnderOnePathShowsAndSendsBoth)
{
    const QString red = WriteLogo(QStringLiteral("red"), Red);
    const QString blue = WriteLogo(QStringLiteral("blue"), Blue);
    const QString redId = ndb::CNdbBase::CreateGuidString();
    const QString blueId = ndb::CNdbBase::CreateGuidString();
    OpenLetter(
        [&](ndb::CNdbLayout& layout)
        {
            for (const auto& [id, file] : {std::pair(redId, red), std::pair(blueId, blue)})
            {
                auto picture = std::make_unique<ndb::CNdbResource>();
                picture->SetPayload(Bytes(file));
                picture->SetField(ndb::ResourceId, ndb::CNdbFieldValue(id));
                picture->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(QStringLiteral("logo.png")));
                picture->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(QStringLiteral("image/png")));
                picture->SetField(ndb::ResourceWidth, ndb::CNdbFieldValue(ndb::NdbValueInt, 30));
                picture->SetField(ndb::ResourceHeight, ndb::CNdbFieldValue(ndb::NdbValueInt, 12));
                // The path as the older version stored it, taken or not.
                layout.AddResource(std::move(picture))
                    ->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(QStringLiteral("img/logo.png")));
            }
            layout.SetField(
                ndb::LayoutHtml,
                ndb::CNdbFieldValue(QStringLiteral("<p>Our partners</p><p>"
                                                   "<img src=\"img/logo.png\" name=\"src_ResID:%1;\"> "
                                                   "<img src=\"img/logo.png\" name=\"src_ResID:%2;\"></p>")
                                        .arg(redId, blueId)));
        });
    const auto& resources = m_app->GetContext()->GetCurrentNewsletter()->Layout().Resources();
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0]->GetString(ndb::ResourcePath), QStringLiteral("img/logo.png"));
    EXPECT_EQ(resources[1]->GetString(ndb::ResourcePath), QStringLiteral("img/logo-2.png"));
    ExpectDrawn({Red, Blue}, "editor");

    PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(m_layout->IsEditing());
    ExpectDrawn({Red, Blue}, "preview");

    ExpectSentPictures({Bytes(red), Bytes(blue)});
}
