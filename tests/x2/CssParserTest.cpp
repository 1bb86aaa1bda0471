/*
 * Exercises the CSS side of the x2 layer: splitting text on a separator, the table between
 * property names and ids, parsing a declaration list into a CX2StyleSheet, and parsing a whole
 * sheet into a list of rules that carry their selectors, enclosing at-rules, layer and
 * specificity. The two helpers at the top wrap CX2CssParser, so most cases compare the text
 * FormatDeclarations writes back, or the selectors in the order the parser emits them. Many cases
 * parse the written text again and expect it unchanged. The bound cases check that length, rule
 * count, declaration count and nesting depth stay limited on hostile input.
 */
#include "x2/CssProperties.h"
#include "x2/X2CssParser.h"
#include "x2/X2TextHelpers.h"

#include "x2/X2TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Parses a declaration list, as found in a style attribute, into a fresh rule. The parser's result
// is not checked, so bad input shows only in what the rule ends up holding.
CX2StyleSheet Declarations(const QString& text)
{
    CX2StyleSheet rule;
    CX2CssParser().ParseDeclarations(text, rule);
    return rule;
}

// Parses a whole sheet. A false result fails the current test without stopping it, and the rules
// collected so far are still returned.
X2StyleSheetList StyleSheet(const QString& css)
{
    X2StyleSheetList rules;
    EXPECT_TRUE(CX2CssParser().ParseStyleSheet(css, rules));
    return rules;
}

// Each rule's selector, with a "!" in front when it stands in an at-rule block.
QStringList MarkedSelectors(const char* css)
{
    QStringList rules;
    // Rules come in the order the parser emits them, so each expected list also fixes that order.
    for (const auto& rule : StyleSheet(QString::fromLatin1(css)))
        rules.append((rule->IsInsideAtRule() ? QStringLiteral("!") : QString()) + rule->GetSelector());
    return rules;
}
} // namespace

