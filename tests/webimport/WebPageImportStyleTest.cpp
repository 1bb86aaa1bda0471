#include "support/ImportedNewsletter.h"
#include "support/NewsletterSite.h"
#include "support/PngPicture.h"
#include "support/RenderedPictures.h"

#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "webimport/PageLoadMessages.h"
#include "webimport/RootRelativeValues.h"
#include "webimport/WebPageImport.h"
#include "x2/X2CssParser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <tuple>
#include <vector>

namespace
{
const QString NoServer = QStringLiteral("http://127.0.0.1:9/");

// A two-column e-mail as MJML writes it: the columns are phone-wide blocks whose desktop widths
// come from a media block, from a style element without a type, and from two classes.
const char* const TwoColumnMail = R"html(<!doctype html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:v="urn:schemas-microsoft-com:vml">
<head>
<title>Harbour news</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style type="text/css">
  #outlook a { padding:0; }
  body { margin:0;padding:0; }
  table, td { border-collapse:collapse;mso-table-lspace:0pt;mso-table-rspace:0pt; }
  img { border:0;height:auto;line-height:100%;outline:none;text-decoration:none; }
</style>
<!--[if lte mso 11]><style type="text/css">.mj-outlook-group-fix { width:100% !important; }</style><![endif]-->
<style>
  @media only screen and (min-width:480px) {
    .mj-column-per-100 { width:100% !important; max-width: 100%; }
    .mj-column-per-50 { width:50% !important; max-width: 50%; }
  }
</style>
<style media="screen and (min-width:480px)">
  .moz-text-html .mj-column-per-50 { width:50% !important; max-width: 50%; }
</style>
<style type="text/css">
  @media only screen and (max-width:479px) {
    table.mj-full-width-mobile { width: 100% !important; }
  }
</style>
</head>
<body style="word-spacing:normal;">
<div>
<!--[if mso | IE]><table align="center" border="0" cellpadding="0" cellspacing="0" style="width:600px;" width="600"><tr><td><![endif]-->
<div style="margin:0px auto;max-width:600px;">
<table align="center" border="0" cellpadding="0" cellspacing="0" role="presentation" style="width:100%;"><tbody><tr>
<td style="direction:ltr;font-size:0px;padding:20px 0;text-align:center;">
<div class="mj-column-per-100 mj-outlook-group-fix" style="font-size:0px;text-align:left;direction:ltr;display:inline-block;vertical-align:top;width:100%;">
<table border="0" cellpadding="0" cellspacing="0" role="presentation" width="100%"><tbody><tr>
<td align="center" style="font-size:0px;padding:10px 25px;"><img src="img/banner.png" width="550" height="100" alt="Harbour" style="border:0;display:block;width:100%;height:100px;" /></td>
</tr></tbody></table></div>
<!--[if mso | IE]><table role="presentation" border="0" cellpadding="0" cellspacing="0"><tr><td style="vertical-align:top;width:300px;"><![endif]-->
<div class="mj-column-per-50 mj-outlook-group-fix" style="font-size:0px;text-align:left;direction:ltr;display:inline-block;vertical-align:top;width:100%;">
<table border="0" cellpadding="0" cellspacing="0" role="presentation" width="100%"><tbody><tr>
<td align="center" style="font-size:0px;padding:10px 25px;"><img src="img/left.png" width="250" height="120" alt="Boats" style="border:0;display:block;width:100%;height:120px;" /></td>
</tr><tr><td style="font-size:13px;padding:10px 25px;font-family:Arial, sans-serif;">The boats are back.</td></tr></tbody></table></div>
<!--[if mso | IE]></td><td style="vertical-align:top;width:300px;"><![endif]-->
<div class="mj-column-per-50 mj-outlook-group-fix" style="font-size:0px;text-align:left;direction:ltr;display:inline-block;vertical-align:top;width:100%;">
<table border="0" cellpadding="0" cellspacing="0" role="presentation" width="100%"><tbody><tr>
<td align="center" style="font-size:0px;padding:10px 25px;"><img src="img/right.png" width="250" height="120" alt="Fish" style="border:0;display:block;width:100%;height:120px;" /></td>
</tr><tr><td style="font-size:13px;padding:10px 25px;font-family:Arial, sans-serif;">Fresh fish on Fridays.</td></tr></tbody></table></div>
<!--[if mso | IE]></td></tr></table><![endif]-->
</td></tr></tbody></table></div>
<!--[if mso | IE]></td></tr></table><![endif]-->
</div>
</body></html>
)html";

// A fonts service's sheet as such a service writes it, its fonts beside it; one face carries
// markup that would end a style element.
const char* const FontServiceSheet = R"css(/* latin */
@font-face {
  font-family: 'Harbour Sans';
  font-style: normal;
  font-weight: 400;
  font-display: swap;
  src: url(files/harbour-sans.woff2) format('woff2');
  unicode-range: U+0000-00FF, U+0131;
}
@font-face { font-family: "Tide</style><script>alert(1)</script>"; src: url(files/tide.woff2); }
)css";

// A sheet the page's style element imports: a face with sources of every kind and descriptors
// that are none of a face's, and a rule that uses it.
const char* const FontImportingSheet = R"css(@font-face {
  font-family: "Quay Serif";
  src: local("Quay Serif"), url("fonts/quay serif.ttf") format("truetype"),
       url(data:font/ttf;base64,AAEAAA==) format("truetype");
  font-weight: 700;
  size-adjust: 90%;
  behavior: url(fonts/quay.htc);
}
.quay { font-family: "Quay Serif", serif; }
)css";

const char* const FontsPage = R"html(<!DOCTYPE html>
<html><head><title>Fonts</title>
<link rel="preconnect" href="https://fonts.test">
<link href="/fontservice/css?family=Harbour+Sans&amp;display=swap" rel="stylesheet">
<style>
@import url(quay.css);
@font-face { font-family: Pier; src: url(fonts/pier.woff) format("woff"), url("javascript:alert(1)"),
  url(file:///usr/share/fonts/pier.ttf), url(//cdn.test/pier,2.woff) format("woff"); font-style: italic; }
@font-face { font-family: Embedded; src: url(data:font/woff;base64,d09GRg==) format("woff"); }
@media print { @font-face { font-family: Printed; src: url(fonts/printed.woff); } }
p { font-family: Pier, serif; }
@media (max-width: 480px) { p { font-size: 18px !important; } }
</style></head>
<body><p>Pier text</p><p class="quay">Quay text</p><h1 style="font-family:'Harbour Sans'">Harbour text</h1>
<img src="logo.png" alt="Logo"></body></html>
)html";

// The size of the desktop window the import reads a page in.
constexpr int WindowWidth = 800;
constexpr int WindowHeight = 600;

// What of a picture's place a comparison holds to: its place, or only how far across it stands.
enum class Placing
{
    AcrossAndDown,
    Across
};

// Each picture's file, its place relative to the first picture's and its width, as the engine
// draws the page.
QStringList PicturePlaces(RenderedPage& page, Placing placing = Placing::AcrossAndDown)
{
    const std::vector<DrawnPicture> pictures = page.Pictures();
    QStringList places;
    for (const DrawnPicture& picture : pictures)
    {
        const QPointF place = picture.box.topLeft() - pictures.front().box.topLeft();
        const QString down = placing == Placing::Across ? QString() : QString::number(qRound(place.y()));
        places << QStringLiteral("%1 %2,%3 %4")
                      .arg(picture.address.section(u'/', -1))
                      .arg(qRound(place.x()))
                      .arg(down)
                      .arg(qRound(picture.box.width()));
    }
    return places;
}

// The imported body as the newsletter shows it, in a page of its own beside the original.
QString NewsletterPage(const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") + body +
           QStringLiteral("</body></html>");
}

QString SourceFileText(const char* path)
{
    QFile file(QStringLiteral(KV_SOURCE_DIR "/") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(file.readAll());
}

QString Converted(const QString& page, const QString& base = NoServer)
{
    WebPageImportResult result;
    EXPECT_TRUE(ConvertWebPage(page, base, result)) << page.toStdString();
    return result.body;
}

// The start tag of the element that holds the text.
QString HoldingTag(const QString& body, const QString& text)
{
    const QString before = body.left(body.indexOf(text));
    return before.mid(before.lastIndexOf(u'<'));
}
} // namespace

TEST(WebPageImportStyle, TwoColumnMailKeepsItsDesktopColumns)
{
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(QString::fromUtf8(TwoColumnMail), NoServer, result));
    // The desktop width wins over the column's own phone width, as "!important" makes it.
    EXPECT_EQ(result.body.count("max-width:50%;"), 2) << result.body.toStdString();
    EXPECT_EQ(result.body.count(";width:50%;"), 2);
    EXPECT_FALSE(result.body.contains("mj-full-width-mobile {")) << "no sheet text reaches the body";
    // Below the desktop width the columns have their own phone width again, and the phone's
    // rules go to the head as the page wrote them.
    // The rules of element names stay whole in the head, first.
    EXPECT_EQ(
        result.pageSheet,
        QStringLiteral("table { border-collapse:collapse;mso-table-lspace:0pt;mso-table-rspace:0pt; }\n"
                       "td { border-collapse:collapse;mso-table-lspace:0pt;mso-table-rspace:0pt; }\n"
                       "img { border:0;height:auto;line-height:100%;outline:none;text-decoration:none; }\n"
                       "@media not screen and (min-width:480px) { .mj-column-per-100 { "
                       "width:100% !important;max-width:unset !important; } }\n"
                       "@media not screen and (min-width:480px) { .mj-column-per-50 { "
                       "width:100% !important;max-width:unset !important; } }\n"
                       "@media only screen and (max-width:479px) { table.mj-full-width-mobile { "
                       "width:100% !important; } }\n"));
}

