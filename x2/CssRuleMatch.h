#pragma once

#include "x2/X2StyleSheet.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CX2Element;

// The names of a class attribute, in order: HTML separates them by ASCII white space.
QStringList ClassNames(const QString& value);
bool HasClassName(const QString& value, const QString& name);

// Which rules of parsed style sheets select an element, and which of them wins, as a browser's
// cascade decides it: the more specific rule wins, of equally specific ones the later in the
// sheets. A selector's parts stand for the element (the last) and ancestors of it at any depth
// (the others); a part names an element, an id or classes, which the element's class list must
// all hold. Letter case does not count, as in the pages browsers read in quirks mode.
class CCssRuleMatch
{
public:
    // The rules stay the caller's; they are kept in the order in which they win.
    explicit CCssRuleMatch(std::vector<const CX2StyleSheet*> rules);

    // Calls back each element under the root that rules select, in the order of the page, with
    // the rules that select it in the order in which they win.
    using SelectedElement =
        std::function<void(CX2Element& element, const std::vector<const CX2StyleSheet*>& rules)>;
    void ForEachSelected(CX2Element& root, const SelectedElement& selected) const;

    // The value that the winning rule of those that select the element and declare the property
    // gives it; empty without one. Only rules of one part count: the element's ancestors are not
    // known here.
    QString ValueFor(const CX2Element& element, int property) const;

private:
    std::vector<const CX2StyleSheet*> m_rules;
};