// Each separator ends one piece, so n separators give n+1 pieces. For example, ";;" gives three
// empty pieces, while empty text gives none at all.
TEST(SplitText, PiecesBetweenSeparators)
{
    const struct
    {
        const char* text;
        QStringList pieces;
    } cases[] = {
        {"", {}},          {"a", {"a"}},         {"a;b", {"a", "b"}},
        {"a;", {"a", ""}}, {";;", {"", "", ""}}, {"a;;b", {"a", "", "b"}},
    };
    for (const auto& c : cases)
    {
        QStringList pieces;
        SplitText(pieces, QString::fromLatin1(c.text), QStringLiteral(";"));
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
    // The pieces are appended to the list passed in, here after "x", and a separator of two
    // characters is matched whole.
    QStringList appended{QStringLiteral("x")};
    SplitText(appended, QStringLiteral("a::b"), QStringLiteral("::"));
    EXPECT_EQ(appended, (QStringList{"x", "a", "b"}));
}

// Lookup is exact: "Color" finds nothing, and 0 is the answer for a name without an entry.
// "background-attachment" has no entry even though browsers know it.
TEST(CssProperties, TableLookUpIsExact)
{
    EXPECT_EQ(CssPropertyIdFromName(QStringLiteral("color")), 300);
    EXPECT_EQ(CssPropertyIdFromName(QStringLiteral("Color")), 0);
    EXPECT_EQ(CssPropertyIdFromName(QStringLiteral("background-attachment")), 0);
    EXPECT_EQ(CssPropertyIdFromName(QStringLiteral("padding-bottom")), 241);
    EXPECT_EQ(CssPropertyNameFromId(50), QStringLiteral("background-repeat"));
    EXPECT_EQ(CssPropertyNameFromId(307), QStringLiteral("word-spacing"));
    EXPECT_EQ(CssPropertyNameFromId(1), QStringLiteral("<unknown>"));
    // Each id from 0 to 399 that has a name must map back to itself, which fails if two ids share
    // one name.
    for (int id = 0; id < 400; ++id)
    {
        const QString name = CssPropertyNameFromId(id);
        if (name != QLatin1String("<unknown>"))
        {
            EXPECT_EQ(CssPropertyIdFromName(name), id) << id;
        }
    }
}

// "COLOR" is found under id 300 once lowered, while the value "Red" keeps its case. The
// font-family value keeps its quotes and inner blanks. Id 225 is width (see the
// SetRemoveAndStoreById case), which was never declared here.
TEST(CssDeclarations, NamesAreLowerCasedAndValuesTrimmed)
{
    const CX2StyleSheet rule =
        Declarations(QStringLiteral("  COLOR : Red ;Font-Family: \"Arial Black\", sans"));
    ASSERT_EQ(rule.GetDeclarationCount(), 2);
    QString value;
    EXPECT_TRUE(rule.GetPropertyValue(300, value));
    EXPECT_EQ(value, QStringLiteral("Red"));
    EXPECT_TRUE(rule.GetPropertyValue(101, value));
    EXPECT_EQ(value, QStringLiteral("\"Arial Black\", sans"));
    EXPECT_FALSE(rule.GetPropertyValue(225, value));
}

// A repeated property keeps the slot of its first appearance and takes the last value. Every
// declaration is written as name:value followed by ";".
TEST(CssDeclarations, SecondValueOfAPropertyReplacesTheFirstInPlace)
{
    const CX2StyleSheet rule = Declarations(QStringLiteral("color:red;width:10px;color:blue"));
    EXPECT_EQ(rule.FormatDeclarations(false), QStringLiteral("color:blue;width:10px;"));
}

// Names without an id are stored with id 0 and their lowered name, and repeats are merged by that
// name. "WHITE-SPACE:pre" therefore replaces the earlier white-space, and six pieces give five
// declarations.
TEST(CssDeclarations, PropertiesOutsideTheTableAreWrittenBackInPlace)
{
    const CX2StyleSheet rule = Declarations(
        QStringLiteral("text-transform:uppercase; color:red; white-space:nowrap; list-style:none; "
                       "background-attachment:fixed; WHITE-SPACE:pre"));
    ASSERT_EQ(rule.GetDeclarationCount(), 5);
    EXPECT_EQ(rule.GetDeclaration(0).id, 0);
    EXPECT_EQ(rule.GetDeclaration(0).name, QStringLiteral("text-transform"));
    EXPECT_EQ(rule.FormatDeclarations(false),
              QStringLiteral("text-transform:uppercase;color:red;white-space:pre;list-style:none;"
                             "background-attachment:fixed;"));
    QString value;
    // Id 0 means "no id", so asking by it finds none of the five stored under it.
    EXPECT_FALSE(rule.GetPropertyValue(0, value));
}

// A ";" inside quotes or parentheses, or one that closes a character reference such as &quot; or
// &#X27;, stays in the value. Only the ";" between declarations splits the list.
TEST(CssDeclarations, SemicolonInsideQuotesParenthesesOrCharacterReferencesBelongsToTheValue)
{
    const struct
    {
        const char* text;
        const char* written;
    } cases[] = {
        {"background-image:url(data:image/png;base64,iVBOR=);font-family:'a;b';color:red",
         "background-image:url(data:image/png;base64,iVBOR=);font-family:'a;b';color:red;"},
        {"font-family: &quot;Nunito Sans&quot;, sans-serif; color: red",
         "font-family:&quot;Nunito Sans&quot;, sans-serif;color:red;"},
        {"font-family:&#39;A&#39;,&#X27;B&#x27;;color:red",
         "font-family:&#39;A&#39;,&#X27;B&#x27;;color:red;"},
        // An "&" that begins no reference leaves the ";" after it alone.
        {"font-family:A & B;color:red", "font-family:A & B;color:red;"},
        {"font-family:A&;color:red;width:&#;height:&#xg;top:&1a;",
         "font-family:A&;color:red;width:&#;height:&#xg;top:&1a;"},
    };
    // Each written form ends with ";" and has the blanks around the name and colon removed.
    for (const auto& c : cases)
        EXPECT_EQ(Declarations(QString::fromLatin1(c.text)).FormatDeclarations(false),
                  QString::fromLatin1(c.written))
            << c.text;
}

// A string, url( or parenthesis still open at the end is closed when written. For example,
// "font-family:'A;b" becomes "font-family:'A;b';", and without the closing quote a later
// declaration would be read as part of the string.
TEST(CssDeclarations, ValueLeftOpenAtTheEndIsClosedSoThatItCannotSwallowOthersWhenWritten)
{
    const struct
    {
        const char* text;
        const char* written;
    } cases[] = {
        {"x:;r:1;x:\"", "x:\"\";r:1;"},
        {"font-family:'A;b", "font-family:'A;b';"},
        {"background:url(a;b", "background:url(a;b);"},
        {"background:url(\"a;b", "background:url(\"a;b\");"},
        {"background:f(g(1);color:red", "background:f(g(1);color:red);"},
        // A reference left without its ";" must not take the declaration's.
        {"o:;':\"';i:;\":;o:&#2", "o:&#2 ;':\"';i:;\":;"},
        // The line break that ended the string is trimmed, so the written string ends nowhere.
        {"x:;r:\";o:;\":;x:\"a */ b\n", "x:\"a */ b\";r:\";o:;\":;"},
        // An escape the end cuts off would escape the closer written after it.
        {"x:;r:\";o:;\":;x:\"\\", "x:\"\";r:\";o:;\":;"},
        {"background:url(a\\", "background:url(a);"},
        {"a:e\r\\;b:f \\ \\", "a:e;b:f;"},
        {"x:\"a\\\\", "x:\"a\\\\\";"},
    };
    // In the first case the empty "x:" is dropped, the later "x:\"" takes the first slot, and the
    // open quote is closed to give x:"";.
    for (const auto& c : cases)
    {
        const QString written = Declarations(QString::fromLatin1(c.text)).FormatDeclarations(false);
        EXPECT_EQ(written, QString::fromLatin1(c.written)) << c.text;
        // Reading the written text again must give the same text, so the closing does not drift on
        // a second pass.
        EXPECT_EQ(Declarations(written).FormatDeclarations(false), written) << c.text;
    }
}

// "!important" is matched without regard to case and with blanks allowed around the "!". It is
// taken off the value and kept as a flag.
TEST(CssDeclarations, ImportantIsAFlagAndTheValueIsWithoutIt)
{
    const struct
    {
        const char* text;
        const char* value;
        bool important;
    } cases[] = {
        {"color:red !important", "red", true},
        {"color:red!important", "red", true},
        {"color:red ! IMPORTANT ", "red", true},
        {"width:calc(100% - 2px)  !Important", "calc(100% - 2px)", true},
        {"color:red", "red", false},
        // Inside a string or after an escape it is text of the value.
        {"font-family:'A !important'", "'A !important'", false},
        {"font-family:'A !important", "'A !important'", false},
        {"content:\\!important", "\\!important", false},
        {"color:red important", "red important", false},
        {"color:red !importantly", "red !importantly", false},
    };
    // Each case is one declaration, so a value whose "!important" is text must not split into two.
    for (const auto& c : cases)
    {
        const CX2StyleSheet rule = Declarations(QString::fromLatin1(c.text));
        ASSERT_EQ(rule.GetDeclarationCount(), 1) << c.text;
        EXPECT_EQ(rule.GetDeclaration(0).value, QString::fromLatin1(c.value)) << c.text;
        EXPECT_EQ(rule.GetDeclaration(0).important, c.important) << c.text;
    }
}

// Within one block, a plain declaration does not replace an important one, but a later important
// one replaces a plain one. For example, width:1px is followed by width:2px !important, and 2px
// wins.
TEST(CssDeclarations, ImportantBeatsALaterDeclarationOfItsBlockAndIsWrittenBack)
{
    // A browser keeps the red: in one block an important declaration beats a later plain one.
    const CX2StyleSheet rule =
        Declarations(QStringLiteral("color:red !important;color:blue;width:1px;width:2px !important"));
    EXPECT_EQ(rule.FormatDeclarations(false), QStringLiteral("color:red !important;width:2px !important;"));
    EXPECT_EQ(Declarations(rule.FormatDeclarations(false)).FormatDeclarations(false),
              rule.FormatDeclarations(false));
    // Declarations inside an at-rule block keep the flag the same way, and the value is stored
    // without it.
    const X2StyleSheetList rules =
        StyleSheet(QStringLiteral("@media (max-width:480px){.a{width:100%!important}}"));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_TRUE(rules[0]->GetDeclaration(0).important);
    EXPECT_EQ(rules[0]->GetDeclaration(0).value, QStringLiteral("100%"));
}

// "junk" has no colon and ":x" has no name, so both are dropped along with the empty pieces.
// Neither may join the following declaration.
TEST(CssDeclarations, PieceWithoutColonDoesNotSwallowTheNextName)
{
    const CX2StyleSheet rule = Declarations(QStringLiteral("junk; color:red;;; :x; width:1px"));
    EXPECT_EQ(rule.FormatDeclarations(false), QStringLiteral("color:red;width:1px;"));
}

// With the quote flag set, each double quote is written as a single quote. An empty rule writes an
// empty string, with no stray ";".
TEST(CssDeclarations, QuoteFlagTurnsDoubleQuotesIntoSingle)
{
    const CX2StyleSheet rule =
        Declarations(QStringLiteral("font-family:\"Trebuchet MS\",Arial;quotes:\"<\" \">\""));
    EXPECT_EQ(rule.FormatDeclarations(true),
              QStringLiteral("font-family:'Trebuchet MS',Arial;quotes:'<' '>';"));
    EXPECT_EQ(Declarations(QString()).FormatDeclarations(true), QString());
}

// All four setters feed one ordered list. SetDeclaration with id 300 replaces red in color's slot,
// and StoreProperty under id 0 adds nothing that gets written.
TEST(CssDeclarations, SetRemoveAndStoreById)
{
    CX2StyleSheet rule;
    rule.StoreProperty(300, QStringLiteral("red"));
    rule.SetPropertyValue(225, QStringLiteral("10px"));
    rule.SetPropertyByName(QStringLiteral("white-space"), QStringLiteral("nowrap"));
    rule.SetDeclaration({300, QStringLiteral("blue"), QString()});
    rule.StoreProperty(0, QStringLiteral("lost")); // no name to write it under
    EXPECT_EQ(rule.FormatDeclarations(false), QStringLiteral("color:blue;width:10px;white-space:nowrap;"));
    // Removing an id that is absent (226) changes nothing.
    rule.RemoveProperty(300);
    rule.RemoveProperty(226);
    EXPECT_EQ(rule.FormatDeclarations(false), QStringLiteral("width:10px;white-space:nowrap;"));
}

// Once MaxDeclarations distinct names are held, new names are dropped. A repeat of a held name
// still replaces its value, so x-0 in slot 0 ends up as "2".
TEST(CssDeclarations, ManyDistinctUnknownPropertiesAreBounded)
{
    QString text;
    for (int i = 0; i < CX2StyleSheet::MaxDeclarations + 50; ++i)
        text += QStringLiteral("x-%1:1;").arg(i);
    text += QStringLiteral("x-0:2;");
    const CX2StyleSheet rule = Declarations(text);
    EXPECT_EQ(rule.GetDeclarationCount(), CX2StyleSheet::MaxDeclarations);
    EXPECT_EQ(rule.GetDeclaration(0).value, QStringLiteral("2"));
}

// Each selector of a comma list becomes its own rule with the block's declarations, and empty
// selectors between commas are skipped. "H1, h2 ,," gives two rules, and p.Note and td give one
// each, for four in all.
TEST(CssStyleSheet, OneRulePerSelectorOfEveryBlock)
{
    const X2StyleSheetList rules = StyleSheet(
        QStringLiteral("H1, h2 ,, {color:red}\n p.Note {} td { COLOR: blue; background-attachment:fixed }"));
    ASSERT_EQ(rules.size(), 4u);
    // A selector stays as written; its element names are read in lower case, its classes and ids
    // in their own, which a page in standards mode matches.
    EXPECT_EQ(rules[0]->GetSelector(), QStringLiteral("H1"));
    EXPECT_EQ(rules[0]->GetSelectorElement(0), QStringLiteral("h1"));
    EXPECT_EQ(rules[1]->GetSelector(), QStringLiteral("h2"));
    EXPECT_EQ(rules[0]->FormatDeclarations(false), QStringLiteral("color:red;"));
    EXPECT_EQ(rules[1]->FormatDeclarations(false), QStringLiteral("color:red;"));
    EXPECT_EQ(rules[2]->GetSelector(), QStringLiteral("p.Note"));
    EXPECT_EQ(rules[2]->GetSelectorClass(0), QStringLiteral("Note"));
    EXPECT_EQ(rules[2]->GetDeclarationCount(), 0);
    EXPECT_EQ(rules[3]->FormatDeclarations(false), QStringLiteral("color:blue;background-attachment:fixed;"));
    // Text with no brace, or a block that never closes at top level, yields no rule.
    EXPECT_TRUE(StyleSheet(QStringLiteral("p color:red")).empty());
    EXPECT_TRUE(StyleSheet(QStringLiteral("p {color:red")).empty());
}

TEST(CssStyleSheet, CommentsAreRemovedWithoutCostingTheClosingBrace)
{
    const X2StyleSheetList rules =
        StyleSheet(QStringLiteral("/* head */p { color: red /* why */}/*/ td {color:blue} */ a{width:1px}"
                                  "/*////// RESET STYLES //////*/ b{}"));
    // "/*/" opens a comment that runs to the next "*/".
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0]->GetSelector(), QStringLiteral("p"));
    EXPECT_EQ(rules[0]->FormatDeclarations(false), QStringLiteral("color:red;"));
    EXPECT_EQ(rules[1]->GetSelector(), QStringLiteral("a"));
    EXPECT_EQ(rules[2]->GetSelector(), QStringLiteral("b"));
    // CSS ends an unclosed comment at the end of the text.
    EXPECT_EQ(StyleSheet(QStringLiteral("p{color:red} /* td{color:blue}")).size(), 1u);
}

