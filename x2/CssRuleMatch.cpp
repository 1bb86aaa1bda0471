/*
 * Matches parsed style rules against an element tree in cascade order. The constructor sorts the
 * sheets by layer rank, then specificity, keeping sheet order among equals. It turns each selector
 * part into a Part with comparable ids and classes, then files the rule's position under what its
 * last part asks first. ForEachSelected walks the tree depth first in SelectUnder, keeping a stack
 * of ancestor Subjects and a hashed count of their keys in step with it. For each element,
 * Candidates merges the filed lists and Selects checks the key filter, then the last part, then
 * the ancestors. Rule positions double as the winning order, which is why merged candidates are
 * sorted. ValueFor reuses the candidates, but only for one-part rules.
 */
#include "x2/CssRuleMatch.h"

#include "x2/CssReader.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"

#include <QVarLengthArray>

#include <algorithm>

namespace
{
// The attribute must exist before any value test; an empty operator ("[href]") asks for nothing
// more. The value is compared after its character references are decoded, so "a&amp;b" meets
// "a&b". An empty wanted value holds only for "|=" on an empty value.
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
    // With "en", this holds for "en" and "en-GB" but not for "english".
    if (condition.op == QLatin1String("|="))
        return value.compare(wanted, letterCase) == 0 || value.startsWith(wanted + u'-', letterCase);
    if (condition.op == QLatin1String("^="))
        return value.startsWith(wanted, letterCase);
    if (condition.op == QLatin1String("$="))
        return value.endsWith(wanted, letterCase);
    return condition.op == QLatin1String("*=") && value.contains(wanted, letterCase);
}

// Every test of the part must hold, and one left empty passes. Pseudo-class parts are matched
// against this same subject, never against its ancestors.
bool PartSelects(const CCssRuleMatch::Part& part, const CCssRuleMatch::Subject& subject)
{
    if (!part.id.isEmpty() && subject.id != part.id)
        return false;
    if (part.root && !subject.isRoot)
        return false;
    if (!part.element.isEmpty() && subject.name != part.element)
        return false;
    const auto pseudoHolds = [&subject](const CCssRuleMatch::PseudoClass& pseudo)
    {
        const bool any =
            std::any_of(pseudo.parts.begin(), pseudo.parts.end(),
                        [&subject](const CCssRuleMatch::Part& one) { return PartSelects(one, subject); });
        // ":not()" holds when none of its parts select, ":is()" and ":where()" when any one does.
        return pseudo.kind == CX2CssPseudoClass::Not ? !any : any;
    };
    return std::all_of(part.classes.begin(), part.classes.end(),
                       [&subject](const QString& name) { return subject.classes.contains(name); }) &&
           std::all_of(part.attributes.begin(), part.attributes.end(),
                       [&subject](const CX2CssAttributeCondition& condition)
                       { return AttributeHolds(condition, *subject.element); }) &&
           std::all_of(part.pseudoClasses.begin(), part.pseudoClasses.end(), pseudoHolds);
}

// The kinds of key an ancestor is filtered by, each hashed apart.
enum AncestorKeyKind : std::size_t
{
    IdKey = 1,
    ClassKey,
    NameKey,
};

std::size_t AncestorKey(const QString& key, AncestorKeyKind kind)
{
    // The kind serves as the hash seed, so the same text as an id, a class and a name gives
    // separate keys.
    return qHash(key, kind);
}

// Picks the same key that the constructor files a rule by (id, else last class, else name), so
// filter and filing agree. A part asking only attributes or pseudo-classes has no key and is never
// filtered out.
std::optional<std::size_t> AncestorKeyOf(const CCssRuleMatch::Part& part)
{
    if (!part.id.isEmpty())
        return AncestorKey(part.id, IdKey);
    if (!part.classes.isEmpty())
        return AncestorKey(part.classes.back(), ClassKey);
    if (!part.element.isEmpty())
        return AncestorKey(part.element, NameKey);
    return std::nullopt;
}
} // namespace

