#include "webserver/MailBody.h"

#include "base/TextHelpers.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbStyle.h"
#include "webserver/ClassNames.h"
#include "webserver/CssWriters.h"
#include "webserver/PageSources.h"
#include "webserver/PageTreeWalk.h"
#include "x2/ConditionalComment.h"
#include "x2/CssProperties.h"
#include "x2/CssValues.h"
#include "x2/NameMetadata.h"
#include "x2/PageAddresses.h"
#include "x2/X2CssParser.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QHash>
#include <QRegularExpression>

#include <map>
#include <optional>
#include <set>

using namespace ndb;

namespace
{
const QString Style = QStringLiteral("style");

bool IsOneOf(const CX2Element* node, std::initializer_list<const char*> names)
{
    if (node->GetKind() != CX2Element::Element)
        return false;
    for (const char* name : names)
    {
        if (node->GetName() == QLatin1String(name))
            return true;
    }
    return false;
}

// The layout editor marks each box it makes with its guide class, and its Box Properties keep a
// pair in the box's name metadata that no other element carries. A page's own divs (a centred
// frame, columns side by side) are the page's layout: rebuilt as tables, they would stack.
bool IsEditorBox(const CX2Element* node)
{
    if (!IsOneOf(node, {"div"}))
        return false;
    static const QString boxPair = QStringLiteral("src_overflow_expanded");
    if (HasClassName(node->GetAttributeValue(QStringLiteral("class")), BoxGuideClass))
        return true;
    const CX2Attribute* name = node->FindAttribute(QStringLiteral("name"));
    return name && !GetNameMetadataText(name->GetValue(), boxPair).isEmpty();
}

bool IsTableDeclaration(int id)
{
    static const std::set<int> ids = []
    {
        std::set<int> set;
        for (const char* name : {"border",
                                 "border-left",
                                 "border-top",
                                 "border-right",
                                 "border-bottom",
                                 "border-width",
                                 "border-left-width",
                                 "border-top-width",
                                 "border-right-width",
                                 "border-bottom-width",
                                 "border-color",
                                 "border-left-color",
                                 "border-top-color",
                                 "border-right-color",
                                 "border-bottom-color",
                                 "border-style",
                                 "border-left-style",
                                 "border-top-style",
                                 "border-right-style",
                                 "border-bottom-style",
                                 "margin-left",
                                 "margin-right"})
            set.insert(CssPropertyIdFromName(QLatin1String(name)));
        return set;
    }();
    return id != 0 && ids.count(id) != 0;
}

std::unique_ptr<CX2Element> MakeSpacer(const QString& cellStyle)
{
    auto table = std::make_unique<CX2Element>(QStringLiteral("table"));
    table->SetAttribute(QStringLiteral("cellpadding"), QStringLiteral("0"));
    table->SetAttribute(QStringLiteral("cellspacing"), QStringLiteral("0"));
    auto row = std::make_unique<CX2Element>(QStringLiteral("tr"));
    auto cell = std::make_unique<CX2Element>(QStringLiteral("td"));
    cell->SetAttribute(Style, cellStyle);
    cell->AppendChild(std::make_unique<CX2Element>(CX2Element::Text, QStringLiteral("&nbsp;")));
    row->AppendChild(std::move(cell));
    table->AppendChild(std::move(row));
    return table;
}

// A box's style split between the table that stands for the box and its cell; the vertical
// margins, when the style gives them, become spacers.
struct BoxStyle
{
    QString table;
    QString cell;
    std::optional<QString> top;
    std::optional<QString> bottom;
    bool fillsWidth{true};
};

QString Keyword(const QString& value)
{
    return value.trimmed().toLower();
}

// Whether a box of these declarations is as wide as its container where the program shows it: a
// block of no width of its own that neither floats nor leaves the flow.
bool TakesContainerWidth(const CX2StyleSheet& declarations)
{
    static const int width = CssPropertyIdFromName(QStringLiteral("width"));
    static const int floating = CssPropertyIdFromName(QStringLiteral("float"));
    static const int display = CssPropertyIdFromName(QStringLiteral("display"));
    static const int position = CssPropertyIdFromName(QStringLiteral("position"));
    QString value;
    if (declarations.GetPropertyValue(width, value))
        return false;
    if (declarations.GetPropertyValue(floating, value) && Keyword(value) != QLatin1String("none"))
        return false;
    if (declarations.GetPropertyValue(display, value) && Keyword(value) != QLatin1String("block"))
        return false;
    return !declarations.GetPropertyValue(position, value) ||
           (Keyword(value) != QLatin1String("absolute") && Keyword(value) != QLatin1String("fixed"));
}

// Whether the table of a box keeps a margin at its left or right: stretched to the full width, it
// would stand out of its container by that margin.
bool HasSideMargins(const CX2StyleSheet& table)
{
    static const int margin = CssPropertyIdFromName(QStringLiteral("margin"));
    static const int marginLeft = CssPropertyIdFromName(QStringLiteral("margin-left"));
    static const int marginRight = CssPropertyIdFromName(QStringLiteral("margin-right"));
    QString value;
    for (const int side : {marginLeft, marginRight})
    {
        if (table.GetPropertyValue(side, value) && ParseIntText(value) != 0)
            return true;
    }
    if (!table.GetPropertyValue(margin, value))
        return false;
    const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
    return parts.size() != 4 || ParseIntText(parts[1]) != 0 || ParseIntText(parts[3]) != 0;
}

BoxStyle SplitBoxStyle(const QString& style)
{
    CX2StyleSheet declarations;
    CX2CssParser().ParseDeclarations(style, declarations);
    static const int margin = CssPropertyIdFromName(QStringLiteral("margin"));
    static const int marginTop = CssPropertyIdFromName(QStringLiteral("margin-top"));
    static const int marginBottom = CssPropertyIdFromName(QStringLiteral("margin-bottom"));
    CX2StyleSheet table;
    CX2StyleSheet cell;
    BoxStyle split;
    for (int i = 0; i < declarations.GetDeclarationCount(); ++i)
    {
        const CX2CssDeclaration declaration = declarations.GetDeclaration(i);
        if (IsTableDeclaration(declaration.id))
        {
            table.SetDeclaration(declaration);
        }
        else if (declaration.id == margin)
        {
            const QString value = declaration.value.trimmed();
            QStringList parts;
            SplitText(parts, value, QStringLiteral(" "));
            QString right, left;
            switch (parts.size())
            {
            case 1:
                split.top = split.bottom = right = left = parts[0];
                break;
            case 2:
                split.top = split.bottom = parts[0];
                right = left = parts[1];
                break;
            case 3:
                split.top = parts[0];
                split.bottom = parts[2];
                right = left = parts[1];
                break;
            case 4:
                split.top = parts[0];
                right = parts[1];
                split.bottom = parts[2];
                left = parts[3];
                break;
            default:
                table.StoreProperty(margin, value);
                continue;
            }
            table.StoreProperty(margin, QStringLiteral("0 %1 0 %2").arg(right, left));
        }
        else if (declaration.id == marginTop)
        {
            split.top = declaration.value;
            table.SetDeclaration(declaration);
        }
        else if (declaration.id == marginBottom)
        {
            split.bottom = declaration.value;
            table.SetDeclaration(declaration);
        }
        else
        {
            cell.SetDeclaration(declaration);
        }
    }
    split.fillsWidth = TakesContainerWidth(declarations) && !HasSideMargins(table);
    split.table = table.FormatDeclarations(true);
    split.cell = cell.FormatDeclarations(true);
    return split;
}

// The spacer tables that stand for a box's vertical margins, which many mail readers ignore.
struct BoxSpacers
{
    std::unique_ptr<CX2Element> above;
    std::unique_ptr<CX2Element> below;
};

// Turns the boxes of one tree into tables. A layout has a few box styles and thousands of
// boxes: each style is split once, and the spacers of one height share their style text.
class CBoxConverter
{
public:
    explicit CBoxConverter(const NodeVisits& visits) : m_visits(visits) {}

