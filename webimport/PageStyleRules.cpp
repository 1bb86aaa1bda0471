#include "webimport/PageStyleRules.h"

#include "ndb/NdbColor.h"
#include "ndb/NdbFieldValue.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "webimport/EveryElementRule.h"
#include "webimport/ImportDownloads.h"
#include "webimport/ImportElements.h"
#include "webimport/RootRelativeValues.h"
#include "x2/CssProperties.h"
#include "x2/CssReader.h"
#include "x2/CssRuleMatch.h"
#include "x2/CssValues.h"
#include "x2/CssWriter.h"
#include "x2/DocumentMode.h"
#include "x2/MediaQuery.h"
#include "x2/PageAddresses.h"
#include "x2/SupportsCondition.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace
{
// The property ids the rule table gives these properties.
constexpr int FontFamilyProperty = 101;
constexpr int FontSizeProperty = 105;
constexpr int BackgroundColorProperty = 199;
constexpr int ColorProperty = 300;

// The window the import reads a page in: a desktop browser's, wide enough for an e-mail's 600 px
// frame and its margins, and wider than high, as desktop windows are.
constexpr MediaWindow ImportWindow{800, 600};

// Most specific rule first; rules of equal specificity in the order they were read.
using RuleOrder = std::multimap<int, const CX2StyleSheet*, std::greater<int>>;

RuleOrder BySpecificity(const X2StyleSheetList& rules)
{
    RuleOrder order;
    for (const auto& rule : rules)
        order.emplace(rule->GetSpecificity(), rule.get());
    return order;
}

bool IsElementNode(const CX2Element* node)
{
    return node->GetKind() == CX2Element::Element;
}

bool IsImportant(const CX2CssDeclaration& declaration)
{
    return declaration.important;
}

const CX2CssDeclaration* FindDeclaration(const std::vector<CX2CssDeclaration>& list,
                                         const CX2CssDeclaration& declaration)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const CX2CssDeclaration& listed)
                                    { return CX2StyleSheet::IsSameProperty(listed, declaration); });
    return found == list.end() ? nullptr : &*found;
}

// The declaration that comes later takes the property, and its place at the end: a shorthand
// ("padding") and its parts ("padding-left") stay in the order in which they hold.
void Override(std::vector<CX2CssDeclaration>& list, const CX2CssDeclaration& declaration)
{
    std::erase_if(list, [&](const CX2CssDeclaration& listed)
                  { return CX2StyleSheet::IsSameProperty(listed, declaration); });
    list.push_back(declaration);
}

std::vector<CX2CssDeclaration> Declarations(const CX2StyleSheet& rule)
{
    std::vector<CX2CssDeclaration> list;
    for (int i = 0; i < rule.GetDeclarationCount(); ++i)
        list.push_back(rule.GetDeclaration(i));
    return list;
}

// A sheet's important declaration as the element's own: it already beat the element's style
// here, and marked it would beat every rule of the newsletter's head too, where the page's phone
// rules must still win over the desktop ones as they win in the page.
CX2CssDeclaration WithoutImportance(CX2CssDeclaration declaration)
{
    declaration.important = false;
    return declaration;
}

// Whether a query of the media block asks for a condition of one of the features.
bool AsksFor(const CX2CssAtRule& atRule, std::initializer_list<QLatin1String> features)
{
    if (atRule.kind != CX2CssAtRule::Media)
        return false;
    for (const CX2MediaQuery& query : atRule.media)
    {
        for (const QString& condition : query.conditions)
        {
            if (std::any_of(features.begin(), features.end(),
                            [&condition](QLatin1String feature) { return condition.contains(feature); }))
                return true;
        }
    }
    return false;
}

// A rule of a dark or light scheme's block: the page's choice of colours for the reader's scheme.
bool IsInColorScheme(const CX2StyleSheet& rule)
{
    const std::vector<CX2CssAtRule>& atRules = rule.GetEnclosingAtRules();
    return std::any_of(atRules.begin(), atRules.end(),
                       [](const CX2CssAtRule& atRule)
                       { return AsksFor(atRule, {QLatin1String("prefers-color-scheme")}); });
}

CX2CssDeclaration Important(CX2CssDeclaration declaration)
{
    declaration.important = true;
    return declaration;
}

CX2CssDeclaration ImportantDeclaration(const QString& name, const QString& value)
{
    return {CssPropertyIdFromName(name), value, name, true};
}

// Whether the rule sets the property or a part or a shorthand of it; of importance only, when asked.
bool SetsSameProperty(const CX2StyleSheet& rule, const QString& property, bool importantOnly = false)
{
    const std::vector<CX2CssDeclaration> declarations = Declarations(rule);
    return std::any_of(declarations.begin(), declarations.end(),
                       [&](const CX2CssDeclaration& declaration) {
                           return IsSameOrPart(declaration.name, property) &&
                                  (!importantOnly || IsImportant(declaration));
                       });
}

// A rule that stays whole in the head, whose values the elements take into their style only where
// they need them: one for every element or of element names alone. An important one stays written
// into the elements: in the head it would beat what beat it in the page and was written there.
// A rule of element names with a custom property stays written into the elements too: an element
// between them and the root may give the property another value. So does one whose every value its
// elements carry in their style all the same (a heading's size): in the head it would only add.
bool IsHeadRule(const CX2StyleSheet& rule)
{
    const bool everyElement = IsEveryElementRule(rule);
    if (!everyElement && !IsElementNamesRule(rule))
        return false;
    const std::vector<CX2CssDeclaration> declarations = Declarations(rule);
    const QString subject = rule.GetSelectorElement(rule.GetSelectorPartCount() - 1);
    if (!everyElement && std::all_of(declarations.begin(), declarations.end(),
                                     [&subject](const CX2CssDeclaration& declaration)
                                     { return MailWritesValueOf(subject, declaration.name); }))
        return false;
    return std::none_of(declarations.begin(), declarations.end(),
                        [everyElement](const CX2CssDeclaration& declaration) {
                            return IsImportant(declaration) ||
                                   (!everyElement && declaration.value.contains(QLatin1String("var(")));
                        });
}

// Of the head rules that select an element (in the order in which they win), the one whose value
// of the declaration's property the element has.
const CX2StyleSheet* WinningHeadRule(const std::vector<const CX2StyleSheet*>& selecting,
                                     const CX2CssDeclaration& declaration)
{
    for (auto rule = selecting.rbegin(); rule != selecting.rend(); ++rule)
    {
        if (!IsHeadRule(**rule))
            continue;
        const std::vector<CX2CssDeclaration> declarations = Declarations(**rule);
        if (FindDeclaration(declarations, declaration))
            return *rule;
    }
    return nullptr;
}

