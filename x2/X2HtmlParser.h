#pragma once

#include "x2/X2Element.h"
#include "x2/X2TransformBase.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

// A single forward scan of HTML or XML text into a tree, with a stack of open elements. Below
// the nesting limit there are no implied end tags; an end tag closes the nearest open element
// of its name unless a table cell, row, table or div stands in the way. Entities are left to
// the transform.
class CX2HtmlParser
{
public:
    // Longest text parsed; a longer one fails without adding anything.
    static constexpr qsizetype MaxInputLength = 32 * 1024 * 1024;
    // Deepest nesting of open elements. An element that would open beyond it takes the place of
    // the deepest open one, as if that had been closed: the tree stays shallow enough for every
    // recursive pass, and no content is lost.
    static constexpr int MaxDepth = 1000;

    explicit CX2HtmlParser(CX2Element* root);
    virtual ~CX2HtmlParser() = default;

    // Appends the parsed nodes under the root. A start tag's attributes are read as a browser
    // reads them, whatever signs they hold. A "<" that opens no tag is kept as text, and so is one
    // that opens a declaration or server block without its end; a comment without its end runs to
    // the end of the text, as in a browser. The content of an element that a browser reads as
    // text (see TextContentOf) is text up to its own end tag, whatever it holds. False only where
    // the text is cut: a tag or quoted value that the end of the text cuts off, such an element
    // without its end tag, an over-long text; the nodes made so far stay in the tree, and the
    // caller keeps what it had.
    bool Parse(const QString& text, const CX2TransformBase& transform);

    // How a browser reads what follows an element's start tag.
    enum class TextContent
    {
        Markup,
        // Text as it is written, up to the element's end tag: style, script, xmp, iframe,
        // noembed, noframes, and noscript in a browser that runs scripts, as ours do.
        Raw,
        // Text with its character references, up to the element's end tag: textarea, title.
        Escapable,
        // Everything to the end of the text is text: plaintext has no end tag.
        Plain,
    };
    // For a lower-case name in an HTML page; in XML only style and script hold raw text.
    static TextContent TextContentOf(const QString& name);

    // HTML's void elements, which a browser never gives content; lower-case names.
    static bool IsVoidElement(const QString& name);
    // A name with a prefix ("v:roundrect", "o:p"): Office markup or XML, whose "/>" ends the
    // element.
    static bool IsForeignName(const QString& name);
    static bool IsEndTagBarrier(const QString& endTag, const QString& openElement);

    // Where an element's start tag stands in the text: from its "<" to just after its ">".
    struct TagPlace
    {
        qsizetype start{0};
        qsizetype end{0};
    };
    using TagPlaces = QHash<const CX2Element*, TagPlace>;
    // Notes the place of each element's start tag that the next parse reads into the table.
    void RecordTagPlaces(TagPlaces* places) { m_tagPlaces = places; }
    // Where an attribute's value stands in the text, its quotes left out, with the attribute's
    // name in lower case.
    struct ValuePlace
    {
        QString name;
        qsizetype start{0};
        qsizetype end{0};
    };
    // Notes, in the order of the text, the place of every attribute value that the next parse
    // reads in a start tag.
    void RecordValuePlaces(std::vector<ValuePlace>* places) { m_valuePlaces = places; }

private:
    enum class Step
    {
        Done,      // the markup was read and the position moved past it
        NotMarkup, // the "<" stays in the text
        Failed,
    };

    // Finds a delimiter, remembering where it is known to be missing and where it was last found,
    // so that many unclosed comments, or many comments before one far delimiter, cannot make the
    // scan quadratic.
    struct Delimiter
    {
        QString text;
        qsizetype missingFrom{-1};
        qsizetype searchedFrom{-1};
        qsizetype foundAt{-1};
    };

    Step ReadEndTag(qsizetype lt);
    Step ReadStartTag(qsizetype lt);
    // The content of an element that holds text only, up to its end tag.
    Step ReadTextContent(CX2Element* element, TextContent content);
    // Where the element's end tag begins, and just past its ">"; -1 for both when it has none.
    std::pair<qsizetype, qsizetype> FindEndTag(const QString& name);
    // The kind of the declaration or block whose name begins at start; Empty for an element.
    int SpecialKind(qsizetype start) const;
    // Whether the name beginning at start is exactly the given lower-case one.
    bool IsNameAt(qsizetype start, QLatin1StringView name) const;
    Step ReadSpecial(qsizetype lt, int kind);
    Step ReadAttributes(CX2Element* element);
    qsizetype Find(Delimiter& delimiter, qsizetype from) const;
    // A tag name runs to a blank, "/", ">" or the end of the text.
    qsizetype NameEnd(qsizetype start) const;
    // The lower-case name between the positions as a text over the parser's own copy, for
    // look-ups only: it lives no longer than the parse.
    QString LowerNameAt(qsizetype start, qsizetype end) const;
    // The name between the positions as a text of its own. A page repeats a few dozen tag and
    // attribute names thousands of times, so each is made once and shared by its nodes.
    QString SharedName(qsizetype start, qsizetype end);
    CX2Element* Current() const { return m_stack.back(); }
    void PushElement(CX2Element* element);
    void PopElement();
    void CloseElement(const QString& name);
    // Stack index of the nearest open element of that name; 0 (the root) when none is open.
    size_t TopmostOpen(const QString& name) const;
    CX2Element* Append(std::unique_ptr<CX2Element> node);
    void FlushText();

    std::vector<CX2Element*> m_stack;
    QHash<QString, std::vector<size_t>> m_openAt;
    QSet<QString> m_names;
    const CX2TransformBase* m_transform{nullptr};
    QString m_text;
    QString m_lower;
    qsizetype m_position{0};
    QString m_pendingText;
    bool m_html{true};
    TagPlaces* m_tagPlaces{nullptr};
    std::vector<ValuePlace>* m_valuePlaces{nullptr};
    Delimiter m_commentEnd{QStringLiteral("-->")};
    Delimiter m_bangCommentEnd{QStringLiteral("--!>")};
    Delimiter m_tagEnd{QStringLiteral(">")};
    Delimiter m_phpEnd{QStringLiteral("?>")};
    Delimiter m_aspEnd{QStringLiteral("%>")};
    // "</" and the name, for each element holding text that the page has.
    QHash<QString, Delimiter> m_textEnds;
};