    // A node's child list is rebuilt once with its boxes converted and their spacers beside
    // them, so a layout of thousands of boxes costs one pass rather than a search per box.
    void ConvertUnder(CX2Element* node)
    {
        m_visits.Before(node);
        if (HasBoxChild(node))
        {
            for (std::unique_ptr<CX2Element>& child : node->TakeChildren())
            {
                if (!IsEditorBox(child.get()))
                {
                    node->AppendChild(std::move(child));
                    continue;
                }
                BoxSpacers spacers = ConvertBox(child.get());
                if (spacers.above)
                    node->AppendChild(std::move(spacers.above));
                node->AppendChild(std::move(child));
                if (spacers.below)
                    node->AppendChild(std::move(spacers.below));
            }
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
            ConvertUnder(node->GetChild(i));
        m_visits.After(node);
    }

private:
    static bool HasBoxChild(const CX2Element* node)
    {
        for (int i = 0; i < node->GetChildCount(); ++i)
        {
            if (IsEditorBox(node->GetChild(i)))
                return true;
        }
        return false;
    }

    const BoxStyle& SplitOnce(const QString& style)
    {
        auto found = m_styles.find(style);
        if (found == m_styles.end())
            found = m_styles.insert(style, SplitBoxStyle(style));
        return *found;
    }

    std::unique_ptr<CX2Element> Spacer(const QString& height)
    {
        if (height.isEmpty() || ParseIntText(height) == 0)
            return nullptr;
        auto found = m_spacerStyles.find(height);
        if (found == m_spacerStyles.end())
            found = m_spacerStyles.insert(
                height, QStringLiteral("line-height:1px;font-size:1px;height:%1;").arg(height));
        return MakeSpacer(*found);
    }

    BoxSpacers ConvertBox(CX2Element* div)
    {
        auto cell = std::make_unique<CX2Element>(QStringLiteral("td"));
        cell->AppendChildren(div->TakeChildren());
        QString top, bottom;
        bool fillsWidth = true;
        for (int i = div->GetAttributeCount() - 1; i >= 0; --i)
        {
            CX2Attribute* attribute = div->GetAttribute(i);
            if (attribute->GetName() != Style)
            {
                cell->AppendAttribute(div->DetachAttribute(attribute));
                continue;
            }
            const BoxStyle& split = SplitOnce(attribute->GetValue());
            fillsWidth = split.fillsWidth;
            if (split.top)
                top = *split.top;
            if (split.bottom)
                bottom = *split.bottom;
            if (split.table.isEmpty())
                div->DeleteAttributeAt(i);
            else
                attribute->SetValue(split.table);
            if (!split.cell.isEmpty())
                cell->AppendAttribute(std::make_unique<CX2Attribute>(Style, split.cell));
        }
        auto row = std::make_unique<CX2Element>(QStringLiteral("tr"));
        row->AppendChild(std::move(cell));
        div->AppendChild(std::move(row));
        div->SetName(QStringLiteral("table"));
        div->SetAttribute(QStringLiteral("cellpadding"), QStringLiteral("0"));
        div->SetAttribute(QStringLiteral("cellspacing"), QStringLiteral("0"));
        // A table is only as wide as its content: what a box as wide as its container centres
        // (a pasted centre's table, its words) would stand at the left.
        if (fillsWidth)
            div->SetAttribute(QStringLiteral("width"), QStringLiteral("100%"));
        return {Spacer(top), Spacer(bottom)};
    }

    const NodeVisits& m_visits;
    QHash<QString, BoxStyle> m_styles;
    QHash<QString, QString> m_spacerStyles;
};

// The inline CSS of a paragraph of the class: its style's spacing and font, in single quotes so
// that it fits a double-quoted attribute; empty without such a style. What the paragraph's own
// style sets stays out, as its own wins there: an imported page's paragraph carries the look of
// its class already, and written again it would lengthen every copy of it.
QString ParagraphCss(const QString& className, const QString& ownStyle, const IPageContext& context,
                     const IPageNewsletter& newsletter)
{
    const CNdbStyle* style = newsletter.FindStyleByTag(className);
    if (!style)
        return QString();
    CX2StyleSheet own;
    CX2CssParser().ParseDeclarations(ownStyle, own);
    CNdbStyle left = *style;
    for (const auto& [id, value] : style->GetFields())
    {
        const QString property = FieldPropertyName(id);
        if (!property.isEmpty() && own.SetsProperty(property))
            left.RemoveField(id);
    }
    QString css;
    WriteBoxSpacingCss(css, &left, &context);
    return css.replace(QLatin1Char('"'), QLatin1Char('\''));
}

const QString NoBorder = QStringLiteral("border:none;");

// Puts the declarations before those of the element's style. An element without a style of its
// own shares the declarations' text: a layout has thousands of paragraphs of one class.
void PutFirstInStyle(CX2Element* element, const QString& declarations)
{
    const QString own = element->GetAttributeValue(Style);
    element->SetAttribute(Style, own.isEmpty() ? declarations : declarations + own);
}

// The colour and decoration of the newsletter's links. Without a link colour, none: the mail
// then shows its links as the page's link rule does.
struct LinkLook
{
    QString color;
    QString decoration;
};

std::optional<LinkLook> NewsletterLinkLook(const IPageNewsletter& newsletter)
{
    const CNdbStyle* pageStyle = newsletter.GetPageStyle();
    CNdbFieldValue linkColor;
    if (!pageStyle || !pageStyle->GetField(StyleLinkColor, linkColor) || !linkColor.GetColor() ||
        linkColor.GetColor()->GetKind() == NdbColorNone)
        return std::nullopt;
    const CNdbPalette* palette = newsletter.GetPalette();
    const CNdbColor color = palette ? palette->ResolveColor(*linkColor.GetColor()) : *linkColor.GetColor();
    return LinkLook{color.ToHex(), pageStyle->GetLinkDecorationText()};
}

// The class rules of the style sheets that the program's page is shown with: the newsletter's
// styles and palette colours, which a mail does not carry, and the page's own style elements. A
// rule of one part with classes counts; one of a media block may not hold where the mail is read.
// The program's page has a document type: classes match in their letter case, as it shows them.
class CClassRules
{
public:
    CClassRules(const QString& newsletterCss, const QList<CX2Element*>& styleElements)
        : m_sheets(ReadSheets(newsletterCss, styleElements)),
          m_match(ClassRules(m_sheets), DocumentMode::Standards)
    {
    }

