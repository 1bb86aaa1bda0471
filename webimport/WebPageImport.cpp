#include "webimport/WebPageImport.h"

#include "webimport/PagePictures.h"

#include "controls/DlgBackgroundWait.h"
#include "ndb/NdbColor.h"
#include "ndb/NdbFieldValue.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/PageMarkupLoader.h"
#include "x2/ActiveContentFilter.h"
#include "x2/ConditionalComment.h"
#include "x2/StandInElements.h"
#include "x2/X2CssParser.h"
#include "x2/X2TransformIdentity.h"
#include "x2/X2Validator.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <map>

namespace
{
constexpr quint32 ImportingPageText = 40312;
constexpr quint32 LoadingPageText = 40313;

// Most specific rule first; rules of equal specificity in the order they were read.
using RuleStore = std::multimap<int, CX2StyleSheet*, std::greater<int>>;

// The property ids the rule table gives these properties.
constexpr int FontFamilyProperty = 101;
constexpr int FontSizeProperty = 105;
constexpr int BackgroundColorProperty = 199;
constexpr int ColorProperty = 300;

// The elements the editor knows, and the name each imported element takes.
const QHash<QString, QString>& ImportElementNames()
{
    static const QHash<QString, QString> names = []
    {
        QHash<QString, QString> table;
        for (const char* kept :
             {"link", "html", "head", "meta", "title", "body",   "table", "tr",   "td", "tbody", "thead", "p",
              "div",  "ul",   "ol",   "hr",   "br",    "strong", "em",    "span", "a",  "img",   "li"})
            table.insert(QString::fromLatin1(kept), QString::fromLatin1(kept));
        for (int level = 1; level <= 6; ++level)
            table.insert(QStringLiteral("h%1").arg(level), QStringLiteral("p"));
        table.insert(QStringLiteral("b"), QStringLiteral("strong"));
        table.insert(QStringLiteral("i"), QStringLiteral("em"));
        table.insert(QStringLiteral("center"), QStringLiteral("div"));
        return table;
    }();
    return names;
}

// Appends the nodes to the target as the editor's elements: known ones under the name the
// table gives them, conditional comments as the content filter left them, every other element
// in a stand-in form or giving way to its content; style sheets, code, other comments,
// declarations and server blocks go.
void AppendImportNodes(CX2Element::ChildList nodes, CX2Element& target)
{
    for (std::unique_ptr<CX2Element>& node : nodes)
    {
        const int kind = node->GetKind();
        if (kind == CX2Element::Comment && !ReadConditionalComment(node->GetText()))
            node->SetKind(CX2Element::Empty);
        else if (kind != CX2Element::Text && kind != CX2Element::Comment && kind != CX2Element::Element)
            node->SetKind(CX2Element::Empty);
        if (node->GetKind() != CX2Element::Element)
        {
            target.AppendChild(std::move(node));
            continue;
        }
        auto found = ImportElementNames().constFind(node->GetName());
        // What the page's own style or code holds is no text of the page.
        if (found == ImportElementNames().constEnd() &&
            (node->GetName() == QLatin1String("style") || IsDangerousContentElement(node->GetName())))
        {
            node->SetKind(CX2Element::Empty);
            target.AppendChild(std::move(node));
            continue;
        }
        if (found == ImportElementNames().constEnd() && TakeStandInForm(*node))
            found = ImportElementNames().constFind(node->GetName());
        if (found == ImportElementNames().constEnd())
        {
            AppendImportNodes(node->TakeChildren(), target);
            continue;
        }
        if (*found != node->GetName())
        {
            const QString oldName = node->GetName();
            node->SetName(*found);
            if (*found == QLatin1String("p"))
                node->SetAttribute(QStringLiteral("class"), oldName);
        }
        CX2Element& kept = *target.AppendChild(std::move(node));
        AppendImportNodes(kept.TakeChildren(), kept);
    }
}

void NormalizeImportElements(CX2Element& root)
{
    AppendImportNodes(root.TakeChildren(), root);
}

void AddRules(const QString& css, X2StyleSheetList& owned, RuleStore& store)
{
    X2StyleSheetList rules;
    CX2CssParser().ParseStyleSheet(css, rules);
    for (auto& rule : rules)
    {
        // A rule of an @media block (a dark scheme, a narrow screen) holds only sometimes; made
        // part of every element, or a style of its own, it would hold always.
        if (rule->IsInsideAtRule())
            continue;
        store.emplace(rule->GetSpecificity(), rule.get());
        owned.push_back(std::move(rule));
    }
}

void ImportStyleSheets(CX2Validator& document, const QString& base, ImportDownloader& downloader,
                       X2StyleSheetList& owned, RuleStore& store)
{
    QList<CX2Element*> links;
    document.FindElementsByName(links, QStringLiteral("link"));
    for (CX2Element* link : links)
    {
        const QString href = link->GetAttributeValue(QStringLiteral("href"));
        ImportRequest request;
        QString sheet;
        if (!link->GetAttributeValue(QStringLiteral("type")).contains(QLatin1String("css")) ||
            href.isEmpty() || !ResolveImportUrl(href, base, request) || !downloader.GetText(request, sheet))
            continue;
        // One level of @import is followed: enough for the common "main sheet pulls in a reset".
        const qsizetype open = sheet.indexOf(QLatin1String("url("));
        if (sheet.contains(QLatin1String("@import")) && open >= 0)
        {
            const qsizetype close = sheet.indexOf(u')', open + 4);
            QString reference = sheet.mid(open + 4, close < 0 ? -1 : close - open - 4).trimmed();
            if (reference.size() >= 2 && (reference.startsWith(u'"') || reference.startsWith(u'\'')))
                reference = reference.mid(1, reference.size() - 2);
            ImportRequest imported;
            QString importedText;
            if (ResolveImportUrl(reference, base, imported) && downloader.GetText(imported, importedText))
                sheet.prepend(importedText + u'\n');
        }
        AddRules(sheet, owned, store);
    }
    // Only the content of a style element is CSS; its tags would spoil the first selector.
    QList<CX2Element*> styles;
    document.FindElementsByName(styles, QStringLiteral("style"));
    for (CX2Element* style : styles)
    {
        if (!style->GetAttributeValue(QStringLiteral("type")).contains(QLatin1String("css")))
            continue;
        QString css;
        style->AppendInnerText(css);
        AddRules(css, owned, store);
    }
}

int ParseHexByte(const QString& pair)
{
    bool ok = false;
    const int value = pair.size() == 2 ? pair.toInt(&ok, 16) : 0;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{2}$"));
    return ok && hex.match(pair).hasMatch() ? value : 255;
}

ndb::CNdbColor ColorFromCss(const QString& value)
{
    const QString text = value.toLower().trimmed();
    if (text.size() == 7 && text.startsWith(u'#'))
        return ndb::CNdbColor(quint8(ParseHexByte(text.mid(1, 2))), quint8(ParseHexByte(text.mid(3, 2))),
                              quint8(ParseHexByte(text.mid(5, 2))));
    return ndb::CNdbColor(128, 128, 128);
}

void CssRulesToStyles(const RuleStore& store, WebPageImportResult& result)
{
    static const QSet<QString> elementStyles{"p", "h1", "h2", "h3", "h4", "h5", "h6"};
    for (const auto& [specificity, rule] : store)
    {
        if (rule->GetSelectorPartCount() != 1)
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
        QString value;
        if (rule->GetPropertyValue(FontFamilyProperty, value))
            style->SetField(ndb::StyleFontFamily, ndb::CNdbFieldValue(value));
        static const QRegularExpression number(QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)"));
        if (rule->GetPropertyValue(FontSizeProperty, value))
        {
            // The editor's sizes are points; the page's number is kept whatever its unit was.
            const QRegularExpressionMatch match = number.match(value);
            if (match.hasMatch())
                style->SetField(ndb::StyleFontSize,
                                ndb::CNdbFieldValue(match.captured(1).toFloat(), ndb::NdbUnitPt));
        }
        if (rule->GetPropertyValue(BackgroundColorProperty, value))
            style->SetField(ndb::StyleBackgroundColor, ndb::CNdbFieldValue(ColorFromCss(value)));
        if (rule->GetPropertyValue(ColorProperty, value))
            style->SetField(ndb::StyleColor, ndb::CNdbFieldValue(ColorFromCss(value)));
        result.styles.push_back(std::move(style));
    }
}

bool IsElement(const CX2Element* node)
{
    return node->GetKind() == CX2Element::Element;
}

CX2Element* FindElementById(CX2Element& node, const QString& id)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element* child = node.GetChild(i);
        if (IsElement(child) &&
            child->GetAttributeValue(QStringLiteral("id")).compare(id, Qt::CaseInsensitive) == 0)
            return child;
        if (CX2Element* found = FindElementById(*child, id))
            return found;
    }
    return nullptr;
}

