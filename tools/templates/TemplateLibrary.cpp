// Builds the template library of the program from the sources beside this file:
//   kv_template_library <repository root>
// writes data/library/newsletters/: per template a ".kvnlt" file, its localisation data
// "<name>_en.xml" and a thumbnail of its preview page, 202 x 254 CSS pixels at two device
// pixels each (drawn offscreen by the program's own local server and browser engine), the
// offline catalogue "kvct_en.xml", the default thumbnail and the pictures of the gallery page.
// Run it again after changing a source; the output is committed.
#include "app/KVContext.h"
#include "app/KVWebServer.h"
#include "gre/GreEffectDropShadow.h"
#include "gre/GreImageCodecs.h"
#include "gre/GreLayerImage.h"
#include "gre/GreLayerText.h"
#include "gre/GreRenderGeometry.h"
#include "ndb/NdbNewsletter.h"
#include "platform/ui/BrowserProfile.h"
#include "platform/ui/WebEngineSetup.h"
#include "services/NewsletterLocalisation.h"
#include "services/TemplateLocalisation.h"
#include "tools/templates/TemplatePictures.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

namespace
{
// The pixel sizes the two pictures are drawn at. BannerSize is also the size of the banner's
// effect pipeline, so the picture and the effect it is stretched into match.
const QSize BannerSize(600, 170);
const QSize PictureSize(240, 170);
// The preview is drawn at about one and a half times the thumbnail's device pixels and scaled down.
const QSize PreviewSize(640, 805);
// Given to SaveTemplate for every template and written as each catalogue file's authorcompany.
const QString Creator = QStringLiteral("Kelvora");

// A palette entry: its key names the entry, forms the "[COLOUR:key]" marker of the layout source
// and seeds the colour's fixed GUID, which ties the three together.
struct Colour
{
    const char* key;
    QRgb rgb;
};

// The inputs of one template. folder is the output subfolder and must equal a FolderSource::path
// for the template to be listed; base names the source files (base.htm, base_en.xml), every output
// file and every GUID seed.
struct TemplateSource
{
    const char* folder;
    const char* base;
    const char* id;
    const char* art;
    const char* date; // "datecreated" of the catalogue
    const char* headingFont;
    const char* bodyFont;
    // Read by position through Rgb(index): entries 0 and 1 are the colours drawn into the banner
    // and the illustration, so the order carries meaning.
    Colour colours[5]; // dark, light, accent, paper, page
};

// Each entry yields one .kvnlt, one copy of its localisation file, one thumbnail and one file
// element of the catalogue, in this order.
const TemplateSource Sources[] = {
    {"business",
     "harbour",
     "KV_BUSINESS_HARBOUR",
     "harbour",
     "2026,11,20,0,0,0",
     "Georgia, Times New Roman, serif",
     "Verdana, Arial, sans-serif",
     {{"dark", 0xff17406d},
      {"light", 0xff8fc1e3},
      {"accent", 0xffd9822b},
      {"paper", 0xffffffff},
      {"page", 0xffe4ebf2}}},
    {"business",
     "quarterly",
     "KV_BUSINESS_QUARTERLY",
     "meadow",
     "2026,9,14,0,0,0",
     "Arial, Helvetica, sans-serif",
     "Arial, Helvetica, sans-serif",
     {{"dark", 0xff2f5d3a},
      {"light", 0xffa9d18e},
      {"accent", 0xffc0622f},
      {"paper", 0xfffcfcf7},
      {"page", 0xffe9eee4}}},
    {"shops",
     "market",
     "KV_SHOPS_MARKET",
     "market",
     "2026,12,1,0,0,0",
     "Trebuchet MS, Verdana, sans-serif",
     "Verdana, Arial, sans-serif",
     {{"dark", 0xffb8432b},
      {"light", 0xfff6d27a},
      {"accent", 0xff3f8f3a},
      {"paper", 0xfffffdf6},
      {"page", 0xfff6ecd9}}},
    {"shops",
     "club",
     "KV_SHOPS_CLUB",
     "club",
     "2026,7,3,0,0,0",
     "Trebuchet MS, Verdana, sans-serif",
     "Verdana, Arial, sans-serif",
     {{"dark", 0xff4b2a6e},
      {"light", 0xffc3a6e6},
      {"accent", 0xffe0564b},
      {"paper", 0xffffffff},
      {"page", 0xffece6f3}}},
};

// A catalogue folder. Templates whose folder equals path are listed inside it; initial adds
// initialfolder="yes".
struct FolderSource
{
    const char* id;
    const char* path;
    const char* name;
    bool initial;
};

// Catalogue writes the folders in this order; a template whose folder matches no path here is
// built but never listed.
const FolderSource Folders[] = {
    {"KV_BUSINESS", "business", "Business", true},
    {"KV_SHOPS", "shops", "Shops and Clubs", false},
};

// A GUID text made from a seed, so that every run writes the same identifiers.
QString FixedGuid(const QString& seed)
{
    // MD5 gives 16 bytes, so 32 upper-case hex digits, split 8-4-4-4-12 (32 in all) into the
    // braced GUID form. The same seed, such as "harbour/newsletter", yields the same identifier on
    // every run.
    const QString hex =
        QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex())
            .toUpper();
    return QStringLiteral("{%1-%2-%3-%4-%5}")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

// Any failure to open ends the run with status 1, so a caller only ever gets bytes from a file
// that opened; an empty file still gives an empty result.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

// A short write counts as failure, so no truncated file is left standing without the run ending
// with status 1.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders first, so writes into new library subfolders such as img/
    // succeed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Ends the run on failure, so every written picture is a complete encoding in the asked format.
QByteArray Encode(const QImage& image, const char* mime)
{
    QByteArray bytes;
    if (!gre::EncodeImage(image, QLatin1String(mime), bytes))
    {
        std::fprintf(stderr, "cannot encode %s\n", mime);
        std::exit(1);
    }
    return bytes;
}

// Turns one TemplateSource and its layout HTML into a newsletter template. Every private Add
// method works on m_newsletter, which only Build sets, so Build is the sole entry point; m_source
// is held by reference, which is sound here since Sources is a static array.
class TemplateBuilder
{
public:
    explicit TemplateBuilder(const TemplateSource& source) : m_source(source) {}