// Statements such as @charset, @import and @namespace yield no rule. @font-face yields an unmarked
// rule named after itself. A media block that never closes still yields its rule.
TEST(CssStyleSheet, RulesInAtRuleBlocksAreMarkedAndStatementsSelectNothing)
{
    const struct
    {
        const char* css;
        QStringList rules;
    } cases[] = {
        {"@media screen { p { color:red } .a, .b { color:blue } } td { width:1px }",
         {"!p", "!.a", "!.b", "td"}},
        {"@supports (display:grid) { @media print { p {} } q {} } r {}", {"!p", "!q", "r"}},
        {"@media (prefers-color-scheme: dark) { .amount { color:#fff } } @media x { }", {"!.amount"}},
        {"@font-face { font-family: X; src: url(x.woff) } p {}", {"@font-face", "p"}},
        {"@charset \"utf-8\"; @import url(\"a.css\") screen; p { color:red }", {"p"}},
        {"p {} @import url(b.css); @namespace svg url(x); td {}", {"p", "td"}},
        {"@media screen { p {}", {"!p"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkedSelectors(c.css), c.rules) << c.css;
}

// E-mail templates still wrap their sheets in "<!--" and "-->", which a browser's tokenizer takes
// as tokens of their own and skips at the sheet's top level; inside a block they spoil the rule
// that follows, as they do there.
TEST(CssStyleSheet, MarkupCommentTokensAtTheTopLevelAreSkipped)
{
    // Inside a block, "<!--" is not skipped but becomes part of the next selector, which spoils
    // that rule ("<!-- a"). Only the rule after it ("b") reads cleanly.
    const struct
    {
        const char* css;
        QStringList rules;
    } cases[] = {
        {"<!-- .hero { color:red } @media (max-width:600px) { .hero { color:blue } } -->",
         {".hero", "!.hero"}},
        {"\n<!--\n@charset \"utf-8\"; <!-- --> p {}\n-->\n-->td{}", {"p", "td"}},
        {"p {} --><!--@media print { a {} }", {"p", "!a"}},
        {"@media screen { <!-- a {} b {} }", {"!<!-- a", "!b"}},
        {"p<!-- {} q {}", {"p<!--", "q"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkedSelectors(c.css), c.rules) << c.css;
    // Skipping the tokens at the top level leaves them out of the media block's prelude as well.
    const X2StyleSheetList rules =
        StyleSheet(QStringLiteral("<!-- @media (max-width:600px) { .a { width:100% } } -->"));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->GetAtRules(), QStringList{"@media (max-width:600px)"});
    EXPECT_EQ(rules[0]->FormatDeclarations(false), QStringLiteral("width:100%;"));
}

// Each rule lists the preludes of its enclosing blocks, outermost first, with the at-keyword
// lowered ("@MEDIA" becomes "@media") and the rest kept as written.
TEST(CssStyleSheet, RulesCarryThePreludesOfTheirBlocks)
{
    const X2StyleSheetList rules =
        StyleSheet(QStringLiteral("@MEDIA only screen and (min-width:480px) { @supports (display:grid) { .a "
                                  "{ color:red } } .b {} } .c {}"));
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0]->GetAtRules(),
              QStringList({"@media only screen and (min-width:480px)", "@supports (display:grid)"}));
    EXPECT_EQ(rules[1]->GetAtRules(), QStringList({"@media only screen and (min-width:480px)"}));
    EXPECT_TRUE(rules[2]->GetAtRules().isEmpty());
}

// Nested rules, as written by hand and by today's tools: each nested rule stands after its
// parent with "&" resolved, and the parent keeps its declarations before and after them.
TEST(CssStyleSheet, NestedRulesResolveAgainstTheirParentAndKeepItsDeclarations)
{
    // Each expected string is the selector, "{" and the declarations, then "@" and the at-rules
    // joined by "|" when the rule is inside one. This is why "@@media" appears. The parent rule
    // comes first, even where its declarations follow the nested rules in the text.
    const struct
    {
        const char* css;
        QStringList rules; // selector, "{", declarations, with "@" and the at-rules of a rule inside any
    } cases[] = {
        {".a { & b { color:red } color:blue; margin:0 } .c { width:1px }",
         {".a{color:blue;margin:0;", ".a b{color:red;", ".c{width:1px;"}},
        {".a, .b { &:is(.x) { color:red } .c & { color:blue } > p { padding:0 } }",
         {".a{", ".b{", ".a:is(.x){color:red;", ".b:is(.x){color:red;", ".c .a{color:blue;",
          ".c .b{color:blue;", ".a > p{padding:0;", ".b > p{padding:0;"}},
        {".shell { width:600px; @media (max-width:480px) { width:100%; & td { display:block } } }",
         {".shell{width:600px;", ".shell{width:100%;@@media (max-width:480px)",
          ".shell td{display:block;@@media (max-width:480px)"}},
        {".a { .b { .c { color:red } } } p { color:green }",
         {".a{", ".a .b{", ".a .b .c{color:red;", "p{color:green;"}},
        {".a { @font-palette-values --x { y:z } color:red }", {".a{color:red;"}},
    };
    // Each "&" is resolved once per parent selector, so ".a, .b" with three nested rules gives six
    // rules. A nested rule without "&" gets the parent and a blank in front. An unknown at-rule
    // block inside a rule is dropped.
    for (const auto& c : cases)
    {
        QStringList rules;
        for (const auto& rule : StyleSheet(QString::fromLatin1(c.css)))
            rules.append(rule->GetSelector() + u'{' + rule->FormatDeclarations(false) +
                         (rule->IsInsideAtRule() ? u'@' + rule->GetAtRules().join(u'|') : QString()));
        EXPECT_EQ(rules, c.rules) << c.css;
    }
}

// Rules of cascade layers carry their layer, and the layers come in the order the sheet first
// names them, by a statement or a block; a layer's media block stays a block around its rules.
TEST(CssStyleSheet, LayersAreNamedInTheirOrder)
{
    // The optional third argument receives the layer order. A layer nested in another is named
    // with a dot ("base.inner"), and an unnamed block gets "#anonymous-1". The opening statement
    // fixes the first three entries before any block names them.
    X2StyleSheetList rules;
    QStringList order;
    EXPECT_TRUE(CX2CssParser().ParseStyleSheet(
        QStringLiteral(
            "@layer theme, base, utilities; @layer utilities { .mt-0\\.5 { margin-top:2px } "
            "@media (width >= 40rem) { .sm\\:flex { display:flex } } } @layer base { p { margin:0 } "
            "@layer inner { b { color:red } } } @layer { i {} } q {}"),
        rules, &order));
    EXPECT_EQ(order, QStringList({"theme", "base", "utilities", "base.inner", "#anonymous-1"}));
    QStringList layers;
    for (const auto& rule : rules)
        layers.append(rule->GetSelector() + u'|' + rule->GetLayer() + u'|' + rule->GetAtRules().join(u','));
    EXPECT_EQ(layers, QStringList({".mt-0\\.5|utilities|", ".sm\\:flex|utilities|@media (width >= 40rem)",
                                   "p|base|", "b|base.inner|", "i|#anonymous-1|", "q||"}));
    // An escaped dot is part of one class, not a second one.
    ASSERT_EQ(rules[0]->GetSelectorPartCount(), 1);
    EXPECT_EQ(rules[0]->GetSelectorPart(0).classes, QStringList{"mt-0.5"});
    // One class weighs 256, as in the specificity cases below, where an id weighs 65536 and an
    // element name 1.
    EXPECT_EQ(rules[0]->GetSpecificity(), 256);
}

// Key frames are a group of their own, whose rules carry it.
TEST(CssStyleSheet, KeyFramesAreAGroupOfRules)
{
    // Each keyframe selector (from, 50%, to) becomes a rule under "@keyframes pulse", and p makes
    // the fourth.
    const X2StyleSheetList rules = StyleSheet(
        QStringLiteral("@keyframes pulse { from { opacity:0 } 50% { opacity:.5 } to { opacity:1 } } p {}"));
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[1]->GetSelector(), QStringLiteral("50%"));
    EXPECT_EQ(rules[1]->GetAtRules(), QStringList{"@keyframes pulse"});
    EXPECT_EQ(rules[1]->FormatDeclarations(false), QStringLiteral("opacity:.5;"));
}

