// Real-shaped e-mails imported and then shown as the program's view and as the mail body: the
// browser engine gives every paragraph, heading and the body the font, size, colour and margins
// it gives them in the original, and at a phone's width the mail stacks as the original does.
#include "gre/FolderHttpServer.h"
#include "support/Html5Text.h"
#include "support/ImportedNewsletter.h"
#include "support/NewsletterSite.h"
#include "support/PeerGroups.h"
#include "support/PngPicture.h"
#include "support/ProcessWait.h"
#include "support/RenderedPictures.h"
#include "support/SystemProgram.h"
#include "support/XmlWellFormedness.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEngineSettings>

#include <gtest/gtest.h>

#include <iostream>

#include <unistd.h>

namespace
{
constexpr int DesktopWidth = 800;
constexpr int PhoneWidth = 375;
// A picture stands in place when each edge of its box is off by this many pixels at the most.
constexpr double Tolerance = 3;

// A dark e-mail of a hybrid template's shape: the body gives the colours, the font and a
// background picture, cells give their paragraphs a font of their own, and a phone rule stacks
// the two columns.
const char* const NightMarket = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Night market</title>
<style>
body { margin:0; background:#1d2b3a url(img/stars.png) repeat; font-family:Georgia, serif; font-size:15px; color:#e8e8e8; }
h1 { font:bold 28px Arial, sans-serif; color:#ffcc00; margin:0 0 12px; }
.lead { font-size:17px; }
@media only screen and (max-width:480px) { .col { display:block !important; width:100% !important; } }
</style></head>
<body>
<table width="600" align="center" cellpadding="0" cellspacing="0"><tr><td style="padding:20px">
<h1>Night market</h1>
<p class="lead">Lanterns from seven.</p>
<h2>Stalls</h2>
<table width="100%" cellpadding="0" cellspacing="0"><tr>
<td class="col" width="50%" valign="top" style="font:18px Georgia, serif; color:#ffffff"><p>Hot chestnuts and cider.</p><img src="img/left.png" width="260" height="120"></td>
<td class="col" width="50%" valign="top" style="font-family:Verdana, sans-serif; font-size:13px"><p>Paper lanterns to take home.</p><img src="img/right.png" width="260" height="120"></td>
</tr></table>
<h5>Small print</h5>
<p style="margin:4px 0; font-size:11px">You get this because you asked for it.</p>
</td></tr></table>
</body></html>
)html";

struct Letter
{
    const char* name;
    QByteArray page;
    std::vector<std::pair<QString, QSize>> pictures;     // path on the site, size
    std::vector<std::pair<QString, QByteArray>> files{}; // path on the site, content
};

QByteArray SourceFile(const char* path)
{
    QFile file(QStringLiteral(KV_SOURCE_DIR "/") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

// A font file of the machine's.
QByteArray MachineFont(const char* path)
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

const Letter& NightMarketLetter()
{
    static const Letter letter{"Night market",
                               NightMarket,
                               {{QStringLiteral("img/stars.png"), QSize(8, 8)},
                                {QStringLiteral("img/left.png"), QSize(260, 120)},
                                {QStringLiteral("img/right.png"), QSize(260, 120)}}};
    return letter;
}

// A hybrid template's body, in a page of its own as its sender's site would serve it.
Letter HybridLetter(const char* name, const char* file)
{
    return {name,
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + QByteArray(name) +
                "</title></head><body style=\"margin:0; padding:0;\">\n" +
                SourceFile((QByteArrayLiteral("tests/app/data/hybrid/") + file).constData()) +
                "</body></html>\n",
            {{QStringLiteral("img/logo.png"), QSize(200, 50)},
             {QStringLiteral("img/hero.png"), QSize(600, 300)},
             {QStringLiteral("img/photo.png"), QSize(280, 180)}}};
}

const std::vector<Letter>& HybridLetters()
{
    static const std::vector<Letter> letters{
        HybridLetter("Bakery (hybrid)", "bakery.html"),   HybridLetter("Concert (hybrid)", "concert.html"),
        HybridLetter("Cycling (hybrid)", "cycling.html"), HybridLetter("Garden (hybrid)", "garden.html"),
        HybridLetter("Library (hybrid)", "library.html"),
    };
    return letters;
}

// The two-column e-mail as MJML writes it: its desktop widths only in a min-width media block.
const Letter& MarketLetter()
{
    static const Letter letter{"Market (MJML)",
                               SourceFile("tests/app/data/mjml/market.html"),
                               {{QStringLiteral("img/logo.png"), QSize(160, 40)},
                                {QStringLiteral("img/summer hero.png"), QSize(600, 240)},
                                {QStringLiteral("img/crème fraîche.jpg"), QSize(250, 170)},
                                {QStringLiteral("img/apple crates.png"), QSize(250, 180)}}};
    return letter;
}

// The second MJML e-mail: a full-width picture, a third-and-two-thirds row and a row of halves.
const Letter& TrailLetter()
{
    static const Letter letter{"Trail (MJML)",
                               SourceFile("tests/app/data/mjml/trail.html"),
                               {{QStringLiteral("img/Gipfelblick über Tal.jpg"), QSize(600, 260)},
                                {QStringLiteral("img/trail map.png"), QSize(150, 150)},
                                {QStringLiteral("img/boots.png"), QSize(250, 160)},
                                {QStringLiteral("img/tent.jpg"), QSize(250, 170)}}};
    return letter;
}

// A "view in browser" page of a mailer: its pictures, its style sheet and its links lie where its
// <base> leads, a folder below the page.
const Letter& BaseLetter()
{
    static const Letter letter{
        "Harbour (base)",
        SourceFile("tests/webimport/data/base.html"),
        {{QStringLiteral("files/img/logo.png"), QSize(200, 50)},
         {QStringLiteral("files/img/quay.png"), QSize(560, 200)},
         {QStringLiteral("files/img/waves.png"), QSize(8, 8)}},
        {{QStringLiteral("files/sheet.css"), SourceFile("tests/webimport/data/base-sheet.css")}}};
    return letter;
}

// An MJML e-mail with a group of columns, which stays side by side on a phone, under a section of
// two columns, which stacks: one desktop rule gives both kinds their width.
const Letter& GroupLetter()
{
    static const Letter letter{"Worldly (MJML group)",
                               SourceFile("tests/webimport/data/group.html"),
                               {{QStringLiteral("img/header.png"), QSize(600, 200)},
                                {QStringLiteral("img/city.png"), QSize(250, 160)},
                                {QStringLiteral("img/coast.png"), QSize(250, 160)},
                                {QStringLiteral("img/app store.png"), QSize(250, 80)},
                                {QStringLiteral("img/play store.png"), QSize(250, 80)}}};
    return letter;
}

// A Foundation 1 e-mail: its frame is a "center" 580 px wide, which its phone rule names.
const Letter& CenterLetter()
{
    static const Letter letter{"Meow (Foundation 1)",
                               SourceFile("tests/webimport/data/center.html"),
                               {{QStringLiteral("img/meow.png"), QSize(200, 60)},
                                {QStringLiteral("img/collar red.png"), QSize(280, 160)},
                                {QStringLiteral("img/collar blue.png"), QSize(280, 160)}}};
    return letter;
}

// A template with a dark scheme of its own, and a logo for each scheme.
const Letter& DarkLetter()
{
    static const Letter letter{"Night owls (dark)",
                               SourceFile("tests/webimport/data/dark.html"),
                               {{QStringLiteral("img/owl light.png"), QSize(180, 60)},
                                {QStringLiteral("img/owl dark.png"), QSize(180, 60)}}};
    return letter;
}

// A page written right to left, with paragraphs directly in its body.
const Letter& RightToLeftLetter()
{
    static const Letter letter{"Book week (right to left)",
                               SourceFile("tests/webimport/data/rtl.html"),
                               {{QStringLiteral("img/books.png"), QSize(280, 150)}}};
    return letter;
}

// A letter in two web fonts: one from a fonts service's sheet it links, one from a sheet its style
// imports, the fonts real ones of the machine's under families of their own.
const Letter& FontsLetter()
{
    static const Letter letter{
        "Harbour festival (web fonts)",
        SourceFile("tests/webimport/data/fonts.html"),
        {{QStringLiteral("img/festival.png"), QSize(552, 200)}},
        {{QStringLiteral("fonts/harbour.css"), SourceFile("tests/webimport/data/fonts-harbour.css")},
         {QStringLiteral("fonts/quay.css"), SourceFile("tests/webimport/data/fonts-quay.css")},
         {QStringLiteral("fonts/files/harbour-serif.ttf"), MachineFont("dejavu/DejaVuSerif.ttf")},
         {QStringLiteral("fonts/files/quay-mono.ttf"), MachineFont("dejavu/DejaVuSansMono.ttf")}}};
    return letter;
}

// An MJML sign-in mail with dark rules of its own, all important over the colours its elements
// carry inline, and a logo for each scheme: the dark one hidden by its own style.
const Letter& LoginLetter()
{
    static const Letter letter{"Sign in (MJML)",
                               SourceFile("tests/webimport/data/login.html"),
                               {{QStringLiteral("img/logo.png"), QSize(160, 40)},
                                {QStringLiteral("img/logo-dark.png"), QSize(160, 40)}}};
    return letter;
}

// A mail of the Cerberus template's shape: white cards by their cells' own style, dark cards and
// text by important dark rules, a rule for every element, and important desktop rules on tables.
const Letter& FieldNotesLetter()
{
    static const Letter letter{"Field notes (Cerberus)",
                               SourceFile("tests/webimport/data/fieldnotes.html"),
                               {{QStringLiteral("img/logo.png"), QSize(200, 50)},
                                {QStringLiteral("img/hero.png"), QSize(600, 300)}}};
    return letter;
}

// A page whose dark rules win over inline colours where they are important and lose where they
// are not, and whose phone rule is important over a desktop width.
const Letter& InkwellLetter()
{
    static const Letter letter{
        "Inkwell (dark over inline)", SourceFile("tests/webimport/data/inkwell.html"), {}};
    return letter;
}

// A page-builder's export: a rule for every element and rows of nested tables, each element with
// its own style, as long as such exports run.
const Letter& BuilderLetter()
{
    static const Letter letter = []
    {
        const QByteArray row = SourceFile("tests/webimport/data/builder-row.html");
        QByteArray rows;
        for (int i = 1; i <= 25; ++i)
            rows += QByteArray(row).replace("%1", QByteArray::number(i));
        return Letter{"Workshop (builder export)",
                      SourceFile("tests/webimport/data/builder.html").replace("<!-- rows -->", rows),
                      {{QStringLiteral("img/item.png"), QSize(300, 200)}}};
    }();
    return letter;
}

// A page whose rules select by :is(), :where(), :not() and ids with classes, with media blocks
// inside a supports block, supports blocks of what the engine does not know, and a picture whose
// source for a desktop comes before its own for a phone.
const Letter& SelectorsLetter()
{
    static const Letter letter{"Lantern (selectors)",
                               SourceFile("tests/webimport/data/selectors.html"),
                               {{QStringLiteral("img/lanterns wide.png"), QSize(560, 140)},
                                {QStringLiteral("img/lanterns.png"), QSize(300, 150)}}};
    return letter;
}

// A weekly newsletter of some 76 KB styled in its head: rules for its elements (tables, cells,
// paragraphs, links), classes for its stories and a phone block.
Letter WeeklyLetter()
{
    const QByteArray story = SourceFile("tests/webimport/data/weekly-story.html");
    QByteArray stories;
    for (int i = 1; i <= 54; ++i)
        stories += QByteArray(story).replace("%1", QByteArray::number(i));
    return {"Ledger (weekly)",
            SourceFile("tests/webimport/data/weekly.html").replace("<!-- stories -->", stories),
            {{QStringLiteral("img/thumb.png"), QSize(120, 90)}}};
}

// The letters of the CSS pages are written in today; the one of nested rules is the second, the one
// of cascade layers the third.
const std::vector<Letter>& ModernLetters()
{
    static const std::vector<Letter> letters{
        // A shell 600 px wide by its class, which a phone rule makes 100% without "!important": the
        // phone rule also swaps a picture for another, sizes the text and stacks the columns, loses
        // to a more specific desktop rule and to an element's own colour, and wins over its rule's
        // desktop colour.
        {"Allotment (phone rules)",
         SourceFile("tests/webimport/data/shell.html"),
         {{QStringLiteral("img/wide.png"), QSize(560, 180)},
          {QStringLiteral("img/tall.png"), QSize(335, 220)},
          {QStringLiteral("img/seeds.png"), QSize(260, 120)},
          {QStringLiteral("img/tools.png"), QSize(260, 120)}}},
        // Nested rules: "&" before and after the parent, a declaration after a nested rule, a nested
        // media block and a child combinator.
        {"Repair cafe (nesting)",
         SourceFile("tests/webimport/data/nesting.html"),
         {{QStringLiteral("img/tools.png"), QSize(300, 140)}}},
        // Tailwind 4's shape: cascade layers in their order, custom properties of the theme's layer,
        // escaped class names and a range media query for a phone.
        {"Launch (layers)",
         SourceFile("tests/webimport/data/layers.html"),
         {{QStringLiteral("img/launch.png"), QSize(552, 200)}}},
        // A container query that sizes the text and shows a picture where the box is wide, and an
        // animation by its key frames.
        {"Choir (container)",
         SourceFile("tests/webimport/data/container.html"),
         {{QStringLiteral("img/choir.png"), QSize(560, 160)},
          {QStringLiteral("img/notes.png"), QSize(200, 80)}}},
        // Pictures offered as WebP over their own PNG, one with a phone's source as well, and colours
        // by light-dark() under an empty colour-scheme meta element.
        {"Bakery (webp)",
         SourceFile("tests/webimport/data/webp.html"),
         {{QStringLiteral("img/bread.png"), QSize(600, 240)},
          {QStringLiteral("img/bread.webp"), QSize(600, 240)},
          {QStringLiteral("img/cake.png"), QSize(300, 150)},
          {QStringLiteral("img/cake.webp"), QSize(300, 150)},
          {QStringLiteral("img/cake-phone.png"), QSize(335, 200)}}},
        // Rules of element names that stay in the head, where what the mail and the view write into
        // the elements must not beat them unless it beats them in the page: a weaker value of a
        // shorthand's part, a phone rule before the paragraphs' own, a classed paragraph whose named
        // style writes a font shorthand, the newsletter's own Normal style of a paragraph's class,
        // the body's link colour under a rule for links, and a picture's border.
        {"Reading room (head rules)",
         SourceFile("tests/webimport/data/headrules.html"),
         {{QStringLiteral("img/short.png"), QSize(100, 40)},
          {QStringLiteral("img/tall.png"), QSize(200, 160)},
          {QStringLiteral("img/first.png"), QSize(120, 60)},
          {QStringLiteral("img/second.png"), QSize(120, 60)},
          {QStringLiteral("img/third.png"), QSize(120, 60)}}},
        WeeklyLetter(),
    };
    return letters;
}

const Letter& NestingLetter()
{
    return ModernLetters()[1];
}

const Letter& LayersLetter()
{
    return ModernLetters()[2];
}

const std::vector<const Letter*>& ModernCssLetters()
{
    static const std::vector<const Letter*> letters = []
    {
        // The program's engine reads no nested rules: a page of them it draws as no browser of today.
        std::vector<const Letter*> all;
        for (const Letter& letter : ModernLetters())
        {
            if (&letter != &NestingLetter())
                all.push_back(&letter);
        }
        return all;
    }();
    return letters;
}

// A template that sets its look on the root: a font size of 62.5% that its rem sizes count in,
// custom properties for its colours, a family for every element, rules inside @supports and a
// footer whose links an attribute selector colours.
const char* const RootVariables = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Root variables</title>
<style>
:root { --brand:#8a1c1c; --ink:#2b2b2b; --gap:2.4rem; }
html { font-size:62.5%; color:var(--ink); }
* { font-family:Verdana, sans-serif; }
body { font-size:1.6rem; text-align:left; }
h1 { font-size:2.4rem; color:var(--brand); margin:0 0 var(--gap); }
p { margin:0 0 1.2rem; }
@supports (display:flex) { .lead { font-size:2rem; color:var(--brand, #000000); } }
@supports (-ms-grid-row:1) { .lead { color:#00aa00; } }
[data-ko-block="footer"] a { color:#777777; }
[data-ko-block="footer"] p { font-size:1.1rem; text-transform:uppercase; word-spacing:0.3rem; }
</style></head>
<body>
<table width="600" align="center" cellpadding="0" cellspacing="0"><tr><td style="padding:2rem">
<h1>Spring catalogue</h1>
<p class="lead">Forty new seeds this year.</p>
<p>Order before the end of March and we send them with the first parcels.</p>
<img src="img/seeds.png" width="560" height="180">
</td></tr>
<tr><td data-ko-block="footer"><p>Seed house, <a href="https://seeds.test/">seeds.test</a></p></td></tr></table>
</body></html>
)html";

// A page written right to left by its root's style alone, whose font and colour the root gives.
const char* const RootRightToLeft = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Root right to left</title>
<style>
html { direction:rtl; font:15px Georgia, serif; color:#1d3557; line-height:1.5; }
h2 { font-size:22px; }
</style></head>
<body>
<h2>Garden evening</h2>
<p>Music and lanterns from six.</p>
<img src="img/garden.png" width="300" height="120">
</body></html>
)html";

// A letter made for both schemes: its colour scheme given by a meta element and its root, a dark
// rule under the body's class, and a paragraph whose own colour the dark rule does not touch.
const char* const BothSchemes = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="color-scheme" content="light dark"><title>Both schemes</title>
<style>
:root { color-scheme:light dark; }
body { font-family:Arial, sans-serif; font-size:15px; }
.card { background:#ffffff; color:#202020; padding:16px; }
@media (prefers-color-scheme: dark) {
  .theme .card { background:#15202b; color:#e8e8e8; }
  .card p { color:#c8d0d8; }
}
</style></head>
<body class="theme">
<div class="card">
<h3>Evening classes</h3>
<p>Pottery on Tuesdays.</p>
<p style="color:#b00000">Places are few: book now.</p>
<img src="img/pots.png" width="240" height="100">
</div>
</body></html>
)html";

// A page without a document type, read in quirks mode: its tables show the browser's size, not
// the body's; the body keeps a browser's margin and gives its links their colour.
const char* const QuirksPage = R"html(<html><head><title>Quirks</title>
<style>body { font-size:20px; font-family:Georgia, serif; }</style></head>
<body link="#007755">
<p>Welcome to the club.</p>
<table><tr><td>Meeting on Friday at eight.</td></tr>
<tr><td><a href="https://club.test/">Our site</a></td></tr></table>
<img src="img/club.png" width="200" height="80">
</body></html>
)html";

// A template that gives its root's size in the font shorthand, its colours by custom properties
// that its dark block changes on the root, and its logo as a <picture> with a source for a dark
// scheme and one for a phone.
const char* const SchemeVariables = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="color-scheme" content="light dark"><title>Scheme variables</title>
<style>
:root { --fg:#2b2b2b; --bg:#f4f1ea; --accent:#8a1c1c; --muted:#6b6b6b; }
@media (prefers-color-scheme: dark) { :root { --fg:#ececec; --bg:#151515; --accent:#ffb4a8; } }
html { font:62.5%/1.4 Georgia, serif; }
body { margin:0; font-size:1.6rem; color:var(--fg); background:var(--bg); }
h1 { font-size:2.8rem; color:var(--accent); margin:0 0 1.2rem; }
.note { font-size:1.3rem; color:var(--muted); }
.tag { color:var(--accent); border-bottom:0.2rem solid var(--accent); }
.logo { display:block; margin:0 auto 1.6rem; }
</style></head>
<body>
<table width="600" align="center" cellpadding="0" cellspacing="0"><tr><td style="padding:2rem">
<picture>
<source media="(prefers-color-scheme: dark)" srcset="img/logo-dark.png">
<source media="(max-width: 480px)" srcset="img/logo-phone.png" width="150" height="45">
<img class="logo" src="img/logo.png" width="200" height="60" alt="Ferry times">
</picture>
<h1>Winter timetable</h1>
<p>The first ferry leaves at <span class="tag">6:40</span> from December on.</p>
<p class="note">Times may change in storms.</p>
</td></tr></table>
</body></html>
)html";

const Letter& SchemeVariablesLetter()
{
    static const Letter letter{"Ferry (scheme variables)",
                               SchemeVariables,
                               {{QStringLiteral("img/logo.png"), QSize(200, 60)},
                                {QStringLiteral("img/logo-dark.png"), QSize(400, 120)},
                                {QStringLiteral("img/logo-phone.png"), QSize(300, 90)}}};
    return letter;
}

const Letter& RootVariablesLetter()
{
    static const Letter letter{
        "Seeds (root variables)", RootVariables, {{QStringLiteral("img/seeds.png"), QSize(560, 180)}}};
    return letter;
}

const Letter& RootRightToLeftLetter()
{
    static const Letter letter{"Garden (root right to left)",
                               RootRightToLeft,
                               {{QStringLiteral("img/garden.png"), QSize(300, 120)}}};
    return letter;
}

const Letter& BothSchemesLetter()
{
    static const Letter letter{
        "Classes (both schemes)", BothSchemes, {{QStringLiteral("img/pots.png"), QSize(240, 100)}}};
    return letter;
}

const Letter& QuirksLetter()
{
    static const Letter letter{
        "Club (quirks)", QuirksPage, {{QStringLiteral("img/club.png"), QSize(200, 80)}}};
    return letter;
}

// The mail's page as the send writes it in its Latin-1 body: each character beyond Latin-1 as a
// character reference.
QByteArray AsSent(const QString& html)
{
    QByteArray bytes;
    for (const char32_t c : html.toUcs4())
        bytes += c < 256 ? QByteArray(1, char(c)) : "&#" + QByteArray::number(quint32(c)) + ';';
    return bytes;
}

// The letter imported from its site into a newsletter of its own, as File > Create Newsletter
// keeps it. The letters of a case share one site, each in a folder of its name.
class ImportedLetter
{
public:
    ImportedLetter(const Letter& letter, NewsletterSite& site)
        : m_letter(letter), m_site(site), m_folder(QLatin1String(letter.name))
    {
        WriteLetter(m_site.Folder() + u'/' + m_folder);
        // Through the whole import, the hidden browser's load of the page included.
        WebPageImportResult result;
        EXPECT_EQ(ImportWebPage(nullptr, OriginalAddress(), result), WebPageImportOutcome::Imported);
        EXPECT_TRUE(result.untakenPictures.empty()) << letter.name;
        m_newsletter = std::make_unique<ImportedNewsletter>(result);
        // The pictures beside the pages, where the pages name them.
        for (const auto& resource : m_newsletter->Newsletter().Layout().Resources())
        {
            const QString file = m_pages.filePath(resource->GetString(ndb::ResourcePath));
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(resource->GetPayload()) > 0);
        }
    }

    QString OriginalAddress() const { return m_site.Url(m_folder + QStringLiteral("/letter.html")); }
    // The original with its pictures and files once more, in a folder beside the pages: a page
    // that shows them side by side reads into both. Its path there.
    QString OriginalBesidePages() const
    {
        WriteLetter(m_pages.filePath(QStringLiteral("original")));
        return QStringLiteral("original/letter.html");
    }
    // Where the view and the mail are written, beside their pictures.
    QString PagesFolder() const { return m_pages.path(); }

    // The program's view, and the mail body with its pictures inside, written beside the pictures.
    QUrl View() { return Page(Preview); }
    QUrl Mail() { return Page(MailEmbedded); }
    // The mail body's bytes as they are sent.
    QByteArray MailBytes() const { return AsSent(m_newsletter->Page(MailEmbedded)); }

private:
    // The letter's page as "letter.html", its pictures and its files, in the folder as on its site.
    void WriteLetter(const QString& folder) const
    {
        const auto write = [&](const QString& path, const QByteArray& bytes)
        {
            const QString file = folder + u'/' + path;
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
                << path.toStdString();
        };
        for (std::size_t i = 0; i < m_letter.pictures.size(); ++i)
        {
            const auto& [path, size] = m_letter.pictures[i];
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(int(i * 97 % 360), 160, 120));
            QDir().mkpath(QFileInfo(folder + u'/' + path).path());
            EXPECT_TRUE(picture.save(folder + u'/' + path)) << path.toStdString();
        }
        for (const auto& [path, content] : m_letter.files)
            write(path, content);
        write(QStringLiteral("letter.html"), m_letter.page);
    }

    QUrl Page(NewsletterPageKind kind)
    {
        QString html = m_newsletter->Page(kind);
        // The view names its pictures on the local server; here they lie beside the page.
        html.remove(ImportedNewsletter::ServerBaseUrl());
        const QString path =
            m_pages.filePath(kind == Preview ? QStringLiteral("view.html") : QStringLiteral("mail.html"));
        QFile file(path);
        const QByteArray bytes = kind == Preview ? html.toUtf8() : AsSent(html);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return QUrl::fromLocalFile(path);
    }

    const Letter& m_letter;
    NewsletterSite& m_site;
    const QString m_folder;
    QTemporaryDir m_pages;
    std::unique_ptr<ImportedNewsletter> m_newsletter;
};

// The computed look of the body and of each paragraph, heading and other element of text alone
// (the MJML e-mail writes its text into divs), by its text, with the colour it stands on.
const QString MeasureText = QStringLiteral(R"js(JSON.stringify((() => {
  const language = (e) => { const given = e.closest('[lang]'); return given ? given.lang : ''; };
  const behind = (e) => { for (let n = e; n; n = n.parentElement) { const s = getComputedStyle(n);
      if (s.backgroundImage !== 'none') return 'a picture';
      if (s.backgroundColor !== 'rgba(0, 0, 0, 0)') return s.backgroundColor; }
    return 'none'; };
  // A browser's own "-webkit-center" of a center element aligns text as "center" does.
  const look = (e) => { const s = getComputedStyle(e);
    return [s.fontFamily, s.fontSize, s.color, [s.marginTop, s.marginRight, s.marginBottom, s.marginLeft].join(' '),
      s.direction, language(e), s.textAlign.replace('-webkit-center', 'center'), s.textTransform, s.wordSpacing,
      behind(e)]; };
  const texts = {};
  const holdsText = (e) => e.matches('p, h1, h2, h3, h4, h5, h6') ||
    (e.childElementCount === 0 && !e.matches('style, script, title'));
  for (const e of Array.from(document.querySelectorAll('body *')).filter(holdsText)) {
    const text = e.textContent.trim();
    if (text && !(text in texts)) texts[text] = look(e);
  }
  const b = getComputedStyle(document.body);
  texts['(body)'] = look(document.body).concat([b.backgroundColor, b.backgroundImage === 'none' ? 'none' : 'a picture']);
  return texts; })()))js");

// Whether the page's face of the family has loaded once the page's fonts are done: "loaded",
// "failed", or "none" for a family the page has no face of.
const QString FaceOfFamily = QStringLiteral(R"js((() => {
  const faces = Array.from(document.fonts).filter((f) => f.family.replace(/["']/g, '') === '%1');
  if (document.fonts.status !== 'loaded') return 'waiting';
  if (faces.length === 0) return 'none';
  return faces.some((f) => f.status === 'loaded') && document.fonts.check('16px "%1"') ? 'loaded' : 'failed';
})())js");

QString FaceState(RenderedPage& page, const QString& family)
{
    QString state;
    WaitInEventLoop(
        [&]
        {
            state = page.Answer(FaceOfFamily.arg(family)).toString();
            return state != QLatin1String("waiting");
        });
    return state;
}

QJsonObject Looks(RenderedPage& page)
{
    return QJsonDocument::fromJson(page.Answer(MeasureText).toString().toUtf8()).object();
}

QString LookText(const QJsonValue& look)
{
    QStringList parts;
    for (const QJsonValue& part : look.toArray())
        parts << part.toString();
    return parts.join(QStringLiteral(" | "));
}

// One window of the width given for all the pages of a case: each page is loaded into it in turn.
std::unique_ptr<RenderedPage> Window(int width)
{
    auto page = std::make_unique<RenderedPage>(width);
    page->View().settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    return page;
}

RenderedPage& Loaded(RenderedPage& page, const QUrl& address)
{
    EXPECT_TRUE(page.Load(address)) << address.toString().toStdString();
    return page;
}
QString Box(const DrawnPicture& picture)
{
    const QRectF& r = picture.box;
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The pictures the page shows: one hidden takes no room.
std::vector<DrawnPicture> Shown(std::vector<DrawnPicture> pictures)
{
    std::erase_if(pictures, [](const DrawnPicture& picture) { return picture.box.isEmpty(); });
    return pictures;
}

// The same picture, told by its own size, stands in the same box.
void ExpectInPlace(const DrawnPicture& is, const DrawnPicture& was, const char* page)
{
    EXPECT_EQ(is.natural, was.natural) << page << ": " << was.address.toStdString();
    EXPECT_NEAR(is.box.left(), was.box.left(), Tolerance) << page << ": " << was.address.toStdString();
    EXPECT_NEAR(is.box.top(), was.box.top(), Tolerance) << page << ": " << was.address.toStdString();
    EXPECT_NEAR(is.box.width(), was.box.width(), Tolerance) << page << ": " << was.address.toStdString();
    EXPECT_NEAR(is.box.height(), was.box.height(), Tolerance) << page << ": " << was.address.toStdString();
}

// The page as the window shows it, to be looked at beside the test's record.
void SaveShot(RenderedPage& window, const char* letter, int width, const char* kind)
{
    QImage shot;
    EXPECT_TRUE(GrabPainted(window.View(), window.View(), shot));
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    const QString name =
        QStringLiteral("ImportedLook-%1-%2-%3.png")
            .arg(QString::fromUtf8(letter).section(u' ', 0, 1).remove(QRegularExpression("[^A-Za-z]")))
            .arg(width)
            .arg(QLatin1String(kind));
    shot.save(QStringLiteral(KV_ARTIFACT_DIR "/") + name);
}
// The pictures a page shows, in the order it names them: the file's name, the box and the
// picture's own size. One hidden takes no room and is left out.
const QString MeasurePictures = QStringLiteral(R"js(JSON.stringify(Array.from(document.images)
  .map((i) => { const r = i.getBoundingClientRect();
    return [decodeURIComponent((i.currentSrc || i.src).split('/').pop()), r.left, r.top, r.width, r.height,
      i.naturalWidth, i.naturalHeight]; })
  .filter((p) => p[3] > 0 && p[4] > 0)))js");

// What a real Chromium of today shows of the original and the mail, side by side in frames of a
// desktop's and a phone's width: the look of each text and the pictures shown, by frame.
struct ChromiumLooks
{
    bool dark{false};
    std::map<QString, QJsonObject> texts;
    std::map<QString, std::vector<DrawnPicture>> pictures;
};

// The frames of the page that shows the original and the mail side by side: its name, its page
// and its width.
struct SideBySideFrame
{
    QString name;
    QString page;
    int width;
};

// A page of frames, one beside the other, that measures what each frame shows once all have come
// and leaves it, as base64 of JSON, in an attribute of its root for Chromium's dump of the page.
QByteArray SideBySidePage(const std::vector<SideBySideFrame>& frames, int height)
{
    QByteArray page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body { margin:0; display:flex;"
        " align-items:flex-start; gap:8px; background:#808080; } iframe { border:0; flex:none; "
        "background:#ffffff; }</style></head><body>\n";
    for (const SideBySideFrame& frame : frames)
        page += QStringLiteral("<iframe name=\"%1\" src=\"%2\" width=\"%3\" height=\"%4\"></iframe>\n")
                    .arg(frame.name, frame.page)
                    .arg(frame.width)
                    .arg(height)
                    .toUtf8();
    const QByteArray scripts =
        QJsonDocument(QJsonArray{MeasureText, MeasurePictures}).toJson(QJsonDocument::Compact);
    page += "<script>addEventListener('load', () => { const [texts, pictures] = " + scripts +
            "; const seen = {}; for (const f of document.querySelectorAll('iframe')) seen[f.name] = "
            "[JSON.parse(f.contentWindow.eval(texts)), JSON.parse(f.contentWindow.eval(pictures))]; "
            "seen['(dark)'] = matchMedia('(prefers-color-scheme: dark)').matches; const json = "
            "JSON.stringify(seen); document.documentElement.setAttribute('data-looks', "
            "btoa(String.fromCharCode(...new TextEncoder().encode(json)))); });</script>\n</body></html>\n";
    return page;
}

// Chromium, headless, on its own profile and this machine alone, shows the page in a window of the
// size and in the scheme, takes its picture and writes the page as it stands then; what the page
// measured comes from that.
ChromiumLooks ShownByChromium(const QString& address, QSize window, bool dark, const QString& picture)
{
    QTemporaryDir profile;
    QStringList arguments{QStringLiteral("--headless"),
                          QStringLiteral("--disable-gpu"),
                          QStringLiteral("--user-data-dir=") + profile.path(),
                          QStringLiteral("--no-first-run"),
                          QStringLiteral("--disable-background-networking"),
                          QStringLiteral("--disable-component-update"),
                          QStringLiteral("--disable-sync"),
                          QStringLiteral("--hide-scrollbars"),
                          QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
                          QStringLiteral("--proxy-server=127.0.0.1:9"),
                          QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
                          QStringLiteral("--screenshot=") + picture,
                          QStringLiteral("--dump-dom"),
                          address};
    if (dark)
        arguments.prepend(QStringLiteral("--force-dark-mode"));
    // Root may not use Chromium's sandbox.
    if (::geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QProcess chromium;
    chromium.setStandardErrorFile(QProcess::nullDevice());
    PeerGroups::StartInOwnGroup(chromium);
    chromium.start(SystemProgram(QStringLiteral("chromium")), arguments);
    PeerGroupGuard group;
    if (WaitForStart(chromium))
        group.Guard(chromium);
    EXPECT_TRUE(WaitForEnd(chromium)) << "Chromium showed the page and ended";
    static const QRegularExpression looks(QStringLiteral("data-looks=\"([A-Za-z0-9+/=]*)\""));
    const QRegularExpressionMatch found = looks.match(QString::fromUtf8(chromium.readAllStandardOutput()));
    EXPECT_TRUE(found.hasMatch()) << "the page measured its frames";
    ChromiumLooks shown;
    const QJsonObject frames =
        QJsonDocument::fromJson(QByteArray::fromBase64(found.captured(1).toLatin1())).object();
    shown.dark = frames.value(QStringLiteral("(dark)")).toBool();
    for (auto frame = frames.begin(); frame != frames.end(); ++frame)
    {
        if (!frame.value().isArray())
            continue;
        const QJsonArray seen = frame.value().toArray();
        shown.texts[frame.key()] = seen[0].toObject();
        shown.pictures[frame.key()] =
            RenderedPicturesDetail::FromJson(QJsonDocument(seen[1].toArray()).toJson(QJsonDocument::Compact));
    }
    return shown;
}

// The letters whose pictures are measured, and all the letters whose text is.
const std::vector<const Letter*>& PictureLetters()
{
    static const std::vector<const Letter*> letters{&MarketLetter(),
                                                    &TrailLetter(),
                                                    &NightMarketLetter(),
                                                    &BaseLetter(),
                                                    &GroupLetter(),
                                                    &CenterLetter(),
                                                    &DarkLetter(),
                                                    &RightToLeftLetter(),
                                                    &FontsLetter(),
                                                    &RootVariablesLetter(),
                                                    &RootRightToLeftLetter(),
                                                    &BothSchemesLetter(),
                                                    &SchemeVariablesLetter(),
                                                    &LoginLetter(),
                                                    &FieldNotesLetter(),
                                                    &InkwellLetter(),
                                                    &SelectorsLetter()};
    static const std::vector<const Letter*> all = [&]
    {
        std::vector<const Letter*> with = letters;
        with.insert(with.end(), ModernCssLetters().begin(), ModernCssLetters().end());
        return with;
    }();
    return all;
}

const std::vector<const Letter*>& AllLetters()
{
    static const std::vector<const Letter*> letters = []
    {
        std::vector<const Letter*> all = PictureLetters();
        // Its text only: a browser lays out the lines of a page of quirks mode in ways of their own.
        all.push_back(&QuirksLetter());
        for (const Letter& hybrid : HybridLetters())
            all.push_back(&hybrid);
        return all;
    }();
    return letters;
}

// Each letter is a case of its own: its import and its pages in two windows take a while.
std::string LetterCaseName(const testing::TestParamInfo<const Letter*>& info)
{
    return QString::fromUtf8(info.param->name)
        .remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")))
        .toStdString();
}

// Every paragraph, heading and the body of the letter look in the view and the mail as in the
// original in a window of the width; the table goes to the test's record.
void ExpectLooksAsInTheOriginal(const Letter& letter, int width)
{
    QString table = QStringLiteral("letter | element | original | view | mail\n");
    NewsletterSite site;
    const std::unique_ptr<RenderedPage> window = Window(width);
    ImportedLetter imported(letter, site);
    const QJsonObject original = Looks(Loaded(*window, QUrl(imported.OriginalAddress())));
    const QJsonObject view = Looks(Loaded(*window, imported.View()));
    const QJsonObject mail = Looks(Loaded(*window, imported.Mail()));
    ASSERT_GE(original.size(), 3) << "the body and two texts at least";
    for (auto text = original.begin(); text != original.end(); ++text)
    {
        const QString look = LookText(text.value());
        table += QStringLiteral("%1 | %2 | %3 | %4 | %5\n")
                     .arg(QLatin1String(letter.name), text.key(), look, LookText(view.value(text.key())),
                          LookText(mail.value(text.key())));
        EXPECT_EQ(LookText(view.value(text.key())), look) << "the view: " << text.key().toStdString();
        EXPECT_EQ(LookText(mail.value(text.key())), look) << "the mail: " << text.key().toStdString();
    }
    std::cout << table.toStdString();
    testing::Test::RecordProperty("look", table.toStdString());
}

class ImportedLetterLook : public testing::TestWithParam<const Letter*>
{
};

class ImportedLetterPictures : public testing::TestWithParam<const Letter*>
{
};

class ImportedLetterInTheDark : public testing::TestWithParam<const Letter*>
{
};

class ImportedLetterOnAPhone : public testing::TestWithParam<const Letter*>
{
};

class ImportedLetterInChromium : public testing::TestWithParam<const Letter*>
{
};

// The letters of today's CSS, the one of nested rules with them: Chromium reads it.
const std::vector<const Letter*>& ChromiumLetters()
{
    static const std::vector<const Letter*> letters = []
    {
        std::vector<const Letter*> all;
        for (const Letter& letter : ModernLetters())
            all.push_back(&letter);
        return all;
    }();
    return letters;
}
} // namespace

// On a phone every paragraph, heading and the body of a letter of today's CSS looks in the view
// and the mail as in the original: its phone rules win where they win there, "!important" or not.
TEST_P(ImportedLetterOnAPhone, EveryParagraphHeadingAndTheBodyLookAsInTheOriginal)
{
    ExpectLooksAsInTheOriginal(*GetParam(), PhoneWidth);
}

INSTANTIATE_TEST_SUITE_P(Letters, ImportedLetterOnAPhone, testing::ValuesIn(ModernCssLetters()),

                         LetterCaseName);

// For every paragraph, heading and the body of the letter, the view and the mail give the look,
// the direction and the language the original has; the table of it goes to the test's record.
TEST_P(ImportedLetterLook, EveryParagraphHeadingAndTheBodyLookAsInTheOriginal)
{
    ExpectLooksAsInTheOriginal(*GetParam(), DesktopWidth);
}

INSTANTIATE_TEST_SUITE_P(Letters, ImportedLetterLook, testing::ValuesIn(AllLetters()), LetterCaseName);

// On a desktop and at a phone's width each picture of the view and the mail stands where the
// original has it, and is the one the original shows: the MJML e-mails stack their columns but
// keep a group of columns side by side, the Foundation e-mail's frame narrows, the dark e-mail's
// phone rule stacks its own, a <picture> shows its phone source, and the pictures of a page with a
// <base> come. The table goes to the test's record, and each page's picture beside it.
TEST_P(ImportedLetterPictures, StandAsInTheOriginalOnADesktopAndAPhone)
{
    const Letter& letter = *GetParam();
    QString table = QStringLiteral("letter | width | picture | original | view | mail\n");
    NewsletterSite site;
    ImportedLetter imported(letter, site);
    for (const int width : {DesktopWidth, PhoneWidth})
    {
        SCOPED_TRACE(testing::Message() << "at " << width << " px");
        const std::unique_ptr<RenderedPage> window = Window(width);
        const auto drawn = [&](const QUrl& address, const char* kind)
        {
            Loaded(*window, address);
            SaveShot(*window, letter.name, width, kind);
            return Shown(window->Pictures());
        };
        const std::vector<DrawnPicture> original = drawn(QUrl(imported.OriginalAddress()), "original");
        const std::vector<DrawnPicture> view = drawn(imported.View(), "view");
        const std::vector<DrawnPicture> mail = drawn(imported.Mail(), "mail");
        ASSERT_EQ(view.size(), original.size());
        ASSERT_EQ(mail.size(), original.size());
        for (std::size_t i = 0; i < original.size(); ++i)
        {
            table +=
                QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6\n")
                    .arg(QLatin1String(letter.name))
                    .arg(width)
                    .arg(original[i].address.section(u'/', -1), Box(original[i]), Box(view[i]), Box(mail[i]));
            ExpectInPlace(view[i], original[i], "the view");
            ExpectInPlace(mail[i], original[i], "the mail");
        }
    }
    std::cout << table.toStdString();
    RecordProperty("pictures", table.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Letters, ImportedLetterPictures, testing::ValuesIn(PictureLetters()),
                         LetterCaseName);

// In a reader's dark scheme, on a desktop and on a phone, the view and the mail take the page's
// dark rules as the original does, its important ones over its elements' own colours: the same
// colours of the body, the card and the title, also where a dark block changes the root's custom
// properties, and the dark logo in place of the light one, of a pair or of a <picture>'s dark
// source; a letter without dark rules stays as it is. The engine reads the scheme once, when it
// starts: ctest runs each case in a process of its own.
TEST_P(ImportedLetterInTheDark, LooksAsTheOriginalInADarkScheme)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --force-dark-mode");
    QString table = QStringLiteral("letter | width | element | original | view | mail\n");
    NewsletterSite site;
    const Letter* letter = GetParam();
    ImportedLetter imported(*letter, site);
    for (const int width : {DesktopWidth, PhoneWidth})
    {
        SCOPED_TRACE(testing::Message() << "at " << width << " px");
        const std::unique_ptr<RenderedPage> window = Window(width);
        Loaded(*window, QUrl(imported.OriginalAddress()));
        if (!window->Answer(QStringLiteral("matchMedia('(prefers-color-scheme: dark)').matches")).toBool())
            GTEST_SKIP() << "the engine of this process started in a light scheme";
        std::vector<std::pair<QJsonObject, std::vector<DrawnPicture>>> pages;
        for (const auto& [address, kind] :
             {std::pair(QUrl(imported.OriginalAddress()), "original"), std::pair(imported.View(), "view"),
              std::pair(imported.Mail(), "mail")})
        {
            Loaded(*window, address);
            SaveShot(*window, letter->name, width, (QByteArray(kind) + "-dark").constData());
            pages.emplace_back(Looks(*window), Shown(window->Pictures()));
        }
        const auto& [original, originalPictures] = pages[0];
        for (auto text = original.begin(); text != original.end(); ++text)
        {
            const QString look = LookText(text.value());
            table += QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6\n")
                         .arg(QLatin1String(letter->name))
                         .arg(width)
                         .arg(text.key(), look, LookText(pages[1].first.value(text.key())),
                              LookText(pages[2].first.value(text.key())));
            EXPECT_EQ(LookText(pages[1].first.value(text.key())), look)
                << "the view: " << text.key().toStdString();
            EXPECT_EQ(LookText(pages[2].first.value(text.key())), look)
                << "the mail: " << text.key().toStdString();
        }
        for (std::size_t page = 1; page < pages.size(); ++page)
        {
            ASSERT_EQ(pages[page].second.size(), originalPictures.size());
            for (std::size_t i = 0; i < originalPictures.size(); ++i)
            {
                table += QStringLiteral("%1 | %2 | %3 | %4 | %5\n")
                             .arg(QLatin1String(letter->name))
                             .arg(width)
                             .arg(originalPictures[i].address.section(u'/', -1), Box(originalPictures[i]),
                                  Box(pages[page].second[i]));
                ExpectInPlace(pages[page].second[i], originalPictures[i],
                              page == 1 ? "the view" : "the mail");
            }
        }
    }
    std::cout << table.toStdString();
    RecordProperty("dark", table.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Letters, ImportedLetterInTheDark, testing::ValuesIn(PictureLetters()),
                         LetterCaseName);

// In a real Chromium of today, on a desktop, on a phone and in a dark scheme, every text of a
// letter of today's CSS looks in the mail as in the original and every picture the original shows
// stands in the mail where the original has it: phone rules with or without "!important", nested
// rules, layers and container queries, which the program's own engine does not all read, and the
// weekly newsletter of head rules. The table goes to the test's record, and a picture of the
// original and the mail side by side, at both widths, to the artifacts.
TEST_P(ImportedLetterInChromium, TheMailLooksAsTheOriginalOnADesktopAPhoneAndInTheDark)
{
    const Letter& letter = *GetParam();
    NewsletterSite site;
    ImportedLetter imported(letter, site);
    imported.Mail();
    const QString original = imported.OriginalBesidePages();
    const auto frameName = [](const char* kind, int width)
    { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(width); };
    const std::vector<SideBySideFrame> frames{
        {frameName("original", DesktopWidth), original, DesktopWidth},
        {frameName("mail", DesktopWidth), QStringLiteral("mail.html"), DesktopWidth},
        {frameName("original", PhoneWidth), original, PhoneWidth},
        {frameName("mail", PhoneWidth), QStringLiteral("mail.html"), PhoneWidth}};
    constexpr int Height = 1400;
    QFile sideBySide(imported.PagesFolder() + QStringLiteral("/side-by-side.html"));
    ASSERT_TRUE(sideBySide.open(QIODevice::WriteOnly) &&
                sideBySide.write(SideBySidePage(frames, Height)) > 0);
    sideBySide.close();
    const FolderHttpServer pages(imported.PagesFolder());
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    QString table = QStringLiteral("letter | scheme | width | element or picture | original | mail\n");
    for (const bool dark : {false, true})
    {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(testing::Message() << "in a " << scheme.toStdString() << " scheme");
        const QString picture = QStringLiteral(KV_ARTIFACT_DIR "/ImportedLook-%1-chromium-%2.png")
                                    .arg(QString::fromUtf8(letter.name)
                                             .section(u' ', 0, 1)
                                             .remove(QRegularExpression("[^A-Za-z]")),
                                         scheme);
        const ChromiumLooks shown =
            ShownByChromium(pages.Url(QStringLiteral("side-by-side.html")),
                            QSize(2 * DesktopWidth + 2 * PhoneWidth + 3 * 8, Height), dark, picture);
        ASSERT_EQ(shown.dark, dark) << "Chromium showed the pages in the scheme";
        for (const int width : {DesktopWidth, PhoneWidth})
        {
            SCOPED_TRACE(testing::Message() << "at " << width << " px");
            const auto wasTexts = shown.texts.find(frameName("original", width));
            const auto isTexts = shown.texts.find(frameName("mail", width));
            ASSERT_TRUE(wasTexts != shown.texts.end() && isTexts != shown.texts.end())
                << "both frames measured";
            ASSERT_GE(wasTexts->second.size(), 3) << "the body and two texts at least";
            for (auto text = wasTexts->second.begin(); text != wasTexts->second.end(); ++text)
            {
                const QString look = LookText(text.value());
                const QString mail = LookText(isTexts->second.value(text.key()));
                table += QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6\n")
                             .arg(QLatin1String(letter.name), scheme)
                             .arg(width)
                             .arg(text.key(), look, mail);
                EXPECT_EQ(mail, look) << "the mail: " << text.key().toStdString();
            }
            const std::vector<DrawnPicture>& was = shown.pictures.at(frameName("original", width));
            const std::vector<DrawnPicture>& is = shown.pictures.at(frameName("mail", width));
            ASSERT_EQ(is.size(), was.size()) << "the pictures shown";
            for (std::size_t i = 0; i < was.size(); ++i)
            {
                table += QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6\n")
                             .arg(QLatin1String(letter.name), scheme)
                             .arg(width)
                             .arg(was[i].address, Box(was[i]), Box(is[i]));
                ExpectInPlace(is[i], was[i], "the mail");
            }
        }
    }
    std::cout << table.toStdString();
    RecordProperty("chromium", table.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Letters, ImportedLetterInChromium, testing::ValuesIn(ChromiumLetters()),
                         LetterCaseName);

// The layers letter's phone rules stand in a range query ("width < 40rem"). Our pages are XHTML:
// the mail reads as well-formed XML, and a browser's reader takes its head's rules whole, the
// phone rules with their range, with no "<" in a style element for a mail program to take for a
// tag's start.
TEST(ImportedMailXml, ARangeQueryLeavesTheMailWellFormedWithItsPhoneRules)
{
    NewsletterSite site;
    ImportedLetter imported(LayersLetter(), site);
    const QByteArray mail = imported.MailBytes();
    QFile file(imported.PagesFolder() + QStringLiteral("/mail.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(mail) == mail.size()) << "the mail written";
    file.close();
    EXPECT_EQ(WellFormednessErrors(file.fileName()), QStringList()) << mail.toStdString();
    const QList<Html5Text::Reading> readings = Html5Text::Read({QString::fromLatin1(mail)});
    ASSERT_EQ(readings.size(), 1) << "html5lib read the mail";
    const QString styles = readings.front().styles.join(u'\n');
    EXPECT_FALSE(styles.contains(u'<')) << styles.toStdString();
    for (const char* rule : {"@media (40rem > width) { .max-sm\\:w-full { width:100%", ".max-sm\\:text-xl {"})
        EXPECT_TRUE(styles.contains(QLatin1String(rule))) << "the head holds " << rule << "\n"
                                                          << styles.toStdString();
}

// Every text of a page whose rules select by :is(), :where(), :not() and an id with classes, and
// stand in supports blocks, nested media blocks among them, looks as in the original in the view
// and the mail, on a desktop and on a phone.
TEST(ImportedTextLook, SelectorsAndSupportsBlocksLookAsInTheOriginalOnADesktopAndAPhone)
{
    const Letter& letter = SelectorsLetter();
    QString table = QStringLiteral("letter | width | element | original | view | mail\n");
    NewsletterSite site;
    ImportedLetter imported(letter, site);
    for (const int width : {DesktopWidth, PhoneWidth})
    {
        SCOPED_TRACE(testing::Message() << "at " << width << " px");
        const std::unique_ptr<RenderedPage> window = Window(width);
        std::vector<QJsonObject> looks;
        for (const auto& [address, kind] :
             {std::pair(QUrl(imported.OriginalAddress()), "original"), std::pair(imported.View(), "view"),
              std::pair(imported.Mail(), "mail")})
        {
            looks.push_back(Looks(Loaded(*window, address)));
            SaveShot(*window, letter.name, width, kind);
        }
        const QJsonObject& original = looks[0];
        ASSERT_GE(original.size(), 10) << "the body and every text";
        for (auto text = original.begin(); text != original.end(); ++text)
        {
            const QString look = LookText(text.value());
            table += QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6\n")
                         .arg(QLatin1String(letter.name))
                         .arg(width)
                         .arg(text.key(), look, LookText(looks[1].value(text.key())),
                              LookText(looks[2].value(text.key())));
            EXPECT_EQ(LookText(looks[1].value(text.key())), look) << "the view: " << text.key().toStdString();
            EXPECT_EQ(LookText(looks[2].value(text.key())), look) << "the mail: " << text.key().toStdString();
        }
    }
    std::cout << table.toStdString();
    RecordProperty("look", table.toStdString());
}

// The page's web fonts load in the view and in the mail as in the original: each family's face
// comes from where the page took it, with nothing but the font fetched from there.
TEST(ImportedTextLook, TheWebFontsLoadInTheViewAndTheMailAsInTheOriginal)
{
    const Letter& letter = FontsLetter();
    QString table = QStringLiteral("letter | page | family | font loaded\n");
    NewsletterSite site;
    const std::unique_ptr<RenderedPage> window = Window(DesktopWidth);
    ImportedLetter imported(letter, site);
    imported.View();
    imported.Mail();
    // The view and the mail come from a server of their own, as the view comes from the program's:
    // a font of the letter's site is then one of elsewhere, as a fonts service's is.
    const FolderHttpServer pages(imported.PagesFolder());
    for (const auto& [address, kind] :
         {std::pair(QUrl(imported.OriginalAddress()), "original"),
          std::pair(QUrl(pages.Url("view.html")), "view"), std::pair(QUrl(pages.Url("mail.html")), "mail")})
    {
        Loaded(*window, address);
        for (const QString family : {QStringLiteral("Harbour Serif"), QStringLiteral("Quay Mono")})
        {
            const QString state = FaceState(*window, family);
            table += QStringLiteral("%1 | %2 | %3 | %4\n")
                         .arg(QLatin1String(letter.name), QLatin1String(kind), family,
                              state == QLatin1String("loaded") ? "yes" : "no (" + state + ")");
            EXPECT_EQ(state, QLatin1String("loaded")) << kind << ": " << family.toStdString();
        }
        SaveShot(*window, letter.name, DesktopWidth, (QByteArray(kind) + "-fonts").constData());
    }
    std::cout << table.toStdString();
    RecordProperty("fonts", table.toStdString());
}

// A large webmail shows a mail whole up to this size and cuts the rest, footer and unsubscribe
// link with it.
constexpr qsizetype WebmailCut = 102 * 1000;

// The mail body of a page-builder's export, of two real-shaped mails, of the pages in today's CSS
// and of a weekly newsletter styled in its head stays under the size at which a large webmail cuts
// a mail, as the original page does: the rules for every element and of element names stay one
// rule in the head. The sizes go to the test's record.
TEST(ImportedMailSize, StaysUnderTheWebmailCutWhereTheOriginalWas)
{
    QString table = QStringLiteral("letter | original bytes | mail bytes\n");
    NewsletterSite site;
    std::vector<const Letter*> letters{&BuilderLetter(), &FieldNotesLetter(), &LoginLetter()};
    letters.insert(letters.end(), ModernCssLetters().begin(), ModernCssLetters().end());
    letters.push_back(&NestingLetter());
    for (const Letter* letter : letters)
    {
        ImportedLetter imported(*letter, site);
        const qsizetype original = letter->page.size();
        const qsizetype mail = imported.MailBytes().size();
        table += QStringLiteral("%1 | %2 | %3\n").arg(QLatin1String(letter->name)).arg(original).arg(mail);
        ASSERT_LT(original, WebmailCut) << letter->name;
        EXPECT_LT(mail, WebmailCut) << letter->name;
    }
    std::cout << table.toStdString();
    RecordProperty("sizes", table.toStdString());
}

// The weekly newsletter's rules of element names ("table, tr, td", "p", "a", "img") stand once in
// the mail's head and in none of its elements' styles: written into every cell and paragraph they
// made the mail of a 76 KB page 188 KB. Its headings' rule stands there too, for what the
// headings have of it alone. The mail then grows over the page by what its class rules add,
// written into the elements that have the class; their values are not marked over the phone
// rules, which are marked only where they must beat such a value.
TEST(ImportedMailSize, RulesOfElementNamesStandOnceInTheHeadNotInEveryCell)
{
    NewsletterSite site;
    const Letter weekly = WeeklyLetter();
    ImportedLetter imported(weekly, site);
    const QString mail = QString::fromLatin1(imported.MailBytes());
    const qsizetype headEnd = mail.indexOf(QLatin1String("</head>"));
    ASSERT_GT(headEnd, 0) << "the mail has a head";
    const QString head = mail.left(headEnd);
    for (const char* rule :
         {"table { vertical-align:top;padding:0;border-collapse:collapse; }",
          "td { vertical-align:top;padding:0;border-collapse:collapse; }",
          "img { border:0;height:auto;line-height:100%;outline:none;text-decoration:none; }",
          "p:where(.kv-h2) { font-family:Georgia, serif;font-size:21px;line-height:27px;color:#111111;",
          "(max-width:480px) { .wrapper { width:100% !important; } }",
          "p:where(:not(.kv-h1)):where(:not(.kv-h2)) { font-size:16px;line-height:24px; }"})
        EXPECT_TRUE(head.contains(QLatin1String(rule))) << "the head holds " << rule;
    QString styles;
    static const QRegularExpression styleAttribute(QStringLiteral(" style=\"([^\"]*)\""));
    for (const QRegularExpressionMatch& match : styleAttribute.globalMatch(mail.mid(headEnd)))
        styles += match.captured(1) + u'\n';
    for (const char* declaration : {"vertical-align", "border-collapse", "text-size-adjust", "mso-table",
                                    "line-height:22px", "outline:none", "font-family:Georgia", "!important"})
        EXPECT_EQ(styles.count(QLatin1String(declaration)), 0) << "in the elements' styles: " << declaration;
    // Each story's paragraphs take their look from the head's rule for paragraphs.
    EXPECT_EQ(styles.count(QLatin1String("font-family:Helvetica")), 0);
    // Nor is what an element has already written into it again: the links' colour, which the
    // head's rule for links gives, a browser's size of a heading under the page's own, and a
    // class's named style over the class's look.
    for (const char* declaration : {"color:#0b6fb8", "font-size:1.5em", "font:11px"})
        EXPECT_EQ(styles.count(QLatin1String(declaration)), 0) << "in the elements' styles: " << declaration;
    RecordProperty("sizes", QStringLiteral("page %1 bytes, mail %2 bytes")
                                .arg(weekly.page.size())
                                .arg(imported.MailBytes().size())
                                .toStdString());
}
