#include "mail/QuotedPrintable.h"

#include "base/AnsiCodePage.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int BodyLineMaximum = 70;
constexpr QByteArrayView SoftLineBreak = "=\r\n";

// Each byte as it is written: itself, or "=" and two hex digits.
struct Piece
{
    char text[4];
    int length;
};

constexpr std::array<Piece, 256> MakePieces()
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<Piece, 256> pieces{};
    for (int byte = 0; byte < 256; ++byte)
    {
        // Printable ASCII and the blank stand for themselves, "=" excepted: escaping more only
        // makes the message larger (digits, "." and markup are most of an HTML part).
        if (byte == ' ' || (byte >= '!' && byte <= '~' && byte != '='))
            pieces[byte] = {{char(byte)}, 1};
        else
            pieces[byte] = {{'=', digits[byte >> 4], digits[byte & 0x0F]}, 3};
    }
    return pieces;
}

constexpr std::array<Piece, 256> Pieces = MakePieces();

// The ASCII characters that stand for themselves wherever they are in a line.
constexpr std::array<bool, 128> MakeLiterals()
{
    std::array<bool, 128> literals{};
    for (int unit = 0; unit < 128; ++unit)
        literals[unit] = Pieces[unit].length == 1;
    return literals;
}

constexpr std::array<bool, 128> Literals = MakeLiterals();
constexpr Piece LineStartDot{{'=', '2', 'E'}, 3};

// Copies groups of eight characters from the index on while every one of a group stands for
// itself, up to the stop; the index after the last group copied. Characters go to out[index].
qsizetype LiteralGroups(const char16_t* units, qsizetype index, qsizetype stop, char* out)
{
#if defined(__SSE2__)
    // Blank to "~" is one range once the blank is subtracted; the sign flip makes the signed
    // comparison an unsigned one.
    const __m128i blank = _mm_set1_epi16(' ');
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    const __m128i pastTilde = _mm_set1_epi16(short(0x8000 + '~' - ' ' + 1));
    const __m128i equals = _mm_set1_epi16('=');
    for (; index + 8 <= stop; index += 8)
    {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + index));
        const __m128i printable =
            _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(group, blank), flip), pastTilde);
        const __m128i literal = _mm_andnot_si128(_mm_cmpeq_epi16(group, equals), printable);
        if (_mm_movemask_epi8(literal) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + index), _mm_packus_epi16(group, group));
    }
#endif
    return index;
}

// The most bytes of one character: four in UTF-8, ten for the longest reference, "&#1114111;".
constexpr int Utf8Bytes = 4;
constexpr int MaxReferenceBytes = 10;

// Writes straight into the output's bytes, growing them ahead of need: one append per byte
// would cost more than the encoding itself.
class Encoder
{
public:
    // A character gives at most so many bytes before they are escaped. Room for the text's size
    // twice over is taken at once: most text needs less.
    // A column above zero continues the line that the output's last bytes started.
    Encoder(QByteArray& output, qsizetype textSize, int characterBytes, bool ansi, int maximum,
            QByteArrayView lineBreak, int column = 0)
        : m_output(output), m_characterBytes(characterBytes), m_ansi(ansi), m_maximum(maximum),
          m_lineBreak(lineBreak), m_used(output.size()), m_lineStart(m_used - column), m_counter(column)
    {
        m_output.resize(m_used + 2 * textSize + 64);
        m_data = m_output.data();
    }

    ~Encoder() { m_output.resize(m_used); }

    // Room for so many characters or line ends, each byte of them escaped after a soft break
    // with an escaped blank before it, and the slack of one piece's whole four characters.
    void Reserve(qsizetype characters)
    {
        const qsizetype largest = characters * m_characterBytes * (3 + 2 + m_lineBreak.size()) + 4;
        if (m_used + largest <= m_output.size())
            return;
        m_output.resize(std::max(m_output.size() * 2, m_used + largest + 256));
        m_data = m_output.data();
    }