TEST(CssStyleSheet, DeeplyNestedBlocksAreReadInOnePass)
{
    // Every "{" here opens a group whose end is far away: looking for it anew for each group
    // would read the text again and again.
    const int depth = 200000;
    const QString css = QStringLiteral("@media x {").repeated(depth) + QStringLiteral("p{color:red}") +
                        QStringLiteral("}").repeated(depth) + QStringLiteral("q{}");
    // q stands after all 200000 closing braces, so the parser must count the depth back down to
    // zero to read q as outside every block.
    const X2StyleSheetList rules = StyleSheet(css);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_TRUE(rules[0]->IsInsideAtRule());
    EXPECT_FALSE(rules[1]->IsInsideAtRule());
    EXPECT_EQ(rules[1]->GetSelector(), QStringLiteral("q"));
}

// The whole text is rejected, not cut short, and the list stays empty instead of holding the p
// rule.
TEST(CssStyleSheet, OverLongTextFailsWithoutRules)
{
    X2StyleSheetList rules;
    const QString css =
        QStringLiteral("p{color:red}") + QString(CX2CssParser::MaxStyleSheetLength, QLatin1Char(' '));
    EXPECT_FALSE(CX2CssParser().ParseStyleSheet(css, rules));
    EXPECT_TRUE(rules.empty());
}

