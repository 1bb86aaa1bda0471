/*
 * Tests the effect gallery dialog against categories built in memory. PageStore stands in for the
 * library context, so every HTML page the dialog writes can be read back as text. Navigation is
 * driven by sending the browser's before-navigate message straight to the dialog, and nothing
 * loads in a web view. The checks cover which category shows first, the table layout, escaping of
 * names and ids, selection and the OK button, and when the offline notice shows.
 */
#include "EffectsTestSupport.h"
#include "effects/DlgPipelineLibrary.h"
#include "effects/EffectLibraryContext.h"

#include "res/dialogs/PipelineLibrary.h"
#include "servicesui/ServicesUiSupport.h"

#include "base/AppSettings.h"
#include "platform/ui/IEBrowser.h"
#include "services/ConceptTemplateFile.h"
#include "services/ConceptTemplateFolder.h"
#include "services/GalleryPage.h"

using namespace DialogTest;
using namespace EffectsTest;

namespace
{
// Markup, quotes and a script call in a name and an id; the tests check that their raw text never
// reaches a page.
const QString HostileName = QStringLiteral("<b>Glow</b> \"&' ");
const QString HostileId = QStringLiteral("a__FILE__b');alert('x");

// Keeps what the gallery puts into the web store; the browser is sent nowhere.
class PageStore : public IEffectLibraryContext
{
public:
    void StoreInWebStore(const QString& name, const QByteArray&, const QString&) override
    {
        pictures << name;
    }
    // Every page the dialog stores is appended, so pages.size() counts page builds and last() is
    // the page on show.
    void PutPageInWebStore(const QString&, const QString& page) override { pages << page; }
    QString MakeServerUrl(const QString&) const override { return QStringLiteral("about:blank"); }

    QStringList pages;
    QStringList pictures;
};

// Effects are named after the category and their index, except effect 1, which gets the hostile
// name and the hostile id with the category id appended so each category's copy is distinct;
// Category("Four", 4) gives Four0, HostileId+"Four", Four2 and Four3, all with one shipped icon.
std::unique_ptr<CConceptTemplateFolder> Category(const QString& id, int effects, bool initial = false)
{
    auto category = std::make_unique<CConceptTemplateFolder>();
    category->SetId(id);
    category->SetName(id);
    category->SetInitialFolder(initial);
    for (int i = 0; i < effects; ++i)
    {
        auto effect = std::make_unique<CConceptTemplateFile>();
        effect->SetId(i == 1 ? HostileId + id : id + QString::number(i));
        effect->SetName(i == 1 ? HostileName : id + QString::number(i));
        effect->SetSmallIconUrl(QStringLiteral(KV_SOURCE_DIR "/data/library/pipelines/Sale_en.png"));
        category->AppendChild(std::move(effect));
    }
    return category;
}

// Passes the address by pointer and returns the dialog's answer; the tests read 0 as letting the
// page load and 1 as the dialog taking the address itself.
LRESULT Navigate(QWidget* window, const QString& address)
{
    return CWnd::FromHandle(window)->SendMessage(UM_BROWSER_BEFORE_NAVIGATE, 4711, LPARAM(&address));
}
} // namespace

