#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>

// Whether every character, or every byte, of the text is ASCII: such a text is its own UTF-8
// and Latin-1.
inline bool IsAsciiText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}
inline bool IsAsciiText(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// ASCII character classes: markup names, address parts, colour codes and references know no other
// letters or digits, and a letter of another script that only case folding makes ASCII is no
// letter here.
constexpr bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}
constexpr bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
constexpr bool IsAsciiLetterOrDigit(QChar c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}
constexpr bool IsHexDigit(QChar c)
{
    const char16_t lower = c.unicode() | 0x20;
    return IsAsciiDigit(c) || (lower >= u'a' && lower <= u'f');
}
// The value of a hexadecimal digit; -1 for any other character.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
constexpr int HexDigitValue(QChar c)
{
    return c.unicode() < 0x80 ? HexDigitValue(char(c.unicode())) : -1;
}

// Keeps the letters, digits and '_' of the text, and the extra characters given; Swedish
// vowels lose their marks first (a ring and a umlaut become a, o umlaut becomes o).
QString MakeIdentifier(const QString& text, const QString& extra = {});

// Local part of letters, digits and ._%+'- ; then a domain of labels of letters, digits and '-',
// at least two, the last of letters only or in ASCII form ("xn--p1ai"). Only ASCII letters count
// in either: a domain in another script is valid in its ASCII form (EmailAddressToAce).
bool IsValidEmailAddress(QStringView text);
// The same for an address kept as bytes (UTF-8 or Latin-1): a byte beyond ASCII makes it invalid.
bool IsValidEmailAddress(QByteArrayView text);
// Whether the text, spaces around it aside, has the shape of an address: something, "@", a domain
// with a dot. Looser than IsValidEmailAddress on purpose: it tells a column of addresses from its
// title, and an address the import will refuse (a local part in another script) still marks the
// row as data, not titles.
bool LooksLikeEmailAddress(const QString& text);
// The address with its domain in the ASCII form that DNS and mail servers read:
// "user@bücher.example" gives "user@xn--bcher-kva.example". An address whose domain is ASCII
// already, or has no such form, comes back as it was; the local part is never changed.
QString EmailAddressToAce(const QString& address);
// The address with its domain as people write it: "user@xn--bcher-kva.example" gives
// "user@bücher.example", whatever the top-level domain. An address whose domain has no label in
// ASCII form, or one that does not decode, comes back as it was.
QString EmailAddressFromAce(const QString& address);

// Appends the pieces between occurrences of the separator; a text that ends in a separator
// yields a final empty piece, an empty text none.
void SplitString(const QString& text, QStringList& pieces, const QString& separator);

// A text of the string table with its fields filled in order: each "%s" or "%d" takes the next
// argument, "%%" is a percent sign. A field without an argument stays as written, so a
// translation with a field too many shows it instead of reading past the arguments.
QString FormatResourceText(const QString& format, const QStringList& arguments);
// A count in words, from the string table's text for one thing or for any other number of them.
QString FormatCountText(int count, quint32 one, quint32 many);

// Percent-encodes the UTF-8 bytes of the text, keeping only A-Z, a-z, '-', '.', '_' and '~'.
QString UrlEncodeUtf8(const QString& text);
// The same, keeping the digits too: the query values of the web services and of merged links.
QString UrlEncode(const QString& text);

// Reads "year,month,day,hour,minute,second" as a local time; false for anything else.
bool ParseDateTimeList(QDateTime& time, const QString& text);

// The text halves of moving numbers between an edit control and a variable. Numbers shown to
// the user follow the locale's decimal separator; a float shows at most three decimals,
// without trailing zeros.
int ParseIntText(const QString& text);
QString FormatIntText(int value);
float ParseFloatText(const QString& text);
QString FormatFloatText(float value);

// Opens a file or an address with the desktop's default application; always true.
bool OpenWithShell(const QString& fileOrUrl);
// Opens a page of the store (GetStoreAddress): 1 "visit", 2 "support", 3 "smtpserverlist";
// false for any other command and when no store is set.
bool OpenOnlinePage(int command);
// Starts the intro program of the language; false when it is missing or cannot start.
bool RunIntroMovie(const QString& languageCode);
