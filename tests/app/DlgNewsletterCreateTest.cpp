/*
 * Tests GalleryPage, which turns a template folder into gallery HTML and parses the links clicked
 * in it. It also tests CDlgNewsletterCreate, which shows that gallery in a browser control, with a
 * tab per catalogue folder plus a web page tab. The fixture gives each test its own data folder, a
 * save path, a blue thumbnail in the template library and a catalogue. The dialog tests start the
 * program, script the modal dialog through WhenModal, and read its fields after DoModal returns.
 * Clicks and keys reach the page through its input widget, page state is read with RunInPage, and
 * a local ScriptedHttpServer serves the pages imported in web page mode.
 */
#include "CreateDialogSupport.h"
#include "ScreenPicture.h"
#include "ShellTestSupport.h"
#include "res/dialogs/NewsletterCreate.h"
#include "support/ScriptedHttpServer.h"

#include "app/DlgNewsletterCreate.h"
#include "ndb/NdbNewsletter.h"
#include "services/GalleryPage.h"
#include "services/TemplateCatalogue.h"

using namespace ShellTest;

namespace
{
// The size is 0 unless given; the name is always "Name " plus the id, which the gallery checks
// read back as labels.
std::unique_ptr<CConceptTemplateFile> Template(const QString& id, int size = 0)
{
    auto file = std::make_unique<CConceptTemplateFile>();
    file->SetId(id);
    file->SetName("Name " + id);
    file->SetSize(size);
    return file;
}

// A picture callback that gives the same text for every template, so only the gallery's own markup
// is checked.
QString NoPicture(const QString&)
{
    return QStringLiteral("pic");
}

} // namespace

