#include "x2/PageAddresses.h"

#include "x2/X2CssParser.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

namespace
{
bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'\\';
}

// Reads the address of a url() whose "(" ends before at: either quoted (its quote ends it) or
// bare up to the ")"; a backslash escapes the next character. Returns where the reading ended.
qsizetype ReadUrlAddress(const QString& css, qsizetype at, QString& address)
{
    qsizetype i = at;
    while (i < css.size() && css.at(i).isSpace())
        ++i;
    QChar end = u')';
    if (i < css.size() && (css.at(i) == u'"' || css.at(i) == u'\''))
        end = css.at(i++);
    for (; i < css.size() && css.at(i) != end; ++i)
    {
        if (css.at(i) == u'\\' && i + 1 < css.size())
            ++i;
        address += css.at(i);
    }
    address = address.trimmed();
    return i + 1;
}
} // namespace

QStringList CssUrlAddresses(const QString& css)
{
    // A tokenizer's view, not a rule parser's: a url() may stand in any declaration, an
    // @import or an @font-face, and its address may hold "{", "}" or ";" (an effect's
    // "?pid={...}"), which would cut a rule short. Strings are skipped whole, so a "url(" inside
    // quoted text names nothing.
    const QString text = CX2CssParser().StripComments(css, QStringLiteral("/*"), QStringLiteral("*/"));
    const QString open = QStringLiteral("url(");
    QStringList addresses;
    for (qsizetype i = 0; i < text.size();)
    {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'')
        {
            qsizetype j = i + 1;
            while (j < text.size() && text.at(j) != c)
                j += text.at(j) == u'\\' ? 2 : 1;
            i = j + 1;
        }
        else if ((c == u'u' || c == u'U') && (i == 0 || !IsNameCharacter(text.at(i - 1))) &&
                 QStringView(text).mid(i, open.size()).compare(open, Qt::CaseInsensitive) == 0)
        {
            QString address;
            i = ReadUrlAddress(text, i + open.size(), address);
            if (!address.isEmpty())
                addresses << address;
        }
        else
            ++i;
    }
    return addresses;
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
    QStringList addresses;
    AppendElementAddresses(document.GetRoot(), addresses);
    return addresses;
}
