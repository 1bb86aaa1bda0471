/*
 * Character-range tests and an HTML escaper, all working on the UTF-16 units of a QString. Each
 * test walks the text once and returns false at the first unit outside its range. The escaper
 * copies runs of ASCII in one piece between the references it writes.
 */
#include "mail/MailText.h"

#include <QStringView>

#include <iterator>

bool IsLatin1Text(const QString& text)
{
    for (const QChar c : text)
    {
        const char16_t code = c.unicode();
        // Example: 233 passes. 127 through 159 fail, and so does anything above 255.
        if (code > 126 && (code < 160 || code > 255))
            return false;
    }
    return true;
}

bool IsPrintableAscii(const QString& text)
{
    for (const QChar c : text)
    {
        const char16_t code = c.unicode();
        // Unlike IsLatin1Text, 127 passes here, while a tab (9) or a line end fails.
        if (code < 32 || code > 127)
            return false;
    }
    return true;
}

bool IsPlainMailAddress(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    // lastIndexOf gives -1 without any "@", which at < 1 rejects along with "@host". The
    // startsWith test catches a leading "@" that a later "@" would let through, as in "@a@b".
    if (at < 1 || at == address.size() - 1 || address.startsWith(u'@'))
        return false;
    for (const QChar c : address)
    {
        const char16_t code = c.unicode();
        // A route ("@relay:user@host", "user%host@relay", "host!user@relay") would have a server
        // pass the message on to a host the address hides.
        if (code <= 32 || code >= 127 || code == '<' || code == '>' || code == ',' || code == ';' ||
            code == ':' || code == '%' || code == '!')
            return false;
    }
    return true;
}

QString EscapeHtmlNonAscii(const QString& text)
{
    QString escaped;
    // Room for the text and an eighth more; the string grows past that when a text has many
    // references.
    escaped.reserve(text.size() + text.size() / 8);
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (c.unicode() <= 126)
            continue;
        // The ASCII run since the last reference goes in as one append.
        escaped += QStringView(text).mid(copied, i - copied);
        char32_t code = c.unicode();
        // A valid pair is one code point and consumes both units, so U+1F600 becomes "&#128512;"
        // and not two references.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        else if (c.isSurrogate())
            code = QChar::ReplacementCharacter;
        // The reference written by hand: a formatted argument per character costs more than the
        // rest of a message's encoding.
        char16_t reference[16];
        char16_t* end = reference + std::size(reference);
        char16_t* start = end;
        *--start = u';';
        // Digits are written backwards from the end of the buffer: 233 gives "3", "3", "2", then
        // "#" and "&", reading "&#233;".
        do
        {
            *--start = char16_t(u'0' + code % 10);
            code /= 10;
        } while (code > 0);
        *--start = u'#';
        *--start = u'&';
        escaped += QStringView(start, end);
        // After a pair, i already points at the low surrogate, so the copy resumes past both
        // units.
        copied = i + 1;
    }
    escaped += QStringView(text).mid(copied);
    return escaped;
}
