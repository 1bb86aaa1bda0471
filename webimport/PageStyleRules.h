#pragma once

#include "webimport/RootRelativeValues.h"
#include "x2/DocumentMode.h"
#include "x2/X2CssParser.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class CX2Element;
class CX2Validator;

namespace ndb
{
class CNdbStyle;
} // namespace ndb

// Gives the element the class, after those it has.
void AddClassName(CX2Element& element, const QString& name);

// Whether a media list ("screen and (min-width:480px)") holds in the desktop window the import
// reads a page in; an empty list always holds, a query the import cannot judge does not.
bool MediaListHolds(const QString& list);

// The CSS of an imported page: the rules of its style sheets, turned into named styles of the
// newsletter and written into the style attributes of the elements they select, since the
// newsletter keeps no sheet of the page's own.
class CPageStyleRules
{
public:
    // Gives the text of the sheet at a reference of the page; false when it cannot be had.
    using SheetFetch = std::function<bool(const QString& reference, QString& text)>;

    // Reads the rules of the page's style sheets and style elements (and of the sheets that each
    // of them imports) that a desktop browser applies: those without a type or of the CSS type,
    // and of them the rules that hold in a desktop window as wide as a newsletter needs. The
    // addresses of the style elements resolve against the base address; those of a fetched sheet
    // come whole, resolved against its own.
    void ReadStyleSheets(CX2Validator& document, const QString& baseAddress, const SheetFetch& fetch);

    // A named style for each rule of one element name ("p", a heading) or one class.
    void AddNamedStyles(std::vector<std::unique_ptr<ndb::CNdbStyle>>& styles) const;

    // Writes the rules into the style attributes of the elements under the root that they select,
    // as a browser's cascade sets each property: by importance, the element's own style,
    // specificity and the order of the page; of a rule for every element or of element names
    // (which stay in the head) only what an element needs. Classes and ids match as the mode of the page
    // under the root has a browser match them. The values that the root gives (custom properties, rem) are
    // then written as values of their own. Once stopped answers true, no further element is written.
    void ApplyTo(CX2Element& root, const std::function<bool()>& stopped = {});

    // The page's rules that ApplyTo does not write whole into the elements, as a sheet for the
    // newsletter's head: the rules for every element ("*") and of element names ("table, td"), which
    // the elements take only where they need them; those whose selector the reader cannot match (":hover"),
    // as the page wrote them; those of media blocks that a desktop window does not meet (a phone's, print, a
    // dark scheme); and where ApplyTo wrote a rule into elements because of the window's size (a media
    // block's min-width, its orientation), what the elements have without it in a window that does not meet
    // the block. A phone then shows what the page shows it: columns that the page stacks stack. Where the
    // elements such a rule selects have different values without it, each group of elements that agree gets a
    // class and a rule of its own. The rules of media blocks are marked, so that they win over what ApplyTo
    // wrote into the elements where they win in the page. The rules of a container block and the key frames
    // an animation names go along. The sheet goes with every message: it takes whole rules up to the bound,
    // and cut tells whether rules were left out.
    QString KeptSheet(bool& cut) const;

    static constexpr qsizetype MaxKeptSheetLength = 64 * 1024;

    // The page's web fonts, as a sheet for the newsletter's head: its @font-face rules copied in,
    // so that the view and the mail load the fonts the page shows and nothing else from where the
    // page took them (no sheet of elsewhere is named). A face keeps what describes it, and of its
    // sources the fonts on the web, by their whole addresses, and those a reader's machine has;
    // a face left without either goes. Whole faces up to the room; cut is set when any was left
    // out.
    QString KeptFontFaces(qsizetype room, bool& cut) const;

    // The sheet's rules that name an element the import renames (a heading, center, a page's own
    // element) reach it in the newsletter by a class of its page name that it gets here, and a rule
    // for the name it takes (a heading's "p") passes over it. The import names each element of the
    // page: the same name for one it keeps, another for one it renames, none for one that takes a
    // stand-in form or goes. Before the elements are renamed.
    void MarkRenamedElements(CX2Element& body, const std::function<QString(const QString& name)>& importName);

private:
    // Each property that a rule holding only by the window's size sets, and what an element it
    // selects has of it without the rule.
    struct NarrowerRule
    {
        QString selector;
        CX2CssAtRule media;
        PropertyValues values;
    };

