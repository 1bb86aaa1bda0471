#include "x2/X2CssAtRule.h"

#include "x2/CssReader.h"

namespace
{
CX2CssAtRule::Kind KindOf(const QString& name)
{
    if (name == QLatin1String("media"))
        return CX2CssAtRule::Media;
    if (name == QLatin1String("supports"))
        return CX2CssAtRule::Supports;
    if (name == QLatin1String("container"))
        return CX2CssAtRule::Container;
    if (name == QLatin1String("layer"))
        return CX2CssAtRule::Layer;
    if (name == QLatin1String("font-face"))
        return CX2CssAtRule::FontFace;
    return name.endsWith(QLatin1String("keyframes")) ? CX2CssAtRule::Keyframes : CX2CssAtRule::Other;
}

// "card (min-width: 400px)" gives the name card; a condition alone gives none.
void ReadContainer(const QString& prelude, CX2CssAtRule& atRule)
{
    QString name;
    const qsizetype end = prelude.startsWith(u'(') ? 0 : CssNameEnd(prelude, 0, name);
    static const QStringList conditionWords{"not", "and", "or", "style"};
    if (conditionWords.contains(name))
    {
        atRule.condition = prelude;
        return;
    }
    atRule.ruleName = name;
    atRule.condition = prelude.mid(end).trimmed();
}
} // namespace

CX2CssAtRule ReadCssAtRule(const QString& text)
{
    CX2CssAtRule atRule;
    const QString written = text.simplified();
    const qsizetype nameEnd = written.startsWith(u'@') ? CssNameEnd(written, 1, atRule.name) : 0;
    atRule.name = atRule.name.toLower();
    atRule.kind = KindOf(atRule.name);
    const QString prelude = written.mid(nameEnd).trimmed();
    atRule.prelude = atRule.kind == CX2CssAtRule::Keyframes ? prelude : prelude.toLower();
    switch (atRule.kind)
    {
    case CX2CssAtRule::Media:
        atRule.media = ReadMediaQueryList(atRule.prelude);
        break;
    case CX2CssAtRule::Supports:
        atRule.condition = atRule.prelude;
        break;
    case CX2CssAtRule::Container:
        ReadContainer(atRule.prelude, atRule);
        break;
    case CX2CssAtRule::Keyframes:
    case CX2CssAtRule::Layer:
        atRule.ruleName = atRule.prelude;
        break;
    default:
        break;
    }
    return atRule;
}

QString CX2CssAtRule::Text() const
{
    // A media list is written from its queries, so that one read from a page and one the program
    // makes read alike; one the reader cannot read keeps its own text, its ranges turned round as
    // a container's condition's are.
    const std::optional<QString> queries = kind == Media ? WriteMediaQueries(media) : std::nullopt;
    const bool hasRanges = kind == Media || kind == Container;
    const QString written = queries ? *queries : hasRanges ? WithGreaterComparisons(prelude) : prelude;
    return u'@' + name + (written.isEmpty() ? QString() : u' ' + written);
}
