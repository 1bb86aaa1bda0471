/*
 * Tests CSS rule matching. CX2CssParser turns a sheet into owned rules and CX2Validator parses the
 * page. CCssRuleMatch then walks the page from its root and calls back each element with the rules
 * that select it, ordered from the weakest to the one that wins, or gives one property's value for
 * a single element. The helpers Rules and SelectingRules connect these steps, so most cases are
 * just a sheet, a page and the expected rule list. Further tests cover class-name splitting,
 * stopping a walk part way, and rewriting the element names inside a selector.
 */
#include "x2/CssRuleMatch.h"
#include "x2/CssProperties.h"
#include "x2/DocumentMode.h"
#include "x2/X2CssParser.h"

#include "x2/X2TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Borrows raw pointers from the sheet's owning list, so the sheet must outlive the CCssRuleMatch
// built from them; both callers keep it in the same scope.
std::vector<const CX2StyleSheet*> Rules(const X2StyleSheetList& sheet)
{
    std::vector<const CX2StyleSheet*> rules;
    for (const auto& rule : sheet)
        rules.push_back(rule.get());
    return rules;
}

// The rules that select the element titled "t", each as "selector{declarations}", in the order
// in which they win, in the mode that the page's document type gives.
QStringList SelectingRules(const char* css, const char* html)
{
    X2StyleSheetList sheet;
    // The parse result is not checked here; a sheet that fails to parse shows up as wrong expected
    // rules instead.
    CX2CssParser().ParseStyleSheet(QString::fromLatin1(css), sheet);
    CX2Validator document;
    EXPECT_TRUE(document.ParseHtml(QString::fromLatin1(html)));
    QStringList found;
    // The document type of the parsed page decides quirks or standards mode, and the letter-case
    // cases below depend on that choice.
    CCssRuleMatch(Rules(sheet), DocumentModeOf(document.GetRoot()))
        .ForEachSelected(document.GetRoot(),
                         [&](CX2Element& element, const std::vector<const CX2StyleSheet*>& rules)
                         {
                             // Every element other than the one titled "t" is skipped, so found
                             // holds only the target's rules.
                             if (element.GetAttributeValue(QStringLiteral("title")) != QLatin1String("t"))
                                 return;
                             for (const CX2StyleSheet* rule : rules)
                                 found << rule->GetSelector() + u'{' + rule->FormatDeclarations(false) + u'}';
                         });
    return found;
}
} // namespace