    // The value that the winning class rule that selects the element gives the property, as a
    // browser takes it; empty without one.
    QString ValueFor(const CX2Element* element, int property) const
    {
        return m_match.ValueFor(*element, property);
    }

private:
    static X2StyleSheetList ReadSheets(const QString& newsletterCss, const QList<CX2Element*>& styleElements)
    {
        X2StyleSheetList rules;
        const CX2CssParser parser;
        parser.ParseStyleSheet(newsletterCss, rules);
        for (const CX2Element* style : styleElements)
        {
            QString css;
            style->AppendInnerText(css);
            parser.ParseStyleSheet(css, rules);
        }
        return rules;
    }

    static std::vector<const CX2StyleSheet*> ClassRules(const X2StyleSheetList& sheets)
    {
        std::vector<const CX2StyleSheet*> rules;
        for (const std::unique_ptr<CX2StyleSheet>& rule : sheets)
        {
            if (!rule->IsInsideAtRule() && rule->GetSelectorPartCount() == 1 &&
                rule->GetSelectorId(0).isEmpty() && !rule->GetSelectorClass(0).isEmpty())
                rules.push_back(rule.get());
        }
        return rules;
    }

    const X2StyleSheetList m_sheets;
    const CCssRuleMatch m_match;
};

// Whether a rule of the imported page's sheet in the head gives every link a value of the property,
// as a rule for links alone ("a { color:#0b6fb8 }") does outside any block. It stands in the head
// after the newsletter's link colour and wins over it there, as it did in the page.
bool HeadGivesLinks(const X2StyleSheetList& pageSheet, const QString& property)
{
    return std::any_of(pageSheet.begin(), pageSheet.end(),
                       [&property](const std::unique_ptr<CX2StyleSheet>& rule)
                       {
                           if (rule->IsInsideAtRule() || !rule->IsSelectorSupported() ||
                               rule->GetSelectorPartCount() != 1)
                               return false;
                           const CX2CssSelectorPart& part = rule->GetSelectorPart(0);
                           return part.element.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 &&
                                  part.classes.isEmpty() && part.id.isEmpty() && part.attributes.empty() &&
                                  part.pseudoClasses.empty() && rule->SetsProperty(property);
                       });
}

// The newsletter's link colour and decoration go into each link, as a mail program may not read
// the page's link rule; a link whose own style or class gives it a colour or a decoration (a
// button's white text) keeps that, which the mail then carries in the link itself. An imported
// page's rule for links gives them theirs from the head, as the view shows them.
void InlineLinkStyles(const StyledElements& styled, const IPageContext& context,
                      const IPageNewsletter& newsletter)
{
    const std::optional<LinkLook> look = NewsletterLinkLook(newsletter);
    if (!look || styled.links.isEmpty())
        return;
    static const int color = CssPropertyIdFromName(QStringLiteral("color"));
    static const int decoration = CssPropertyIdFromName(QStringLiteral("text-decoration"));
    const CClassRules classRules(BuildNewsletterCss(&context), styled.styleElements);
    const CX2CssParser parser;
    X2StyleSheetList pageSheet;
    parser.ParseStyleSheet(newsletter.GetPageSheet(), pageSheet);
    const struct
    {
        int id;
        const char* name;
        QString newsletterValue;
    } properties[] = {
        {color, "color", HeadGivesLinks(pageSheet, QStringLiteral("color")) ? QString() : look->color},
        {decoration, "text-decoration",
         HeadGivesLinks(pageSheet, QStringLiteral("text-decoration")) ? QString() : look->decoration}};
    for (CX2Element* link : styled.links)
    {
        CX2StyleSheet own;
        parser.ParseDeclarations(link->GetAttributeValue(Style), own);
        QString css;
        for (const auto& property : properties)
        {
            QString value;
            if (own.GetPropertyValue(property.id, value))
                continue;
            value = classRules.ValueFor(link, property.id);
            if (value.isEmpty())
                value = property.newsletterValue;
            if (!value.isEmpty())
                css += QLatin1String(property.name) + QLatin1Char(':') + value + QLatin1Char(';');
        }
        if (!css.isEmpty())
            PutFirstInStyle(link, css.replace(QLatin1Char('"'), QLatin1Char('\'')));
    }
}

QString ContentId(const ContentIdForm& form, qsizetype number)
{
    return form.prefix + QStringLiteral("%1@").arg(number, 3, 10, QLatin1Char('0')) + form.domain;
}

// Whether the address is a picture the mail carries as a part of its own: not one already
// inside the mail (a content id, an embedded data: picture) and not the open-tracking image,
// which must be fetched from the site to count an opening.
bool IsMailPicture(const QString& address)
{
    return !address.isEmpty() && !address.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive) &&
           !address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) &&
           !address.contains(QLatin1String("admin/i."));
}