TEST(CssStyleSheet, RulesOfOneTextAreBounded)
{
    // Each selector of a list becomes a rule of its own, declarations or not: a short text of
    // many selectors must not turn into millions of rules.
    QString selectors;
    for (int i = 0; i < CX2CssParser::MaxRulesPerStyleSheet + 50; ++i)
        selectors += QStringLiteral("a,");
    X2StyleSheetList rules;
    // The parser appends to the list it is given. The rule already held stays, and only
    // MaxRulesPerStyleSheet new rules join it, so b, p and the surplus selectors are dropped.
    rules.push_back(std::make_unique<CX2StyleSheet>(QStringLiteral("held")));
    EXPECT_TRUE(CX2CssParser().ParseStyleSheet(selectors + QStringLiteral("b{} p{color:red}"), rules));
    EXPECT_EQ(rules.size(), size_t(CX2CssParser::MaxRulesPerStyleSheet) + 1);

    // The declarations they carry are bounded as well.
    const QString block = QStringLiteral("{color:red;width:1px;height:2px;top:3px}");
    X2StyleSheetList declared;
    EXPECT_TRUE(CX2CssParser().ParseStyleSheet(selectors + QStringLiteral("b") + block, declared));
    int declarations = 0;
    for (const auto& rule : declared)
        declarations += rule->GetDeclarationCount();
    // The bound may be passed by at most one block's four declarations, so it is apparently
    // checked per block.
    EXPECT_LE(declarations, CX2CssParser::MaxDeclarationsPerStyleSheet + 4);
}

