#include "x2/CssWriter.h"

#include "x2/CssReader.h"

#include <algorithm>

namespace
{
// A brace outside a string in a selector or a value (one a style attribute gave, "color:red} p {")
// would end the block or open another: escaped, it is text the rule keeps.
QString WithoutBlockBraces(const QString& text)
{
    QString written;
    for (qsizetype i = 0; i < text.size();)
    {
        const QChar c = text.at(i);
        qsizetype next = i + 1;
        if (c == u'"' || c == u'\'')
            next = CssStringEnd(text, i);
        else if (c == u'\\')
            next = std::min(i + 2, text.size());
        if (c == u'{' || c == u'}')
            written += c == u'{' ? QLatin1String("\\7b ") : QLatin1String("\\7d ");
        else
            written += QStringView(text).sliced(i, next - i);
        i = next;
    }
    return written;
}

// Without blanks between them: the sheet travels in every message.
QString Declarations(const CX2StyleSheet& rule)
{
    QString text;
    for (int i = 0; i < rule.GetDeclarationCount(); ++i)
    {
        const CX2CssDeclaration declaration = rule.GetDeclaration(i);
        text += declaration.name + u':' + declaration.value +
                (declaration.important ? QLatin1String(" !important;") : QLatin1String(";"));
    }
    return text;
}

QString RuleBody(const CX2StyleSheet& rule)
{
    const QString head = rule.GetOwnAtRule() ? rule.GetOwnAtRule()->Text() : rule.GetSelector();
    return WithoutBlockBraces(head) + QLatin1String(" { ") + WithoutBlockBraces(Declarations(rule)) +
           QLatin1String(" }");
}

// A layer's name as a sheet writes it: one the page left unnamed gets a name of the program, so
// that its rules stay one layer wherever they stand.
QString WrittenLayerName(const QString& layer)
{
    QStringList parts = layer.split(u'.');
    for (QString& part : parts)
    {
        if (part.startsWith(u'#'))
            part = QLatin1String("kv-") + part.mid(1);
    }
    return parts.join(u'.');
}

// The blocks a rule stands in, its cascade layer's the outermost.
std::vector<CX2CssAtRule> Blocks(const CX2StyleSheet& rule)
{
    std::vector<CX2CssAtRule> blocks;
    if (!rule.GetLayer().isEmpty())
        blocks.push_back(ReadCssAtRule(QLatin1String("@layer ") + WrittenLayerName(rule.GetLayer())));
    blocks.insert(blocks.end(), rule.GetEnclosingAtRules().begin(), rule.GetEnclosingAtRules().end());
    return blocks;
}

QString Opening(const std::vector<CX2CssAtRule>& atRules)
{
    QString text;
    for (const CX2CssAtRule& atRule : atRules)
        text += WithoutBlockBraces(atRule.Text()) + QLatin1String(" { ");
    return text;
}

QString Closing(const std::vector<CX2CssAtRule>& atRules)
{
    QString text;
    for (std::size_t i = 0; i < atRules.size(); ++i)
        text += QLatin1String(" }");
    return text;
}
} // namespace

QString CssTextForStyleElement(const QString& css)
{
    QString safe = css;
    return safe.replace(QLatin1String("</"), QLatin1String("\\3c /"));
}

QString WriteCssString(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text)
    {
        if (c == u'"' || c == u'\\')
            quoted += u'\\' + QString(c);
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'<' || c == u'&')
            quoted += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        else
            quoted += c;
    }
    return quoted + u'"';
}

QString WriteCssRule(const CX2StyleSheet& rule)
{
    const std::vector<CX2CssAtRule> blocks = Blocks(rule);
    return CssTextForStyleElement(Opening(blocks) + RuleBody(rule) + Closing(blocks));
}

QString WriteCssLayerOrder(const QStringList& layers)
{
    QStringList written;
    for (const QString& layer : layers)
        written.append(WrittenLayerName(layer));
    return layers.isEmpty() ? QString() : QLatin1String("@layer ") + written.join(QLatin1String(", ")) + u';';
}

QString WriteCssRules(const std::vector<const CX2StyleSheet*>& rules)
{
    std::vector<std::vector<CX2CssAtRule>> blocks;
    for (const CX2StyleSheet* rule : rules)
        blocks.push_back(Blocks(*rule));
    QString text;
    for (std::size_t i = 0; i < rules.size(); ++i)
    {
        if (i == 0 || blocks[i - 1] != blocks[i])
            text += Opening(blocks[i]);
        text += RuleBody(*rules[i]);
        if (i + 1 < rules.size() && !blocks[i].empty() && blocks[i + 1] == blocks[i])
            text += u' ';
        else
            text += Closing(blocks[i]) + u'\n';
    }
    return CssTextForStyleElement(text);
}
