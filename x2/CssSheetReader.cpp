#include "x2/CssSheetReader.h"

#include "x2/CssReader.h"

#include <QStringView>

namespace
{
// The at-rules whose block holds rules rather than declarations.
bool IsGroupName(const QString& name)
{
    static const QStringList groups{QStringLiteral("media"),         QStringLiteral("supports"),
                                    QStringLiteral("layer"),         QStringLiteral("container"),
                                    QStringLiteral("scope"),         QStringLiteral("document"),
                                    QStringLiteral("-moz-document"), QStringLiteral("starting-style")};
    return groups.contains(name) || name.endsWith(QLatin1String("keyframes"));
}

// The at-rules that may stand in a style rule's block, around declarations and rules of its own.
bool IsNestedGroupName(const QString& name)
{
    static const QStringList nested{QStringLiteral("media"),     QStringLiteral("supports"),
                                    QStringLiteral("container"), QStringLiteral("layer"),
                                    QStringLiteral("scope"),     QStringLiteral("starting-style")};
    return nested.contains(name);
}

// A nested rule's selectors against its parent's: "&" stands for each of the parent's selectors, and
// a selector without one is the parent's descendant (or, starting with a combinator, its relative).
QStringList NestedSelectors(const QStringList& parents, const QString& nested)
{
    QStringList selectors;
    for (const QString& entry : SplitCssCommaList(nested))
    {
        const QString selector = entry.trimmed();
        if (selector.isEmpty())
            continue;
        for (const QString& parent : parents)
        {
            if (selector.contains(u'&'))
                selectors.append(QString(selector).replace(u'&', parent));
            else
                selectors.append(parent + u' ' + selector);
        }
    }
    return selectors;
}

// "@layer a, b" names two layers, "@layer a.b" one inside another, "@layer" one without a name.
QStringList LayerNames(const QString& prelude)
{
    QStringList names;
    for (const QString& name : prelude.split(u',', Qt::SkipEmptyParts))
    {
        if (!name.trimmed().isEmpty())
            names.append(name.trimmed());
    }
    return names;
}
} // namespace

CCssSheetReader::CCssSheetReader(const CX2CssParser& parser, const QString& text, X2StyleSheetList& rules)
    : m_parser(parser), m_text(text), m_rules(rules)
{
}

void CCssSheetReader::Read(QStringList* layerOrder)
{
    qsizetype at = 0;
    while (!m_full)
    {
        at = SkipBlanks(at);
        // The "<!--" and "-->" that wrap many an e-mail's sheet are skipped at its top level.
        while (m_frames.empty() && CssCdoCdcEnd(m_text, at) > at)
            at = SkipBlanks(CssCdoCdcEnd(m_text, at));
        if (at >= m_text.size())
            break;
        const QChar c = m_text.at(at);
        if (c == u'}' && !m_frames.empty())
        {
            Close();
            ++at;
        }
        else if (!m_frames.empty() && m_frames.back().kind == Frame::Skipped)
            PassOver(at);
        else if (c == u'@')
            ReadAtRule(at);
        else if (!m_frames.empty() && m_frames.back().kind == Frame::Style)
            ReadInStyleBlock(at);
        else
            ReadQualifiedRule(at);
    }
    // A group the text leaves open closes at its end; a style rule it leaves open, with the rules
    // inside it, goes: its block is not known whole.
    while (!m_frames.empty())
    {
        if (m_frames.back().kind == Frame::Style && !m_full)
            m_rules.erase(m_rules.begin() + std::ptrdiff_t(m_frames.back().firstRule), m_rules.end());
        m_frames.pop_back();
    }
    if (layerOrder)
        *layerOrder += m_layerOrder;
}

void CCssSheetReader::PassOver(qsizetype& at)
{
    const qsizetype stop = Find(at, u"{}");
    const bool opens = stop < m_text.size() && m_text.at(stop) == u'{';
    if (opens)
        m_frames.push_back({Frame::Skipped, {}, {}, {}, 0, 0, {}, {}});
    at = opens ? stop + 1 : stop;
}

qsizetype CCssSheetReader::SkipBlanks(qsizetype at) const
{
    while (at < m_text.size() && m_text.at(at).isSpace())
        ++at;
    return at;
}

qsizetype CCssSheetReader::Find(qsizetype from, QStringView stops) const
{
    int depth = 0;
    for (qsizetype i = from; i < m_text.size();)
    {
        const QChar c = m_text.at(i);
        if (c == u'"' || c == u'\'')
        {
            i = CssStringEnd(m_text, i);
            continue;
        }
        if (c == u'\\')
        {
            i += 2;
            continue;
        }
        if (c == u'(' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u']') && depth > 0)
            --depth;
        else if (depth == 0 && stops.contains(c))
            return i;
        ++i;
    }
    return m_text.size();
}

std::vector<CX2CssAtRule> CCssSheetReader::AtRulesAround() const
{
    std::vector<CX2CssAtRule> atRules;
    for (const Frame& frame : m_frames)
    {
        if (!frame.prelude.isEmpty() && frame.atRule.kind != CX2CssAtRule::Layer)
            atRules.push_back(frame.atRule);
    }
    return atRules;
}

void CCssSheetReader::NameLayer(const QString& layer)
{
    if (!m_layerOrder.contains(layer))
        m_layerOrder.append(layer);
}

