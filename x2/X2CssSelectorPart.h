#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One condition of an attribute selector: "[lang]", "[data-block=hero]", "[href^='http' i]". The
// name is lower case, as HTML's attribute names are; an empty operator asks only that the
// attribute be there.
struct CX2CssAttributeCondition
{
    QString name;
    QString op;
    QString value;
    bool ignoreCase{false};
};

struct CX2CssSelectorPart;

// A pseudo-class over a list of compound selectors: ":is(.a, #b)" and ":where(...)" hold when one
// of them selects the element, ":not(...)" when none does. ":where()" adds nothing to a rule's
// specificity; the others add that of their most specific selector.
struct CX2CssPseudoClass
{
    enum Kind
    {
        Is,
        Where,
        Not,
    };
    Kind kind{Is};
    std::vector<CX2CssSelectorPart> selectors;
};

// One blank-separated part of a selector; any of the fields may be empty. The classes are kept one
// by one, as written (".mt-0\.5" is the one class "mt-0.5"). The element "*" selects any element,
// ":root" the document's root.
struct CX2CssSelectorPart
{
    QString element;
    QStringList classes;
    QString id;
    std::vector<CX2CssAttributeCondition> attributes{};
    std::vector<CX2CssPseudoClass> pseudoClasses{};
};