    // The order matters: the palette comes first, because styles and colour markers name its
    // entries by key, and the banner's effect is made before its image, so that the effect's key
    // can go into the image's src as "?pid=".
    std::unique_ptr<ndb::CNdbNewsletter> Build(const QString& layoutHtml)
    {
        // The "_(name)_" texts stand in the template for entries of the localisation file, which
        // main applies when it reads the template back.
        auto newsletter = std::make_unique<ndb::CNdbNewsletter>(QStringLiteral("_(title)_"));
        m_newsletter = newsletter.get();
        newsletter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(Guid(QStringLiteral("newsletter"))));
        newsletter->SetField(ndb::NewsletterTemplateFlag, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
        AddPalette();
        AddStyles();
        const QString banner =
            AddImage(QStringLiteral("banner"),
                     TemplatePictures::Banner(m_source.art, Rgb(0), Rgb(1), BannerSize), AddBannerEffect());
        const QString picture =
            AddImage(QStringLiteral("picture"),
                     TemplatePictures::Illustration(m_source.art, Rgb(0), Rgb(1), PictureSize), {});
        // Each marker is replaced wherever it occurs. A colour marker becomes the text of a
        // CNdbColor built from the palette key, not the RGB value, so the layout refers to the
        // palette entry.
        QString html = layoutHtml;
        html.replace(QLatin1String("[IMG:banner]"), banner);
        html.replace(QLatin1String("[IMG:picture]"), picture);
        for (const Colour& colour : m_source.colours)
            html.replace(QStringLiteral("[COLOUR:%1]").arg(QLatin1String(colour.key)),
                         ndb::CNdbColor(ColourKey(colour.key)).ToText());
        ndb::CNdbLayout& layout = newsletter->Layout();
        layout.SetField(ndb::LayoutName, ndb::CNdbFieldValue(QStringLiteral("_(title)_")));
        layout.SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(html));
        layout.SetField(ndb::LayoutPlainText, ndb::CNdbFieldValue(QStringLiteral("_(plain_text)_")));
        return newsletter;
    }

private:
    // Seeds have the form "base/what", for example "harbour/image/banner", so ids stay the same
    // across runs and differ between templates.
    QString Guid(const QString& what) const { return FixedGuid(QLatin1String(m_source.base) + u'/' + what); }
    // The same key identifies the palette entry in AddPalette, the colour of styles through
    // PaletteColour and the colour markers of the HTML.
    QString ColourKey(const char* key) const { return Guid(QStringLiteral("colour/") + QLatin1String(key)); }
    QColor Rgb(int index) const { return QColor::fromRgb(m_source.colours[index].rgb); }
    ndb::CNdbFieldValue PaletteColour(const char* key) const
    {
        return ndb::CNdbFieldValue(ndb::CNdbColor(ColourKey(key)));
    }

