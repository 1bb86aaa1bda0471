#include "x2/X2HtmlParser.h"

#include "x2/X2TextHelpers.h"
#include "x2/X2TransformIdentity.h"

#include <algorithm>

namespace
{
// Inside a tag a browser takes the form feed for a blank too.
bool IsWhiteSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n') || c == QLatin1Char('\f');
}

bool EndsName(QChar c)
{
    return IsWhiteSpace(c) || c == QLatin1Char('/') || c == QLatin1Char('>');
}

// Quotes, "<", "@", braces and every other sign belong to an attribute name, as a browser reads
// it: template syntax and typing errors make odd names, which the content filter drops, and
// never end the tag early.
bool EndsAttributeName(QChar c)
{
    return EndsName(c) || c == QLatin1Char('=');
}

// What an unmatched "<" becomes in a text node, so that the page written back stays markup
// that reads as the same text.
const QString EscapedLessThan = QStringLiteral("&lt;");
} // namespace

CX2HtmlParser::CX2HtmlParser(CX2Element* root)
{
    m_stack.push_back(root);
}

bool CX2HtmlParser::IsVoidElement(const QString& name)
{
    // The elements a browser ends as soon as their start tag is read. Asked for every tag of a
    // page: a few names of the same length compare faster than a hash look-up.
    const auto isOneOf = [&name](std::initializer_list<QLatin1StringView> names)
    { return std::find(names.begin(), names.end(), name) != names.end(); };
    switch (name.size())
    {
    case 2:
        return isOneOf({QLatin1StringView("br"), QLatin1StringView("hr")});
    case 3:
        return isOneOf({QLatin1StringView("img"), QLatin1StringView("col"), QLatin1StringView("wbr")});
    case 4:
        return isOneOf({QLatin1StringView("meta"), QLatin1StringView("link"), QLatin1StringView("area"),
                        QLatin1StringView("base")});
    case 5:
        return isOneOf({QLatin1StringView("input"), QLatin1StringView("embed"), QLatin1StringView("param"),
                        QLatin1StringView("track"), QLatin1StringView("frame")});
    case 6:
        return isOneOf({QLatin1StringView("source"), QLatin1StringView("keygen")});
    case 7:
        return name == QLatin1StringView("bgsound");
    case 8:
        return name == QLatin1StringView("basefont");
    default:
        return false;
    }
}

bool CX2HtmlParser::IsForeignName(const QString& name)
{
    return name.contains(QLatin1Char(':'));
}

bool CX2HtmlParser::IsEndTagBarrier(const QString& endTag, const QString& openElement)
{
    const bool td = openElement == QLatin1String("td");
    const bool tr = openElement == QLatin1String("tr");
    const bool table = openElement == QLatin1String("table");
    const bool div = openElement == QLatin1String("div");
    if (endTag == QLatin1String("td"))
        return tr || table || div;
    if (endTag == QLatin1String("tr"))
        return table || div;
    if (endTag == QLatin1String("table"))
        return td || tr || div;
    if (endTag == QLatin1String("div"))
        return td || tr || table;
    return td || tr || table || div;
}

qsizetype CX2HtmlParser::Find(Delimiter& delimiter, qsizetype from) const
{
    if (delimiter.missingFrom >= 0 && from >= delimiter.missingFrom)
        return -1;
    if (delimiter.searchedFrom >= 0 && delimiter.searchedFrom <= from && from <= delimiter.foundAt)
        return delimiter.foundAt;
    const qsizetype found = m_lower.indexOf(delimiter.text, from);
    if (found < 0)
        delimiter.missingFrom = from;
    delimiter.searchedFrom = from;
    delimiter.foundAt = found;
    return found;
}

qsizetype CX2HtmlParser::NameEnd(qsizetype start) const
{
    qsizetype end = start;
    while (end < m_text.size() && !EndsName(m_text.at(end)))
        ++end;
    return end;
}

QString CX2HtmlParser::LowerNameAt(qsizetype start, qsizetype end) const
{
    return QString::fromRawData(m_lower.constData() + start, end - start);
}

QString CX2HtmlParser::SharedName(qsizetype start, qsizetype end)
{
    const QString name = LowerNameAt(start, end);
    auto found = m_names.constFind(name);
    if (found == m_names.cend())
        found = m_names.insert(QString(name.constData(), name.size()));
    return *found;
}

void CX2HtmlParser::PushElement(CX2Element* element)
{
    m_openAt[element->GetName()].push_back(m_stack.size());
    m_stack.push_back(element);
}

size_t CX2HtmlParser::TopmostOpen(const QString& name) const
{
    const auto found = m_openAt.constFind(name);
    return found == m_openAt.cend() || found->empty() ? 0 : found->back();
}