TEST(WebPageImportStyle, PicturesStandWhereTheOriginalHasThem)
{
    const QString concert = SourceFileText("tests/app/data/hybrid/concert.html");
    const struct
    {
        const char* name;
        QString page;
        std::vector<std::tuple<const char*, int, int>> pictures; // file, width, height
        int columnsSideBySide;                                   // indexes of two pictures on one line
        Placing placing;
    } cases[] = {
        {"two-column mail",
         QString::fromUtf8(TwoColumnMail),
         {{"banner.png", 550, 100}, {"left.png", 250, 120}, {"right.png", 250, 120}},
         1,
         Placing::AcrossAndDown},
        // The tables inside the center start their lines at the left in either mode. Without a
        // document type a picture alone in a cell sits on no line of text, so the rows below it
        // stand 4 px higher than in the program's standards page: only the columns compare.
        {"concert template in quirks mode",
         QStringLiteral("<html><body>%1</body></html>").arg(concert),
         {{"logo.png", 200, 50}, {"photo.png", 290, 200}},
         -1,
         Placing::Across},
        {"concert template in standards mode",
         QStringLiteral("<!DOCTYPE html><html><body>%1</body></html>").arg(concert),
         {{"logo.png", 200, 50}, {"photo.png", 290, 200}},
         -1,
         Placing::AcrossAndDown},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewsletterSite site;
        site.Write("mail/issue.html", c.page.toUtf8());
        for (const auto& [file, width, height] : c.pictures)
            site.Write(QStringLiteral("mail/img/%1").arg(QLatin1String(file)),
                       PngBytes(width, height, Qt::darkBlue));
        const QString url = site.Url("mail/issue.html");

        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(c.page, GetUrlBase(url), result));
        site.Write("mail/imported.html", NewsletterPage(result.body).toUtf8());
        RenderedPage original(WindowWidth);
        ASSERT_TRUE(original.Load(QUrl(url)));
        const QStringList expected = PicturePlaces(original, c.placing);
        ASSERT_EQ(expected.size(), int(c.pictures.size()));
        if (c.columnsSideBySide >= 0)
        {
            const int first = c.columnsSideBySide;
            ASSERT_EQ(expected[first].section(u' ', 1, 1).section(u',', 1),
                      expected[first + 1].section(u' ', 1, 1).section(u',', 1))
                << expected.join(" | ").toStdString();
        }

        RenderedPage imported(WindowWidth);
        ASSERT_TRUE(imported.Load(QUrl(site.Url("mail/imported.html"))));
        EXPECT_EQ(PicturePlaces(imported, c.placing), expected) << result.body.toStdString();
    }
}

TEST(WebPageImportStyle, SheetsApplyAsInADesktopWindow)
{
    const struct
    {
        const char* name;
        const char* head;
        bool applies;
    } cases[] = {
        {"style without a type", "<style>.note { color:#123456 }</style>", true},
        {"CSS type in capitals with a parameter",
         "<style type=\"TEXT/CSS; charset=utf-8\">.note { color:#123456 }</style>", true},
        {"other type", "<style type=\"text/plain\">.note { color:#123456 }</style>", false},
        {"style for print", "<style media=\"print\">.note { color:#123456 }</style>", false},
        {"style for wide screens",
         "<style media=\"screen and (min-width:480px)\">.note { color:#123456 }</style>", true},
        {"style for all but print", "<style media=\"not print\">.note { color:#123456 }</style>", true},
        {"supports block the engine meets",
         "<style>@supports (display:grid) { .note { color:#123456 } }</style>", true},
        {"supports block of another engine",
         "<style>@supports (-moz-appearance:none) { .note { color:#123456 } }</style>", false},
        {"one class of two", "<style>.big { color:#123456 }</style>", true},
        {"both classes", "<style>p.big.note { color:#123456 }</style>", true},
        {"a class it lacks", "<style>.note.small { color:#123456 }</style>", false},
    };
    for (const auto& c : cases)
    {
        const QString body = Converted(
            QStringLiteral(
                "<!DOCTYPE html><html><head>%1</head><body><p class=\"note big\">Noted</p></body></html>")
                .arg(QString::fromLatin1(c.head)));
        EXPECT_EQ(HoldingTag(body, "Noted").contains("color:#123456"), c.applies)
            << c.name << ": " << body.toStdString();
    }
}

// A media block's rules are written into the page's elements when its query holds in a desktop
// browser's window of the import's size, which is wider than high; the engine's window of that
// size answers each query as the table does.
TEST(WebPageImportStyle, MediaQueriesHoldAsInADesktopWindow)
{
    const struct
    {
        const char* query;
        bool holds;
    } cases[] = {
        {"screen", true},
        {"all", true},
        {"only screen", true},
        {"print", false},
        {"only print", false},
        {"not print", true},
        {"not screen", false},
        {"not all", false},
        {"(orientation: landscape)", true},
        {"(orientation: portrait)", false},
        {"screen and (orientation:landscape)", true},
        {"not screen and (orientation:landscape)", false},
        {"not all and (orientation: portrait)", true},
        {"(min-width:480px)", true},
        {"only screen and (min-width:480px)", true},
        {"(min-width:30em)", true},
        {"(min-width:800px)", true},
        {"(min-width:801px)", false},
        {"(max-width:479px)", false},
        {"screen and (max-width:600px)", false},
        {"(max-width:799px)", false},
        {"(max-width:800px)", true},
        {"(max-width:1000px)", true},
        {"not screen and (max-width:600px)", true},
        {"not all and (min-width:480px)", false},
        {"print, screen and (min-width:480px)", true},
        {"print, not screen", false},
        {"print and (min-width:480px)", false},
        {"(prefers-color-scheme: dark)", false},
        {"only screen and (max-device-width:480px)", false},
        {"only screen and (min-device-width:601px)", true},
    };
    QStringList queries;
    for (const auto& c : cases)
        queries << QStringLiteral("'%1'").arg(QLatin1String(c.query));

    NewsletterSite site;
    site.Write("blank.html", "<!DOCTYPE html><html><body>Blank</body></html>");
    RenderedPage browser(WindowWidth);
    browser.View().resize(WindowWidth, WindowHeight);
    ASSERT_TRUE(browser.Load(QUrl(site.Url("blank.html"))));
    const QVariantList answers =
        browser.Answer(QStringLiteral("[%1].map((q) => matchMedia(q).matches)").arg(queries.join(u',')))
            .toList();
    ASSERT_EQ(answers.size(), queries.size());

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ(answers[qsizetype(i)].toBool(), c.holds) << c.query << " in the engine's window";
        const QString body = Converted(QStringLiteral("<!DOCTYPE html><html><head><style>@media %1 { .note { "
                                                      "color:#123456 } }</style></head><body><p "
                                                      "class=\"note\">Noted</p></body></html>")
                                           .arg(QLatin1String(c.query)));
        EXPECT_EQ(HoldingTag(body, "Noted").contains("color:#123456"), c.holds)
            << c.query << ": " << body.toStdString();
    }
}

