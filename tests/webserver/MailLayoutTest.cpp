#include "webserver/NewsletterPage.h"

#include "support/RenderedPictures.h"
#include "webserver/PageGeneratorFixture.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRectF>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
constexpr int WindowWidth = 800;

// The pictures the hybrid templates show, in the folder the pages are read from.
class CPictureFolder
{
public:
    CPictureFolder()
    {
        QDir(m_folder.path()).mkdir(QStringLiteral("img"));
        const struct
        {
            const char* name;
            int width;
            int height;
            QColor color;
        } pictures[] = {{"logo.png", 200, 50, Qt::darkRed},
                        {"hero.png", 600, 300, Qt::darkGreen},
                        {"photo.png", 280, 180, Qt::darkBlue}};
        for (const auto& picture : pictures)
        {
            QImage image(picture.width, picture.height, QImage::Format_RGB32);
            image.fill(picture.color);
            EXPECT_TRUE(image.save(m_folder.filePath(QStringLiteral("img/") + QLatin1String(picture.name))));
        }
    }
    // A page of the bytes, in the folder, that names the pictures by their relative addresses.
    QUrl Write(const QByteArray& page) const
    {
        const QString path = m_folder.filePath(QStringLiteral("page%1.html").arg(++m_pages));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(page) == page.size());
        return QUrl::fromLocalFile(path);
    }

private:
    QTemporaryDir m_folder;
    mutable int m_pages{0};
};

// The page as a reader's browser shows it in a window of the width a desktop mail program has,
// read from a file beside the pictures in the character set it declares; the page's width must
// not depend on whether it is taller than the window.
class CShownPage : public RenderedPage
{
public:
    CShownPage(const QString& html, const CPictureFolder& folder) : RenderedPage(WindowWidth)
    {
        View().settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        const bool latin1 = html.contains(QLatin1String("charset=iso-8859-1"));
        EXPECT_TRUE(Load(folder.Write(latin1 ? html.toLatin1() : html.toUtf8())));
        for (const DrawnPicture& picture : Pictures())
        {
            if (picture.address.contains(QLatin1String("/img/")))
            {
                EXPECT_GT(picture.natural.width(), 0) << picture.address.toStdString();
            }
        }
    }
};

// One element as the engine laid it out: a picture or a block of the page's text.
struct LaidOut
{
    bool picture{false};
    QRectF box;
};

// The newsletter's own pictures and the marked blocks of text, in document order.
std::vector<LaidOut> RenderedLayout(const QString& html, const CPictureFolder& folder)
{
    CShownPage page(html, folder);
    const QString boxes = QStringLiteral(
        "JSON.stringify(Array.from(document.querySelectorAll('img[src^=\"img/\"], #aligned, #coloured'))"
        ".map((e) => { const r = e.getBoundingClientRect(); return [e.tagName == 'IMG', r.left + "
        "window.scrollX, r.top + window.scrollY, r.width, r.height]; }))");
    std::vector<LaidOut> found;
    for (const QJsonValue& value : QJsonDocument::fromJson(page.Answer(boxes).toString().toUtf8()).array())
    {
        const QJsonArray box = value.toArray();
        found.push_back({box[0].toBool(),
                         QRectF(box[1].toDouble(), box[2].toDouble(), box[3].toDouble(), box[4].toDouble())});
    }
    return found;
}

bool SamePlace(const QRectF& a, const QRectF& b)
{
    return qAbs(a.x() - b.x()) <= 2 && qAbs(a.y() - b.y()) <= 2 && qAbs(a.width() - b.width()) <= 2;
}

// How many of the pictures stand where the reference has them, to within a pixel or two.
int PicturesInPlace(const std::vector<LaidOut>& reference, const std::vector<LaidOut>& shown)
{
    int inPlace = 0;
    for (size_t i = 0; i < reference.size() && i < shown.size(); ++i)
    {
        if (reference[i].picture && SamePlace(reference[i].box, shown[i].box))
            ++inPlace;
    }
    return inPlace;
}

int PictureCount(const std::vector<LaidOut>& layout)
{
    return int(std::count_if(layout.begin(), layout.end(), [](const LaidOut& e) { return e.picture; }));
}

QString TemplateText(const char* file)
{
    QFile data(QStringLiteral(KV_SOURCE_DIR "/tests/app/data/hybrid/") + QLatin1String(file));
    EXPECT_TRUE(data.open(QIODevice::ReadOnly)) << file;
    return QString::fromUtf8(data.readAll());
}