    void AddPalette()
    {
        ndb::CNdbPalette& palette = m_newsletter->Palette();
        palette.SetField(110, ndb::CNdbFieldValue(QStringLiteral("_(palette_name)_")));
        for (const Colour& colour : m_source.colours)
        {
            const QColor rgb = QColor::fromRgb(colour.rgb);
            // Only red, green and blue are passed on; the 0xff alpha byte of the source values is
            // dropped.
            palette.AddColor(QStringLiteral("_(colour_%1)_").arg(QLatin1String(colour.key)),
                             ColourKey(colour.key),
                             ndb::CNdbRgba(quint8(rgb.red()), quint8(rgb.green()), quint8(rgb.blue())));
        }
    }

    // The built-in styles in the template's fonts and colours, and three class styles.
    void AddStyles()
    {
        // tune dereferences FindStyleByTag's result, so the built-in styles have to exist before
        // any of them is tuned.
        m_newsletter->EnsureDefaultStyles();
        const auto tune = [&](const char* tag, const char* font, float points, const char* colour)
        {
            ndb::CNdbStyle* style = m_newsletter->FindStyleByTag(QLatin1String(tag));
            style->SetField(ndb::StyleFontFamily, ndb::CNdbFieldValue(QLatin1String(font)));
            style->SetField(ndb::StyleFontSize, ndb::CNdbFieldValue(points, ndb::NdbUnitPt));
            style->SetField(ndb::StyleColor, PaletteColour(colour));
            return style;
        };
        tune("h1", m_source.headingFont, 21, "dark")
            ->SetField(ndb::StyleMarginBottom, ndb::CNdbFieldValue(6.0f, ndb::NdbUnitPx));
        tune("h2", m_source.headingFont, 14, "accent")
            ->SetField(ndb::StyleFontStyle, ndb::CNdbFieldValue(ndb::NdbValueFontStyle, 0));
        tune("h3", m_source.headingFont, 12, "dark");
        ndb::CNdbStyle* normal = tune("normal", m_source.bodyFont, 10, "dark");
        // normal is first tuned with the palette's dark colour, then this fixed grey #333333
        // replaces it.
        normal->SetField(ndb::StyleColor, ndb::CNdbFieldValue(ndb::CNdbColor(0x33, 0x33, 0x33)));
        normal->SetField(ndb::StyleLineHeight, ndb::CNdbFieldValue(150.0f, ndb::NdbUnitPercent));
        normal->SetField(ndb::StyleMarginBottom, ndb::CNdbFieldValue(10.0f, ndb::NdbUnitPx));

        // Class styles 1000 to 1002 get the rule names c1000 to c1002 and GUIDs seeded
        // "base/style/1000" and so on; NewsletterLastClassStyle below is set to the highest number
        // used.
        AddClassStyle(1000, QStringLiteral("_(style_caption)_"), 8,
                      ndb::CNdbFieldValue(ndb::CNdbColor(0x70, 0x70, 0x70)), true);
        AddClassStyle(1001, QStringLiteral("_(style_highlight)_"), 11, PaletteColour("accent"), false)
            ->SetField(ndb::StyleFontWeight, ndb::CNdbFieldValue(ndb::NdbValueFontWeight, 1));
        AddClassStyle(1002, QStringLiteral("_(style_footer)_"), 8, PaletteColour("paper"), false);
        m_newsletter->SetField(ndb::NewsletterLastClassStyle, ndb::CNdbFieldValue(ndb::NdbValueInt, 1002));

        // The page style: its background takes the palette's page colour, its links the accent
        // colour, with 20 px above and below the content.
        ndb::CNdbStyle& page = m_newsletter->Layout().PageStyle();
        page.SetField(ndb::StyleBackgroundColor, PaletteColour("page"));
        page.SetField(ndb::StylePaddingTop, ndb::CNdbFieldValue(20.0f, ndb::NdbUnitPx));
        page.SetField(ndb::StylePaddingBottom, ndb::CNdbFieldValue(20.0f, ndb::NdbUnitPx));
        page.SetField(ndb::StyleLinkColor, PaletteColour("accent"));
    }

