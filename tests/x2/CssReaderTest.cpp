#include "x2/CssReader.h"
#include "x2/ActiveContentFilter.h"
#include "x2/PageAddresses.h"
#include "x2/X2CssParser.h"

#include <gtest/gtest.h>

// Where a string ends as a browser's tokenizer ends it: at its quote, not at an escaped one; at an
// unescaped line break, unclosed; an escaped line break continues it.
TEST(CssReader, StringsEndWhereABrowserEndsThem)
{
    const struct
    {
        const char* css;
        qsizetype end;
        const char* text;
        bool closed;
    } cases[] = {
        {"'ab'c", 4, "ab", true},    {"\"a\\\"b\";", 6, "a\"b", true}, {"'a\nb'", 2, "a", false},
        {"'a\\\nb'", 6, "ab", true}, {"'a\\62 c'", 8, "abc", true},    {"'open", 5, "open", false},
    };
    for (const auto& c : cases)
    {
        QString text;
        bool closed = false;
        EXPECT_EQ(CssStringEnd(QString::fromUtf8(c.css), 0, &text, &closed), c.end) << c.css;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.css;
        EXPECT_EQ(closed, c.closed) << c.css;
    }
    EXPECT_EQ(CssCommentEnd(QStringLiteral("/* a */b"), 0), 7);
    EXPECT_EQ(CssCommentEnd(QStringLiteral("/*/ a"), 0), 5);
}

// The url finder, the rule parser and the content filter read the same strings: a comment's
// opening or a ";" inside a string ends nothing, an escaped quote does not end the string, and a
// line break ends it in all three.
TEST(CssReader, TheUrlFinderTheParserAndTheFilterAgree)
{
    const QString quoted = QStringLiteral("p { font-family: \"a/*\\\";b\"; background: url(img/x.png) }");
    EXPECT_EQ(CssUrlAddresses(quoted), QStringList{QStringLiteral("img/x.png")});
    X2StyleSheetList rules;
    ASSERT_TRUE(CX2CssParser().ParseStyleSheet(quoted, rules));
    ASSERT_EQ(rules.size(), 1u);
    ASSERT_EQ(rules[0]->GetDeclarationCount(), 2);
    EXPECT_EQ(rules[0]->GetDeclaration(0).value, QStringLiteral("\"a/*\\\";b\""));
    EXPECT_EQ(CleanCss(quoted), quoted);

    const QString broken = QStringLiteral("p { content: \"x\n; background: url(javascript:x); color: red }");
    EXPECT_EQ(CssUrlAddresses(broken), QStringList{QStringLiteral("javascript:x")});
    const QString cleaned = CleanCss(broken);
    EXPECT_FALSE(cleaned.contains(QLatin1String("javascript"))) << cleaned.toStdString();
    EXPECT_TRUE(cleaned.contains(QLatin1String("color: red"))) << cleaned.toStdString();
    rules.clear();
    ASSERT_TRUE(CX2CssParser().ParseStyleSheet(broken, rules));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->GetDeclarationCount(), 3);
}