void CX2HtmlParser::CloseElement(const QString& name)
{
    // The nearest open element of that name is closed, with everything above it, unless an
    // element that bars this end tag stands above it. The stack indexes per name answer that
    // without walking the stack for every stray end tag.
    const size_t target = TopmostOpen(name);
    if (target == 0)
        return;
    static const QStringList barriers = {QStringLiteral("td"), QStringLiteral("tr"), QStringLiteral("table"),
                                         QStringLiteral("div")};
    for (const QString& barrier : barriers)
    {
        if (IsEndTagBarrier(name, barrier) && TopmostOpen(barrier) > target)
            return;
    }
    while (m_stack.size() > target)
        PopElement();
}

void CX2HtmlParser::PopElement()
{
    m_openAt[m_stack.back()->GetName()].pop_back();
    m_stack.pop_back();
}

CX2Element* CX2HtmlParser::Append(std::unique_ptr<CX2Element> node)
{
    return Current()->AppendChild(std::move(node));
}

void CX2HtmlParser::FlushText()
{
    if (m_pendingText.isEmpty())
        return;
    Append(std::make_unique<CX2Element>(CX2Element::Text, m_transform->Unescape(m_pendingText)));
    m_pendingText.clear();
}

bool CX2HtmlParser::Parse(const QString& text, const CX2TransformBase& transform)
{
    if (text.size() > MaxInputLength)
        return false;
    m_transform = &transform;
    m_html = IsHtmlTransform(transform);
    m_text = text;
    m_lower = AsciiLower(text);
    m_position = 0;
    m_pendingText.clear();
    for (;;)
    {
        const qsizetype lt = m_text.indexOf(QLatin1Char('<'), m_position);
        if (lt < 0)
            break;
        m_pendingText += QStringView(m_text).mid(m_position, lt - m_position);
        m_position = lt;
        const bool endTag = lt + 1 < m_text.size() && m_text.at(lt + 1) == QLatin1Char('/');
        const Step step = endTag ? ReadEndTag(lt) : ReadStartTag(lt);
        if (step == Step::Failed)
        {
            FlushText();
            return false;
        }
        if (step == Step::NotMarkup)
        {
            m_pendingText += EscapedLessThan;
            m_position = lt + 1;
        }
    }
    m_pendingText += QStringView(m_text).mid(m_position);
    FlushText();
    return true;
}

CX2HtmlParser::Step CX2HtmlParser::ReadEndTag(qsizetype lt)
{
    const qsizetype start = lt + 2;
    const qsizetype end = NameEnd(start);
    // "</" followed by a blank, "/" or ">" closes nothing and is text, as is an end tag whose
    // ">" never comes.
    if (end == start)
        return Step::NotMarkup;
    const qsizetype gt = Find(m_tagEnd, start);
    if (gt < 0)
        return Step::NotMarkup;
    FlushText();
    CloseElement(LowerNameAt(start, end));
    m_position = gt + 1;
    return Step::Done;
}

CX2HtmlParser::Step CX2HtmlParser::ReadStartTag(qsizetype lt)
{
    const qsizetype start = lt + 1;
    // A tag begins with a letter; "!", "?" and "%" begin declarations and blocks. Anything else
    // ("5 <6", "<=", "<-", a "<" at the end) is text.
    const QChar first = start < m_text.size() ? m_text.at(start) : QChar();
    if (!IsAsciiLetter(first) && first != QLatin1Char('!') && first != QLatin1Char('?') &&
        first != QLatin1Char('%'))
        return Step::NotMarkup;
    // Declarations and blocks are told by their first characters. Reading the name to its end
    // first would, for every unclosed one that stays text, read the rest of the text again.
    if (const int kind = SpecialKind(start))
        return ReadSpecial(lt, kind);

    const qsizetype end = NameEnd(start);
    const QString name = SharedName(start, end);
    FlushText();
    auto made = std::make_unique<CX2Element>(name);
    CX2Element* element = made.get();
    m_position = end;
    const Step attributes = ReadAttributes(element);
    if (attributes != Step::Done)
    {
        Append(std::move(made));
        return attributes;
    }
    if (m_tagPlaces)
        m_tagPlaces->insert(element, {lt, m_position});
    // An XML reply holds markup everywhere but in style and script elements.
    const TextContent content = m_html || name == QLatin1String("style") || name == QLatin1String("script")
                                    ? TextContentOf(name)
                                    : TextContent::Markup;
    if (IsVoidElement(name))
        element->SetSelfClosing(true);
    // A browser ignores "/>" on an HTML element that is not void: its end tag closes it, and
    // what lies between is its content ("<style/>" and "<script/>" too: what follows them is CSS
    // and code). The Office markup of conditional comments ("v:fill", "o:p") is read as the XML it
    // is, and so is an XML reply.
    else if (m_html && !IsForeignName(name))
        element->SetSelfClosing(false);
    const bool holdsText = content != TextContent::Markup && !element->IsSelfClosing();
    const bool opens = !holdsText && !element->IsSelfClosing();
    if (opens && int(m_stack.size()) > MaxDepth)
        PopElement();
    Append(std::move(made));
    if (opens)
        PushElement(element);
    if (holdsText)
        return ReadTextContent(element, content);
    return Step::Done;
}

