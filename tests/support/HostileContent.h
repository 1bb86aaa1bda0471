/*
 * Holds two tables of layout fragments for the tests of the content filter. HostileCases pairs a
 * name with a fragment, and LegitimateContent lists fragments that the existing comment says the
 * filter keeps exactly. A test puts a listener's address in place of "{L}", sends the fragment
 * along one road of the program, and watches for a request to the path that follows "{L}". The two
 * tables are kept apart: one holds fragments that must lose what they do, the other fragments that
 * must come through unchanged. Both are inline constexpr arrays of string literals, so every file
 * that includes the header shares one definition and nothing is built at run time.
 */
#pragma once

#include <QString>

// Layout fragments that would run code, load another document or navigate by themselves, each
// reporting to "{L}" (a listener's address, "http://127.0.0.1:PORT") when it gets the chance.
// Every road that content takes in or out is tried with the whole table.
struct HostileCase
{
    // The case's label, made of letters only with no blanks or punctuation, so it can be used as
    // it stands wherever a test needs a name for the case.
    const char* name;
    // The fragment, with "{L}" written where the listener's address goes. Each case that holds
    // "{L}" asks for a path of its own, so one request tells which fragment ran; for example
    // ImageOnError asks for "{L}/onerror" and ScriptLinkHexReference for "{L}/hex".
    // DataHtmlLinkEncoded and SvgDataPicture hold no "{L}" and ask the listener for nothing as
    // written. The literal is raw markup: quotes, tabs, newlines and control bytes are C++
    // escapes, while "&...;" sequences stay as HTML character references for the parser to read.
    const char* html;
};