    // Ownership moves into the newsletter through SetStyle; the raw pointer taken before the move
    // lets callers set further fields, as the highlight style's bold weight.
    ndb::CNdbStyle* AddClassStyle(int number, const QString& name, float points,
                                  const ndb::CNdbFieldValue& colour, bool italic)
    {
        auto style = std::make_unique<ndb::CNdbStyle>();
        style->SetField(ndb::StyleElementFlag, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
        style->SetField(ndb::StyleDisplayName, ndb::CNdbFieldValue(name));
        style->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(QStringLiteral("c%1").arg(number)));
        style->SetField(ndb::StyleFontFamily, ndb::CNdbFieldValue(QLatin1String(m_source.bodyFont)));
        style->SetField(ndb::StyleFontSize, ndb::CNdbFieldValue(points, ndb::NdbUnitPt));
        style->SetField(ndb::StyleColor, colour);
        style->SetField(ndb::StyleFontStyle, ndb::CNdbFieldValue(ndb::NdbValueFontStyle, italic ? 1 : 0));
        ndb::CNdbStyle* made = style.get();
        m_newsletter->SetStyle(Guid(QStringLiteral("style/%1").arg(number)), std::move(style));
        return made;
    }

    // The banner's effect: the picture with the template's headline over it, in a shadow.
    QString AddBannerEffect()
    {
        // A pipeline of BannerSize: the picture layer is stretched over it, and the text layer
        // (38, bold, white, 30 px from the left and 24 from the bottom) carries a black drop
        // shadow of distance 3; the shadow is added to the text layer only.
        auto pipeline = std::make_unique<gre::CGrePipeline>();
        pipeline->SetName(QStringLiteral("_(effect_name)_"));
        pipeline->SetCategory(QStringLiteral("_(effect_category)_"));
        pipeline->SetSize(BannerSize);
        auto picture = std::make_unique<gre::CGreLayerImage>();
        picture->SetName(QStringLiteral("_(layer_picture)_"));
        picture->SetPlacement(gre::PlacementStretch);
        auto text = std::make_unique<gre::CGreLayerText>();
        text->SetName(QStringLiteral("_(layer_text)_"));
        text->SetText(QStringLiteral("_(banner_text)_"));
        text->SetFontName(QStringLiteral("DejaVu Serif"));
        text->SetSize(38);
        text->SetBold(true);
        text->SetColor(gre::CGreColor(0xff, 0xff, 0xff, 0xff));
        text->SetPlacement(gre::PlacementLeft);
        text->SetMargins(QMargins(30, 0, 0, 24));
        auto shadow = std::make_unique<gre::CGreEffectDropShadow>();
        shadow->SetColor(gre::CGreColor(0, 0, 0, 0xff));
        shadow->SetDistance(3);
        text->AddEffect(std::move(shadow));
        pipeline->GetRootGroup().AddLayer(std::move(picture));
        pipeline->GetRootGroup().AddLayer(std::move(text));
        // The hash key is taken after both layers are in place, so it covers the finished
        // pipeline; it is both the key the project stores it under and the pid the image element
        // names.
        const QString key = pipeline->GetHashKey();
        m_newsletter->Project().SetPipeline(key, std::move(pipeline));
        return key;
    }