// The element's style as a browser's cascade makes it of its own declarations and of the rules
// that select it (in the order in which they win): the sheets' declarations come first and its own
// after them, so that its own longhands and shorthands beat theirs; an important declaration of a
// sheet beats its own unless that is important too, and comes last.
CX2StyleSheet CascadedDeclarations(const QString& ownStyle, const std::vector<const CX2StyleSheet*>& rules)
{
    CX2StyleSheet ownRule;
    CX2CssParser().ParseDeclarations(ownStyle, ownRule);
    std::vector<CX2CssDeclaration> own = Declarations(ownRule);
    std::vector<CX2CssDeclaration> normal;
    std::vector<CX2CssDeclaration> important;
    for (const CX2StyleSheet* rule : rules)
        for (const CX2CssDeclaration& declaration : Declarations(*rule))
            Override(IsImportant(declaration) ? important : normal, declaration);
    std::erase_if(important,
                  [&](const CX2CssDeclaration& declaration)
                  {
                      const CX2CssDeclaration* mine = FindDeclaration(own, declaration);
                      return mine && IsImportant(*mine);
                  });
    std::erase_if(normal, [&](const CX2CssDeclaration& declaration)
                  { return FindDeclaration(own, declaration) || FindDeclaration(important, declaration); });
    std::erase_if(own, [&](const CX2CssDeclaration& declaration)
                  { return FindDeclaration(important, declaration); });
    CX2StyleSheet cascaded;
    for (const CX2CssDeclaration& declaration : normal)
        cascaded.SetDeclaration(declaration);
    for (const CX2CssDeclaration& declaration : own)
        cascaded.SetDeclaration(declaration);
    for (const CX2CssDeclaration& declaration : important)
        cascaded.SetDeclaration(WithoutImportance(declaration));
    return cascaded;
}

} // namespace

void AddClassName(CX2Element& element, const QString& name)
{
    const QString classes = element.GetAttributeValue(QStringLiteral("class")).trimmed();
    if (!HasClassName(classes, name))
        element.SetAttribute(QStringLiteral("class"), classes.isEmpty() ? name : classes + u' ' + name);
}

bool MediaListHolds(const QString& list)
{
    return MediaListHoldsIn(list, ImportWindow);
}

