#include "webimport/RootRelativeValues.h"

#include "base/TextHelpers.h"
#include "x2/CssReader.h"
#include "x2/X2CssParser.h"
#include "x2/X2Element.h"

#include <algorithm>
#include <optional>

namespace
{
constexpr double BrowserFontPixels = 16;

bool IsCustomProperty(const QString& name)
{
    return name.startsWith(QLatin1String("--"));
}

// A font size in pixels, against the parent's; none for what is not a size.
std::optional<double> FontSizePixels(const QString& value, double parentPixels)
{
    static const QHash<QString, double> keywords{{"xx-small", 9}, {"x-small", 10}, {"small", 13},
                                                 {"medium", 16},  {"large", 18},   {"x-large", 24},
                                                 {"xx-large", 32}};
    const QString text = value.trimmed().toLower();
    if (keywords.contains(text))
        return keywords.value(text);
    const std::optional<CssLength> length = ReadCssLength(text);
    if (!length || length->number < 0)
        return std::nullopt;
    return CssLengthPixels(*length, {parentPixels, BrowserFontPixels, parentPixels});
}

// Where the size of a font shorthand stands in its value ("bold 62.5%/1.4 Georgia"): its start
// and length, before the line height and the family; none for a shorthand without one (a system
// font's keyword).
std::optional<std::pair<qsizetype, qsizetype>> FontShorthandSizeAt(const QString& value)
{
    for (const CssComponent& word : CssComponents(value))
    {
        if (word.text.startsWith(u'"') || word.text.startsWith(u'\'') || word.text.contains(u','))
            return std::nullopt;
        const QString size = word.text.section(u'/', 0, 0);
        if (!size.isEmpty() && FontSizePixels(size, BrowserFontPixels))
            return std::pair(word.start, size.size());
    }
    return std::nullopt;
}

// The size a font-size or font declaration gives, as its text stands in the value.
std::optional<std::pair<qsizetype, qsizetype>> FontSizeAt(const CX2CssDeclaration& declaration)
{
    if (declaration.name == QLatin1String("font-size"))
        return std::pair(qsizetype(0), declaration.value.size());
    if (declaration.name == QLatin1String("font"))
        return FontShorthandSizeAt(declaration.value);
    return std::nullopt;
}

bool IsRelativeFontSize(const QString& value)
{
    const std::optional<CssLength> length = ReadCssLength(value);
    return length && length->number >= 0 &&
           (length->unit == QLatin1String("%") || length->unit == QLatin1String("em"));
}

// What a browser's style for pages of quirks mode gives a table.
void AddQuirksTableLook(CX2StyleSheet& style)
{
    static const std::pair<const char*, const char*> look[] = {
        {"font-size", "medium"},    {"font-weight", "normal"}, {"font-style", "normal"},
        {"font-variant", "normal"}, {"line-height", "normal"}, {"white-space", "normal"},
        {"text-align", "start"}};
    QString unused;
    if (style.GetPropertyValue(100, unused)) // the font shorthand sets them all
        return;
    for (const auto& [name, value] : look)
    {
        bool set = false;
        for (int i = 0; i < style.GetDeclarationCount() && !set; ++i)
            set = style.GetDeclaration(i).name == QLatin1String(name);
        if (!set)
            style.SetPropertyByName(QLatin1String(name), QLatin1String(value));
    }
}

class CRootRelativeResolver
{
public:
    CRootRelativeResolver(DocumentMode mode, const std::vector<QHash<QString, QString>>& rootSets)
        : m_mode(mode), m_rootSets(rootSets)
    {
        m_root.valuesBySet.resize(rootSets.size());
    }

    // The custom properties an element inherits, and those it inherits where each set holds.
    void Visit(CX2Element& node, QHash<QString, QString> variables,
               const std::vector<QHash<QString, QString>>& sets, int depth)
    {
        // The sets are copied only for an element that changes them.
        std::vector<QHash<QString, QString>> ownSets;
        const bool ownSetsMade =
            node.GetKind() == CX2Element::Element && ResolveElement(node, variables, sets, ownSets, depth);
        for (int i = 0; i < node.GetChildCount(); ++i)
            Visit(*node.GetChild(i), variables, ownSetsMade ? ownSets : sets,
                  node.GetKind() == CX2Element::Element ? depth + 1 : depth);
    }