    // Embeds the picture and answers its element as the editor's Insert Image writes it.
    QString AddImage(const QString& role, const QImage& image, const QString& pipeline)
    {
        // For base "harbour" and role "banner" this gives "harbour_banner.png", stored at
        // "img/harbour_banner.png"; width, height and byte size are taken from the image and its
        // PNG encoding.
        const QString fileName = QStringLiteral("%1_%2.png").arg(QLatin1String(m_source.base), role);
        const QByteArray bytes = Encode(image, "image/png");
        auto resource = std::make_unique<ndb::CNdbResource>();
        const QString id = Guid(QStringLiteral("image/") + role);
        resource->SetField(ndb::ResourceId, ndb::CNdbFieldValue(id));
        resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(QStringLiteral("img/") + fileName));
        resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(fileName));
        resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(QStringLiteral("image/png")));
        resource->SetField(ndb::ResourceWidth, ndb::CNdbFieldValue(ndb::NdbValueInt, image.width()));
        resource->SetField(ndb::ResourceHeight, ndb::CNdbFieldValue(ndb::NdbValueInt, image.height()));
        resource->SetField(ndb::ResourceSize, ndb::CNdbFieldValue(ndb::NdbValueInt, qint32(bytes.size())));
        resource->SetPayload(bytes);
        m_newsletter->Layout().AddResource(std::move(resource));
        // The banner gets "?pid=" and its effect's key, the plain picture an empty suffix; the
        // name attribute "src_ResID:<id>;" links the element to the resource just added.
        const QString suffix = pipeline.isEmpty() ? QString() : QStringLiteral("?pid=") + pipeline;
        return QStringLiteral(
                   "<img src=\"img/%1%2\" style=\"border:none;vertical-align:middle;display:block;\" "
                   "name=\"src_ResID:%3;\" alt=\"\" />")
            .arg(fileName, suffix, id);
    }

    const TemplateSource& m_source;
    // Points into the newsletter Build returned; it is valid only while the caller still holds
    // that newsletter.
    ndb::CNdbNewsletter* m_newsletter{nullptr};
};

// Draws the preview page of the open newsletter, as the program's local server hands it out.
class PreviewCamera
{
public:
    // m_context is declared before m_server and so is constructed first, which makes the address
    // given to the server valid; a Start result of 0 is taken as failure.
    PreviewCamera() : m_server(&m_context)
    {
        if (m_server.Start() == 0)
        {
            std::fprintf(stderr, "the local server did not start\n");
            std::exit(1);
        }
        // The program's own profile: its server answers only the program's pages.
        m_view.setPage(new QWebEnginePage(m_profile.get(), &m_view));
        // With this attribute, show() lays the view out and paints it at PreviewSize without a
        // window appearing.
        m_view.setAttribute(Qt::WA_DontShowOnScreen);
        m_view.resize(PreviewSize);
        m_view.show();
    }