namespace
{

// Whether the rule already stands in a block of that media list, written with other blanks or
// letter case: a style element of a media list often repeats it as a block around its rules. Only
// the text of a list the reader cannot read tells what it says.
bool IsInMediaBlock(const CX2StyleSheet& rule, const CX2CssAtRule& block)
{
    if (!WriteMediaQueries(block.media))
        return false;
    const std::vector<CX2CssAtRule>& atRules = rule.GetEnclosingAtRules();
    return std::any_of(atRules.begin(), atRules.end(),
                       [&](const CX2CssAtRule& atRule)
                       { return atRule.kind == CX2CssAtRule::Media && atRule.media == block.media; });
}

// An @supports block whose condition the program's browser engine meets: it groups rules that
// hold wherever they are read.
bool IsHoldingSupportsBlock(const CX2CssAtRule& atRule)
{
    return atRule.kind == CX2CssAtRule::Supports && SupportsConditionHolds(atRule.condition);
}

bool IsKeyFrame(const CX2StyleSheet& rule)
{
    const std::vector<CX2CssAtRule>& atRules = rule.GetEnclosingAtRules();
    return atRules.size() == 1 && atRules.front().kind == CX2CssAtRule::Keyframes;
}

// A rule of media or container blocks, which may stand in @supports blocks that hold: the reader's
// window or the box around the element decides where it holds.
bool IsInMediaBlocks(const CX2StyleSheet& rule)
{
    const std::vector<CX2CssAtRule>& atRules = rule.GetEnclosingAtRules();
    const auto decides = [](const CX2CssAtRule& atRule)
    { return atRule.kind == CX2CssAtRule::Media || atRule.kind == CX2CssAtRule::Container; };
    return std::any_of(atRules.begin(), atRules.end(), decides) &&
           std::all_of(atRules.begin(), atRules.end(),
                       [&](const CX2CssAtRule& atRule)
                       { return decides(atRule) || IsHoldingSupportsBlock(atRule); });
}

// A rule of the head that wins over what the import writes into the elements where it wins in
// the page: one of media or container blocks whose selector the import can match.
bool WinsOverInline(const CX2StyleSheet& rule)
{
    return IsInMediaBlocks(rule) && rule.IsSelectorSupported();
}

// Whether a rule holds in the import's window: outside at-rules always, inside them only when
// every block around it is a media block whose queries hold or a supports block whose condition
// holds.
bool HoldsInWindow(const CX2StyleSheet& rule)
{
    const std::vector<CX2CssAtRule>& atRules = rule.GetEnclosingAtRules();
    return std::all_of(atRules.begin(), atRules.end(),
                       [](const CX2CssAtRule& atRule)
                       {
                           return (atRule.kind == CX2CssAtRule::Media &&
                                   MediaQueriesHoldIn(atRule.media, ImportWindow)) ||
                                  IsHoldingSupportsBlock(atRule);
                       });
}

// A rule that holds in the import's window only because of the window's size: in a window of
// another width or shape than its media block names, the page shows its elements without it.
bool HoldsByWindowSize(const CX2StyleSheet& rule)
{
    const std::vector<CX2CssAtRule>& atRules = rule.GetEnclosingAtRules();
    return std::any_of(atRules.begin(), atRules.end(),
                       [](const CX2CssAtRule& atRule) {
                           return AsksFor(atRule, {QLatin1String("width"), QLatin1String("orientation")});
                       });
}

// The media block where the rule's one block does not hold: "@media only screen and
// (min-width:480px)" gives "@media not screen and (min-width:480px)", "@media not screen and
// (max-width:600px)" gives "@media screen and (max-width:600px)". A supports block around it
// holds here, as the rule does. None for a list of queries or nested media blocks, which one query
// cannot turn round.
std::optional<CX2CssAtRule> NegatedMedia(const std::vector<CX2CssAtRule>& atRules)
{
    std::vector<CX2CssAtRule> mediaBlocks = atRules;
    std::erase_if(mediaBlocks, IsHoldingSupportsBlock);
    if (mediaBlocks.size() != 1 || mediaBlocks.front().kind != CX2CssAtRule::Media)
        return std::nullopt;
    const std::optional<CX2MediaQuery> negated = NegatedMediaQuery(mediaBlocks.front().media);
    const std::optional<QString> written = negated ? WriteMediaQueries({*negated}) : std::nullopt;
    return written ? std::optional<CX2CssAtRule>(ReadCssAtRule(QLatin1String("@media ") + *written))
                   : std::nullopt;
}

// A rule of the declarations inside the blocks, as a sheet writes it, on a line of its own.
QString RuleText(const QString& selector, const std::vector<CX2CssDeclaration>& declarations,
                 const std::vector<CX2CssAtRule>& atRules)
{
    CX2StyleSheet rule(selector);
    rule.SetEnclosingAtRules(atRules);
    for (const CX2CssDeclaration& declaration : declarations)
        rule.SetDeclaration(declaration);
    return WriteCssRule(rule) + u'\n';
}

void CollectSheetElements(CX2Element& node, QList<CX2Element*>& sheets)
{
    if (IsElementNode(&node) &&
        (node.GetName() == QLatin1String("link") || node.GetName() == QLatin1String("style")))
        sheets.append(&node);
    for (int i = 0; i < node.GetChildCount(); ++i)
        CollectSheetElements(*node.GetChild(i), sheets);
}

// A style element or a linked sheet is CSS without a type, or with the CSS type in any letter
// case and with parameters.
bool IsCssType(const CX2Element& element)
{
    const QString type = element.GetAttributeValue(QStringLiteral("type")).section(u';', 0, 0).trimmed();
    return type.isEmpty() || type.compare(QLatin1String("text/css"), Qt::CaseInsensitive) == 0;
}

// A link that a browser takes for the page's style sheet in the import's window.
bool IsStyleSheetLink(const CX2Element& link)
{
    const QStringList relations =
        link.GetAttributeValue(QStringLiteral("rel")).toLower().simplified().split(u' ');
    return relations.contains(QLatin1String("stylesheet")) &&
           !relations.contains(QLatin1String("alternate")) && IsCssType(link) &&
           MediaListHolds(link.GetAttributeValue(QStringLiteral("media")));
}

// The class by which an element renamed by the import keeps its page name.
QString RenamedClass(const QString& name)
{
    return QLatin1String("kv-") + name;
}

// A face's sources that a reader's mail program can load: fonts on the web, at their whole
// addresses (a relative one resolved against the base), and fonts of the reader's machine. A font
// of the page's own machine or embedded in the page goes.
QString WebFontSources(const QString& value, const QString& baseAddress)
{
    QStringList kept;
    for (const QString& item : SplitCssCommaList(value))
    {
        const QString source = item.trimmed();
        const QList<CssUrl> urls = FindCssUrls(source);
        if (urls.isEmpty())
        {
            if (source.startsWith(QLatin1String("local("), Qt::CaseInsensitive))
                kept.append(source);
            continue;
        }
        const QUrl address = ResolveWebAddress(urls.first().address, baseAddress);
        const QString scheme = address.scheme().toLower();
        if (urls.first().start == 0 && !address.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            kept.append(CssUrlText(address.toString(QUrl::FullyEncoded)) + source.mid(urls.first().end));
    }
    return kept.join(QLatin1String(", "));
}

using ElementValues = std::vector<std::pair<CX2Element*, PropertyValues>>;
using AgreeingElements = std::pair<PropertyValues, std::vector<CX2Element*>>;

// The elements that agree on their values, in the order of the page.
std::vector<AgreeingElements> ElementsThatAgree(const ElementValues& noted)
{
    std::vector<AgreeingElements> groups;
    for (const auto& [element, elementValues] : noted)
    {
        // The fuzz build's clang cannot capture a structured binding.
        const PropertyValues& values = elementValues;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&values](const auto& listed) { return listed.first == values; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {values, {}});
        group->second.push_back(element);
    }
    return groups;
}

// A class for each group ("kv-narrow-3"), which its elements take: the class's selector and the
// group's values.
std::vector<std::pair<QString, PropertyValues>> ClassesOfGroups(const std::vector<AgreeingElements>& groups,
                                                                const QString& prefix, int& groupNumber)
{
    std::vector<std::pair<QString, PropertyValues>> classes;
    for (const auto& [values, elements] : groups)
    {
        const QString name = prefix + QString::number(++groupNumber);
        for (CX2Element* element : elements)
            AddClassName(*element, name);
        classes.emplace_back(u'.' + name, values);
    }
    return classes;
}

// A selector of the page's root alone (":root", "html", "body", or a list of them): the custom
// properties it gives reach every element of the body.
bool NamesOnlyTheRoot(const QString& selector)
{
    static const QStringList roots{QStringLiteral(":root"), QStringLiteral("html"), QStringLiteral("body")};
    const QStringList parts = selector.split(u',');
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString& part) { return roots.contains(part.trimmed().toLower()); });
}

void ForEachElement(CX2Element& node, const std::function<void(CX2Element&)>& visit)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element& child = *node.GetChild(i);
        if (child.GetKind() == CX2Element::Element)
            visit(child);
        ForEachElement(child, visit);
    }
}

// The page's body and root, whose look the newsletter keeps apart from its elements.
bool IsTopElement(const CX2Element& element)
{
    return element.GetName() == QLatin1String("body") || element.GetName() == QLatin1String("html");
}

bool IsSized(const CX2Element& element, const std::vector<CX2CssDeclaration>& style)
{
    static const QSet<QString> sizes{"width", "height", "min-width", "min-height", "max-width", "max-height"};
    return std::any_of(style.begin(), style.end(),
                       [](const CX2CssDeclaration& declaration)
                       { return sizes.contains(declaration.name); }) ||
           !element.GetAttributeValue(QStringLiteral("width")).isEmpty() ||
           !element.GetAttributeValue(QStringLiteral("height")).isEmpty();
}
} // namespace

void CPageStyleRules::ReadStyleSheets(CX2Validator& document, const QString& baseAddress,
                                      const SheetFetch& fetch)
{
    m_baseAddress = baseAddress;
    // Linked sheets and style elements count in the order in which they stand in the page.
    QList<CX2Element*> sheets;
    CollectSheetElements(document.GetRoot(), sheets);
    for (CX2Element* sheet : sheets)
    {
        if (sheet->GetName() == QLatin1String("link"))
            ReadLinkedSheet(*sheet, fetch);
        // Only the content of a style element is CSS; its tags would spoil the first selector.
        else if (IsCssType(*sheet))
        {
            QString css;
            sheet->AppendInnerText(css);
            AddSheet(css, sheet->GetAttributeValue(QStringLiteral("media")), m_baseAddress, fetch);
        }
    }
}