// What a media block that holds by the window's width or shape wrote into the elements is taken
// back in the head for the windows where the block does not hold, as on a phone held upright.
TEST(WebPageImportStyle, BlocksHoldingByTheWindowsSizeAreUndoneInOtherWindows)
{
    const struct
    {
        const char* block;
        const char* kept;
    } cases[] = {
        {"@media (orientation: landscape)", "@media not all and (orientation: landscape)"},
        {"@media not screen and (max-width:600px)", "@media screen and (max-width:600px)"},
        {"@media only screen and (min-width:480px)", "@media not screen and (min-width:480px)"},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(
            QStringLiteral("<!DOCTYPE html><html><head><style>%1 { .col { width:50% } "
                           "}</style></head><body><div class=\"col\">Column</div></body></html>")
                .arg(QLatin1String(c.block)),
            NoServer, result));
        EXPECT_TRUE(HoldingTag(result.body, "Column").contains("width:50%")) << c.block;
        EXPECT_EQ(result.pageSheet,
                  QStringLiteral("%1 { .col { width:unset !important; } }\n").arg(QLatin1String(c.kept)))
            << c.block;
    }
}

// The rules of a page select classes and ids as the browser selects them: in their letter case
// under a document type, in any case without one; element and attribute names in any case. The
// engine's own matching of the page answers each row, and the import gives each row its look both
// from the page's file and through the hidden browser that loads the page.
TEST(WebPageImportStyle, ClassesAndIdsMatchInTheLetterCaseOfThePagesMode)
{
    const struct
    {
        const char* selector;
        const char* attributes;
        bool inStandardsMode;
        bool inQuirksMode;
    } cases[] = {
        {".Big", "class=\"big\"", false, true},    {"#Top", "id=\"top\"", false, true},
        {"p.wide", "class=\"WIDE\"", false, true}, {".lead", "CLASS=\"lead\"", true, true},
        {"#Head", "id=\"Head\"", true, true},      {"P.Note", "class=\"small Note\"", true, true},
    };
    const struct
    {
        const char* name;
        const char* documentType;
        bool standards;
    } modes[] = {{"standards mode", "<!DOCTYPE html>", true}, {"quirks mode", "", false}};
    QString sheet;
    QString rows;
    QStringList matches;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        sheet += QStringLiteral("%1 { color:#10000%2 }\n").arg(QLatin1String(cases[i].selector)).arg(i);
        rows +=
            QStringLiteral("<p title=\"r%1\" %2>Row %1</p>").arg(i).arg(QLatin1String(cases[i].attributes));
        matches << QStringLiteral("document.querySelector('[title=r%1]').matches('%2')")
                       .arg(i)
                       .arg(QLatin1String(cases[i].selector));
    }
    for (const auto& mode : modes)
    {
        SCOPED_TRACE(mode.name);
        const QString page = QStringLiteral("%1<html><head><style>%2</style></head><body>%3</body></html>")
                                 .arg(QLatin1String(mode.documentType), sheet, rows);
        NewsletterSite site;
        site.Write("mail/issue.html", page.toUtf8());
        const QString url = site.Url("mail/issue.html");

        RenderedPage browser(WindowWidth);
        ASSERT_TRUE(browser.Load(QUrl(url)));
        const QVariantList selected = browser.Answer(QStringLiteral("[%1]").arg(matches.join(u','))).toList();
        ASSERT_EQ(selected.size(), qsizetype(std::size(cases)));

        WebPageImportLimits limits;
        limits.loadMilliseconds = 60000; // a slow machine starting the engine
        QString loaded;
        ASSERT_EQ(LoadWebPageMarkup(nullptr, url, loaded, limits), true);
        const QString fromFile = Converted(page, GetUrlBase(url));
        const QString throughBrowser = Converted(loaded, GetUrlBase(url));

        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const auto& c = cases[i];
            const bool expected = mode.standards ? c.inStandardsMode : c.inQuirksMode;
            const QString row = QStringLiteral("Row %1").arg(i);
            const QString color = QStringLiteral("color:#10000%1").arg(i);
            EXPECT_EQ(selected[qsizetype(i)].toBool(), expected) << c.selector << " in the engine";
            EXPECT_EQ(HoldingTag(fromFile, row).contains(color), expected)
                << c.selector << " from the file: " << fromFile.toStdString();
            EXPECT_EQ(HoldingTag(throughBrowser, row).contains(color), expected)
                << c.selector << " through the browser: " << throughBrowser.toStdString();
        }
    }
}

TEST(WebPageImportStyle, TheCascadeDecidesAsABrowsersDoes)
{
    const struct
    {
        const char* name;
        const char* sheet;
        const char* ownStyle;
        const char* expected;
    } cases[] = {
        {"later rule of equal weight", ".col { width:100% } @media (min-width:480px) { .col { width:50% } }",
         "", "width:50%;"},
        {"more specific rule", "td.col { width:30px } .col { width:50px }", "", "width:30px;"},
        {"own style over a rule", ".col { width:50px }", "width:10px", "width:10px;"},
        // Written without its mark, so that a phone rule in the head still wins over it.
        {"important rule over own style", ".col { width:50px !important }", "width:10px", "width:50px;"},
        {"own important style", ".col { width:50px !important }", "width:10px !important",
         "width:10px !important;"},
        // The sheet's shorthand comes before the element's own part, which still holds.
        {"own part after a shorthand", ".col { padding:5px }", "padding-left:0",
         "padding:5px;padding-left:0;"},
        {"a nested cell", "td { width:7px !important }", "", "width:7px;"},
    };
    for (const auto& c : cases)
    {
        const QString body = Converted(
            QStringLiteral(
                "<html><head><style>%1</style></head><body><table><tr><td><table><tr>"
                "<td class=\"col\" style=\"%2\">Cell</td></tr></table></td></tr></table></body></html>")
                .arg(QString::fromLatin1(c.sheet), QString::fromLatin1(c.ownStyle)));
        EXPECT_EQ(HoldingTag(body, "Cell"), QStringLiteral("<td class=\"col\" style=\"%1\">").arg(c.expected))
            << c.name << ": " << body.toStdString();
    }
}