    // The newsletter gets a fixed file name so that MakeServerUrl can address it, then the context
    // takes it over as its current document; each call replaces the previous one.
    QImage Take(std::unique_ptr<ndb::CNdbNewsletter> newsletter)
    {
        const QString name = QStringLiteral("preview.kvnl");
        newsletter->SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(name));
        m_context.SetCurrentDocument(std::move(newsletter));
        QEventLoop loop;
        bool loaded = false;
        const auto connection = QObject::connect(&m_view, &QWebEngineView::loadFinished, &loop,
                                                 [&](bool ok)
                                                 {
                                                     loaded = ok;
                                                     loop.quit();
                                                 });
        // The loop quits on loadFinished or after 30 seconds, whichever comes first; a timeout
        // leaves loaded false, and the run ends with status 1.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        m_view.load(QUrl(m_context.MakeServerUrl(name)));
        loop.exec();
        // Disconnected so that a later load cannot call the lambda, which refers to locals of this
        // call.
        QObject::disconnect(connection);
        if (!loaded)
        {
            std::fprintf(stderr, "the preview page did not load\n");
            std::exit(1);
        }
        // The page is painted a moment after it finished loading.
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        // The grab of the 640 x 805 view is scaled, ignoring aspect, to the thumbnail's device
        // pixels: 202 x 254 at two device pixels each gives 404 x 508, about 1.58 times smaller.
        return m_view.grab().toImage().scaled(TemplatePictures::ThumbnailSize * TemplatePictures::PixelRatio,
                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

private:
    CKVContext m_context;
    CKVWebServer m_server;
    std::shared_ptr<QWebEngineProfile> m_profile = SharedBrowserProfile();
    QWebEngineView m_view;
};

// What Catalogue writes for one template; source points into the static Sources array, size and
// md5 describe the saved .kvnlt.
struct CatalogueFile
{
    const TemplateSource* source;
    qint64 size;
    QString md5;
    QString name;
    QString description;
};

// Gives " name=\"value\"" with its leading space; toHtmlEscaped turns quotes, < and & in values
// such as localised titles into references, so they cannot break the XML.
QString Attribute(const char* name, const QString& value)
{
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value.toHtmlEscaped());
}

// Writes each folder in Folders order with the templates whose folder equals its path, matched
// with qstrcmp. Their addresses are relative to "$root_ct$", for example
// "$root_ct$business/harbour.png"; a last, empty folder element for web pages closes the list.
QByteArray Catalogue(const std::vector<CatalogueFile>& files)
{
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kvconcepttemplates status=\"ok\">\n");
    for (const FolderSource& folder : Folders)
    {
        xml += QStringLiteral("  <folder") + Attribute("id", QLatin1String(folder.id)) +
               Attribute("lanugage", QStringLiteral("en")) +
               Attribute("datecreated", QStringLiteral("2026,6,1,0,0,0")) +
               Attribute("name", QLatin1String(folder.name)) +
               (folder.initial ? Attribute("initialfolder", QStringLiteral("yes")) : QString()) +
               QStringLiteral(">\n");
        for (const CatalogueFile& file : files)
        {
            if (qstrcmp(file.source->folder, folder.path) != 0)
                continue;
            const QString root = QStringLiteral("$root_ct$%1/%2")
                                     .arg(QLatin1String(folder.path), QLatin1String(file.source->base));
            xml += QStringLiteral("    <file") + Attribute("id", QLatin1String(file.source->id)) +
                   Attribute("lanugage", QStringLiteral("en")) +
                   Attribute("datecreated", QLatin1String(file.source->date)) + Attribute("name", file.name) +
                   Attribute("description", file.description) + Attribute("iconsmallurl", root + ".png") +
                   Attribute("iconbigurl", root + ".png") + Attribute("md5checksum", file.md5) +
                   Attribute("filedownloadurl", root + ".kvnlt") +
                   Attribute("localizationurl", root + "_en.xml") +
                   Attribute("filesizeinbytes", QString::number(file.size)) +
                   Attribute("author", QStringLiteral("Kelvora design team")) +
                   Attribute("authorcompany", Creator) +
                   Attribute("copyright", QStringLiteral("Free to use for your own newsletters")) +
                   QStringLiteral(" />\n");
        }
        xml += QStringLiteral("  </folder>\n");
    }
    xml += QStringLiteral("  <folder id=\"KV_WEBPAGE\" lanugage=\"en\" datecreated=\"2026,6,1,0,0,0\" "
                          "name=\"fromwebpage:Web Page\" />\n</kvconcepttemplates>\n");
    return xml.toUtf8();
}