// The content id of the picture at the address: the one it already has in the part map, else a
// new one numbered after the pictures there.
QString PartFor(ContentIdPartMap& parts, const QString& address, const ContentIdForm& form)
{
    for (const auto& [cid, known] : parts)
    {
        if (known == address)
            return cid;
    }
    const QString cid = ContentId(form, qsizetype(parts.size()) + 1);
    parts[cid] = address;
    return cid;
}

// Whether the address leads elsewhere than the newsletter's own files: it has a scheme
// ("https:", "cid:", "data:") or a host ("//...").
bool IsElsewhere(const QString& address)
{
    static const QRegularExpression elsewhere(QStringLiteral("^([a-z][a-z0-9+.-]*:|//)"),
                                              QRegularExpression::CaseInsensitiveOption);
    return elsewhere.match(address).hasMatch();
}

// The relative address of one of the newsletter's files on the site, with one "/" between.
QString OnSite(const QString& siteBase, const QString& address)
{
    return siteBase + u'/' + (address.startsWith(u'/') ? address.mid(1) : address);
}

// The address on the site of a url() that names one of the newsletter's files; none for another.
QString UrlOnSite(const QString& siteBase, const QString& address)
{
    return IsElsewhere(address) ? QString() : OnSite(siteBase, address);
}
} // namespace

