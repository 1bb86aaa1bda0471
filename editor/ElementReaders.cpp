/*
 * Reads a horizontal rule's or an image's attributes, inline style and name pairs into a CNdbStyle
 * record for its dialog. The editor's pairs take precedence. Inline style is the fallback for
 * content the editor did not make. Lengths go through ReadLength, which defaults to pixels, and
 * border widths through PixelLength, which truncates to whole pixels. The two last helpers add and
 * read the "?pid=" effect suffix of an image source.
 */
#include "editor/ElementReaders.h"

#include "editor/ElementChanges.h"
#include "ndb/NdbFieldValue.h"
#include "ndb/NdbStyle.h"
#include "x2/CssValues.h"
#include "x2/NameMetadata.h"

#include <QStringList>

using namespace ndb;

namespace
{
constexpr const char* ImageBorderKey = "src_border";
constexpr const char* RuleBorderKey = "border";
// Starting value for ParseBorderStyle; the style field is set only when the parse succeeds.
constexpr int SolidBorder = 4;

// The three words of a border pair (style, width, colour); false when it holds another number.
bool SplitBorder(const QString& name, const char* key, QStringList& words)
{
    // Example: "solid 2px #ff0000" gives three words. An empty pair splits into one empty word,
    // and doubled spaces produce empty words, both failing the count.
    words = GetNameMetadataText(name, QLatin1String(key)).trimmed().split(u' ');
    return words.size() == 3;
}

// Any unit is discarded and the number truncated: "2.7em" gives 2 px, and an unreadable or empty
// text gives 0 px.
CNdbFieldValue PixelLength(const QString& text)
{
    float number = 0;
    int unit = NdbUnitPx;
    if (!ReadLength(text, number, unit))
        number = 0;
    return CNdbFieldValue(float(int(number)), int(NdbUnitPx));
}

CNdbColor ColorFromText(const QString& text)
{
    CNdbColor color;
    color.FromText(text);
    return color;
}
} // namespace

bool ReadLength(const QString& text, float& number, int& unit)
{
    if (!ParseLengthText(text, number, unit))
        return false;
    if (unit == NdbUnitNone)
        unit = NdbUnitPx;
    return true;
}

void ReadRuleStyle(const RuleAttributes& rule, CNdbStyle& style)
{
    // An inline width wins over the attribute; the width field is set only when one parses.
    const QString width = rule.inlineWidth.isEmpty() ? rule.widthAttribute : rule.inlineWidth;
    float number = 0;
    int unit = NdbUnitPx;
    if (!width.isEmpty() && ReadLength(width, number, unit))
        style.SetField(StyleWidth, CNdbFieldValue(number, unit));
    const QString height = rule.inlineHeight.isEmpty() ? rule.sizeAttribute : rule.inlineHeight;
    // Reset because the width read may have left another unit. The height field is always written,
    // 0 px when nothing parses.
    unit = NdbUnitPx;
    if (!ReadLength(height, number, unit))
        number = 0;
    style.SetField(StyleHeight, CNdbFieldValue(number, unit));
    // A rule the editor did not make shows its look only in its style.
    const QString backgroundPair = GetNameMetadataText(rule.name, QStringLiteral("background-color"));
    CNdbColor background = ColorFromText(backgroundPair);
    if (backgroundPair.isEmpty())
        ReadCssColor(rule.inlineBackground, background);
    style.SetField(StyleBackgroundColor, CNdbFieldValue(background));
    QStringList words;
    // A border pair with three words wins. Otherwise the inline border width is used only when the
    // inline border colour parses. The width field is always written, 0 without a border.
    const bool border = SplitBorder(rule.name, RuleBorderKey, words);
    CNdbColor borderColor = border ? ColorFromText(words[2]) : CNdbColor();
    QString borderWidth = border ? words[1] : QString();
    if (!border && ReadCssColor(rule.inlineBorderColor, borderColor))
        borderWidth = rule.inlineBorderWidth;
    style.SetField(StyleBorderTopColor, CNdbFieldValue(borderColor));
    style.SetField(StyleBorderTopWidth, PixelLength(borderWidth));
}

void ReadImageStyle(const ImageAttributes& image, CNdbStyle& style)
{
    style.SetFloatText(image.inlineFloat);
    style.SetVerticalAlignText(image.inlineVerticalAlign);
    style.SetDisplayText(image.inlineDisplay);
    QStringList words;
    bool border = SplitBorder(image.name, ImageBorderKey, words);
    // A picture the editor did not frame may show a border of its own style.
    if (!border && image.inlineBorder.size() == 3 && !image.inlineBorder[0].isEmpty() &&
        image.inlineBorder[0] != QLatin1String("none"))
    {
        CNdbColor color(0, 0, 0);
        ReadCssColor(image.inlineBorder[2], color);
        words = {image.inlineBorder[0], image.inlineBorder[1], color.ToText()};
        border = true;
    }
    style.SetField(StyleBorderTopWidth, PixelLength(border ? words[1] : QString()));
    // Without a colour the dialog offers its black, which a border then gets.
    if (border && ColorFromText(words[2]).GetKind() != NdbColorNone)
        style.SetField(StyleBorderTopColor, CNdbFieldValue(ColorFromText(words[2])));
    // The style word too, so that a dotted border stays dotted.
    if (int code = SolidBorder; border && CNdbStyle::ParseBorderStyle(words[0], code))
        style.SetField(StyleBorderTopStyle, CNdbFieldValue(NdbValueBorderStyle, code));
    // Margin fields in the order top, bottom, left, right, matching image.margins; a margin that
    // does not parse leaves its field unset.
    const int marginFields[4] = {StyleMarginTop, StyleMarginBottom, StyleMarginLeft, StyleMarginRight};
    for (int side = 0; side < 4; ++side)
    {
        float number = 0;
        int unit = NdbUnitPx;
        if (!image.margins[side].isEmpty() && ReadLength(image.margins[side], number, unit))
            style.SetField(marginFields[side], CNdbFieldValue(number, unit));
    }
}

QString PipelineIdOf(const QString& source)
{
    // Example: "img/a.png?pid=7" gives "7"; a source without the marker gives an empty string. The
    // 5 skips the marker itself.
    const qsizetype at = source.indexOf(QLatin1String("?pid="));
    return at < 0 ? QString() : source.mid(at + 5);
}

QString ImageSourceText(const QString& resourcePath, const QString& pipelineId)
{
    return pipelineId.isEmpty() ? resourcePath : resourcePath + QStringLiteral("?pid=") + pipelineId;
}