void CollectSelectorMatches(CX2Element& node, const QString& element, const QString& className,
                            QList<CX2Element*>& matches)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        CX2Element* child = node.GetChild(i);
        if (IsElement(child) && (element.isEmpty() || child->GetName() == element) &&
            (className.isEmpty() || child->GetAttributeValue(QStringLiteral("class")).toLower() == className))
            matches.append(child);
        else
            CollectSelectorMatches(*child, element, className, matches);
    }
}

// The elements a descendant selector reaches; an empty list as soon as one part matches nothing.
QList<CX2Element*> MatchSelector(CX2Element& root, const CX2StyleSheet& rule)
{
    QList<CX2Element*> matched{&root};
    for (int part = 0; part < rule.GetSelectorPartCount() && !matched.isEmpty(); ++part)
    {
        QList<CX2Element*> next;
        const QString id = rule.GetSelectorId(part);
        for (CX2Element* scope : matched)
        {
            if (id.isEmpty())
                CollectSelectorMatches(*scope, rule.GetSelectorElement(part), rule.GetSelectorClass(part),
                                       next);
            else if (CX2Element* found = FindElementById(*scope, id); found && !next.contains(found))
                next.append(found);
        }
        matched = next;
    }
    return rule.GetSelectorPartCount() == 0 ? QList<CX2Element*>() : matched;
}