QString MakeCssAddressesAbsolute(const QString& css, const QString& siteBase)
{
    return ReplaceCssUrls(css, [&](const QString& address) { return UrlOnSite(siteBase, address); });
}

void MakeAddressesAbsolute(CX2Element* root, const QString& siteBase)
{
    ForEachNode(root,
                [&](CX2Element* node)
                {
                    if (node->GetKind() == CX2Element::Comment)
                        PassIntoConditionalComment(node, [&](CX2Element* markup)
                                                   { MakeAddressesAbsolute(markup, siteBase); });
                    else if (IsOneOf(node, {"img", "v:image", "v:fill"}))
                    {
                        CX2Attribute* src = node->FindAttribute(QStringLiteral("src"));
                        if (src && !src->GetValue().isEmpty() && !IsElsewhere(src->GetValue()))
                            src->SetValue(OnSite(siteBase, src->GetValue()));
                    }
                    else if (IsOneOf(node, {"a"}))
                    {
                        // A link to one of the newsletter's own files goes to its published copy:
                        // relative, it would lead nowhere in a reader's mailbox. Anchors, merge
                        // tokens and addresses with a scheme (http:, mailto:) stay.
                        CX2Attribute* href = node->FindAttribute(QStringLiteral("href"));
                        if (!href)
                            return;
                        const QString value = href->GetValue().trimmed();
                        if (value.isEmpty() || value.startsWith(QLatin1Char('#')) ||
                            value.startsWith(QLatin1String("[[[")) || value.contains(QLatin1Char(':')))
                            return;
                        href->SetValue(OnSite(siteBase, value));
                    }
                    else if (IsOneOf(node, {"table", "td", "div", "body"}))
                    {
                        CX2Attribute* background = node->FindAttribute(QStringLiteral("background"));
                        if (background && !background->GetValue().isEmpty() &&
                            !IsElsewhere(background->GetValue()))
                            background->SetValue(OnSite(siteBase, background->GetValue()));
                        if (CX2Attribute* style = node->FindAttribute(Style))
                            ReplaceStyleUrls(*style, [&](const QString& address)
                                             { return UrlOnSite(siteBase, address); });
                    }
                });
}

