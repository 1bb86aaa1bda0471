// The images of the layout editor: their properties, another picture for one, and new images.
#include "editor/WndLayout.h"

#include "dialogs/DlgHtmlImageProperties.h"
#include "editor/ElementApply.h"
#include "editor/ElementMetadata.h"
#include "editor/ElementReaders.h"
#include "editor/LayoutContext.h"
#include "effects/ImageResources.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "platform/core/AppStrings.h"
#include "platform/gui/WaitCursor.h"
#include "platform/ui/HtmlDocument.h"
#include "platform/ui/UndoUnitScope.h"
#include "platform/ui/WinApp.h"

using namespace ndb;

namespace
{
// Ids of the messages loaded through LoadAppString: one for a failed insert, one for a file that
// could not be read, and one for a file with no picture in it, which gets the file's source put in
// through arg.
constexpr quint32 InsertImageFailedText = 15025;
constexpr quint32 UnreadableFileText = 10951;
constexpr quint32 NoPictureText = 10952;
// These two arrays run in step: each index names the same side in both. Indexes 0 and 1 are top
// and bottom, 2 and 3 are left and right.
const char* const MarginProperties[4] = {"margin-top", "margin-bottom", "margin-left", "margin-right"};
constexpr int MarginFields[4] = {StyleMarginTop, StyleMarginBottom, StyleMarginLeft, StyleMarginRight};

// What the image dialog shows of a picture.
struct ImageShown
{
    // The id of the picture's resource, written into the src_ResID pair.
    QString resourceId;
    // The pipeline key that ImageSourceText joins with the resource path to make the src text.
    QString pipelineId;
    QString toolTip;
    // FixedSize only when the page shows a length other than the picture's own. Only then does
    // ImageChanges write a style width or height.
    int widthMode = CDlgHtmlImageProperties::NaturalSize;
    int heightMode = CDlgHtmlImageProperties::NaturalSize;
    // Float, alignment, display, border, margins, and the width and height in pixels, as the
    // dialog holds them.
    CNdbStyle style;
};

// What a picture shows of its dialog: its source, tool tip, placement, border, spacing and size.
ElementChanges ImageChanges(const ImageShown& shown, const QString& resourcePath, const CNdbPalette& palette)
{
    // Each property is listed whether it is set or not, with an empty value where it has none. So
    // ChangesBetween sees a property that is cleared as well as one that is set.
    ElementChanges changes;
    const auto add = [&changes](ElementChange::Kind kind, const char* name, const QString& value = {}) {
        changes.push_back({kind, QLatin1String(name), value});
    };
    const CNdbStyle& style = shown.style;
    // The resource id goes in as a pair beside the src it names.
    add(ElementChange::Pair, "src_ResID", shown.resourceId);
    add(ElementChange::Attribute, "src", ImageSourceText(resourcePath, shown.pipelineId));
    // Plain text through the element: the page escapes it where it writes the markup.
    add(ElementChange::Attribute, "alt", shown.toolTip);
    add(ElementChange::Attribute, "title", shown.toolTip);
    add(ElementChange::Style, "float", style.GetFloatText());
    add(ElementChange::Style, "vertical-align", style.GetVerticalAlignText());
    add(ElementChange::Style, "display", style.GetDisplayText());
    CNdbFieldValue value;
    // The older border attribute is always listed empty, in every state.
    add(ElementChange::Attribute, "border");
    // A border counts only with a width above zero. A zero or missing width gives an empty pair
    // and an empty style.
    if (style.GetField(StyleBorderTopWidth, value) && value.GetFloat() > 0)
    {
        const QString widthText = value.FormatLength();
        const bool hasColor = style.GetField(StyleBorderTopColor, value) && value.GetColor() &&
                              value.GetColor()->GetKind() != NdbColorNone;
        // A border without a colour is black, in the pair and on the page alike.
        const CNdbColor color = hasColor ? *value.GetColor() : CNdbColor(0, 0, 0);
        // A border with no style of its own is written solid.
        QString styleText = style.GetBorderTopStyleText();
        if (styleText.isEmpty())
            styleText = QStringLiteral("solid");
        // The pair keeps the colour as written (ToText), while the style gets the palette-resolved
        // hex. The page shows a plain value and the pair still names the colour.
        add(ElementChange::Pair, "src_border",
            QStringLiteral("%1 %2 %3").arg(styleText, widthText, color.ToText()));
        add(ElementChange::Style, "border",
            QStringLiteral("%1 %2 %3").arg(styleText, widthText, palette.ResolveColor(color).ToHex()));
    }
    else
    {
        add(ElementChange::Pair, "src_border");
        add(ElementChange::Style, "border");
    }
    // Top and bottom go with vspace, and left and right with hspace. A margin of 0 writes no style
    // for that side.
    for (int side = 0; side < 4; ++side)
    {
        add(ElementChange::Attribute, side < 2 ? "vspace" : "hspace");
        const bool margin = style.GetField(MarginFields[side], value) && value.GetFloat() != 0;
        add(ElementChange::Style, MarginProperties[side], margin ? value.FormatLength() : QString());
    }
    // Fixed mode with no width in the style gives an empty width, just as natural mode does.
    const bool fixedWidth =
        shown.widthMode == CDlgHtmlImageProperties::FixedSize && style.GetField(StyleWidth, value);
    add(ElementChange::Attribute, "width");
    add(ElementChange::Style, "width", fixedWidth ? value.FormatLength() : QString());
    const bool fixedHeight =
        shown.heightMode == CDlgHtmlImageProperties::FixedSize && style.GetField(StyleHeight, value);
    add(ElementChange::Attribute, "height");
    add(ElementChange::Style, "height", fixedHeight ? value.FormatLength() : QString());
    return changes;
}

// The picture's size on the page, 0 when it cannot be read.
int RenderedLength(const CHtmlElement& image, const char* property)
{
    // Only the number counts: int() drops the fraction, so 120.7 gives 120.
    float number = 0;
    int unit = 0;
    return ReadLength(image.GetCurrentStyleProperty(QLatin1String(property)), number, unit) ? int(number) : 0;
}

bool HasPicture(const CNdbResource& resource)
{
    // A resource whose width or height is missing or below 1 has no picture.
    return resource.GetInt(ResourceWidth, 0) >= 1 && resource.GetInt(ResourceHeight, 0) >= 1;
}

// Whether the dialog's size differs from the picture's own: then the image keeps it.
bool IsCustomLength(int rendered, int natural)
{
    // For example, rendered 300 against natural 600 is custom. A length of 0 on either side is not
    // custom, so the dialog shows the natural size.
    return rendered >= 1 && natural >= 1 && rendered != natural;
}
} // namespace