bool HasDeclaration(const CX2StyleSheet& rule, const CX2CssDeclaration& declaration)
{
    for (int i = 0; i < rule.GetDeclarationCount(); ++i)
    {
        const CX2CssDeclaration own = rule.GetDeclaration(i);
        if (declaration.id != 0 ? own.id == declaration.id : own.id == 0 && own.name == declaration.name)
            return true;
    }
    return false;
}

void InlineCssRules(CX2Validator& document, const RuleStore& store)
{
    const CX2CssParser parser;
    for (const auto& entry : store)
    {
        const CX2StyleSheet& rule = *entry.second;
        for (CX2Element* element : MatchSelector(document.GetRoot(), rule))
        {
            CX2StyleSheet own;
            parser.ParseDeclarations(element->GetAttributeValue(QStringLiteral("style")), own);
            for (int i = 0; i < rule.GetDeclarationCount(); ++i)
                if (!HasDeclaration(own, rule.GetDeclaration(i)))
                    own.SetDeclaration(rule.GetDeclaration(i));
            const QString text = own.FormatDeclarations(true);
            if (!text.isEmpty())
                element->SetAttribute(QStringLiteral("style"), text);
        }
    }
}

} // namespace

bool ConvertWebPage(const QString& html, const QString& base, WebPageImportResult& result,
                    const WebPageImportLimits& limits)
{
    try
    {
        if (html.size() > limits.maxMarkupLength)
            return false;
        QString text = html;
        text.replace(QChar(0x2018), u'\'').replace(QChar(0x2019), u'\'');
        text.replace(QChar(0x201C), u'"').replace(QChar(0x201D), u'"');
        CX2Validator document;
        // A page read only in part would make a newsletter that ends where the reading stopped.
        if (!document.ParseHtml(text))
            return false;

        ImportDownloader downloader(limits.maxDownloadBytes, limits.maxDownloadMilliseconds);
        X2StyleSheetList owned;
        RuleStore store;
        ImportStyleSheets(document, base, downloader, owned, store);
        CX2Element* body = document.GetRoot().FindElementByName(QStringLiteral("body"));
        if (body && IsElement(body))
        {
            // First, as a browser would read the page: an element that a browser ends at once
            // (an embed) must not take the rest of the page along when the unknown ones go.
            RemoveActiveContent(*body);
        }
        NormalizeImportElements(document.GetRoot());
        CssRulesToStyles(store, result);
        InlineCssRules(document, store);
        if (!body || !IsElement(body))
            return false;
        // Again for what the page's sheets put into style attributes, and before the pictures
        // are collected: an address that the filter refuses is not fetched.
        RemoveActiveContent(*body);
        ImportPagePictures(*body, base, limits, downloader, result);

        const CX2TransformIdentity identity;
        for (int i = 0; i < body->GetChildCount(); ++i)
            body->GetChild(i)->Write(result.body, identity);
        return true;
    }
    catch (const std::exception&)
    {
        return true;
    }
}

std::optional<bool> LoadWebPageMarkup(CWnd* owner, const QString& url, QString& markup,
                                      const WebPageImportLimits& limits)
{
    // The page is read after the wait window has gone, so the loader outlives it, and with it
    // every call of its done.
    CPageMarkupLoader loader;
    std::optional<QString> loaded;
    CDlgBackgroundWait wait(owner, CDlgBackgroundWait::PleaseWaitCaption(), LoadAppString(LoadingPageText));
    const bool waited = wait.Await(
        [&](const std::function<void()>& finish)
        {
            const bool started = loader.Start(url, limits.loadMilliseconds, limits.maxMarkupLength,
                                              [&loaded, finish](std::optional<QString> page)
                                              {
                                                  loaded = std::move(page);
                                                  finish();
                                              });
            if (!started)
                finish();
        });
    if (!waited)
        return std::nullopt;
    if (!loaded)
        return false;
    markup = *loaded;
    return true;
}

WebPageImportOutcome ImportWebPage(CWnd* owner, const QString& url, WebPageImportResult& result,
                                   const WebPageImportLimits& limits)
{
    QString markup;
    const std::optional<bool> loaded = LoadWebPageMarkup(owner, url, markup, limits);
    if (!loaded)
        return WebPageImportOutcome::GaveUp;
    if (!*loaded)
        return WebPageImportOutcome::NoPage;
    // The worker fills its result even after the person gave up, so it owns it.
    const auto imported = std::make_shared<WebPageImportResult>();
    const std::optional<bool> converted =
        CDlgBackgroundWait::RunFor<bool>(owner, LoadAppString(ImportingPageText),
                                         [markup, base = GetUrlBase(url), imported, limits]
                                         { return ConvertWebPage(markup, base, *imported, limits); });
    if (!converted)
        return WebPageImportOutcome::GaveUp;
    if (!*converted)
        return WebPageImportOutcome::Unreadable;
    result = std::move(*imported);
    return WebPageImportOutcome::Imported;
}