// A rule of element names for a table's cells stays one rule in the head, and the cell takes none of
// it, unless the head would not give the cell what the page gives it: a rule with an important
// value, with a custom property, of a layer, of a block or naming an element the mail rebuilds stays
// written into the cell; a weaker value written before it into the cell has it written after.
TEST(WebPageImportStyle, RulesOfElementNamesStayInTheHeadWhereTheHeadGivesTheCellItsValue)
{
    const struct
    {
        const char* name;
        const char* sheet;
        const char* cellStyle;
        bool inHead;
    } cases[] = {
        {"a rule for cells", "td { padding:3px }", "", true},
        {"a rule for cells in tables", "table td { padding:3px }", "", true},
        {"an important value", "td { padding:3px !important }", "padding:3px;", false},
        {"a custom property", ":root { --gap:3px } td { padding:var(--gap) }", "padding:3px;", false},
        {"a layer", "@layer base { td { padding:3px } }", "padding:3px;", false},
        {"a block", "@media screen { td { padding:3px } }", "padding:3px;", false},
        {"a box the mail rebuilds", "div td { padding:3px }", "padding:3px;", false},
        {"a class", "td.c { padding:3px }", "padding:3px;", false},
        {"a weaker part before it", ":where(.c) { padding-left:9px } td { padding:3px }",
         "padding-left:9px;padding:3px;", true},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(
            ConvertWebPage(QStringLiteral("<!DOCTYPE html><html><head><style>%1</style></head><body><div>"
                                          "<table><tr><td class=\"c\">Cell</td></tr></table></div>"
                                          "</body></html>")
                               .arg(QLatin1String(c.sheet)),
                           NoServer, result));
        const QString cell = HoldingTag(result.body, "Cell");
        EXPECT_EQ(cell, *c.cellStyle ? QStringLiteral("<td class=\"c\" style=\"%1\">").arg(c.cellStyle)
                                     : QStringLiteral("<td class=\"c\">"))
            << c.name;
        EXPECT_EQ(result.pageSheet.contains(QLatin1String("td { padding:3px; }")), c.inHead)
            << c.name << ": " << result.pageSheet.toStdString();
    }
}

// A heading becomes a paragraph of its heading's class, which carries the size, weight and margins
// a browser gives the heading: the heading's rule stays in the head for what the heading has of it
// alone (its family, its colour), and goes nowhere but into the heading where the heading carries
// all it gives.
TEST(WebPageImportStyle, AHeadingsRuleStaysInTheHeadForWhatTheHeadingDoesNotCarry)
{
    const struct
    {
        const char* name;
        const char* sheet;
        const char* title;
        const char* headRule; // none where empty
    } cases[] = {
        {"a family and a colour", "h2 { font-family:Georgia; color:#111111; font-size:21px }",
         "<p style=\"font-weight:bold;margin:0.83em 0;font-size:21px;\" class=\"kv-h2\">",
         "p:where(.kv-h2) { font-family:Georgia;color:#111111;font-size:21px; }"},
        {"a size alone", "h2 { font-size:21px }",
         "<p style=\"font-weight:bold;margin:0.83em 0;font-size:21px;\">", ""},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(
            QStringLiteral("<!DOCTYPE html><html><head><style>%1</style></head><body><h2>Title</h2>"
                           "<p>Text</p></body></html>")
                .arg(QLatin1String(c.sheet)),
            NoServer, result));
        EXPECT_EQ(HoldingTag(result.body, QStringLiteral("Title")), QLatin1String(c.title)) << c.name;
        if (*c.headRule)
        {
            EXPECT_TRUE(result.pageSheet.contains(QLatin1String(c.headRule)))
                << c.name << ": " << result.pageSheet.toStdString();
        }
        else
        {
            EXPECT_EQ(result.pageSheet, QString()) << c.name;
        }
    }
}

// A header cell becomes a cell in the newsletter: the head's rule for cells passes over it, as it
// does in the page, and the rule for header cells reaches it.
TEST(WebPageImportStyle, TheHeadsRuleForCellsPassesOverAHeaderCell)
{
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral("<!DOCTYPE html><html><head><style>td { padding:3px } th { color:#00aa00 }"
                       "</style></head><body><table><tr><th>Head</th><td>Cell</td></tr>"
                       "</table></body></html>"),
        NoServer, result));
    EXPECT_TRUE(result.pageSheet.contains(QLatin1String("td:where(:not(.kv-th)) { padding:3px; }")))
        << result.pageSheet.toStdString();
    const QString head = HoldingTag(result.body, "Head");
    EXPECT_TRUE(head.startsWith(QLatin1String("<td ")) && head.contains(QLatin1String("class=\"kv-th\"")))
        << head.toStdString();
    EXPECT_TRUE(head.contains(QLatin1String("color:#00aa00"))) << head.toStdString();
}

TEST(WebPageImportStyle, LinkedSheetsWithoutTypeCount)
{
    NewsletterSite site;
    site.Write("news/plain.css", ".a { color:#111111 }");
    site.Write("news/typed.css", ".b { background-color:#222222 }");
    site.Write("news/print.css", ".c { border-color:#333333 }");
    site.Write("news/text.css", ".d { outline-color:#444444 }");
    site.Write("news/alternate.css", ".e { text-decoration-color:#555555 }");
    const QString page = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"plain.css\"><link rel=\"StyleSheet\" type=\"Text/CSS\" "
        "href=\"typed.css\"><link rel=\"stylesheet\" media=\"print\" href=\"print.css\"><link "
        "rel=\"stylesheet\" "
        "type=\"text/plain\" href=\"text.css\"><link rel=\"alternate stylesheet\" "
        "href=\"alternate.css\"></head>"
        "<body><p class=\"a b c d e\">Linked</p></body></html>");
    const QString body = Converted(page, GetUrlBase(site.Url("news/page.html")));
    const QString tag = HoldingTag(body, "Linked");
    EXPECT_TRUE(tag.contains("#111111")) << tag.toStdString();
    EXPECT_TRUE(tag.contains("#222222")) << tag.toStdString();
    for (const char* unread : {"#333333", "#444444", "#555555"})
        EXPECT_FALSE(tag.contains(unread)) << unread << ": " << tag.toStdString();
}

TEST(WebPageImportStyle, OldMarkupKeepsItsLook)
{
    const struct
    {
        const char* markup;
        const char* expected; // the start tag the text stands in
    } cases[] = {
        {"<font size=\"1\">T</font>", "<span style=\"font-size:x-small\">"},
        {"<font size=\"3\">T</font>", "<span style=\"font-size:medium\">"},
        {"<font size=\"7\">T</font>", "<span style=\"font-size:48px\">"},
        {"<font size=\"+1\">T</font>", "<span style=\"font-size:large\">"},
        {"<font size=\"+4\">T</font>", "<span style=\"font-size:48px\">"},
        {"<font size=\"-1\">T</font>", "<span style=\"font-size:small\">"},
        {"<font size=\"-3\">T</font>", "<span style=\"font-size:x-small\">"},
        {"<font size=\"0\">T</font>", "<span style=\"font-size:x-small\">"},
        {"<font size=\"9\">T</font>", "<span style=\"font-size:48px\">"},
        {"<font size=\" 5px\">T</font>", "<span style=\"font-size:x-large\">"},
        {"<font size=\"big\" color=\"red\">T</font>", "<span style=\"color:red\">"},
        {"<center>T</center>", "<div style=\"text-align:center\">"},
        {"<webversion style=\"color:#123456\">T</webversion>", "<span style=\"color:#123456\">"},
        {"<h3>T</h3>", "<p style=\"font-size:1.17em;font-weight:bold;margin:1em 0\">"},
        // What the heading's own style sets, by its name or a shorthand, it does not take twice.
        {"<h1 class=\"title\" style=\"font-size:30px\">T</h1>",
         "<p class=\"title\" style=\"font-weight:bold;margin:0.67em 0;font-size:30px\">"},
        {"<h2 style=\"font:12px Arial;margin:0 0 4px\">T</h2>",
         "<p style=\"font:12px Arial;margin:0 0 4px\">"},
        {"<h4 style=\"margin-top:0\">T</h4>",
         "<p style=\"font-size:1em;font-weight:bold;margin:1.33em 0;margin-top:0\">"},
    };
    for (const auto& c : cases)
    {
        const QString body = Converted(
            QStringLiteral("<html><body><p>x</p>%1</body></html>").arg(QString::fromLatin1(c.markup)));
        EXPECT_EQ(HoldingTag(body, "T"), QString::fromLatin1(c.expected))
            << c.markup << ": " << body.toStdString();
    }
}

