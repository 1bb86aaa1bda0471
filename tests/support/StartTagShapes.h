#pragma once

#include <QString>

// Start tags of every shape that pages, pastes and templates bring: the ways a browser's
// tokenizer reads attribute names and values, template and framework syntax, typing errors, void
// elements with blanks before "/>", server blocks. Whatever a tag holds, what follows it must
// survive every road through the program; the tests put each between two marked paragraphs and
// hold the text that comes out against what a real HTML5 parser reads of the same input.
struct StartTagShape
{
    const char* name;
    const char* html;
};

inline constexpr StartTagShape StartTagShapes[] = {
    // Void elements and "/" where no "/>" closes the tag.
    {"BrSlashBlank", "x<br/ >y"},
    {"BrBlankSlashBlank", "x<br / >y"},
    {"ImageSlashBlank", "<img src=\"a.png\" / >y"},
    {"ImageManySlashes", "<img // src=\"a.png\" //>y"},
    {"RuleBlanksBeforeClose", "x<hr   />y"},
    {"InputSlashBlank", "<input type=\"text\"  / >y"},
    {"SlashBetweenAttributes", "<p class=\"a\"/title=\"b\">x</p>"},
    {"SlashInsideName", "<p a/b>x</p>"},
    {"SlashBeforeBareName", "<p title=\"a\" / c>x</p>"},
    {"SelfClosingSpan", "<span/>x"},
    // Signs a name may hold.
    {"QuoteInName", "<a b'>x</a>"},
    {"NameIsAQuote", "<p \">x</p>"},
    {"NameInQuotes", "<p 'a'>x</p>"},
    {"DoubledQuote", "<p class=\"y\"\">x</p>"},
    {"AtSign", "<button @click=\"go()\"></button>x"},
    {"FrameworkModifiers", "<div x-on:click.prevent>x</div>"},
    {"StraySemicolon", "<p ;>x</p>"},
    {"CommaBetweenAttributes", "<p class=\"a\", title=\"b\">x</p>"},
    {"Parentheses", "<p (click)=\"go()\">x</p>"},
    {"Braces", "<p {x}>x</p>"},
    {"Asterisk", "<p *ngIf=\"shown\">x</p>"},
    {"SemicolonAfterValue", "<table><tr><td width=\"600\";>x</td></tr></table>"},
    {"TemplateBlock", "<p {{#if x}}class=\"a\"{{/if}}>x</p>"},
    {"LessThanInName", "<p a<b>x</p>"},
    {"EqualsFirst", "<p =x>x</p>"},
    {"QuoteBeforeEquals", "<p a\"b=c>x</p>"},
    {"ColonsAndDots", "<span xml:lang=\"en\" v-bind:title.sync=\"t\">x</span>"},
    {"UpperCase", "<P CLASS=Intro ID=A>x</P>"},
    {"Duplicates", "<p class=a class=b>x</p>"},
    // Values.
    {"UnquotedAddressEndingInSlash", "<a href=http://x.com/>home</a>"},
    {"UnquotedValueThenSlashClose", "<a href=x/>x</a>"},
    {"UnquotedWithOddSigns", "<p title=b\"c'd<e=f`g>x</p>"},
    {"UnquotedHash", "<table><tr><td nowrap bgcolor=#ffffff>x</td></tr></table>"},
    {"EmptyValueBeforeClose", "<p title=>x</p>"},
    {"EmptyQuotedValue", "<p title=\"\">x</p>"},
    {"BlanksAroundEquals", "<p title = \"b\" >x</p>"},
    {"NoBlankBetweenValues", "<p title=\"b\"class=\"c\">x</p>"},
    {"GreaterThanInSingleQuotes", "<p title='1 > 0'>x</p>"},
    {"TagInDoubleQuotes", "<p title=\"it's <b>\">x</p>"},
    {"ReferenceInValue", "<span title=\"{&quot;a&quot;:1}\">x</span>"},
    {"MixedQuotes", "<a href='x.html' title=y target=_blank>x</a>"},
    {"TabLineBreakFormFeed", "<p\ttitle=\"b\"\nclass='c'\fid=d>x</p>"},
    {"LineBreakBeforeClose", "<div\n>x</div>"},
    // Elements a browser reads as text up to their own end tag, whatever "/>" or markup they hold.
    {"SelfClosedStyle", "<style/>p{color:red}</style>"},
    {"SelfClosedScript", "<script/>document.write('<b>x</b>')</script>"},
    {"MarkupInTitle", "<title><b>x</b></title>"},
    {"MarkupInFrame", "<iframe><p>x</p></iframe>"},
    {"MarkupInXmp", "<xmp><b>x</b></xmp>"},
    {"EndTagInAnAttributeOfNoframes",
     "<noframes><p title=\"</noframes><b class=\"c\">x</b>\">y</p></noframes>"},
    // Server blocks: replaced by the server before a browser reads the page.
    {"AspExpression", "<p>Hi <%= name %>!</p>"},
    {"AspBlock", "<% If x Then %><p>x</p><% End If %>"},
    {"PhpBlock", "<p>Hi <?php echo $name; ?>!</p>"},
    {"PhpExpression", "<p>Hi <?= $name ?>!</p>"},
};

// The shape between two marked paragraphs.
inline QString FramedShape(const StartTagShape& shape)
{
    return QStringLiteral("<p>BEFORE</p>") + QString::fromUtf8(shape.html) + QStringLiteral("<p>AFTER</p>");
}
