#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// Quoted-printable as messages carry it, escaping only what it must: printable ASCII and the
// blank stand for themselves; "=", control characters, bytes above 126, a blank that ends a
// line and a "." that starts one are escaped. Characters become bytes of the program's
// code page when ansi is set, of UTF-8 otherwise (a surrogate without its partner as "?").
namespace QuotedPrintable
{
// The text as one line: after every maximum counted characters the line break is inserted.
void AppendLine(QByteArray& output, QStringView text, bool ansi, int maximum, QByteArrayView lineBreak);
// Every line of the text encoded on its own with breaks after 70 counted characters and ended
// by CR LF, whether CR LF, LF or CR ended it in the text; blank lines are kept.
void AppendBody(QByteArray& output, QStringView text, bool ansi);
// The HTML as AppendBody writes it in UTF-8 once every character above 126 has become a
// character reference ("&#233;"), without making that text first.
void AppendHtmlBody(QByteArray& output, QStringView html);

// Where an HTML body written piece by piece stands: the bytes on its last line, and whether the
// last piece ended with a CR, whose line end a LF at the start of the next piece completes.
struct HtmlPosition
{
    int column{0};
    bool afterCarriageReturn{false};
};
// The pieces of a body, each continuing the line where the last one left it, then its end,
// give the bytes of AppendHtmlBody of the whole text.
void AppendHtmlPiece(QByteArray& output, QStringView html, HtmlPosition& position);
void EndHtmlBody(QByteArray& output, const HtmlPosition& position);
// Ends the line at the position with a soft break, which may stand between any two characters.
void AppendSoftBreak(QByteArray& output, HtmlPosition& position);
} // namespace QuotedPrintable