TEST(WebPageImportStyle, OldMarkupLooksAsInTheOriginal)
{
    // What a browser makes of the old elements, and of the imported newsletter's.
    const QString original = QStringLiteral(
        "<!DOCTYPE html><html><body><center><div style=\"width:400px\"><table width=\"300\"><tr><td><img "
        "src=\"x.png\" width=\"40\" height=\"40\"></td></tr></table></div></center><center><div "
        "style=\"text-align:left\"><div style=\"width:200px\"><img "
        "src=\"z.png\" width=\"30\" height=\"30\"></div></div></center><h3 "
        "id=\"h\">Heading</h3><font size=\"+2\" "
        "id=\"f\">Big</font>"
        "<webversion style=\"display:block;padding-left:50px\"><img src=\"y.png\" width=\"20\" height=\"20\">"
        "</webversion></body></html>");
    const QString body = Converted(original);
    const QString measure = QStringLiteral(
        "(() => { const text = t => Array.from(document.querySelectorAll('body *')).find(e => "
        "e.childNodes.length === 1 && e.textContent === t); const style = e => getComputedStyle(e); "
        "return [style(text('Heading')).fontSize, style(text('Heading')).fontWeight, "
        "style(text('Big')).fontSize]"
        ".concat(Array.from(document.images).map(i => Math.round(i.getBoundingClientRect().left))); })()");
    NewsletterSite site;
    site.Write("news/original.html", original.toUtf8());
    site.Write("news/imported.html", NewsletterPage(body).toUtf8());
    RenderedPage before(WindowWidth);
    ASSERT_TRUE(before.Load(QUrl(site.Url("news/original.html"))));
    const QStringList expected = before.Answer(measure).toStringList();
    ASSERT_EQ(expected.size(), 6) << "heading size and weight, font size, three pictures";
    RenderedPage after(WindowWidth);
    ASSERT_TRUE(after.Load(QUrl(site.Url("news/imported.html"))));
    EXPECT_EQ(after.Answer(measure).toStringList(), expected) << body.toStdString();
}

// Abort during the conversion ends the style step too: no element gets a rule of the page after
// it, however many rules and elements are left.
TEST(WebPageImportStyle, AbortEndsTheStyleStep)
{
    const QString page =
        QStringLiteral("<html><head><style>.col { width:50px }</style></head><body><table><tr>"
                       "<td class=\"col\">Cell</td></tr></table></body></html>");
    for (const bool aborted : {false, true})
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(page, NoServer, result, {}, [aborted] { return aborted; }));
        EXPECT_EQ(result.body.contains(QLatin1String("width:50px")), !aborted) << result.body.toStdString();
    }
}

// A sheet wrapped in "<!--" and "-->", as many e-mail templates wrap theirs, counts whole: its
// first rule goes into the elements and its phone rules to the head. The values the head's
// opposite rules copy from an element's own style are CSS, not markup: its references are
// decoded once.
TEST(WebPageImportStyle, SheetsAreReadAsBrowsersReadThem)
{
    const struct
    {
        const char* sheet;
        const char* style;
        const char* inElement;
        const char* kept;
    } cases[] = {
        {"<!-- .note { color:#123456 } @media (max-width:600px) { .note { color:#654321 } } -->", "",
         "color:#123456;", "@media (max-width:600px) { .note { color:#654321 !important; } }\n"},
        {"\n<!--\n.note { color:#123456 }\n-->\n<!-- @media print { .note { color:#000000 } } -->", "",
         "color:#123456;", "@media print { .note { color:#000000 !important; } }\n"},
        {"@media (min-width:480px) { .note { font-family:Arial !important } }",
         "font-family:&quot;Nunito Sans&quot;, sans-serif", "font-family:Arial;",
         "@media not all and (min-width:480px) { .note { font-family:\"Nunito Sans\", sans-serif !important; "
         "} "
         "}\n"},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(QStringLiteral("<!DOCTYPE html><html><head><style>%1</style></head><body>"
                                                  "<p class=\"note\" style=\"%2\">Noted</p></body></html>")
                                       .arg(QLatin1String(c.sheet), QLatin1String(c.style)),
                                   NoServer, result));
        EXPECT_TRUE(HoldingTag(result.body, "Noted").contains(QLatin1String(c.inElement)))
            << c.sheet << "\n"
            << result.body.toStdString();
        EXPECT_EQ(result.pageSheet, QLatin1String(c.kept)) << c.sheet;
        EXPECT_FALSE(result.pageSheetCut);
    }
}

// What the head's opposite rules copy from an element's own style is a value, whatever it holds: a
// "}" in it neither ends the rule nor opens one of its own that every paragraph would take.
TEST(WebPageImportStyle, AnElementsOwnStyleOpensNoRuleInTheHead)
{
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral(
            "<!DOCTYPE html><html><head><style>@media (min-width:480px) { .note { color:#123456 } }"
            "</style></head><body><p class=\"note\" style=\"color:red} p {color:green\">Noted</p>"
            "<p>Other</p></body></html>"),
        NoServer, result));
    X2StyleSheetList rules;
    ASSERT_TRUE(CX2CssParser().ParseStyleSheet(result.pageSheet, rules));
    ASSERT_EQ(rules.size(), 1u) << result.pageSheet.toStdString();
    EXPECT_EQ(rules[0]->GetSelector(), QStringLiteral(".note"));
    EXPECT_EQ(rules[0]->GetDeclarationCount(), 1) << result.pageSheet.toStdString();
}

// Every message carries the head's sheet: a page of very many phone rules, or of a phone rule
// and very many web fonts, gives it whole rules up to its bound, the phone rules first, and the
// note closing the import says that the rest were left out.
TEST(WebPageImportStyle, TheHeadsSheetIsBoundedAndTheNoteSaysWhenItWasCut)
{
    QString sheet;
    for (int i = 0; i < 10000; ++i)
        sheet += QStringLiteral("@media (max-width:600px) { .c%1 { width:100% !important } }\n").arg(i);
    QString fonts = QStringLiteral("@media (max-width:600px) { .col { width:100% !important } }\n");
    for (int i = 0; i < 2000; ++i)
        fonts += QStringLiteral("@font-face { font-family: F%1; src: url(https://fonts.test/f%1.woff2) "
                                "format('woff2'); unicode-range: U+0000-00FF; }\n")
                     .arg(i);
    const struct
    {
        QString sheet;
        const char* first;
        const char* last;
    } cases[] = {
        {sheet, "@media (max-width:600px) { .c0 {", "!important; } }\n"},
        {fonts, "@media (max-width:600px) { .col {", "format('woff2');unicode-range:U+0000-00FF; }\n"},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(
            QStringLiteral("<html><head><style>%1</style></head><body><p>Text</p></body></html>")
                .arg(c.sheet),
            NoServer, result));
        EXPECT_TRUE(result.pageSheetCut) << c.first;
        EXPECT_LE(result.pageSheet.size(), 64 * 1024) << c.first;
        EXPECT_GE(result.pageSheet.size(), 63 * 1024) << c.first;
        EXPECT_TRUE(result.pageSheet.startsWith(QLatin1String(c.first))) << c.first;
        EXPECT_TRUE(result.pageSheet.endsWith(QLatin1String(c.last))) << c.first;
        const QString note = ImportedPageNote(result, WebPageImportLimits());
        EXPECT_TRUE(note.contains(QLatin1String("those after the first 64 KB were left out")))
            << note.toStdString();
    }

    WebPageImportResult small;
    ASSERT_TRUE(
        ConvertWebPage(QStringLiteral("<html><head><style>%1</style></head><body><p>Text</p></body></html>")
                           .arg(sheet.left(sheet.indexOf(u'\n', 1000))),
                       NoServer, small));
    EXPECT_FALSE(small.pageSheetCut);
    EXPECT_FALSE(ImportedPageNote(small, WebPageImportLimits()).contains(QLatin1String("left out")));
}

