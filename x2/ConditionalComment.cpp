/*
 * Splits a conditional comment's text into its opening condition, inner markup and closing, and
 * lets a tree pass change that markup in place. PassIntoConditionalComment parses the markup into
 * a throwaway root while recording where each start tag lies. It notes each element's written
 * start tag and style text, runs the pass, then splices back only the pieces that changed. The
 * comment's text is then rebuilt from the opening, the patched markup and the closing.
 */
#include "x2/ConditionalComment.h"

#include "x2/X2HtmlParser.h"
#include "x2/X2TransformIdentity.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

std::optional<ConditionalComment> ReadConditionalComment(const QString& text)
{
    // The condition must open the text and holds 1 to 60 characters from a narrow set, so "[if
    // mso]>" or "[if !(gte mso 9)]>" match.
    static const QRegularExpression condition(QStringLiteral("^\\[if [a-z0-9 !()|&.]{1,60}\\]>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ending(QStringLiteral("<!\\[endif\\]$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch opened = condition.match(text);
    const QRegularExpressionMatch closed = ending.match(text);
    // A text that is only the condition followed by "<!", as in "[if mso]><!", is an opening alone
    // and keeps no markup.
    if (opened.hasMatch() && text.size() == opened.capturedEnd() + 2 && text.endsWith(QLatin1String("<!")))
        return ConditionalComment{text, QString(), QString()};
    if (!closed.hasMatch())
        return std::nullopt;
    // A text beginning with "<![endif]" is a closing alone.
    if (closed.capturedStart() == 0)
        return ConditionalComment{QString(), QString(), text};
    // Both ends must be found without overlapping, or the text is not read as a conditional
    // comment.
    if (!opened.hasMatch() || opened.capturedEnd() > closed.capturedStart())
        return std::nullopt;
    return ConditionalComment{opened.captured(),
                              text.mid(opened.capturedEnd(), closed.capturedStart() - opened.capturedEnd()),
                              closed.captured()};
}

namespace
{
// The start tag the writer gives the element's name and attributes.
QString WrittenStartTag(const CX2Element& element)
{
    CX2Element tag(element.GetName());
    for (int i = 0; i < element.GetAttributeCount(); ++i)
        tag.AppendAttribute(element.GetAttribute(i)->Clone());
    tag.SetSelfClosing(element.IsSelfClosing());
    QString written;
    tag.Write(written, CX2TransformIdentity());
    const QString endTag = QLatin1String("</") + element.GetName() + QLatin1Char('>');
    // The writer closes the copied element, so its end tag is cut off to leave just the start tag.
    return written.endsWith(endTag) ? written.chopped(endTag.size()) : written;
}

// The text of a style element, which a pass may change too; nothing for any other element.
QString StyleText(const CX2Element& element)
{
    QString text;
    if (element.GetName() == QLatin1String("style"))
        element.AppendInnerText(text);
    return text;
}

void CollectElements(const CX2Element& node, std::vector<const CX2Element*>& elements)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const CX2Element* child = node.GetChild(i);
        if (child->GetKind() == CX2Element::Element)
            elements.push_back(child);
        CollectElements(*child, elements);
    }
}
} // namespace

void PassIntoConditionalComment(CX2Element* comment, const std::function<void(CX2Element*)>& pass)
{
    const std::optional<ConditionalComment> read = ReadConditionalComment(comment->GetText());
    // Texts that are not conditional comments, and openings or closings alone, hold no markup to
    // pass over.
    if (!read || read->markup.isEmpty())
        return;
    CX2Element root(CX2Element::Root, QString());
    CX2HtmlParser::TagPlaces places;
    CX2HtmlParser parser(&root);
    parser.RecordTagPlaces(&places);
    // Markup the parser cannot read stays as it is.
    if (!parser.Parse(read->markup, CX2TransformIdentity()))
        return;
    std::vector<const CX2Element*> elements;
    CollectElements(root, elements);
    QHash<const CX2Element*, std::pair<QString, QString>> before;
    for (const CX2Element* element : elements)
        before.insert(element, {WrittenStartTag(*element), StyleText(*element)});
    pass(&root);
    // Only the start tags and style sheets the pass changed are written anew: the markup of a
    // comment is often half of a table or shape whose other half is in a later comment, which a
    // tree written whole would close.
    QString markup = read->markup;
    // Going from the last element back keeps the recorded places of earlier tags valid. Within one
    // element, the style text after the tag is replaced before the tag for the same reason.
    for (auto at = elements.rbegin(); at != elements.rend(); ++at)
    {
        const auto place = places.constFind(*at);
        // Elements with no recorded tag place are skipped.
        if (place == places.constEnd())
            continue;
        const auto& [tag, style] = before.value(*at);
        const QString styleNow = StyleText(**at);
        if (styleNow != style)
        {
            // The style text runs from the start tag's end to "</style", or to the markup's end
            // when this comment holds no end tag.
            const qsizetype end = markup.indexOf(QLatin1String("</style"), place->end, Qt::CaseInsensitive);
            markup.replace(place->end, (end < 0 ? markup.size() : end) - place->end, styleNow);
        }
        const QString tagNow = WrittenStartTag(**at);
        if (tagNow != tag)
            markup.replace(place->start, place->end - place->start, tagNow);
    }
    comment->SetText(read->opening + markup + read->closing);
}
