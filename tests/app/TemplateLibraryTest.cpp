/*
 * Tests the installed template library: the offline catalogue and its files, a newsletter created
 * from a gallery click that reopens unchanged, and every template showing its localised texts.
 * Fingerprint turns an open newsletter into a list of strings, so that two states can be compared
 * as lists. LocalisedTexts reads the localisation file's replace entries, and AsPageText escapes
 * them the way the shown page text holds them. The parameterised share case divides the installed
 * templates among TemplateShares instances. Each instance creates, checks and closes its templates
 * one after another in a single program.
 */
#include "CreateDialogSupport.h"
#include "ScreenPicture.h"
#include "res/dialogs/NewsletterCreate.h"
#include "support/CaseWait.h"
#include "support/ScriptedHttpServer.h"

#include "base/TextHelpers.h"
#include "gre/GreLayerText.h"
#include "services/TemplateCatalogue.h"

#include <QXmlStreamReader>

using namespace ShellTest;

namespace
{
// What must come back unchanged when a newsletter is closed and opened again.
QStringList Fingerprint(const ndb::CNdbNewsletter& newsletter)
{
    // The list is compared as a whole, so two states are equal only if every part matches in the
    // same order as the loops below add them.
    QStringList parts{newsletter.GetString(ndb::NewsletterId),
                      newsletter.GetString(ndb::NewsletterName),
                      newsletter.Layout().GetString(ndb::LayoutHtml),
                      newsletter.Layout().GetString(ndb::LayoutPlainText),
                      newsletter.Sender().GetString(440),
                      QString::number(newsletter.Sender().GetInt(ndb::SenderThreads))};
    for (const auto& [key, style] : newsletter.Styles())
        parts << key + u'=' + style->GetString(ndb::StyleDisplayName) + u'/' +
                     style->GetString(ndb::StyleRuleName);
    // Colours are taken in palette order, so a reordered palette counts as a change.
    for (int i = 0; i < newsletter.Palette().GetColorCount(); ++i)
        parts << newsletter.Palette().GetColorAt(i)->GetName() + u'=' +
                     newsletter.Palette().GetColorAt(i)->ToHex();
    // A resource counts by its path and byte count only, so a payload with other bytes of the same
    // size still compares equal.
    for (const auto& resource : newsletter.Layout().Resources())
        parts << resource->GetString(ndb::ResourcePath) + u'=' +
                     QString::number(resource->GetPayload().size());
    for (const auto& [key, pipeline] : newsletter.Project().GetPipelines())
        parts << key + u'=' + pipeline->GetName();
    return parts;
}

// The texts of a localisation file as an XML reader of its own reads them.
std::map<QString, QString> LocalisedTexts(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives an empty map, which the share case turns into a failure
    // with ASSERT_FALSE(texts.empty()).
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::map<QString, QString> texts;
    QXmlStreamReader xml(&file);
    // readNextStartElement returns false at each end tag. The atEnd test keeps the loop going past
    // those, so replace elements at any depth are found. That is also why the body checks
    // isStartElement itself.
    while (xml.readNextStartElement() || !xml.atEnd())
    {
        if (xml.isStartElement() && xml.name() == QLatin1String("replace"))
        {
            // Keys are lowered, as the template's markup is at 583, so a token matches its key
            // whatever its case. A repeated key keeps the last text.
            const QString key = xml.attributes().value("key").toString().toLower();
            texts[key] = xml.readElementText();
        }
    }
    return texts;
}

QString AsPageText(QString text)
{
    // & is escaped first, so the & of the later &lt; and &gt; is not escaped again. For example,
    // "a<b & c" becomes "a&lt;b &amp; c".
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// The name the gallery shows in the cell of the template.
QString GalleryCellName(CDlgNewsletterCreate& dialog, int cell)
{
    // The cell's heading is read from the element with id fileid<cell>. The script gives null
    // while that cell or its heading is not there yet.
    const QString script = QStringLiteral("(function(){var h=document.querySelector('#fileid%1 .file_h1');"
                                          " return h && h.firstChild ? h.firstChild.textContent : null;})()")
                               .arg(cell);
    return RunInPage(dialog.GetGalleryBrowser(), script, QWebEngineScript::MainWorld).toString();
}

class TemplateLibraryTest : public InstalledLibraryProgram
{
protected:
    // The newsletter the program has open, or nullptr when none is open, as the tests expect right
    // after Close.
    ndb::CNdbNewsletter* Open() { return m_app->GetContext()->GetCurrentNewsletter(); }
};
} // namespace

TEST_F(TemplateLibraryTest, InstalledCatalogueListsEveryTemplateWithItsFiles)
{
    CConceptTemplateFolder catalogue;
    ASSERT_TRUE(LoadOfflineTemplateCatalogue(catalogue));
    // The catalogue's children are two template folders, then the web page entry at index 2.
    ASSERT_EQ(catalogue.GetChildCount(), 3);
    EXPECT_TRUE(static_cast<CConceptTemplateFolder*>(catalogue.GetChild(0))->IsInitialFolder());
    EXPECT_EQ(catalogue.GetChild(2)->GetName(), "fromwebpage:Web Page");
    int templates = 0;
    // Only the first two children are walked, because the third is the web page entry and holds no
    // template files.
    for (int f = 0; f < 2; ++f)
    {
        auto* folder = static_cast<CConceptTemplateFolder*>(catalogue.GetChild(f));
        for (int i = 0; i < folder->GetChildCount(); ++i)
        {
            auto* file = static_cast<CConceptTemplateFile*>(folder->GetChild(i));
            SCOPED_TRACE(file->GetId().toStdString());
            ++templates;
            QFile bytes(FileUrlToPath(file->GetDownloadUrl()));
            ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
            const QByteArray content = bytes.readAll();
            EXPECT_EQ(content.size(), file->GetSize());
            // The file on disk must match the catalogue's recorded size and its MD5 checksum as
            // lower-case hex.
            EXPECT_EQ(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex(),
                      file->GetChecksum());
            // Two device pixels to each of the gallery's 202 x 254 CSS pixels: sharp at twice the size.
            EXPECT_EQ(QImage(FileUrlToPath(file->GetSmallIconUrl())).size(), QSize(404, 508));
            EXPECT_TRUE(QFileInfo::exists(FileUrlToPath(file->GetLocalisationUrl())));
            EXPECT_GT(file->GetDateCreated(), 0);
            ndb::CNdbNewsletter newsletter;
            ndb::CNdbNewsletter::ObjectMap objects;
            ndb::CNdbNewsletter::TextMap texts;
            ASSERT_TRUE(newsletter.LoadTemplate(FileUrlToPath(file->GetDownloadUrl()), objects, texts));
            // A loaded template still holds its tokens unexpanded. Creating a newsletter is what
            // expands them (see 519).
            EXPECT_TRUE(newsletter.Layout().GetString(ndb::LayoutHtml).contains("_(headline)_"));
        }
    }
    // This total must agree with the count the share case checks at 632.
    EXPECT_EQ(templates, 4);
    for (const char* picture : {"img/bar_bg.jpg", "img/select_frame.gif", "img/select_frame_dis.gif",
                                "img/new_en.gif", "kvct_default.png"})
        EXPECT_FALSE(QImage(GetTemplateLibraryFolder() + picture).isNull()) << picture;
}

TEST_F(TemplateLibraryTest, NewsletterFromAGalleryClickIsCreatedOpenedClosedAndReopenedEqual)
{
    CMainWnd& window = StartProgram();
    const QString path = Document("Harbour News.kvnl");
    ndb::CNdbNewsletter library;
    {
        ndb::CNdbNewsletter::ObjectMap objects;
        ndb::CNdbNewsletter::TextMap texts;
        ASSERT_TRUE(
            library.LoadTemplate(GetTemplateLibraryFolder() + "business/harbour.kvnlt", objects, texts));
    }

    // An ASSERT inside the lambda only leaves the lambda, so this flag shows the dialog really
    // reached OK.
    bool created = false;
    // The callback runs when the dialog opens, which happens during the menu command at 506.
    const auto driver = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& dialog)
        {
            ASSERT_TRUE(ClickElement(dialog.GetGalleryBrowser(), "fileid0_imgdiv"));
            ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItem(IDOK)->IsWindowEnabled(); }));
            EXPECT_EQ(dialog.m_selectedTemplate->GetId(), "KV_BUSINESS_HARBOUR");
            // The selection frame scrolls into view.
            EXPECT_TRUE(WaitFor(
                [&]
                {
                    return RunInPage(
                               dialog.GetGalleryBrowser(),
                               "(function () { const r = document.getElementById('fileid0_imgdiv')"
                               ".getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })()",
                               QWebEngineScript::MainWorld)
                        .toBool();
                }));
            EXPECT_TRUE(AwaitPaintedPage(dialog.GetGalleryBrowser().GetSafeHwnd()));
            SavePicture(dialog, "DlgNewsletterCreate-library.png");
            auto* name =
                qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd());
            // The whole name is selected so the typed text replaces the default instead of being
            // added to it.
            name->selectAll();
            QTest::keyClicks(name, "Harbour News");
            ClickButton(dialog, IDOK);
            created = true;
        });
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Create Newsletter..."}));
    ASSERT_TRUE(created);

    ndb::CNdbNewsletter* open = Open();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetPath(), path);
    EXPECT_EQ(open->GetString(ndb::NewsletterId).size(), 38);
    // The created newsletter gets an id of its own rather than the template's.
    EXPECT_NE(open->GetString(ndb::NewsletterId), library.GetString(ndb::NewsletterId));
    EXPECT_FALSE(open->IsTemplate());
    EXPECT_EQ(open->Sender().GetString(440), "newsletter/" + MakeIdentifier("Harbour News"));
    EXPECT_EQ(open->Sender().GetInt(ndb::SenderThreads), 5);
    EXPECT_EQ(open->Users().GetCount(), 0);
    const QString html = open->Layout().GetString(ndb::LayoutHtml);
    EXPECT_FALSE(html.contains("_(")) << "every token is expanded";
    EXPECT_TRUE(html.contains("A busy season at the quay"));
    EXPECT_EQ(open->FindStyleByTag("h1")->GetString(ndb::StyleDisplayName), "Heading 1");
    EXPECT_EQ(open->FindStyleByTag("h6")->GetString(ndb::StyleDisplayName), "Heading 6");
    EXPECT_EQ(open->FindStyleByTag("normal")->GetString(ndb::StyleDisplayName), "Normal");
    EXPECT_EQ(open->FindStyleByTag("c1000")->GetString(ndb::StyleDisplayName), "Caption");
    EXPECT_EQ(open->Palette().GetColorAt(0)->GetName(), "Deep Sea");
    ASSERT_EQ(open->Project().GetPipelines().size(), 1u);
    const auto& [key, pipeline] = *open->Project().GetPipelines().begin();
    // The pipeline's key appears as the pid parameter in the layout. This ties the banner in the
    // page to the pipeline's effect.
    EXPECT_TRUE(html.contains("?pid=" + key)) << "the banner keeps its effect";
    EXPECT_EQ(static_cast<const gre::CGreLayerText*>(pipeline->GetRootGroup().GetLayer(1))->GetText(),
              "Harbour Report");
    EXPECT_TRUE(ShownPageText(window).contains("A busy season at the quay"));
    // The fingerprint is taken before Close and compared after Open, so anything lost in saving or
    // loading shows up as a difference.
    const QStringList before = Fingerprint(*open);

    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "C&lose"}));
    EXPECT_EQ(Open(), nullptr);
    // The script is started before the menu command, so it is ready to answer the file dialog with
    // the path when it appears.
    ModalScript answers;
    answers.File(path).Start();
    ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Open..."}));
    EXPECT_TRUE(answers.Finished());
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Fingerprint(*Open()), before);
}