// The rules the head keeps reach in the newsletter the elements they reached in the page: where
// the elements a desktop rule selected differ without it, each group gets a class and its own
// value; an element the import renames keeps its page name as a class that the rules name
// instead, and a rule for the name it takes passes over it; a phone's or a dark scheme's rule is
// marked to win over what the import wrote into the elements where an element carries a value it
// beats (a heading made a paragraph carries its browser size), and as the page marked it.
TEST(WebPageImportStyle, KeptRulesReachTheElementsTheyReachedInThePage)
{
    const struct
    {
        const char* name;
        const char* sheet;
        const char* body;
        const char* kept;
        const char* tagged; // a text and the class its element has
    } cases[] = {
        {"columns that differ", "@media (min-width:480px) { .col { width:50% } }",
         "<div class=\"col\" style=\"width:30%\">Left</div><div class=\"col\">Right</div>",
         "@media not all and (min-width:480px) { .kv-narrow-1 { width:30% !important; } }\n"
         "@media not all and (min-width:480px) { .kv-narrow-2 { width:unset !important; } }\n",
         "Right|col kv-narrow-2"},
        {"columns that agree", "@media (min-width:480px) { .col { width:50% } }",
         "<div class=\"col\">Left</div><div class=\"col\">Right</div>",
         "@media not all and (min-width:480px) { .col { width:unset !important; } }\n", "Right|col"},
        {"center",
         "@media only screen and (max-width:600px) { table[class=\"body\"] center { min-width:0 !important } "
         "}",
         "<table class=\"body\"><tr><td><center><p>Centred</p></center></td></tr></table>",
         "@media only screen and (max-width:600px) { table[class=\"body\"] .kv-center { min-width:0 "
         "!important; } }\n",
         "Centred|"},
        {"headings made paragraphs",
         "@media (max-width:480px) { p { font-size:17px !important } h1 { font-size:25px !important } }",
         "<h1>Heading</h1><p>Paragraph</p>",
         "@media (max-width:480px) { p:where(:not(.kv-h1)) { font-size:17px !important; } }\n"
         "@media (max-width:480px) { p:where(.kv-h1) { font-size:25px !important; } }\n",
         "Heading|kv-h1"},
        {"a heading's size over the size it carries as a paragraph",
         "@media (max-width:480px) { h1 { font-size:25px } }", "<h1>Heading</h1>",
         "@media (max-width:480px) { p:where(.kv-h1) { font-size:25px !important; } }\n", "Heading|kv-h1"},
        {"paragraphs that carry no size of their own",
         "p { font-size:15px } .kicker { font-size:11px } @media (max-width:480px) { p { font-size:16px } }",
         "<p>Story</p><p class=\"kicker\">Kicker</p>",
         "p { font-size:15px; }\n@media (max-width:480px) { p { font-size:16px; } }\n", "Kicker|kicker"},
        {"a page's own element", "@media (max-width:480px) { x-card { display:block !important } }",
         "<x-card>Card</x-card>", "@media (max-width:480px) { .kv-x-card { display:block !important; } }\n",
         "Card|kv-x-card"},
        {"dark scheme",
         ".card { color:#222222 } @media (prefers-color-scheme: dark) { .card { background:#111111; "
         "color:#eeeeee; border-color:#333333 !important } }",
         "<div class=\"card\">Card</div>",
         "@media (prefers-color-scheme: dark) { .card { background:#111111;color:#eeeeee !important;"
         "border-color:#333333 !important; } }\n",
         "Card|card"},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(
            QStringLiteral("<!DOCTYPE html><html><head><style>%1</style></head><body>%2</body></html>")
                .arg(QLatin1String(c.sheet), QLatin1String(c.body)),
            NoServer, result));
        EXPECT_EQ(result.pageSheet, QLatin1String(c.kept)) << c.name;
        const QStringList tagged = QString::fromLatin1(c.tagged).split(u'|');
        const QString tag = HoldingTag(result.body, tagged[0]);
        if (!tagged[1].isEmpty())
        {
            EXPECT_TRUE(tag.contains("class=\"" + tagged[1] + "\""))
                << c.name << ": " << result.body.toStdString();
        }
        else
        {
            EXPECT_TRUE(result.body.contains("kv-center")) << c.name << ": " << result.body.toStdString();
        }
    }
}

// The direction and the language of a page go with the body's look, from the body or else from the
// page's root; a language that is no language tag names none.
TEST(WebPageImportStyle, ThePagesDirectionAndLanguageGoWithTheBody)
{
    const struct
    {
        const char* html;
        const char* body;
        const char* direction;
        const char* language;
    } cases[] = {
        {"dir=\"rtl\" lang=\"ar\"", "", "margin:8px;direction:rtl;", "ar"},
        {"dir=\"rtl\" lang=\"en\"", "dir=\"ltr\" lang=\"fr-CA\"", "margin:8px;direction:ltr;", "fr-CA"},
        {"lang=\"he\"", "dir=\"RTL\" lang=\"x&quot; onclick=&quot;y\"", "margin:8px;direction:rtl;", "he"},
        {"", "", "margin:8px;", ""}};
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(
            QStringLiteral("<!DOCTYPE html><html %1><head></head><body %2><p>Text</p></body></html>")
                .arg(QLatin1String(c.html), QLatin1String(c.body)),
            NoServer, result));
        EXPECT_EQ(result.bodyLook.css, QLatin1String(c.direction)) << c.html << " " << c.body;
        EXPECT_EQ(result.bodyLook.language, QLatin1String(c.language)) << c.html << " " << c.body;
    }
}

// The body keeps the classes that the kept rules name, read from their selectors: an escaped name
// (".mt-0\\.5" is the class "mt-0.5") and one inside :is() count; a text in a string names none.
TEST(WebPageImportStyle, TheBodyKeepsTheClassesTheKeptRulesName)
{
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral(
            "<!DOCTYPE html><html><head><style>@media (max-width:480px) { .mt-0\\.5 { margin-top:2px } "
            ":is(.hero) p { color:red } p::after { content:\".note\" } }</style></head>"
            "<body class=\"note mt-0.5 hero\"><p>Text</p></body></html>"),
        NoServer, result));
    EXPECT_EQ(result.bodyLook.classes, QStringLiteral("mt-0.5 hero"));
}

// A style element for a media list often wraps its rules in a block of the same list: the head's
// sheet names the list once. A block of another list stays inside the element's.
TEST(WebPageImportStyle, AStyleElementsMediaAndTheSameBlockInsideAreWrittenOnce)
{
    const struct
    {
        const char* media;
        const char* sheet;
        const char* kept;
    } cases[] = {
        {"screen and (max-width:600px)", "@media screen and (max-width: 600px) { .note { color:#654321 } }",
         "@media screen and (max-width: 600px) { .note { color:#654321; } }\n"},
        {"print", "@media PRINT { .note { color:#000000 } }", "@media print { .note { color:#000000; } }\n"},
        {"print", "@media (max-width:600px) { .note { color:#000000 } }",
         "@media print { @media (max-width:600px) { .note { color:#000000; } } }\n"},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(ConvertWebPage(QStringLiteral("<!DOCTYPE html><html><head><style media=\"%1\">%2</style>"
                                                  "</head><body><p class=\"note\">Noted</p></body></html>")
                                       .arg(QLatin1String(c.media), QLatin1String(c.sheet)),
                                   NoServer, result));
        EXPECT_EQ(result.pageSheet, QLatin1String(c.kept)) << c.sheet;
    }
}

