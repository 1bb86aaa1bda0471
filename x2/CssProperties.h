#pragma once

#include <QString>

// The CSS properties that rules store under a numeric id; any other property has id 0.
int CssPropertyIdFromName(const QString& name);
// "<unknown>" for an id outside the table.
QString CssPropertyNameFromId(int id);

// Whether a declaration of the property "by" sets the property: the same name, or a shorthand of
// it ("margin" sets "margin-top", "font" sets "font-size", "background" sets "background-color").
bool IsSetByProperty(const QString& property, const QString& by);
// Whether either property sets the other: the same, or one a shorthand of the other.
bool IsSameOrPart(const QString& name, const QString& property);

// Whether the browser engine the program shows its pages in knows the property ("gap",
// "-webkit-text-size-adjust"): its name in lower case.
bool IsEngineCssProperty(const QString& name);