// The weights can be read from the cases: an id counts 65536, a class or attribute 256, an element
// 1. So "td.a.b" gives 256·2+1 = 513, and "div#x.y" gives 65536+256+1 = 65793.
TEST(CssSelector, PartsAndSpecificity)
{
    // As a browser reads them: a compound's id, classes and name in any order; ":is()" and ":not()"
    // count as their most specific selector, ":where()" as nothing; what the reader does not take
    // is unsupported.
    const struct
    {
        const char* selector;
        int parts;
        const char* element;
        const char* className;
        const char* id;
        int specificity;
        bool supported;
    } cases[] = {
        {"#main", 1, "", "", "main", 65536, true},
        {"td.note", 1, "td", "note", "", 257, true},
        {"td.a.b", 1, "td", "a.b", "", 513, true},
        {"div#x.y", 1, "div", "y", "x", 65793, true},
        {".a#b", 1, "", "a", "b", 65792, true},
        {"#a.b", 1, "", "b", "a", 65792, true},
        {"table  td", 2, "table", "", "", 2, true},
        {"p:is(.lead, #intro)", 1, "p", "", "", 65537, true},
        {"p:where(.lead, #intro)", 1, "p", "", "", 1, true},
        {"a:not([class])", 1, "a", "", "", 257, true},
        {":is(h1, h2) .x", 2, "", "", "", 257, true},
        {"a:hover", 1, "a", "", "", 1, false},
        {"p::first-line", 1, "p", "", "", 1, false},
        {"div > p", 3, "div", "", "", 2, false},
        {"div:has(img)", 1, "div", "", "", 1, false},
        {"#a#b", 1, "", "", "a", 65536, false},
    };
    // GetSelectorClass joins a compound's classes with ".". A combinator such as ">" counts as a
    // part of its own, so "div > p" has three parts.
    for (const auto& c : cases)
    {
        CX2StyleSheet rule(QString::fromLatin1(c.selector));
        EXPECT_EQ(CX2CssParser().ParseSelector(rule, QString::fromLatin1(c.selector)), c.supported)
            << c.selector;
        EXPECT_EQ(rule.IsSelectorSupported(), c.supported) << c.selector;
        ASSERT_EQ(rule.GetSelectorPartCount(), c.parts) << c.selector;
        EXPECT_EQ(rule.GetSelectorElement(0), QString::fromLatin1(c.element)) << c.selector;
        EXPECT_EQ(rule.GetSelectorClass(0), QString::fromLatin1(c.className)) << c.selector;
        EXPECT_EQ(rule.GetSelectorId(0), QString::fromLatin1(c.id)) << c.selector;
        if (c.supported)
            EXPECT_EQ(rule.GetSpecificity(), c.specificity) << c.selector;
    }
    // Pseudo-classes nested without end are unsupported, not a crash.
    const QString nested = QString(QStringLiteral(":is(")).repeated(200000) + QStringLiteral("p") +
                           QString(u')').repeated(200000);
    // 200000 nested ":is(" groups must come back as unsupported rather than overflow the parser.
    CX2StyleSheet deep(nested);
    EXPECT_FALSE(CX2CssParser().ParseSelector(deep, nested));
    // 300 element parts give 255, not 300. The element count is capped below the weight of one
    // class, so it never adds up to a class.
    CX2StyleSheet many;
    for (int i = 0; i < 300; ++i)
        many.AddSelectorPart(QStringLiteral("p"), QString(), QString());
    EXPECT_EQ(many.GetSpecificity(), 255);
}

