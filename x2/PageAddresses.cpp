#include "x2/PageAddresses.h"

#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QUrl>

#include <algorithm>

namespace
{
bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80;
}

bool IsCssBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

qsizetype SkipBlanks(const QString& css, qsizetype at)
{
    while (at < css.size() && IsCssBlank(css.at(at)))
        ++at;
    return at;
}

// Where the quoted text that opens at the position ends, its closing quote included; its
// characters, escapes decoded, go to text. An escaped line break continues the text.
qsizetype ReadString(const QString& css, qsizetype at, QString& text)
{
    const QChar quote = css.at(at);
    qsizetype i = at + 1;
    while (i < css.size() && css.at(i) != quote && css.at(i) != u'\n')
    {
        if (css.at(i) != u'\\')
            text += css.at(i++);
        else if (i + 1 < css.size() && (css.at(i + 1) == u'\n' || css.at(i + 1) == u'\r'))
            i = i + 2 < css.size() && css.at(i + 1) == u'\r' && css.at(i + 2) == u'\n' ? i + 3 : i + 2;
        else
            i = ReadCssEscape(css, i, text);
    }
    return i < css.size() && css.at(i) == quote ? i + 1 : i;
}

// Where a run of name characters and escapes that starts at the position ends; the run, escapes
// decoded, goes to name.
qsizetype ReadName(const QString& css, qsizetype at, QString& name)
{
    qsizetype i = at;
    while (i < css.size())
    {
        if (css.at(i) == u'\\')
            i = ReadCssEscape(css, i, name);
        else if (IsNameCharacter(css.at(i)))
            name += css.at(i++);
        else
            break;
    }
    return i;
}

// Reads the address of a url() whose "(" ends before the position; returns where the url() ends
// (after its ")"). A reader ignores the whole url() when a bare address holds a quote, a "(" or
// a blank before its end, or when anything but blanks follows a quoted one: address stays
// empty then.
qsizetype ReadUrlAddress(const QString& css, qsizetype at, QString& address)
{
    qsizetype i = SkipBlanks(css, at);
    bool valid = true;
    if (i < css.size() && (css.at(i) == u'"' || css.at(i) == u'\''))
    {
        i = SkipBlanks(css, ReadString(css, i, address));
        valid = i < css.size() && css.at(i) == u')';
    }
    else
    {
        while (i < css.size() && css.at(i) != u')')
        {
            const QChar c = css.at(i);
            if (IsCssBlank(c))
            {
                i = SkipBlanks(css, i);
                valid = valid && (i >= css.size() || css.at(i) == u')');
                continue;
            }
            if (c == u'"' || c == u'\'' || c == u'(' || c.unicode() < 0x20)
                valid = false;
            if (c == u'\\')
                i = ReadCssEscape(css, i, address);
            else
                address += css.at(i++);
        }
    }
    // A reader's bad url ends at the next ")" too.
    while (!valid && i < css.size() && css.at(i) != u')')
        ++i;
    if (!valid)
        address.clear();
    return i < css.size() ? i + 1 : i;
}

// The url() of an address: bare where a reader takes it so, else quoted with its quotes and
// backslashes escaped.
QString UrlToken(const QString& address)
{
    const bool bare = std::none_of(address.begin(), address.end(),
                                   [](QChar c) {
                                       return c.unicode() <= 0x20 || c == u'"' || c == u'\'' || c == u'(' ||
                                              c == u')' || c == u'\\';
                                   });
    if (bare)
        return QLatin1String("url(") + address + QLatin1Char(')');
    QString quoted = address;
    quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    quoted.replace(u'\n', QLatin1String("\\a ")).replace(u'\r', QLatin1String("\\d "));
    return QLatin1String("url(\"") + quoted + QLatin1String("\")");
}
} // namespace

QList<CssUrl> FindCssUrls(const QString& css)
{
    // A tokenizer's view, not a rule parser's: a url() may stand in any declaration, an
    // @import or an @font-face, and its address may hold "{", "}" or ";" (an effect's
    // "?pid={...}"), which would cut a rule short.
    QList<CssUrl> urls;
    for (qsizetype i = 0; i < css.size();)
    {
        const QChar c = css.at(i);
        if (c == u'/' && i + 1 < css.size() && css.at(i + 1) == u'*')
        {
            const qsizetype close = css.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? css.size() : close + 2;
        }
        else if (c == u'"' || c == u'\'')
        {
            QString skipped;
            i = ReadString(css, i, skipped);
        }
        else if (c == u'\\' || IsNameCharacter(c))
        {
            // The whole name is read, so that "x-url(" or "1url(" is no url().
            QString name;
            const qsizetype end = ReadName(css, i, name);
            if (end < css.size() && css.at(end) == u'(' &&
                name.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
            {
                CssUrl url;
                url.start = i;
                url.end = ReadUrlAddress(css, end + 1, url.address);
                if (!url.address.isEmpty())
                    urls.append(url);
                i = url.end;
            }
            else
                i = end;
        }
        else
            ++i;
    }
    return urls;
}

QStringList CssUrlAddresses(const QString& css)
{
    QStringList addresses;
    for (const CssUrl& url : FindCssUrls(css))
        addresses << url.address;
    return addresses;
}

QString ReplaceCssUrls(const QString& css, const std::function<QString(const QString& address)>& replacement)
{
    QString result;
    qsizetype from = 0;
    for (const CssUrl& url : FindCssUrls(css))
    {
        const QString address = replacement(url.address);
        if (address.isEmpty())
            continue;
        result += QStringView(css).sliced(from, url.start - from);
        result += UrlToken(address);
        from = url.end;
    }
    if (from == 0)
        return css;
    result += QStringView(css).sliced(from);
    return result;
}

namespace
{
void AppendElementAddresses(const CX2Element& element, QStringList& addresses)
{
    static const QStringList AddressAttributes{QStringLiteral("src"), QStringLiteral("href"),
                                               QStringLiteral("background"), QStringLiteral("poster"),
                                               QStringLiteral("data")};
    if (element.GetKind() == CX2Element::Element)
    {
        for (int i = 0; i < element.GetAttributeCount(); ++i)
        {
            const CX2Attribute* attribute = element.GetAttribute(i);
            const QString value = DecodeCharacterReferences(attribute->GetValue()).trimmed();
            if (attribute->GetName() == QLatin1String("style"))
                addresses << CssUrlAddresses(value);
            else if (AddressAttributes.contains(attribute->GetName()) && !value.isEmpty())
                addresses << value;
        }
        if (element.GetName() == QLatin1String("style"))
            for (int i = 0; i < element.GetChildCount(); ++i)
                if (element.GetChild(i)->GetKind() == CX2Element::Text)
                    addresses << CssUrlAddresses(element.GetChild(i)->GetText());
    }
    for (int i = 0; i < element.GetChildCount(); ++i)
        AppendElementAddresses(*element.GetChild(i), addresses);
}
} // namespace

QStringList CollectPageAddresses(const QString& html)
{
    CX2Validator document;
    if (!document.ParseHtml(html))
        return {};
    return CollectPageAddresses(document.GetRoot());
}

QStringList CollectPageAddresses(const CX2Element& root)
{
    QStringList addresses;
    AppendElementAddresses(root, addresses);
    return addresses;
}

bool AddressNamesFile(const QString& address, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString file = QUrl::fromPercentEncoding(address.section(u'?', 0, 0).section(u'#', 0, 0).toUtf8());
    return file.compare(path, Qt::CaseInsensitive) == 0 || file.endsWith(u'/' + path, Qt::CaseInsensitive);
}
