#include "x2/X2Element.h"

#include "x2/X2HtmlParser.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2TransformIdentity.h"

#include <algorithm>
#include <utility>

namespace
{
// What a double quote, "<" and ">" inside an attribute value are written as. A value is markup:
// a browser reads the references back as the signs, while a server that runs the page never sees
// its "<?", "<%", "?>" or "%>".
constexpr QLatin1StringView QuotedQuote{"&quot;"};
constexpr QLatin1StringView QuotedLess{"&lt;"};
constexpr QLatin1StringView QuotedGreater{"&gt;"};

// The signs a written value cannot hold as they are: a double quote left in it would end the
// attribute early and break the element, whatever the transform did to the rest.
bool NeedsQuoting(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>');
}

QLatin1StringView QuotedForm(QChar c)
{
    if (c == QLatin1Char('<'))
        return QuotedLess;
    return c == QLatin1Char('>') ? QuotedGreater : QuotedQuote;
}

// Appends the markup to a text.
class CTextSink
{
public:
    explicit CTextSink(QString& output) : m_output(output) {}

    void Add(QChar c) { m_output += c; }
    void Add(QLatin1StringView text) { m_output += text; }
    void Add(const QString& text) { m_output += text; }
    void AddQuotedValue(const QString& value)
    {
        if (std::none_of(value.begin(), value.end(), NeedsQuoting))
        {
            m_output += value;
            return;
        }
        for (const QChar c : value)
        {
            if (NeedsQuoting(c))
                m_output += QuotedForm(c);
            else
                m_output += c;
        }
    }

private:
    QString& m_output;
};

// Counts what a text sink would append.
class CLengthSink
{
public:
    void Add(QChar) { ++m_length; }
    void Add(QLatin1StringView text) { m_length += text.size(); }
    void Add(const QString& text) { m_length += text.size(); }
    void AddQuotedValue(const QString& value)
    {
        m_length += value.size();
        for (const QChar c : value)
            if (NeedsQuoting(c))
                m_length += QuotedForm(c).size() - 1;
    }
    qsizetype GetLength() const { return m_length; }

private:
    qsizetype m_length{0};
};

// A comment's text with the signs that open or close a server's code written as references: a
// browser skips the comment whole and a mail program reading a condition decodes them, while a
// server running the page would run what stood between them.
QString WithoutServerMarks(const QString& text)
{
    if (!HoldsServerMarks(text))
        return text;
    QString written = text;
    written.replace(QLatin1String("<?"), QLatin1String("&lt;?"));
    written.replace(QLatin1String("<%"), QLatin1String("&lt;%"));
    written.replace(QLatin1String("?>"), QLatin1String("?&gt;"));
    written.replace(QLatin1String("%>"), QLatin1String("%&gt;"));
    return written;
}

// A text as the transform writes it; the HTML transform leaves it as it is, so it is not copied.
const QString& Escaped(const CX2TransformIdentity&, const QString& text)
{
    return text;
}

QString Escaped(const CX2TransformBase& transform, const QString& text)
{
    return transform.Escape(text);
}

// In HTML, as a browser reads it, a void element never has an end tag and "/>" ends no other
// element; the Office markup of conditional comments and XML keep the node's own form.
bool WrittenSelfClosed(const CX2Element& node, const CX2TransformIdentity&)
{
    const QString& name = node.GetName();
    if (CX2HtmlParser::IsVoidElement(name))
        return true;
    return node.IsSelfClosing() && CX2HtmlParser::IsForeignName(name);
}

bool WrittenSelfClosed(const CX2Element& node, const CX2TransformBase&)
{
    return node.IsSelfClosing();
}

// The one walk behind writing a subtree and measuring what it writes.
template <class Sink, class Transform>
void WriteNode(const CX2Element& node, Sink& sink, const Transform& transform)
{
    switch (node.GetKind())
    {
    case CX2Element::Empty:
        return;
    case CX2Element::Root:
    case CX2Element::Element:
    {
        const QString& name = node.GetName();
        const bool tagged = !name.isEmpty();
        if (tagged)
        {
            sink.Add(QLatin1Char('<'));
            sink.Add(name);
            for (int i = 0; i < node.GetAttributeCount(); ++i)
            {
                const CX2Attribute* attribute = node.GetAttribute(i);
                sink.Add(QLatin1Char(' '));
                sink.Add(Escaped(transform, attribute->GetName()));
                sink.Add(QLatin1StringView("=\""));
                sink.AddQuotedValue(Escaped(transform, attribute->GetValue()));
                sink.Add(QLatin1Char('"'));
            }
            if (WrittenSelfClosed(node, transform))
            {
                sink.Add(QLatin1StringView(" />"));
                return;
            }
            sink.Add(QLatin1Char('>'));
        }
        for (int i = 0; i < node.GetChildCount(); ++i)
            WriteNode(*node.GetChild(i), sink, transform);
        if (tagged)
        {
            sink.Add(QLatin1StringView("</"));
            sink.Add(name);
            sink.Add(QLatin1Char('>'));
        }
        return;
    }
    case CX2Element::Script:
        sink.Add(QLatin1StringView("<script"));
        sink.Add(node.GetText());
        sink.Add(QLatin1Char('>'));
        return;
    case CX2Element::Comment:
        sink.Add(QLatin1StringView("<!--"));
        sink.Add(WithoutServerMarks(node.GetText()));
        sink.Add(QLatin1StringView("-->"));
        return;
    case CX2Element::Doctype:
    case CX2Element::XmlDeclaration:
    case CX2Element::AspBlock:
    case CX2Element::PhpBlock:
        sink.Add(QLatin1Char('<'));
        sink.Add(node.GetText());
        sink.Add(QLatin1Char('>'));
        return;
    default:
        sink.Add(Escaped(transform, node.GetText()));
        return;
    }
}

// Pages are written with the HTML transform, which is known here so that no text is copied.
template <class Sink> void WriteWith(const CX2Element& node, Sink& sink, const CX2TransformBase& transform)
{
    if (const auto* identity = dynamic_cast<const CX2TransformIdentity*>(&transform))
        WriteNode(node, sink, *identity);
    else
        WriteNode(node, sink, transform);
}

template <typename List, typename T> int IndexIn(const List& list, const T* item)
{
    const auto found =
        std::find_if(list.begin(), list.end(), [item](const auto& entry) { return entry.get() == item; });
    return found == list.end() ? -1 : int(found - list.begin());
}
template <typename List, typename T> std::unique_ptr<T> DetachFrom(List& list, const T* item)
{
    const int index = IndexIn(list, item);
    if (index < 0)
        return nullptr;
    std::unique_ptr<T> detached = std::move(list[size_t(index)]);
    list.erase(list.begin() + index);
    return detached;
}
} // namespace