// The blocks around a rule are read once: a media list into its queries, a container's name and
// condition, a supports condition, the name of keyframes in its own letter case, and a
// @font-face's descriptors as the rule's own at-rule.
TEST(CssStyleSheet, AtRulesAreReadIntoTheirParts)
{
    // The eight blocks yield seven rules: .a through .e, the single "from" frame, and @font-face
    // as a rule of its own.
    const X2StyleSheetList rules =
        StyleSheet(QStringLiteral("@media ONLY screen and (max-width:480px), (width >= 40rem) and "
                                  "(orientation:portrait) { .a{color:red} }"
                                  "@container card (min-width: 400px) { .b{color:red} }"
                                  "@container (min-width: 20em) { .c{color:red} }"
                                  "@supports not (display:grid) { .d{color:red} }"
                                  "@keyframes FadeIn { from { opacity:0 } }"
                                  "@font-face { font-family:Quay; src:url(q.woff2) }"
                                  "@media (min-width: calc(20em + 1px)), print and { .e{color:red} }"));
    ASSERT_EQ(rules.size(), 7u);
    // The media list is split at the comma into two queries. "ONLY screen" sets the only flag and
    // gives the lowered type "screen". The second query has no type, and its conditions are split
    // at "and".
    const CX2CssAtRule& media = rules[0]->GetEnclosingAtRules().at(0);
    EXPECT_EQ(media.kind, CX2CssAtRule::Media);
    ASSERT_EQ(media.media.size(), 2u);
    EXPECT_TRUE(media.media[0].only);
    EXPECT_EQ(media.media[0].type, QStringLiteral("screen"));
    EXPECT_EQ(media.media[0].conditions, QStringList{"(max-width:480px)"});
    EXPECT_EQ(media.media[1].type, QString());
    EXPECT_EQ(media.media[1].conditions, (QStringList{"(width >= 40rem)", "(orientation:portrait)"}));
    const CX2CssAtRule& card = rules[1]->GetEnclosingAtRules().at(0);
    EXPECT_EQ(card.kind, CX2CssAtRule::Container);
    EXPECT_EQ(card.ruleName, QStringLiteral("card"));
    EXPECT_EQ(card.condition, QStringLiteral("(min-width: 400px)"));
    // A container without a name keeps only its condition.
    EXPECT_EQ(rules[2]->GetEnclosingAtRules().at(0).ruleName, QString());
    EXPECT_EQ(rules[2]->GetEnclosingAtRules().at(0).condition, QStringLiteral("(min-width: 20em)"));
    EXPECT_EQ(rules[3]->GetEnclosingAtRules().at(0).kind, CX2CssAtRule::Supports);
    EXPECT_EQ(rules[3]->GetEnclosingAtRules().at(0).condition, QStringLiteral("not (display:grid)"));
    // animation-name is matched in its case: the frames keep it.
    EXPECT_EQ(rules[4]->GetEnclosingAtRules().at(0).kind, CX2CssAtRule::Keyframes);
    EXPECT_EQ(rules[4]->GetEnclosingAtRules().at(0).ruleName, QStringLiteral("FadeIn"));
    EXPECT_EQ(rules[4]->GetAtRules(), QStringList{"@keyframes FadeIn"});
    // The descriptors of @font-face belong to the rule itself, not to an enclosing block, so the
    // rule is not inside an at-rule.
    ASSERT_TRUE(rules[5]->GetOwnAtRule().has_value());
    EXPECT_EQ(rules[5]->GetOwnAtRule()->kind, CX2CssAtRule::FontFace);
    EXPECT_FALSE(rules[5]->IsInsideAtRule());
    EXPECT_FALSE(rules[0]->GetOwnAtRule().has_value());
    // A condition's own parentheses stay whole; a query that cannot be read holds nowhere.
    const std::vector<CX2MediaQuery>& last = rules[6]->GetEnclosingAtRules().at(0).media;
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].conditions, QStringList{"(min-width: calc(20em + 1px))"});
    EXPECT_FALSE(last[1].readable);
    // At 375 by 667, the first query holds (screen, 375 within max-width 480). At 800 by 600, the
    // first query fails on width, and the second fails on portrait because 800 wide is wider than
    // 600 high.
    EXPECT_TRUE(MediaQueriesHoldIn(media.media, {375, 667}));
    EXPECT_FALSE(MediaQueriesHoldIn(media.media, {800, 600}));
}