TEST(GalleryPage, RowsCellsSizesAndEscaping)
{
    CConceptTemplateFolder folder;
    // The folder id holds a quote and a digit, both of which come out percent-encoded in the link.
    folder.SetId("F\"1");
    // 500 and 2047 bytes both show as 1 KB, and 2048 shows as 2 KB.
    for (const auto& [id, size] : std::vector<std::pair<QString, int>>{{"a", 500}, {"b", 2047}, {"c", 2048}})
        folder.AppendChild(Template(id, size));
    // A subfolder shows no cell and takes no fileid number, so the template appended after it is
    // still fileid3.
    folder.AppendChild(std::make_unique<CConceptTemplateFolder>())->SetId("inner");
    // Markup and special characters that have to come out escaped in the page and encoded in the
    // link.
    auto hostile = Template("x__'y<");
    hostile->SetName("<script>alert(1)</script>");
    hostile->SetDescription("[FILES] & more");
    hostile->SetDemoUrl("javascript:alert(2)");
    hostile->SetAuthor("Ann");
    hostile->SetAuthorCompany("Ink & Co");
    // 89 days old is within the 90 days marked New; the demo template at 91 days is not marked.
    hostile->SetDateCreated(QDateTime::currentSecsSinceEpoch() - 89 * 86400);
    folder.AppendChild(std::move(hostile));
    auto demo = Template("d");
    demo->SetDemoUrl("https://example.org/it's");
    demo->SetDateCreated(QDateTime::currentSecsSinceEpoch() - 91 * 86400);
    folder.AppendChild(std::move(demo));

    const QString page =
        GalleryPage::Build("[ALERT_DISPLAYTYPE]|[FILES_ID]|[FILES]", folder, true, &NoPicture);
    EXPECT_TRUE(page.startsWith("none|filetable|<tr>"));
    // Five templates fill two rows with one filler cell, so each row has three cells.
    EXPECT_EQ(page.count("<tr>"), 2);
    EXPECT_EQ(page.count("<td>&nbsp;</td>"), 1) << "five cells: the second row is filled with one";
    EXPECT_TRUE(page.endsWith("<td>&nbsp;</td></tr>"));
    EXPECT_FALSE(page.contains("inner"));
    for (const char* size : {"</strong>1 KB</p>", "</strong>2 KB</p>"})
        EXPECT_TRUE(page.contains(size)) << size;
    EXPECT_EQ(page.count("</strong>1 KB</p>"), 2);
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_TRUE(page.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    // The description's [FILES] stays literal text and is not replaced a second time.
    EXPECT_TRUE(page.contains("[FILES] &amp; more"));
    EXPECT_TRUE(page.contains("Ann, Ink &amp; Co."));
    EXPECT_FALSE(page.contains("javascript:alert(2)")) << "only web addresses open as demos";
    EXPECT_TRUE(page.contains("window.open('https://example.org/it\\u0027s'"));
    EXPECT_EQ(page.count("alt=\"New\""), 1) << "new for 90 days";
    EXPECT_TRUE(page.contains("<img alt=\"&lt;script&gt;alert(1)&lt;/script&gt;\" class=\"fileimg_img\""))
        << "each picture is named by its template";
    // Letters stay as they are, while the quote, the digit, the underscores, the apostrophe and <
    // are percent-encoded. A __ inside an id therefore cannot be read as one of the link's
    // separators.
    EXPECT_TRUE(
        page.contains("SelectFile('fileid3', '__FOLDER__F%22%31__A__FILE__x%5F%5F%27y%3C__', false)"));

    EXPECT_TRUE(GalleryPage::Build("[ALERT_DISPLAYTYPE]", folder, false, &NoPicture) == "block");
}

TEST(GalleryPage, LinkProtocol)
{
    const struct
    {
        QString url;
        GalleryPage::LinkKind kind;
        QString fileId;
    } cases[] = {
        {"http://localhost:1/webstore/__FOLDER__F__A__FILE__T%201__", GalleryPage::LinkKind::Template, "T 1"},
        {"http://x/" + GalleryPage::MakeLink("a__b", "c__d"), GalleryPage::LinkKind::Template, "c__d"},
        {"http://x/__FOLDER__F__A__", GalleryPage::LinkKind::Template, ""},
        {"http://x/" + GalleryPage::MakeLink("F", "T__1") + "CHOOSE__", GalleryPage::LinkKind::Choose,
         "T__1"},
        {"http://x/__FOLDER__F__A__FILE__T__CHOOSE__more", GalleryPage::LinkKind::Template, "T"},
        {"http://x/__FOLDER__open", GalleryPage::LinkKind::Unclosed, ""},
        {"http://x/__EMTPY__", GalleryPage::LinkKind::Empty, ""},
        {"http://example.org/", GalleryPage::LinkKind::Other, ""},
    };
    for (const auto& c : cases)
    {
        QString fileId;
        // ParseLink returns the kind and writes the id through its out parameter, leaving it empty
        // when there is none.
        EXPECT_EQ(GalleryPage::ParseLink(c.url, fileId), c.kind) << c.url.toStdString();
        EXPECT_EQ(fileId, c.fileId) << c.url.toStdString();
    }
}

class DlgNewsletterCreateTest : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        UseOwnDataFolder();
        WriteAppSettingString(HKEY_CURRENT_USER, "SavePath_Create", Path("documents/"));
        InitAppPaths();
        QDir().mkpath(GetTemplateImageFolder());
        // The gallery test reads back this picture's natural width of 202 to show the thumbnail
        // reached the page.
        QImage thumbnail(202, 254, QImage::Format_ARGB32);
        thumbnail.fill(QColor(30, 90, 160));
        thumbnail.save(GetTemplateLibraryFolder() + "t1.png");
        // The catalogue holds an empty First folder, a top-level template that gets no tab,
        // Business with T1 and T2, and the web page folder named by its prefix.
        m_catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>())->SetName("First");
        m_catalogue.AppendChild(Template("TOP"));
        auto* business = static_cast<CConceptTemplateFolder*>(
            m_catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>()));
        business->SetName("Business");
        // The dialog opens on this folder's tab.
        business->SetInitialFolder(true);
        for (const char* id : {"T1", "T2"})
        {
            auto file = Template(id, 4096);
            file->SetSmallIconUrl(PathToFileUrl(GetTemplateLibraryFolder() + "t1.png"));
            business->AppendChild(std::move(file));
        }
        m_catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>())->SetName("fromwebpage:Web Page");
    }

    CConceptTemplateFolder m_catalogue;
};