CX2HtmlParser::TextContent CX2HtmlParser::TextContentOf(const QString& name)
{
    // Asked for every tag of a page, as IsVoidElement is.
    const auto isOneOf = [&name](std::initializer_list<QLatin1StringView> names)
    { return std::find(names.begin(), names.end(), name) != names.end(); };
    switch (name.size())
    {
    case 3:
        return name == QLatin1StringView("xmp") ? TextContent::Raw : TextContent::Markup;
    case 5:
        if (name == QLatin1StringView("style"))
            return TextContent::Raw;
        return name == QLatin1StringView("title") ? TextContent::Escapable : TextContent::Markup;
    case 6:
        return isOneOf({QLatin1StringView("script"), QLatin1StringView("iframe")}) ? TextContent::Raw
                                                                                   : TextContent::Markup;
    case 7:
        return name == QLatin1StringView("noembed") ? TextContent::Raw : TextContent::Markup;
    case 8:
        if (isOneOf({QLatin1StringView("noframes"), QLatin1StringView("noscript")}))
            return TextContent::Raw;
        return name == QLatin1StringView("textarea") ? TextContent::Escapable : TextContent::Markup;
    case 9:
        return name == QLatin1StringView("plaintext") ? TextContent::Plain : TextContent::Markup;
    default:
        return TextContent::Markup;
    }
}

std::pair<qsizetype, qsizetype> CX2HtmlParser::FindEndTag(const QString& name)
{
    auto known = m_textEnds.find(name);
    if (known == m_textEnds.end())
        known = m_textEnds.insert(name, Delimiter{QLatin1String("</") + name});
    Delimiter& endTag = *known;
    // As in a browser, the name ends at a blank, "/" or ">", and the end tag at the next ">":
    // "</script >" and "</style/>" end the element too.
    for (qsizetype close = Find(endTag, m_position); close >= 0; close = Find(endTag, close + 1))
    {
        const qsizetype nameEnd = close + endTag.text.size();
        if (nameEnd < m_text.size() && EndsName(m_text.at(nameEnd)))
        {
            const qsizetype gt = Find(m_tagEnd, nameEnd);
            return gt < 0 ? std::pair<qsizetype, qsizetype>{-1, -1} : std::pair{close, gt + 1};
        }
    }
    return {-1, -1};
}

CX2HtmlParser::Step CX2HtmlParser::ReadTextContent(CX2Element* element, TextContent content)
{
    const auto [close, next] = content == TextContent::Plain
                                   ? std::pair<qsizetype, qsizetype>{m_text.size(), m_text.size()}
                                   : FindEndTag(element->GetName());
    const qsizetype stop = close < 0 ? m_text.size() : close;
    const QString text = m_text.mid(m_position, stop - m_position);
    if (content == TextContent::Escapable)
    {
        // The references are read as in any text; a "<" is written back as one, so that nothing
        // of the text is read as markup where it goes, in the element or, unwrapped, outside it.
        element->AppendChild(std::make_unique<CX2Element>(
            CX2Element::Text, m_transform->Unescape(QString(text).replace(u'<', EscapedLessThan))));
    }
    else
    {
        auto raw = std::make_unique<CX2Element>(CX2Element::Text, text);
        raw->SetSelfClosing(true);
        element->AppendChild(std::move(raw));
    }
    if (close < 0)
    {
        m_position = m_text.size();
        return Step::Failed;
    }
    m_position = next;
    return Step::Done;
}

bool CX2HtmlParser::IsNameAt(qsizetype start, QLatin1StringView name) const
{
    const qsizetype end = start + name.size();
    return QStringView(m_lower).sliced(start).startsWith(name) &&
           (end == m_text.size() || EndsName(m_text.at(end)));
}

int CX2HtmlParser::SpecialKind(qsizetype start) const
{
    const QStringView rest = QStringView(m_lower).sliced(start);
    if (rest.startsWith(QLatin1StringView("!--")))
        return CX2Element::Comment;
    // Any other "<!" opens a declaration that a browser reads to the next ">": the document type,
    // and the "<![endif]-->" left behind where a comment inside a comment ended the outer one.
    if (rest.startsWith(u'!'))
        return CX2Element::Doctype;
    if (IsNameAt(start, QLatin1StringView("?xml")))
        return CX2Element::XmlDeclaration;
    // Server blocks are read whole, "<%=" and "<?=" expressions too: the server replaces them
    // before any browser sees the page, so nothing inside them is markup.
    if (IsNameAt(start, QLatin1StringView("?php")) || rest.startsWith(QLatin1StringView("?=")))
        return CX2Element::PhpBlock;
    if (rest.startsWith(u'%'))
        return CX2Element::AspBlock;
    return CX2Element::Empty;
}

