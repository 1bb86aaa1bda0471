#include "X2TestSupport.h"

#include "ndb/NdbNewsletter.h"
#include "support/ActiveContentOracle.h"
#include "support/HostileContent.h"
#include "x2/ActiveContentFilter.h"

#include <QDirIterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
QString Hostile(const HostileCase& hostile)
{
    return QStringLiteral("<p>before</p>") + HostileHtml(hostile) + QStringLiteral("<p>after</p>");
}

TEST(ActiveContentFilter, NoHostileCaseKeepsAnythingActive)
{
    for (const HostileCase& hostile : HostileCases)
    {
        const QString input = Hostile(hostile);
        // The oracle sees what each case carries, else its silence below would prove nothing.
        EXPECT_THAT(ActiveContentOracle::Findings(input), testing::Not(testing::IsEmpty())) << hostile.name;
        const QString output = RemoveActiveContent(input);
        EXPECT_THAT(ActiveContentOracle::Findings(output), testing::IsEmpty())
            << hostile.name << ": " << output.toStdString();
        EXPECT_FALSE(output.contains(ListenerAddress)) << hostile.name << ": " << output.toStdString();
        EXPECT_TRUE(output.startsWith(QStringLiteral("<p>before</p>"))) << hostile.name;
        EXPECT_TRUE(output.endsWith(QStringLiteral("<p>after</p>")))
            << hostile.name << ": " << output.toStdString();
        // A second pass finds nothing more to take.
        EXPECT_EQ(RemoveActiveContent(output), output) << hostile.name;
    }
}

TEST(ActiveContentFilter, LegitimateContentStaysExactlyAsWritten)
{
    for (const char* html : LegitimateContent)
    {
        const QString input = QString::fromUtf8(html);
        EXPECT_EQ(RemoveActiveContent(input), input);
        EXPECT_THAT(ActiveContentOracle::Findings(input), testing::IsEmpty()) << html;
    }
}

