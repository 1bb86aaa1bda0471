#pragma once

#include "mail/QuotedPrintable.h"

#include <QByteArray>
#include <QString>

// A run of HTML encoded once for many bodies in which it follows text that differs between them
// (the merged values of a newsletter). Appended where a line stands at any column, it gives the
// bytes AppendHtmlPiece would: only its first line is encoded again. When that line is long, the
// run starts on a line of its own after a soft break instead, and its bytes are copied whole.
class CEncodedHtmlRun
{
public:
    explicit CEncodedHtmlRun(QStringView html);

    void AppendTo(QByteArray& output, QuotedPrintable::HtmlPosition& position) const;

private:
    // Encoding a first line this long again would cost more than a soft break's three bytes save.
    static constexpr qsizetype MaxHeadCharacters = 256;

    // The text up to and with its first line end, or all of it when it has none.
    QString m_head;
    bool m_hasLineEnd{false};
    bool m_startsWithLineFeed{false};
    // The run encoded from the start of a line, and where the lines after the head begin in it.
    QByteArray m_encoded;
    qsizetype m_tailOffset{0};
    QuotedPrintable::HtmlPosition m_end;
};
