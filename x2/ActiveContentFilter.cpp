#include "x2/ActiveContentFilter.h"

#include "ndb/NdbNewsletter.h"
#include "x2/ConditionalComment.h"
#include "x2/CssReader.h"
#include "x2/ServerCodeGate.h"
#include "x2/X2HtmlParser.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
// Trees made by the page generator nest deeper than parsed ones (every box of a mail body
// becomes a table, a row and a cell); beyond this the content is cut rather than risk the stack.
constexpr int MaxFilterDepth = 4 * CX2HtmlParser::MaxDepth;

// Named references that spell the separators of an address and the blanks a browser skips in
// it; letters have none. Names compare with letter case, as a browser compares them. Any other
// reference stays as written, and an address with a "&" left before its path is refused.
struct NamedCharacter
{
    const char* name;
    char16_t character;
};
constexpr NamedCharacter AddressCharacters[] = {
    {"colon", u':'}, {"Tab", u'\t'}, {"NewLine", u'\n'}, {"sol", u'/'},   {"quest", u'?'},
    {"num", u'#'},   {"lpar", u'('}, {"rpar", u')'},     {"bsol", u'\\'}, {"amp", u'&'},
    {"lt", u'<'},    {"gt", u'>'},   {"quot", u'"'},     {"apos", u'\''},
};

// The character a numeric reference names, as a browser reads it: digits as many as there are,
// a missing ";" forgiven, a code point that cannot stand in a text replaced.
QString NumericCharacter(quint64 code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString(QChar(0xFFFD));
    const char32_t character = char32_t(code);
    return QString::fromUcs4(&character, 1);
}