TEST(EffectGallery, PagesOfTheCategoriesAndTheSelectionTheyMake)
{
    const ServicesUi::ScopedSettings settings;
    CConceptTemplateFolder catalogue;
    catalogue.AppendChild(Category(QStringLiteral("Empty"), 0));
    catalogue.AppendChild(Category(QStringLiteral("Three"), 3, true));
    catalogue.AppendChild(Category(QStringLiteral("Four"), 4, true));
    PageStore store;
    CDlgPipelineLibrary gallery(&store, &catalogue, false);
    // The second effect of "Four", the one with the hostile id, which the link below must select.
    CConceptTemplateBase* hostile =
        catalogue.GetChild(2)->IsFolder()
            ? static_cast<CConceptTemplateFolder*>(catalogue.GetChild(2))->GetChild(1)
            : nullptr;
    WhenModal(
        [&]
        {
            QWidget* window = QApplication::activeModalWidget();
            // The later initial category is shown first.
            ASSERT_EQ(store.pages.size(), 1);
            const QString four = store.pages.last();
            EXPECT_TRUE(four.contains(QLatin1String("display: block")));
            for (const char* cell : {"fileid0", "fileid1", "fileid2", "fileid3"})
                EXPECT_TRUE(four.contains(QLatin1String(cell))) << cell;
            // The row break and the two empty cells fit rows of three: four effects fill one row
            // and leave two blanks in the next.
            EXPECT_TRUE(four.contains(QLatin1String("</tr>\n<tr>")));
            EXPECT_EQ(four.count(QLatin1String("<td>&nbsp;</td>")), 2);
            EXPECT_FALSE(four.contains(QLatin1String("<b>Glow")));
            EXPECT_FALSE(four.contains(QLatin1String("alert('x")));
            EXPECT_FALSE(four.contains(QLatin1String("[FILES]")));
            EXPECT_EQ(store.pictures.size(), 5); // four thumbnails and the selection frame

            EXPECT_FALSE(Item(window, IDOK)->isEnabled());
            // The page holds this link but not the raw id text, so MakeLink must carry the id in
            // encoded form.
            const QString link =
                GalleryPage::MakeLink(QStringLiteral("Four"), HostileId + QStringLiteral("Four"));
            EXPECT_TRUE(four.contains(link));
            EXPECT_EQ(Navigate(window, QStringLiteral("http://localhost/webstore/") + link), 1);
            EXPECT_TRUE(Item(window, IDOK)->isEnabled());
            EXPECT_EQ(gallery.GetSelectedEffect(), hostile);
            // A folder's id selects nothing, and the page's own addresses load.
            EXPECT_EQ(
                Navigate(window, GalleryPage::MakeLink(QStringLiteral("Four"), QStringLiteral("Three"))), 1);
            EXPECT_FALSE(Item(window, IDOK)->isEnabled());
            EXPECT_EQ(Navigate(window, QStringLiteral("x__EMTPY__")), 1);
            EXPECT_EQ(Navigate(window, QStringLiteral("http://localhost/webstore/dlgpipelinelibrary.htm")),
                      0);
            // The link without the server prefix selects too, putting back the hostile effect that
            // the folder link had cleared.
            EXPECT_EQ(Navigate(window, link), 1);

            // Row 0 is the empty category, whose page is a single empty row; row 1 is Three, whose
            // three effects fill one row with no blanks.
            ClickRow(window, IDC_CATEGORIES, 0);
            ASSERT_EQ(store.pages.size(), 2);
            EXPECT_TRUE(store.pages.last().contains(QLatin1String("<tr></tr>")));
            ClickRow(window, IDC_CATEGORIES, 1);
            ASSERT_EQ(store.pages.size(), 3);
            EXPECT_TRUE(store.pages.last().contains(QLatin1String("fileid2")));
            EXPECT_FALSE(store.pages.last().contains(QLatin1String("&nbsp;")));
            Click(window, IDOK);
        });
    // The selection made in the page outlives the category switches and the closing of the dialog.
    EXPECT_EQ(gallery.DoModal(), IDOK);
    EXPECT_EQ(gallery.GetSelectedEffect(), hostile);
}

TEST(EffectGallery, NoticeOfTheMissingConnectionShowsOnlyOffline)
{
    const ServicesUi::ScopedSettings settings;
    const struct
    {
        bool online;
        int localMode; // -1: not set
        const char* display;
    } cases[] = {
        {false, -1, "block"}, {false, 1, "none"}, {false, 0, "block"}, {true, -1, "none"}, {true, 0, "none"}};
    // Settings are not reset between cases, so the fourth case writes nothing and still runs with
    // RunInLocalMode at 0 from the third; only an offline gallery with local mode off or unset
    // shows the notice.
    for (const auto& c : cases)
    {
        if (c.localMode >= 0)
            WriteAppSettingDword(HKEY_CURRENT_USER, QStringLiteral("RunInLocalMode"), quint32(c.localMode));
        CConceptTemplateFolder catalogue;
        catalogue.AppendChild(Category(QStringLiteral("One"), 1));
        PageStore store;
        CDlgPipelineLibrary gallery(&store, &catalogue, c.online);
        WhenModal([]() { Click(QApplication::activeModalWidget(), IDCANCEL); });
        EXPECT_EQ(gallery.DoModal(), IDCANCEL);
        ASSERT_EQ(store.pages.size(), 1);
        EXPECT_TRUE(store.pages.last().contains(QStringLiteral("display: ") + QLatin1String(c.display)))
            << c.online << " " << c.localMode;
        EXPECT_EQ(gallery.GetSelectedEffect(), nullptr);
    }
}
