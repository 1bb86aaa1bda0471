/*
 * Finds and rewrites the addresses a page names. FindCssUrls walks CSS the way a tokenizer does,
 * skipping comments, strings and "<!--" or "-->", and records each url() with its span.
 * FindPictureCssUrls narrows that list to declarations of picture properties outside any
 * @font-face block. ReplaceUrls splices new url() texts into those spans, and ReplaceStyleUrls
 * wraps this in decoding and re-encoding of character references for style attributes. The tree
 * walkers apply the same rewriting to attributes, style elements and the markup of conditional
 * comments, while CollectPageAddresses gathers the same places into a list.
 */
#include "x2/PageAddresses.h"

#include "x2/ConditionalComment.h"
#include "x2/CssReader.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QUrl>

#include <algorithm>
#include <optional>

QString CssUrlText(const QString& address)
{
    // Bare only when no character is a blank or control character, a quote, a parenthesis, a
    // backslash or an angle bracket: "img/a.png" gives url(img/a.png), while "a b.png" is quoted
    // as url("a b.png").
    const bool bare = std::none_of(address.begin(), address.end(),
                                   [](QChar c)
                                   {
                                       return c.unicode() <= 0x20 || c == u'"' || c == u'\'' || c == u'(' ||
                                              c == u')' || c == u'\\' || c == u'<' || c == u'>';
                                   });
    if (bare)
        return QLatin1String("url(") + address + QLatin1Char(')');
    // Quotes as escapes, so that the text may go into an attribute within either quote.
    QString quoted = address;
    // Backslashes are doubled first, so the backslashes that the later escapes add are not doubled
    // again. The space after each hex escape ends it, so a hex digit that follows is not absorbed:
    // 'x"1' becomes "x\22 1".
    quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\22 "));
    quoted.replace(u'\'', QLatin1String("\\27 "));
    // A raw line break cannot stand inside a CSS string, so it is written as a hex escape: "a",
    // newline, "b" becomes "a\a b".
    quoted.replace(u'\n', QLatin1String("\\a ")).replace(u'\r', QLatin1String("\\d "));
    // With "<" and ">" escaped, an address holding "</style>" cannot close the style element the
    // text is written into.
    quoted.replace(u'<', QLatin1String("\\3c ")).replace(u'>', QLatin1String("\\3e "));
    return QLatin1String("url(\"") + quoted + QLatin1String("\")");
}