QSize CWndLayout::PlacedSize(const CHtmlElement& image)
{
    // A side that cannot be read is 0.
    return QSize(RenderedLength(image, "width"), RenderedLength(image, "height"));
}

bool CWndLayout::AcceptChosenImage(int result, const CNdbResource* chosen)
{
    // Only a failed read shows a message. Any other result but Done, such as a cancel, returns
    // false silently.
    if (result == ImageResourceFailed)
        AfxMessageBox(LoadAppString(UnreadableFileText), MB_ICONHAND);
    if (result != ImageResourceDone || !chosen)
        return false;
    if (!HasPicture(*chosen))
    {
        AfxMessageBox(LoadAppString(NoPictureText).arg(chosen->GetString(ResourceSource)), MB_ICONHAND);
        return false;
    }
    return true;
}

void CWndLayout::SetImageSource(CHtmlElement& image, const CNdbResource* resource, const QString& pipelineId)
{
    // An image whose tag name is empty is left untouched.
    if (!resource || image.GetTagName().isEmpty())
        return;
    // The size the picture is shown at is the layout's, also with an effect on it: the page scales
    // the rendered picture to it.
    image.SetAttribute(QStringLiteral("src"), ImageSourceText(resource->GetString(ResourcePath), pipelineId));
}

void CWndLayout::EditImageProperties(std::optional<CHtmlElement> image)
{
    QString pipelineId;
    // Fills pipelineId. With no resource found, nothing is shown and nothing is written.
    const CNdbResource* resource = FindImageResource(image, pipelineId);
    if (!resource)
        return;
    CNdbNewsletter* newsletter = CurrentNewsletter();
    // With an effect, the rendered picture's size is the natural one. When no rendering is found,
    // the resource's own size stands.
    const std::shared_ptr<const CNdbResource> rendered =
        m_context->GetRenderedImage(resource->GetString(ResourcePath), pipelineId);
    const CNdbResource& natural = rendered ? *rendered : *resource;
    const int naturalWidth = natural.GetInt(ResourceWidth, 0);
    const int naturalHeight = natural.GetInt(ResourceHeight, 0);

    CNdbStyle style;
    ImageAttributes read;
    read.name = Attribute(*image, QStringLiteral("name"));
    read.inlineFloat = image->GetStyleProperty(QStringLiteral("float"));
    read.inlineVerticalAlign = image->GetStyleProperty(QStringLiteral("vertical-align"));
    read.inlineDisplay = image->GetStyleProperty(QStringLiteral("display"));
    for (int side = 0; side < 4; ++side)
        read.margins[side] = image->GetStyleProperty(QLatin1String(MarginProperties[side]));
    // read.inlineBorder gets the top border's style, width and colour, in that order.
    for (const char* part : {"style", "width", "color"})
        read.inlineBorder << image->GetStyleProperty(QStringLiteral("border-top-") + QLatin1String(part));
    ReadImageStyle(read, style);

    const int width = RenderedLength(*image, "width");
    const int height = RenderedLength(*image, "height");
    const bool customWidth = IsCustomLength(width, naturalWidth);
    const bool customHeight = IsCustomLength(height, naturalHeight);
    // Width and height are always set in pixels, custom or natural, so the dialog always has a
    // size to show.
    style.SetField(StyleWidth, CNdbFieldValue(float(customWidth ? width : naturalWidth), int(NdbUnitPx)));
    style.SetField(StyleHeight, CNdbFieldValue(float(customHeight ? height : naturalHeight), int(NdbUnitPx)));

    ImageShown shown;
    shown.resourceId = resource->GetString(ResourceId);
    shown.pipelineId = pipelineId;
    // The page hands over the attribute's characters: "&amp;" typed in the field is those five.
    const QString toolTip = Attribute(*image, QStringLiteral("alt"));
    shown.toolTip = toolTip.isEmpty() ? Attribute(*image, QStringLiteral("title")) : toolTip;
    shown.widthMode = customWidth ? CDlgHtmlImageProperties::FixedSize : CDlgHtmlImageProperties::NaturalSize;
    shown.heightMode =
        customHeight ? CDlgHtmlImageProperties::FixedSize : CDlgHtmlImageProperties::NaturalSize;
    // This copy holds the state from before the dialog. The dialog then edits style itself through
    // its pointer, and confirmed carries those edits.
    shown.style = style;

    CDlgHtmlImageProperties dialog(m_context, &style, pipelineId, this);
    dialog.m_resourceId = shown.resourceId;
    dialog.m_toolTip = shown.toolTip;
    dialog.m_widthMode = shown.widthMode;
    dialog.m_heightMode = shown.heightMode;
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog may pick another resource. If its id is not in the layout, nothing is written.
    const CNdbResource* picture = newsletter->Layout().FindResourceById(dialog.m_resourceId);
    if (!picture)
        return;
    const ImageShown confirmed{dialog.m_resourceId, dialog.m_pipelineId, dialog.m_toolTip,
                               dialog.m_widthMode,  dialog.m_heightMode, style};
    const CNdbPalette& palette = newsletter->Palette();
    const ElementChanges after = ImageChanges(confirmed, picture->GetString(ResourcePath), palette);
    // The shown state is built with the old picture's path and the confirmed state with the new
    // one's. Another picture therefore shows up as a src change.
    ElementChanges changes =
        ChangesBetween(ImageChanges(shown, resource->GetString(ResourcePath), palette), after);
    // Another picture drops the old one's size: the size the dialog holds goes with it.
    if (std::any_of(changes.begin(), changes.end(),
                    [](const ElementChange& change) { return change.name == QLatin1String("src"); }))
    {
        // The width and height from after are added even when they equal the shown ones. They are
        // written along with the new picture.
        for (const ElementChange& change : after)
        {
            if (change.name == QLatin1String("width") || change.name == QLatin1String("height"))
                changes.push_back(change);
        }
    }
    std::unique_ptr<CHtmlDocument> document;
    // When nothing differs, no undo unit is opened.
    if (changes.empty() || !m_browser.GetDHtmlDocument(document))
        return;
    // Every write from here until the scope ends is undone as one step with this name.
    const CUndoUnitScope unit(*document, QStringLiteral("Image Properties"));
    ApplyElementChanges(*image, changes);
}

