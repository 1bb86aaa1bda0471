#include "ndb/NdbNewsletter.h"
#include "webserver/NewsletterPage.h"

#include "support/ServerCodeContent.h"
#include "webserver/PageGeneratorFixture.h"
#include "webserver/PageKinds.h"
#include "webserver/PastedLayout.h"
#include "webserver/WebViewScripts.h"
#include "x2/PasteCleanup.h"
#include "x2/X2Validator.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using namespace ndb;

namespace
{
QString Placed(const char* place, const ServerCodeCase& c)
{
    return QString::fromUtf8(place).replace(QStringLiteral("{}"), QString::fromUtf8(c.code));
}

struct PageGeneratorServerCode : ::testing::Test
{
    PageGeneratorServerCode()
    {
        fixture::FillFixtureNewsletter(newsletter);
        context.SetServerPort(fixture::Port);
        context.SetCurrentNewsletter(&newsletter);
    }

    // What a server would run in every page of every kind, for a static, an ASP and a PHP site;
    // the program's own prologue and banner aside.
    QStringList Findings(CFixtureNewsletter& n)
    {
        context.SetCurrentNewsletter(&n);
        QStringList findings;
        for (const char* site : {"", "asp", "php"})
        {
            n.SetSenderText(SenderSiteTypeField, QString::fromLatin1(site));
            for (const auto& [kind, kindName] : PageKinds)
            {
                QString page;
                if (!GenerateNewsletterPage(QStringLiteral("gen"), page, kind, context, n, nullptr, nullptr))
                {
                    findings << QStringLiteral("no %1 page").arg(QLatin1String(kindName));
                    continue;
                }
                const QStringList own{WebViewPrologue(QString::fromLatin1(site)), UnsubscribeBanner(context)};
                for (const QString& found :
                     ServerCodeOracle::Findings(page, kind == WebView ? own : QStringList()))
                    findings << QStringLiteral("%1 page of a \"%2\" site: %3")
                                    .arg(QLatin1String(kindName), QLatin1String(site), found);
            }
        }
        return findings;
    }

    CFixtureNewsletter newsletter;
    CPageContext context;
};

// Every server's syntax in every place of a stored layout, and of a paste of it, reaches no page
// of any kind as code.
TEST_F(PageGeneratorServerCode, NoPageOfALayoutOrAPasteHoldsServerCode)
{
    for (const ServerCodePlace& place : ServerCodePlaces)
        for (const ServerCodeCase& c : ServerCodeCases)
        {
            const QString layout =
                QStringLiteral("<p>before</p>") + Placed(place.html, c) + QStringLiteral("<p>after</p>");
            for (const QString& body : {layout, PastedLayout(layout)})
            {
                newsletter.body = body;
                EXPECT_EQ(Findings(newsletter), QStringList())
                    << c.name << " in " << place.name << ": " << body.toStdString();
            }
        }
}

// The newsletter's own styles and the imported page's rules are written from what they say, not
// as they came: an include or a block hidden in them is no code in the page.
TEST_F(PageGeneratorServerCode, StylesAndThePagesRulesHoldNoServerCode)
{
    const std::pair<const char*, std::function<void(CFixtureNewsletter&, const QString&)>> places[] = {
        {"the body's style", [](CFixtureNewsletter& n, const QString& code)
         { n.pageStyle->SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("color:red;") + code)); }},
        {"a class rule's CSS",
         [](CFixtureNewsletter& n, const QString& code)
         {
             n.AddStyle(QStringLiteral("{S-9}"), QStringLiteral("c9"))
                 .SetField(StyleFreeCss, CNdbFieldValue(code + QStringLiteral(";margin:0;")));
         }},
        {"a class rule's font",
         [](CFixtureNewsletter& n, const QString& code)
         {
             n.AddStyle(QStringLiteral("{S-9}"), QStringLiteral("c9"))
                 .SetField(StyleFontFamily, CNdbFieldValue(code));
         }},
        {"a class rule's name", [](CFixtureNewsletter& n, const QString& code)
         { n.AddStyle(QStringLiteral("{S-9}"), QStringLiteral("c9") + code); }},
        {"a phone rule",
         [](CFixtureNewsletter& n, const QString& code)
         {
             n.pageSheet = QStringLiteral("@media (max-width:600px) { td { width:100% !important; } ") +
                           code + QStringLiteral(" .x { color:red } }\n");
         }},
        {"a font face",
         [](CFixtureNewsletter& n, const QString& code)
         {
             n.pageSheet = QStringLiteral("@font-face { font-family:\"") + code +
                           QStringLiteral("\"; src:url(font.woff2) format(\"woff2\") }\n");
         }},
    };
    for (const auto& [where, plant] : places)
        for (const ServerCodeCase& c : ServerCodeCases)
        {
            CFixtureNewsletter planted;
            fixture::FillFixtureNewsletter(planted);
            // Without merge fields, whose code in the web view is the program's own.
            planted.body = QStringLiteral("<p class=\"c9\">text</p>");
            plant(planted, QString::fromUtf8(c.code));
            EXPECT_EQ(Findings(planted), QStringList()) << c.name << " in " << where;
        }
}

// PHP itself runs the web view of a PHP site holding every case in every place: only the program's
// own code runs, and the page's words are still there.
TEST_F(PageGeneratorServerCode, PhpRunsNothingOfTheLayout)
{
    QString body;
    for (const ServerCodePlace& place : ServerCodePlaces)
        for (const ServerCodeCase& c : ServerCodeCases)
            body += Placed(place.html, c);
    newsletter.body = QStringLiteral("<p>before</p>") + body + QStringLiteral("<p>after</p>");
    newsletter.pageSheet = QStringLiteral("@media (max-width:600px) { <?php echo 'RAN' . '-SHEET'; ?> }\n");
    newsletter.SetSenderText(SenderSiteTypeField, QStringLiteral("php"));
    QString page;
    ASSERT_TRUE(
        GenerateNewsletterPage(QStringLiteral("gen"), page, WebView, context, newsletter, nullptr, nullptr));
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("view.php")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(page.toUtf8());
    file.close();
    QProcess php;
    php.start(QStringLiteral("/usr/bin/php"), {QStringLiteral("-f"), file.fileName()});
    ASSERT_TRUE(php.waitForFinished(60000)) << "php-cli installed?";
    const QString printed = QString::fromUtf8(php.readAllStandardOutput());
    EXPECT_EQ(php.exitCode(), 0) << printed.toStdString() << php.readAllStandardError().toStdString();
    // What PHP ran prints its marker whole; the other servers' cases show their source as text.
    EXPECT_FALSE(printed.contains(QRegularExpression(QStringLiteral("RAN-(PHP|SHORT|UPPER|SCRIPT|SHEET)"))))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QLatin1String("<p>after</p>"))) << printed.toStdString();
}
} // namespace