    RootValues Root() const { return m_root; }

private:
    // True when the element changes the sets: they are then its own.
    bool ResolveElement(CX2Element& element, QHash<QString, QString>& variables,
                        const std::vector<QHash<QString, QString>>& inheritedSets,
                        std::vector<QHash<QString, QString>>& ownSets, int depth)
    {
        const QString written = element.GetAttributeValue(QStringLiteral("style"));
        const bool isRoot = depth == 0 && element.GetName() == QLatin1String("html");
        const bool isBody = depth == 1 && element.GetName() == QLatin1String("body");
        const bool quirksTable =
            m_mode == DocumentMode::Quirks && element.GetName() == QLatin1String("table");
        if (!quirksTable && !written.contains(QLatin1String("--")) && !UsesRootRelativeParts(written) &&
            !isRoot && !isBody)
            return false;
        CX2StyleSheet style;
        CX2CssParser().ParseDeclarations(written, style);
        const bool setsChange = !inheritedSets.empty() && (isRoot || written.contains(QLatin1String("--")));
        if (setsChange)
            ownSets = inheritedSets;
        const std::vector<QHash<QString, QString>>& sets = setsChange ? ownSets : inheritedSets;
        for (int i = 0; i < style.GetDeclarationCount(); ++i)
        {
            const CX2CssDeclaration& declaration = style.GetDeclaration(i);
            if (IsCustomProperty(declaration.name))
            {
                DefineVariable(declaration, variables);
                for (QHash<QString, QString>& set : ownSets)
                    DefineVariable(declaration, set);
            }
        }
        if (isRoot)
        {
            for (std::size_t k = 0; k < sets.size(); ++k)
                ownSets[k] = RootVariablesInSet(style, m_rootSets[k]);
        }
        // The root's own rem and percentages count in a browser's size; the rest of it in its own.
        if (isRoot)
            m_root.fontPixels = RootFontPixels(style, variables);
        CX2StyleSheet resolved;
        std::vector<PropertyValues> valuesInSets;
        for (int i = 0; i < style.GetDeclarationCount(); ++i)
        {
            CX2CssDeclaration declaration = style.GetDeclaration(i);
            if (!IsCustomProperty(declaration.name) && UsesCssVariables(declaration.value))
                NoteValuesInSets(declaration, variables, sets, valuesInSets);
            const std::optional<std::pair<qsizetype, qsizetype>> sizeAt =
                isRoot || isBody ? FontSizeAt(declaration) : std::nullopt;
            if (IsCustomProperty(declaration.name) ||
                !ResolveRootRelativeValue(declaration.value, variables,
                                          isRoot && sizeAt ? BrowserFontPixels : m_root.fontPixels))
                continue;
            if (isRoot || isBody)
                WriteFontSizeInPixels(declaration, isRoot);
            resolved.SetDeclaration(declaration);
        }
        if (isRoot)
        {
            m_root.variables = variables;
            m_root.writtenVariables = WrittenVariables(style);
        }
        for (std::size_t k = 0; k < valuesInSets.size(); ++k)
        {
            if (!valuesInSets[k].empty())
                m_root.valuesBySet[k].emplace_back(&element, std::move(valuesInSets[k]));
        }
        if (quirksTable)
            AddQuirksTableLook(resolved);
        const QString text = resolved.FormatDeclarations(true);
        if (text.isEmpty())
            element.RemoveAttribute(element.FindAttribute(QStringLiteral("style")));
        else if (text != written)
            element.SetAttribute(QStringLiteral("style"), text);
        return setsChange;
    }

