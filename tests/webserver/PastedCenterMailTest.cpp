#include "webserver/NewsletterPage.h"

#include "ndb/NdbNewsletter.h"
#include "support/RenderedPictures.h"
#include "webserver/PageGeneratorFixture.h"
#include "webserver/PastedLayout.h"
#include "x2/PasteCleanup.h"
#include "x2/X2Validator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRectF>
#include <QTemporaryDir>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int ViewWidth = 800;

// The boxes of the elements with the ids, as a reader's browser lays the page out at the width of
// a desktop mail program, and the width of the page.
struct Shown
{
    std::vector<QRectF> boxes;
    double pageWidth{0};
};

Shown Render(const QString& html, const QStringList& ids)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.html"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html.toUtf8());
    file.close();
    RenderedPage page(ViewWidth);
    page.View().settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    EXPECT_TRUE(page.Load(QUrl::fromLocalFile(path)));
    const QString script =
        QStringLiteral(
            "JSON.stringify([document.documentElement.scrollWidth].concat(%1.map((id) => { const r = "
            "document.getElementById(id).getBoundingClientRect(); return [r.left, r.width]; })))")
            .arg(QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)));
    const QJsonArray found = QJsonDocument::fromJson(page.Answer(script).toString().toUtf8()).array();
    Shown shown;
    shown.pageWidth = found.at(0).toDouble();
    for (qsizetype i = 1; i < found.size(); ++i)
        shown.boxes.emplace_back(found.at(i)[0].toDouble(), 0, found.at(i)[1].toDouble(), 1);
    return shown;
}
} // namespace

// A centre element pasted from a page centres its framed table and its words in the program's
// view; the mail a reader opens shows them at the same places, in the middle, with nothing wider
// than the window, also when the box has a padding and vertical margins of its own.
TEST(PastedCenter, StandsCentredInTheSentMailAsInTheView)
{
    const QStringList ids = {"framed", "words"};
    for (const char* pasted : {"<center><table id=\"framed\" width=\"300\"><tr><td>Offer</td></tr></table>"
                               "<b id=\"words\">Centred words</b></center>",
                               "<center style=\"padding:10px 30px;margin:8px 0\"><table id=\"framed\" "
                               "width=\"300\"><tr><td>Offer</td>"
                               "</tr></table><b id=\"words\">Centred words</b></center>"})
    {
        SCOPED_TRACE(pasted);
        CFixtureNewsletter newsletter;
        newsletter.body = PastedLayout(QString::fromLatin1(pasted));
        const Shown view = Render(fixture::GeneratedPage(newsletter, Preview), ids);
        const Shown mail = Render(fixture::GeneratedPage(newsletter, MailEmbedded), ids);
        ASSERT_EQ(view.boxes.size(), 2u);
        ASSERT_EQ(mail.boxes.size(), 2u);
        EXPECT_LE(mail.pageWidth, ViewWidth);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            SCOPED_TRACE(ids[qsizetype(i)].toStdString());
            const double leftGap = mail.boxes[i].left();
            const double rightGap = mail.pageWidth - mail.boxes[i].right();
            EXPECT_NEAR(leftGap, rightGap, 4) << "the mail's box stands at " << leftGap;
            EXPECT_NEAR(mail.boxes[i].left(), view.boxes[i].left(), 2)
                << "the view's at " << view.boxes[i].left();
        }
    }
}
