/*
 * Supplies a newsletter held in plain public members behind the IPrunableNewsletter interface, and
 * helpers that fill it with shared content and generate a page from it. Tests set members directly
 * or through AddStyle and the SetSender helpers; FillFixtureNewsletter gives a layout, a
 * two-colour palette, a page style, three named styles, three resources and the sender settings.
 * GeneratedPage builds a short-lived context on Port pointing at a newsletter and runs
 * GenerateNewsletterPage for one page kind. The keys, resource ids and port here match the strings
 * in the layout and in the tests' expectations, so changing one means changing the others.
 */
#pragma once

#include "gre/GreProject.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbStyle.h"
#include "webserver/NewsletterPage.h"
#include "webserver/PageSources.h"

#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// A newsletter held in plain members, standing in for the document model in the page tests.
class CFixtureNewsletter : public IPrunableNewsletter
{
public:
    // An id with no entry gives an empty string.
    QString GetNewsletterText(int id) const override
    {
        const auto found = fields.find(id);
        return found == fields.end() ? QString() : found->second;
    }
    QString GetBodyHtml() const override { return body; }
    const ndb::CNdbStyle* GetPageStyle() const override { return pageStyle.get(); }
    const ndb::CNdbPalette* GetPalette() const override { return &palette; }
    // Styles come out in the map's key order, not the order they were added; the pointers stay
    // owned by styles and go stale when a style is replaced or the map cleared.
    std::vector<const ndb::CNdbStyle*> GetStyles() const override
    {
        std::vector<const ndb::CNdbStyle*> list;
        for (const auto& [key, style] : styles)
            list.push_back(style.get());
        return list;
    }
    // A linear search comparing rule names exactly, case included; with duplicate names the first
    // in key order wins, and none found gives nullptr.
    const ndb::CNdbStyle* FindStyleByTag(const QString& tag) const override
    {
        for (const auto& [key, style] : styles)
        {
            if (style->GetString(ndb::StyleRuleName) == tag)
                return style.get();
        }
        return nullptr;
    }
    // Leaves value untouched and returns false when no sender field has the id.
    bool GetSenderField(int id, ndb::CNdbFieldValue& value) const override
    {
        const auto found = sender.find(id);
        if (found == sender.end())
            return false;
        value = found->second;
        return true;
    }
    // The first pair whose id equals resourceId exactly wins, so the comparison is case-sensitive.
    std::optional<QString> FindResourcePath(const QString& resourceId) const override
    {
        for (const auto& [id, path] : resources)
        {
            if (id == resourceId)
                return path;
        }
        return std::nullopt;
    }
    // Looks the other way, from a stored path to whether any resource holds it.
    bool HoldsResourcePath(const QString& path) const override
    {
        return std::any_of(resources.begin(), resources.end(),
                           [&](const auto& held) { return held.second == path; });
    }
    int GetResourceCount() const override { return int(resources.size()); }
    // at throws std::out_of_range for an index outside the list.
    QString GetResourceIdAt(int index) const override { return resources.at(size_t(index)).first; }
    // Erasing shifts every later resource down one place, so indices taken before the call point
    // one further after it.
    void DeleteResourceAt(int index) override { resources.erase(resources.begin() + index); }
    QString GetPageSheet() const override { return pageSheet; }
    bool KeepsPageTextLook() const override { return keepsPageTextLook; }
    QString GetPageLanguage() const override { return pageLanguage; }
    QString GetPageColorScheme() const override { return pageColorScheme; }
    QString GetPageClasses() const override { return pageClasses; }
    QStringList GetAttachmentIds() const override { return attachments; }
    gre::CGreProject& GetImageProject() override { return project; }

    // Replaces any style already under key with a new one holding only the rule name, so a
    // reference returned earlier for that key dangles; the key orders GetStyles, while the rule
    // name is what FindStyleByTag matches.
    ndb::CNdbStyle& AddStyle(const QString& key, const QString& ruleName)
    {
        auto& style = styles[key];
        style = std::make_unique<ndb::CNdbStyle>();
        style->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(ruleName));
        return *style;
    }
    // A later call for the same id overwrites the earlier value.
    void SetSender(int id, const ndb::CNdbFieldValue& value) { sender.insert_or_assign(id, value); }
    void SetSenderText(int id, const QString& text) { SetSender(id, ndb::CNdbFieldValue(text)); }
    // Stores the flag as an NdbValueBool of 1 or 0.
    void SetSenderBool(int id, bool on) { SetSender(id, ndb::CNdbFieldValue(ndb::NdbValueBool, on ? 1 : 0)); }

    std::map<int, QString> fields;
    QString body;
    // May be null, in which case GetPageStyle returns nullptr.
    std::unique_ptr<ndb::CNdbStyle> pageStyle;
    ndb::CNdbPalette palette;
    std::map<QString, std::unique_ptr<ndb::CNdbStyle>> styles;
    std::map<int, ndb::CNdbFieldValue> sender;
    // Id and stored path pairs, kept in the order given.
    std::vector<std::pair<QString, QString>> resources;
    QStringList attachments;
    gre::CGreProject project;
    QString pageSheet;
    bool keepsPageTextLook{false};
    QString pageLanguage;
    QString pageColorScheme;
    QString pageClasses;
};

