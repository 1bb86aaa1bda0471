#pragma once

#include "x2/X2CssAtRule.h"
#include "x2/X2CssDeclaration.h"
#include "x2/X2CssSelectorPart.h"

#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

// One CSS rule: a single selector, its simple parts and an ordered list of declarations with at
// most one declaration per property.
class CX2StyleSheet
{
public:
    // A rule holds at most this many declarations; further new properties are not stored.
    static constexpr int MaxDeclarations = 1000;

    explicit CX2StyleSheet(const QString& selector = QString());
    virtual ~CX2StyleSheet() = default;

    QString GetSelector() const { return m_selector; }

    // A rule inside an @media or other at-rule block holds only when that block applies. The
    // blocks around it, read, outermost first.
    bool IsInsideAtRule() const { return !m_enclosing.empty(); }
    const std::vector<CX2CssAtRule>& GetEnclosingAtRules() const { return m_enclosing; }
    void SetEnclosingAtRules(std::vector<CX2CssAtRule> atRules);
    // The same blocks' texts ("@media screen and (min-width:480px)"), written from their read form.
    const QStringList& GetAtRules() const { return m_atRules; }
    void SetAtRules(const QStringList& atRules);

    // The at-rule whose block the rule's declarations are (@font-face, @page); none for a rule of
    // a selector.
    const std::optional<CX2CssAtRule>& GetOwnAtRule() const { return m_ownAtRule; }
    void SetOwnAtRule(CX2CssAtRule atRule) { m_ownAtRule = std::move(atRule); }

    // The cascade layer the rule stands in ("base", "utilities.narrow"); empty outside layers. Of
    // two rules the one of the later layer wins, a rule outside layers over both; the rank says
    // how late the layer is among the page's, and is highest outside layers.
    const QString& GetLayer() const { return m_layer; }
    void SetLayer(const QString& layer) { m_layer = layer; }
    int GetLayerRank() const { return m_layerRank; }
    void SetLayerRank(int rank) { m_layerRank = rank; }

    int GetDeclarationCount() const { return int(m_declarations.size()); }
    CX2CssDeclaration GetDeclaration(int index) const { return m_declarations.at(size_t(index)); }
    bool GetPropertyValue(int id, QString& value) const;

    // Whether one of its declarations sets the property, by its name or by a shorthand of it.
    bool SetsProperty(const QString& property) const;

    // Properties outside the table are kept under their name with id 0.
    void SetPropertyByName(const QString& name, const QString& value);
    void StoreProperty(int id, const QString& value);
    void SetPropertyValue(int id, const QString& value) { StoreProperty(id, value); }
    void SetDeclaration(const CX2CssDeclaration& declaration);
    // Whether two declarations set one property: the same id, or no id and the same name.
    static bool IsSameProperty(const CX2CssDeclaration& one, const CX2CssDeclaration& other);
    void RemoveProperty(int id);

    // "name:value;" for each declaration, without blanks; with quote set, double quotes become
    // single ones so that the text fits into a double-quoted attribute.
    QString FormatDeclarations(bool quote) const;

    void AddSelectorPart(const QString& element, const QString& className, const QString& id);
    void AddSelectorPart(const CX2CssSelectorPart& part) { m_parts.push_back(part); }
    const CX2CssSelectorPart& GetSelectorPart(int index) const { return m_parts.at(size_t(index)); }
    int GetSelectorPartCount() const { return int(m_parts.size()); }
    QString GetSelectorElement(int index) const { return m_parts.at(size_t(index)).element; }
    // The part's classes joined by "." when it names more than one ("td.a.b" gives "a.b").
    QString GetSelectorClass(int index) const { return m_parts.at(size_t(index)).classes.join(u'.'); }
    QString GetSelectorId(int index) const { return m_parts.at(size_t(index)).id; }

    // ids x 65536 + classes (attribute conditions and ":root" count as classes) x 256 + elements
    // ("*" counts as none), each count capped at 255.
    int GetSpecificity() const;

    // Whether the reader of selectors read the whole selector; one it does not (a pseudo-class
    // such as ":hover", a combinator such as ">") selects no element here.
    bool IsSelectorSupported() const { return m_selectorSupported; }
    void SetSelectorSupported(bool supported) { m_selectorSupported = supported; }

private:
    QString m_selector;
    std::vector<CX2CssSelectorPart> m_parts;
    std::vector<CX2CssDeclaration> m_declarations;
    std::vector<CX2CssAtRule> m_enclosing;
    QStringList m_atRules;
    std::optional<CX2CssAtRule> m_ownAtRule;
    QString m_layer;
    int m_layerRank{std::numeric_limits<int>::max()};
    bool m_selectorSupported{true};
};
