#pragma once

#include <QString>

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

// One blank-separated part of a selector; any of the fields may be empty. Several classes of one
// part stand joined by ".". The element "*" selects any element, ":root" the document's root.
struct CX2CssSelectorPart
{
    QString element;
    QString className;
    QString id;
    std::vector<CX2CssAttributeCondition> attributes{};
};