// A double click on a template creates from it at once.
TEST_F(DlgNewsletterCreateTest, DoubleClickOnATemplateCreatesFromIt)
{
    CMainWnd& window = StartProgram();
    const auto driver = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            // The gallery is a QWebEngineView; mouse input has to go to its input widget.
            auto* view = qobject_cast<QWebEngineView*>(dialog.GetGalleryBrowser().GetSafeHwnd());
            ASSERT_TRUE(PageMouse::WaitUntilShown(view));
            // Measures the centre of the second cell's picture in the page; fileid1 is T2, since
            // T1 is fileid0.
            const QList<QVariant> xy =
                RunInPage(
                    dialog.GetGalleryBrowser(),
                    "(function(){var r=document.getElementById('fileid1_imgdiv').getBoundingClientRect();"
                    "return [r.left+r.width/2, r.top+r.height/2];})()",
                    QWebEngineScript::ApplicationWorld)
                    .toList();
            ASSERT_EQ(xy.size(), 2);
            QWidget* input = PageMouse::InputWidget(view);
            const QPoint point(int(xy[0].toDouble()), int(xy[1].toDouble()));
            QWindow* shown = input->window()->windowHandle();
            QTest::mouseMove(input, point);
            // The double click is sent to the top-level window at the same screen point, mapped
            // through global coordinates.
            QTest::mouseDClick(shown, Qt::LeftButton, {}, shown->mapFromGlobal(input->mapToGlobal(point)));
        });
    CDlgNewsletterCreate dialog(m_app->GetContext(), &m_catalogue, false, &window);
    // The double click alone ends the dialog with IDOK and T2 chosen.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_NE(dialog.m_selectedTemplate, nullptr);
    EXPECT_EQ(dialog.m_selectedTemplate->GetId(), "T2");
    EXPECT_FALSE(dialog.m_webPageMode);
}