void CPageStyleRules::ReadLinkedSheet(const CX2Element& link, const SheetFetch& fetch)
{
    const QString href = link.GetAttributeValue(QStringLiteral("href"));
    QString sheet;
    if (!IsStyleSheetLink(link) || href.isEmpty() || !fetch(href, sheet))
        return;
    AddSheet(sheet, QString(), ResolveWebAddress(href, m_baseAddress).toString(), fetch);
}

void CPageStyleRules::AddSheet(const QString& css, const QString& media, const QString& address,
                               const SheetFetch& fetch)
{
    QStringList sheetMedia;
    if (!media.trimmed().isEmpty())
        sheetMedia.append(media.trimmed().toLower());
    // One level of @import is followed: enough for a main sheet that pulls in a reset, or a
    // fonts service's sheet.
    for (const CssImport& import : FindCssImports(css))
    {
        QString imported;
        if (!fetch(ResolveWebAddress(import.address, address).toString(), imported))
            continue;
        QStringList importMedia = sheetMedia;
        if (!import.media.isEmpty())
            importMedia.append(import.media.toLower());
        AddRules(imported, importMedia);
    }
    AddRules(css, sheetMedia);
}

void CPageStyleRules::AddRules(const QString& css, const QStringList& media)
{
    X2StyleSheetList rules;
    QStringList layers;
    CX2CssParser().ParseStyleSheet(css, rules, &layers);
    for (const QString& layer : layers)
    {
        if (!m_layerOrder.contains(layer))
            m_layerOrder.append(layer);
    }
    for (auto& rule : rules)
    {
        if (!rule->GetLayer().isEmpty())
            rule->SetLayerRank(int(m_layerOrder.indexOf(rule->GetLayer())));
        // The media of a style element (or of an import) hold for its rules as a block around
        // them would; a rule already inside the same block is not wrapped twice.
        std::vector<CX2CssAtRule> blocks;
        for (const QString& list : media)
        {
            CX2CssAtRule block = ReadCssAtRule(QLatin1String("@media ") + list);
            if (!IsInMediaBlock(*rule, block))
                blocks.push_back(std::move(block));
        }
        blocks.insert(blocks.end(), rule->GetEnclosingAtRules().begin(), rule->GetEnclosingAtRules().end());
        rule->SetEnclosingAtRules(std::move(blocks));
        if (rule->GetSelector() == QLatin1String("@font-face"))
        {
            if (HoldsInWindow(*rule))
                AddFontFace(*rule);
        }
        // A rule of a media block that a desktop window does not meet (a phone's, print, a dark
        // scheme) holds only sometimes: made part of every element, or a style of its own, it
        // would hold always. It goes to the newsletter's head instead.
        // A rule the reader of selectors cannot match (":hover", "td > p") goes to the head as the
        // page wrote it, where the reader's browser matches it.
        // The key frames of an animation go along with the rules that name it.
        else if (HoldsInWindow(*rule) ? !rule->IsSelectorSupported()
                                      : IsInMediaBlocks(*rule) || IsKeyFrame(*rule))
        {
            m_inOrder.push_back(rule.get());
            m_keptRules.push_back(std::move(rule));
        }
        else if (HoldsInWindow(*rule))
        {
            m_inOrder.push_back(rule.get());
            m_rules.push_back(std::move(rule));
        }
    }
}

void CPageStyleRules::AddFontFace(const CX2StyleSheet& rule)
{
    static const QSet<QString> descriptors{"font-family",  "src",           "font-weight", "font-style",
                                           "font-display", "unicode-range", "font-stretch"};
    CX2StyleSheet face;
    face.SetOwnAtRule(ReadCssAtRule(QStringLiteral("@font-face")));
    for (CX2CssDeclaration declaration : Declarations(rule))
    {
        if (!descriptors.contains(declaration.name))
            continue;
        if (declaration.name == QLatin1String("src"))
            declaration.value = WebFontSources(declaration.value, m_baseAddress);
        if (!declaration.value.isEmpty())
            face.SetDeclaration(declaration);
    }
    const std::vector<CX2CssDeclaration> kept = Declarations(face);
    const auto has = [&kept](const char* name)
    {
        return std::any_of(kept.begin(), kept.end(),
                           [name](const CX2CssDeclaration& declaration)
                           { return declaration.name == QLatin1String(name); });
    };
    if (has("font-family") && has("src"))
        m_fontFaces.push_back(WriteCssRule(face) + u'\n');
}

void CPageStyleRules::NoteValuesWithoutWindowSizeRules(CX2Element& element,
                                                       const std::vector<const CX2StyleSheet*>& selecting)
{
    std::vector<const CX2StyleSheet*> others;
    std::copy_if(selecting.begin(), selecting.end(), std::back_inserter(others),
                 [](const CX2StyleSheet* rule) { return !HoldsByWindowSize(*rule); });
    if (others.size() == selecting.size())
        return;
    // Copied into a sheet, the element's own values are CSS as a browser reads the attribute.
    const QString ownStyle = DecodeCharacterReferences(element.GetAttributeValue(QStringLiteral("style")));
    const std::vector<CX2CssDeclaration> without = Declarations(CascadedDeclarations(ownStyle, others));
    for (const CX2StyleSheet* rule : selecting)
    {
        if (!HoldsByWindowSize(*rule))
            continue;
        PropertyValues values;
        for (const CX2CssDeclaration& declaration : Declarations(*rule))
        {
            const CX2CssDeclaration* found = FindDeclaration(without, declaration);
            values.emplace_back(declaration.name,
                                found ? WithoutImportance(*found).value : QStringLiteral("unset"));
        }
        m_valuesWithoutWindowSizeRules[rule].emplace_back(&element, std::move(values));
    }
}

void CPageStyleRules::GroupValuesWithoutWindowSizeRules()
{
    int groupNumber = 0;
    for (const auto& rule : m_rules)
    {
        const auto noted = m_valuesWithoutWindowSizeRules.find(rule.get());
        const std::optional<CX2CssAtRule> narrower = NegatedMedia(rule->GetEnclosingAtRules());
        if (noted == m_valuesWithoutWindowSizeRules.end() || !narrower)
            continue;
        const std::vector<AgreeingElements> groups = ElementsThatAgree(noted->second);
        if (groups.size() == 1)
        {
            m_narrowerRules.push_back({rule->GetSelector(), *narrower, groups.front().first});
            continue;
        }
        for (const auto& [selector, values] :
             ClassesOfGroups(groups, QStringLiteral("kv-narrow-"), groupNumber))
            m_narrowerRules.push_back({selector, *narrower, values});
    }
    m_valuesWithoutWindowSizeRules.clear();
}