    void ReadLinkedSheet(const CX2Element& link, const SheetFetch& fetch);
    // The head's rules of media and container blocks (a phone's, a dark scheme's) lose to what the
    // import writes into the elements: where such a rule beats in the page a value that an element it
    // selects carries in its style, its property goes to the head marked. What beats a marked rule
    // in the page (an element's own style, a more specific or later rule, an important declaration)
    // is then marked in the element's style as well.
    struct HeadRuleReach
    {
        // Of each element, the properties where whatever the import writes beats every head rule
        // that sets it in the page: they stay in its style.
        std::map<CX2Element*, QSet<QString>> keptOver;
        // The head rules that select each element.
        std::map<CX2Element*, std::vector<const CX2StyleSheet*>> headRulesOf;
        // Of each head rule, the elements and properties where it wins in the page.
        std::map<const CX2StyleSheet*, std::vector<std::pair<CX2Element*, QString>>> wins;
    };
    HeadRuleReach ReachOfHeadRules(CX2Element& root, DocumentMode mode) const;
    // Once the elements' styles are written: which properties of the head rules are marked, and
    // the marks of what beats them.
    void MarkWhereHeadRulesMeetStyles(CX2Element& root, const HeadRuleReach& reach);
    // Whether the rule's declaration goes to the head marked.
    bool IsMarkedInHead(const CX2StyleSheet& rule, const CX2CssDeclaration& declaration) const;
    // The elements' parents, where the page has rules that stay in the head: none without.
    std::unordered_map<const CX2Element*, const CX2Element*> ParentsIfHeadRules(CX2Element& root) const;
    // Takes out of the element's cascaded style what the head's rules (for every element, of element
    // names) give it and it does not need written, and answers it: parentStyle is what its parent
    // has of them.
    std::vector<CX2CssDeclaration>
    LeaveHeadRuleValuesToHead(const CX2Element& element, const std::vector<const CX2StyleSheet*>& selecting,
                              const QString& ownStyle,
                              const std::function<bool(const QString&)>& keepOverHead,
                              std::vector<CX2CssDeclaration>& style,
                              const std::vector<CX2CssDeclaration>* parentStyle, bool parentIsTop) const;
    // The classes of the newsletter's named styles, which the view's head and the mail's paragraphs
    // write over the head's rules of element names: true for the newsletter's own styles (Normal,
    // the headings), which may set anything; false for the page's class styles, of which only a
    // font shorthand sets more than the page's class rule does.
    std::map<QString, bool> NamedStyleClasses() const;
    // Whether a named style of one of the element's classes writes a value of the property over the
    // head's rules.
    bool NamedStyleWritesValueOf(const CX2Element& element, const QString& property) const;
    // The sheet's imports lie beside it: they are looked up from its own address.
    void AddSheet(const QString& css, const QString& media, const QString& address, const SheetFetch& fetch);
    // The media hold for the rules as blocks around them would, outermost first.
    void AddRules(const QString& css, const QStringList& media);
    void AddFontFace(const CX2StyleSheet& rule);
    void NoteValuesWithoutWindowSizeRules(CX2Element& element,
                                          const std::vector<const CX2StyleSheet*>& selecting);
    void GroupValuesWithoutWindowSizeRules();
    // The custom properties that the root takes in each block of a colour scheme, by the blocks.
    std::vector<QHash<QString, QString>> FindRootSchemeSets();
    // What the elements whose values come from those custom properties have in each such block.
    void GroupValuesInRootSchemeSets(CX2Element& root);
    // The custom properties a rule of the head resolves with: the root's, and those the root
    // takes in the rule's own blocks.
    QHash<QString, QString> VariablesOfBlocks(const std::vector<CX2CssAtRule>& atRules) const;
    // The selector as it reaches in the newsletter the elements it reached in the page.
    QString SelectorAfterImport(const QString& selector) const;

    QString m_baseAddress;
    X2StyleSheetList m_rules;
    std::vector<QString> m_fontFaces;
    X2StyleSheetList m_keptRules;
    // Both kinds of rules, in the order of the page's sheets.
    std::vector<const CX2StyleSheet*> m_inOrder;
    // The page's cascade layers, in their order over all its sheets.
    QStringList m_layerOrder;
    std::map<const CX2StyleSheet*, std::vector<std::pair<CX2Element*, PropertyValues>>>
        m_valuesWithoutWindowSizeRules;
    std::vector<NarrowerRule> m_narrowerRules;
    struct SchemeRule
    {
        QString selector;
        std::vector<CX2CssAtRule> atRules;
        PropertyValues values;
    };
    std::vector<std::vector<CX2CssAtRule>> m_rootSchemeBlocks;
    std::vector<QHash<QString, QString>> m_rootSchemeSets;
    std::vector<SchemeRule> m_schemeRules;
    RootValues m_root;
    std::map<QString, bool> m_namedStyleClasses;
    // Of each head rule of media and container blocks, the properties it sets marked.
    std::map<const CX2StyleSheet*, QSet<QString>> m_markedInHead;
    // The page's name of each element name marked by MarkRenamedElements, and the name the import
    // gives it (empty when it takes a stand-in form).
    std::map<QString, QString> m_renamed;
};