TEST(CssRuleMatch, SelectsByNameIdClassListAndAncestors)
{
    const struct
    {
        const char* name;
        const char* css;
        const char* html;
        QStringList expected;
    } cases[] = {
        {"any class of the list, in any case and white space",
         ".note{a:1} .big{b:1} .small{c:1}",
         "<p title=\"t\" class=\"Note\tBIG\n\">x</p>",
         {".note{a:1;}", ".big{b:1;}"}},
        {"compound classes and an element",
         "p.big.note{a:1} .note.small{b:1} span.note{c:1} p{d:1}",
         "<p title=\"t\" class=\"note big\">x</p>",
         {"p{d:1;}", "p.big.note{a:1;}"}},
        {"an id in any case", "#Main{a:1} #other{b:1}", "<p title=\"t\" id=\"main\">x</p>", {"#Main{a:1;}"}},
        {"classes and ids in their own case under a document type, element names in any",
         ".Big{a:1} .big{b:1} #Top{c:1} #top{d:1} P.big{e:1}",
         "<!DOCTYPE html><p title=\"t\" class=\"big\" id=\"top\">x</p>",
         {".big{b:1;}", "P.big{e:1;}", "#top{d:1;}"}},
        {"an old document type reads in quirks mode",
         ".Big{a:1} #Top{b:1}",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><p title=\"t\" class=\"big\" "
         "id=\"top\">x</p>",
         {".Big{a:1;}", "#Top{b:1;}"}},
        {"ancestors at any depth, in order",
         "table b{a:1} div b{b:1} td td b{c:1} td table td b{d:1} b td{e:1}",
         "<table><tr><td><table><tr><td><b title=\"t\">x</b></td></tr></table></td></tr></table>",
         {"table b{a:1;}", "td td b{c:1;}", "td table td b{d:1;}"}},
        {"the more specific later, of equal ones the later in the sheet",
         ".a{x:1} p{x:2} .a{x:3}",
         "<p title=\"t\" class=\"a\">x</p>",
         {"p{x:2;}", ".a{x:1;}", ".a{x:3;}"}},
        {"nothing that selects it", "div{a:1} .b{b:1}", "<p title=\"t\" class=\"bb\">x</p>", {}},
        {"a class named twice selects once, an id and classes of every kind in their order",
         "p{a:1} .b{b:1} #i{c:1} .c.b{d:1} div p.b{e:1}",
         "<div><p title=\"t\" id=\"i\" class=\"b c B\">x</p></div>",
         {"p{a:1;}", ".b{b:1;}", "div p.b{e:1;}", ".c.b{d:1;}", "#i{c:1;}"}},
        {"the universal selector selects every element and counts for nothing",
         "p{a:1} *{a:2} * *{b:1} div *.b{c:1} *{d:1}",
         "<div><p title=\"t\" class=\"b\">x</p></div>",
         {"*{a:2;}", "* *{b:1;}", "*{d:1;}", "p{a:1;}", "div *.b{c:1;}"}},
        {"attribute selectors of every operator count as classes",
         "[data-block]{a:1} [data-block=hero] a{b:1} [data-block=Hero] a{c:1} "
         "a[href^='https:'][href$=\".pdf\"]{d:1} a[href*=\"/files \" ]{e:1} a[rel~=next]{f:1} "
         "a[lang|=en]{g:1} a[rel~=nex]{h:1} a[href^='HTTPS' i]{i:1} a{j:1} [title = \"t\"]{k:1}",
         "<td data-block=\"hero\"><a title=\"t\" lang=\"en-GB\" rel=\"prev next\" "
         "href=\"https://x.test/files /a.pdf\">x</a></td>",
         {"a{j:1;}", "[title = \"t\"]{k:1;}", "[data-block=hero] a{b:1;}", "a[href*=\"/files \" ]{e:1;}",
          "a[rel~=next]{f:1;}", "a[lang|=en]{g:1;}", "a[href^='HTTPS' i]{i:1;}",
          "a[href^='https:'][href$=\".pdf\"]{d:1;}"}},
        {"ancestors by id, classes and the root, in the letter case of quirks mode",
         ":root .Wrap #Box p{a:1} .wrap p{b:1} html body div p{c:1} .nowhere p{d:1} #box .wrap p{e:1}",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><body><div class=\"wrap\">"
         "<div id=\"box\"><p title=\"t\">x</p></div></div></body></html>",
         {"html body div p{c:1;}", ".wrap p{b:1;}", ":root .Wrap #Box p{a:1;}"}},
        {"the root is the html element only, as specific as a class",
         ":root{a:1} html{a:2} :root p{b:1} html:root{c:1}",
         "<html title=\"t\"><body><p>x</p></body></html>",
         {"html{a:2;}", ":root{a:1;}", "html:root{c:1;}"}},
        {"an id with classes in either order, and with the name",
         "#a.b{a:1} .b#a{b:1} p#a.b{c:1} #a.c{d:1} div#a{e:1}",
         "<p title=\"t\" id=\"a\" class=\"b\">x</p>",
         {"#a.b{a:1;}", ".b#a{b:1;}", "p#a.b{c:1;}"}},
        {":is(), :where() and :not() of compound lists, by the specificity a browser gives them",
         "p:is(.x, #t){a:1} :where(#t, .y) {b:1} p:not(.y, [lang]){c:1} p:not(.x){d:1} "
         ":is(div, section) p{e:1} :where(section) p{f:1} p:hover{g:1} div > p{h:1} p:has(b){i:1}",
         "<div><p title=\"t\" id=\"t\" class=\"x\">x</p></div>",
         {":where(#t, .y){b:1;}", ":is(div, section) p{e:1;}", "p:not(.y, [lang]){c:1;}",
          "p:is(.x, #t){a:1;}"}},
    };
    // Each case checks both which rules select the element and their order. For ".a{x:1} p{x:2}
    // .a{x:3}", p has specificity (0,0,1), below both .a rules at (0,1,0), so it comes first. The
    // two equal .a rules follow in sheet order, and x:3 wins.
    for (const auto& c : cases)
        EXPECT_EQ(SelectingRules(c.css, c.html), c.expected) << c.name;
}