    // The size of the root's font, by the last of its declarations that gives one.
    static double RootFontPixels(const CX2StyleSheet& style, const QHash<QString, QString>& variables)
    {
        double pixels = BrowserFontPixels;
        for (int i = 0; i < style.GetDeclarationCount(); ++i)
        {
            CX2CssDeclaration declaration = style.GetDeclaration(i);
            if (!ResolveRootRelativeValue(declaration.value, variables, BrowserFontPixels))
                continue;
            if (const auto at = FontSizeAt(declaration))
                pixels = FontSizePixels(declaration.value.mid(at->first, at->second), BrowserFontPixels)
                             .value_or(pixels);
        }
        return pixels;
    }

    // The newsletter's root keeps a browser's size: the page's root size goes in pixels, and so
    // does a body's size relative to it.
    void WriteFontSizeInPixels(CX2CssDeclaration& declaration, bool isRoot) const
    {
        const std::optional<std::pair<qsizetype, qsizetype>> at = FontSizeAt(declaration);
        if (!at)
            return;
        const QString size = declaration.value.mid(at->first, at->second);
        if (!isRoot && !IsRelativeFontSize(size))
            return;
        if (const std::optional<double> pixels =
                FontSizePixels(size, isRoot ? BrowserFontPixels : m_root.fontPixels))
            declaration.value.replace(at->first, at->second, CssPixelsText(*pixels));
    }

    // The root's custom properties where a set holds: the set's over the root's own, each resolved
    // only then, so that one that names another ("--text:var(--ink)") takes the set's value of it,
    // as in a browser.
    static QHash<QString, QString> RootVariablesInSet(const CX2StyleSheet& rootStyle,
                                                      const QHash<QString, QString>& set)
    {
        QHash<QString, QString> written = WrittenVariables(rootStyle);
        for (auto given = set.begin(); given != set.end(); ++given)
            written.insert(given.key(), given.value());
        QHash<QString, QString> resolved;
        for (auto variable = written.begin(); variable != written.end(); ++variable)
        {
            QString value = variable.value();
            if (ResolveCssVariables(value, written))
                resolved.insert(variable.key(), value);
        }
        return resolved;
    }

    static QHash<QString, QString> WrittenVariables(const CX2StyleSheet& style)
    {
        QHash<QString, QString> written;
        for (int i = 0; i < style.GetDeclarationCount(); ++i)
        {
            const CX2CssDeclaration declaration = style.GetDeclaration(i);
            if (IsCustomProperty(declaration.name))
                written.insert(declaration.name, declaration.value);
        }
        return written;
    }

    static void DefineVariable(CX2CssDeclaration declaration, QHash<QString, QString>& variables)
    {
        if (ResolveCssVariables(declaration.value, variables))
            variables.insert(declaration.name, declaration.value);
    }

    // The value of the declaration where each set holds, when it is not the one it has here.
    void NoteValuesInSets(const CX2CssDeclaration& declaration, const QHash<QString, QString>& variables,
                          const std::vector<QHash<QString, QString>>& sets,
                          std::vector<PropertyValues>& valuesInSets) const
    {
        if (sets.empty())
            return;
        valuesInSets.resize(sets.size());
        QString here = declaration.value;
        const bool holdsHere = ResolveRootRelativeValue(here, variables, m_root.fontPixels);
        for (std::size_t k = 0; k < sets.size(); ++k)
        {
            QString there = declaration.value;
            if (ResolveRootRelativeValue(there, sets[k], m_root.fontPixels) && (!holdsHere || there != here))
                valuesInSets[k].emplace_back(declaration.name, there);
        }
    }

    const DocumentMode m_mode;
    const std::vector<QHash<QString, QString>>& m_rootSets;
    RootValues m_root;
};
} // namespace

RootValues ResolveRootRelativeValues(CX2Element& root, DocumentMode mode,
                                     const std::vector<QHash<QString, QString>>& rootSets)
{
    CRootRelativeResolver resolver(mode, rootSets);
    const std::vector<QHash<QString, QString>> sets(rootSets.size());
    resolver.Visit(root, {}, sets, 0);
    return resolver.Root();
}