TEST_F(DlgNewsletterCreateTest, TabsGalleryClickAndWebPageMode)
{
    CMainWnd& window = StartProgram();
    // Two existing files make the proposed project name "My Newsletter 3".
    WriteNewsletter(Document("My Newsletter.kvnl"), "a");
    WriteNewsletter(Document("My Newsletter 2.kvnl"), "b");
    ScriptedHttpServer site;
    ScriptedHttpServer::Route page;
    page.type = "text/html; charset=utf-8";
    // One picture the server does not serve and one whose source is a template field; the import
    // note has to name both.
    page.body = "<html><head><style>p { color: #1d5fb4; }</style></head><body><h1>Harbour news</h1>"
                "<p>From the web</p><img src=\"/pics/gone.png\"><img src=\"{{logo}}\"></body></html>";
    site.SetRoute("/page.htm", page);
    // The typed address sends the preview on to the page: the dialog then imports that page.
    ScriptedHttpServer::Route moved;
    moved.type = "text/html; charset=utf-8";
    // The refresh sends the preview on to /page.htm at once.
    moved.body = "<html><head><meta http-equiv='refresh' content='0;url=/page.htm'></head>"
                 "<body><p>Moved</p></body></html>";
    site.SetRoute("/moved.htm", moved);

    bool checked = false;
    const auto driver = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& shown)
        {
            CDlgNewsletterCreate* dialog = &shown;
            CKVTabButtonList& tabs = dialog->GetTabStrip();
            ASSERT_EQ(tabs.GetTabCount(), 3);
            // The top-level template TOP gets no tab but still counts in this index.
            EXPECT_EQ(tabs.GetTab(1)->commandId, 50002u) << "the index among all top-level entries";
            EXPECT_EQ(tabs.GetTab(1)->text, "Business");
            EXPECT_EQ(tabs.GetTab(2)->text, "Web Page");
            EXPECT_EQ(tabs.GetTab(2)->commandId, CDlgNewsletterCreate::WebPageCommand);
            EXPECT_EQ(tabs.m_currentTab, tabs.GetTab(1)) << "the initial folder is selected";
            EXPECT_EQ(dialog->m_projectName, "My Newsletter 3");
            CWnd* create = dialog->GetDlgItem(IDOK);
            // Create stays disabled until a template is chosen.
            EXPECT_FALSE(create->IsWindowEnabled());

            ASSERT_TRUE(ClickElement(dialog->GetGalleryBrowser(), "fileid1_imgdiv"));
            // The choice arrives from the page asynchronously, so the test waits for it.
            EXPECT_TRUE(WaitInEventLoop([&] { return dialog->m_selectedTemplate != nullptr; }));
            ASSERT_NE(dialog->m_selectedTemplate, nullptr);
            EXPECT_EQ(dialog->m_selectedTemplate->GetId(), "T2");
            EXPECT_TRUE(create->IsWindowEnabled());
            EXPECT_EQ(RunInPage(dialog->GetGalleryBrowser(),
                                "document.getElementById('fileid1_imgdiv').className",
                                QWebEngineScript::MainWorld)
                          .toString(),
                      "fileimg_imgdiv_sel");
            EXPECT_EQ(RunInPage(dialog->GetGalleryBrowser(), "document.images[0].naturalWidth",
                                QWebEngineScript::MainWorld)
                          .toInt(),
                      202)
                << "thumbnails reach the page";
            EXPECT_TRUE(AwaitPaintedPage(dialog->GetGalleryBrowser().GetSafeHwnd()));
            SavePicture(*dialog, "DlgNewsletterCreate-gallery.png");

            ClickTab(dialog->GetTabStrip(), CDlgNewsletterCreate::WebPageCommand);
            EXPECT_TRUE(dialog->m_webPageMode);
            EXPECT_EQ(dialog->m_selectedTemplate->GetId(), "T2") << "the selection survives the tab change";
            auto* address = qobject_cast<QLineEdit*>(dialog->GetDlgItem(IDC_ADDRESS)->GetSafeHwnd());
            address->setFocus();
            QTest::keyClicks(address, site.Url("/moved.htm").mid(7));
            ClickButton(*dialog, IDC_LOAD);
            // The preview followed the refresh, and the dialog took the final address from it.
            EXPECT_TRUE(WaitInEventLoop([&] { return dialog->m_webAddress == site.Url("/page.htm"); }))
                << dialog->m_webAddress.toStdString();
            EXPECT_EQ(address->text(), site.Url("/page.htm")) << "the field shows what the preview shows";
            auto* preview = qobject_cast<QWebEngineView*>(dialog->GetWebBrowser().GetSafeHwnd());
            EXPECT_TRUE(WaitInEventLoop(
                [&]
                {
                    return RunInPage(dialog->GetWebBrowser(), "document.body.innerText",
                                     QWebEngineScript::ApplicationWorld)
                        .toString()
                        .contains("Harbour news");
                }))
                << "the preview shows the loaded page";
            EXPECT_TRUE(PageMouse::WaitUntilShown(preview));
            EXPECT_TRUE(AwaitPaintedPage(preview));
            SavePicture(*dialog, "DlgNewsletterCreate-webpage.png");

            // A page that cannot come leaves the dialog and the address there to try again.
            const QString gone = site.Url("/gone.htm");
            address->selectAll();
            QTest::keyClicks(address, gone);
            ModalScript failed;
            // Answers the one message box the failed import shows and records its text.
            failed.Box("OK").Start();
            // Create tries the import; on failure it shows a box and keeps the dialog open.
            ClickButton(*dialog, IDOK);
            ASSERT_EQ(failed.boxTexts.size(), 1);
            EXPECT_TRUE(failed.boxTexts.front().contains(gone + " could not be imported"))
                << failed.boxTexts.front().toStdString();
            EXPECT_TRUE(dialog->IsWindowVisible());
            EXPECT_EQ(address->text(), gone);

            // The note comes once the page is in, naming each picture that could not be taken.
            address->selectAll();
            QTest::keyClicks(address, site.Url("/page.htm"));
            ModalScript answers;
            answers.Box("OK").Start();
            // This import succeeds, shows one note, and then ends the dialog with IDOK.
            ClickButton(*dialog, IDOK);
            ASSERT_EQ(answers.boxTexts.size(), 1);
            const QString note = answers.boxTexts.front();
            EXPECT_TRUE(note.startsWith("Note! The appearance of the web page could be adjusted."))
                << note.toStdString();
            EXPECT_TRUE(note.contains("/pics/gone.png: not found")) << note.toStdString();
            EXPECT_TRUE(note.contains("{{logo}}: a template's field")) << note.toStdString();
            checked = true;
        });
    CDlgNewsletterCreate dialog(m_app->GetContext(), &m_catalogue, false, &window);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(dialog.m_webPageMode);
    EXPECT_EQ(dialog.m_webAddress, site.Url("/page.htm"));
    EXPECT_EQ(dialog.m_projectName, "My Newsletter 3");
    EXPECT_EQ(dialog.m_location, Document(""));
    ASSERT_NE(dialog.m_imported, nullptr);
    // The picture that failed keeps its absolute address on the server in the imported layout.
    EXPECT_TRUE(dialog.m_imported->Layout().GetString(ndb::LayoutHtml).contains(site.Url("/pics/gone.png")));
}

