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

// Each part before the last takes the nearest ancestor it selects above the one the part after
// it took: as every part stands for an ancestor at any depth, a farther one would match no more.
bool Selects(const CX2StyleSheet& rule, const SelectorSubject& subject,
             const std::vector<SelectorSubject>& ancestors)
{
    int part = rule.GetSelectorPartCount() - 1;
    if (part < 0 || !PartSelects(rule, part, subject))
        return false;
    auto ancestor = ancestors.rbegin();
    for (--part; part >= 0; --part)
    {
        ancestor = std::find_if(ancestor, ancestors.rend(),
                                [&](const SelectorSubject& above) { return PartSelects(rule, part, above); });
        if (ancestor == ancestors.rend())
            return false;
        ++ancestor;
    }
    return true;
}

std::vector<const CX2StyleSheet*> Selecting(const std::vector<const CX2StyleSheet*>& rules,
                                            const SelectorSubject& subject,
                                            const std::vector<SelectorSubject>& ancestors)
{
    std::vector<const CX2StyleSheet*> selecting;
    for (const CX2StyleSheet* rule : rules)
    {
        if (Selects(*rule, subject, ancestors))
            selecting.push_back(rule);
    }
    return selecting;
}

void SelectUnder(CX2Element& node, const std::vector<const CX2StyleSheet*>& rules,
                 std::vector<SelectorSubject>& ancestors, const CCssRuleMatch::SelectedElement& selected)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
        {
            SelectUnder(child, rules, ancestors, selected);
            continue;
        }
        SelectorSubject subject = SubjectOf(child);
        const std::vector<const CX2StyleSheet*> selecting = Selecting(rules, subject, ancestors);
        if (!selecting.empty())
            selected(child, selecting);
        ancestors.push_back(std::move(subject));
        SelectUnder(child, rules, ancestors, selected);
        ancestors.pop_back();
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
    std::vector<SelectorSubject> ancestors;
    SelectUnder(root, m_rules, ancestors, selected);
}

QString CCssRuleMatch::ValueFor(const CX2Element& element, int property) const
{
    const std::vector<const CX2StyleSheet*> selecting = Selecting(m_rules, SubjectOf(element), {});
    QString value;
    for (auto rule = selecting.rbegin(); rule != selecting.rend(); ++rule)
    {
        if ((*rule)->GetPropertyValue(property, value))
            return value;
    }
    return QString();
}