// ValueFor looks only at the given element's own compound selectors and returns an empty string
// when no rule sets the property.
TEST(CssRuleMatch, TheWinningRuleOfOnePartGivesTheValue)
{
    const struct
    {
        const char* css;
        const char* value;
    } cases[] = {
        {"a.btn{color:red} .btn{color:blue} .big{color:green}", "red"},
        {".btn{color:blue} .big{color:green} .big{font-size:9px}", "green"},
        // The element's ancestors are not known: a rule of two parts cannot select it.
        {"p .btn{color:red}", ""},
        {".other{color:red}", ""},
    };
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(QStringLiteral("<p><a class=\"big btn\">x</a></p>")));
    const CX2Element* link = document.GetRoot().FindElementByName(QStringLiteral("a"));
    ASSERT_TRUE(link);
    for (const auto& c : cases)
    {
        X2StyleSheetList sheet;
        CX2CssParser().ParseStyleSheet(QString::fromLatin1(c.css), sheet);
        // In the first case, a.btn (0,1,1) outranks .btn and .big (0,1,0), so the value is red. In
        // the second, .btn and .big tie and the later .big gives green; the font-size rule sets no
        // color.
        EXPECT_EQ(CCssRuleMatch(Rules(sheet), DocumentMode::Standards)
                      .ValueFor(*link, CssPropertyIdFromName(QStringLiteral("color"))),
                  QString::fromLatin1(c.value))
            << c.css;
    }
}

TEST(CssRuleMatch, ClassNamesAreSplitAtHtmlWhiteSpaceOnly)
{
    // Splitting happens at space, tab, CR, LF and form feed, and runs of blanks give no empty
    // names.
    EXPECT_EQ(ClassNames(QStringLiteral(" a\tb\r\nc\fd  ")), QStringList({"a", "b", "c", "d"}));
    // A no-break space is part of a name, as browsers read it.
    EXPECT_EQ(ClassNames(QStringLiteral("a\u00A0b c")), QStringList({"a\u00A0b", "c"}));
    // The match is against whole names only, so "sys_div" is found in "x sys_div" but not in
    // "sys_divider".
    EXPECT_TRUE(HasClassName(QStringLiteral("x sys_div"), QStringLiteral("sys_div")));
    EXPECT_FALSE(HasClassName(QStringLiteral("sys_divider"), QStringLiteral("sys_div")));
}

// Abort stops the style step of a page at the element where it was given: none after it is
// called back.
TEST(CssRuleMatch, StopsWhereItIsStopped)
{
    X2StyleSheetList sheet;
    CX2CssParser().ParseStyleSheet(QStringLiteral("p{color:red} .late{color:blue}"), sheet);
    CX2Validator document;
    ASSERT_TRUE(document.ParseHtml(QStringLiteral("<p title=\"1\">a</p><div><p title=\"2\">b</p>"
                                                  "<p title=\"3\" class=\"late\">c</p></div>")));
    QStringList called;
    bool aborted = false;
    // Only elements that some rule selects are called back. The div is selected by no rule, so the
    // second call is the p titled "2".
    CCssRuleMatch(Rules(sheet), DocumentMode::Standards)
        .ForEachSelected(
            document.GetRoot(),
            [&](CX2Element& element, const std::vector<const CX2StyleSheet*>&)
            {
                called << element.GetAttributeValue(QStringLiteral("title"));
                // The stop predicate is read after each call. Once two elements have been called
                // back it returns true, and the p titled "3" is never reached, even though .late
                // would select it.
                aborted = called.size() == 2;
            },
            [&] { return aborted; });
    EXPECT_EQ(called, QStringList({"1", "2"}));
}

// Only the names that select elements change: not classes, ids, pseudo-classes, attribute names
// and values, strings, comments or the steps of nth-child.
TEST(CssRuleMatch, ReplacesOnlyTheElementNamesOfASelector)
{
    const struct
    {
        const char* selector;
        const char* replaced;
    } cases[] = {
        {"center", "[center]"},
        {"table.body CENTER", "[table].body [center]"},
        {"#center > .center:hover + center", "#center > .center:hover + [center]"},
        {"table[class=\"body center\"] td[data-x='a]b']",
         "[table][class=\"body center\"] [td][data-x='a]b']"},
        {"p:not(h1):nth-child(2n+1)::first-line", "[p]:not([h1]):nth-child(2n+1)::first-line"},
        {"*.x, h2~h3 /* center */", "*.x, [h2]~[h3] /* center */"},
        {"x-card\\:wide .a", "[x-card:wide] .a"},
    };
    // The callback receives each element name with escapes resolved: "x-card\\:wide" reaches it as
    // "x-card:wide", which is why the result shows the bare colon. Text inside brackets, strings,
    // comments and nth-child steps is copied through unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceSelectorElementNames(QLatin1String(c.selector),
                                              [](const QString& name) { return u'[' + name + u']'; }),
                  QLatin1String(c.replaced))
            << c.selector;
    // A name given back stays as written, escapes and letter case too.
    EXPECT_EQ(ReplaceSelectorElementNames(QStringLiteral("X-Card\\:wide TD"),
                                          [](const QString& name) { return name; }),
              QStringLiteral("X-Card\\:wide TD"));
}
