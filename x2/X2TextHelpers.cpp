/*
 * Finds, decodes and splits around HTML character references, alongside a few small text helpers.
 * CharacterReferenceEnd is the single scanner for references. DecodeCharacterReferences,
 * EndsInOpenReference and SplitDeclarationList each rely on it to find where a reference ends, so
 * the ";" that closes a reference is never taken for a separator. Decoding turns numeric
 * references, plus a short table of named ones, into characters and leaves everything else as
 * written.
 */
#include "x2/X2TextHelpers.h"

#include "base/TextHelpers.h"

#include <algorithm>

namespace
{
// Decimal references accept only digits, hex references accept hex digits, and names accept
// letters and digits, so in "&#12a;" the scan stops at "a" and finds no ";".
bool IsReferenceChar(QChar c, bool numeric, bool hex)
{
    if (IsAsciiDigit(c))
        return true;
    if (IsHexDigit(c))
        return !numeric || hex;
    return !numeric && IsAsciiLetter(c);
}
struct NamedReference
{
    const char* name;
    char16_t character;
};

// Names are compared exactly, so "&AMP;" is not in the table and stays as written.
constexpr NamedReference NamedReferences[] = {
    {"amp", u'&'},     {"lt", u'<'},       {"gt", u'>'},      {"quot", u'"'},    {"apos", u'\''},
    {"nbsp", 0x00A0},  {"shy", 0x00AD},    {"copy", 0x00A9},  {"reg", 0x00AE},   {"euro", 0x20AC},
    {"ndash", 0x2013}, {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"hellip", 0x2026}, {"laquo", 0x00AB}, {"raquo", 0x00BB}, {"middot", 0x00B7},
};

// The characters of the reference between "&" and ";"; empty when it names nothing known.
QString ReferencedText(QStringView reference)
{
    if (reference.startsWith(u'#'))
    {
        // A bare "&#x;" leaves nothing to convert, toUInt fails, and the reference is left
        // undecoded.
        const bool hex = reference.size() > 1 && (reference[1] == u'x' || reference[1] == u'X');
        bool ok = false;
        const uint code = reference.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Surrogate codes are refused because on their own they do not make a character.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t character = code;
        // A code above 0xFFFF becomes a surrogate pair, which is two QChars.
        return QString::fromUcs4(&character, 1);
    }
    for (const NamedReference& named : NamedReferences)
    {
        if (reference == QLatin1String(named.name))
            return QString(QChar(named.character));
    }
    return {};
}
} // namespace

QString DecodeCharacterReferences(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const qsizetype end = text[i] == u'&' ? CharacterReferenceEnd(text, i) : -1;
        const QString character =
            end > 0 ? ReferencedText(QStringView(text).sliced(i + 1, end - i - 2)) : QString();
        if (character.isEmpty())
        {
            // For a reference that is unknown or incomplete, only the "&" is copied here; the
            // characters after it are copied one by one on the following turns.
            result += text[i];
            continue;
        }
        result += character;
        // The loop's ++i then continues at end, the first character after the ";".
        i = end - 1;
    }
    return result;
}

void SplitText(QStringList& result, const QString& text, const QString& separator)
{
    SplitString(text, result, separator);
}

qsizetype CharacterReferenceEnd(const QString& text, qsizetype at)
{
    // Longer than any named reference: a stray "&" never makes the scan look far ahead.
    constexpr qsizetype MaxLength = 40;
    // The limit also covers a position past the text's end, which yields -1.
    const qsizetype limit = std::min(text.size(), at + MaxLength);
    if (at >= limit || text.at(at) != QLatin1Char('&'))
        return -1;
    qsizetype p = at + 1;
    bool numeric = false;
    bool hex = false;
    if (p < limit && text.at(p) == QLatin1Char('#'))
    {
        numeric = true;
        ++p;
        hex = p < limit && (text.at(p) == QLatin1Char('x') || text.at(p) == QLatin1Char('X'));
        p += hex ? 1 : 0;
    }
    const qsizetype first = p;
    while (p < limit && IsReferenceChar(text.at(p), numeric, hex))
        ++p;
    // At least one character and a closing ";" are required within the limit, so "&amp" with no
    // ";" yields -1.
    if (p == first || p >= limit || text.at(p) != QLatin1Char(';'))
        return -1;
    // A name begins with a letter.
    if (!numeric && text.at(first).isDigit())
        return -1;
    return p + 1;
}

bool EndsInOpenReference(const QString& text)
{
    const qsizetype ampersand = text.lastIndexOf(QLatin1Char('&'));
    // Appending ";" tests whether a reference from the last "&" would end exactly at the text's
    // end: "&#2" gives 4 == 3 + 1, true; "&#2;x" gives 4, not 6, false.
    return ampersand >= 0 && CharacterReferenceEnd(text + QLatin1Char(';'), ampersand) == text.size() + 1;
}

void SplitDeclarationList(QStringList& result, const QString& text)
{
    // An empty text yields no piece, whereas "a;" yields "a" and "".
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text.at(i) == QLatin1Char('&'))
        {
            const qsizetype end = CharacterReferenceEnd(text, i);
            if (end > 0)
                i = end - 1;
        }
        else if (text.at(i) == QLatin1Char(';'))
        {
            result.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    result.append(text.mid(start));
}

bool FindDeclarationInText(const QString& key, const QString& text, QString& value)
{
    const QString needle = key + QLatin1Char(':');
    qsizetype from = 0;
    for (;;)
    {
        const qsizetype found = text.indexOf(needle, from);
        if (found < 0)
            return false;
        // Requiring the start or a preceding ";" skips matches inside longer names, such as "top:"
        // within "border-top:"; a blank after the ";" also prevents a match.
        if (found == 0 || text.at(found - 1) == QLatin1Char(';'))
        {
            const qsizetype start = found + needle.size();
            const qsizetype end = text.indexOf(QLatin1Char(';'), start);
            value = end < 0 ? text.mid(start) : text.mid(start, end - start);
            return true;
        }
        from = found + 1;
    }
}

QString AsciiLower(const QString& text)
{
    QString lower = text;
    QChar* data = lower.data();
    for (qsizetype i = 0; i < lower.size(); ++i)
    {
        const char16_t c = data[i].unicode();
        // Adding 32 maps 'A'..'Z' onto 'a'..'z'; every other character is left unchanged.
        if (c >= u'A' && c <= u'Z')
            data[i] = QChar(char16_t(c + 32));
    }
    return lower;
}

bool HoldsServerMarks(const QString& text)
{
    for (const char* mark : {"<?", "<%", "?>", "%>"})
        if (text.contains(QLatin1String(mark)))
            return true;
    return false;
}