namespace
{
// The gallery's cell that shows chosen, by its template's name; empty when none does.
QString ShownChosen(CIEBrowser& gallery)
{
    // A cell counts only when it is both marked aria-selected and drawn with the selected class.
    return RunInPage(
               gallery,
               "(function(){var c=document.querySelector('[aria-selected=true]');"
               "return c && c.querySelector('.fileimg_imgdiv_sel') ? c.getAttribute('aria-label') : '';})()",
               QWebEngineScript::MainWorld)
        .toString();
}

// Waits until the gallery shows the folder's first template.
bool ShowsGalleryOf(CIEBrowser& gallery, const QString& firstName)
{
    // fileid0 being an option labelled with the folder's first template shows that the new gallery
    // has loaded, not the previous one.
    return WaitInEventLoop(
        [&]
        {
            return RunInPage(gallery,
                             "(function(){var c=document.getElementById('fileid0');"
                             "return c && c.getAttribute('role')=='option' ? c.getAttribute('aria-label') : "
                             "'';})()",
                             QWebEngineScript::MainWorld)
                       .toString() == firstName;
        });
}
} // namespace

// The gallery is a list box of the keys: the template that takes the focus is chosen, the arrows,
// Home and End walk the templates row by row, Space keeps the focused one chosen. A choice belongs
// to the gallery it was made in: another folder's gallery shows none chosen and Create is greyed,
// the web page's tab keeps it, and back in its own gallery it shows chosen. Enter creates from
// the template chosen in the gallery shown.
TEST_F(DlgNewsletterCreateTest, AChoiceBelongsToItsGalleryWhoseKeysWalkIt)
{
    CConceptTemplateFolder catalogue;
    const auto folder = [&](const QString& name, const QStringList& ids)
    {
        // Each folder uses its name as its id as well; its templates have no size.
        auto* made = static_cast<CConceptTemplateFolder*>(
            catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>()));
        made->SetName(name);
        made->SetId(name);
        for (const QString& id : ids)
        {
            auto file = Template(id);
            file->SetSmallIconUrl(PathToFileUrl(GetTemplateLibraryFolder() + "t1.png"));
            made->AppendChild(std::move(file));
        }
    };
    folder("Business", {"B0", "B1", "B2", "B3", "B4"});
    folder("Shops", {"S0"});
    catalogue.AppendChild(std::make_unique<CConceptTemplateFolder>())->SetName("fromwebpage:Web Page");
    CMainWnd& window = StartProgram();
    bool walked = false;
    const auto driver = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            CIEBrowser& gallery = dialog.GetGalleryBrowser();
            auto* view = qobject_cast<QWebEngineView*>(gallery.GetSafeHwnd());
            ASSERT_TRUE(ShowsGalleryOf(gallery, "Name B0"));
            CWnd* create = dialog.GetDlgItem(IDOK);
            QWidget* input = PageMouse::InputWidget(view);
            // "-" stands for no choice, which keeps the failure messages readable.
            const auto chosen = [&]
            { return dialog.m_selectedTemplate ? dialog.m_selectedTemplate->GetId() : "-"; };
            const auto comesTo = [&](const QString& id)
            { return WaitInEventLoop([&] { return chosen() == id; }); };

            // The page's input widget needs keyboard focus so the key clicks below reach the page;
            // the script then focuses the first cell.
            input->setFocus();
            RunInPage(gallery, "document.getElementById('fileid0').focus()", QWebEngineScript::MainWorld);
            ASSERT_TRUE(comesTo("B0")) << "the template that takes the focus is chosen";
            const struct
            {
                Qt::Key key;
                const char* reaches;
            } keys[] = {{Qt::Key_Right, "B1"}, {Qt::Key_Down, "B4"}, {Qt::Key_Up, "B1"},
                        {Qt::Key_Left, "B0"},  {Qt::Key_End, "B4"},  {Qt::Key_Home, "B0"},
                        {Qt::Key_Space, "B0"}};
            for (const auto& step : keys)
            {
                QTest::keyClick(input, step.key);
                EXPECT_TRUE(comesTo(step.reaches))
                    << "key " << step.key << " reached " << chosen().toStdString();
                // Both the dialog's choice and the page's display have to agree.
                EXPECT_TRUE(
                    WaitInEventLoop([&] { return ShownChosen(gallery) == "Name " + QString(step.reaches); }))
                    << "shown chosen: " << ShownChosen(gallery).toStdString();
            }
            EXPECT_TRUE(create->IsWindowEnabled());
            QTest::keyClick(input, Qt::Key_Right);
            ASSERT_TRUE(comesTo("B1"));

            // FirstFolderCommand + 1 is Shops, the second folder; this catalogue has no top-level
            // template before the folders.
            ClickTab(dialog.GetTabStrip(), CDlgNewsletterCreate::FirstFolderCommand + 1);
            ASSERT_TRUE(ShowsGalleryOf(gallery, "Name S0"));
            EXPECT_EQ(chosen(), "-") << "the other gallery's choice is not this one's";
            EXPECT_FALSE(create->IsWindowEnabled());
            EXPECT_EQ(ShownChosen(gallery), "");

            ClickTab(dialog.GetTabStrip(), CDlgNewsletterCreate::FirstFolderCommand);
            ASSERT_TRUE(ShowsGalleryOf(gallery, "Name B0"));
            // Coming back does not bring B1 back; leaving the gallery dropped that choice.
            EXPECT_EQ(chosen(), "-") << "leaving the gallery left its choice";
            EXPECT_FALSE(create->IsWindowEnabled());
            input->setFocus();
            RunInPage(gallery, "document.getElementById('fileid2').focus()", QWebEngineScript::MainWorld);
            ASSERT_TRUE(comesTo("B2"));
            // The web page tab keeps B2, and returning to Business shows it chosen with Create
            // enabled.
            ClickTab(dialog.GetTabStrip(), CDlgNewsletterCreate::WebPageCommand);
            EXPECT_EQ(chosen(), "B2") << "the web page's tab keeps it";
            ClickTab(dialog.GetTabStrip(), CDlgNewsletterCreate::FirstFolderCommand);
            EXPECT_TRUE(WaitInEventLoop([&] { return ShownChosen(gallery) == "Name B2"; }))
                << "back in its gallery it shows chosen: " << ShownChosen(gallery).toStdString();
            EXPECT_TRUE(create->IsWindowEnabled());

            ClickTab(dialog.GetTabStrip(), CDlgNewsletterCreate::FirstFolderCommand + 1);
            ASSERT_TRUE(ShowsGalleryOf(gallery, "Name S0"));
            input->setFocus();
            RunInPage(gallery, "document.getElementById('fileid0').focus()", QWebEngineScript::MainWorld);
            ASSERT_TRUE(comesTo("S0"));
            walked = true;
            // Enter creates from S0, the template chosen in the gallery now shown.
            QTest::keyClick(input, Qt::Key_Return);
        });
    CDlgNewsletterCreate dialog(m_app->GetContext(), &catalogue, false, &window);
    EXPECT_EQ(dialog.DoModal(), IDOK) << "Enter creates";
    EXPECT_TRUE(walked);
    ASSERT_NE(dialog.m_selectedTemplate, nullptr);
    EXPECT_EQ(dialog.m_selectedTemplate->GetId(), "S0");
}