// The faces of every sheet of the page, a fonts service's too, go to the head's sheet with the
// addresses of their fonts whole, as each sheet's own address resolves them; a face keeps only
// what describes it, and of its sources the fonts on the web and those of the reader's machine.
// No font is fetched as a picture, and the pages of the newsletter name no sheet of elsewhere:
// there the face's text is cleaned as every style text is.
TEST(WebPageImportStyle, WebFontsOfEverySheetGoToTheHeadWithTheirFontsWhole)
{
    NewsletterSite site;
    site.Write("fontservice/css", FontServiceSheet);
    site.Write("news/quay.css", FontImportingSheet);
    site.Write("news/logo.png", NewsletterSite::Logo());
    site.Write("news/fonts.html", FontsPage);
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(QString::fromUtf8(FontsPage), site.Url("news/fonts.html"), result));

    const QString host = site.Url(QString());
    EXPECT_EQ(result.pageSheet,
              "p:where(:not(.kv-h1)) { font-family:Pier, serif; }\n"
              "@media (max-width: 480px) { p:where(:not(.kv-h1)) { font-size:18px !important; } }\n"
              "@font-face { font-family:'Harbour Sans';font-style:normal;font-weight:400;font-display:swap;"
              "src:url(" +
                  host +
                  "fontservice/files/harbour-sans.woff2) format('woff2');"
                  "unicode-range:U+0000-00FF, U+0131; }\n"
                  "@font-face { font-family:\"Tide\\3c /style><script>alert(1)\\3c /script>\";"
                  "src:url(" +
                  host +
                  "fontservice/files/tide.woff2); }\n"
                  "@font-face { font-family:\"Quay Serif\";src:local(\"Quay Serif\"), url(" +
                  host +
                  "news/fonts/quay%20serif.ttf) format(\"truetype\");font-weight:700; }\n"
                  "@font-face { font-family:Pier;src:url(" +
                  host +
                  "news/fonts/pier.woff) format(\"woff\"), "
                  "url(http://cdn.test/pier,2.woff) format(\"woff\");font-style:italic; }\n");
    EXPECT_FALSE(result.pageSheetCut);
    // The page's families stand in its elements, or in the head's rule for its paragraphs.
    EXPECT_FALSE(HoldingTag(result.body, "Pier text").contains("font-family")) << result.body.toStdString();
    EXPECT_TRUE(HoldingTag(result.body, "Quay text").contains("font-family:'Quay Serif', serif"))
        << result.body.toStdString();
    // The logo is the one picture; no font was asked for.
    ASSERT_EQ(result.resources.size(), 1u);
    EXPECT_TRUE(result.untakenPictures.empty());
    EXPECT_TRUE(site.RequestedPaths().filter(QRegularExpression("\\.(woff2?|ttf|htc)")).isEmpty())
        << site.RequestedPaths().join(' ').toStdString();

    const ImportedNewsletter newsletter(result);
    for (const NewsletterPageKind kind : {Preview, WebView, MailEmbedded, MailLinked})
    {
        SCOPED_TRACE(testing::Message() << "page kind " << int(kind));
        const QString page = newsletter.Page(kind);
        const QString head = page.left(page.indexOf(QLatin1String("</head>")));
        EXPECT_EQ(head.count(QLatin1String("@font-face {")), 4) << head.toStdString();
        for (const QString& source :
             {"src:url(" + host + "fontservice/files/harbour-sans.woff2) format('woff2');",
              "src:url(" + host + "fontservice/files/tide.woff2);",
              "url(" + host + "news/fonts/quay%20serif.ttf) format(\"truetype\")",
              "src:url(" + host + "news/fonts/pier.woff) format(\"woff\"), url(http://cdn.test/pier,2.woff)"})
            EXPECT_TRUE(head.contains(source)) << source.toStdString() << "\n" << head.toStdString();
        for (const char* foreign : {"@import", "<link", "<script", "fonts.test", "data:font", "javascript:"})
            EXPECT_FALSE(page.contains(QLatin1String(foreign), Qt::CaseInsensitive)) << foreign;
    }
}

// What the page's root sets of the text's look reaches the body: its font, size, colour, direction
// and line height, its custom properties by value and its font size as what rem counts in; the
// body's own declarations win, and its margin is a browser's where the page gives none.
TEST(WebPageImportStyle, TheRootsLookReachesTheBody)
{
    const struct
    {
        const char* name;
        const char* sheet;
        const char* body;
        const char* look;
    } cases[] = {
        {"the root's text look", "html { font:15px Georgia; color:#223344; direction:rtl; line-height:1.4 }",
         "", "margin:8px;font:15px Georgia;color:#223344;direction:rtl;line-height:1.4;"},
        {"the body's own win", ":root { color:#223344; font-family:Arial } body { color:#445566; margin:0 }",
         "", "font-family:Arial;color:#445566;margin:0;"},
        {"a size in percent of the root and rem", "html { font-size:62.5% } body { font-size:1.6rem }", "",
         "margin:8px;font-size:16px;"},
        {"the body's relative size against the root's", "html { font-size:62.5% } body { font-size:150% }",
         "", "margin:8px;font-size:15px;"},
        {"the root's size in its font shorthand, which rem counts in",
         "html { font:italic 62.5%/1.4 Georgia, serif } h1 { font-size:3rem } body { font-size:1.6rem }", "",
         "margin:8px;font:italic 10px/1.4 Georgia, serif;font-size:16px;"},
        {"the body's shorthand size against the root's",
         "html { font:62.5% Georgia } body { font:150% Arial }", "", "margin:8px;font:15px Arial;"},
        {"custom properties by value",
         ":root { --ink:#123456; --face:Verdana, sans-serif } body { color:var(--ink); "
         "font-family:var(--face); word-spacing:var(--gap, 2px) }",
         "", "margin:8px;color:#123456;font-family:Verdana, sans-serif;word-spacing:2px;"},
        {"the body's text alignment, case and word spacing",
         "body { text-align:center; text-transform:uppercase; word-spacing:3px }", "",
         "margin:8px;text-align:center;text-transform:uppercase;word-spacing:3px;"},
        {"the old margin attributes, under the style", "", "marginwidth=\"0\" topmargin=\"4\"",
         "margin:8px;margin-left:0px;margin-right:0px;margin-top:4px;margin-bottom:4px;"},
        {"universal rules, in a screen block too", "@media screen { * { font-family:Tahoma } }", "",
         "margin:8px;font-family:Tahoma;"},
    };
    for (const auto& c : cases)
    {
        WebPageImportResult result;
        ASSERT_TRUE(
            ConvertWebPage(QStringLiteral("<!DOCTYPE html><html><head><style>%1</style></head><body %2>"
                                          "<p>Text</p></body></html>")
                               .arg(QLatin1String(c.sheet), QLatin1String(c.body)),
                           NoServer, result));
        EXPECT_EQ(result.bodyLook.css, QLatin1String(c.look)) << c.name;
    }
}

// The page's text keeps what rem, var() and @supports give it: rem counts in the root's size,
// a custom property an element inherits stands by its value, a supports block the engine meets
// holds and one it does not is left out; universal and attribute selectors select.
TEST(WebPageImportStyle, RootUnitsVariablesSupportsAndEverySelectorReachTheText)
{
    const QString body = Converted(QStringLiteral(
        "<!DOCTYPE html><html><head><style>"
        "html { font-size:62.5% } :root { --brand:#c00000 } .card { --brand:#0000c0 }"
        "* { font-family:Tahoma } p { font-size:1.8rem; color:var(--brand) }"
        "@supports (display:grid) { h2 { letter-spacing:1px } }"
        "@supports (-ms-grid-row:1) { h2 { color:#00ff00 } }"
        "@supports not (display:grid) { h2 { color:#00ff00 } }"
        "[data-ko-block=footer] a { color:#777777 }"
        "</style></head><body>"
        "<p>Outside</p><div class=\"card\"><p>Inside</p></div><h2>Heading</h2>"
        "<section><div><span>Deep</span></div></section>"
        "<table><tr><td data-ko-block=\"footer\"><a href=\"https://x.test/\">Link</a></td></tr></table>"
        "</body></html>"));
    EXPECT_EQ(HoldingTag(body, QStringLiteral("Outside")),
              QStringLiteral("<p style=\"font-family:Tahoma;font-size:18px;color:#c00000;\">"));
    // The rule for every element reaches the paragraph in the card through the card, as it
    // inherits it.
    EXPECT_EQ(HoldingTag(body, QStringLiteral("Inside")),
              QStringLiteral("<p style=\"font-size:18px;color:#0000c0;\">"));
    EXPECT_TRUE(HoldingTag(body, QStringLiteral("<p style=\"font-size:18px;color:#0000c0;\">"))
                    .contains(QLatin1String("font-family:Tahoma")));
    EXPECT_EQ(body.count(QLatin1String("Tahoma")), 5) << "the body's children alone: " << body.toStdString();
    EXPECT_TRUE(HoldingTag(body, QStringLiteral("Heading")).contains(QLatin1String("letter-spacing:1px")));
    EXPECT_FALSE(HoldingTag(body, QStringLiteral("Heading")).contains(QLatin1String("#00ff00")));
    EXPECT_TRUE(HoldingTag(body, QStringLiteral("Link")).contains(QLatin1String("color:#777777")));
    EXPECT_FALSE(body.contains(QLatin1String("--brand"))) << body.toStdString();
}

