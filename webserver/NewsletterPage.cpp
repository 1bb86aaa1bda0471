#include "webserver/NewsletterPage.h"

#include "base/HtmlEntities.h"
#include "base/TextHelpers.h"
#include "ndb/NdbArena.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbStyle.h"
#include "platform/core/Prefault.h"
#include "webserver/ClassNames.h"
#include "webserver/CssWriters.h"
#include "webserver/MailBody.h"
#include "webserver/NewsletterPageSource.h"
#include "webserver/PageLineEnd.h"
#include "webserver/PageSources.h"
#include "webserver/PageTreeWalk.h"
#include "webserver/WebViewScripts.h"
#include "x2/ActiveContentFilter.h"
#include "x2/CssProperties.h"
#include "x2/CssValues.h"
#include "x2/CssWriter.h"
#include "x2/NameMetadata.h"
#include "x2/PageAddresses.h"
#include "x2/ServerCodeGate.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <vector>

using namespace ndb;

namespace
{
const QString SystemStyleId = QStringLiteral("KV_SYSTEM_STYLE_ID");

// The context as one page kind sees it: pages shown by the program load embedded resources from
// the local server, while published pages and mail bodies must never name it. The web view and the
// embedded mail body keep the relative path (the mail builder turns it into a content id), the
// linked mail body points at the user's site.
class CPageKindContext : public IPageContext
{
public:
    CPageKindContext(const IPageContext& inner, NewsletterPageKind kind, const QString& siteBase)
        : m_inner(inner), m_kind(kind), m_siteBase(siteBase)
    {
    }
    const IPageNewsletter* GetCurrentNewsletter() const override { return m_inner.GetCurrentNewsletter(); }
    QString GetServerBaseUrl() const override { return m_inner.GetServerBaseUrl(); }
    QString GetUnsubscribeText() const override { return m_inner.GetUnsubscribeText(); }
    QString MakeResourceUrl(const QString& relativePath) const override
    {
        switch (m_kind)
        {
        case Preview:
        case Edit:
            return m_inner.MakeResourceUrl(AddressOfPath(relativePath));
        case MailEmbedded:
            return AddressOfPath(relativePath);
        case MailLinked:
            return m_siteBase + QLatin1Char('/') +
                   (relativePath.startsWith(QLatin1Char('/')) ? relativePath.mid(1) : relativePath);
        default:
            return relativePath;
        }
    }

private:
    const IPageContext& m_inner;
    NewsletterPageKind m_kind;
    QString m_siteBase;
};

QString ResolvedHex(const CNdbColor& color, const CNdbPalette* palette)
{
    return palette ? palette->ResolveColor(color).ToHex() : color.ToHex();
}

QString ResolvedHexFromText(const QString& text, const CNdbPalette* palette)
{
    CNdbColor color;
    color.FromText(text);
    return ResolvedHex(color, palette);
}

QString LinkRuleParts(const CNdbStyle* style, int colorField, const QString& decoration,
                      const CNdbPalette* palette)
{
    QString parts;
    if (!style)
        return parts;
    CNdbFieldValue value;
    if (style->GetField(colorField, value) && value.GetColor() && value.GetColor()->GetKind() != NdbColorNone)
        parts += QLatin1String(" color:") + ResolvedHex(*value.GetColor(), palette) + QLatin1Char(';');
    if (!decoration.isEmpty())
        parts += QLatin1String(" text-decoration:") + decoration + QLatin1Char(';');
    return parts;
}

// A declaration that an element's name metadata gives it, and the longhands it stands for.
struct MetadataDeclaration
{
    QString property;
    QString value;
    QStringList replaces;
};

// A border's style or width as the editor writes it (a keyword or a length); anything else is not
// taken into CSS.
bool IsPlainBorderPart(const QString& part)
{
    const bool keyword =
        !part.isEmpty() &&
        std::all_of(part.begin(), part.end(), [](QChar c) { return IsAsciiLetter(c) || c == u'-'; });
    return keyword || ReadCssLength(part).has_value();
}

// The colours and the sides of the border that the editor keeps in a name text, palette colours
// resolved.
std::vector<MetadataDeclaration> MetadataDeclarations(const QString& metadata, const CNdbPalette* palette)
{
    std::vector<MetadataDeclaration> found;
    for (const char* key : {"background-color", "color"})
    {
        const QString value = GetNameMetadataText(metadata, QLatin1String(key));
        if (!value.isEmpty())
            found.push_back({QLatin1String(key), ResolvedHexFromText(value, palette), {}});
    }
    for (const char* side : {"top", "right", "bottom", "left"})
    {
        const QString border = QLatin1String("border-") + QLatin1String(side);
        const QString value =
            GetNameMetadataText(metadata, QLatin1String("src_border_") + QLatin1String(side));
        QStringList parts;
        if (!value.isEmpty())
            SplitText(parts, value.trimmed(), QStringLiteral(" "));
        if (parts.size() != 3 || !IsPlainBorderPart(parts[0]) || !IsPlainBorderPart(parts[1]))
            continue;
        found.push_back(
            {border,
             QStringLiteral("%1 %2 %3").arg(parts[0], parts[1], ResolvedHexFromText(parts[2], palette)),
             {border + QLatin1String("-color"), border + QLatin1String("-style"),
              border + QLatin1String("-width")}});
    }
    return found;
}

// The edit page shows the colours and borders of the metadata through rules on the name texts
// that carry them, so that the elements keep the style attributes the layout gave them: a save
// then stores what the person changed and nothing the page added for the show. The rules win over
// the style attributes, as the metadata does in every other page.
QString NameMetadataRules(CX2Element* root, const CNdbPalette* palette)
{
    QSet<QString> names;
    QString rules;
    ForEachNode(root,
                [&](CX2Element* node)
                {
                    const CX2Attribute* attribute = node->GetKind() == CX2Element::Element
                                                        ? node->FindAttribute(QStringLiteral("name"))
                                                        : nullptr;
                    if (!attribute || names.contains(attribute->GetValue()))
                        return;
                    names.insert(attribute->GetValue());
                    const std::vector<MetadataDeclaration> found =
                        MetadataDeclarations(attribute->GetValue(), palette);
                    if (found.empty())
                        return;
                    CX2StyleSheet rule(QLatin1String("[name=") +
                                       WriteCssString(DecodeCharacterReferences(attribute->GetValue())) +
                                       u']');
                    for (const MetadataDeclaration& declaration : found)
                        rule.SetDeclaration({CssPropertyIdFromName(declaration.property), declaration.value,
                                             declaration.property, true});
                    rules += WriteCssRule(rule) + PageLineEnd;
                });
    return rules;
}

// The layout names a picture by the path its file is stored under ("img/a b.png", even
// "img/a%20b.png"), while a browser and the mail's fetch read a source as an address, which the
// local server decodes once: such a name is written as the address of its path. Empty for an
// address that names no stored file, which stays as it is.
QString StoredNameAsAddress(const IPageNewsletter& newsletter, const QString& address)
{
    const qsizetype query = address.indexOf(u'?');
    const QString path = query < 0 ? address : address.left(query);
    if (!newsletter.HoldsResourcePath(path))
        return QString();
    const QString written = AddressOfPath(path) + address.mid(path.size());
    return written == address ? QString() : written;
}

// The imported page's rules for the head, cleaned as every style text from a document is. The
// pictures they name are written as those of the body are in the page kind.
QString PageSheetCss(const IPageNewsletter& newsletter, NewsletterPageKind kind)
{
    QString sheet = newsletter.GetPageSheet();
    if (sheet.isEmpty())
        return QString();
    if (kind == MailLinked)
        sheet = MakeCssAddressesAbsolute(sheet, GetSiteBaseAddress(newsletter));
    else if (kind == Preview || kind == MailEmbedded)
        sheet = ReplaceCssUrls(sheet, [&newsletter](const QString& address)
                               { return StoredNameAsAddress(newsletter, address); });
    return CleanCss(sheet) + PageLineEnd;
}

// The words of a color-scheme that CSS knows, and nothing else of the stored text.
QString SchemeWords(const QString& stored)
{
    static const QStringList words{QStringLiteral("normal"), QStringLiteral("light"), QStringLiteral("dark"),
                                   QStringLiteral("only")};
    QStringList kept;
    for (const QString& word : stored.toLower().split(u' ', Qt::SkipEmptyParts))
    {
        if (words.contains(word))
            kept.append(word);
    }
    return kept.join(u' ');
}

void WriteHead(QString& page, NewsletterPageKind kind, const QString& generator, const IPageContext& context,
               const IPageNewsletter& newsletter, CX2Element* body)
{
    const IPageNewsletter* current = context.GetCurrentNewsletter();
    page += QLatin1String("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">") +
            PageLineEnd;
    page += QLatin1String("<html xmlns=\"http://www.w3.org/1999/xhtml\">") + PageLineEnd;
    page += QLatin1String("<head>") + PageLineEnd;
    page += QLatin1String("<title>") +
            EncodeHtmlEntities(current ? current->GetNewsletterText(NewsletterTitleField) : QString()) +
            QLatin1String("</title>") + PageLineEnd;
    if (kind == MailEmbedded || kind == MailLinked)
        page +=
            QLatin1String("<meta http-equiv=\"Content-type\" content=\"text/html; charset=iso-8859-1\" />");
    else
        page += QLatin1String("<meta http-equiv=\"Content-type\" content=\"text/html; charset=utf-8\" />");
    page += PageLineEnd;
    page += QLatin1String("<meta name=\"generator\" content=\"") + generator + QLatin1String("\" />") +
            PageLineEnd;
    // A reader's program shows a page made for a dark scheme dark, as the page's browser did.
    const QString colorScheme = SchemeWords(newsletter.GetPageColorScheme());
    if (!colorScheme.isEmpty())
        page += QLatin1String("<meta name=\"color-scheme\" content=\"") + colorScheme +
                QLatin1String("\" />") + PageLineEnd +
                QLatin1String("<meta name=\"supported-color-schemes\" content=\"") + colorScheme +
                QLatin1String("\" />") + PageLineEnd;

    const CNdbStyle* style = newsletter.GetPageStyle();
    const CNdbPalette* palette = newsletter.GetPalette();
    page += QLatin1String("<style type=\"text/css\">") + PageLineEnd;
    page +=
        QLatin1String("a {") +
        LinkRuleParts(style, StyleLinkColor, style ? style->GetLinkDecorationText() : QString(), palette) +
        QLatin1String(" }") + PageLineEnd;
    page += QLatin1String("a:visited { ") +
            LinkRuleParts(style, StyleVisitedLinkColor,
                          style ? style->GetVisitedLinkDecorationText() : QString(), palette) +
            QLatin1String(" }") + PageLineEnd;
    page += QLatin1String("a:hover {") +
            LinkRuleParts(style, StyleHoverLinkColor, style ? style->GetHoverLinkDecorationText() : QString(),
                          palette) +
            QLatin1String(" }") + PageLineEnd;
    if (kind != MailEmbedded && kind != MailLinked)
    {
        page += QLatin1String("img { border:none; }") + PageLineEnd;
        page += BuildNewsletterCss(&context);
    }
    // The page's phone, print and dark-scheme rules travel in every page, the mail too: a mail
    // program that reads media rules reads them in the head.
    page += PageSheetCss(newsletter, kind);
    if (!colorScheme.isEmpty())
    {
        CX2StyleSheet root(QStringLiteral(":root"));
        root.SetPropertyByName(QStringLiteral("color-scheme"), colorScheme);
        page += WriteCssRule(root) + PageLineEnd;
    }
    page += QLatin1String("</style>") + PageLineEnd;
    if (kind == Edit)
    {
        page += QLatin1String("<style type=\"text/css\">") + PageLineEnd;
        page += QLatin1String(".sys_table { border:0px solid #ff0000; }") + PageLineEnd;
        page += QLatin1String(".sys_table td { border:1px dashed #ff8400; }") + PageLineEnd;
        page += QLatin1String(".sys_div { border:1px dashed #ff00ff; }") + PageLineEnd;
        page += NameMetadataRules(body, palette);
        page += QLatin1String("</style>") + PageLineEnd;
    }
    page += QLatin1String("</head>") + PageLineEnd;
    page += newsletter.KeepsPageTextLook() ? QLatin1String("<body") : QLatin1String("<body class=\"normal\"");
    // The page's rules in the head that name the body's classes find it.
    if (const QString classes = newsletter.GetPageClasses();
        !classes.isEmpty() && newsletter.KeepsPageTextLook())
        page += QLatin1String(" class=\"") + EncodeHtmlEntities(classes) + QLatin1Char('"');
    // A reader's program picks the fonts, the hyphenation and the voice of the text by it.
    if (const QString language = newsletter.GetPageLanguage(); !language.isEmpty())
        page += QStringLiteral(" lang=\"%1\" xml:lang=\"%1\"").arg(EncodeHtmlEntities(language));
    if (style)
    {
        QString css;
        WriteRecordCss(css, style, &context);
        // Free CSS text may hold double quotes, which would end the attribute.
        css.replace(QLatin1Char('"'), QLatin1Char('\''));
        page += QLatin1String(" style=\"") + css + QLatin1Char('"');
    }
    page += QLatin1Char('>') + PageLineEnd;
}

// The classes by which the edit page draws the outlines of the editor's tables and boxes leave;
// a page's own classes stay with its tables and divs.
void RemoveGuideClasses(CX2Element* node)
{
    CX2Attribute* classes = node->FindAttribute(QStringLiteral("class"));
    if (!classes)
        return;
    const QStringList names = ClassNames(classes->GetValue());
    QStringList kept;
    for (const QString& name : names)
    {
        if (name != TableGuideClass && name != BoxGuideClass)
            kept.append(name);
    }
    if (!kept.isEmpty() && kept.size() == names.size())
        return;
    if (kept.isEmpty())
        node->RemoveAttribute(classes);
    else
        classes->SetValue(kept.join(u' '));
}

// A bookmark (an anchor wrapped in code) becomes the bare anchor. Reads the node's subtree, so it
// must see it before any visit of the same walk changes its descendants.
void ConvertBookmark(CX2Element* node)
{
    if (!IsTagNamed(node, QStringLiteral("code")))
        return;
    CX2Element* anchor = node->FindElementByName(QStringLiteral("a"));
    if (!anchor)
        return;
    const QString name = anchor->GetAttributeValue(QStringLiteral("name"));
    if (name.isEmpty())
        return;
    node->RemoveAllAttributes();
    node->RemoveAllChildren();
    node->SetName(QStringLiteral("a"));
    node->SetAttribute(QStringLiteral("name"), name);
    node->SetSelfClosing(true);
}

// The first style element that the edit page carried in its body.
NodeVisit SavedEditorStyleDrop()
{
    return [dropped = false](CX2Element* node) mutable
    {
        if (dropped || !IsTagNamed(node, QStringLiteral("style")) ||
            node->GetAttributeValue(QStringLiteral("id")).compare(SystemStyleId, Qt::CaseInsensitive) != 0)
            return;
        node->SetKind(CX2Element::Empty);
        dropped = true;
    };
}

// Every picture of the tree that names a stored file, by its address.
void WriteStoredNamesAsAddresses(CX2Element& root, const IPageNewsletter& newsletter)
{
    ReplacePictureAddresses(root, [&newsletter](const QString& address)
                            { return StoredNameAsAddress(newsletter, address); });
}

// Parses the body and makes it what the page kind shows. Changes of a node that depend on no
// other node share a walk: a body of thousands of boxes is walked a few times, not once a pass.
// False for a body that cannot be read to its end: no page shows or sends a part of it.
bool BuildBody(CX2Validator& document, const QString& html, NewsletterPageKind kind,
               const IPageContext& context, const IPageNewsletter& newsletter, MergeFieldSet* usedMergeFields,
               const LinkTrackerMap* linkTrackers, const QString& siteBase, CServerCodeGate& gate)
{
    // The nodes of a large layout, packed into shared blocks in the order they are made, are read
    // in that order by the walks, and go back a block at a time instead of one by one.
    const CNdbArena arena(CNdbArena::Pages::Small);
    if (!document.ParseHtml(html))
        return false;
    CX2Element* root = &document.GetRoot();

    const bool mail = kind == MailEmbedded || kind == MailLinked;
    if (kind == MailLinked)
        MakeAddressesAbsolute(root, siteBase);
    // The edit page keeps the names as the layout holds them: the editor stores what it shows.
    if (kind == Preview || kind == MailEmbedded)
        WriteStoredNamesAsAddresses(*root, newsletter);
    // The edit page shows the metadata through its style sheet (NameMetadataRules).
    if (kind != Edit)
        ApplyNameMetadataStyles(root, newsletter.GetPalette());

    const bool personal = kind != Preview && kind != Edit;
    NodeVisits sizesFieldsAndLinks;
    if (mail)
        sizesFieldsAndLinks.before.push_back(SetImageSizeAttributes);
    if (personal)
    {
        sizesFieldsAndLinks.before.push_back(
            MergeFieldVisit(kind, newsletter.GetSenderText(SenderSiteTypeField), usedMergeFields, gate));
        // After the content: a link that goes takes its content along, and the merge fields in
        // there must still count as used.
        sizesFieldsAndLinks.after.push_back(LinkActionVisit(kind, context, newsletter, linkTrackers, gate));
    }
    // A mail body's boxes become tables in the same walk.
    if (mail)
        ConvertBoxesToTables(root, sizesFieldsAndLinks);
    else if (!sizesFieldsAndLinks.IsEmpty())
        ForEachNodeVisitAll(root, sizesFieldsAndLinks);

    // A bookmark reads its anchor as the merge fields and links above left it.
    NodeVisits cleaning;
    if (kind != Edit)
    {
        cleaning.before.push_back(ConvertBookmark);
        cleaning.before.push_back(StripEditorAttributes);
    }
    cleaning.before.push_back(SavedEditorStyleDrop());
    StyledElements styled;
    if (mail)
        cleaning.before.push_back(StyledElementCollector(styled));
    ForEachNodeVisitAll(root, cleaning);
    if (mail)
        InlineMailStyles(styled, context, newsletter);
    // Last, so that nothing a pass made of the layout's data (a border from the editor's
    // metadata, an address built from the site's) leaves as code.
    RemoveActiveContent(*root);
    return true;
}

// The layout's body as the page kind shows it.
bool BuildPageBody(CX2Validator& document, NewsletterPageKind kind, const IPageContext& context,
                   const IPageNewsletter& newsletter, MergeFieldSet* usedMergeFields,
                   const LinkTrackerMap* linkTrackers, const QString& siteBase, CServerCodeGate& gate)
{
    QString html = newsletter.GetBodyHtml();
    html.remove(context.GetServerBaseUrl());
    return BuildBody(document, html, kind, context, newsletter, usedMergeFields, linkTrackers, siteBase,
                     gate);
}

// Writes the body and the page's ending straight into the page, which grows once to its final
// length: a body of several megabytes is neither copied again nor moved while it grows.
void AppendBodyAndEnding(QString& page, const CX2Validator& document, const QString& ending)
{
    page.reserve(page.size() + document.WrittenHtmlLength() + ending.size());
    PrefaultForWriting(page.data() + page.size(), size_t(page.capacity() - page.size()) * sizeof(QChar));
    document.WriteHtml(page);
    page += ending;
}
} // namespace

QString GetSiteBaseAddress(const IPageNewsletter& newsletter)
{
    QString base = newsletter.GetSenderText(SenderSiteUrlField).trimmed();
    QString folder = newsletter.GetSenderText(SenderWebViewFolderField).trimmed();
    if (!folder.isEmpty())
    {
        if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        if (folder.startsWith(QLatin1Char('/')))
            folder.remove(0, 1);
        base += folder;
    }
    // Addresses on the site follow with one "/", whether or not the site was typed with one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString GetSiteRootAddress(const IPageNewsletter& newsletter)
{
    QString root = newsletter.GetSenderText(SenderSiteUrlField);
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

void ApplyNameMetadataStyles(CX2Element* element, const CNdbPalette* palette)
{
    ForEachNode(
        element,
        [palette](CX2Element* node)
        {
            const CX2Attribute* name = node->GetKind() == CX2Element::Element
                                           ? node->FindAttribute(QStringLiteral("name"))
                                           : nullptr;
            const std::vector<MetadataDeclaration> found =
                name ? MetadataDeclarations(name->GetValue(), palette) : std::vector<MetadataDeclaration>();
            // An element the metadata gives nothing keeps its style as written.
            if (found.empty())
                return;
            CX2StyleSheet declarations;
            CX2CssParser().ParseDeclarations(node->GetAttributeValue(QStringLiteral("style")), declarations);
            for (const MetadataDeclaration& declaration : found)
            {
                declarations.SetPropertyByName(declaration.property, declaration.value);
                for (const QString& longhand : declaration.replaces)
                    declarations.RemoveProperty(CssPropertyIdFromName(longhand));
            }
            node->SetAttribute(QStringLiteral("style"), declarations.FormatDeclarations(true));
        });
}

void StripEditorAttributes(CX2Element* node)
{
    if (node->GetKind() != CX2Element::Element)
        return;
    if (const CX2Attribute* name = node->FindAttribute(QStringLiteral("name")))
    {
        if (node->GetName() != QLatin1String("a") || node->FindAttribute(QStringLiteral("href")))
            node->RemoveAttribute(name);
    }
    if (node->GetName() == QLatin1String("table") || node->GetName() == QLatin1String("div"))
        RemoveGuideClasses(node);
}

void DropSavedEditorStyle(CX2Validator& document)
{
    ForEachNode(&document.GetRoot(), SavedEditorStyleDrop());
}

bool GenerateNewsletterPage(const QString& generator, QString& output, NewsletterPageKind kind,
                            const IPageContext& context, const IPageNewsletter& newsletter,
                            MergeFieldSet* usedMergeFields, const LinkTrackerMap* linkTrackers)
{
    try
    {
        const QString siteBase = GetSiteBaseAddress(newsletter);
        const CPageKindContext kindContext(context, kind, siteBase);
        CX2Validator document;
        CServerCodeGate gate;
        if (!BuildPageBody(document, kind, kindContext, newsletter, usedMergeFields, linkTrackers, siteBase,
                           gate))
            return false;
        QString page;
        if (kind == WebView)
            page += gate.Own(WebViewPrologue(newsletter.GetSenderText(SenderSiteTypeField)));
        WriteHead(page, kind, generator, kindContext, newsletter, &document.GetRoot());
        if (kind == WebView)
            page += gate.Own(UnsubscribeBanner(kindContext));
        else if (kind == Edit)
            page += QLatin1String("<style type=\"text/css\" id=\"KV_SYSTEM_STYLE_ID\">") + PageLineEnd +
                    BuildNewsletterCss(&kindContext) + QLatin1String("</style>") + PageLineEnd;
        QString ending;
        if (kind == MailEmbedded || kind == MailLinked)
            ending += OpenTrackingImage(newsletter);
        ending += QLatin1String("</body>") + PageLineEnd + QLatin1String("</html>") + PageLineEnd;
        AppendBodyAndEnding(page, document, ending);
        // Whatever of the layout, its styles or the imported page's sheet a server would run is
        // written as text; the program's own code goes in after that look.
        if (!gate.Pass(page))
            return false;
        output = page;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool GenerateNewsletterPage(const QString& generator, QString& output, NewsletterPageKind kind,
                            const IPageContext& context, const ndb::CNdbNewsletter& newsletter,
                            MergeFieldSet* usedMergeFields, const LinkTrackerMap* linkTrackers)
{
    const CNewsletterPageSource source(newsletter);
    return GenerateNewsletterPage(generator, output, kind, context, source, usedMergeFields, linkTrackers);
}
