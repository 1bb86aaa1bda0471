#include "mail/EncodedHtmlRun.h"

namespace
{
// The length of the text's first line with its line end (CR LF, LF or CR); -1 when it has none.
qsizetype FirstLineLength(QStringView html)
{
    for (qsizetype i = 0; i < html.size(); ++i)
    {
        if (html[i] == u'\n')
            return i + 1;
        if (html[i] == u'\r')
            return i + 1 < html.size() && html[i + 1] == u'\n' ? i + 2 : i + 1;
    }
    return -1;
}
} // namespace

CEncodedHtmlRun::CEncodedHtmlRun(QStringView html) : m_startsWithLineFeed(html.startsWith(u'\n'))
{
    const qsizetype headLength = FirstLineLength(html);
    m_hasLineEnd = headLength >= 0;
    m_head = html.first(m_hasLineEnd ? headLength : html.size()).toString();
    QuotedPrintable::AppendHtmlPiece(m_encoded, m_head, m_end);
    m_tailOffset = m_encoded.size();
    QuotedPrintable::AppendHtmlPiece(m_encoded, html.sliced(m_head.size()), m_end);
}

void CEncodedHtmlRun::AppendTo(QByteArray& output, QuotedPrintable::HtmlPosition& position) const
{
    if (m_head.isEmpty())
        return;
    // After a CR, a LF that starts the run belongs to the line end before it.
    const bool atLineStart = position.column == 0 && !(position.afterCarriageReturn && m_startsWithLineFeed);
    if (!atLineStart && m_head.size() <= MaxHeadCharacters)
    {
        QuotedPrintable::AppendHtmlPiece(output, m_head, position);
        if (!m_hasLineEnd)
            return;
        // From the head's line end on, the lines are those encoded from a line's start.
        output.append(m_encoded.constData() + m_tailOffset, m_encoded.size() - m_tailOffset);
        position = m_end;
        return;
    }
    if (!atLineStart)
        QuotedPrintable::AppendSoftBreak(output, position);
    output += m_encoded;
    position = m_end;
}