void CWndLayout::ChangeImage(std::optional<CHtmlElement> image)
{
    QString pipelineId;
    const CNdbResource* old = FindImageResource(image, pipelineId);
    if (!old)
        return;
    CNdbNewsletter* newsletter = CurrentNewsletter();
    std::unique_ptr<CNdbResource> chosen;
    const int result = ChooseImageFile(old->GetString(ResourceSource), chosen, this);
    if (!AcceptChosenImage(result, chosen.get()))
        return;
    // The pointer is taken before the move. The resource stays where it is when the layout takes
    // ownership.
    const CNdbResource* added = chosen.get();
    {
        // The lock is held only while the resource is added. It is released before the page is
        // touched.
        const auto lock = m_context->WriteDocument();
        newsletter->Layout().AddResource(std::move(chosen));
    }
    std::unique_ptr<CHtmlDocument> document;
    if (!m_browser.GetDHtmlDocument(document))
        return;
    const CUndoUnitScope unit(*document, QStringLiteral("Image Change"));
    // The name metadata ties the image to the new resource id, in the same undo unit as its src.
    SetNameMetadata(*image, ResourceKey, added->GetString(ResourceId));
    SetImageSource(*image, added, pipelineId);
    // Another picture comes in its own size.
    for (const char* name : {"width", "height"})
    {
        // Both the attribute and the inline style are cleared, so neither one holds the old size.
        image->RemoveAttribute(QLatin1String(name));
        SetStyleIfChanged(*image, QLatin1String(name), QString());
    }
}

