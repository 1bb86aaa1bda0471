#pragma once

#include "x2/X2CssParser.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CX2Element;
class CX2Validator;

namespace ndb
{
class CNdbStyle;
} // namespace ndb

// The CSS of an imported page: the rules of its style sheets, turned into named styles of the
// newsletter and written into the style attributes of the elements they select, since the
// newsletter keeps no sheet of the page's own.
class CPageStyleRules
{
public:
    // Gives the text of the sheet at a reference of the page; false when it cannot be had.
    using SheetFetch = std::function<bool(const QString& reference, QString& text)>;

    // Reads the rules of the page's style sheets and style elements (and of one sheet that each
    // linked sheet imports) that a desktop browser applies: those without a type or of the CSS
    // type, and of them the rules that hold in a desktop window as wide as a newsletter needs.
    void ReadStyleSheets(CX2Validator& document, const SheetFetch& fetch);

    // A named style for each rule of one element name ("p", a heading) or one class.
    void AddNamedStyles(std::vector<std::unique_ptr<ndb::CNdbStyle>>& styles) const;

    // Writes the rules into the style attributes of the elements under the root that they select,
    // as a browser's cascade sets each property: by importance, the element's own style,
    // specificity and the order of the page.
    void ApplyTo(CX2Element& root) const;

private:
    void ReadLinkedSheet(const CX2Element& link, const SheetFetch& fetch);
    void AddRules(const QString& css);

    X2StyleSheetList m_rules;
};