namespace
{
// The installed templates are shared out over this many cases, each with a program of its own,
// so that none of them runs long on a small machine.
constexpr int TemplateShares = 4;

// The parameter comes from INSTANTIATE_TEST_SUITE_P at 636 and runs from 0 to TemplateShares - 1.
class TemplateLibraryShare : public TemplateLibraryTest, public testing::WithParamInterface<int>
{
};
} // namespace

// Each installed template, created from its cell of the gallery, shows the texts of its
// localisation file exactly as written there, its letters beyond ASCII included.
TEST_P(TemplateLibraryShare, EveryTemplateShowsItsLocalisedTextsAsWritten)
{
    CMainWnd& window = StartProgram();
    CConceptTemplateFolder catalogue;
    ASSERT_TRUE(LoadOfflineTemplateCatalogue(catalogue));
    int installed = 0;
    int created = 0;
    for (int f = 0; f < catalogue.GetChildCount(); ++f)
    {
        // dynamic_cast gives null for the web page entry, and the inner loop's condition then
        // skips it.
        auto* folder = dynamic_cast<CConceptTemplateFolder*>(catalogue.GetChild(f));
        for (int i = 0; folder && i < folder->GetChildCount(); ++i)
        {
            // installed counts every template across all folders. A share takes those whose
            // running index modulo 4 equals its parameter. With four templates, share 1 takes only
            // the second.
            if (installed++ % TemplateShares != GetParam())
                continue;
            auto* file = static_cast<CConceptTemplateFile*>(folder->GetChild(i));
            SCOPED_TRACE(file->GetId().toStdString());
            const std::map<QString, QString> texts =
                LocalisedTexts(FileUrlToPath(file->GetLocalisationUrl()));
            ASSERT_FALSE(texts.empty());
            ndb::CNdbNewsletter library;
            {
                ndb::CNdbNewsletter::ObjectMap objects;
                ndb::CNdbNewsletter::TextMap templateTexts;
                ASSERT_TRUE(
                    library.LoadTemplate(FileUrlToPath(file->GetDownloadUrl()), objects, templateTexts));
            }
            // The tokens of this template's layout, lowered so they compare with the lowered keys.
            const QString tokens = library.Layout().GetString(ndb::LayoutHtml).toLower();

            bool chosen = false;
            const auto driver = WhenModal<CDlgNewsletterCreate>(
                [&](CDlgNewsletterCreate& dialog)
                {
                    CKVTabButtonList& tabs = dialog.GetTabStrip();
                    // The tab whose text is the folder's name is clicked, so the gallery shows
                    // that folder's templates.
                    for (int t = 0; t < tabs.GetTabCount(); ++t)
                    {
                        if (tabs.GetTab(t)->text == folder->GetName())
                            ClickTab(dialog.GetTabStrip(), tabs.GetTab(t)->commandId);
                    }
                    // The gallery loads the folder's page anew: until then the cell shows another
                    // folder's template.
                    ASSERT_TRUE(WaitFor([&] { return GalleryCellName(dialog, i) == file->GetName(); }));
                    // i is the template's index within its folder, which is the number in the
                    // gallery cell's fileid id.
                    ASSERT_TRUE(
                        ClickElement(dialog.GetGalleryBrowser(), QStringLiteral("fileid%1_imgdiv").arg(i)));
                    ASSERT_TRUE(WaitFor([&] { return dialog.GetDlgItem(IDOK)->IsWindowEnabled(); }));
                    ASSERT_EQ(dialog.m_selectedTemplate->GetId(), file->GetId());
                    ClickButton(dialog, IDOK);
                    chosen = true;
                });
            ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Create Newsletter..."}));
            ASSERT_TRUE(chosen);
            ASSERT_NE(Open(), nullptr);
            ++created;

            const QString shown = ShownPageText(window);
            const QString stored = Fingerprint(*Open()).join(u'\n');
            for (const auto& [key, text] : texts)
            {
                SCOPED_TRACE(key.toStdString());
                // Only keys whose token appears in the layout must show in the page, and there
                // they show escaped.
                if (tokens.contains("_(" + key + ")_"))
                {
                    EXPECT_TRUE(shown.contains(AsPageText(text))) << text.toStdString();
                }
                // Any text with a character above 0x7F must show up unchanged somewhere, either in
                // the page or in the stored fingerprint.
                if (text.contains(QRegularExpression(QStringLiteral("[^\\x{0}-\\x{7F}]"))))
                {
                    EXPECT_TRUE(shown.contains(text) || stored.contains(text)) << text.toStdString();
                }
            }
            for (const QString& whole : {shown, stored})
            {
                // U+00C2 is what the UTF-8 lead byte 0xC2 becomes when it is decoded as Latin-1.
                // It is the usual sign of UTF-8 read as ANSI.
                EXPECT_FALSE(whole.contains(QChar(0x00C2))) << "no UTF-8 read as ANSI";
                EXPECT_FALSE(whole.contains(QChar::ReplacementCharacter));
            }
            // The newsletter is closed so the next template's creation starts with none open.
            ASSERT_TRUE(ChooseMenuItem(window, {"&File", "C&lose"}));
        }
    }
    EXPECT_EQ(installed, 4);
    // Four templates over four shares gives each share exactly one created newsletter.
    EXPECT_EQ(created, installed / TemplateShares);
}

INSTANTIATE_TEST_SUITE_P(TemplateLibraryTest, TemplateLibraryShare, testing::Range(0, TemplateShares));
