#include "webserver/NewsletterPage.h"

#include "support/EventLoopWait.h"
#include "support/PageAnswer.h"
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
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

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
    QUrl Base() const { return QUrl::fromLocalFile(m_folder.path() + u'/'); }

private:
    QTemporaryDir m_folder;
};

// A page as the browser engine shows it in a window of the width a reader's mail program has,
// once it has loaded and each of the newsletter's own pictures (relative "img/" addresses, not the
// open-tracking image of a mail) has come.
class CRenderedPage
{
public:
    CRenderedPage(const QString& html, const QUrl& base)
    {
        // The page's width must not depend on whether it is taller than the window.
        m_view.settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        m_view.resize(WindowWidth, 700);
        m_view.show();
        bool finished = false;
        QObject::connect(m_view.page(), &QWebEnginePage::loadFinished, [&](bool) { finished = true; });
        m_view.setHtml(html, base);
        EXPECT_TRUE(Eventually([&] { return finished; }, 60000, "the page loaded"));
        EXPECT_TRUE(Eventually(
            [&]
            {
                return Answer(QStringLiteral("Array.from(document.querySelectorAll('img[src^=\"img/\"]'))"
                                             ".every((i) => i.complete && i.naturalWidth > 0)"))
                    .toBool();
            },
            60000, "the pictures shown"));
    }

    QVariant Answer(const QString& script)
    {
        return PageAnswer(m_view.page(), script, 30000).value_or(QVariant());
    }

private:
    QWebEngineView m_view;
};

// One element as the engine laid it out: a picture or a block of the page's text.
struct LaidOut
{
    bool picture{false};
    QRectF box;
};

// The newsletter's own pictures and the marked blocks of text, in document order.
std::vector<LaidOut> RenderedLayout(const QString& html, const QUrl& base)
{
    CRenderedPage page(html, base);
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
            folder.Base());
        const std::vector<LaidOut> shown = RenderedLayout(view, folder.Base());
        const std::vector<LaidOut> sent = RenderedLayout(mail, folder.Base());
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
    const QString shown = CRenderedPage(view, folder.Base()).Answer(colours).toString();
    const QString sent = CRenderedPage(mail, folder.Base()).Answer(colours).toString();
    EXPECT_EQ(shown.toStdString(), "rgb(255, 255, 255) rgb(0, 170, 0) rgb(16, 32, 192)");
    EXPECT_EQ(sent.toStdString(), shown.toStdString()) << mail.toStdString();
}
} // namespace
