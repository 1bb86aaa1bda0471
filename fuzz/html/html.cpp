// Parses arbitrary bytes as a page, writes it, and parses and writes the result again: what the
// writer gives of a page the parser took whole must read back as the same page, unless it
// nested deeper than the parser goes and was reshaped, or holds plaintext, which no end tag ends. The first
// byte picks the transform: HTML pages use the identity, XML replies the entity one. The entity transform
// writes the text of a style or script escaped and reads it back raw, so its pages with one are left out. An
// HTML page also goes through the content filter: parsed again, what it leaves holds nothing the allow-list
// refuses (judged anew by the oracle), and a second pass changes nothing. The text of an HTML page's tree is
// held against a model of the tokenizer written plainly, without the parser's limits, look-up caches and
// nesting: the same text, character for character, and a failure exactly where the model finds the text cut
// off inside a tag or an element holding text (a comment without its end runs to the end of the text, as in a
// browser). A page read only in part as if whole fails the target. Whatever the page held, a written
// HTML page holds no "<" or ">" in any attribute value and no sign of a server's code in a comment:
// published as a script on a web site, nothing of it runs.
#include "tests/support/ActiveContentOracle.h"
#include "x2/ActiveContentFilter.h"
#include "x2/X2HtmlParser.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2TransformIdentity.h"
#include "x2/X2TransformXmlFennick.h"
#include "x2/X2Validator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool EndsName(QChar c)
{
    return IsBlank(c) || c == u'/' || c == u'>';
}

bool IsLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The text nodes of a page as the tokenizer should give them, joined; false in complete when
// the text ends inside a start tag, a quoted value or an element holding text.
class TextModel
{
public:
    // Tag names compare in ASCII letters only, so that positions stay the same in both copies.
    explicit TextModel(const QString& text) : m_text(text), m_lower(AsciiLower(text)) {}

    QString Read(bool& complete)
    {
        complete = true;
        qsizetype i = 0;
        for (;;)
        {
            const qsizetype lt = m_text.indexOf(u'<', i);
            if (lt < 0)
                return m_out + m_text.mid(i);
            m_out += m_text.mid(i, lt - i);
            const qsizetype next = Markup(lt);
            if (next == Cut)
            {
                complete = false;
                return m_out;
            }
            if (next == Text)
            {
                m_out += QStringLiteral("&lt;");
                i = lt + 1;
                continue;
            }
            i = next;
        }
    }

private:
    static constexpr qsizetype Cut = -1;
    static constexpr qsizetype Text = -2;

    QChar At(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    qsizetype NameEnd(qsizetype from) const
    {
        while (from < m_text.size() && !EndsName(m_text[from]))
            ++from;
        return from;
    }

    bool NameIs(qsizetype start, const char* name) const
    {
        const QLatin1StringView wanted(name);
        const qsizetype end = start + wanted.size();
        return QStringView(m_lower).sliced(start).startsWith(wanted) &&
               (end == m_text.size() || EndsName(m_text[end]));
    }

    // Past the markup at the "<", or Text, or Cut.
    qsizetype Markup(qsizetype lt)
    {
        const qsizetype start = lt + 1;
        const QChar first = At(start);
        if (first == u'/')
        {
            const qsizetype gt = m_text.indexOf(u'>', start + 1);
            return NameEnd(start + 1) == start + 1 || gt < 0 ? Text : gt + 1;
        }
        const QStringView rest = QStringView(m_lower).sliced(start);
        const auto past = [&](const char* end, qsizetype from)
        {
            const qsizetype found = m_text.indexOf(QLatin1StringView(end), from);
            return found < 0 ? Text : found + qsizetype(strlen(end));
        };
        if (rest.startsWith(QLatin1StringView("!--")))
            return CommentEnd(start);
        if (rest.startsWith(u'!') || NameIs(start, "?xml"))
            return past(">", start);
        if (NameIs(start, "?php") || rest.startsWith(QLatin1StringView("?=")))
            return past("?>", start);
        if (rest.startsWith(u'%'))
            return past("%>", start);
        if (!IsLetter(first) && first != u'!' && first != u'?')
            return Text;
        const qsizetype nameEnd = NameEnd(start);
        const QString name = m_lower.mid(start, nameEnd - start);
        bool selfClosing = false;
        const qsizetype end = TagEnd(nameEnd, selfClosing);
        // "/>" ends none of the elements that hold text.
        static const QStringList raw = {QStringLiteral("style"),   QStringLiteral("script"),
                                        QStringLiteral("xmp"),     QStringLiteral("iframe"),
                                        QStringLiteral("noembed"), QStringLiteral("noframes"),
                                        QStringLiteral("noscript")};
        static const QStringList escapable = {QStringLiteral("textarea"), QStringLiteral("title")};
        if (end == Cut)
            return end;
        if (name == QLatin1String("plaintext"))
        {
            m_out += m_text.mid(end);
            return m_text.size();
        }
        if (raw.contains(name) || escapable.contains(name))
            return TextUpToEndTag(end, name, escapable.contains(name));
        return end;
    }

    // Past a comment whose "!--" begins at the position: "-->" or "--!>" ends it, whichever comes
    // first ("<!-->" is empty), and one without either runs to the end of the text.
    qsizetype CommentEnd(qsizetype start) const
    {
        const qsizetype close = m_text.indexOf(QLatin1StringView("-->"), start);
        const qsizetype bangClose = m_text.indexOf(QLatin1StringView("--!>"), start + 3);
        if (bangClose >= 0 && (close < 0 || bangClose < close))
            return bangClose + 4;
        return close < 0 ? m_text.size() : close + 3;
    }

    // Past the ">" of a start tag whose attributes begin at the position.
    qsizetype TagEnd(qsizetype p, bool& selfClosing) const
    {
        for (;;)
        {
            while (IsBlank(At(p)))
                ++p;
            if (p >= m_text.size())
                return Cut;
            if (m_text[p] == u'>')
                return p + 1;
            if (m_text[p] == u'/')
            {
                if (At(p + 1) == u'>')
                {
                    selfClosing = true;
                    return p + 2;
                }
                ++p;
                continue;
            }
            ++p;
            while (p < m_text.size() && !EndsName(m_text[p]) && m_text[p] != u'=')
                ++p;
            while (IsBlank(At(p)))
                ++p;
            if (At(p) != u'=')
                continue;
            ++p;
            while (IsBlank(At(p)))
                ++p;
            if (p >= m_text.size())
                return Cut;
            if (m_text[p] == u'"' || m_text[p] == u'\'')
            {
                const qsizetype close = m_text.indexOf(m_text[p], p + 1);
                if (close < 0)
                    return Cut;
                p = close + 1;
                continue;
            }
            while (p < m_text.size() && !IsBlank(m_text[p]) && m_text[p] != u'>')
                ++p;
            if (p >= m_text.size())
                return Cut;
        }
    }

    // Past the end tag of an element holding text whose content begins at the position. In
    // textarea and title a "<" is text, kept as a reference.
    qsizetype TextUpToEndTag(qsizetype from, const QString& name, bool escapable)
    {
        const QString endTag = QStringLiteral("</") + name;
        const auto take = [&](qsizetype to)
        {
            const QString text = m_text.mid(from, to - from);
            m_out += escapable ? QString(text).replace(u'<', QStringLiteral("&lt;")) : text;
        };
        for (qsizetype close = m_lower.indexOf(endTag, from); close >= 0;
             close = m_lower.indexOf(endTag, close + 1))
        {
            if (!EndsName(At(close + endTag.size())))
                continue;
            const qsizetype gt = m_text.indexOf(u'>', close + endTag.size());
            if (gt < 0)
                break;
            take(close);
            return gt + 1;
        }
        take(m_text.size());
        return Cut;
    }

    const QString m_text;
    const QString m_lower;
    QString m_out;
};

void AppendText(const CX2Element& node, QString& text)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const CX2Element& child = *node.GetChild(i);
        if (child.GetKind() == CX2Element::Text)
            text += child.GetText();
        AppendText(child, text);
    }
}

