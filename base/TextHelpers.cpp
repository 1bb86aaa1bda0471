#include "base/TextHelpers.h"

#include "base/AppSettings.h"
#include "platform/core/AppStrings.h"
#include "platform/core/LeadingInt.h"
#include "platform/core/Shell.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <span>
#include <string_view>
#include <utility>

namespace
{
QChar LocaleDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point[0] : QChar(u'.');
}

// The store page of a command, through the store's redirect page that sends each command to the
// page that serves it; empty for an unknown command or without a store.
QString OnlinePageUrl(int command)
{
    static const char* const words[] = {"visit", "support", "smtpserverlist"};
    const QString store = GetStoreAddress();
    if (command < 1 || command > 3 || store.isEmpty())
        return {};
    const QString language = GetLanguageCode();
    quint32 messageId = 0;
    ReadAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("OnlineMessageLastId_") + language, messageId);
    return store + QStringLiteral("/kv/via.asp?lang=") + language + QStringLiteral("&msgid=") +
           QString::number(messageId) + QStringLiteral("&elapsed=0&cmd=") +
           QString::fromLatin1(words[command - 1]);
}
} // namespace

QString MakeIdentifier(const QString& text, const QString& extra)
{
    QString result;
    result.reserve(text.size());
    static constexpr std::pair<char16_t, char16_t> unmarked[] = {
        {u'\u00E5', u'a'}, {u'\u00E4', u'a'}, {u'\u00F6', u'o'},
        {u'\u00C5', u'A'}, {u'\u00C4', u'A'}, {u'\u00D6', u'O'},
    };
    for (QChar c : text)
    {
        for (const auto& [marked, plain] : unmarked)
        {
            if (c == marked)
                c = plain;
        }
        if (IsAsciiLetterOrDigit(c.unicode()) || c == u'_' || extra.contains(c))
            result += c;
    }
    return result;
}

namespace
{
// Tagged and Irish names are common: '+' and '\'' belong to the local part.
bool IsLocalPartChar(char16_t c)
{
    return IsAsciiLetterOrDigit(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'\'' ||
           c == u'-';
}

// One pass over the code units of either form of an address. Letters of other scripts are not
// folded into ASCII ones: a Kelvin sign is no K here.
template <class Units> bool IsValidEmailUnits(const Units& units)
{
    const auto at = std::find(units.begin(), units.end(), u'@');
    if (at == units.begin() || at == units.end() || !std::all_of(units.begin(), at, IsLocalPartChar))
        return false;
    int labels = 0;
    qsizetype labelLength = 0;
    bool lettersOnly = true;
    auto labelStart = at + 1;
    for (auto unit = at + 1; unit != units.end(); ++unit)
    {
        const char16_t c = *unit;
        if (c == u'.')
        {
            if (labelLength == 0)
                return false;
            ++labels;
            labelLength = 0;
            lettersOnly = true;
            labelStart = unit + 1;
            continue;
        }
        if (!IsAsciiLetterOrDigit(c) && c != u'-')
            return false;
        lettersOnly = lettersOnly && IsAsciiLetter(c);
        ++labelLength;
    }
    // A top-level domain in another script is written in its ASCII form, "xn--" and the rest.
    const auto isAcePrefix = [&]
    {
        constexpr char16_t prefix[] = u"xn--";
        return labelLength > 4 && std::equal(labelStart, labelStart + 4, prefix,
                                             [](char16_t c, char16_t p) { return (c | 0x20) == p; });
    };
    return labels > 0 && labelLength > 0 && (lettersOnly || isAcePrefix());
}
} // namespace

bool IsValidEmailAddress(QStringView text)
{
    return IsValidEmailUnits(std::u16string_view(text.utf16(), size_t(text.size())));
}

bool IsValidEmailAddress(QByteArrayView text)
{
    // Bytes beyond ASCII read as code units of 0x80 and more, which no part accepts.
    return IsValidEmailUnits(std::span(reinterpret_cast<const uchar*>(text.data()), size_t(text.size())));
}

bool LooksLikeEmailAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype at = trimmed.indexOf(u'@');
    return at > 0 && trimmed.indexOf(u'.', at) > at + 1 && !trimmed.endsWith(u'.') && !trimmed.contains(u' ');
}

QString EmailAddressToAce(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    const QStringView domain = QStringView(address).mid(at + 1);
    if (at < 0 || IsAsciiText(domain))
        return address;
    const QByteArray ace = QUrl::toAce(domain.toString());
    return ace.isEmpty() ? address : address.left(at + 1) + QString::fromLatin1(ace);
}

QString EmailAddressFromAce(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    const QStringView domain = QStringView(address).mid(at + 1);
    if (at < 0 || !IsAsciiText(domain) || !domain.contains(u"xn--", Qt::CaseInsensitive))
        return address;
    // The allow-list of top-level domains guards links against look-alike letters; an address
    // shown here is one a person typed or imported, so every domain is shown as written.
    const QString written = QUrl::fromAce(domain.toLatin1(), QUrl::IgnoreIDNWhitelist);
    return written.isEmpty() ? address : address.left(at + 1) + written;
}