    // The character at the index; the index moves past the partner of a surrogate pair.
    void Character(QStringView text, qsizetype& index)
    {
        const char16_t unit = text[index].unicode();
        // ASCII is the same byte in both code pages.
        if (unit < 0x80)
        {
            Byte(static_cast<unsigned char>(unit));
            return;
        }
        const bool pair = QChar::isHighSurrogate(unit) && index + 1 < text.size() &&
                          QChar::isLowSurrogate(text[index + 1].unicode());
        if (m_ansi)
        {
            index += pair;
            Byte(static_cast<unsigned char>(AnsiCodePage::FromUnit(unit)));
        }
        else if (pair)
            Utf8(QChar::surrogateToUcs4(unit, text[++index].unicode()));
        else
            Utf8(QChar::isSurrogate(unit) ? char32_t('?') : char32_t(unit));
    }

    // An HTML character: above 126 as a reference to its code point, a surrogate without its
    // partner as the replacement character.
    void HtmlCharacter(QStringView text, qsizetype& index)
    {
        const char16_t unit = text[index].unicode();
        if (unit <= 126)
        {
            Byte(static_cast<unsigned char>(unit));
            return;
        }
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && index + 1 < text.size() &&
            QChar::isLowSurrogate(text[index + 1].unicode()))
            code = QChar::surrogateToUcs4(unit, text[++index].unicode());
        else if (QChar::isSurrogate(unit))
            code = QChar::ReplacementCharacter;
        char reference[MaxReferenceBytes];
        char* const end = reference + MaxReferenceBytes;
        char* start = end;
        *--start = ';';
        do
        {
            *--start = char('0' + code % 10);
            code /= 10;
        } while (code > 0);
        *--start = '#';
        *--start = '&';
        // A reference is all literal characters: where the line has room for it, it goes in
        // at once.
        const int length = static_cast<int>(end - start);
        if (m_counter + length <= m_maximum)
        {
            std::memcpy(m_data + m_used, start, size_t(length));
            m_used += length;
            m_counter += length;
            return;
        }
        for (; start < end; ++start)
            Byte(static_cast<unsigned char>(*start));
    }

    // Copies the characters from the index on that stand for themselves, as long as the line
    // has room for them; the index of the first one left for Character or HtmlCharacter. Most of
    // a newsletter is such runs, and one comparison per character is all they need.
    qsizetype LiteralRun(const char16_t* units, qsizetype index, qsizetype end)
    {
        if (m_counter >= m_maximum || (m_counter == 0 && units[index] == u'.'))
            return index;
        const qsizetype stop = std::min(end, index + (m_maximum - m_counter));
        char* const start = m_data + m_used - index;
        qsizetype next = LiteralGroups(units, index, stop, start);
        for (; next < stop && units[next] < Literals.size() && Literals[units[next]]; ++next)
            start[next] = static_cast<char>(units[next]);
        m_used += next - index;
        m_counter += static_cast<int>(next - index);
        return next;
    }

    void EndLine()
    {
        EscapeTrailingBlank(m_lineStart);
        m_data[m_used++] = '\r';
        m_data[m_used++] = '\n';
        m_lineStart = m_used;
        m_counter = 0;
    }

    void EndText() { EscapeTrailingBlank(m_lineStart); }

    void SoftBreak()
    {
        m_counter = 0;
        EscapeTrailingBlank(0);
        std::copy(m_lineBreak.begin(), m_lineBreak.end(), m_data + m_used);
        m_used += m_lineBreak.size();
    }

    int Column() const { return m_counter; }