CX2Element::CX2Element(const QString& name) : m_nameOrText(name) {}

CX2Element::CX2Element(int kind, const QString& text) : m_kind(kind), m_holdsName(false), m_nameOrText(text)
{
}

const QString& CX2Element::NoText()
{
    static const QString empty;
    return empty;
}

void CX2Element::Hold(bool name, const QString& value)
{
    // An empty one leaves the other as it is, as a separate member would.
    if (value.isEmpty() && name != m_holdsName)
        return;
    m_holdsName = name;
    m_nameOrText = value;
}

CX2Element::~CX2Element()
{
    // Deleting level by level keeps a deep tree from exhausting the stack.
    ChildList pending = std::move(m_children);
    while (!pending.empty())
    {
        std::unique_ptr<CX2Element> node = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<CX2Element>& child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

bool CX2Element::Write(QString& output, const CX2TransformBase& transform) const
{
    CTextSink sink(output);
    WriteWith(*this, sink, transform);
    return true;
}

qsizetype CX2Element::WrittenLength(const CX2TransformBase& transform) const
{
    CLengthSink sink;
    WriteWith(*this, sink, transform);
    return sink.GetLength();
}

void CX2Element::DumpTree(QString& output, bool withAttributes, const QString& indent) const
{
    output += indent + QLatin1Char('<') + GetName();
    if (withAttributes)
    {
        for (const std::unique_ptr<CX2Attribute>& attribute : m_attributes)
            output += QLatin1Char(' ') + attribute->GetName() + QLatin1String("=\"") + attribute->GetValue() +
                      QLatin1Char('"');
    }
    output += QLatin1String(">\n");
    const QString inner = indent + QLatin1String("  ");
    for (const std::unique_ptr<CX2Element>& child : m_children)
        child->DumpTree(output, withAttributes, inner);
}

int CX2Element::IndexOfChild(const CX2Element* node) const
{
    return IndexIn(m_children, node);
}

CX2Element* CX2Element::FindElementByName(const QString& name)
{
    if (GetName() == name)
        return this;
    for (const std::unique_ptr<CX2Element>& child : m_children)
    {
        if (CX2Element* found = child->FindElementByName(name))
            return found;
    }
    return nullptr;
}

CX2Element* CX2Element::FindParent(const CX2Element* node)
{
    for (const std::unique_ptr<CX2Element>& child : m_children)
    {
        if (child.get() == node)
            return this;
        if (CX2Element* found = child->FindParent(node))
            return found;
    }
    return nullptr;
}

void CX2Element::AppendInnerText(QString& output) const
{
    if (m_kind == Text)
        output += GetText();
    for (const std::unique_ptr<CX2Element>& child : m_children)
        child->AppendInnerText(output);
}

CX2Element* CX2Element::AppendChild(std::unique_ptr<CX2Element> node)
{
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

void CX2Element::AppendChildren(ChildList nodes)
{
    if (m_children.empty())
    {
        m_children = std::move(nodes);
        return;
    }
    m_children.insert(m_children.end(), std::make_move_iterator(nodes.begin()),
                      std::make_move_iterator(nodes.end()));
}

bool CX2Element::InsertChildBefore(std::unique_ptr<CX2Element> node, const CX2Element* existing)
{
    const int index = IndexOfChild(existing);
    if (index < 0)
        return false;
    m_children.insert(m_children.begin() + index, std::move(node));
    return true;
}

bool CX2Element::InsertChildAfter(std::unique_ptr<CX2Element> node, const CX2Element* existing)
{
    const int index = IndexOfChild(existing);
    if (index < 0)
        return false;
    m_children.insert(m_children.begin() + index + 1, std::move(node));
    return true;
}

std::unique_ptr<CX2Element> CX2Element::DetachChild(const CX2Element* node)
{
    return DetachFrom(m_children, node);
}

bool CX2Element::RemoveChild(const CX2Element* node)
{
    return DetachChild(node) != nullptr;
}

bool CX2Element::UnwrapChild(const CX2Element* node)
{
    const int index = IndexOfChild(node);
    if (index < 0)
        return false;
    std::unique_ptr<CX2Element> wrapper = std::move(m_children[size_t(index)]);
    m_children.erase(m_children.begin() + index);
    m_children.insert(m_children.begin() + index, std::make_move_iterator(wrapper->m_children.begin()),
                      std::make_move_iterator(wrapper->m_children.end()));
    wrapper->m_children.clear();
    return true;
}

void CX2Element::RemoveAllChildren()
{
    m_children.clear();
}

CX2Element::ChildList CX2Element::TakeChildren()
{
    return std::exchange(m_children, {});
}

CX2Attribute* CX2Element::FindAttribute(const QString& name) const
{
    for (const std::unique_ptr<CX2Attribute>& attribute : m_attributes)
    {
        if (attribute->GetName() == name)
            return attribute.get();
    }
    return nullptr;
}

QString CX2Element::GetAttributeValue(const QString& name) const
{
    const CX2Attribute* attribute = FindAttribute(name);
    return attribute ? attribute->GetValue() : QString();
}

CX2Attribute* CX2Element::SetAttribute(const QString& name, const QString& value)
{
    CX2Attribute* attribute = FindAttribute(name);
    if (!attribute)
        attribute = AppendAttribute(std::make_unique<CX2Attribute>(name, QString()));
    attribute->SetValue(value);
    return attribute;
}

CX2Attribute* CX2Element::AppendAttribute(std::unique_ptr<CX2Attribute> attribute)
{
    // Elements carry a few attributes: room for them at the first spares regrowing for each.
    constexpr size_t FewAttributes = 4;
    if (m_attributes.capacity() == 0)
        m_attributes.reserve(FewAttributes);
    m_attributes.push_back(std::move(attribute));
    return m_attributes.back().get();
}

int CX2Element::IndexOfAttribute(const CX2Attribute* attribute) const
{
    return IndexIn(m_attributes, attribute);
}

std::unique_ptr<CX2Attribute> CX2Element::DetachAttribute(const CX2Attribute* attribute)
{
    return DetachFrom(m_attributes, attribute);
}

bool CX2Element::RemoveAttribute(const CX2Attribute* attribute)
{
    return DetachAttribute(attribute) != nullptr;
}

bool CX2Element::DeleteAttributeAt(int index)
{
    if (index < 0 || index >= GetAttributeCount())
        return false;
    m_attributes.erase(m_attributes.begin() + index);
    return true;
}

void CX2Element::RemoveAllAttributes()
{
    m_attributes.clear();
}

bool IsTagNamed(const CX2Element* node, const QString& name)
{
    return node && node->GetKind() == CX2Element::Element && node->GetName() == name;
}