// A hybrid e-mail's columns stand side by side in a reader's browser at the width of a desktop
// mail program, in a centred frame; a newsletter holding it must arrive as the program shows it:
// each picture where the program's page has it, and there where the e-mail itself has it.
TEST(MailLayout, HybridTemplatesArriveAsTheProgramShowsThem)
{
    const CPictureFolder folder;
    for (const char* file : {"bakery.html", "concert.html", "cycling.html", "garden.html", "library.html"})
    {
        SCOPED_TRACE(file);
        CFixtureNewsletter newsletter;
        newsletter.fields[140] = QStringLiteral("Hybrid");
        newsletter.body = TemplateText(file);
        const QString view = fixture::GeneratedPage(newsletter, Preview);
        const QString mail = fixture::GeneratedPage(newsletter, MailEmbedded);

        const std::vector<LaidOut> original = RenderedLayout(
            QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") +
                newsletter.body + QStringLiteral("</body></html>"),
            folder);
        const std::vector<LaidOut> shown = RenderedLayout(view, folder);
        const std::vector<LaidOut> sent = RenderedLayout(mail, folder);
        ASSERT_GT(PictureCount(original), 0);
        ASSERT_EQ(shown.size(), original.size());
        ASSERT_EQ(sent.size(), original.size());
        std::cout << file << ": " << PictureCount(original) << " pictures, in place in the view "
                  << PicturesInPlace(original, shown) << ", in the mail " << PicturesInPlace(original, sent)
                  << std::endl;
        for (size_t i = 0; i < original.size(); ++i)
        {
            const auto where = [](const QRectF& box) {
                return QStringLiteral("%1,%2 %3 wide")
                    .arg(box.x())
                    .arg(box.y())
                    .arg(box.width())
                    .toStdString();
            };
            EXPECT_TRUE(SamePlace(sent[i].box, shown[i].box))
                << (original[i].picture ? "picture " : "text ") << i << " shown at " << where(shown[i].box)
                << ", sent at " << where(sent[i].box);
            EXPECT_TRUE(SamePlace(shown[i].box, original[i].box))
                << (original[i].picture ? "picture " : "text ") << i << " in the e-mail at "
                << where(original[i].box) << ", shown at " << where(shown[i].box);
        }
    }
}
// A button of the page is a link with a white text of its own, from its class; the newsletter's
// link colour is for the other links. The reader sees the colours the program shows.
TEST(MailLayout, LinksKeepTheColoursTheProgramShows)
{
    const CPictureFolder folder;
    CFixtureNewsletter newsletter;
    newsletter.fields[140] = QStringLiteral("Buttons");
    newsletter.pageStyle = std::make_unique<ndb::CNdbStyle>();
    newsletter.pageStyle->SetField(ndb::StyleLinkColor, fixture::Color(0x10, 0x20, 0xC0));
    ndb::CNdbStyle& button = newsletter.AddStyle(QStringLiteral("{S-BTN}"), QStringLiteral("btn"));
    button.SetField(ndb::StyleColor, fixture::Color(0xFF, 0xFF, 0xFF));
    newsletter.body = QStringLiteral(
        "<table><tr><td style=\"background-color:#C0392B;padding:12px\"><a id=\"button\" class=\"btn\" "
        "href=\"https://example.org/book\">Book a seat</a></td></tr></table>"
        "<p><a id=\"styled\" href=\"https://example.org/a\" style=\"color:#00AA00\">styled</a> "
        "<a id=\"plain\" href=\"https://example.org/b\">plain</a></p>");
    const QString view = fixture::GeneratedPage(newsletter, Preview);
    const QString mail = fixture::GeneratedPage(newsletter, MailEmbedded);
    const QString colours = QStringLiteral("['button', 'styled', 'plain'].map((id) => "
                                           "getComputedStyle(document.getElementById(id)).color).join(' ')");
    const QString shown = CShownPage(view, folder).Answer(colours).toString();
    const QString sent = CShownPage(mail, folder).Answer(colours).toString();
    EXPECT_EQ(shown.toStdString(), "rgb(255, 255, 255) rgb(0, 170, 0) rgb(16, 32, 192)");
    EXPECT_EQ(sent.toStdString(), shown.toStdString()) << mail.toStdString();
}
} // namespace
