/*
 * Holds a parsed tree and the CSS rules of its first style element. Parse feeds the text through
 * CX2HtmlParser into the root, then reads a stylesheet from the first "style" element it finds.
 * ParseHtml, WriteHtml and WrittenHtmlLength all use the identity transform.
 */
#include "x2/X2Validator.h"

#include "x2/X2HtmlParser.h"
#include "x2/X2TransformIdentity.h"

CX2Validator::CX2Validator() = default;

bool CX2Validator::Parse(const QString& text, const CX2TransformBase& transform)
{
    CX2HtmlParser parser(&m_root);
    if (!parser.Parse(text, transform))
        return false;
    const CX2Element* style = m_root.FindElementByName(QStringLiteral("style"));
    // Rules are read only when the first "style" element's first child is a text node.
    if (style && style->GetChildCount() > 0 && style->GetChild(0)->GetKind() == CX2Element::Text)
        CX2CssParser().ParseStyleSheet(style->GetChild(0)->GetText(), m_rules);
    return true;
}

bool CX2Validator::ParseHtml(const QString& text)
{
    return Parse(text, CX2TransformIdentity());
}

bool CX2Validator::WriteHtml(QString& output) const
{
    m_root.Write(output, CX2TransformIdentity());
    return true;
}

qsizetype CX2Validator::WrittenHtmlLength() const
{
    return m_root.WrittenLength(CX2TransformIdentity());
}

void CX2Validator::FindElementsByName(QList<CX2Element*>& result, const QString& name, CX2Element* start)
{
    // Each node is tested before its children, which gives pre-order.
    CX2Element* node = start ? start : &m_root;
    if (node->GetName() == name)
        result.append(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        FindElementsByName(result, name, node->GetChild(i));
}