void CPageStyleRules::MarkRenamedElements(CX2Element& body,
                                          const std::function<QString(const QString& name)>& importName)
{
    QSet<QString> named;
    const auto collect = [&named](const QString& name)
    {
        named.insert(name);
        return name;
    };
    for (const NarrowerRule& rule : m_narrowerRules)
        ReplaceSelectorElementNames(rule.selector, collect);
    for (const auto& rule : m_keptRules)
        ReplaceSelectorElementNames(rule->GetSelector(), collect);
    for (const auto& rule : m_rules)
    {
        if (IsHeadRule(*rule))
            ReplaceSelectorElementNames(rule->GetSelector(), collect);
    }
    ForEachElement(body,
                   [&](CX2Element& element)
                   {
                       const QString name = element.GetName();
                       // A header cell takes the form of a cell, which the head's rules for cells
                       // must pass over as they do in the page.
                       const QString imported =
                           name == QLatin1String("th") ? QStringLiteral("td") : importName(name);
                       if (imported == name || !(named.contains(name) || named.contains(imported)))
                           return;
                       AddClassName(element, RenamedClass(name));
                       m_renamed.emplace(name, imported);
                   });
}

QString CPageStyleRules::SelectorAfterImport(const QString& selector) const
{
    return ReplaceSelectorElementNames(
        selector,
        [this](const QString& name)
        {
            // As specific as the page's name: an element name and
            // classes in :where(), which counts for nothing.
            const auto renamed = m_renamed.find(name);
            if (renamed != m_renamed.end())
                return renamed->second.isEmpty()
                           ? u'.' + RenamedClass(name)
                           : renamed->second + QLatin1String(":where(.") + RenamedClass(name) + u')';
            QString passing = name;
            for (const auto& [page, imported] : m_renamed)
            {
                if (imported == name)
                    passing += QLatin1String(":where(:not(.") + RenamedClass(page) + QLatin1String("))");
            }
            return passing;
        });
}

QString CPageStyleRules::KeptSheet(bool& cut) const
{
    QString sheet;
    cut = false;
    // The rules after one that does not fit go too: a later rule alone could win where the page
    // lets the one left out win.
    const auto add = [&](const QString& rule)
    {
        cut = cut || sheet.size() + rule.size() > MaxKeptSheetLength;
        if (!cut)
            sheet += rule;
    };
    // The newsletter's root has neither the page's custom properties nor its font size: they are
    // written as values, those of the rule's own blocks included. The root's custom properties
    // themselves go.
    const auto resolved = [&](const CX2StyleSheet& rule)
    {
        const QHash<QString, QString> variables = VariablesOfBlocks(rule.GetEnclosingAtRules());
        CX2StyleSheet written(rule.GetOwnAtRule() ? rule.GetSelector()
                                                  : SelectorAfterImport(rule.GetSelector()));
        written.SetEnclosingAtRules(rule.GetEnclosingAtRules());
        if (rule.GetOwnAtRule())
            written.SetOwnAtRule(*rule.GetOwnAtRule());
        bool marked = false;
        for (CX2CssDeclaration declaration : Declarations(rule))
        {
            if (!declaration.name.startsWith(QLatin1String("--")) &&
                ResolveRootRelativeValue(declaration.value, variables, m_root.fontPixels))
            {
                const bool mark = IsMarkedInHead(rule, declaration);
                marked = marked || mark;
                written.SetDeclaration(mark ? Important(declaration) : declaration);
            }
        }
        // Among marked rules an earlier layer would win: a rule marked to win over what the
        // import wrote into the elements leaves its layer.
        if (!marked)
            written.SetLayer(rule.GetLayer());
        return written;
    };
    const auto addResolved = [&](const CX2StyleSheet& rule)
    {
        const CX2StyleSheet written = resolved(rule);
        if (written.GetDeclarationCount() > 0)
            add(WriteCssRule(written) + u'\n');
    };
    // A rule of a cascade layer loses to the rules outside layers, and to those of later layers,
    // whatever its selector, as in the page.
    if (std::any_of(m_inOrder.begin(), m_inOrder.end(),
                    [](const CX2StyleSheet* rule) { return !rule->GetLayer().isEmpty(); }))
        add(WriteCssLayerOrder(m_layerOrder) + u'\n');
    // The rules for every element and of element names, which the elements took only where they
    // need them; first, as they lose to every other rule that sets the same, and in the page's order
    // among themselves.
    for (const auto& rule : m_rules)
    {
        if (IsHeadRule(*rule))
            addResolved(*rule);
    }
    // Marked, to win over what the import wrote into the elements.
    for (const NarrowerRule& rule : m_narrowerRules)
    {
        std::vector<CX2CssDeclaration> declarations;
        for (auto [name, value] : rule.values)
        {
            if (ResolveRootRelativeValue(value, m_root.variables, m_root.fontPixels))
                declarations.push_back(ImportantDeclaration(name, value));
        }
        if (!declarations.empty())
            add(RuleText(SelectorAfterImport(rule.selector), declarations, {rule.media}));
    }
    // What takes its value from the root's custom properties of a scheme, where the scheme holds;
    // before the page's own rules of the scheme, which win where they set the same.
    for (const SchemeRule& rule : m_schemeRules)
    {
        std::vector<CX2CssDeclaration> declarations;
        for (const auto& [name, value] : rule.values)
            declarations.push_back(ImportantDeclaration(name, value));
        add(RuleText(rule.selector, declarations, rule.atRules));
    }
    // The frames of one animation stand in one block, which fits whole or not at all: two blocks
    // of one name would be two animations, the later replacing the earlier.
    std::vector<CX2StyleSheet> frames;
    const auto addFrames = [&]()
    {
        std::vector<const CX2StyleSheet*> written;
        for (const CX2StyleSheet& frame : frames)
            written.push_back(&frame);
        if (!written.empty())
            add(WriteCssRules(written));
        frames.clear();
    };
    for (std::size_t i = 0; i < m_keptRules.size(); ++i)
    {
        const CX2StyleSheet& rule = *m_keptRules[i];
        if (!IsKeyFrame(rule))
        {
            addFrames();
            addResolved(rule);
            continue;
        }
        if (!frames.empty() && frames.back().GetEnclosingAtRules() != rule.GetEnclosingAtRules())
            addFrames();
        frames.push_back(rule);
    }
    addFrames();
    return sheet;
}

