#include "x2/CssRuleMatch.h"

#include "x2/CssReader.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <algorithm>

namespace
{
bool AttributeHolds(const CX2CssAttributeCondition& condition, const CX2Element& element)
{
    if (!element.FindAttribute(condition.name))
        return false;
    const Qt::CaseSensitivity letterCase = condition.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString value = DecodeCharacterReferences(element.GetAttributeValue(condition.name));
    const QString& wanted = condition.value;
    if (condition.op.isEmpty())
        return true;
    if (condition.op == QLatin1String("="))
        return value.compare(wanted, letterCase) == 0;
    // The operators but "=" never select by an empty value.
    if (wanted.isEmpty())
        return condition.op == QLatin1String("|=") && value.isEmpty();
    if (condition.op == QLatin1String("~="))
        return ClassNames(value).contains(wanted, letterCase);
    if (condition.op == QLatin1String("|="))
        return value.compare(wanted, letterCase) == 0 || value.startsWith(wanted + u'-', letterCase);
    if (condition.op == QLatin1String("^="))
        return value.startsWith(wanted, letterCase);
    if (condition.op == QLatin1String("$="))
        return value.endsWith(wanted, letterCase);
    return condition.op == QLatin1String("*=") && value.contains(wanted, letterCase);
}

// The reader of selectors keeps all that stands before a "#" as the part's element: a part with
// an id selects by the id alone.
bool PartSelects(const CCssRuleMatch::Part& part, const CCssRuleMatch::Subject& subject)
{
    if (!part.id.isEmpty())
        return subject.id == part.id;
    if (part.root && !subject.isRoot)
        return false;
    if (!part.element.isEmpty() && subject.name != part.element)
        return false;
    return std::all_of(part.classes.begin(), part.classes.end(),
                       [&subject](const QString& name) { return subject.classes.contains(name); }) &&
           std::all_of(part.attributes.begin(), part.attributes.end(),
                       [&subject](const CX2CssAttributeCondition& condition)
                       { return AttributeHolds(condition, *subject.element); });
}

void AddFiled(const QHash<QString, std::vector<int>>& filed, const QString& key, std::vector<int>& found)
{
    const auto rules = filed.constFind(key);
    if (rules != filed.constEnd())
        found.insert(found.end(), rules->begin(), rules->end());
}
} // namespace

QStringList ClassNames(const QString& value)
{
    QStringList names;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= value.size(); ++i)
    {
        const bool separator = i == value.size() || value[i] == u' ' || value[i] == u'\t' ||
                               value[i] == u'\n' || value[i] == u'\r' || value[i] == u'\f';
        if (separator && start >= 0)
        {
            names.append(value.mid(start, i - start));
            start = -1;
        }
        else if (!separator && start < 0)
        {
            start = i;
        }
    }
    return names;
}

QString ReplaceSelectorElementNames(const QString& selector,
                                    const std::function<QString(const QString& name)>& replacement)
{
    QString written;
    // What the name that follows is: a class, an id, a pseudo-class or an attribute's name are
    // not elements.
    bool namesElement = true;
    for (qsizetype at = 0; at < selector.size();)
    {
        const QChar c = selector.at(at);
        qsizetype end = at + 1;
        if (c == u'"' || c == u'\'')
            end = CssStringEnd(selector, at);
        else if (c == u'/' && selector.mid(at, 2) == QLatin1String("/*"))
            end = CssCommentEnd(selector, at);
        else if (c == u'[')
        {
            // An attribute selector's value may hold a "]" only inside a string.
            while (end < selector.size() && selector.at(end) != u']')
                end = selector.at(end) == u'"' || selector.at(end) == u'\'' ? CssStringEnd(selector, end)
                                                                            : end + 1;
            end = std::min(end + 1, selector.size());
        }
        else if (IsCssNameCharacter(c) || c == u'\\')
        {
            QString name;
            end = CssNameEnd(selector, at, name);
            // A run that begins with a digit is no name ("2n+1").
            if (namesElement && !c.isDigit() && end > at)
            {
                const QString replaced = replacement(name.toLower());
                written += replaced == name.toLower() ? selector.mid(at, end - at) : replaced;
                at = end;
                namesElement = false;
                continue;
            }
            end = std::max(end, at + 1);
        }
        written += selector.mid(at, end - at);
        // Blanks, combinators, "," and "(" begin a new compound, which may name an element.
        namesElement =
            !(c == u'.' || c == u'#' || c == u':' || c == u'[' || c == u'\\' || IsCssNameCharacter(c));
        at = end;
    }
    return written;
}

bool HasClassName(const QString& value, const QString& name)
{
    return value == name || ClassNames(value).contains(name);
}