namespace fixture
{
// Palette keys of the two fixture colours, also written into the layout's name metadata.
inline const QString KeyBlue = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
inline const QString KeyRed = QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
// The port the helper contexts use, matching the 8080 local addresses in the layout.
constexpr int Port = 8080;

// Forwards number and unit unchanged; a zero length with NdbUnitNone is how the styles below give
// a normal line height.
inline ndb::CNdbFieldValue Length(float number, int unit)
{
    return ndb::CNdbFieldValue(number, unit);
}
inline ndb::CNdbFieldValue Color(quint8 r, quint8 g, quint8 b)
{
    return ndb::CNdbFieldValue(ndb::CNdbColor(r, g, b));
}
// A colour naming a palette entry by key rather than giving RGB values; it only resolves through a
// context's newsletter palette.
inline ndb::CNdbFieldValue PaletteColor(const QString& key)
{
    return ndb::CNdbFieldValue(ndb::CNdbColor(key));
}

// The body as the layout editor stores it: name metadata, guide classes, local addresses,
// merge fields, bookmarks and the saved editor style element.
inline QString FixtureBody()
{
    // Its palette keys, the resource ids {RES-BG} and {RES-PHOTO} and the port in its local
    // addresses are the ones FillFixtureNewsletter registers.
    return QStringLiteral(
        "<h1 name=\"color:P{11111111-2222-3333-4444-555555555555};\">Spring news</h1>"
        "<p>Dear <span name=\"fc_110\">First name</span>, welcome to <span "
        "name=\"fc_120\">Company</span>.</p>"
        "<p class=\"c1\"><code><a name=\"top\"></a></code>See <a href=\"http://example.com/offer\" "
        "name=\"src_action_type:ext;\">our offer</a> and <a "
        "href=\"http://example.com/untracked\">more</a>.</p>"
        "<div class=\"sys_div\" id=\"box1\" "
        "name=\"background-color:F{#FFEEDDFF};src_border_top:1px solid "
        "P{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE};\" "
        "style=\"margin:10px 5px;padding:4px;\"><p>Boxed text</p></div>"
        "<table class=\"sys_table\" name=\"src_ResID:{RES-BG};\" "
        "style=\"background-image:url(http://127.0.0.1:8080/img/bg.png);\"><tr><td>cell</td></tr></table>"
        "<p><img src=\"http://127.0.0.1:8080/img/photo.jpg\" alt=\"Photo\" name=\"src_ResID:{RES-PHOTO};\" "
        "style=\"width:120px;height:auto;\" />"
        "<img src=\"http://127.0.0.1:8080/img/photo.jpg?pid={PIPE-1}\" alt=\"Shadowed\" "
        "name=\"src_ResID:{RES-PHOTO};src_pipelineid:{PIPE-1};\" /></p>"
        "<p><a href=\"files/prices.pdf\">Prices</a> <a href=\"#top\">Top</a> "
        "<a href=\"http://www.example.com/wv\" name=\"src_action_type:webview;\">Web view</a> "
        "<a href=\"http://www.example.com/unsub\" name=\"src_action_type:unsubscribe;\">Unsubscribe</a> "
        "<a href=\"MAILTO:old@example.com\" name=\"src_action_type:unsubscribe;\">Write</a></p>"
        "<style type=\"text/css\" id=\"KV_SYSTEM_STYLE_ID\">.old { color:red; }</style>");
}

// A newsletter with a layout, page style, palette, named styles, images (one with an effect),
// merge fields, bookmarks, tracked and unsubscribe links, sent through a PHP site.
inline void FillFixtureNewsletter(CFixtureNewsletter& n)
{
    using namespace ndb;
    // Fields 100 and 140 are read back through GetNewsletterText; the text of 140 holds a
    // non-ASCII letter, an ampersand and angle brackets.
    n.fields[100] = QStringLiteral("{NL-0001}");
    n.fields[140] = QStringLiteral("Fr\u00fchling & <News>");
    n.body = FixtureBody();
    // Blue is added before Red, which fixes the order of the palette classes in the newsletter
    // sheet.
    n.palette.AddColor(QStringLiteral("Blue"), KeyBlue, CNdbRgba(0x10, 0x20, 0xC0));
    n.palette.AddColor(QStringLiteral("Red"), KeyRed, CNdbRgba(0xD0, 0x10, 0x10));

    n.pageStyle = std::make_unique<CNdbStyle>();
    CNdbStyle& page = *n.pageStyle;
    page.SetField(StyleLinkColor, PaletteColor(KeyBlue));
    page.SetField(StyleLinkDecoration, CNdbFieldValue(NdbValueInt, NdbDecorationUnderline));
    page.SetField(StyleHoverLinkColor, Color(0xFF, 0x84, 0x00));
    page.SetField(StyleHoverLinkDecoration, CNdbFieldValue(NdbValueInt, NdbDecorationNone));
    page.SetField(StyleBackgroundColor, Color(0xF0, 0xF0, 0xF0));
    // The same background resource as the layout's table, with its own pipeline id.
    page.SetField(StyleBackgroundImage, CNdbFieldValue(QStringLiteral("{RES-BG}")));
    page.SetField(StyleBackgroundPipeline, CNdbFieldValue(QStringLiteral("{PIPE-2}")));

    // The keys {S-1} to {S-3} sort in the order added, and tests reach the styles by these keys.
    CNdbStyle& normal = n.AddStyle(QStringLiteral("{S-1}"), QStringLiteral("normal"));
    normal.SetField(StyleFontFamily, CNdbFieldValue(QStringLiteral("\"Trebuchet MS\", sans-serif")));
    normal.SetField(StyleFontSize, Length(10, NdbUnitPt));
    normal.SetField(StyleLineHeight, Length(0, NdbUnitNone));
    normal.SetField(StyleColor, PaletteColor(KeyRed));
    // All four margins equal at 4px, which lets the style's margins collapse to the single-value
    // margin shorthand.
    for (int side : {StyleMarginLeft, StyleMarginTop, StyleMarginRight, StyleMarginBottom})
        normal.SetField(side, Length(4, NdbUnitPx));
    CNdbStyle& heading = n.AddStyle(QStringLiteral("{S-2}"), QStringLiteral("h1"));
    heading.SetField(StyleFontSize, Length(18, NdbUnitPx));
    heading.SetField(StyleColor, Color(0x20, 0x20, 0x20));
    CNdbStyle& boxed = n.AddStyle(QStringLiteral("{S-3}"), QStringLiteral("c1"));
    boxed.SetField(StyleBackgroundImage, CNdbFieldValue(QStringLiteral("{RES-BG}")));
    boxed.SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("border:1px solid #808080;padding:2px;")));

    // Exactly three resources; the file resource's path is the one the layout's Prices link points
    // at.
    n.resources = {{QStringLiteral("{RES-PHOTO}"), QStringLiteral("img/photo.jpg")},
                   {QStringLiteral("{RES-BG}"), QStringLiteral("img/bg.png")},
                   {QStringLiteral("{RES-FILE}"), QStringLiteral("files/prices.pdf")}};

    n.SetSenderText(SenderEmailField, QStringLiteral("news@example.com"));
    n.SetSenderText(SenderSiteUrlField, QStringLiteral("http://www.example.com"));
    // Kept with its surrounding blanks and slashes as given.
    n.SetSenderText(SenderWebViewFolderField, QStringLiteral(" /news/ "));
    n.SetSenderText(SenderSiteTypeField, QStringLiteral("php"));
    n.SetSenderBool(SenderDynamicServicesField, true);
    n.SetSenderBool(SenderWebViewField, true);
    n.SetSenderBool(SenderTrackingField, true);
    n.SetSenderBool(SenderDynamicListField, true);
    // The unsubscribe text holds a CRLF line break.
    n.SetSenderText(SenderUnsubscribeTextField, QStringLiteral("You left our list.\r\nSorry to see you go!"));
}

// The newsletter's page of the kind, as the page service or the message builder has it made;
// empty when it could not be made.
inline QString GeneratedPage(const CFixtureNewsletter& newsletter, NewsletterPageKind kind)
{
    // The context lives only for this call and is pointed at the same newsletter the page is made
    // from.
    CPageContext context;
    context.SetServerPort(Port);
    context.SetCurrentNewsletter(&newsletter);
    QString page;
    MergeFieldSet used;
    // Only Preview and Edit pass no merge-field set; every other kind gets one, which is then
    // discarded, and no trackers are passed.
    const bool personal = kind != Preview && kind != Edit;
    GenerateNewsletterPage(QStringLiteral("g"), page, kind, context, newsletter, personal ? &used : nullptr,
                           nullptr);
    return page;
}

// Maps the layout's tracked offer link to the tracker id T42; the layout's untracked link has no
// entry.
inline std::map<QString, QString> FixtureTrackers()
{
    return {{QStringLiteral("http://example.com/offer"), QStringLiteral("T42")}};
}
} // namespace fixture