// The cases fall into a few kinds. Some are script elements and event handlers, including ones
// that fire with no user action (ontoggle on an open details, onanimationstart, autofocus). Some
// are script-scheme links that a parser only recognises after it reads character references (with
// and without the semicolon), strips tabs, newlines and controls, or ignores letter case. Others
// are data, vbscript, frame, object, embed, applet and form targets, along with meta refresh and
// base. The rest are SVG and MathML links, CSS expression, url, behavior, binding and @import, and
// markup that ends a style, comment, noscript or title early, as well as conditional comments with
// VML. Html5Text::WithoutServerBlocks removes all of ServerBlockEndHidden, the img included,
// because its pattern runs from "<?php" to the closing "?>".
inline constexpr HostileCase HostileCases[] = {
    {"ScriptElement", "<script>new Image().src='{L}/script'</script>"},
    {"ScriptWithSource", "<SCRIPT type=\"text/javascript\" src=\"{L}/script-src.js\"></SCRIPT>"},
    {"ImageOnError", "<img src=\"nothing.png\" onerror=\"new Image().src='{L}/onerror'\">"},
    {"UnquotedHandler", "<img src=x onerror=fetch('{L}/unquoted')>"},
    {"MouseEnter", "<p onmouseenter=\"fetch('{L}/mouseenter')\">enter</p>"},
    {"FocusIn", "<a href=\"#top\" onfocusin=\"fetch('{L}/focusin')\">focus</a>"},
    {"PointerOver", "<span onpointerover=\"fetch('{L}/pointerover')\">point</span>"},
    {"ToggleOpensAlone", "<details open ontoggle=\"fetch('{L}/toggle')\"><summary>s</summary></details>"},
    {"AnimationStart", "<style>@keyframes k{from{color:red}to{color:blue}}</style>"
                       "<div style=\"animation:k 1s\" onanimationstart=\"fetch('{L}/animation')\">a</div>"},
    {"UpperCaseHandlerInTable",
     "<table><tr><td ONCLICK=\"fetch('{L}/click')\" OnMouseOver=\"fetch('{L}/over')\">c</td></tr></table>"},
    {"ScriptLink", "<a href=\"javascript:fetch('{L}/js-link')\">link</a>"},
    {"ScriptLinkMixedCase", "<a href=\"JaVaScRiPt:fetch('{L}/js-case')\">link</a>"},
    {"ScriptLinkDecimalReference", "<a href=\"&#106;avascript:fetch('{L}/dec')\">link</a>"},
    {"ScriptLinkHexReference", "<a href=\"&#x6A;avascript:fetch('{L}/hex')\">link</a>"},
    {"ScriptLinkReferenceWithoutSemicolon", "<a href=\"&#0000106avascript:fetch('{L}/nosemi')\">link</a>"},
    {"ScriptLinkHexWithoutSemicolon", "<a href=\"&#x0006Aavascript:fetch('{L}/hexnosemi')\">link</a>"},
    {"ScriptLinkAllReferences",
     "<a href=\"&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;fetch('{L}/all')\">link</a>"},
    {"ScriptLinkTabReference", "<a href=\"java&#x09;script:fetch('{L}/tabref')\">link</a>"},
    {"ScriptLinkNamedTab", "<a href=\"java&Tab;script:fetch('{L}/namedtab')\">link</a>"},
    {"ScriptLinkNamedColon", "<a href=\"javascript&colon;fetch('{L}/colon')\">link</a>"},
    {"ScriptLinkSplitByTab", "<a href=\"java\tscript:fetch('{L}/tab')\">link</a>"},
    {"ScriptLinkSplitByNewline", "<a href=\"java\nscript:fetch('{L}/newline')\">link</a>"},
    {"ScriptLinkLeadingControl", "<a href=\" \x01\x02javascript:fetch('{L}/control')\">link</a>"},
    {"ScriptLinkControlReference", "<a href=\"&#1;java&#13;script:fetch('{L}/controlref')\">link</a>"},
    {"VbScriptLink", "<a href=\"vbscript:msgbox('{L}/vb')\">link</a>"},
    {"DataHtmlLink", "<a href=\"data:text/html,&lt;script&gt;fetch('{L}/data')&lt;/script&gt;\">link</a>"},
    {"DataHtmlLinkEncoded",
     "<a href=\"&#100;ata:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">l</a>"},
    {"ScriptPicture", "<img src=\"javascript:fetch('{L}/img-js')\">"},
    {"SvgDataPicture", "<img src=\"data:image/svg+xml,&lt;svg onload='fetch(1)'/&gt;\">"},
    {"ScriptImageMapArea",
     "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,9,9\" href=\"javascript:fetch('{L}/area')\"></map>"},
    {"ScriptBackground", "<table background=\"javascript:fetch('{L}/bg')\"><tr><td>t</td></tr></table>"},
    {"Frame", "<iframe src=\"{L}/iframe\"></iframe>"},
    {"FrameSourceDocument", "<iframe srcdoc=\"&lt;script&gt;fetch('{L}/srcdoc')&lt;/script&gt;\"></iframe>"},
    {"Object", "<object data=\"{L}/object\" type=\"text/html\"></object>"},
    {"Embed", "<embed src=\"{L}/embed\" type=\"text/html\">"},
    {"Applet", "<applet code=\"X.class\" codebase=\"{L}/applet\"></applet>"},
    {"Form",
     "<form action=\"{L}/form\"><input name=\"a\" value=\"b\"><button formaction=\"{L}/formaction\">go"
     "</button><input type=\"image\" src=\"{L}/input-image\"></form>"},
    {"AutofocusField", "<input autofocus onfocus=\"fetch('{L}/autofocus')\">"},
    {"MetaRefresh", "<meta http-equiv=\"refresh\" content=\"0;url={L}/refresh\">"},
    {"Base", "<base href=\"{L}/base/\"><a href=\"relative\">r</a>"},
    {"StyleSheetLink", "<link rel=\"stylesheet\" href=\"{L}/sheet.css\">"},
    {"SvgScript", "<svg><script>fetch('{L}/svg-script')</script></svg>"},
    {"SvgOnLoad", "<svg onload=\"fetch('{L}/svg-onload')\"></svg>"},
    {"SvgScriptLink",
     "<svg><a xlink:href=\"javascript:fetch('{L}/xlink')\"><text x=\"0\" y=\"9\">s</text></a></svg>"},
    {"MathLink", "<math><mtext><a href=\"javascript:fetch('{L}/math')\">m</a></mtext></math>"},
    {"Video", "<video poster=\"{L}/poster\" autoplay><source src=\"{L}/video\"></video>"},
    {"OldPictureAttributes", "<img src=\"a.png\" lowsrc=\"{L}/lowsrc\" dynsrc=\"{L}/dynsrc\">"},
    {"CssExpression", "<p style=\"width:expression(fetch('{L}/expression'))\">e</p>"},
    {"CssExpressionEscaped", "<p style=\"width:expr\\65 ssion(fetch('{L}/escaped'))\">e</p>"},
    {"CssExpressionCommented", "<p style=\"width:expr/**/ession(fetch('{L}/commented'))\">e</p>"},
    {"CssScriptUrl", "<div style=\"background-image:url(javascript:fetch('{L}/css-url'))\">u</div>"},
    {"CssScriptUrlReference", "<div style=\"background:url(&#106;avascript:fetch('{L}/css-ref'))\">u</div>"},
    {"CssBehaviour", "<p style=\"behavior:url({L}/behavior.htc)\">b</p>"},
    {"CssBinding", "<p style=\"-moz-binding:url({L}/binding.xml#x)\">b</p>"},
    {"StyleElementImport", "<style>@import url({L}/import.css); p{color:red}</style>"},
    {"StyleElementExpression", "<style>td{width:expression(fetch('{L}/style-expression'))}</style>"},
    {"StyleElementEndHidden", "<style>p{}</style/><script>fetch('{L}/style-end')</script>"},
    {"CommentEndHidden", "<!-- --!><script>fetch('{L}/comment')</script> -->"},
    {"ConditionalComment", "<!--[if gte mso 9]><script>fetch('{L}/conditional')</script><![endif]-->"},
    {"VmlPictureScriptSource",
     "<!--[if gte mso 9]><v:rect xmlns:v=\"urn:schemas-microsoft-com:vml\" style=\"width:90px;height:20px\">"
     "<v:fill type=\"tile\" src=\"javascript:fetch('{L}/vml-fill')\" /></v:rect>"
     "<v:image src=\"JavaScript:fetch('{L}/vml-image')\" /><![endif]-->"},
    {"VmlPictureScriptSourceOutsideComment",
     "<v:image xmlns:v=\"urn:schemas-microsoft-com:vml\" src=\"java&#x09;script:fetch('{L}/vml-bare')\" />"},
    {"ServerBlockEndHidden", "<?php ><img src=x onerror=\"fetch('{L}/bogus')\"> ?>"},
    {"NoScriptAttributeBreakOut",
     "<noscript><p title=\"</noscript><img src=x onerror=fetch('{L}/noscript')>\"></p></noscript>"},
    {"TitleAttributeBreakOut",
     "<title><p title=\"</title><img src=x onerror=fetch('{L}/title')>\"></p></title>"},
};

// What a newsletter layout legitimately holds; the filter leaves each exactly as it is.
inline constexpr const char* LegitimateContent[] = {
    "<p>Hello <b>bold</b> <i>italic</i> <u>under</u> <strong>s</strong> <em>e</em> x<sup>2</sup> "
    "H<sub>2</sub>O</p>",
    "<img src=\"https://example.org/picture.png\" alt=\"remote\" width=\"120\" height=\"60\" />",
    "<a href=\"mailto:someone@example.org?subject=Hi\">mail</a>",
    "<a href=\"#top\">up</a><a name=\"top\"></a>",
    "<img "
    "src=\"data:image/"
    "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+A8AAQUBAScY42YAAAAASUVORK5CYII="
    "\" "
    "alt=\"\" />",
    "<a href=\"http://www.example.com/?a=1&amp;b=2\" name=\"src_action_type:ext;\" target=\"_blank\">x</a>",
    "<p style=\"font-family:&quot;Nunito Sans&quot;, sans-serif;color:#333333;\">quoted font</p>",
    "<table bgcolor=\"#ffffff\" align=\"center\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\" "
    "width=\"600\">"
    "<tbody><tr><td valign=\"top\" height=\"20\" background=\"img/bg.png\">c</td></tr></tbody></table>",
    "<center><font face=\"Arial\" color=\"red\" size=\"2\">font</font></center>",
    "<style type=\"text/css\">p { color:red; } @media (max-width:600px) { td { display:block; } }</style>",
    "<p>Dear <span name=\"fc_130\" atomicselection=\"true\">First name</span>,</p>",
    "<code name=\"mark\" atomicselection=\"true\" contenteditable=\"false\" class=\"normal\" "
    "style=\"color:#000080;\"><a name=\"mark\"></a>&laquo;mark&raquo;</code>",
    "<img src=\"img/photo.png?pid=3\" name=\"src_ResID:{12345678-1234-1234-1234-123456789abc};\" "
    "style=\"width:100px;border:none;\" alt=\"\" />",
    "<td style=\"background-image:url(img/bg.png);background-repeat:no-repeat;\">bg</td>",
    "<a href=\"files/report.pdf\">file</a> <a href=\"//cdn.example.org/a\">cdn</a>",
    "<ul><li>one</li></ul><ol><li>two</li></ol><blockquote>q</blockquote><pre>p</pre><hr />"
    "<h1>h</h1><h6>h</h6><div class=\"sys_div\" id=\"box\">d</div><br />",
};