void SplitString(const QString& text, QStringList& pieces, const QString& separator)
{
    if (text.isEmpty())
        return;
    if (separator.isEmpty())
    {
        pieces.append(text);
        return;
    }
    qsizetype position = 0;
    for (qsizetype found; (found = text.indexOf(separator, position)) >= 0;)
    {
        pieces.append(text.mid(position, found - position));
        position = found + separator.size();
    }
    // Also the empty rest after a final separator, which a text ending in one yields.
    pieces.append(text.mid(position));
}

namespace
{
QString PercentEncode(const QString& text, bool keepDigits)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QString encoded;
    for (char c : text.toUtf8())
    {
        const auto byte = static_cast<unsigned char>(c);
        if (IsAsciiLetter(char16_t(byte)) || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
            (keepDigits && IsAsciiDigit(char16_t(byte))))
        {
            encoded += QChar(byte);
        }
        else
        {
            encoded += u'%';
            encoded += QChar(Hex[byte >> 4]);
            encoded += QChar(Hex[byte & 0x0F]);
        }
    }
    return encoded;
}
} // namespace

QString UrlEncodeUtf8(const QString& text)
{
    return PercentEncode(text, false);
}

QString UrlEncode(const QString& text)
{
    return PercentEncode(text, true);
}

bool ParseDateTimeList(QDateTime& time, const QString& text)
{
    QStringList pieces;
    SplitString(text.trimmed(), pieces, QStringLiteral(","));
    if (pieces.size() != 6)
        return false;
    int fields[6];
    for (int i = 0; i < 6; ++i)
        fields[i] = ReadLeadingInt(pieces[i]);
    const auto [year, month, day, hour, minute, second] = fields;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;

    // The C library normalises like the rest of the program expects: 30 February is 2 March,
    // and it decides daylight saving time for the local zone.
    std::tm fieldsTm{};
    fieldsTm.tm_year = year - 1900;
    fieldsTm.tm_mon = month - 1;
    fieldsTm.tm_mday = day;
    fieldsTm.tm_hour = hour;
    fieldsTm.tm_min = minute;
    fieldsTm.tm_sec = second;
    fieldsTm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fieldsTm);
    // Later years are beyond what stored times have ever held.
    if (fieldsTm.tm_year + 1900 > 3000)
        return false;
    time = QDateTime::fromSecsSinceEpoch(seconds);
    return true;
}

int ParseIntText(const QString& text)
{
    return ReadLeadingInt(text);
}

QString FormatCountText(int count, quint32 one, quint32 many)
{
    return FormatResourceText(LoadAppString(count == 1 ? one : many), {QString::number(count)});
}

QString FormatResourceText(const QString& format, const QStringList& arguments)
{
    QString text;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i)
    {
        const QChar c = format.at(i);
        const QChar field = i + 1 < format.size() ? format.at(i + 1) : QChar();
        if (c == u'%' && field == u'%')
        {
            text += u'%';
            ++i;
        }
        else if (c == u'%' && (field == u's' || field == u'd') && next < arguments.size())
        {
            text += arguments.at(next++);
            ++i;
        }
        else
        {
            text += c;
        }
    }
    return text;
}

QString FormatIntText(int value)
{
    return QString::number(value);
}

float ParseFloatText(const QString& text)
{
    // Like the C library's conversion: the longest leading number in the locale's form.
    const QChar point = LocaleDecimalPoint();
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    QString number;
    auto takeDigits = [&]
    {
        bool any = false;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, any = true)
            number += text[i];
        return any;
    };
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number += text[i++];
    bool digits = takeDigits();
    if (i < text.size() && text[i] == point)
    {
        number += u'.';
        ++i;
        digits = takeDigits() || digits;
    }
    if (!digits)
        return 0.0f;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E'))
    {
        const qsizetype mark = i;
        QString exponent = QStringLiteral("e");
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            exponent += text[i++];
        const qsizetype exponentStart = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            exponent += text[i++];
        if (i > exponentStart)
            number += exponent;
        else
            i = mark;
    }
    return float(number.toDouble());
}

QString FormatFloatText(float value)
{
    QString text = QString::number(double(value), 'f', 3);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0)
    {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.size() == point + 1)
            text.chop(1);
        else
            text[point] = LocaleDecimalPoint();
    }
    return text;
}

bool OpenWithShell(const QString& fileOrUrl)
{
    ShellOpen(fileOrUrl);
    return true;
}

bool OpenOnlinePage(int command)
{
    const QString url = OnlinePageUrl(command);
    if (url.isEmpty())
        return false;
    return OpenWithShell(url);
}

bool RunIntroMovie(const QString& languageCode)
{
    return StartDetachedProcess(GetIntroFolder() + languageCode + QStringLiteral("/intro.exe"));
}