// Decodes the character references of a markup value the way a browser decodes an attribute.
// A reference it does not know stays as written, "&" and all.
QString DecodeMarkupReferences(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
    {
        if (text[i] != u'&' || i + 1 >= size)
        {
            result += text[i];
            continue;
        }
        if (text[i + 1] == u'#')
        {
            qsizetype p = i + 2;
            const bool hex = p < size && (text[p] == u'x' || text[p] == u'X');
            p += hex ? 1 : 0;
            const qsizetype first = p;
            quint64 code = 0;
            while (p < size && (hex ? IsHexDigit(text[p]) : IsAsciiDigit(text[p])))
            {
                // Saturates: any longer number is beyond Unicode all the same.
                if (code <= 0x10FFFF)
                    code = code * (hex ? 16 : 10) + quint64(HexDigitValue(text[p]));
                ++p;
            }
            if (p == first)
            {
                result += text[i];
                continue;
            }
            result += NumericCharacter(code);
            i = (p < size && text[p] == u';') ? p : p - 1;
            continue;
        }
        qsizetype p = i + 1;
        while (p < size && p - i < 40 && IsAsciiLetterOrDigit(text[p]))
            ++p;
        bool decoded = false;
        if (p < size && text[p] == u';')
        {
            const QStringView name = QStringView(text).sliced(i + 1, p - i - 1);
            for (const NamedCharacter& named : AddressCharacters)
            {
                if (name == QLatin1String(named.name))
                {
                    result += QChar(named.character);
                    i = p;
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            result += text[i];
    }
    return result;
}

// Blanks, control characters and the invisible hyphen and space: a reader may skip them inside
// a word.
bool IsSkipped(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x7F || c.unicode() == 0x00AD || c.unicode() == 0x200B;
}

// A browser removes tabs and line breaks anywhere in an address and blanks and control
// characters around it; this removes them all, which is stricter.
QString CompactAddress(const QString& decoded)
{
    QString compact;
    compact.reserve(decoded.size());
    for (const QChar c : decoded)
    {
        if (!IsSkipped(c))
            compact += c;
    }
    return compact;
}

bool IsAllowedDataImage(const QString& lowerAddress)
{
    // An SVG picture is a document of its own; the other picture types hold no code.
    static const char* const types[] = {"data:image/png", "data:image/gif",  "data:image/jpeg",
                                        "data:image/jpg", "data:image/webp", "data:image/bmp"};
    for (const char* type : types)
    {
        const QLatin1String prefix(type);
        if (lowerAddress.startsWith(prefix) && lowerAddress.size() > prefix.size() &&
            (lowerAddress[prefix.size()] == u';' || lowerAddress[prefix.size()] == u','))
            return true;
    }
    return false;
}

// Judges an address whose character references are already decoded.
bool IsAllowedDecodedAddress(const QString& decoded, AddressUse use)
{
    const QString compact = CompactAddress(decoded);
    qsizetype end = 0;
    if (!compact.isEmpty() && IsAsciiLetter(compact[0]))
    {
        while (end < compact.size() && (IsAsciiLetterOrDigit(compact[end]) || compact[end] == u'+' ||
                                        compact[end] == u'-' || compact[end] == u'.'))
            ++end;
    }
    if (end > 0 && end < compact.size() && compact[end] == u':')
    {
        const QString scheme = compact.left(end).toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return true;
        // A file server's address is a place a reader may go, never one a picture is taken from.
        if (use == AddressUse::Link)
            return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") ||
                   scheme == QLatin1String("ftp");
        if (scheme == QLatin1String("cid"))
            return true;
        return scheme == QLatin1String("data") && IsAllowedDataImage(compact.toLower());
    }
    // No scheme: an address of the program, an anchor, a query. A reference left undecoded or a
    // colon before the path could still make a scheme in a reader that decodes more than we do.
    for (const QChar c : compact)
    {
        if (c == u'/' || c == u'?' || c == u'#')
            return true;
        if (c == u'&' || c == u':' || c == u'\\')
            return false;
    }
    return true;
}

QChar FoldFullWidth(QChar c)
{
    // Some mail readers read full-width letters in CSS as the ASCII ones.
    if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
        return QChar(char16_t(c.unicode() - 0xFF01 + 0x21));
    return c;
}

// The CSS text as a reader's tokenizer sees it, for judging: comments gone, escapes decoded,
// blanks and control characters gone, lower case. A "/*" inside a string opens no comment, so
// that nothing after it escapes the judge.
QString NormalizeCss(const QString& css)
{
    QString out;
    out.reserve(css.size());
    const qsizetype size = css.size();
    for (qsizetype i = 0; i < size;)
    {
        const QChar c = css[i];
        if (c == u'"' || c == u'\'')
        {
            bool closed = false;
            out += c;
            i = CssStringEnd(css, i, &out, &closed);
            if (closed)
                out += c;
        }
        else if (c == u'/' && i + 1 < size && css[i + 1] == u'*')
        {
            // An unclosed comment hides the rest.
            i = CssCommentEnd(css, i);
        }
        else if (c == u'\\')
        {
            i = ReadCssEscape(css, i, out);
        }
        else
        {
            out += c;
            ++i;
        }
    }
    QString compact;
    compact.reserve(out.size());
    for (QChar c : out)
    {
        c = FoldFullWidth(c);
        if (!IsSkipped(c))
            compact += c.toLower();
    }
    return compact;
}

bool HasDisallowedUrl(const QString& normalized)
{
    qsizetype from = 0;
    for (;;)
    {
        const qsizetype open = normalized.indexOf(QLatin1String("url("), from);
        if (open < 0)
            return false;
        const qsizetype start = open + 4;
        qsizetype close = normalized.indexOf(u')', start);
        if (close < 0)
            close = normalized.size();
        QString address = normalized.mid(start, close - start);
        if (address.size() >= 1 && (address.front() == u'"' || address.front() == u'\''))
        {
            const QChar quote = address.front();
            address.remove(0, 1);
            if (address.endsWith(quote))
                address.chop(1);
        }
        if (!IsAllowedDecodedAddress(address, AddressUse::Picture))
            return true;
        // A reader that ends the address at a quote reads a url( inside it as the next one.
        from = start;
    }
}

// What runs code, binds behaviour or pulls in another style sheet, as normalized CSS spells it.
constexpr std::string_view DangerousCssWords[] = {
    "expression(", "javascript:",  "vbscript:", "livescript:", "behavior:",
    "behaviour:",  "-moz-binding", "@import",   "</"};

// A declaration, rule prelude or at-rule that runs code, binds behaviour or pulls in another
// style sheet. In a style element nothing may hold "<": it could end the element early.
bool IsDangerousCss(const QString& piece, bool inStyleElement)
{
    if (inStyleElement && piece.contains(u'<'))
        return true;
    const QString normalized = NormalizeCss(piece);
    for (const std::string_view word : DangerousCssWords)
    {
        if (normalized.contains(QLatin1String(word.data(), qsizetype(word.size()))))
            return true;
    }
    return HasDisallowedUrl(normalized);
}

// A "u" as a reader may spell it: the letter in either case or full width. (An escape at the
// start is taken whole by the splitter before it asks.)
bool CanStartUrl(QChar c)
{
    return FoldFullWidth(c).toLower() == u'u';
}

// Where the "(" stands of a url( that starts at the position as a reader reads the name, with
// escapes, skipped characters and full-width letters; -1 for anything else.
qsizetype UrlOpenAt(const QString& css, qsizetype at)
{
    // Longer than any spelling of "url" a judge of CSS would still read as one.
    constexpr qsizetype LongestSpelling = 64;
    const qsizetype open =
        QStringView(css).sliced(at, std::min(LongestSpelling, css.size() - at)).indexOf(u'(');
    if (open < 0)
        return -1;
    return NormalizeCss(css.mid(at, open + 1)) == QLatin1String("url(") ? at + open : -1;
}

// Where an unquoted address opens, -1 when no url( of one starts at the position.
qsizetype UnquotedUrlOpenAt(const QString& css, qsizetype at)
{
    const qsizetype open = UrlOpenAt(css, at);
    if (open < 0)
        return -1;
    qsizetype p = open + 1;
    while (p < css.size() && css[p].unicode() <= 0x20)
        ++p;
    return p < css.size() && css[p] != u'"' && css[p] != u'\'' ? open : -1;
}

struct CssPiece
{
    QString text;
    QChar end; // '{', '}', ';' or none at the end of the text
};

// Splits CSS at the braces and semicolons that are not inside a string or a comment. Comments
// are left out (one holding "<" counts as a change), and so are the "<!--" and "-->" that
// old pages put around a style sheet.
std::vector<CssPiece> SplitCss(const QString& css, bool& changed)
{
    std::vector<CssPiece> pieces;
    QString current;
    const qsizetype size = css.size();
    for (qsizetype i = 0; i < size; ++i)
    {
        const QChar c = css[i];
        if (c == u'/' && i + 1 < size && css[i + 1] == u'*')
        {
            const qsizetype close = CssCommentEnd(css, i);
            if (css.mid(i, close - i).contains(u'<'))
                changed = true;
            i = close - 1;
            continue;
        }
        if (QStringView(css).sliced(i).startsWith(QLatin1String("<!--")))
        {
            i += 3;
            continue;
        }
        if (QStringView(css).sliced(i).startsWith(QLatin1String("-->")))
        {
            i += 2;
            continue;
        }
        if (c == u'\\' && i + 1 < size)
        {
            current += c;
            current += css[++i];
            continue;
        }
        if (c == u'"' || c == u'\'')
        {
            const qsizetype end = CssStringEnd(css, i);
            current += QStringView(css).sliced(i, end - i);
            i = end - 1;
            continue;
        }
        const qsizetype urlOpen = CanStartUrl(c) ? UnquotedUrlOpenAt(css, i) : -1;
        if (urlOpen >= 0)
        {
            // An unquoted address may hold ";" ("data:image/png;base64,...") and is one token.
            qsizetype close = css.indexOf(u')', urlOpen + 1);
            close = close < 0 ? size - 1 : close;
            current += QStringView(css).sliced(i, close - i + 1);
            i = close;
            continue;
        }
        if (c == u'{' || c == u'}' || c == u';')
        {
            pieces.push_back({current, c});
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        pieces.push_back({current, QChar()});
    return pieces;
}

QString CleanCssText(const QString& css, bool inStyleElement, bool& changed)
{
    const std::vector<CssPiece> pieces = SplitCss(css, changed);
    QString out;
    int skipping = 0; // depth of the block being dropped
    for (const CssPiece& piece : pieces)
    {
        if (skipping > 0)
        {
            if (piece.end == u'{')
                ++skipping;
            else if (piece.end == u'}')
                --skipping;
            continue;
        }
        const bool dangerous = IsDangerousCss(piece.text, inStyleElement);
        if (dangerous)
            changed = true;
        if (piece.end == u'{')
        {
            if (dangerous)
                skipping = 1;
            else
                out += piece.text + piece.end;
            continue;
        }
        if (!dangerous)
            out += piece.text;
        if (piece.end == u'}' || (!dangerous && !piece.end.isNull()))
            out += piece.end;
    }
    return out;
}

// Nearly every style attribute of a layout is plain, such as "margin:4px;color:#333": printable
// ASCII with no reference ("&"), escape ("\\"), comment ("*") or the "<" and ">" that the
// splitting drops. A reader's tokenizer sees such a text as it is, without blanks and in lower
// case, and every piece the full clean would judge is a stretch of it; so when that text holds
// no dangerous word and no url( at all, no piece can, and the attribute stays without being
// split, decoded or copied.
bool IsPlainHarmlessStyle(QStringView value)
{
    constexpr qsizetype MaxPlain = 1024;
    if (value.size() > MaxPlain)
        return false;
    char compact[MaxPlain];
    size_t length = 0;
    for (const QChar c : value)
    {
        const char16_t u = c.unicode();
        if (u == u' ')
            continue;
        if (u < 0x21 || u > 0x7E || u == u'&' || u == u'\\' || u == u'*' || u == u'<' || u == u'>')
            return false;
        compact[length++] = char(u >= u'A' && u <= u'Z' ? u + 0x20 : u);
    }
    const std::string_view text(compact, length);
    if (text.find("url(") != std::string_view::npos)
        return false;
    for (const std::string_view word : DangerousCssWords)
    {
        if (text.find(word) != std::string_view::npos)
            return false;
    }
    return true;
}

// A style attribute is read after its references are decoded; when a declaration goes, the
// rest is written back decoded, with "&" and "<" as references again so that nothing decodes
// twice.
void CleanStyleAttribute(CX2Attribute& style, bool& changed)
{
    const QString markupValue = style.GetValue();
    if (IsPlainHarmlessStyle(markupValue))
        return;
    bool removed = false;
    QString cleaned = CleanCssText(DecodeMarkupReferences(markupValue), false, removed);
    if (!removed)
        return;
    changed = true;
    cleaned.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;"));
    style.SetValue(cleaned);
}

// The names of a list separated by blanks.
QSet<QString> NameSet(const char* names)
{
    const QStringList list = QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
}

// The states and labels that screen readers read ("aria-label", "aria-hidden"): plain text that
// no reader runs or loads.
bool IsAccessibilityAttribute(const QString& lowerName)
{
    static const QRegularExpression aria(QStringLiteral("^aria-[a-z]+$"));
    return lowerName.startsWith(QLatin1String("aria-")) && aria.match(lowerName).hasMatch();
}

// The address attributes and the elements that may carry them; null for any other attribute.
const QStringList* AddressCarriers(const QString& name, AddressUse& use)
{
    static const QStringList images = {QStringLiteral("img")};
    static const QStringList backgrounds = {QStringLiteral("table"), QStringLiteral("tr"),
                                            QStringLiteral("td"),    QStringLiteral("th"),
                                            QStringLiteral("div"),   QStringLiteral("body")};
    static const QStringList links = {QStringLiteral("a"), QStringLiteral("area")};
    static const QStringList quotes = {QStringLiteral("blockquote"), QStringLiteral("q"),
                                       QStringLiteral("del"), QStringLiteral("ins")};
    use = AddressUse::Link;
    if (name == QLatin1String("href"))
        return &links;
    if (name == QLatin1String("cite"))
        return &quotes;
    if (name == QLatin1String("usemap"))
        return &images;
    use = AddressUse::Picture;
    if (name == QLatin1String("src"))
        return &images;
    if (name == QLatin1String("background"))
        return &backgrounds;
    return nullptr;
}

// Of the names a layout is built of, those the judge lets through, asked once: a page has
// hundreds of thousands of them, and comparing a few short names answers faster than the look-ups
// in the lists. The lists stay the only word on what is allowed.
std::vector<QLatin1StringView> NamesLetThrough(std::initializer_list<QLatin1StringView> names,
                                               bool (*judge)(const QString&))
{
    std::vector<QLatin1StringView> through;
    for (const QLatin1StringView name : names)
    {
        if (judge(QString(name)))
            through.push_back(name);
    }
    return through;
}

bool IsAmong(const QString& name, const std::vector<QLatin1StringView>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool StaysByName(const QString& name)
{
    return !IsDangerousContentElement(name) && IsAllowedContentElement(name);
}

// One run of the filter over a tree: whether it changed anything, and whether the tree is the
// markup of a conditional comment, where Outlook's own elements may stay.
struct FilterPass
{
    bool changed{false};
    bool officeMarkup{false};
};

bool IsOfficeElementIn(const QString& name, const FilterPass& pass)
{
    return pass.officeMarkup && IsAllowedOfficeElement(name);
}

bool StaysInPlaceByName(const QString& name)
{
    static const std::vector<QLatin1StringView> common =
        NamesLetThrough({QLatin1StringView("a"), QLatin1StringView("b"), QLatin1StringView("br"),
                         QLatin1StringView("div"), QLatin1StringView("i"), QLatin1StringView("img"),
                         QLatin1StringView("p"), QLatin1StringView("span"), QLatin1StringView("td"),
                         QLatin1StringView("tr"), QLatin1StringView("table"), QLatin1StringView("strong")},
                        StaysByName);
    return IsAmong(name, common) || StaysByName(name);
}

// An attribute that every element may carry whatever its value: allowed, and no address.
bool IsAllowedWhateverItsValue(const QString& name)
{
    AddressUse use = AddressUse::Link;
    return !AddressCarriers(name, use) && IsAllowedContentAttribute(QString(), name, QString());
}

bool IsCommonLayoutAttribute(const QString& name)
{
    static const std::vector<QLatin1StringView> common =
        NamesLetThrough({QLatin1StringView("style"), QLatin1StringView("class"),
                         QLatin1StringView("cellpadding"), QLatin1StringView("cellspacing"),
                         QLatin1StringView("width"), QLatin1StringView("height"), QLatin1StringView("border"),
                         QLatin1StringView("align"), QLatin1StringView("name"), QLatin1StringView("alt")},
                        IsAllowedWhateverItsValue);
    return IsAmong(name, common);
}

// Removes the attributes the element may not carry and the dangerous CSS of its style.
void FilterAttributes(CX2Element& element, FilterPass& pass)
{
    const QString elementName = element.GetName();
    const bool office = IsOfficeElementIn(elementName, pass);
    for (int i = element.GetAttributeCount() - 1; i >= 0; --i)
    {
        CX2Attribute& attribute = *element.GetAttribute(i);
        const QString name = attribute.GetName().toLower();
        const bool allowed = office ? IsAllowedOfficeAttribute(name, attribute.GetValue())
                                    : IsCommonLayoutAttribute(name) ||
                                          IsAllowedContentAttribute(elementName, name, attribute.GetValue());
        if (!allowed)
        {
            element.DeleteAttributeAt(i);
            pass.changed = true;
        }
        else if (name == QLatin1String("style"))
        {
            CleanStyleAttribute(attribute, pass.changed);
        }
    }
}

// A style element keeps its texts only, each without its dangerous CSS.
void FilterStyleSheet(CX2Element& style, bool& changed)
{
    for (std::unique_ptr<CX2Element>& child : style.TakeChildren())
    {
        if (child->GetKind() != CX2Element::Text)
        {
            changed = true;
            continue;
        }
        const QString text = child->GetText();
        const QString cleaned = CleanCss(text);
        if (cleaned != text)
        {
            child->SetText(cleaned);
            changed = true;
        }
        style.AppendChild(std::move(child));
    }
}

// Texts and allowed elements stay where they are; anything else goes or gives way to its content.
bool StaysInPlace(const CX2Element& node, const FilterPass& pass)
{
    switch (node.GetKind())
    {
    case CX2Element::Text:
    case CX2Element::Empty:
        return true;
    case CX2Element::Element:
        return StaysInPlaceByName(node.GetName()) || IsOfficeElementIn(node.GetName(), pass);
    case CX2Element::Comment:
        return ReadConditionalComment(node.GetText()).has_value();
    default:
        return false;
    }
}

// True for an element that goes with everything inside it.
bool GoesWhole(const QString& name, const FilterPass& pass)
{
    return IsDangerousContentElement(name) && !IsOfficeElementIn(name, pass);
}

void FilterContent(CX2Element& node, int depth, FilterPass& pass);
bool FilterTree(CX2Element& root, bool officeMarkup);

// Whether a text inside a comment would end it in some reader or open another one.
bool EndsOrOpensComment(const QString& text)
{
    return text.contains(QLatin1String("-->")) || text.contains(QLatin1String("--!>")) ||
           text.contains(QLatin1String("<!--"));
}

// A conditional comment opened inside another one, whose end a browser takes for the outer
// one's: its condition is dropped and its markup counts as the outer one's, as it does for the
// mail programs that read conditions. Its "<![endif]-->" left behind is a declaration, which goes.
QString WithoutInnerConditions(const QString& markup)
{
    static const QRegularExpression inner(QStringLiteral("<!--\\[if [^\\]>]{1,60}\\]>(<!-->)?"),
                                          QRegularExpression::CaseInsensitiveOption);
    return markup.contains(QLatin1String("<!--")) ? QString(markup).remove(inner) : markup;
}

// The markup of a conditional comment is filtered and written back in its place. Markup that
// would end the comment early in a browser (which then reads the rest as markup of the page) or
// open another one takes the comment with it.
void FilterConditionalComment(CX2Element& comment, FilterPass& pass)
{
    const std::optional<ConditionalComment> read = ReadConditionalComment(comment.GetText());
    if (!read || read->markup.isEmpty())
        return;
    const QString flattened = WithoutInnerConditions(read->markup);
    CX2Validator document;
    const bool parsed = document.ParseHtml(flattened);
    QString markup = flattened;
    // Markup written anew has every attribute value quoted with its "<" and ">" as references:
    // nothing in it opens or closes a server's code, which a server reads in a comment as
    // anywhere else. Clean markup stays as written: a hybrid template opens a table in one
    // conditional comment and closes it in another.
    if (FilterTree(document.GetRoot(), true) || !parsed || HoldsServerMarks(flattened) ||
        CServerCodeGate::FindServerCode(flattened) >= 0)
    {
        markup.clear();
        document.WriteHtml(markup);
    }
    if (EndsOrOpensComment(markup))
    {
        comment.SetKind(CX2Element::Empty);
        pass.changed = true;
    }
    else if (markup != read->markup)
    {
        comment.SetText(read->opening + markup + read->closing);
        pass.changed = true;
    }
}

// Filters a node that stays, whose parent is at the depth.
void FilterStayingNode(CX2Element& node, int depth, FilterPass& pass)
{
    if (node.GetKind() == CX2Element::Comment)
        FilterConditionalComment(node, pass);
    if (node.GetKind() != CX2Element::Element)
        return;
    FilterAttributes(node, pass);
    if (node.GetName() == QLatin1String("style"))
        FilterStyleSheet(node, pass.changed);
    else
        FilterContent(node, depth + 1, pass);
}

// Appends to target what may stay of nodes that were the children of a node at the depth:
// staying nodes filtered, the content of unknown elements in their place.
void AppendAllowedContent(CX2Element::ChildList nodes, CX2Element& target, int depth, FilterPass& pass)
{
    if (depth > MaxFilterDepth)
    {
        pass.changed = pass.changed || !nodes.empty();
        return;
    }
    for (std::unique_ptr<CX2Element>& node : nodes)
    {
        if (StaysInPlace(*node, pass))
        {
            FilterStayingNode(*node, depth, pass);
            target.AppendChild(std::move(node));
            continue;
        }
        pass.changed = true;
        // Comments other than conditional ones, declarations, server blocks go: a browser ends
        // some of them elsewhere than our parser does.
        if (node->GetKind() != CX2Element::Element)
            continue;
        // A browser holds nothing inside the void ones among the dangerous elements: what a
        // tree built otherwise put there follows them.
        const QString name = node->GetName();
        if (!GoesWhole(name, pass) || CX2HtmlParser::IsVoidElement(name))
            AppendAllowedContent(node->TakeChildren(), target, depth + 1, pass);
    }
}

// Filters the node's subtree in place; its child list is rebuilt only when a child goes.
void FilterContent(CX2Element& node, int depth, FilterPass& pass)
{
    if (depth > MaxFilterDepth)
    {
        if (node.GetChildCount() > 0)
        {
            node.RemoveAllChildren();
            pass.changed = true;
        }
        return;
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        if (!StaysInPlace(*node.GetChild(i), pass))
        {
            AppendAllowedContent(node.TakeChildren(), node, depth, pass);
            return;
        }
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        FilterStayingNode(*node.GetChild(i), depth, pass);
}

// Filtering in place leaves a clean tree untouched and allocates nothing for it.
bool FilterTree(CX2Element& root, bool officeMarkup)
{
    FilterPass pass;
    pass.officeMarkup = officeMarkup;
    FilterContent(root, 0, pass);
    if (root.GetKind() == CX2Element::Element)
        FilterAttributes(root, pass);
    return pass.changed;
}
} // namespace

bool IsAllowedAddress(const QString& markupValue, AddressUse use)
{
    return IsAllowedDecodedAddress(DecodeMarkupReferences(markupValue), use);
}

QString CleanCss(const QString& css)
{
    bool changed = false;
    return CleanCssText(css, true, changed);
}

bool IsAllowedContentElement(const QString& name)
{
    static const QSet<QString> names =
        NameSet("a abbr acronym address area article aside b bdi bdo big blockquote br caption center "
                "cite code col colgroup dd del details dfn div dl dt em figcaption figure font footer h1 "
                "h2 h3 h4 h5 h6 header hgroup hr i img ins kbd li main map mark nav nobr ol p pre q rp "
                "rt ruby s samp section small span strike strong style sub summary sup table tbody td "
                "tfoot th thead time tr tt u ul var wbr");
    return names.contains(name);
}

bool IsDangerousContentElement(const QString& name)
{
    static const QSet<QString> names =
        NameSet("applet audio base bgsound button canvas datalist dialog embed form frame frameset head "
                "iframe ilayer import input isindex keygen layer link math meta noembed noframes "
                "noscript object optgroup option output param plaintext portal script select source svg "
                "template textarea title track video xml xmp");
    return names.contains(name);
}

bool IsAllowedContentAttribute(const QString& element, const QString& name, const QString& markupValue)
{
    static const QSet<QString> names =
        NameSet("abbr align alt atomicselection axis background bgcolor border bordercolor cellpadding "
                "cellspacing char charoff cite class clear color cols colspan compact contenteditable "
                "coords datetime dir face frame headers height href hreflang hspace id lang media name "
                "noshade nowrap rel reversed role rowspan rules scope shape size span src start style "
                "summary target text title type usemap valign value vspace width xml:lang");
    const QString lower = name.toLower();
    if (IsAccessibilityAttribute(lower))
        return true;
    if (lower.startsWith(QLatin1String("on")) || !names.contains(lower))
        return false;
    AddressUse use = AddressUse::Link;
    if (const QStringList* carriers = AddressCarriers(lower, use))
        return carriers->contains(element) && IsAllowedAddress(markupValue, use);
    return true;
}

void RemoveActiveContent(CX2Element& root)
{
    FilterTree(root, false);
}

QString RemoveActiveContent(const QString& html)
{
    CX2Validator document;
    // Markup the parser gave up on is not handed on unread: only what it parsed is written.
    const bool parsed = document.ParseHtml(html);
    // Written anew, a value's "<" and ">" become references: the markup opens no server's code.
    if (!FilterTree(document.GetRoot(), false) && parsed && !HoldsServerMarks(html))
        return html;
    QString written;
    document.WriteHtml(written);
    return written;
}

bool RemoveActiveContent(ndb::CNdbNewsletter& newsletter)
{
    ndb::CNdbLayout& layout = newsletter.Layout();
    CX2Validator document;
    // A layout that cannot be read to its end stays whole rather than cut where the reading
    // stopped: no page shows or sends it, and a save keeps it as it came.
    if (!document.ParseHtml(layout.GetString(ndb::LayoutHtml)) || !FilterTree(document.GetRoot(), false))
        return false;
    QString cleaned;
    document.WriteHtml(cleaned);
    layout.SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(cleaned));
    return true;
}

bool IsAllowedOfficeElement(const QString& name)
{
    static const QSet<QString> names =
        NameSet("v:rect v:roundrect v:oval v:fill v:stroke v:textbox v:image v:shape "
                "o:officedocumentsettings o:allowpng o:pixelsperinch w:anchorlock xml");
    return names.contains(name);
}

bool IsAllowedOfficeAttribute(const QString& name, const QString& markupValue)
{
    static const QSet<QString> names = NameSet(
        "xmlns:v xmlns:o xmlns:w id style alt title o:title arcsize strokecolor strokeweight stroke stroked "
        "fillcolor fill filled type color color2 opacity o:opacity2 inset dashstyle weight on angle focus "
        "focusposition focussize method aspect origin position size coordsize coordorigin path "
        "joinstyle endcap linestyle rotation o:button o:bwmode v-text-anchor");
    const QString lower = name.toLower();
    if (lower == QLatin1String("href") || lower == QLatin1String("o:href"))
        return IsAllowedAddress(markupValue, AddressUse::Link);
    if (lower == QLatin1String("src"))
        return IsAllowedAddress(markupValue, AddressUse::Picture);
    return names.contains(lower);
}