// These pictures depend on no template and are written once, after all templates.
void WriteGalleryPictures(const QString& library)
{
    WriteFile(library + "img/bar_bg.jpg", Encode(TemplatePictures::GalleryBar(), "image/jpeg"));
    WriteFile(library + "img/select_frame.gif",
              Encode(TemplatePictures::SelectionFrame(QColor(0x2a, 0x6c, 0xc4)), "image/gif"));
    WriteFile(library + "img/select_frame_dis.gif",
              Encode(TemplatePictures::SelectionFrame(QColor(0x9a, 0x9a, 0x9a)), "image/gif"));
    WriteFile(library + "img/new_en.gif",
              Encode(TemplatePictures::NewBadge(QStringLiteral("NEW")), "image/gif"));
    WriteFile(library + "kvct_default.png", Encode(TemplatePictures::DefaultThumbnail(), "image/png"));
}
} // namespace

// Exits with 2 on a wrong argument count and with 1 when any file cannot be read, written, saved
// or read back.
int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kv_template_library <repository root>\n");
        return 2;
    }
    // The offscreen platform is set only when the caller chose none, so another platform can still
    // be asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    QApplication application(argc, argv);
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
    const QString sources = root + "tools/templates/sources/";
    const QString library = root + "data/library/newsletters/";

    // One camera, and so one local server and view, serves every template; it can only be made
    // once the QApplication exists.
    PreviewCamera camera;
    std::vector<CatalogueFile> files;
    for (const TemplateSource& source : Sources)
    {
        const QString base = QLatin1String(source.base);
        const QString folder = library + QLatin1String(source.folder) + u'/';
        QDir().mkpath(folder);
        // The localisation file is copied byte for byte and also used below to localise the
        // preview.
        const QByteArray localisation = ReadFile(sources + base + "_en.xml");
        WriteFile(folder + base + "_en.xml", localisation);
        TemplateBuilder builder(source);
        const QString path = folder + base + ".kvnlt";
        // The newsletter Build returns is a temporary destroyed once SaveTemplate returns; the
        // builder is not used after that.
        if (!builder.Build(QString::fromUtf8(ReadFile(sources + base + ".htm")))
                 ->SaveTemplate(path, {}, {}, Creator))
        {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
            return 1;
        }

        // The thumbnail shows the template as a new newsletter starts from it: in English.
        LocalisationMap texts;
        // The preview is read back from the saved file, so the thumbnail shows what was written,
        // with its texts in English.
        auto preview = std::make_unique<ndb::CNdbNewsletter>();
        ndb::CNdbNewsletter::ObjectMap objects;
        ndb::CNdbNewsletter::TextMap extras;
        if (!preview->LoadTemplate(path, objects, extras) ||
            !ParseLocalisationXml(texts, QString::fromUtf8(localisation)) ||
            !LocaliseNewsletter(*preview, texts))
        {
            std::fprintf(stderr, "cannot read back %s\n", qPrintable(path));
            return 1;
        }
        WriteFile(folder + base + ".png", Encode(camera.Take(std::move(preview)), "image/png"));

        // Size and MD5 come from the saved file as it is on disk, which is the file the
        // catalogue's checksum describes.
        const QByteArray bytes = ReadFile(path);
        files.push_back(
            {&source, bytes.size(),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()),
             texts[QStringLiteral("title")], texts[QStringLiteral("summary")]});
        std::printf("%s\n", qPrintable(path));
    }
    // The catalogue is written last, since it needs the size and checksum of every template.
    WriteFile(library + "kvct_en.xml", Catalogue(files));
    WriteGalleryPictures(library);
    return 0;
}