TEST(ActiveContentFilter, ShippedTemplatesAreLeftAsTheyAre)
{
    int templates = 0;
    QDirIterator files(QStringLiteral(KV_SOURCE_DIR "/data"), {QStringLiteral("*.kvnlt")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
    {
        const QString path = files.next();
        ndb::CNdbNewsletter newsletter;
        ndb::CNdbNewsletter::ObjectMap objects;
        ndb::CNdbNewsletter::TextMap texts;
        ASSERT_TRUE(newsletter.LoadTemplate(path, objects, texts)) << path.toStdString();
        const QString layout = newsletter.Layout().GetString(ndb::LayoutHtml);
        EXPECT_FALSE(layout.isEmpty()) << path.toStdString();
        EXPECT_FALSE(RemoveActiveContent(newsletter)) << path.toStdString();
        EXPECT_EQ(newsletter.Layout().GetString(ndb::LayoutHtml), layout) << path.toStdString();
        ++templates;
    }
    QDirIterator sources(QStringLiteral(KV_SOURCE_DIR "/tools/templates/sources"), {QStringLiteral("*.htm")},
                         QDir::Files);
    while (sources.hasNext())
    {
        QFile file(sources.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_EQ(RemoveActiveContent(html), html) << file.fileName().toStdString();
    }
    EXPECT_GT(templates, 0) << "no shipped template found";
}

TEST(ActiveContentFilter, OpeningAHostileNewsletterLeavesItsLayoutClean)
{
    ndb::CNdbNewsletter newsletter;
    QString layout;
    for (const HostileCase& hostile : HostileCases)
        layout += Hostile(hostile);
    newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
    EXPECT_TRUE(RemoveActiveContent(newsletter));
    const QString cleaned = newsletter.Layout().GetString(ndb::LayoutHtml);
    EXPECT_THAT(ActiveContentOracle::Findings(cleaned), testing::IsEmpty());
    EXPECT_FALSE(cleaned.contains(ListenerAddress));
    const qsizetype cases = std::size(HostileCases);
    EXPECT_EQ(cleaned.count(QStringLiteral("<p>before</p>")), cases);
    EXPECT_EQ(cleaned.count(QStringLiteral("<p>after</p>")), cases);
}

TEST(ActiveContentFilter, ALayoutThatCannotBeReadToItsEndIsLeftWhole)
{
    // Cut off inside a tag: filtered, it would end where the reading stopped.
    const QString layout = QStringLiteral("<p>kept</p><script>x()</script><p title=\"never closed>more text");
    ndb::CNdbNewsletter newsletter;
    newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
    EXPECT_FALSE(RemoveActiveContent(newsletter));
    EXPECT_EQ(newsletter.Layout().GetString(ndb::LayoutHtml), layout);
}

TEST(ActiveContentFilter, AddressesAreJudgedAsABrowserReadsThem)
{
    const struct
    {
        const char* address;
        bool link;
        bool picture;
    } cases[] = {
        {"http://example.org/a", true, true},
        {"HTTPS://example.org/a", true, true},
        {"mailto:a@example.org", true, false},
        {"#top", true, true},
        {"", true, true},
        {"img/a.png?pid={1}", true, true},
        {"files/report.pdf", true, true},
        {"?pid=3", true, true},
        {"//cdn.example.org/x.png", true, true},
        {"[[[WEBVIEWURL]]]", true, true},
        {"cid:i_001@example.org", false, true},
        {"data:image/png;base64,AAAA", false, true},
        {"data:image/gif,GIF89a", false, true},
        {"data:image/svg+xml,<svg/>", false, false},
        {"data:text/html,<script>", false, false},
        {"javascript:x", false, false},
        {"&#106;avascript:x", false, false},
        {"&#x4A;AVASCRIPT:x", false, false},
        {"&#0000106;avascript:x", false, false},
        {"&#106avascript:x", false, false},
        {"&#X6a&#x61;vascript:x", false, false},
        {"java&#x0A;script:x", false, false},
        {"java&NewLine;script:x", false, false},
        {"javascript&colon;x", false, false},
        {"javascript&#58x", false, false},
        {"\x0e java\tscript:x", false, false},
        {"vbscript:x", false, false},
        {"file:///etc/passwd", false, false},
        // A file server is a place to go, not a place to take a picture from.
        {"ftp://example.org/", true, false},
        {"FTP://example.org/a.zip", true, false},
        {"about:blank", false, false},
        // A reference the filter does not know could still spell the colon of a scheme.
        {"javascript&unknown;x", false, false},
        {"img/a&b.png", true, true},
        {"a&b.png", false, false},
    };
    for (const auto& c : cases)
    {
        const QString address = QString::fromUtf8(c.address);
        EXPECT_EQ(IsAllowedAddress(address, AddressUse::Link), c.link) << c.address;
        EXPECT_EQ(IsAllowedAddress(address, AddressUse::Picture), c.picture) << c.address;
    }
}

TEST(ActiveContentFilter, CssLosesOnlyWhatRunsOrLoadsSheets)
{
    const std::pair<const char*, const char*> cases[] = {
        {"p { color:red; }", "p { color:red; }"},
        // Written from its pieces: the comment and the "<!--" and "-->" around it go, and with them
        // a server's include.
        {"<!-- p { color:red; } /* note */ -->", " p { color:red; }  "},
        {"<!--#exec cmd=\"id\" --> p { color:red; }", "#exec cmd=\"id\"  p { color:red; }"},
        {"@media (max-width:600px) { td { display:block; } }",
         "@media (max-width:600px) { td { display:block; } }"},
        {"td { background:url(img/a.png) } a:hover { color:blue }",
         "td { background:url(img/a.png) } a:hover { color:blue }"},
        {"p { color:red; width:expression(alert(1)); }", "p { color:red; }"},
        {"p { behavior:url(x.htc); color:red }", "p { color:red }"},
        {"@import url(http://evil.example/x.css); p{color:red}", " p{color:red}"},
        {"@import 'x.css'; p{color:red}", " p{color:red}"},
        {"p { -moz-binding:url(x.xml#b) }", "p {}"},
        {"p { background:url('javascript:alert(1)') }", "p {}"},
        {"p { background:url(java\\73 cript:alert(1)) }", "p {}"},
        {"p { width:e\\x\\p\\r\\65 \\s\\s\\i\\o\\n(alert(1)) }", "p {}"},
        // "\\e" is the character 0xE, not a letter: no expression.
        {"p { width:e\\x\\p\\r\\e\\s\\s\\i\\o\\n(1) }", "p { width:e\\x\\p\\r\\e\\s\\s\\i\\o\\n(1) }"},
        {"p { width:ｅｘｐｒｅｓｓｉｏｎ(alert(1)) }", "p {}"},
        {"p { x:expr/* */ession(1) } td { color:red }", "p {} td { color:red }"},
        {"p[title=\"{\"] { color:red; x:expression(1) }", "p[title=\"{\"] { color:red;}"},
        {"p { background:url(data:text/html,x) }", "p {}"},
        {"p { background:url(img/'a url(j&x.png) }", "p {}"},
        {"p { background:url(data:image/png;base64,AAAA) }",
         "p { background:url(data:image/png;base64,AAAA) }"},
        {"p{}</style><script>alert(1)</script>", "p{}"},
        // Any "<" makes an XHTML page ill-formed and may read as a tag's start to a mail
        // program; the writers turn a range query's round.
        {"@media (width < 40rem) { p { color:red } } td{}", " td{}"},
        {"p { content:'<b>' } td{}", "p {} td{}"},
        {"p { color:red } /* </style><script>x</script> */", "p { color:red } "},
        {"@media screen { p { x:expression(1) } } td{}", "@media screen { p {} } td{}"},
        {"p:expression(1) { color:red } td{}", " td{}"},
        // A "/*" inside a string opens no comment: what follows it is judged.
        {"p { content:'/*' url(ftp://x/y) '*/' } td{}", "p {} td{}"},
    };
    for (const auto& [css, cleaned] : cases)
        EXPECT_EQ(CleanCss(QString::fromUtf8(css)).toStdString(), cleaned) << css;
}

TEST(ActiveContentFilter, AStyleAttributeKeepsItsHarmlessDeclarations)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<p style=\"color:red;width:expression(alert(1));margin:0\">x</p>",
         "<p style=\"color:red;margin:0\">x</p>"},
        // Written back decoded, the "&" of a reference must not become a reference again.
        {"<p style=\"font-family:&quot;A&amp;#106;B&quot;;behavior:url(x)\">x</p>",
         "<p style=\"font-family:&quot;A&amp;#106;B&quot;;\">x</p>"},
        {"<p style=\"background:url(&#106;avascript:x);color:red\">x</p>", "<p style=\"color:red\">x</p>"},
        // Plain-looking text is read as a reader's tokenizer reads it: letter case, blanks, a
        // tab and the "-->" that the splitting drops do not hide a banned word.
        {"<p style=\"color:red;Behav ior : x;margin:0\">x</p>", "<p style=\"color:red;margin:0\">x</p>"},
        {"<p style=\"color:red;beha-->vior:x;margin:0\">x</p>", "<p style=\"color:red;margin:0\">x</p>"},
        {"<p style=\"color:red;-MOZ-BINDING:none;margin:0\">x</p>", "<p style=\"color:red;margin:0\">x</p>"},
        {"<p style=\"color:red;width:EXPRESSION (1);margin:0\">x</p>",
         "<p style=\"color:red;margin:0\">x</p>"},
        {"<p style=\"color:red;background:U R L(javascript:x);margin:0\">x</p>",
         "<p style=\"color:red;margin:0\">x</p>"},
        {"<p style=\"color:red;x:java\tscript:y;margin:0\">x</p>", "<p style=\"color:red;margin:0\">x</p>"},
        // A url( spelled with an escape or a control character is one token up to its ")",
        // ";" and all, as a reader reads it.
        {"<p style=\"color:red;background:u\\72l(a.png;b:c);margin:0\">x</p>",
         "<p style=\"color:red;margin:0\">x</p>"},
        {"<p style=\"color:red;background:ur\x01l(a.png;b:c);margin:0\">x</p>",
         "<p style=\"color:red;margin:0\">x</p>"},
        {"<p style=\"color:rgb(1, 2, 3);font:10pt/normal 'A B', sans-serif\">x</p>",
         "<p style=\"color:rgb(1, 2, 3);font:10pt/normal 'A B', sans-serif\">x</p>"},
    };
    for (const auto& [html, cleaned] : cases)
        EXPECT_EQ(RemoveActiveContent(QString::fromUtf8(html)).toStdString(), cleaned) << html;
}