LRESULT CWndLayout::OnInsertImage(WPARAM, LPARAM)
{
    CNdbNewsletter* newsletter = CurrentNewsletter();
    if (!IsEditing())
        return 0;
    ResourceList resources;
    // Any result other than cancel or Done is a failure and gets the message.
    const int chosen = ChooseImageFiles(QString(), resources, ChooseImagesOnly, this);
    if (chosen == ImageResourceCancelled)
        return 0;
    if (chosen != ImageResourceDone)
    {
        AfxMessageBox(LoadAppString(InsertImageFailedText), MB_ICONHAND);
        return 0;
    }
    // Null entries are skipped. One file without a picture stops the whole insert before anything
    // is imported.
    for (const auto& resource : resources)
    {
        if (resource && !AcceptChosenImage(ImageResourceDone, resource.get()))
            return 0;
    }
    PipelineList pipelines;
    const int imported = ImportImageWithOptions(newsletter, resources, pipelines, this);
    if (imported == ImageResourceCancelled)
        return 0;
    // There must be one pipeline per resource: index i pairs them in the loop below.
    if (imported != ImageResourceDone || pipelines.size() != resources.size())
    {
        AfxMessageBox(LoadAppString(InsertImageFailedText), MB_ICONHAND);
        return 0;
    }
    std::unique_ptr<CHtmlDocument> document;
    if (!m_browser.GetDHtmlDocument(document))
        return 0;
    const CUndoUnitScope unit(*document, QStringLiteral("Insert Image"));
    // The wait cursor stays for the whole loop of adding resources.
    const WaitCursor wait;
    QString html;
    for (std::size_t i = 0; i < resources.size(); ++i)
    {
        if (!resources[i])
            continue;
        QString pipelineId;
        // The lock is taken once per picture and held while its pipeline and resource are stored.
        const auto lock = m_context->WriteDocument();
        if (pipelines[i])
        {
            // The pipeline is stored under its hash key, and that same key goes into the src text.
            pipelineId = pipelines[i]->GetHashKey();
            newsletter->Project().SetPipeline(pipelineId, std::move(pipelines[i]));
        }
        // The layout may give the picture another path than its file name: read it once added.
        const CNdbResource* added = newsletter->Layout().AddResource(std::move(resources[i]));
        const QString path = added->GetString(ResourcePath);
        const QString id = added->GetString(ResourceId);
        // Path, key and id are HTML-escaped, because they go into markup as text. The name holds
        // ResourceKey and the id joined by a colon.
        html +=
            QStringLiteral("<img src=\"%1\" style=\"border:none;vertical-align:middle;\" name=\"%2:%3;\" />")
                .arg(ImageSourceText(path, pipelineId).toHtmlEscaped(), ResourceKey, id.toHtmlEscaped());
    }
    // All pictures go into one paragraph. If every entry was null, nothing is inserted.
    if (!html.isEmpty())
        CIEBrowser::InsertHtml(m_browser, QStringLiteral("<p>") + html + QStringLiteral("</p>\r\n"));
    return 0;
}