void CCssSheetReader::ReadAtRule(qsizetype& at)
{
    QString name;
    CssNameEnd(m_text, at + 1, name);
    name = name.toLower();
    const qsizetype stop = Find(at, u";{}");
    const QString prelude = m_text.mid(at, stop - at).simplified().toLower();
    const Frame* style =
        !m_frames.empty() && m_frames.back().kind == Frame::Style ? &m_frames.back() : nullptr;
    const QString parentLayer = m_frames.empty() ? QString() : m_frames.back().layer;
    const auto layerPath = [&parentLayer](const QString& layer)
    { return parentLayer.isEmpty() ? layer : parentLayer + u'.' + layer; };
    if (stop >= m_text.size() || m_text.at(stop) != u'{')
    {
        // A statement: "@import", "@charset", or "@layer a, b;", which orders the layers it names.
        if (name == QLatin1String("layer"))
        {
            for (const QString& layer : LayerNames(prelude.mid(6)))
                NameLayer(layerPath(layer));
        }
        at = stop < m_text.size() && m_text.at(stop) == u';' ? stop + 1 : stop;
        return;
    }
    Frame frame{Frame::Skipped, prelude, ReadCssAtRule(m_text.mid(at, stop - at)), {}, 0, 0, {}, parentLayer};
    at = stop + 1;
    if (name == QLatin1String("layer"))
    {
        const QStringList names = LayerNames(prelude.mid(6));
        frame.layer =
            layerPath(names.isEmpty() ? QStringLiteral("#anonymous-") + QString::number(++m_anonymousLayers)
                                      : names.first());
        NameLayer(frame.layer);
    }
    if (style)
    {
        // Inside a style rule: a group around declarations and rules of that rule.
        if (!IsNestedGroupName(name))
        {
            m_frames.push_back(std::move(frame));
            return;
        }
        frame.kind = Frame::Style;
        frame.selectors = style->selectors;
        OpenStyle(std::move(frame));
    }
    else if (IsGroupName(name))
    {
        frame.kind = Frame::Group;
        m_frames.push_back(std::move(frame));
    }
    else
    {
        // @font-face, @page, @property: one rule of declarations, named by its prelude.
        frame.kind = Frame::Style;
        frame.selectors = QStringList{prelude};
        frame.prelude.clear();
        OpenStyle(std::move(frame));
    }
}

void CCssSheetReader::ReadQualifiedRule(qsizetype& at)
{
    // At the top level a "}" is part of the prelude; in a group it ends the group.
    const qsizetype open = Find(at, m_frames.empty() ? QStringView(u"{") : QStringView(u"{}"));
    if (open >= m_text.size() || m_text.at(open) != u'{')
    {
        // A prelude without a block selects nothing; a group's "}" is read next.
        at = open;
        return;
    }
    // Classes and ids keep their letter case, which a page in standards mode matches.
    QStringList selectors;
    for (const QString& entry : SplitCssCommaList(m_text.mid(at, open - at)))
    {
        if (!entry.trimmed().isEmpty())
            selectors.append(entry.trimmed());
    }
    at = open + 1;
    const QString layer = m_frames.empty() ? QString() : m_frames.back().layer;
    OpenStyle({Frame::Style, {}, {}, selectors, 0, 0, {}, layer});
}

void CCssSheetReader::ReadInStyleBlock(qsizetype& at)
{
    const qsizetype stop = Find(at, u";{}");
    Frame& frame = m_frames.back();
    if (stop < m_text.size() && m_text.at(stop) == u'{')
    {
        const QStringList selectors = NestedSelectors(frame.selectors, m_text.mid(at, stop - at));
        const QString layer = frame.layer;
        at = stop + 1;
        OpenStyle({Frame::Style, {}, {}, selectors, 0, 0, {}, layer});
        return;
    }
    frame.declarations += QStringView(m_text).sliced(at, stop - at);
    frame.declarations += u';';
    at = stop < m_text.size() && m_text.at(stop) == u';' ? stop + 1 : stop;
}

void CCssSheetReader::OpenStyle(Frame frame)
{
    frame.firstRule = m_rules.size();
    std::vector<CX2CssAtRule> atRules = AtRulesAround();
    if (!frame.prelude.isEmpty())
        atRules.push_back(frame.atRule);
    for (const QString& selector : frame.selectors)
    {
        auto rule = std::make_unique<CX2StyleSheet>(selector);
        m_parser.ParseSelector(*rule, selector);
        rule->SetEnclosingAtRules(atRules);
        // @font-face and its kin: the rule is the at-rule's own block.
        if (frame.prelude.isEmpty() && !frame.atRule.name.isEmpty())
            rule->SetOwnAtRule(frame.atRule);
        rule->SetLayer(frame.layer);
        m_rules.push_back(std::move(rule));
        m_full = ++m_ruleCount == CX2CssParser::MaxRulesPerStyleSheet;
        if (m_full)
            break;
    }
    frame.endRule = m_rules.size();
    m_frames.push_back(std::move(frame));
}

void CCssSheetReader::Close()
{
    Frame frame = std::move(m_frames.back());
    m_frames.pop_back();
    if (frame.kind != Frame::Style)
        return;
    for (std::size_t i = frame.firstRule; i < frame.endRule; ++i)
    {
        m_parser.ParseDeclarations(frame.declarations, *m_rules[i]);
        m_declarations += m_rules[i]->GetDeclarationCount();
    }
    // A group inside a style rule that holds only rules leaves no empty rule of its own.
    if (!frame.prelude.isEmpty() && frame.declarations.trimmed().isEmpty())
        m_rules.erase(m_rules.begin() + std::ptrdiff_t(frame.firstRule),
                      m_rules.begin() + std::ptrdiff_t(frame.endRule));
    m_full = m_full || m_declarations > CX2CssParser::MaxDeclarationsPerStyleSheet;
}