CX2HtmlParser::Step CX2HtmlParser::ReadSpecial(qsizetype lt, int kind)
{
    qsizetype contentStart = lt + 1;
    qsizetype contentEnd = 0;
    qsizetype next = 0;
    if (kind == CX2Element::Comment)
    {
        // As in a browser, "--!>" ends a comment too, and one without its end runs to the end
        // of the text. "<!-->" and "<!--->" are empty comments.
        contentStart = lt + 4;
        const qsizetype close = Find(m_commentEnd, lt + 1);
        const qsizetype bangClose = Find(m_bangCommentEnd, contentStart);
        if (bangClose >= 0 && (close < 0 || bangClose < close))
        {
            contentEnd = bangClose;
            next = bangClose + 4;
        }
        else if (close >= 0)
        {
            contentEnd = std::max(close, contentStart);
            next = close + 3;
        }
        else
        {
            contentEnd = std::max(m_text.size(), contentStart);
            next = m_text.size();
        }
    }
    else if (kind == CX2Element::PhpBlock || kind == CX2Element::AspBlock)
    {
        const qsizetype close = Find(kind == CX2Element::PhpBlock ? m_phpEnd : m_aspEnd, lt + 1);
        if (close < 0)
            return Step::NotMarkup;
        contentEnd = close + 1; // the block keeps the "?" or "%" of its end
        next = close + 2;
    }
    else
    {
        const qsizetype close = Find(m_tagEnd, lt + 1);
        if (close < 0)
            return Step::NotMarkup;
        contentEnd = close;
        next = close + 1;
    }
    FlushText();
    auto node = std::make_unique<CX2Element>(kind, m_text.mid(contentStart, contentEnd - contentStart));
    node->SetSelfClosing(true);
    Append(std::move(node));
    m_position = next;
    return Step::Done;
}

CX2HtmlParser::Step CX2HtmlParser::ReadAttributes(CX2Element* element)
{
    const qsizetype size = m_text.size();
    qsizetype& p = m_position;
    const auto skipWhiteSpace = [&]
    {
        while (p < size && IsWhiteSpace(m_text.at(p)))
            ++p;
    };
    for (;;)
    {
        skipWhiteSpace();
        if (p >= size)
            return Step::Failed;
        const QChar c = m_text.at(p);
        if (c == QLatin1Char('>'))
        {
            ++p;
            return Step::Done;
        }
        if (c == QLatin1Char('/'))
        {
            // Only "/>" closes the tag; a "/" anywhere else between attributes is skipped.
            ++p;
            if (p < size && m_text.at(p) == QLatin1Char('>'))
            {
                element->SetSelfClosing(true);
                ++p;
                return Step::Done;
            }
            continue;
        }
        // A name may begin with "=": only a "=" after a name starts its value.
        const qsizetype nameStart = p++;
        while (p < size && !EndsAttributeName(m_text.at(p)))
            ++p;
        const QString name = SharedName(nameStart, p);
        skipWhiteSpace();
        // A name without "=" has an empty value, as a browser reads it: "<td nowrap>" and
        // "<a href>" stay what they were when written back.
        QString value;
        if (p < size && m_text.at(p) == QLatin1Char('='))
        {
            ++p;
            skipWhiteSpace();
            if (p >= size)
                return Step::Failed;
            const QChar quote = m_text.at(p);
            if (quote == QLatin1Char('"') || quote == QLatin1Char('\''))
            {
                const qsizetype close = m_text.indexOf(quote, p + 1);
                if (close < 0)
                    return Step::Failed;
                value = m_text.mid(p + 1, close - p - 1);
                if (m_valuePlaces)
                    m_valuePlaces->push_back({name.toLower(), p + 1, close});
                p = close + 1;
            }
            else
            {
                // An unquoted value ends at a blank or ">" only: "href=http://x.com/>" keeps its
                // slash, and the tag is not self-closing.
                const qsizetype valueStart = p;
                while (p < size && !IsWhiteSpace(m_text.at(p)) && m_text.at(p) != QLatin1Char('>'))
                    ++p;
                if (p >= size)
                    return Step::Failed;
                value = m_text.mid(valueStart, p - valueStart);
                if (m_valuePlaces)
                    m_valuePlaces->push_back({name.toLower(), valueStart, p});
            }
        }
        element->AppendAttribute(
            std::make_unique<CX2Attribute>(m_transform->Unescape(name), m_transform->Unescape(value)));
    }
}