QString CPageStyleRules::KeptFontFaces(qsizetype room, bool& cut) const
{
    QString sheet;
    for (const QString& face : m_fontFaces)
    {
        if (sheet.size() + face.size() > room)
        {
            cut = true;
            break;
        }
        sheet += face;
    }
    return sheet;
}

std::map<QString, bool> CPageStyleRules::NamedStyleClasses() const
{
    std::map<QString, bool> classes;
    ndb::CNdbNewsletter newsletter;
    newsletter.EnsureDefaultStyles();
    for (const auto& [key, style] : newsletter.Styles())
        classes.emplace(style->GetString(ndb::StyleRuleName), true);
    std::vector<std::unique_ptr<ndb::CNdbStyle>> styles;
    AddNamedStyles(styles);
    for (const auto& style : styles)
    {
        ndb::CNdbFieldValue unused;
        if (style->GetField(ndb::StyleFontFamily, unused) && style->GetField(ndb::StyleFontSize, unused))
            classes.emplace(style->GetString(ndb::StyleDisplayName), false);
    }
    return classes;
}

void CPageStyleRules::AddNamedStyles(std::vector<std::unique_ptr<ndb::CNdbStyle>>& styles) const
{
    static const QSet<QString> elementStyles{"p", "h1", "h2", "h3", "h4", "h5", "h6"};
    for (const auto& [specificity, rule] : BySpecificity(m_rules))
    {
        if (rule->GetSelectorPartCount() != 1 || !rule->GetSelectorPart(0).pseudoClasses.empty())
            continue;
        QString name;
        bool elementStyle = false;
        if (specificity == 1 && elementStyles.contains(rule->GetSelectorElement(0)))
        {
            name = rule->GetSelectorElement(0);
            elementStyle = true;
        }
        else if (specificity == 256 && !rule->GetSelectorClass(0).isEmpty())
            name = rule->GetSelectorClass(0);
        else
            continue;
        auto style = std::make_unique<ndb::CNdbStyle>();
        style->SetField(ndb::StyleDisplayName, ndb::CNdbFieldValue(name));
        style->SetField(ndb::StyleElementFlag, ndb::CNdbFieldValue(ndb::NdbValueBool, elementStyle ? 1 : 0));
        // The page's values as the page's root gives them: its custom properties and rem resolved.
        const auto read = [&, &styleRule = rule](int property, QString& value)
        {
            return styleRule->GetPropertyValue(property, value) &&
                   ResolveRootRelativeValue(value, m_root.variables, m_root.fontPixels);
        };
        QString value;
        if (read(FontFamilyProperty, value))
            style->SetField(ndb::StyleFontFamily, ndb::CNdbFieldValue(value));
        float size = 0;
        int unit = ndb::NdbUnitNone;
        if (read(FontSizeProperty, value) && ParseLengthText(value, size, unit) && unit != ndb::NdbUnitNone)
            style->SetField(ndb::StyleFontSize, ndb::CNdbFieldValue(size, unit));
        ndb::CNdbColor color;
        if (read(BackgroundColorProperty, value) && ReadCssColor(value, color))
            style->SetField(ndb::StyleBackgroundColor, ndb::CNdbFieldValue(color));
        if (read(ColorProperty, value) && ReadCssColor(value, color))
            style->SetField(ndb::StyleColor, ndb::CNdbFieldValue(color));
        styles.push_back(std::move(style));
    }
}

std::unordered_map<const CX2Element*, const CX2Element*>
CPageStyleRules::ParentsIfHeadRules(CX2Element& root) const
{
    std::unordered_map<const CX2Element*, const CX2Element*> parents;
    if (std::none_of(m_rules.begin(), m_rules.end(), [](const auto& rule) { return IsHeadRule(*rule); }))
        return parents;
    const std::function<void(const CX2Element&)> note = [&](const CX2Element& node)
    {
        for (int i = 0; i < node.GetChildCount(); ++i)
        {
            const CX2Element& child = *node.GetChild(i);
            if (child.GetKind() == CX2Element::Element)
                parents.emplace(&child, &node);
            note(child);
        }
    };
    note(root);
    return parents;
}

bool CPageStyleRules::NamedStyleWritesValueOf(const CX2Element& element, const QString& property) const
{
    std::optional<bool> styledWhole;
    for (const QString& className : ClassNames(element.GetAttributeValue(QStringLiteral("class"))))
    {
        const auto named = m_namedStyleClasses.find(className);
        if (named != m_namedStyleClasses.end())
            styledWhole = styledWhole.value_or(false) || named->second;
    }
    return styledWhole && (*styledWhole || IsSetByFontShorthand(property));
}

std::vector<CX2CssDeclaration> CPageStyleRules::LeaveHeadRuleValuesToHead(
    const CX2Element& element, const std::vector<const CX2StyleSheet*>& selecting, const QString& ownStyle,
    const std::function<bool(const QString&)>& keepOverHead, std::vector<CX2CssDeclaration>& style,
    const std::vector<CX2CssDeclaration>* parentStyle, bool parentIsTop) const
{
    std::vector<const CX2StyleSheet*> others;
    std::copy_if(selecting.begin(), selecting.end(), std::back_inserter(others),
                 [](const CX2StyleSheet* rule) { return !IsHeadRule(*rule); });
    std::vector<CX2CssDeclaration> left;
    if (others.size() == selecting.size())
        return left;
    const std::vector<CX2CssDeclaration> without = Declarations(CascadedDeclarations(ownStyle, others));
    const QString name = element.GetName().toLower();
    const auto overHead = [&](const QString& property)
    { return MailWritesValueOf(name, property) || NamedStyleWritesValueOf(element, property); };
    EveryElementPlace place{name, std::nullopt, parentIsTop, IsSized(element, style)};
    const auto needed = [&](const CX2CssDeclaration& declaration)
    {
        const CX2CssDeclaration* before = FindDeclaration(without, declaration);
        if (before && before->value == declaration.value)
            return true;
        // Kept to win over a phone's or a dark scheme's rule of the head, as it wins there in the page.
        if (keepOverHead && keepOverHead(declaration.name))
            return true;
        const CX2StyleSheet* from = WinningHeadRule(selecting, declaration);
        if (from && IsElementNamesRule(*from))
            return overHead(declaration.name);
        const CX2CssDeclaration* inParent =
            parentStyle ? FindDeclaration(*parentStyle, declaration) : nullptr;
        place.parentValue =
            inParent ? std::optional<QString>(WithoutImportance(*inParent).value) : std::nullopt;
        return NeedsEveryElementValue(place, declaration.name, WithoutImportance(declaration).value);
    };
    // A value written before it into the style, of a shorthand or a part of its property, would win
    // over the head's: then it is written after it, as it wins in the page.
    std::vector<QString> written;
    std::erase_if(style,
                  [&](const CX2CssDeclaration& declaration)
                  {
                      const bool overWritten = std::any_of(
                          written.begin(), written.end(),
                          [&](const QString& property) { return IsSameOrPart(property, declaration.name); });
                      if (overWritten || needed(declaration))
                      {
                          written.push_back(declaration.name);
                          return false;
                      }
                      left.push_back(declaration);
                      return true;
                  });
    return left;
}