void ConvertBoxesToTables(CX2Element* root, const NodeVisits& visits)
{
    CBoxConverter(visits).ConvertUnder(root);
}

void SetImageSizeAttributes(CX2Element* node)
{
    if (!IsOneOf(node, {"img"}) || !node->FindAttribute(Style))
        return;
    CX2StyleSheet declarations;
    CX2CssParser().ParseDeclarations(node->GetAttributeValue(Style), declarations);
    for (const char* property : {"width", "height"})
    {
        QString value;
        if (!declarations.GetPropertyValue(CssPropertyIdFromName(QLatin1String(property)), value))
            continue;
        // The attributes count pixels: a percentage or any other unit stays in the style alone.
        const std::optional<CssLength> length = ReadCssLength(value);
        const int size = length ? int(length->number) : 0;
        if (size > 0 && (length->unit == QLatin1String("px") || length->unit.isEmpty()))
            node->SetAttribute(QLatin1String(property), QString::number(size));
    }
}

NodeVisit StyledElementCollector(StyledElements& found)
{
    return [&found](CX2Element* node)
    {
        if (IsOneOf(node, {"p"}))
            found.paragraphs.append(node);
        else if (IsOneOf(node, {"img"}))
            found.images.append(node);
        else if (IsOneOf(node, {"a"}))
            found.links.append(node);
        else if (IsOneOf(node, {"style"}))
            found.styleElements.append(node);
    };
}