QList<CssUrl> FindCssUrls(const QString& css)
{
    // A tokenizer's view, not a rule parser's: a url() may stand in any declaration, an
    // @import or an @font-face, and its address may hold "{", "}" or ";" (an effect's
    // "?pid={...}"), which would cut a rule short.
    QList<CssUrl> urls;
    for (qsizetype i = 0; i < css.size();)
    {
        const QChar c = css.at(i);
        if (c == u'/' && i + 1 < css.size() && css.at(i + 1) == u'*')
            i = CssCommentEnd(css, i);
        else if (c == u'"' || c == u'\'')
            i = CssStringEnd(css, i);
        else if (const qsizetype token = CssCdoCdcEnd(css, i); token > i)
            i = token;
        else if (c == u'\\' || IsCssNameCharacter(c))
        {
            // The whole name is read, so that "x-url(" or "1url(" is no url().
            QString name;
            // The name is read whole, with its escapes decoded, so "\75rl(" still counts as url(.
            const qsizetype end = CssNameEnd(css, i, name);
            if (end < css.size() && css.at(end) == u'(' &&
                name.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
            {
                CssUrl url;
                url.start = i;
                // Reading resumes after the "(". CssUrlEnd fills in the address and gives the
                // position where the url() ends, which ReplaceUrls later uses as the end of the
                // span it replaces.
                url.end = CssUrlEnd(css, end + 1, url.address);
                // A refused or empty url() is not listed, but the scan still jumps past it, so its
                // inside is never read again as tokens.
                if (!url.address.isEmpty())
                    urls.append(url);
                i = url.end;
            }
            else
                i = end;
        }
        else
            ++i;
    }
    return urls;
}

namespace
{
// Where the blanks, comments and "<!--" or "-->" at the position end.
qsizetype CssSpaceEnd(const QString& css, qsizetype at)
{
    while (at < css.size())
    {
        if (css.at(at).isSpace())
            ++at;
        else if (css.at(at) == u'/' && at + 1 < css.size() && css.at(at + 1) == u'*')
            at = CssCommentEnd(css, at);
        else if (const qsizetype token = CssCdoCdcEnd(css, at); token > at)
            at = token;
        else
            break;
    }
    return at;
}

// Where the statement that goes on at the position ends, after its ";"; -1 when a block opens
// first, which makes it a rule.
qsizetype CssStatementEnd(const QString& css, qsizetype at)
{
    // Depth counts parentheses, so a "{" or ";" inside a bare url(), as in "url(a?pid={x})",
    // neither opens a block nor ends the statement.
    int depth = 0;
    while (at < css.size())
    {
        const QChar c = css.at(at);
        if (c == u'"' || c == u'\'')
            at = CssStringEnd(css, at);
        else if (c == u'/' && at + 1 < css.size() && css.at(at + 1) == u'*')
            at = CssCommentEnd(css, at);
        else if (c == u'{' && depth == 0)
            return -1;
        else if (c == u';' && depth == 0)
            return at + 1;
        else
        {
            if (c == u'(')
                ++depth;
            else if (c == u')' && depth > 0)
                --depth;
            // A backslash also skips the character it escapes, so "\;" never ends a statement.
            at += c == u'\\' ? 2 : 1;
        }
    }
    // A statement with no ";" and no block runs to the end of the text.
    return css.size();
}

// The import an "@import" statement names, without the keyword and the ";"; none when it names
// no address.
std::optional<CssImport> ReadCssImport(const QString& statement)
{
    CssImport import;
    qsizetype rest = CssSpaceEnd(statement, 0);
    const QList<CssUrl> urls = FindCssUrls(statement);
    // A url() counts only when it is the first token. Otherwise a leading string is read: "
    // url(a.css) screen" gives address "a.css" and media "screen".
    if (!urls.isEmpty() && urls.first().start == rest)
    {
        import.address = urls.first().address;
        rest = urls.first().end;
    }
    else if (rest < statement.size() && (statement.at(rest) == u'"' || statement.at(rest) == u'\''))
        rest = CssStringEnd(statement, rest, &import.address);
    // A statement with no address, such as @import ""; or @import screen;, yields no import.
    if (import.address.trimmed().isEmpty())
        return std::nullopt;
    import.media = statement.mid(rest).trimmed();
    return import;
}
} // namespace

QList<CssImport> FindCssImports(const QString& css)
{
    QList<CssImport> imports;
    // Only the head of the sheet is scanned: the loop stops at the first statement that does not
    // begin with "@" once blanks and comments are skipped.
    for (qsizetype at = CssSpaceEnd(css, 0); at < css.size() && css.at(at) == u'@';)
    {
        QString keyword;
        const qsizetype keywordEnd = CssNameEnd(css, at + 1, keyword);
        const qsizetype end = CssStatementEnd(css, keywordEnd);
        const bool charset = keyword.compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0;
        // A block (end < 0) or any at-rule other than @charset or @import ends the head. No
        // @import after that point is listed.
        if (end < 0 || (!charset && keyword.compare(QLatin1String("import"), Qt::CaseInsensitive) != 0))
            break;
        if (!charset)
        {
            // "end" lies past the ";" unless the statement ran to the end of the text without one.
            // For "@import 'a.css' print;" the statement is " 'a.css' print".
            const qsizetype statementEnd = css.at(end - 1) == u';' ? end - 1 : end;
            const QString statement = css.mid(keywordEnd, statementEnd - keywordEnd);
            if (const std::optional<CssImport> import = ReadCssImport(statement))
                imports.append(*import);
        }
        at = CssSpaceEnd(css, end);
    }
    return imports;
}

QStringList CssUrlAddresses(const QString& css)
{
    QStringList addresses;
    for (const CssUrl& url : FindCssUrls(css))
        addresses << url.address;
    return addresses;
}

namespace
{
// Whether a property shows a picture its url() names; vendor prefixes aside.
bool TakesPicture(QString property)
{
    // Each prefix is stripped when it starts the property: "-webkit-mask-image" is checked as
    // "mask-image".
    static const QStringList Prefixes{QStringLiteral("-webkit-"), QStringLiteral("-moz-"),
                                      QStringLiteral("-ms-"), QStringLiteral("-o-")};
    for (const QString& prefix : Prefixes)
        if (property.startsWith(prefix))
            property = property.mid(prefix.size());
    static const QStringList Pictures{QStringLiteral("background"),
                                      QStringLiteral("background-image"),
                                      QStringLiteral("list-style"),
                                      QStringLiteral("list-style-image"),
                                      QStringLiteral("border-image"),
                                      QStringLiteral("border-image-source"),
                                      QStringLiteral("content"),
                                      QStringLiteral("cursor"),
                                      QStringLiteral("mask"),
                                      QStringLiteral("mask-image"),
                                      QStringLiteral("mask-box-image"),
                                      QStringLiteral("mask-border"),
                                      QStringLiteral("mask-border-source"),
                                      QStringLiteral("shape-outside")};
    return Pictures.contains(property);
}

// Whether the statement from its start to a url() in it is a declaration of a property that
// takes a picture.
bool IsPictureDeclaration(const QString& statement)
{
    // The property is the text before the first colon of the statement. A url() with no colon in
    // front of it, as in "@import url(a.css)", is never a picture.
    const qsizetype colon = statement.indexOf(u':');
    return colon > 0 && TakesPicture(statement.first(colon).trimmed().toLower());
}

QString ReplaceUrls(const QString& css, const QList<CssUrl>& urls,
                    const std::function<QString(const QString& address)>& replacement)
{
    QString result;
    // "from" stays 0 only when no address was replaced, because a replaced url() at position 0
    // moves it to that url()'s end. In that case the CSS comes back untouched. The urls must be in
    // ascending order and must not overlap, as FindCssUrls returns them.
    qsizetype from = 0;
    for (const CssUrl& url : urls)
    {
        const QString address = replacement(url.address);
        if (address.isEmpty())
            continue;
        // The text between the previous url() and this one is copied as it stands.
        result += QStringView(css).sliced(from, url.start - from);
        result += CssUrlText(address);
        from = url.end;
    }
    if (from == 0)
        return css;
    result += QStringView(css).sliced(from);
    return result;
}
} // namespace

QList<CssUrl> FindPictureCssUrls(const QString& css)
{
    const QList<CssUrl> urls = FindCssUrls(css);
    QList<CssUrl> pictures;
    // One pass beside the url()s: where the statement that holds each begins, and whether a
    // block around it is an @font-face.
    QList<bool> fontFaces;
    // statementStart lies just after the last "{", "}" or ";" met outside strings, comments and
    // url()s. fontFaces holds one entry per open block.
    qsizetype statementStart = 0;
    qsizetype next = 0;
    for (qsizetype i = 0; i < css.size() && next < urls.size();)
    {
        // Each url() is judged once the scan reaches its start, and the scan then jumps past it.
        // Any "{", "}" or ";" inside its address therefore moves neither statementStart nor the
        // nesting.
        if (i >= urls[next].start)
        {
            // Any enclosing @font-face block excludes the url(), since every level is checked. In
            // "@media screen{.a{background:url(x.png)}}" the stack is [false, false], so x.png
            // counts as a picture.
            if (!fontFaces.contains(true) &&
                IsPictureDeclaration(css.mid(statementStart, urls[next].start - statementStart)))
                pictures.append(urls[next]);
            i = urls[next++].end;
            continue;
        }
        const QChar c = css.at(i);
        if (c == u'/' && i + 1 < css.size() && css.at(i + 1) == u'*')
            i = CssCommentEnd(css, i);
        else if (c == u'"' || c == u'\'')
            i = CssStringEnd(css, i);
        else if (c == u'\\')
            i += 2;
        else
        {
            // Each "{" records whether its prelude, the text since the last statement boundary,
            // begins with @font-face. Each "}" pops one level, and a stray "}" is ignored.
            if (c == u'{')
                fontFaces.append(css.mid(statementStart, i - statementStart)
                                     .trimmed()
                                     .startsWith(QLatin1String("@font-face"), Qt::CaseInsensitive));
            else if (c == u'}' && !fontFaces.isEmpty())
                fontFaces.removeLast();
            if (c == u'{' || c == u'}' || c == u';')
                statementStart = i + 1;
            ++i;
        }
    }
    return pictures;
}

QString ReplaceCssUrls(const QString& css, const std::function<QString(const QString& address)>& replacement)
{
    return ReplaceUrls(css, FindCssUrls(css), replacement);
}

QString ReplacePictureCssUrls(const QString& css,
                              const std::function<QString(const QString& address)>& replacement)
{
    return ReplaceUrls(css, FindPictureCssUrls(css), replacement);
}

void ReplaceStyleUrls(CX2Attribute& style, const std::function<QString(const QString& address)>& replacement,
                      StyleUrls which)
{
    // When the text holds neither "(" nor "&", no url() can appear even after decoding, so the
    // attribute is left as it is.
    if (!style.GetValue().contains(QLatin1Char('(')) && !style.GetValue().contains(QLatin1Char('&')))
        return;
    const QString css = DecodeCharacterReferences(style.GetValue());
    QString replaced = which == StyleUrls::Pictures ? ReplacePictureCssUrls(css, replacement)
                                                    : ReplaceCssUrls(css, replacement);
    // When nothing changed, the attribute keeps its original spelling of references.
    if (replaced == css)
        return;
    // "&" is escaped before "<", so the "&" of each new "&lt;" is not escaped again. Quotes need
    // no escaping here, because CssUrlText already wrote them as CSS escapes.
    replaced.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"));
    style.SetValue(replaced);
}

void ReplacePictureAddresses(CX2Element& root,
                             const std::function<QString(const QString& address)>& replacement)
{
    static const QStringList PictureSources{QStringLiteral("img"), QStringLiteral("input"),
                                            QStringLiteral("v:image"), QStringLiteral("v:fill")};
    for (int i = 0; i < root.GetChildCount(); ++i)
    {
        CX2Element& node = *root.GetChild(i);
        // The markup of a conditional comment is rewritten through the callback. The comment
        // itself is not an Element, so the next check moves on to the next child.
        if (node.GetKind() == CX2Element::Comment)
            PassIntoConditionalComment(&node, [&](CX2Element* markup)
                                       { ReplacePictureAddresses(*markup, replacement); });
        if (node.GetKind() != CX2Element::Element)
            continue;
        for (int a = 0; a < node.GetAttributeCount(); ++a)
        {
            CX2Attribute& attribute = *node.GetAttribute(a);
            const QString& name = attribute.GetName();
            // Attribute and element names are compared exactly, letter case included.
            if (name == QLatin1String("style"))
                ReplaceStyleUrls(attribute, replacement, StyleUrls::Pictures);
            else if (name == QLatin1String("background") ||
                     (name == QLatin1String("src") && PictureSources.contains(node.GetName())))
            {
                // The function is given the value decoded and trimmed, and its answer is
                // HTML-escaped when it is written back.
                const QString replaced =
                    replacement(DecodeCharacterReferences(attribute.GetValue()).trimmed());
                if (!replaced.isEmpty())
                    attribute.SetValue(replaced.toHtmlEscaped());
            }
        }
        // A style element's text children are rewritten as CSS and the element is not walked
        // further. Every other element is walked down recursively.
        if (node.GetName() == QLatin1String("style"))
        {
            for (int t = 0; t < node.GetChildCount(); ++t)
            {
                CX2Element& text = *node.GetChild(t);
                if (text.GetKind() == CX2Element::Text)
                    text.SetText(ReplacePictureCssUrls(text.GetText(), replacement));
            }
        }
        else
            ReplacePictureAddresses(node, replacement);
    }
}

// Walks every descendant, but only the markup inside conditional comments is rewritten. Addresses
// outside them stay as they are.
void ReplaceConditionalCommentPictureAddresses(
    CX2Element& root, const std::function<QString(const QString& address)>& replacement)
{
    for (int i = 0; i < root.GetChildCount(); ++i)
    {
        CX2Element& node = *root.GetChild(i);
        if (node.GetKind() == CX2Element::Comment)
            PassIntoConditionalComment(&node, [&](CX2Element* markup)
                                       { ReplacePictureAddresses(*markup, replacement); });
        else
            ReplaceConditionalCommentPictureAddresses(node, replacement);
    }
}

namespace
{
void AppendElementAddresses(const CX2Element& element, QStringList& addresses)
{
    static const QStringList AddressAttributes{QStringLiteral("src"), QStringLiteral("href"),
                                               QStringLiteral("background"), QStringLiteral("poster"),
                                               QStringLiteral("data")};
    // The markup of a conditional comment is parsed again as a page of its own, and its addresses
    // come before those of any children of the comment node.
    if (element.GetKind() == CX2Element::Comment)
    {
        // Outlook reads the markup of a conditional comment as part of the page.
        const std::optional<ConditionalComment> read = ReadConditionalComment(element.GetText());
        if (read && !read->markup.isEmpty())
            addresses << CollectPageAddresses(read->markup);
    }
    if (element.GetKind() == CX2Element::Element)
    {
        for (int i = 0; i < element.GetAttributeCount(); ++i)
        {
            const CX2Attribute* attribute = element.GetAttribute(i);
            // A style attribute adds the addresses of its url()s. Any other address attribute adds
            // its whole decoded value, unless that value is empty.
            const QString value = DecodeCharacterReferences(attribute->GetValue()).trimmed();
            if (attribute->GetName() == QLatin1String("style"))
                addresses << CssUrlAddresses(value);
            else if (AddressAttributes.contains(attribute->GetName()) && !value.isEmpty())
                addresses << value;
        }
        if (element.GetName() == QLatin1String("style"))
            for (int i = 0; i < element.GetChildCount(); ++i)
                if (element.GetChild(i)->GetKind() == CX2Element::Text)
                    addresses << CssUrlAddresses(element.GetChild(i)->GetText());
    }
    for (int i = 0; i < element.GetChildCount(); ++i)
        AppendElementAddresses(*element.GetChild(i), addresses);
}
} // namespace

QStringList CollectPageAddresses(const QString& html)
{
    CX2Validator document;
    // Markup that does not parse yields an empty list.
    if (!document.ParseHtml(html))
        return {};
    return CollectPageAddresses(document.GetRoot());
}

QStringList CollectPageAddresses(const CX2Element& root)
{
    QStringList addresses;
    AppendElementAddresses(root, addresses);
    return addresses;
}

bool AddressNamesFile(const QString& address, const QString& path)
{
    if (path.isEmpty())
        return false;
    // The query is cut first, then the fragment, then percent escapes are decoded as UTF-8:
    // "../img/a%20b.png?v=2" gives "../img/a b.png".
    const QString file = QUrl::fromPercentEncoding(address.section(u'?', 0, 0).section(u'#', 0, 0).toUtf8());
    // The "/" in front of the path keeps "xa.png" from matching "a.png", while "../img/a b.png"
    // matches "img/a b.png".
    return file.compare(path, Qt::CaseInsensitive) == 0 || file.endsWith(u'/' + path, Qt::CaseInsensitive);
}

QString AddressOfPath(const QString& path)
{
    // Only unreserved ASCII and the listed characters stay as they are; every other character is
    // percent-encoded from its UTF-8 bytes. The result is therefore ASCII, which fromLatin1 reads
    // unchanged: "img/a b.png" gives "img/a%20b.png".
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/!$&'()*+,;=@"));
}