// " a  b\tc " gives "a", "b" and "c": runs of separators yield no empty names. The loop runs one
// step past the end so the last name is taken.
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
    // Copies the selector token by token. Strings, comments and attribute selectors pass
    // untouched; only a name run where an element name may stand goes to the function.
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
            // The position moves past the "]"; an unclosed "[" runs to the end of the selector.
            end = std::min(end + 1, selector.size());
        }
        else if (IsCssNameCharacter(c) || c == u'\\')
        {
            QString name;
            end = CssNameEnd(selector, at, name);
            // A run that begins with a digit is no name ("2n+1").
            if (namesElement && !c.isDigit() && end > at)
            {
                // Both sides are compared in lower case, so an identity function leaves "TABLE"
                // spelled as written.
                const QString replaced = replacement(name.toLower());
                written += replaced == name.toLower() ? selector.mid(at, end - at) : replaced;
                at = end;
                namesElement = false;
                continue;
            }
            // The character is copied by the common step below, at least one per turn.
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

// Checks the whole value first and only then splits it.
bool HasClassName(const QString& value, const QString& name)
{
    return value == name || ClassNames(value).contains(name);
}

// Pairs compare by layer rank first, then specificity. stable_sort keeps the given order among
// equal pairs, so the later rule of the same rank and specificity ends later and wins.
CCssRuleMatch::CCssRuleMatch(std::vector<const CX2StyleSheet*> rules, DocumentMode mode) : m_mode(mode)
{
    // A later cascade layer wins over an earlier one whatever the specificity, and rules outside
    // layers over both.
    std::vector<std::pair<std::pair<int, int>, const CX2StyleSheet*>> ordered;
    for (const CX2StyleSheet* rule : rules)
        ordered.emplace_back(std::pair(rule->GetLayerRank(), rule->GetSpecificity()), rule);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    for (const auto& [rank, sheet] : ordered)
    {
        // Rules with no parts, or with a selector marked unsupported, get no position and never
        // select.
        if (sheet->GetSelectorPartCount() == 0 || !sheet->IsSelectorSupported())
            continue;
        Rule rule{sheet, {}};
        for (int i = 0; i < sheet->GetSelectorPartCount(); ++i)
            rule.parts.push_back(PartOf(sheet->GetSelectorPart(i)));
        const Part& last = rule.parts.back();
        // Taken before the push, the position equals the rule's index in m_rules, and each filed
        // list grows in ascending order.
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
    // The id and classes go through Comparable, like the Part texts, so quirks mode compares both
    // sides in lower case.
    return {element.GetName(), Comparable(element.GetAttributeValue(QStringLiteral("id"))),
            ClassNames(Comparable(element.GetAttributeValue(QStringLiteral("class")))), &element, isRoot};
}

CCssRuleMatch::Part CCssRuleMatch::PartOf(const CX2CssSelectorPart& part) const
{
    // The root of an HTML page is its html element; "*" asks for no name.
    const bool root = part.element == QLatin1String(":root");
    // ":root" becomes the name "html" plus the root flag, and "*" becomes an empty name that any
    // element meets.
    const QString element = root                                 ? QStringLiteral("html")
                            : part.element == QLatin1String("*") ? QString()
                                                                 : part.element;
    Part matched{element, Comparable(part.id), ComparableClasses(part.classes), part.attributes,
                 root,    std::nullopt};
    // The key is taken after the id and classes are made comparable, so it hashes the same texts
    // that Count hashes for ancestors.
    matched.ancestorKey = AncestorKeyOf(matched);
    for (const CX2CssPseudoClass& pseudo : part.pseudoClasses)
    {
        PseudoClass list{pseudo.kind, {}};
        for (const CX2CssSelectorPart& selector : pseudo.selectors)
            list.parts.push_back(PartOf(selector));
        matched.pseudoClasses.push_back(std::move(list));
    }
    return matched;
}

QString CCssRuleMatch::Comparable(const QString& name) const
{
    // Quirks mode compares ASCII letters only without their case, as the names of markup.
    return m_mode == DocumentMode::Quirks ? AsciiLower(name) : name;
}

QStringList CCssRuleMatch::ComparableClasses(const QStringList& names) const
{
    QStringList comparable;
    for (const QString& name : names)
        comparable.append(Comparable(name));
    return comparable;
}

std::vector<int> CCssRuleMatch::Candidates(const Subject& subject) const
{
    // The any-element list is always looked at; the others only when the subject has that key and
    // the list holds rules.
    QVarLengthArray<const std::vector<int>*, 8> filed{&m_anyElement};
    const auto find = [&filed](const QHash<QString, std::vector<int>>& by, const QString& key)
    {
        const auto rules = by.constFind(key);
        if (rules != by.constEnd() && !rules->empty())
            filed.push_back(&*rules);
    };
    if (!subject.id.isEmpty())
        find(m_byId, subject.id);
    for (const QString& name : subject.classes)
        find(m_byClass, name);
    find(m_byElement, subject.name);
    std::size_t size = 0;
    for (const std::vector<int>* rules : filed)
        size += rules->size();
    std::vector<int> found;
    found.reserve(size);
    int lists = 0;
    for (const std::vector<int>* rules : filed)
    {
        found.insert(found.end(), rules->begin(), rules->end());
        // Only non-empty lists are counted, since the any-element list may hold no rule.
        lists += rules->empty() ? 0 : 1;
    }
    // Each list is in the order in which its rules win: one alone needs no sorting.
    if (lists < 2)
        return found;
    std::sort(found.begin(), found.end());
    // A class named twice in the list files its rules twice.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Adds the change to the slot of each of the subject's keys. SelectUnder adds on entering an
// element and subtracts on leaving it, so counts reflect the current ancestors only.
void CCssRuleMatch::AncestorKeys::Count(const Subject& subject, int change)
{
    if (!subject.id.isEmpty())
        counts[AncestorKey(subject.id, IdKey) % Size] += change;
    for (const QString& name : subject.classes)
        counts[AncestorKey(name, ClassKey) % Size] += change;
    counts[AncestorKey(subject.name, NameKey) % Size] += change;
}

bool CCssRuleMatch::AncestorKeys::MayHold(const Part& part) const
{
    // A count above zero means some ancestor, or a key hashed to the same slot, has it.
    return !part.ancestorKey || counts[*part.ancestorKey % Size] > 0;
}

// The parts before the last stand for ancestors in their order, at any depth: taking for each
// part, from the last, the nearest ancestor above the one the next part took finds them whenever
// they are there.
bool CCssRuleMatch::Selects(const Rule& rule, const Subject& subject, const std::vector<Subject>& ancestors,
                            const AncestorKeys& keys) const
{
    // What a part asks first of an ancestor, no ancestor has: the rule cannot select.
    for (std::size_t i = 0; i + 1 < rule.parts.size(); ++i)
    {
        if (!keys.MayHold(rule.parts[i]))
            return false;
    }
    // The subject's own part is checked before the walk up the ancestors.
    if (!PartSelects(rule.parts.back(), subject))
        return false;
    // Starting from the part before the last, each match moves to the previous part. For
    // "table.body center" under html, body, table.body, tr: "center" holds for the subject,
    // "table.body" is found above tr, and part drops to -1.
    int part = int(rule.parts.size()) - 2;
    for (auto ancestor = ancestors.rbegin(); part >= 0 && ancestor != ancestors.rend(); ++ancestor)
    {
        if (PartSelects(rule.parts[size_t(part)], *ancestor))
            --part;
    }
    return part < 0;
}

// Returns false once stopped answers true, so every level unwinds without visiting more elements.
// Nodes that are not elements are searched through but neither matched nor pushed as ancestors.
bool CCssRuleMatch::SelectUnder(CX2Element& node, std::vector<Subject>& ancestors, AncestorKeys& keys,
                                const SelectedElement& selected, const std::function<bool()>& stopped) const
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() != CX2Element::Element)
        {
            if (!SelectUnder(child, ancestors, keys, selected, stopped))
                return false;
            continue;
        }
        if (stopped && stopped())
            return false;
        // Only an "html" element with no element above it counts as the root.
        Subject subject = SubjectOf(child, ancestors.empty() && child.GetName() == QLatin1String("html"));
        std::vector<const CX2StyleSheet*> selecting;
        for (const int position : Candidates(subject))
        {
            if (Selects(m_rules[size_t(position)], subject, ancestors, keys))
                selecting.push_back(m_rules[size_t(position)].sheet);
        }
        // The callback runs before the element's children, which gives the order of the page.
        if (!selecting.empty())
            selected(child, selecting);
        keys.Count(subject, 1);
        ancestors.push_back(std::move(subject));
        const bool finished = SelectUnder(child, ancestors, keys, selected, stopped);
        // The subject has been moved into the stack, so the count is undone through its copy
        // there.
        keys.Count(ancestors.back(), -1);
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
    AncestorKeys keys;
    // A fresh stack and key count serve each walk; whether it was stopped is not reported.
    SelectUnder(root, ancestors, keys, selected, stopped);
}

QString CCssRuleMatch::ValueFor(const CX2Element& element, int property) const
{
    // Ancestors are unknown here, so any html element is taken as the root.
    const Subject subject = SubjectOf(element, element.GetName() == QLatin1String("html"));
    const std::vector<int> candidates = Candidates(subject);
    QString value;
    // From the highest position down, so the first one-part rule that selects the element and
    // gives the property is the winner. Rules of several parts are passed over even when they
    // would win.
    for (auto position = candidates.rbegin(); position != candidates.rend(); ++position)
    {
        const Rule& rule = m_rules[size_t(*position)];
        if (rule.parts.size() == 1 && PartSelects(rule.parts.back(), subject) &&
            rule.sheet->GetPropertyValue(property, value))
            return value;
    }
    return QString();
}