void InlineMailStyles(const StyledElements& styled, const IPageContext& context,
                      const IPageNewsletter& newsletter)
{
    // A layout has a few paragraph styles and thousands of paragraphs, most of a class alike in
    // their own style: the CSS of each class and own style is written once.
    std::map<std::pair<QString, QString>, QString> cssOfClass;
    // A page's imported paragraphs keep the look their cells give them.
    const bool classLessAreNormal = !newsletter.KeepsPageTextLook();
    // The imported page's phone and dark rules in the head name its classes: a paragraph keeps
    // its class for them.
    const bool classesNamedInHead = !newsletter.GetPageSheet().isEmpty();
    for (CX2Element* paragraph : styled.paragraphs)
    {
        QString className = paragraph->GetAttributeValue(QStringLiteral("class"));
        if (className.isEmpty() && !classLessAreNormal)
            continue;
        if (className.isEmpty())
            className = QStringLiteral("normal");
        std::pair<QString, QString> key(className, paragraph->GetAttributeValue(Style));
        auto found = cssOfClass.find(key);
        if (found == cssOfClass.end())
            found = cssOfClass.emplace(key, ParagraphCss(className, key.second, context, newsletter)).first;
        const QString& css = found->second;
        if (css.isEmpty())
            continue;
        PutFirstInStyle(paragraph, css);
        if (const CX2Attribute* classAttribute = paragraph->FindAttribute(QStringLiteral("class"));
            classAttribute && !classesNamedInHead)
            paragraph->RemoveAttribute(classAttribute);
    }
    for (CX2Element* image : styled.images)
    {
        const QString style = image->GetAttributeValue(Style).toLower();
        bool bordered = false;
        for (const char* border :
             {"border:", "border-left:", "border-top:", "border-right:", "border-bottom:"})
            bordered = bordered || style.contains(QLatin1String(border));
        if (!bordered)
            PutFirstInStyle(image, NoBorder);
    }
    InlineLinkStyles(styled, context, newsletter);
}

void ConvertImageSourcesToCid(CX2Element* root, ContentIdPartMap& parts, const ContentIdForm& form)
{
    const auto contentId = [&](const QString& address)
    { return IsMailPicture(address) ? QLatin1String("cid:") + PartFor(parts, address, form) : QString(); };
    ReplacePictureAddresses(*root, contentId);
}

void ConvertResourceUrlsToCid(const IPageContext& context, QString& page, ContentIdPartMap& parts,
                              const ContentIdForm& form)
{
    const IPageNewsletter* newsletter = context.GetCurrentNewsletter();
    if (!newsletter)
        return;
    for (const CNdbStyle* style : newsletter->GetStyles())
    {
        CNdbFieldValue image;
        if (!style->GetField(StyleBackgroundImage, image))
            continue;
        const std::optional<QString> path = newsletter->FindResourcePath(image.GetString());
        if (!path)
            continue;
        QString address = *path;
        const QString pipeline = style->GetString(StyleBackgroundPipeline);
        if (!pipeline.isEmpty())
            address += QLatin1String("?pid=") + pipeline;
        const QString named = context.GetServerBaseUrl() + address;
        if (page.contains(named))
            page.replace(named, QLatin1String("cid:") + PartFor(parts, address, form));
    }
}