private:
    void Utf8(char32_t code)
    {
        if (code < 0x80)
            Byte(static_cast<unsigned char>(code));
        else if (code < 0x800)
        {
            Byte(static_cast<unsigned char>(0xC0 | (code >> 6)));
            Byte(static_cast<unsigned char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            Byte(static_cast<unsigned char>(0xE0 | (code >> 12)));
            Byte(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F)));
            Byte(static_cast<unsigned char>(0x80 | (code & 0x3F)));
        }
        else
        {
            Byte(static_cast<unsigned char>(0xF0 | (code >> 18)));
            Byte(static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F)));
            Byte(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F)));
            Byte(static_cast<unsigned char>(0x80 | (code & 0x3F)));
        }
    }

    void Byte(unsigned char byte)
    {
        if (m_counter >= m_maximum)
            SoftBreak();
        // A "." that starts a line is escaped, so that no line of the part can end the message
        // on a transport that does not double it.
        const Piece& piece = byte == '.' && m_counter == 0 ? LineStartDot : Pieces[byte];
        std::memcpy(m_data + m_used, piece.text, sizeof(piece.text));
        m_used += piece.length;
        m_counter += piece.length;
    }

    // A blank that ends what was written since the start becomes "=20".
    void EscapeTrailingBlank(qsizetype start)
    {
        if (m_used <= start || m_data[m_used - 1] != ' ')
            return;
        m_data[m_used - 1] = '=';
        m_data[m_used++] = '2';
        m_data[m_used++] = '0';
    }

    QByteArray& m_output;
    const int m_characterBytes;
    const bool m_ansi;
    const int m_maximum;
    const QByteArrayView m_lineBreak;
    qsizetype m_used;
    qsizetype m_lineStart;
    char* m_data{nullptr};
    int m_counter;
};

// The encoder makes room for so many characters at a time rather than for each.
constexpr qsizetype BlockCharacters = 256;

// Every character of the text through the encoder; with lines, each line ended by CR LF
// whatever ended it, otherwise line breaks are characters like the rest. After a CR that ended
// the text before, a LF that starts this one is the rest of that line end; whether this text
// ends with a CR is left in the same flag.
template <typename EncodeCharacter>
void AppendCharacters(Encoder& encoder, QStringView text, bool lines, bool& afterCarriageReturn,
                      EncodeCharacter encode)
{
    if (text.isEmpty())
        return;
    const char16_t* const units = text.utf16();
    for (qsizetype i = lines && afterCarriageReturn && units[0] == u'\n' ? 1 : 0; i < text.size();)
    {
        const qsizetype blockEnd = std::min(text.size(), i + BlockCharacters);
        encoder.Reserve(blockEnd - i);
        for (; i < blockEnd; ++i)
        {
            i = encoder.LiteralRun(units, i, blockEnd);
            if (i == blockEnd)
                break;
            const char16_t c = units[i];
            if (!lines || (c != u'\r' && c != u'\n'))
            {
                encode(i);
                continue;
            }
            encoder.EndLine();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    afterCarriageReturn = lines && units[text.size() - 1] == u'\r';
}
} // namespace

namespace QuotedPrintable
{
void AppendLine(QByteArray& output, QStringView text, bool ansi, int maximum, QByteArrayView lineBreak)
{
    Encoder encoder(output, text.size(), Utf8Bytes, ansi, maximum, lineBreak);
    bool afterCarriageReturn = false;
    AppendCharacters(encoder, text, false, afterCarriageReturn,
                     [&](qsizetype& index) { encoder.Character(text, index); });
    encoder.EndText();
}

void AppendBody(QByteArray& output, QStringView text, bool ansi)
{
    Encoder encoder(output, text.size(), Utf8Bytes, ansi, BodyLineMaximum, SoftLineBreak);
    bool afterCarriageReturn = false;
    AppendCharacters(encoder, text, true, afterCarriageReturn,
                     [&](qsizetype& index) { encoder.Character(text, index); });
    encoder.EndText();
}

void AppendHtmlBody(QByteArray& output, QStringView html)
{
    HtmlPosition position;
    AppendHtmlPiece(output, html, position);
    EndHtmlBody(output, position);
}

void AppendHtmlPiece(QByteArray& output, QStringView html, HtmlPosition& position)
{
    Encoder encoder(output, html.size(), MaxReferenceBytes, false, BodyLineMaximum, SoftLineBreak,
                    position.column);
    AppendCharacters(encoder, html, true, position.afterCarriageReturn,
                     [&](qsizetype& index) { encoder.HtmlCharacter(html, index); });
    position.column = encoder.Column();
}

void AppendSoftBreak(QByteArray& output, HtmlPosition& position)
{
    Encoder encoder(output, 0, 0, false, BodyLineMaximum, SoftLineBreak, position.column);
    encoder.SoftBreak();
    position = {};
}

void EndHtmlBody(QByteArray& output, const HtmlPosition& position)
{
    Encoder(output, 0, 0, false, BodyLineMaximum, SoftLineBreak, position.column).EndText();
}
} // namespace QuotedPrintable