TEST(ActiveContentFilter, AUrlInsideACssStringIsText)
{
    // A reader's tokenizer takes "'nurl('" as a string: there is no address to judge, and the
    // style stays as it is.
    const QString input = QStringLiteral("<table><tr><td style=\"'nurl('b(c{x};\">x</td></tr></table>");
    EXPECT_EQ(RemoveActiveContent(input), input);
    EXPECT_THAT(ActiveContentOracle::Findings(input), testing::IsEmpty());
    // Outside a string the same address is one.
    EXPECT_THAT(ActiveContentOracle::Findings(QStringLiteral("<p style=\"background:url(b:c)\">x</p>")),
                testing::Not(testing::IsEmpty()));
}

// What follows "<style/>" or "<script/>" is CSS or code to a browser and to Outlook, and a
// title's or a frame's content is text: the filter judges them so, inside a conditional comment
// too, and nothing that runs or loads a sheet passes.
TEST(ActiveContentFilter, WhatABrowserReadsAsCssCodeOrTextIsJudgedSo)
{
    const char* cases[] = {
        "<!--[if mso]><style/>@import url({L}/import.css); p{behavior:url({L}/b.htc)} "
        "td{width:expression(fetch('{L}/expression'))}</style><![endif]-->",
        "<style />@import url({L}/import.css); p{color:red}</style>",
        "<!--[if gte mso 9]><script/><img src=\"{L}/script.png\"></script><![endif]-->",
        "<title/><img src=x onerror=fetch('{L}/title')></title>",
        "<noframes><p title=\"</noframes><img src=x onerror=fetch('{L}/noframes')>\"></p></noframes>",
    };
    for (const char* html : cases)
    {
        const QString input = QStringLiteral("<p>before</p>") +
                              QString::fromUtf8(html).replace("{L}", ListenerAddress) +
                              QStringLiteral("<p>after</p>");
        EXPECT_THAT(ActiveContentOracle::Findings(input), testing::Not(testing::IsEmpty())) << html;
        const QString output = RemoveActiveContent(input);
        EXPECT_THAT(ActiveContentOracle::Findings(output), testing::IsEmpty()) << output.toStdString();
        EXPECT_FALSE(output.contains(ListenerAddress)) << output.toStdString();
        EXPECT_TRUE(output.startsWith(QStringLiteral("<p>before</p>"))) << output.toStdString();
        EXPECT_TRUE(output.endsWith(QStringLiteral("<p>after</p>"))) << output.toStdString();
    }
    // The harmless rules of such a style sheet stay.
    EXPECT_TRUE(RemoveActiveContent(QStringLiteral("<style/>@import url(x.css); p{color:red}</style>"))
                    .contains(QStringLiteral("p{color:red}")));
}

TEST(ActiveContentFilter, UnknownElementsGiveWayToTheirContent)
{
    EXPECT_EQ(RemoveActiveContent(
                  QStringLiteral("<html><body><o:p>a</o:p><label>b <b>c</b></label></body></html>")),
              QStringLiteral("ab <b>c</b>"));
    EXPECT_EQ(RemoveActiveContent(QStringLiteral("<p>a<script>b</script><iframe>c</iframe>d</p>")),
              QStringLiteral("<p>ad</p>"));
    // Markup the parser gives up on is not handed on unread.
    EXPECT_EQ(RemoveActiveContent(QStringLiteral("<p>a</p><p \x01><script>x</script>")),
              QStringLiteral("<p>a</p><p></p>"));
}
} // namespace
