#pragma once

#include "x2/DocumentMode.h"
#include "x2/X2StyleSheet.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class CX2Element;

// The names of a class attribute, in order: HTML separates them by ASCII white space.
QStringList ClassNames(const QString& value);
bool HasClassName(const QString& value, const QString& name);

// The selector with each element name it selects by ("center" in "table.body center", "h2" in
// ":not(h2)") written as the function gives it, names in lower case, and everything else (classes,
// ids, pseudo-classes, attribute selectors, strings) as it was. A function that gives the name
// back changes nothing.
QString ReplaceSelectorElementNames(const QString& selector,
                                    const std::function<QString(const QString& name)>& replacement);

// Which rules of parsed style sheets select an element, and which of them wins, as a browser's
// cascade decides it: the more specific rule wins, of equally specific ones the later in the
// sheets. A selector's parts stand for the element (the last) and ancestors of it at any depth
// (the others); a part names an element (or any, "*", or the root, ":root"), an id, classes,
// which the element's class list must all hold, and attributes it must have. Classes and ids
// match in their letter case in a page of standards mode, in any case in one of quirks mode, as
// browsers match them; element names in any case. A part may ask that one of a list of compound
// selectors hold (":is()", ":where()") or none (":not()"); a rule whose selector the reader could
// not read whole selects nothing.
class CCssRuleMatch
{
public:
    // The rules stay the caller's; they are kept in the order in which they win. The mode is the
    // one of the page whose elements are matched.
    CCssRuleMatch(std::vector<const CX2StyleSheet*> rules, DocumentMode mode);

    // Calls back each element under the root that rules select, in the order of the page, with
    // the rules that select it in the order in which they win. Once stopped answers true, no
    // further element is called back.
    using SelectedElement =
        std::function<void(CX2Element& element, const std::vector<const CX2StyleSheet*>& rules)>;
    void ForEachSelected(CX2Element& root, const SelectedElement& selected,
                         const std::function<bool()>& stopped = {}) const;

    // The value that the winning rule of those that select the element and declare the property
    // gives it; empty without one. Only rules of one part count: the element's ancestors are not
    // known here.
    QString ValueFor(const CX2Element& element, int property) const;

    // An element as the parts of selectors see it, read once for all the rules.
    struct Subject
    {
        QString name;
        QString id;
        QStringList classes;
        const CX2Element* element;
        bool isRoot;
    };

    struct Part;
    // ":is()", ":where()" or ":not()" with its selectors as they are matched.
    struct PseudoClass
    {
        CX2CssPseudoClass::Kind kind;
        std::vector<Part> parts;
    };

    // A part of a selector as it is matched, its classes split once.
    struct Part
    {
        QString element;
        QString id;
        QStringList classes;
        std::vector<CX2CssAttributeCondition> attributes;
        bool root;
        // What it asks first of an ancestor, hashed: its id, else its last class, else its name.
        std::optional<std::size_t> ancestorKey;
        std::vector<PseudoClass> pseudoClasses{};
    };

private:
    struct Rule
    {
        const CX2StyleSheet* sheet;
        std::vector<Part> parts;
    };

    // The ids, classes and names of an element's ancestors, counted by their hashes: a rule whose
    // part asks one that none has is passed over without a walk up the ancestors, as browsers
    // filter them. Two keys may share a count; a key no ancestor has may then pass, never the
    // other way round.
    struct AncestorKeys
    {
        static constexpr std::size_t Size = 4096;
        std::vector<int> counts = std::vector<int>(Size);

        void Count(const Subject& subject, int change);
        bool MayHold(const Part& part) const;
    };

    Subject SubjectOf(const CX2Element& element, bool isRoot) const;
    Part PartOf(const CX2CssSelectorPart& part) const;
    // A class or id as it is compared: in quirks mode without its letter case.
    QString Comparable(const QString& name) const;
    QStringList ComparableClasses(const QStringList& names) const;
    // The rules that may select the subject, by their positions in the order in which they win.
    std::vector<int> Candidates(const Subject& subject) const;
    bool Selects(const Rule& rule, const Subject& subject, const std::vector<Subject>& ancestors,
                 const AncestorKeys& keys) const;
    bool SelectUnder(CX2Element& node, std::vector<Subject>& ancestors, AncestorKeys& keys,
                     const SelectedElement& selected, const std::function<bool()>& stopped) const;

    const DocumentMode m_mode;
    std::vector<Rule> m_rules;
    // Each rule by what its last part asks first, as browsers file them: its id, else one of its
    // classes, else its element name; a last part that asks nothing may select any element. An
    // element then meets only the rules filed under its id, its classes and its name.
    QHash<QString, std::vector<int>> m_byId;
    QHash<QString, std::vector<int>> m_byClass;
    QHash<QString, std::vector<int>> m_byElement;
    std::vector<int> m_anyElement;
};