// A page without a document type shows its tables in the browser's size, not in the body's, and
// the text of its tables keeps it in the newsletter; a page of standards mode gives none of that.
TEST(WebPageImportStyle, AQuirksPagesTablesKeepTheBrowsersSize)
{
    const QString page = QStringLiteral("<html><head><style>body { font-size:20px }</style></head><body>"
                                        "<table><tr><td>Cell</td></tr></table></body></html>");
    EXPECT_TRUE(
        HoldingTag(Converted(page), QStringLiteral("<tr>")).contains(QLatin1String("font-size:medium")));
    EXPECT_FALSE(
        Converted(QLatin1String("<!DOCTYPE html>") + page).contains(QLatin1String("font-size:medium")));
}

// The body's old link colours come as the newsletter's, its colour scheme goes to the head, and
// of its classes those the kept rules name; a dark rule marked to win over the page's sheets
// still loses to an element's own colour, marked in turn.
TEST(WebPageImportStyle, TheBodysLinksSchemeAndClassesComeWithItsLook)
{
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta name=\"color-scheme\" content=\"light dark\">"
            "<style>.note { color:#555555 } @media (prefers-color-scheme: dark) { .dark-body .note { "
            "color:#eeeeee } }"
            "</style></head><body class=\"dark-body plain\" link=\"#112233\" vlink=\"red\" "
            "alink=\"#00ff00\"><p class=\"note\">Note</p><p class=\"note\" style=\"color:#333333\">"
            "Own</p></body></html>"),
        NoServer, result));
    EXPECT_EQ(result.bodyLook.linkColor, QLatin1String("#112233"));
    EXPECT_EQ(result.bodyLook.visitedLinkColor, QLatin1String("red"));
    EXPECT_TRUE(result.pageSheet.contains(QLatin1String("a:active { color:#00ff00; }")));
    EXPECT_EQ(result.bodyLook.colorScheme, QLatin1String("light dark"));
    EXPECT_EQ(result.bodyLook.classes, QLatin1String("dark-body"));
    EXPECT_EQ(HoldingTag(result.body, QStringLiteral("Own")),
              QStringLiteral("<p class=\"note\" style=\"color:#333333 !important;\">"));
    EXPECT_EQ(HoldingTag(result.body, QStringLiteral("Note")),
              QStringLiteral("<p class=\"note\" style=\"color:#555555;\">"));
    EXPECT_TRUE(result.pageSheet.contains(QLatin1String(".dark-body .note { color:#eeeeee !important; }")))
        << result.pageSheet.toStdString();
}

// Custom properties that the root takes in a dark scheme's block reach, in that block, what the
// page colours by them: each group of elements that agree gets a class and a rule of the block, the
// body a rule of its own, and the block's own rules take the block's values, also through a custom
// property that names another. The light values stay in the elements; the root's custom
// properties go.
TEST(WebPageImportStyle, CustomPropertiesOfADarkBlockReachWhatUsesThem)
{
    WebPageImportResult result;
    ASSERT_TRUE(ConvertWebPage(
        QStringLiteral("<!DOCTYPE html><html><head><style>"
                       ":root { --fg:#222222; --bg:#ffffff; --line:1px; --text:var(--fg) }"
                       "@media (prefers-color-scheme: dark) { :root { --fg:#eeeeee; --bg:#111111 }"
                       " .card { border-color:var(--fg); color:var(--text) } }"
                       "body { color:var(--fg); background:var(--bg) } .tag { color:var(--fg) }"
                       ".rule { border-top:var(--line) solid var(--fg) } .fixed { color:#555555 }"
                       ".chain { color:var(--text) }"
                       "</style></head><body><p class=\"tag\">One</p><p class=\"tag\">Two</p>"
                       "<p class=\"chain\">Six</p>"
                       "<p class=\"rule\">Three</p><p class=\"fixed\">Four</p><div class=\"card\">Five</div>"
                       "</body></html>"),
        NoServer, result));
    const QString dark = QStringLiteral("@media (prefers-color-scheme: dark) { ");
    for (const QString& rule : {dark + "body { color:#eeeeee !important;background:#111111 !important; } }",
                                dark + ".kv-scheme-1 { color:#eeeeee !important; } }",
                                dark + ".kv-scheme-2 { border-top:1px solid #eeeeee !important; } }",
                                dark + ".card { border-color:#eeeeee;color:#eeeeee; } }"})
        EXPECT_TRUE(result.pageSheet.contains(rule)) << rule.toStdString() << "\n"
                                                     << result.pageSheet.toStdString();
    EXPECT_FALSE(result.pageSheet.contains(QLatin1String("--"))) << result.pageSheet.toStdString();
    EXPECT_EQ(HoldingTag(result.body, QStringLiteral("One")),
              QStringLiteral("<p class=\"tag kv-scheme-1\" style=\"color:#222222;\">"));
    EXPECT_EQ(HoldingTag(result.body, QStringLiteral("Two")), HoldingTag(result.body, QStringLiteral("One")));
    // A custom property that names another takes the dark block's value of it.
    EXPECT_EQ(HoldingTag(result.body, QStringLiteral("Six")),
              QStringLiteral("<p class=\"chain kv-scheme-1\" style=\"color:#222222;\">"));
    EXPECT_EQ(HoldingTag(result.body, QStringLiteral("Three")),
              QStringLiteral("<p class=\"rule kv-scheme-2\" style=\"border-top:1px solid #222222;\">"));
    EXPECT_EQ(HoldingTag(result.body, QStringLiteral("Four")),
              QStringLiteral("<p class=\"fixed\" style=\"color:#555555;\">"));
}

// A rem counts in the root's size wherever a value gives one, in any letter case and with a sign;
// a "rem" that is no unit of a number of its own stays, and a var() gives its property or its
// fallback; one that names nothing and has none drops the declaration.
TEST(WebPageImportStyle, RootRelativeValuesResolveAsABrowserReadsThem)
{
    const QHash<QString, QString> variables{{QStringLiteral("--gap"), QStringLiteral("1.5rem")},
                                            {QStringLiteral("--ink"), QStringLiteral("#123456")}};
    const struct
    {
        const char* value;
        const char* resolved; // nullptr: the declaration is dropped
    } cases[] = {
        {"1.6rem", "16px"},
        {"0 -.5rem 2REM", "0 -5px 20px"},
        {"calc(100% - 1rem)", "calc(100% - 10px)"},
        {"x1rem 1remx 1.2.3rem a-1rem", "x1rem 1remx 1.2.3rem a-1rem"},
        {"url(a1rem.png) 1rem", "url(a1rem.png) 10px"},
        {"var(--gap) solid VAR(--ink)", "15px solid #123456"},
        {"var(--none, 2rem)", "20px"},
        {"var(--none)", nullptr},
    };
    for (const auto& c : cases)
    {
        QString value = QLatin1String(c.value);
        EXPECT_EQ(ResolveRootRelativeValue(value, variables, 10), c.resolved != nullptr) << c.value;
        if (c.resolved)
            EXPECT_EQ(value, QLatin1String(c.resolved)) << c.value;
    }
}
