#include "x2/CssRuleMatch.h"

#include "x2/X2Element.h"

#include <algorithm>

namespace
{
// An element as the parts of selectors see it, read once for all the rules.
struct SelectorSubject
{
    const CX2Element* element;
    QString id;
    QStringList classes;
};

SelectorSubject SubjectOf(const CX2Element& element)
{
    return {&element, element.GetAttributeValue(QStringLiteral("id")).toLower(),
            ClassNames(element.GetAttributeValue(QStringLiteral("class")).toLower())};
}

// The reader of selectors keeps all that stands before a "#" as the part's element: a part with
// an id selects by the id alone.
bool PartSelects(const CX2StyleSheet& rule, int part, const SelectorSubject& subject)
{
    const QString id = rule.GetSelectorId(part);
    if (!id.isEmpty())
        return subject.id == id;
    const QString element = rule.GetSelectorElement(part);
    if (!element.isEmpty() && subject.element->GetName() != element)
        return false;
    const QStringList classes = rule.GetSelectorClass(part).split(u'.', Qt::SkipEmptyParts);
    return std::all_of(classes.begin(), classes.end(),
                       [&subject](const QString& name) { return subject.classes.contains(name); });
}

// For each rule, how many of the parts before its last the ancestors of an element select, in
// order. As each of those parts stands for an ancestor at any depth, the outermost ancestor that a
// part selects is the one to take: a deeper one would leave fewer for the parts after it.
using MatchedParts = std::vector<int>;

bool Selects(const CX2StyleSheet& rule, int matched, const SelectorSubject& subject)
{
    return matched == rule.GetSelectorPartCount() - 1 && PartSelects(rule, matched, subject);
}

std::vector<const CX2StyleSheet*> Selecting(const std::vector<const CX2StyleSheet*>& rules,
                                            const MatchedParts& matched, const SelectorSubject& subject)
{
    std::vector<const CX2StyleSheet*> selecting;
    for (size_t i = 0; i < rules.size(); ++i)
    {
        if (Selects(*rules[i], matched[i], subject))
            selecting.push_back(rules[i]);
    }
    return selecting;
}

// What the element's children have matched: the element itself may take the next part.
MatchedParts MatchedBelow(const std::vector<const CX2StyleSheet*>& rules, MatchedParts matched,
                          const SelectorSubject& subject)
{
    for (size_t i = 0; i < rules.size(); ++i)
    {
        if (matched[i] < rules[i]->GetSelectorPartCount() - 1 && PartSelects(*rules[i], matched[i], subject))
            ++matched[i];
    }
    return matched;
}

void SelectUnder(CX2Element& node, const std::vector<const CX2StyleSheet*>& rules,
                 const MatchedParts& matched, const CCssRuleMatch::SelectedElement& selected)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
        {
            SelectUnder(child, rules, matched, selected);
            continue;
        }
        const SelectorSubject subject = SubjectOf(child);
        const std::vector<const CX2StyleSheet*> selecting = Selecting(rules, matched, subject);
        if (!selecting.empty())
            selected(child, selecting);
        SelectUnder(child, rules, MatchedBelow(rules, matched, subject), selected);
    }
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

bool HasClassName(const QString& value, const QString& name)
{
    return value == name || ClassNames(value).contains(name);
}

CCssRuleMatch::CCssRuleMatch(std::vector<const CX2StyleSheet*> rules) : m_rules(std::move(rules))
{
    std::stable_sort(m_rules.begin(), m_rules.end(),
                     [](const CX2StyleSheet* one, const CX2StyleSheet* other)
                     { return one->GetSpecificity() < other->GetSpecificity(); });
}

void CCssRuleMatch::ForEachSelected(CX2Element& root, const SelectedElement& selected) const
{
    SelectUnder(root, m_rules, MatchedParts(m_rules.size(), 0), selected);
}

QString CCssRuleMatch::ValueFor(const CX2Element& element, int property) const
{
    const std::vector<const CX2StyleSheet*> selecting =
        Selecting(m_rules, MatchedParts(m_rules.size(), 0), SubjectOf(element));
    QString value;
    for (auto rule = selecting.rbegin(); rule != selecting.rend(); ++rule)
    {
        if ((*rule)->GetPropertyValue(property, value))
            return value;
    }
    return QString();
}