// The tree's text against the model's, for an HTML page.
void CompareWithModel(const QString& text)
{
    CX2Validator document;
    const bool parsed = document.ParseHtml(text);
    QString tree;
    AppendText(document.GetRoot(), tree);
    bool complete = false;
    const QString model = TextModel(text).Read(complete);
    if (parsed != complete || tree != model)
        std::abort();
}

int Depth(const CX2Element& element)
{
    int deepest = 0;
    for (int i = 0; i < element.GetChildCount(); ++i)
        deepest = std::max(deepest, Depth(*element.GetChild(i)));
    return deepest + 1;
}

// The page as written, whether the parser took all of it, and how deep it nests.
struct Reading
{
    QString html;
    bool parsed{false};
    int depth{0};
    bool rawText{false};
    // Text to the end of the page, which the end tags written after it would join.
    bool plainText{false};
};

// Whether a written page, read again, holds a value or a comment that a web server would run; with
// names, an attribute's name too (the content filter keeps only names of its own).
bool WritesServerCode(const CX2Element& node, bool names)
{
    if (node.GetKind() == CX2Element::Comment && HoldsServerMarks(node.GetText()))
        return true;
    for (int i = 0; i < node.GetAttributeCount(); ++i)
    {
        const QString& value = node.GetAttribute(i)->GetValue();
        if (value.contains(u'<') || value.contains(u'>') ||
            (names && HoldsServerMarks(node.GetAttribute(i)->GetName())))
            return true;
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (WritesServerCode(*node.GetChild(i), names))
            return true;
    return false;
}

bool WritesServerCode(const QString& page, bool names)
{
    CX2Validator written;
    written.ParseHtml(page);
    return WritesServerCode(written.GetRoot(), names);
}

Reading ParseAndWrite(const QString& text, const CX2TransformBase& transform)
{
    CX2Validator document;
    Reading reading;
    reading.parsed = document.Parse(text, transform);
    document.GetRoot().Write(reading.html, transform);
    QString inner;
    document.GetRoot().AppendInnerText(inner);
    for (const auto& rule : document.GetStyleSheets())
        rule->FormatDeclarations(true);
    reading.depth = Depth(document.GetRoot());
    reading.rawText = document.GetRoot().FindElementByName(QStringLiteral("style")) ||
                      document.GetRoot().FindElementByName(QStringLiteral("script"));
    reading.plainText = document.GetRoot().FindElementByName(QStringLiteral("plaintext"));
    return reading;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const CX2TransformIdentity identity;
    const CX2TransformXmlFennick xml;
    const CX2TransformBase& transform = (data[0] & 1) ? static_cast<const CX2TransformBase&>(xml) : identity;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Reading first = ParseAndWrite(text, transform);
    const Reading second = ParseAndWrite(first.html, transform);
    const bool comparable = first.parsed && first.depth <= CX2HtmlParser::MaxDepth && !first.plainText &&
                            (&transform == &identity || !first.rawText);
    if (comparable && second.html != first.html)
        std::abort();
    if (&transform == &identity)
    {
        if (WritesServerCode(first.html, false))
            std::abort();
        CompareWithModel(text);
        const QString filtered = RemoveActiveContent(text);
        if (!ActiveContentOracle::Findings(filtered).isEmpty() || RemoveActiveContent(filtered) != filtered ||
            WritesServerCode(filtered, true))
            std::abort();
    }
    return 0;
}
