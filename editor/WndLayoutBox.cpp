// The box and page commands of the layout editor: Box Properties, Insert Box and Layout
// Properties.

#include "controls/CommandIds.h"
#include "dialogs/BoxPropertiesSheet.h"
#include "dialogs/DlgHtmlLayoutProperties.h"
#include "editor/BoxStyle.h"
#include "editor/ElementApply.h"
#include "editor/ElementMetadata.h"
#include "editor/LayoutContext.h"
#include "editor/WndLayout.h"
#include "ndb/NdbBase.h"
#include "ndb/NdbNewsletter.h"
#include "platform/ui/HtmlDocument.h"
#include "platform/ui/UndoUnitScope.h"

using namespace ndb;

namespace
{
const QString BoxClass = QStringLiteral("sys_div");
// The body's attribute with the key of the page settings it shows. Only the body's content is
// stored, so the key never reaches the newsletter.
const QString PageStyleKey = QStringLiteral("data-kv-page-style");

// The link states: their colour and decoration fields, selectors and metadata pairs.
struct LinkState
{
    int colorField;
    QString (CNdbStyle::*decoration)() const;
    const char* selector;
    const char* colorPair;
    const char* decorationPair;
};

const LinkState LinkStates[] = {
    {StyleLinkColor, &CNdbStyle::GetLinkDecorationText, "a", "src_link_normal_color",
     "src_link_normal_textdecoration"},
    {StyleVisitedLinkColor, &CNdbStyle::GetVisitedLinkDecorationText, "a:visited", "src_link_visited_color",
     "src_link_visited_textdecoration"},
    {StyleHoverLinkColor, &CNdbStyle::GetHoverLinkDecorationText, "a:hover", "src_link_hover_color",
     "src_link_hover_textdecoration"},
};

// What the page's body shows of the page settings, link colours included.
ElementChanges PageChanges(const CNdbStyle& record, const CNdbPalette& palette, const CNdbLayout& layout)
{
    ElementChanges changes = PageStyleChanges(record, &palette, &layout);
    for (const LinkState& state : LinkStates)
    {
        CNdbFieldValue value;
        const CNdbColor* color = record.GetField(state.colorField, value) ? value.GetColor() : nullptr;
        const bool hasColor = color && color->GetKind() != NdbColorNone;
        changes.push_back(
            {ElementChange::Pair, QLatin1String(state.colorPair), hasColor ? color->ToText() : QString()});
        changes.push_back(
            {ElementChange::Pair, QLatin1String(state.decorationPair), (record.*state.decoration)()});
    }
    return changes;
}

void ShowLinkRules(CHtmlDocument& document, const CNdbStyle& record, const CNdbPalette& palette)
{
    QVariantList rules;
    for (const LinkState& state : LinkStates)
    {
        CNdbFieldValue value;
        const CNdbColor* color = record.GetField(state.colorField, value) ? value.GetColor() : nullptr;
        const bool hasColor = color && color->GetKind() != NdbColorNone;
        rules << QLatin1String(state.selector)
              << (hasColor ? palette.ResolveColor(*color).ToHex() : QString())
              << (record.*state.decoration)();
    }
    QVariant result;
    document.Call(QStringLiteral("setLinkRules"), {QVariant(rules)}, result);
}

void ReadBox(const CHtmlElement& box, CNdbStyle& record)
{
    const ElementReading reading = ReadElementValues(box, BoxStyleNames(), {}, BoxPairNames());
    ReadBoxStyle(reading.style, reading.pairs, record);
}
} // namespace

LRESULT CWndLayout::OnInsertBox(WPARAM, LPARAM)
{
    if (IsEditing())
        EditBoxProperties(std::nullopt);
    return 0;
}

