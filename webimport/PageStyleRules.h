#pragma once

#include "x2/X2CssParser.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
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
    // specificity and the order of the page. Classes and ids match as the mode of the page under
    // the root has a browser match them. Once stopped answers true, no further element is written.
    void ApplyTo(CX2Element& root, const std::function<bool()>& stopped = {});

    // The page's rules that hold only in some windows, as a sheet for the newsletter's head: those
    // of media blocks that a desktop window does not meet (a phone's, print, a dark scheme), and
    // where ApplyTo wrote a rule into elements because of the window's size (a media block's
    // min-width, its orientation), what the elements have without it in a window that does not
    // meet the block. A phone then shows what the page shows it: columns that the page stacks
    // stack. The sheet goes with every message: it takes whole rules up to the bound, and cut
    // tells whether rules were left out.
    QString KeptSheet(bool& cut) const;

    static constexpr qsizetype MaxKeptSheetLength = 64 * 1024;

private:
    // Each property that a rule holding only by the window's size sets, and what the elements it
    // selects have of it without the rule; none where they differ.
    using PropertyValues = std::vector<std::pair<QString, std::optional<QString>>>;

    void ReadLinkedSheet(const CX2Element& link, const SheetFetch& fetch);
    void AddRules(const QString& css, const QString& media = QString());
    void NoteValuesWithoutWindowSizeRules(const CX2Element& element,
                                          const std::vector<const CX2StyleSheet*>& selecting);

    X2StyleSheetList m_rules;
    X2StyleSheetList m_keptRules;
    std::map<const CX2StyleSheet*, PropertyValues> m_valuesWithoutWindowSizeRules;
};