CCssRuleMatch::CCssRuleMatch(std::vector<const CX2StyleSheet*> rules, DocumentMode mode) : m_mode(mode)
{
    std::vector<std::pair<int, const CX2StyleSheet*>> ordered;
    for (const CX2StyleSheet* rule : rules)
        ordered.emplace_back(rule->GetSpecificity(), rule);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    for (const auto& [specificity, sheet] : ordered)
    {
        if (sheet->GetSelectorPartCount() == 0)
            continue;
        Rule rule{sheet, {}};
        for (int i = 0; i < sheet->GetSelectorPartCount(); ++i)
        {
            const CX2CssSelectorPart& part = sheet->GetSelectorPart(i);
            // The root of an HTML page is its html element; "*" asks for no name.
            const bool root = part.element == QLatin1String(":root");
            const QString element = root                                 ? QStringLiteral("html")
                                    : part.element == QLatin1String("*") ? QString()
                                                                         : part.element;
            rule.parts.push_back({element, Comparable(part.id),
                                  Comparable(part.className).split(u'.', Qt::SkipEmptyParts), part.attributes,
                                  root});
        }
        const Part& last = rule.parts.back();
        const int position = int(m_rules.size());
        if (!last.id.isEmpty())
            m_byId[last.id].push_back(position);
        else if (!last.classes.isEmpty())
            m_byClass[last.classes.back()].push_back(position);
        else if (!last.element.isEmpty())
            m_byElement[last.element].push_back(position);
        else
            m_anyElement.push_back(position);
        m_rules.push_back(std::move(rule));
    }
}

CCssRuleMatch::Subject CCssRuleMatch::SubjectOf(const CX2Element& element, bool isRoot) const
{
    return {element.GetName(), Comparable(element.GetAttributeValue(QStringLiteral("id"))),
            ClassNames(Comparable(element.GetAttributeValue(QStringLiteral("class")))), &element, isRoot};
}

QString CCssRuleMatch::Comparable(const QString& name) const
{
    // Quirks mode compares ASCII letters only without their case, as the names of markup.
    return m_mode == DocumentMode::Quirks ? AsciiLower(name) : name;
}

std::vector<int> CCssRuleMatch::Candidates(const Subject& subject) const
{
    std::vector<int> found = m_anyElement;
    if (!subject.id.isEmpty())
        AddFiled(m_byId, subject.id, found);
    for (const QString& name : subject.classes)
        AddFiled(m_byClass, name, found);
    AddFiled(m_byElement, subject.name, found);
    // A class named twice in the list files its rules twice.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The parts before the last stand for ancestors in their order, at any depth: taking for each
// part, from the last, the nearest ancestor above the one the next part took finds them whenever
// they are there.
bool CCssRuleMatch::Selects(const Rule& rule, const Subject& subject,
                            const std::vector<Subject>& ancestors) const
{
    if (!PartSelects(rule.parts.back(), subject))
        return false;
    int part = int(rule.parts.size()) - 2;
    for (auto ancestor = ancestors.rbegin(); part >= 0 && ancestor != ancestors.rend(); ++ancestor)
    {
        if (PartSelects(rule.parts[size_t(part)], *ancestor))
            --part;
    }
    return part < 0;
}

bool CCssRuleMatch::SelectUnder(CX2Element& node, std::vector<Subject>& ancestors,
                                const SelectedElement& selected, const std::function<bool()>& stopped) const
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
        {
            if (!SelectUnder(child, ancestors, selected, stopped))
                return false;
            continue;
        }
        if (stopped && stopped())
            return false;
        Subject subject = SubjectOf(child, ancestors.empty() && child.GetName() == QLatin1String("html"));
        std::vector<const CX2StyleSheet*> selecting;
        for (const int position : Candidates(subject))
        {
            if (Selects(m_rules[size_t(position)], subject, ancestors))
                selecting.push_back(m_rules[size_t(position)].sheet);
        }
        if (!selecting.empty())
            selected(child, selecting);
        ancestors.push_back(std::move(subject));
        const bool finished = SelectUnder(child, ancestors, selected, stopped);
        ancestors.pop_back();
        if (!finished)
            return false;
    }
    return true;
}

void CCssRuleMatch::ForEachSelected(CX2Element& root, const SelectedElement& selected,
                                    const std::function<bool()>& stopped) const
{
    std::vector<Subject> ancestors;
    SelectUnder(root, ancestors, selected, stopped);
}

QString CCssRuleMatch::ValueFor(const CX2Element& element, int property) const
{
    const Subject subject = SubjectOf(element, element.GetName() == QLatin1String("html"));
    const std::vector<int> candidates = Candidates(subject);
    QString value;
    for (auto position = candidates.rbegin(); position != candidates.rend(); ++position)
    {
        const Rule& rule = m_rules[size_t(*position)];
        if (rule.parts.size() == 1 && PartSelects(rule.parts.back(), subject) &&
            rule.sheet->GetPropertyValue(property, value))
            return value;
    }
    return QString();
}