void CWndLayout::EditBoxProperties(const std::optional<CHtmlElement>& box)
{
    CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!IsEditing() || !newsletter || (box && box->GetTagName() != QLatin1String("div")))
        return;
    CNdbStyle record;
    if (box)
        ReadBox(*box, record);
    else
        SetNewBoxDefaults(record);
    const CNdbStyle read = record;
    if (!RunBoxPropertiesSheet(m_context, record))
        return;
    const CNdbPalette* palette = &newsletter->Palette();
    const ElementChanges changes = BoxStyleChanges(record, palette, &newsletter->Layout());
    // A box left as it was keeps its markup as it is: no step on the undo list either.
    const ElementChanges changed =
        box ? ChangesBetween(BoxStyleChanges(read, palette, &newsletter->Layout()), changes) : changes;
    std::unique_ptr<CHtmlDocument> document;
    if (changed.empty() || !m_browser.GetDHtmlDocument(document))
        return;
    const CUndoUnitScope unit(*document, QStringLiteral("Box Properties"));
    std::optional<CHtmlElement> element = box;
    if (!element)
    {
        const QString id = CNdbBase::CreateGuidString();
        if (!CIEBrowser::InsertHtml(m_browser, QStringLiteral("<div id=\"%1\">&nbsp;</div>").arg(id)))
            return;
        element = document->GetElementById(id);
        if (!element || element->GetTagName() != QLatin1String("div"))
            return;
        element->RemoveAttribute(QStringLiteral("id"));
    }
    element->SetClassName(BoxClass);
    ApplyElementChanges(*element, changed);
    // A new box is there to be written in: the caret goes into it, not behind it.
    if (!box)
        CIEBrowser::SetSelection(m_browser, *element, true);
}

void CWndLayout::EditLayoutProperties()
{
    CNdbNewsletter* newsletter = CurrentNewsletter();
    std::unique_ptr<CHtmlDocument> document;
    if (!newsletter || !m_browser.GetDHtmlDocument(document))
        return;
    std::optional<CHtmlElement> body = document->GetBody();
    if (!body)
        return;
    FollowPageStyle();
    const CNdbStyle read(newsletter->Layout().PageStyle());
    CNdbStyle record(read);
    CDlgHtmlLayoutProperties dialog(m_context, &record);
    if (dialog.DoModal() != IDOK)
        return;
    const CNdbPalette& palette = newsletter->Palette();
    ElementChanges changes = ChangesBetween(PageChanges(read, palette, newsletter->Layout()),
                                            PageChanges(record, palette, newsletter->Layout()));
    if (changes.empty() && record.HasSameFields(read))
        return;
    // The page and the record change in one step: the body carries the key of its settings, so
    // that undo, which puts the body back, tells which settings the page shows again.
    const QString key = CNdbBase::CreateGuidString();
    m_pageStyles.try_emplace(Attribute(*body, PageStyleKey), read);
    m_pageStyles[key] = record;
    changes.push_back({ElementChange::Attribute, PageStyleKey, key});
    {
        const CUndoUnitScope unit(*document, QStringLiteral("Layout Properties"));
        ApplyElementChanges(*body, changes);
    }
    {
        const auto lock = m_context->WriteDocument();
        newsletter->Layout().PageStyle() = record;
    }
    // A change of the record itself: dropping the page's edits does not take it back.
    SendToMainWindow(WM_COMMAND, ID_CURBASE_CHANGED);
    ShowLinkRules(*document, record, palette);
}

void CWndLayout::FollowPageStyle()
{
    CNdbNewsletter* newsletter = CurrentNewsletter();
    std::unique_ptr<CHtmlDocument> document;
    if (m_pageStyles.empty() || !newsletter || !m_browser.GetDHtmlDocument(document))
        return;
    const std::optional<CHtmlElement> body = document->GetBody();
    const auto shown = body ? m_pageStyles.find(Attribute(*body, PageStyleKey)) : m_pageStyles.end();
    if (shown == m_pageStyles.end() || shown->second.HasSameFields(newsletter->Layout().PageStyle()))
        return;
    {
        const auto lock = m_context->WriteDocument();
        newsletter->Layout().PageStyle() = shown->second;
    }
    SendToMainWindow(WM_COMMAND, ID_CURBASE_CHANGED);
    ShowLinkRules(*document, shown->second, newsletter->Palette());
}
