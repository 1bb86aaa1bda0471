/*
 * Keeps one CSS rule's declarations in order with at most one per property, keeps the enclosing
 * at-rule blocks both in read form and as text, and works out the selector's specificity from its
 * parts. SetPropertyByName, StoreProperty and SetPropertyValue all go through SetDeclaration. It
 * updates a matching property in place, so each property keeps the position of its first
 * declaration. Properties with a table id are matched by id and stored under the table's name.
 * Properties without one keep id 0 and are matched by name. SetAtRules reads the texts and passes
 * them on to SetEnclosingAtRules, so both lists always describe the same blocks.
 */
#include "x2/X2StyleSheet.h"

#include "x2/CssProperties.h"
#include "x2/X2TextHelpers.h"

#include <algorithm>
#include <tuple>

CX2StyleSheet::CX2StyleSheet(const QString& selector) : m_selector(selector) {}

void CX2StyleSheet::SetEnclosingAtRules(std::vector<CX2CssAtRule> atRules)
{
    m_enclosing = std::move(atRules);
    // The text list is rebuilt from the read blocks, so GetAtRules returns their written form and
    // not the texts given to SetAtRules.
    m_atRules.clear();
    for (const CX2CssAtRule& atRule : m_enclosing)
        m_atRules.append(atRule.Text());
}

void CX2StyleSheet::SetAtRules(const QStringList& atRules)
{
    std::vector<CX2CssAtRule> read;
    for (const QString& text : atRules)
        read.push_back(ReadCssAtRule(text));
    SetEnclosingAtRules(std::move(read));
}

bool CX2StyleSheet::GetPropertyValue(int id, QString& value) const
{
    // Several properties outside the table can share id 0, so a lookup by 0 would only find
    // whichever of them came first.
    if (id == 0)
        return false;
    for (const CX2CssDeclaration& declaration : m_declarations)
    {
        if (declaration.id == id)
        {
            value = declaration.value;
            return true;
        }
    }
    return false;
}

void CX2StyleSheet::SetPropertyByName(const QString& name, const QString& value)
{
    // The name is kept as given only when it has no id; with an id, SetDeclaration replaces it
    // with the table's name.
    SetDeclaration({CssPropertyIdFromName(name), value, name});
}

void CX2StyleSheet::StoreProperty(int id, const QString& value)
{
    if (id == 0)
        return; // without a name there is nothing to write it back under
    SetDeclaration({id, value, CssPropertyNameFromId(id)});
}

void CX2StyleSheet::SetDeclaration(const CX2CssDeclaration& declaration)
{
    // Without an id or a name there is nothing to match the declaration against or to write.
    if (declaration.id == 0 && declaration.name.isEmpty())
        return;
    const auto same = [&declaration](const CX2CssDeclaration& existing)
    { return IsSameProperty(declaration, existing); };
    const auto found = std::find_if(m_declarations.begin(), m_declarations.end(), same);
    if (found != m_declarations.end())
    {
        // Only the value and the importance change, so the order stays put: "a:1;b:2;" followed by
        // a:3 gives "a:3;b:2;".
        found->value = declaration.value;
        found->important = declaration.important;
        return;
    }
    // The cap only stops new properties; a property that is already stored can still be updated
    // once the limit is reached.
    if (m_declarations.size() >= size_t(MaxDeclarations))
        return;
    CX2CssDeclaration stored = declaration;
    // Storing the table's name means every declaration of one id is formatted with one spelling.
    if (stored.id != 0)
        stored.name = CssPropertyNameFromId(stored.id);
    m_declarations.push_back(std::move(stored));
}

bool CX2StyleSheet::IsSameProperty(const CX2CssDeclaration& one, const CX2CssDeclaration& other)
{
    // A declaration with an id never matches one without, even when their names are equal.
    return one.id != 0 ? other.id == one.id : other.id == 0 && other.name == one.name;
}

bool CX2StyleSheet::SetsProperty(const QString& property) const
{
    return std::any_of(m_declarations.begin(), m_declarations.end(),
                       [&property](const CX2CssDeclaration& declaration)
                       { return IsSetByProperty(property, declaration.name); });
}

void CX2StyleSheet::RemoveProperty(int id)
{
    if (id == 0)
        return;
    // Properties stored with id 0 cannot be removed here.
    std::erase_if(m_declarations,
                  [id](const CX2CssDeclaration& declaration) { return declaration.id == id; });
}

QString CX2StyleSheet::FormatDeclarations(bool quote) const
{
    qsizetype size = 0;
    for (const CX2CssDeclaration& declaration : m_declarations)
        size += declaration.name.size() + declaration.value.size() + 13;
    QString text;
    if (size > 0)
        text.reserve(size);
    for (const CX2CssDeclaration& declaration : m_declarations)
    {
        text += declaration.name;
        text += QLatin1Char(':');
        text += declaration.value;
        // A value that ends in a reference without its ";" ("&#2") would take the declaration's
        // ";" for its own when read again, and the next declaration with it: a blank keeps the
        // two apart.
        if (EndsInOpenReference(declaration.value))
            text += QLatin1Char(' ');
        if (declaration.important)
            text += QLatin1String(" !important");
        text += QLatin1Char(';');
    }
    if (quote)
        text.replace(QLatin1Char('"'), QLatin1Char('\''));
    return text;
}

void CX2StyleSheet::AddSelectorPart(const QString& element, const QString& className, const QString& id)
{
    // An empty class name becomes an empty list, so it adds nothing to the specificity.
    m_parts.push_back({element, className.isEmpty() ? QStringList() : QStringList{className}, id});
}

namespace
{
struct SpecificityCounts
{
    int ids{0};
    int classes{0};
    int elements{0};

    SpecificityCounts& operator+=(const SpecificityCounts& other)
    {
        ids += other.ids;
        classes += other.classes;
        elements += other.elements;
        return *this;
    }
    bool operator<(const SpecificityCounts& other) const
    {
        // The comparison is lexicographic with ids first, so (1,0,0) beats (0,5,0).
        return std::tie(ids, classes, elements) < std::tie(other.ids, other.classes, other.elements);
    }
};

SpecificityCounts CountsOf(const CX2CssSelectorPart& part)
{
    SpecificityCounts counts;
    counts.ids = part.id.isEmpty() ? 0 : 1;
    counts.classes = int(part.classes.size());
    counts.classes += int(part.attributes.size());
    if (part.element == QLatin1String(":root"))
        ++counts.classes;
    else if (!part.element.isEmpty() && part.element != QLatin1String("*"))
        ++counts.elements;
    // ":is()" and ":not()" count as their most specific selector, ":where()" as nothing.
    for (const CX2CssPseudoClass& pseudo : part.pseudoClasses)
    {
        SpecificityCounts most;
        // Each selector inside the pseudo-class is compared by its full counts; a pseudo-class
        // with no selectors contributes zero.
        for (const CX2CssSelectorPart& selector : pseudo.selectors)
            most = std::max(most, CountsOf(selector));
        if (pseudo.kind != CX2CssPseudoClass::Where)
            counts += most;
    }
    return counts;
}
} // namespace

int CX2StyleSheet::GetSpecificity() const
{
    SpecificityCounts counts;
    for (const CX2CssSelectorPart& part : m_parts)
        counts += CountsOf(part);
    // For "div#a.b" the counts are 1, 1, 1, giving 65536 + 256 + 1 = 65793; capping each count at
    // 255 keeps it inside its own 8-bit slot.
    return std::min(counts.ids, 255) * 65536 + std::min(counts.classes, 255) * 256 +
           std::min(counts.elements, 255);
}