void CPageStyleRules::ApplyTo(CX2Element& root, const std::function<bool()>& stopped)
{
    const DocumentMode mode = DocumentModeOf(root);
    const HeadRuleReach reach = ReachOfHeadRules(root, mode);
    std::vector<const CX2StyleSheet*> rules;
    for (const auto& rule : m_rules)
        rules.push_back(rule.get());
    const std::unordered_map<const CX2Element*, const CX2Element*> parents = ParentsIfHeadRules(root);
    m_namedStyleClasses = NamedStyleClasses();
    // What each element has of its style and of the rules for every element.
    std::unordered_map<const CX2Element*, std::vector<CX2CssDeclaration>> held;
    std::set<const CX2Element*> styled;
    const auto writeStyle = [&](CX2Element& element, const std::vector<const CX2StyleSheet*>& selecting)
    {
        styled.insert(&element);
        NoteValuesWithoutWindowSizeRules(element, selecting);
        const auto keptOver = reach.keptOver.find(&element);
        const auto keepOverHead = [&](const QString& property)
        {
            return keptOver != reach.keptOver.end() &&
                   std::any_of(keptOver->second.begin(), keptOver->second.end(),
                               [&](const QString& dark) { return IsSameOrPart(dark, property); });
        };
        const QString ownStyle = element.GetAttributeValue(QStringLiteral("style"));
        std::vector<CX2CssDeclaration> style = Declarations(CascadedDeclarations(ownStyle, selecting));
        if (!parents.empty())
        {
            const auto parent = parents.find(&element);
            const CX2Element* parentElement = parent == parents.end() ? nullptr : parent->second;
            const auto parentHeld = held.find(parentElement);
            // What it leaves to the head it has all the same: its children take it from it.
            std::vector<CX2CssDeclaration> has =
                LeaveHeadRuleValuesToHead(element, selecting, ownStyle, keepOverHead, style,
                                          parentHeld == held.end() ? nullptr : &parentHeld->second,
                                          !parentElement || IsTopElement(*parentElement));
            has.insert(has.end(), style.begin(), style.end());
            held[&element] = std::move(has);
        }
        CX2StyleSheet kept;
        for (const CX2CssDeclaration& declaration : style)
            kept.SetDeclaration(declaration);
        if (!style.empty())
            element.SetAttribute(QStringLiteral("style"), kept.FormatDeclarations(true));
    };
    CCssRuleMatch(std::move(rules), mode).ForEachSelected(root, writeStyle, stopped);
    // An element that only head rules select keeps its own style over them as well.
    for (const auto& [element, properties] : reach.keptOver)
    {
        if (!styled.contains(element))
            writeStyle(*element, {});
    }
    GroupValuesWithoutWindowSizeRules();
    m_root = ResolveRootRelativeValues(root, mode, FindRootSchemeSets());
    GroupValuesInRootSchemeSets(root);
    MarkWhereHeadRulesMeetStyles(root, reach);
}

std::vector<QHash<QString, QString>> CPageStyleRules::FindRootSchemeSets()
{
    for (const auto& rule : m_keptRules)
    {
        if (!IsInColorScheme(*rule) || !NamesOnlyTheRoot(rule->GetSelector()))
            continue;
        const auto block =
            std::find(m_rootSchemeBlocks.begin(), m_rootSchemeBlocks.end(), rule->GetEnclosingAtRules());
        const std::size_t k = std::size_t(block - m_rootSchemeBlocks.begin());
        if (block == m_rootSchemeBlocks.end())
        {
            m_rootSchemeBlocks.push_back(rule->GetEnclosingAtRules());
            m_rootSchemeSets.emplace_back();
        }
        for (const CX2CssDeclaration& declaration : Declarations(*rule))
        {
            if (declaration.name.startsWith(QLatin1String("--")))
                m_rootSchemeSets[k].insert(declaration.name, WithoutImportance(declaration).value.trimmed());
        }
    }
    return m_rootSchemeSets;
}

void CPageStyleRules::GroupValuesInRootSchemeSets(CX2Element& root)
{
    CX2Element* body = root.FindElementByName(QStringLiteral("body"));
    CX2StyleSheet bodyStyle;
    if (body)
        CX2CssParser().ParseDeclarations(body->GetAttributeValue(QStringLiteral("style")), bodyStyle);
    const auto setOnBody = [&bodyStyle](const QString& name)
    {
        for (int i = 0; i < bodyStyle.GetDeclarationCount(); ++i)
        {
            if (bodyStyle.GetDeclaration(i).name == name)
                return true;
        }
        return false;
    };
    int groupNumber = 0;
    for (std::size_t k = 0; k < m_root.valuesBySet.size(); ++k)
    {
        ElementValues inBody;
        for (const auto& [element, elementValues] : m_root.valuesBySet[k])
        {
            // The newsletter's body takes the root's look where the page's body has none of its own.
            PropertyValues values = elementValues;
            if (element->GetName() == QLatin1String("html"))
                std::erase_if(values, [&](const auto& value) { return setOnBody(value.first); });
            if (element != body && element->GetName() != QLatin1String("html"))
                inBody.emplace_back(element, values);
            else if (!values.empty())
                m_schemeRules.push_back({QStringLiteral("body"), m_rootSchemeBlocks[k], values});
        }
        for (const auto& [selector, values] :
             ClassesOfGroups(ElementsThatAgree(inBody), QStringLiteral("kv-scheme-"), groupNumber))
            m_schemeRules.push_back({selector, m_rootSchemeBlocks[k], values});
    }
    m_root.valuesBySet.clear();
}

