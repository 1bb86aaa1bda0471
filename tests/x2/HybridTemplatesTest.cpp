#include "X2TestSupport.h"

#include "support/ActiveContentOracle.h"
#include "support/HostileContent.h"
#include "x2/ActiveContentFilter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
// The page as a word-processor mail program reads it: the markup of every conditional comment
// counts, whatever its condition.
QString AsOutlookReadsIt(const QString& html)
{
    static const QRegularExpression markers(
        QStringLiteral("<!--\\[if [^\\]]*\\]>(<!-->)?|(<!--)?<!\\[endif\\]-->"),
        QRegularExpression::CaseInsensitiveOption);
    return QString(html).remove(markers);
}

// The page as a browser reads it: a comment ends at its first "-->" or "--!>".
QString AsABrowserReadsIt(const QString& html)
{
    static const QRegularExpression comment(QStringLiteral("<!--.*?(-->|--!>)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return QString(html).remove(comment);
}

QStringList AllMatches(const QString& text, const char* pattern)
{
    QStringList found;
    QRegularExpression expression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// Five small templates of the kind mail designers build for every reader at once: tables with
// mso- rules, roles and labels for screen readers, phone links, Outlook's own layout in
// conditional comments.
TEST(HybridTemplates, KeepWhatEveryReaderNeeds)
{
    const QStringList names = QDir(QStringLiteral(KV_TEST_DATA_DIR "/hybrid")).entryList({"*.html"});
    ASSERT_EQ(names.size(), 5);
    for (const QString& name : names)
    {
        SCOPED_TRACE(name.toStdString());
        QFile file(QStringLiteral(KV_TEST_DATA_DIR "/hybrid/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        const QString filtered = RemoveActiveContent(html);
        for (const char* kept : {
                 "role=\"[a-z]+\"",
                 "aria-[a-z]+=\"[^\"]*\"",
                 "href=\"tel:[^\"]*\"",
                 "<!--\\[if [^\\]]+\\]>",
                 "<!\\[endif\\]-->",
                 "<!--\\[if !mso\\]><!-->",
                 "<!--<!\\[endif\\]-->",
                 "mso-[a-z-]+:[^;\"]*",
                 "#[0-9a-f]{6}\\b",
             })
        {
            const QStringList before = AllMatches(html, kept);
            EXPECT_EQ(AllMatches(filtered, kept), before) << kept;
        }
        EXPECT_FALSE(AllMatches(html, "role=").isEmpty());
        EXPECT_FALSE(AllMatches(html, "<!--\\[if").isEmpty());
        // The table layout for Outlook is still there, inside its comments.
        const QStringList outlookTables = AllMatches(html, "<!--\\[if [^\\]]+\\]>\\s*<table");
        EXPECT_EQ(AllMatches(filtered, "<!--\\[if [^\\]]+\\]>\\s*<table"), outlookTables);
        EXPECT_THAT(ActiveContentOracle::Findings(filtered), testing::IsEmpty());
        EXPECT_THAT(ActiveContentOracle::Findings(AsOutlookReadsIt(filtered), true), testing::IsEmpty());
        EXPECT_EQ(RemoveActiveContent(filtered), filtered);
    }
}

// Each hostile case inside a conditional comment, both where Outlook reads it and where only the
// others do: neither a browser nor a word-processor mail program finds anything active.
TEST(HybridTemplates, NothingActiveHidesInAConditionalComment)
{
    const std::pair<const char*, const char*> wrappers[] = {
        {"<!--[if mso]>", "<![endif]-->"},
        {"<!--[if (gte mso 9)|(IE)]>\n", "\n<![endif]-->"},
        {"<!--[if !mso]><!-->", "<!--<![endif]-->"},
    };
    for (const auto& [open, close] : wrappers)
    {
        for (const HostileCase& hostile : HostileCases)
        {
            SCOPED_TRACE(std::string(hostile.name) + " in " + open);
            const QString input = QStringLiteral("<p>before</p>") + QString::fromLatin1(open) +
                                  HostileHtml(hostile) + QString::fromLatin1(close) +
                                  QStringLiteral("<p>after</p>");
            EXPECT_THAT(ActiveContentOracle::Findings(AsOutlookReadsIt(input)),
                        testing::Not(testing::IsEmpty()));
            const QString output = RemoveActiveContent(input);
            EXPECT_THAT(ActiveContentOracle::Findings(output), testing::IsEmpty()) << output.toStdString();
            EXPECT_THAT(ActiveContentOracle::Findings(AsOutlookReadsIt(output), true), testing::IsEmpty())
                << output.toStdString();
            EXPECT_THAT(ActiveContentOracle::Findings(AsABrowserReadsIt(output)), testing::IsEmpty())
                << output.toStdString();
            EXPECT_FALSE(output.contains(ListenerAddress)) << output.toStdString();
            EXPECT_TRUE(output.startsWith(QStringLiteral("<p>before</p>"))) << output.toStdString();
            EXPECT_EQ(RemoveActiveContent(output), output);
        }
    }
}

// A conditional comment that a browser ends early ends there, and what follows is filtered as
// markup of the page; one whose markup would open another comment goes whole; one whose markup
// is clean stays exactly as written.
TEST(HybridTemplates, ConditionalCommentsThatABrowserEndsEarlyGo)
{
    const std::pair<const char*, const char*> cases[] = {
        // A browser ends these at "--!>" and reads what follows as markup of the page.
        {"<!--[if mso]><p title=\"--!><img src=x onerror=alert(1)>\">t</p><![endif]-->",
         "<img src=\"x\" />\">t"},
        {"<!--[if mso]><p>a --!> b</p><![endif]-->", " b"},
        {"<!--[if mso]><p title=\"<!--\">t</p><![endif]-->", ""},
        {"<!--[if mso]><table role=\"presentation\"><tr><td width=\"600\"><![endif]-->",
         "<!--[if mso]><table role=\"presentation\"><tr><td width=\"600\"><![endif]-->"},
        {"<!--[if gte mso 9]><script>x()</script><![endif]-->", "<!--[if gte mso 9]><![endif]-->"},
        {"<!-- [if mso]><p>x</p><![endif]-->", ""},
        {"<!--[if mso]><p>x</p>-->", ""},
        {"<!--[if !mso]><!--><p>x</p><!--<![endif]-->", "<!--[if !mso]><!--><p>x</p><!--<![endif]-->"},
    };
    for (const auto& [html, filtered] : cases)
        EXPECT_EQ(RemoveActiveContent(QString::fromUtf8(html)).toStdString(), filtered) << html;
}

TEST(HybridTemplates, RolesLabelsAndPhoneLinksAreAllowed)
{
    EXPECT_TRUE(IsAllowedContentAttribute(QStringLiteral("table"), QStringLiteral("role"), "presentation"));
    EXPECT_TRUE(IsAllowedContentAttribute(QStringLiteral("a"), QStringLiteral("aria-label"), "Call us"));
    EXPECT_TRUE(IsAllowedContentAttribute(QStringLiteral("td"), QStringLiteral("ARIA-HIDDEN"), "true"));
    EXPECT_FALSE(IsAllowedContentAttribute(QStringLiteral("td"), QStringLiteral("aria-"), "x"));
    EXPECT_FALSE(IsAllowedContentAttribute(QStringLiteral("td"), QStringLiteral("aria-x:y"), "x"));
    EXPECT_TRUE(IsAllowedAddress(QStringLiteral("tel:+44-1632-960123"), AddressUse::Link));
    EXPECT_FALSE(IsAllowedAddress(QStringLiteral("tel:+441632960123"), AddressUse::Picture));
}
} // namespace
