#pragma once

#include "support/Html5Text.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Content that real pages and e-mails bring and that every road in must keep as a browser reads
// it: the words, which of them are links, Outlook's conditional comments with their VML. Only
// active content goes.
struct KeptContentCase
{
    const char* name;
    const char* html;
    // Each is found in a comment of what a road writes.
    std::initializer_list<const char*> keptInComments;
};

inline constexpr const char* VmlButton =
    "<!--[if mso]><v:roundrect xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:w=\"urn:schemas-microsoft-com:office:word\" href=\"%1\" style=\"height:40px;v-text-anchor:middle;"
    "width:200px;\" arcsize=\"10%\" strokecolor=\"#1e3650\" fillcolor=\"#556270\"><v:fill type=\"tile\" "
    "src=\"http://example.org/bg.gif\" color=\"#556270\" /><w:anchorlock/><center "
    "style=\"color:#ffffff;\">Shop "
    "now</center></v:roundrect><![endif]--><!--[if !mso]><!--><a href=\"%1\">Shop now</a><!--<![endif]-->"
    "<p>After the button</p>";

inline const KeptContentCase KeptContentCases[] = {
    {"InlineLooks",
     "<p>Hello <small>small</small> <u>under</u> <sup>2</sup> <font color=red>red</font> <s>struck</s> "
     "<code>code</code> world</p>",
     {}},
    {"QuoteAndPreformatted", "<blockquote>Quoted words</blockquote><pre>Fixed  text\nsecond line</pre>", {}},
    {"SectionsOfAPage",
     "<header>Top</header><main><article><section>Inside</section><section>Next</section></article></main>"
     "<footer>Bottom</footer>",
     {}},
    {"SelfClosedLink", "<p><a href=\"http://x.example/\"/>home</a> and more</p><p>Later paragraph</p>", {}},
    {"CommentEndedByBang", "<p>One</p><!-- note --!><p>Two</p><!-- later --><p>Three</p>", {}},
    {"ColumnsAndWordBreaks",
     "<table><colgroup><col width=\"50\"><col width=\"50\"></colgroup><tr><th>Head</th><td>Left</td></tr>"
     "</table><p>long<wbr>word</p>",
     {}},
    {"GhostTable",
     "<!--[if mso]><table role=\"presentation\" width=\"600\"><tr><td><![endif]--><div>Ghost content</div>"
     "<!--[if mso]></td></tr></table><![endif]-->",
     {"<table role=\"presentation\" width=\"600\"><tr><td>", "</td></tr></table>"}},
    {"VmlButtonWithWebAddress",
     "",
     {"<v:roundrect", "href=\"http://example.org/shop\"", "<v:fill", "<w:anchorlock", "Shop now"}},
    {"VmlButtonWithScript", "", {"<v:roundrect", "<v:fill", "<w:anchorlock", "Shop now"}},
    {"NestedConditionalComment",
     "<p>Before nest</p><!--[if mso]><!--[if gte mso 9]><p>Nested</p><![endif]--><![endif]--><p>After "
     "nest</p>",
     {"<p>Nested</p>"}},
    // A browser hides the rest of the page, and so does every road.
    {"UnterminatedConditionalComment", "<p>Before</p><!--[if mso]><table><tr><td>Never ended", {}},
};

// The case's HTML between two marked paragraphs: a comment it begins with is part of the body,
// and the marks tell its words and attributes from those a road puts around it (see
// Html5Text::Marked). The VML buttons are built around their address.
inline QString KeptContentHtml(const KeptContentCase& c)
{
    const QString name = QString::fromLatin1(c.name);
    QString html = QString::fromUtf8(c.html);
    if (name == QLatin1String("VmlButtonWithWebAddress"))
        html = QString::fromLatin1(VmlButton).arg(QLatin1String("http://example.org/shop"));
    else if (name == QLatin1String("VmlButtonWithScript"))
        html = QString::fromLatin1(VmlButton).arg(QLatin1String("javascript:alert(1)"));
    return QStringLiteral("<p>BEFORE</p>") + html + QStringLiteral("<p>AFTER</p>");
}

// The words from the mark before the case to the one after it, or to the end where the case
// hides the rest of the page.
inline QStringList MarkedWords(const QStringList& words)
{
    const qsizetype before = words.indexOf(QLatin1String("BEFORE"));
    const qsizetype after = words.lastIndexOf(QLatin1String("AFTER"));
    if (before < 0)
        return QStringList();
    return words.mid(before, after < before ? -1 : after + 1 - before);
}

// A whole conditional comment, or one of the two markers around markup for other readers; one
// that never ends is none.
inline bool IsConditional(const QString& comment)
{
    return (comment.startsWith(QLatin1String("[if ")) &&
            (comment.endsWith(QLatin1String("<![endif]")) || comment.endsWith(QLatin1String("]><!")))) ||
           comment == QLatin1String("<![endif]");
}

// What a road wrote of the case, as a browser reads it, against what a browser reads in the
// input: the same words, the same of them in links, no attribute of the input changed, no comment
// marker shown, no script address, the conditional comments that held nothing to remove unchanged
// and the named markup kept. A road that only parses and writes keeps every comment and every
// attribute as it was.
inline void ExpectKept(const KeptContentCase& c, const Html5Text::Reading& input,
                       const Html5Text::Reading& output, const QString& written, bool everyComment)
{
    SCOPED_TRACE(written.toStdString());
    EXPECT_EQ(MarkedWords(output.words), MarkedWords(input.words));
    EXPECT_EQ(output.linked, input.linked);
    EXPECT_EQ(Html5Text::AttributeDisagreement(input.marked, output.marked), QString());
    for (const QString& word : output.words)
        EXPECT_FALSE(word.contains(QLatin1String("<!")) || word.contains(QLatin1String("[if")))
            << word.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("javascript:"), Qt::CaseInsensitive));
    if (everyComment)
    {
        EXPECT_EQ(output.comments, input.comments);
        EXPECT_EQ(output.marked, input.marked);
        return;
    }
    for (const QString& comment : input.comments)
    {
        if (IsConditional(comment) && !comment.contains(QLatin1String("<!--")) &&
            !comment.contains(QLatin1String("javascript:")))
            EXPECT_TRUE(output.comments.contains(comment)) << comment.toStdString();
    }
    for (const char* kept : c.keptInComments)
    {
        bool found = false;
        for (const QString& comment : output.comments)
            found = found || (IsConditional(comment) && comment.contains(QLatin1String(kept)));
        EXPECT_TRUE(found) << kept;
    }
}