QHash<QString, QString> CPageStyleRules::VariablesOfBlocks(const std::vector<CX2CssAtRule>& atRules) const
{
    const auto block = std::find(m_rootSchemeBlocks.begin(), m_rootSchemeBlocks.end(), atRules);
    if (block == m_rootSchemeBlocks.end())
        return m_root.variables;
    // As written, so that one that names another resolves to the block's value of it.
    QHash<QString, QString> variables = m_root.writtenVariables;
    const QHash<QString, QString>& set = m_rootSchemeSets[std::size_t(block - m_rootSchemeBlocks.begin())];
    for (auto given = set.begin(); given != set.end(); ++given)
        variables.insert(given.key(), given.value());
    return variables;
}

CPageStyleRules::HeadRuleReach CPageStyleRules::ReachOfHeadRules(CX2Element& root, DocumentMode mode) const
{
    HeadRuleReach reach;
    if (std::none_of(m_keptRules.begin(), m_keptRules.end(),
                     [](const auto& rule) { return WinsOverInline(*rule); }))
        return reach;
    std::set<const CX2StyleSheet*> headRules;
    std::vector<const CX2StyleSheet*> rules;
    for (const CX2StyleSheet* rule : m_inOrder)
    {
        const bool inHead = std::any_of(m_keptRules.begin(), m_keptRules.end(),
                                        [rule](const auto& kept) { return kept.get() == rule; });
        if (inHead && !WinsOverInline(*rule))
            continue;
        if (inHead)
            headRules.insert(rule);
        rules.push_back(rule);
    }
    const auto note = [&](CX2Element& element, const std::vector<const CX2StyleSheet*>& selecting)
    {
        CX2StyleSheet own;
        CX2CssParser().ParseDeclarations(element.GetAttributeValue(QStringLiteral("style")), own);
        // Of each property that head rules set, whether what the import writes beats them all.
        std::map<QString, bool> beatenByInline;
        for (std::size_t i = 0; i < selecting.size(); ++i)
        {
            if (!headRules.contains(selecting[i]))
                continue;
            reach.headRulesOf[&element].push_back(selecting[i]);
            for (const CX2CssDeclaration& declaration : Declarations(*selecting[i]))
            {
                const bool important = IsImportant(declaration);
                bool beaten = SetsSameProperty(own, declaration.name, important);
                for (std::size_t j = 0; j < selecting.size() && !beaten; ++j)
                {
                    // A rule of the page that wins over it there: a later one, of its importance or
                    // more; an earlier important one over one that is not.
                    if (j != i && !headRules.contains(selecting[j]) && !(j < i && important))
                        beaten = SetsSameProperty(*selecting[j], declaration.name, important || j < i);
                }
                if (!beaten)
                    reach.wins[selecting[i]].emplace_back(&element, declaration.name);
                const auto [entry, added] = beatenByInline.emplace(declaration.name, beaten);
                entry->second = entry->second && beaten;
            }
        }
        QSet<QString> properties;
        for (const auto& [property, beaten] : beatenByInline)
        {
            if (beaten)
                properties.insert(property);
        }
        if (!properties.isEmpty())
            reach.keptOver.emplace(&element, std::move(properties));
    };
    CCssRuleMatch(std::move(rules), mode).ForEachSelected(root, note);
    return reach;
}

void CPageStyleRules::MarkWhereHeadRulesMeetStyles(CX2Element& root, const HeadRuleReach& reach)
{
    m_markedInHead.clear();
    if (reach.wins.empty())
        return;
    // What the import and the mail write into an element besides what the page's rules give it: the
    // look of the body and the root, a renamed element's or a stand-in's look, the margins a
    // centring element gives the blocks inside it, and the mail's own values (a picture's border,
    // a named style of a paragraph's class).
    std::set<const CX2Element*> underCentre;
    ForEachElement(root,
                   [&](CX2Element& element)
                   {
                       if (element.GetName() == QLatin1String("center"))
                           ForEachElement(element, [&](CX2Element& inside) { underCentre.insert(&inside); });
                   });
    const auto carries = [&](const CX2Element& element, const QString& property)
    {
        const QString name = element.GetName().toLower();
        if (IsTopElement(element) || ImportedElementName(name) != name || underCentre.contains(&element) ||
            MailWritesValueOf(name, property) || NamedStyleWritesValueOf(element, property))
            return true;
        CX2StyleSheet style;
        CX2CssParser().ParseDeclarations(element.GetAttributeValue(QStringLiteral("style")), style);
        return SetsSameProperty(style, property);
    };
    for (const auto& [rule, won] : reach.wins)
    {
        for (const auto& [element, property] : won)
        {
            if (carries(*element, property))
                m_markedInHead[rule].insert(property);
        }
    }
    for (const auto& keptOver : reach.keptOver)
    {
        // Named apart, not bound as a pair: a lambda of the compilers we build with cannot take a
        // structured binding.
        const auto& element = keptOver.first;
        const auto& properties = keptOver.second;
        const auto headRules = reach.headRulesOf.find(element);
        if (headRules == reach.headRulesOf.end())
            continue;
        // An own value that beats a marked rule of the head in the page.
        const auto beatsMarked = [&](const CX2CssDeclaration& own)
        {
            return std::any_of(headRules->second.begin(), headRules->second.end(),
                               [&](const CX2StyleSheet* rule)
                               {
                                   const std::vector<CX2CssDeclaration> set = Declarations(*rule);
                                   return std::any_of(set.begin(), set.end(),
                                                      [&](const CX2CssDeclaration& declaration)
                                                      {
                                                          return properties.contains(declaration.name) &&
                                                                 IsSameOrPart(declaration.name, own.name) &&
                                                                 (IsImportant(declaration) ||
                                                                  IsMarkedInHead(*rule, declaration));
                                                      });
                               });
        };
        CX2StyleSheet style;
        CX2CssParser().ParseDeclarations(element->GetAttributeValue(QStringLiteral("style")), style);
        CX2StyleSheet marked;
        bool changed = false;
        for (const CX2CssDeclaration& declaration : Declarations(style))
        {
            const bool mark = !IsImportant(declaration) && beatsMarked(declaration);
            changed = changed || mark;
            marked.SetDeclaration(mark ? Important(declaration) : declaration);
        }
        if (changed)
            element->SetAttribute(QStringLiteral("style"), marked.FormatDeclarations(true));
    }
}

bool CPageStyleRules::IsMarkedInHead(const CX2StyleSheet& rule, const CX2CssDeclaration& declaration) const
{
    const auto marked = m_markedInHead.find(&rule);
    return marked != m_markedInHead.end() && marked->second.contains(declaration.name);
}
