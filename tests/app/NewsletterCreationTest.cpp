/*
 * Drives newsletter creation through the main window's commands and checks what it leaves open and
 * on the disk. The fixture builds a data folder of the case's own with one library template, its
 * localisation and an offline catalogue, and points the store address at a scripted server. That
 * server first answers the catalogue path with 503 and later serves store replies, downloads and
 * web pages. Each case calls Choose to set the answer of the start dialog hook, sends the create
 * command, answers any message box with a ModalScript, and then inspects the current newsletter,
 * the documents folder and the temporary downloads.
 */
#include "CreateDialogSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/ActiveContentOracle.h"
#include "support/CaseWait.h"
#include "support/HostileContent.h"
#include "support/Html5Text.h"
#include "support/ScriptedHttpServer.h"
#include "support/SilentPeer.h"
#include "support/WindowThreadWatch.h"

#include "app/DlgNewsletterCreateEmpty.h"
#include "app/NewsletterCreation.h"
#include "base/TextHelpers.h"
#include "dialogs/DialogTestSupport.h"
#include "gre/GreLayerText.h"
#include "services/TemplateCatalogue.h"
#include "webserver/ResourcePruning.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <optional>

#include <gmock/gmock.h>

using namespace ShellTest;

namespace
{
// How long a wait window of the web import may take to go after Abort. Abort lets go of the
// request, so the silent server cannot say when; a window that waited on the server instead could
// go only once the import gave up on it: after the page's 30 s to load, or a picture's 40 s.
constexpr int AbortAnsweredWithinMs = 10000;

// Maps the three tokens of the template to texts. The XML's &amp; reads as a plain "&", so the
// title becomes "Harbour & Sea".
const QString Localisation = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><zqlocalizationdata>"
                                            "<replace key=\"title\">Harbour &amp; Sea</replace>"
                                            "<replace key=\"effect\">Banner</replace>"
                                            "<replace key=\"colour\">Ocean</replace></zqlocalizationdata>");

// A template as the library holds them: texts as tokens, an effect whose text layer holds one,
// the built-in styles, a palette colour, a recipient and upload settings that must not survive.
bool WriteTemplate(const QString& path)
{
    // The newsletter's name is itself a token, so localisation has to reach it too.
    ndb::CNdbNewsletter newsletter("_(title)_");
    newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(QStringLiteral("template-guid")));
    newsletter.SetField(ndb::NewsletterTemplateFlag, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    newsletter.EnsureDefaultStyles();
    // Renames a built-in style so that ExpectNewsletterOfTemplate can see the name go back to
    // "Heading 2".
    newsletter.FindStyleByTag("h2")->SetField(ndb::StyleDisplayName,
                                              ndb::CNdbFieldValue(QStringLiteral("Big")));
    auto pipeline = std::make_unique<gre::CGrePipeline>();
    pipeline->SetName("_(effect)_");
    auto layer = std::make_unique<gre::CGreLayerText>();
    layer->SetText("_(title)_");
    pipeline->GetRootGroup().AddLayer(std::move(layer));
    // The key is read before the move, because after std::move the pipeline pointer is empty.
    const QString key = pipeline->GetHashKey();
    newsletter.Project().SetPipeline(key, std::move(pipeline));
    newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<h1>_(title)_</h1>")));
    newsletter.Palette().AddColor("_(colour)_", "k1", ndb::CNdbRgba(0, 80, 160));
    auto user = std::make_unique<ndb::CNdbUser>();
    user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("ann@example.org")));
    newsletter.Users().AddUser(std::move(user));
    // Sender field 810 and the thread count of 40 are the upload settings that
    // ExpectNewsletterOfTemplate expects to find emptied and reset to 5.
    newsletter.Sender().SetField(810, ndb::CNdbFieldValue(QStringLiteral("ftp.example.org")));
    newsletter.Sender().SetField(ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 40));
    return newsletter.SaveTemplate(path, {}, {}, QStringLiteral("test"));
}

// A failed ASSERT here returns only from this helper: the failure is recorded, but the caller runs
// on.
void WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Lists the names of files in the program's temp folder that start with _ct_tmp, so cases can
// check that no download is left there.
QStringList TemporaryTemplates()
{
    return QDir(GetTempFolder()).entryList({QStringLiteral("_ct_tmp*")}, QDir::Files);
}

// Gives each case a program with its own data, temp and documents folders. It also owns the
// scripted store server, which the cases reconfigure before or during the create command.
class NewsletterCreationTest : public ShellProgram
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that Path() and the settings calls below work on the
        // case's folders.
        ShellProgram::SetUp();
        // A temporary folder of the case's own: cases running beside it download into the shared
        // one, and the case looks for downloads left behind.
        QDir().mkpath(Path("temp"));
        // Kept in an optional so the variable is set only once SetUp runs; it lives as long as the
        // fixture.
        m_temp.emplace("TMPDIR", QFile::encodeName(Path("temp")));
        QDir().mkpath(Path("data/library/newsletters/business"));
        UseOwnDataFolder();
        WriteAppSettingString(HKEY_CURRENT_USER, "ConceptTemplatesCustomPath", Path("custom"));
        WriteAppSettingString(HKEY_LOCAL_MACHINE, "StoreAddress", m_store.Url(""));
        // The paths are set up only after the data folder and both settings are written, and the
        // library folder is read from them afterwards.
        InitAppPaths();
        m_library = GetTemplateLibraryFolder();
        ASSERT_TRUE(WriteTemplate(m_library + "business/harbour.kvnlt"));
        WriteText(m_library + "business/harbour_en.xml", Localisation);
        // With the catalogue path answering 503, the program has to fall back to the offline
        // catalogue written next.
        m_store.SetReply("/kv/ct.asp", "", 503);
        // Holds one business folder with entry T1, whose file and localisation addresses use
        // $root_ct$, and one empty folder whose name starts with "fromwebpage:".
        WriteText(
            m_library + "kvct_en.xml",
            "<kvconcepttemplates status=\"ok\"><folder id=\"BUS\" name=\"Business\" initialfolder=\"yes\">"
            "<file id=\"T1\" name=\"Harbour\" filedownloadurl=\"$root_ct$business/harbour.kvnlt\" "
            "localizationurl=\"$root_ct$business/harbour_en.xml\"/></folder>"
            "<folder id=\"WEB\" name=\"fromwebpage:Web Page\"/></kvconcepttemplates>");
    }

    // The dialog's choice: the catalogue entry of that id, or a web page.
    void Choose(const QString& id, const QString& name, const QString& webAddress = {})
    {
        // Replaces the start dialog with a hook that always accepts. It records whether the
        // catalogue came online and turns web page mode on only for a non-empty address. A
        // selected template is set only when the entry of that id is found and is a file; a folder
        // or a missing id gives nullptr.
        ShellHooks::Get().chooseNewsletterStart =
            [this, id, name, webAddress](CWnd*, CConceptTemplateFolder& catalogue, bool online,
                                         NewsletterStart& start)
        {
            m_online = online;
            start.webPageMode = !webAddress.isEmpty();
            start.webAddress = webAddress;
            CConceptTemplateBase* entry = catalogue.FindById(id);
            start.selectedTemplate =
                entry && entry->IsFile() ? static_cast<CConceptTemplateFile*>(entry) : nullptr;
            start.projectName = name;
            start.location = Path("documents/");
            return true;
        };
    }
    // The newsletter now open in the program, or nullptr when creation left none.
    ndb::CNdbNewsletter* Open() { return m_app->GetContext()->GetCurrentNewsletter(); }

    // Creates a newsletter from the page and aborts the wait window that shows the status after
    // a second: the main window answered while the silent peer held the request, the wait went
    // soon after Abort, and no newsletter and no file is left.
    void CreateFromThePageAndAbortTheWait(const SilentPeer& silent, const QString& address,
                                          const QString& status)
    {
        CMainWnd& window = StartProgram();
        // Taken before the command, so the listing after it can prove that nothing was added.
        const QStringList documentsBefore =
            QDir(Document("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        Choose("", "From The Web", address);
        WindowThreadWatch watch(silent);
        bool answered = false;
        // Runs when the wait window with the status text appears. It checks that the window is
        // parented to the main window, checks that the main window kept answering, clicks Abort
        // and waits for the window to be hidden or deleted.
        DialogTest::ModalScript script;
        script.ThenShowing(
            status,
            [&](QWidget* w)
            {
                // QPointer turns null if the window is deleted, so the wait below ends whether
                // Abort hides the window or destroys it.
                QPointer<QWidget> waiting = w;
                EXPECT_EQ(w->parentWidget(), window.GetSafeHwnd());
                EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the main window keeps answering";
                EXPECT_TRUE(DialogTest::ClickButton(w, QStringLiteral("Abort")));
                answered = WaitFor([&] { return !waiting || !waiting->isVisible(); }, AbortAnsweredWithinMs);
            });
        script.Start();
        // The checks after this line rely on SendMessage returning only once the command has been
        // handled.
        window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
        EXPECT_TRUE(script.Finished());
        EXPECT_TRUE(answered) << "the wait window goes at Abort";
        EXPECT_EQ(Open(), nullptr);
        EXPECT_EQ(QDir(Document("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), documentsBefore)
            << "no file is left";
    }

    // Checks a newsletter made from the harbour template under the given name. It must have its
    // own 38-character id, no template flag, and a path, file name and sender field 440 derived
    // from the name. Upload settings and recipients are reset, and every token is replaced by its
    // localised text. With "Spring News", the path is Document("Spring News.kvnl") and field 440
    // is "newsletter/" plus MakeIdentifier("Spring News").
    void ExpectNewsletterOfTemplate(const QString& name)
    {
        ndb::CNdbNewsletter* open = Open();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->GetPath(), Document(name + ".kvnl"));
        EXPECT_NE(open->GetString(ndb::NewsletterId), "template-guid");
        EXPECT_EQ(open->GetString(ndb::NewsletterId).size(), 38);
        EXPECT_FALSE(open->IsTemplate());
        EXPECT_EQ(open->GetString(ndb::NewsletterName), name);
        EXPECT_EQ(open->GetString(ndb::NewsletterFileName), name + ".kvnl");
        EXPECT_EQ(open->Sender().GetString(440), "newsletter/" + MakeIdentifier(name));
        EXPECT_EQ(open->Sender().GetInt(ndb::SenderThreads), 5);
        EXPECT_EQ(open->Sender().GetString(810), QString());
        EXPECT_EQ(open->Users().GetCount(), 0);
        // The layout holds the title as HTML, "&amp;", while the text layer below holds it as
        // plain text, "&".
        EXPECT_EQ(open->Layout().GetString(ndb::LayoutHtml), "<h1>Harbour &amp; Sea</h1>");
        EXPECT_EQ(open->FindStyleByTag("h2")->GetString(ndb::StyleDisplayName), "Heading 2");
        EXPECT_EQ(open->Palette().GetColorAt(0)->GetName(), "Ocean");
        ASSERT_EQ(open->Project().GetPipelines().size(), 1u);
        const auto& [key, pipeline] = *open->Project().GetPipelines().begin();
        EXPECT_EQ(pipeline->GetName(), "Banner");
        EXPECT_EQ(static_cast<gre::CGreLayerText*>(pipeline->GetRootGroup().GetLayer(0))->GetText(),
                  "Harbour & Sea");

        // Loading the file again proves that the id, the layout and the pipeline's key were saved,
        // not only held in memory.
        ndb::CNdbNewsletter reopened;
        ASSERT_TRUE(reopened.Load(open->GetPath()));
        EXPECT_EQ(reopened.GetString(ndb::NewsletterId), open->GetString(ndb::NewsletterId));
        EXPECT_EQ(reopened.Layout().GetString(ndb::LayoutHtml), open->Layout().GetString(ndb::LayoutHtml));
        EXPECT_EQ(reopened.Project().GetPipelines().begin()->first, key);
    }

    ScriptedHttpServer m_store;
    QString m_library;
    bool m_online{true};
    std::optional<ScopedEnvironment> m_temp;
};
} // namespace

TEST_F(NewsletterCreationTest, LibraryTemplateIsLocalisedGivenItsOwnIdentityAndOpened)
{
    CMainWnd& window = StartProgram();
    Choose("T1", "Spring News");
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
    // The hook records the online flag, and it is false here because the store answered 503 in
    // SetUp.
    EXPECT_FALSE(m_online) << "the store is down: the offline catalogue";
    ExpectNewsletterOfTemplate("Spring News");
    EXPECT_TRUE(QFileInfo::exists(m_library + "business/harbour.kvnlt")) << "a local template stays";
}

TEST_F(NewsletterCreationTest, StoreTemplateIsConfirmedDownloadedCheckedAndLocalised)
{
    // The library template serves as the store's download, and its size and MD5 feed the
    // file-information replies below.
    QFile source(m_library + "business/harbour.kvnlt");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    // The online catalogue's entry carries no download address; that comes from the second
    // question on the same path.
    const QString catalogue = "<kvconcepttemplates status=\"ok\"><folder id=\"ONLINE\" name=\"Online\"><file "
                              "id=\"S 1\" name=\"Store\"/>"
                              "</folder></kvconcepttemplates>";
    ScriptedHttpServer::Route download;
    download.file = source.fileName();
    download.type = "application/octet-stream";
    m_store.SetRoute("/files/harbour.kvnlt", download);
    m_store.SetReply("/files/harbour_en.xml", Localisation);
    const auto fileInfo = [&](const QString& size, const QString& checksum)
    {
        return QString(
                   "<kvconcepttemplates status=\"ok\"><file id=\"S 1\" filedownloadurl=\"%1\" "
                   "filesizeinbytes=\"%2\" md5checksum=\"%3\" localizationurl=\"%4\"/></kvconcepttemplates>")
            .arg(m_store.Url("/files/harbour.kvnlt"), size, checksum, m_store.Url("/files/harbour_en.xml"));
    };
    CMainWnd& window = StartProgram();
    Choose("S 1", "Store Letter");

    // Runs four rounds in order. A reply for another id gives "Can't download file information". A
    // size one byte too large and a checksum that is not the file's each give "Can't load
    // template.". Only the real checksum in upper case creates the newsletter, so the checksum
    // comparison ignores case.
    const struct
    {
        QString reply;
        QString box; // empty: created
    } cases[] = {
        {"<kvconcepttemplates status=\"ok\"><file id=\"other\"/></kvconcepttemplates>",
         "Can't download file information"},
        {fileInfo(QString::number(bytes.size() + 1), md5), "Can't load template."},
        {fileInfo(QString::number(bytes.size()), QString(32, u'0')), "Can't load template."},
        {fileInfo(QString::number(bytes.size()), md5.toUpper()), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.box.toStdString());
        // Each round starts from the catalogue reply, because the previous round's hook left the
        // file-information reply on the path.
        m_store.SetReply("/kv/ct.asp", catalogue);
        // The store's two questions share one path: the catalogue comes first, then the file.
        m_store.ClearRequests();
        // Wraps the plain chooser so that the reply is switched to file information only once the
        // catalogue has been read. Choose at the end of each round restores the plain chooser, so
        // the wrappers never nest.
        ShellHooks::Get().chooseNewsletterStart =
            [&, previous = ShellHooks::Get().chooseNewsletterStart](
                CWnd* parent, CConceptTemplateFolder& root, bool online, NewsletterStart& start)
        {
            m_store.SetReply("/kv/ct.asp", c.reply);
            return previous(parent, root, online, start);
        };
        ModalScript answers;
        // A box is scripted only for the failing rounds; an unexpected box in the last round would
        // fail the case.
        if (!c.box.isEmpty())
            answers.Box("OK");
        answers.Start();
        window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
        EXPECT_TRUE(answers.Finished());
        EXPECT_TRUE(m_online);
        EXPECT_EQ(answers.boxTexts, c.box.isEmpty() ? QStringList() : QStringList{c.box});
        EXPECT_EQ(TemporaryTemplates(), QStringList()) << "no download is left behind";
        // The document exists only after the last round, so failed downloads create no file.
        EXPECT_EQ(QFileInfo::exists(Document("Store Letter.kvnl")), c.box.isEmpty());
        Choose("S 1", "Store Letter");
    }
    ExpectNewsletterOfTemplate("Store Letter");
    // The file-information question carries the language and the id percent-encoded, so "S 1"
    // becomes "S%201".
    EXPECT_TRUE(m_store.Requests().contains("/kv/ct.asp?lang=en&fileid=S%201"));
}

TEST_F(NewsletterCreationTest, NotFoundDownloadEndsInCantLoadTemplate)
{
    // Points the download at a path the server has no route for, so the download fails.
    m_store.SetReply("/kv/ct.asp", "<kvconcepttemplates status=\"ok\"><file id=\"S\" filedownloadurl=\"" +
                                       m_store.Url("/missing.kvnlt") +
                                       "\" filesizeinbytes=\"10\"/></kvconcepttemplates>");
    CMainWnd& window = StartProgram();
    Choose("S", "Missing");
    ModalScript answers;
    answers.Box("OK").Start();
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
    EXPECT_EQ(answers.boxTexts, QStringList{"Can't load template."});
    EXPECT_EQ(TemporaryTemplates(), QStringList());
    EXPECT_EQ(Open(), nullptr);
}

TEST_F(NewsletterCreationTest, WithoutAnyCatalogueNothingIsCreated)
{
    QFile::remove(m_library + "kvct_en.xml");
    CMainWnd& window = StartProgram();
    bool asked = false;
    // Sets the flag and returns true; the flag stays false only if the program never asks for a
    // choice.
    ShellHooks::Get().chooseNewsletterStart = [&](CWnd*, CConceptTemplateFolder&, bool, NewsletterStart&)
    { return asked = true; };
    ModalScript answers;
    answers.Box("OK").Start();
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
    // With the store answering 503 and no offline catalogue, creation stops before the start
    // dialog appears.
    EXPECT_EQ(answers.boxTexts, QStringList{"Can't load online/offline newsletter template"});
    EXPECT_FALSE(asked);
}

TEST_F(NewsletterCreationTest, NameWithoutIdentifierCharactersGetsATimeFolder)
{
    ndb::CNdbNewsletter newsletter;
    // "!!!" has no characters for an identifier, so field 440 gets "newsletter/" followed by
    // fourteen digits, while the file path keeps the name as typed.
    NewsletterCreation::GiveIdentity(newsletter, "!!!", Path("documents/"));
    const QString folder = newsletter.Sender().GetString(440);
    EXPECT_TRUE(QRegularExpression("^newsletter/\\d{14}$").match(folder).hasMatch()) << folder.toStdString();
    EXPECT_EQ(newsletter.GetString(ndb::NewsletterPath), Path("documents/!!!.kvnl"));
}

TEST_F(NewsletterCreationTest, EmptyNewsletterDialogProposesAFreeNameAndRefusesUnusableOnes)
{
    const QString folder = Path("documents/");
    // With no file of that name in the folder, the bare name is proposed.
    EXPECT_EQ(CDlgNewsletterCreateEmpty::ProposeName(folder), "My Newsletter");
    WriteNewsletter(folder + "My Newsletter.kvnl", "a");
    WriteNewsletter(folder + "My Newsletter 2.kvnl", "b");
    // Both "My Newsletter" and "My Newsletter 2" are taken, so the next free number, 3, is
    // proposed.
    EXPECT_EQ(CDlgNewsletterCreateEmpty::ProposeName(folder), "My Newsletter 3");
    for (const char* name : {"", "a/b", "a\\b"})
        EXPECT_FALSE(CDlgNewsletterCreateEmpty::IsUsableName(name)) << name;
    EXPECT_TRUE(CDlgNewsletterCreateEmpty::IsUsableName("Spring"));

    // Makes the empty newsletter dialog work in the folder where the files above were written.
    WriteAppSettingString(HKEY_CURRENT_USER, "SavePath_Create", folder);
    CMainWnd& window = StartProgram();
    // Recognises the name dialog by its line edit.
    const auto nameDialog = [](QWidget* dialog) { return dialog->findChild<QLineEdit*>() != nullptr; };
    // Checks the proposed name, replaces it with the given text and presses Return.
    const auto typeAndAccept = [](const QString& text)
    {
        return [text](QWidget* dialog)
        {
            auto* edit = dialog->findChild<QLineEdit*>();
            EXPECT_EQ(edit->text(), "My Newsletter 3");
            edit->selectAll();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    };
    // The refusal's box comes up inside the dialog's own loop: it is answered first, then the
    // dialog, which stays open, is closed.
    ModalScript refused;
    // Three steps in order: type the bad name, answer the refusal box, then press Escape on the
    // dialog, which is still open.
    refused.Then(nameDialog, typeAndAccept("bad/name"))
        .Box("OK")
        .ThenAgain(nameDialog, [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); })
        .Start();
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_EMPTY_NEWSLETTER);
    EXPECT_TRUE(refused.Finished());
    // The refusal names the full file path and the character that makes the name unusable.
    EXPECT_EQ(refused.boxTexts, QStringList{"Can't create newsletter file:\n" + folder +
                                            "bad/name.kvnl\n\nThe name cannot hold the character \"/\". "
                                            "Choose a name without it."});
    EXPECT_EQ(Open(), nullptr);

    ModalScript accepted;
    accepted.Then(nameDialog, typeAndAccept("Autumn")).Start();
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_EMPTY_NEWSLETTER);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Open()->GetPath(), folder + "Autumn.kvnl");
    ndb::CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(folder + "Autumn.kvnl"));
    EXPECT_EQ(reopened.GetString(ndb::NewsletterId), Open()->GetString(ndb::NewsletterId));
}

// A template is outside input like any document: the newsletter made of it, as it lies on the
// disk before it is ever opened, holds nothing active of its layout.
TEST_F(NewsletterCreationTest, TemplateWithActiveContentGivesACleanNewsletter)
{
    // Overwrites the library template with the same identity and flag but a layout made of the
    // title token followed by every case of HostileCases.
    ndb::CNdbNewsletter hostile("Hostile");
    hostile.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(QStringLiteral("template-guid")));
    hostile.SetField(ndb::NewsletterTemplateFlag, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    hostile.EnsureDefaultStyles();
    QString layout = QStringLiteral("<h1>_(title)_</h1>");
    // Each case's {L} placeholder becomes a local address, so that the check below can look for
    // any address left over.
    for (const HostileCase& hostileCase : HostileCases)
        layout += QString::fromUtf8(hostileCase.html).replace("{L}", "http://127.0.0.1:9");
    hostile.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
    ASSERT_TRUE(hostile.SaveTemplate(m_library + "business/harbour.kvnlt", {}, {}, QStringLiteral("test")));

    CMainWnd& window = StartProgram();
    Choose("T1", "Spring News");
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
    ndb::CNdbNewsletter created;
    ASSERT_TRUE(created.Load(Document("Spring News.kvnl")));
    const QString saved = created.Layout().GetString(ndb::LayoutHtml);
    EXPECT_TRUE(saved.startsWith("<h1>Harbour &amp; Sea</h1>")) << saved.toStdString();
    EXPECT_THAT(ActiveContentOracle::Findings(saved), testing::IsEmpty()) << saved.toStdString();
    EXPECT_FALSE(saved.contains("127.0.0.1:9")) << saved.toStdString();
}

// A page of the web becomes a newsletter with the pictures its servers give; the browser never
// asks for a background of a hidden block, so the import's own download is the only request.
TEST_F(NewsletterCreationTest, WebPageBecomesANewsletterWithItsPicture)
{
    // A 4 by 3 picture served as PNG. The page uses it only as the background of a block inside a
    // hidden block.
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Path("harbour.png")));
    ScriptedHttpServer::Route image;
    image.type = QStringLiteral("image/png");
    image.file = Path("harbour.png");
    m_store.SetRoute("/harbour.png", image);
    ScriptedHttpServer::Route page;
    page.type = QStringLiteral("text/html; charset=utf-8");
    page.body =
        QStringLiteral("<html><body><p>Harbour news</p><div style=\"display:none\">"
                       "<div style=\"background-image:url(/harbour.png)\">x</div></div></body></html>");
    m_store.SetRoute("/page.html", page);

    CMainWnd& window = StartProgram();
    Choose("", "From The Web", m_store.Url("/page.html"));
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
    ndb::CNdbNewsletter* open = Open();
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->Layout().GetString(ndb::LayoutHtml).contains("Harbour news"));
    // Exactly one resource: the picture the import downloaded itself, typed by the server's
    // content type.
    ASSERT_EQ(open->Layout().Resources().size(), 1u);
    EXPECT_EQ(open->Layout().Resources().front()->GetString(ndb::ResourceMimeType), "image/png");
}

// A page the server answers with an error status makes no newsletter: the message names the
// address and the status.
TEST_F(NewsletterCreationTest, WebPageThatIsNotThereSaysSoAndMakesNoNewsletter)
{
    // Answers the page with status 404 and an HTML body, so the status alone has to stop the
    // import.
    m_store.SetRoute("/gone.html", {404, "<html><body><p>Not here</p></body></html>", "text/html"});
    CMainWnd& window = StartProgram();
    const QString address = m_store.Url("/gone.html");
    Choose("", "From The Web", address);
    ModalScript answers;
    answers.Box("OK").Start();
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
    ASSERT_EQ(answers.boxTexts.size(), 1);
    EXPECT_TRUE(answers.boxTexts.front().contains(address)) << answers.boxTexts.front().toStdString();
    EXPECT_TRUE(answers.boxTexts.front().contains("404")) << answers.boxTexts.front().toStdString();
    EXPECT_EQ(Open(), nullptr);
    EXPECT_FALSE(QFile::exists(Document("From The Web.kvnl")));
}

// Outlook's half of a hybrid e-mail names its pictures only inside conditional comments (a VML
// fill, a VML picture, a cell's background): they become the newsletter's files like the page's
// own, and the saved comments name those files, never the page's server; a script address goes.
// A save that drops unused files keeps them.
TEST_F(NewsletterCreationTest, WebPageKeepsThePicturesOfOutlooksHalfAmongItsFiles)
{
    // Gives the two pictures different colours, so their payloads differ and the file map can tell
    // which file is which.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(Path("sea.png")));
    picture.fill(Qt::cyan);
    ASSERT_TRUE(picture.save(Path("sky.png")));
    const QByteArray sea = ReadFile(Path("sea.png"));
    const QByteArray sky = ReadFile(Path("sky.png"));
    for (const auto& [path, file] :
         {std::pair("/img/sea.png", "sea.png"), std::pair("/pics/sky.png", "sky.png")})
    {
        ScriptedHttpServer::Route image;
        image.type = QStringLiteral("image/png");
        image.file = Path(file);
        m_store.SetRoute(path, image);
    }
    ScriptedHttpServer::Route page;
    page.type = QStringLiteral("text/html; charset=utf-8");
    // The page names the sea picture relatively in a VML fill, and the sky picture both by
    // absolute address in a cell background and by root path in a VML image. It also holds a
    // javascript VML image.
    page.body =
        QStringLiteral("<html><body><p>Harbour news</p>"
                       "<!--[if mso]><v:rect xmlns:v=\"urn:schemas-microsoft-com:vml\" fill=\"true\" "
                       "style=\"width:600px;height:200px\"><v:fill type=\"tile\" src=\"img/sea.png\" "
                       "color=\"#003366\" />"
                       "<v:textbox inset=\"0,0,0,0\"><![endif]--><p>Over the sea</p>"
                       "<!--[if mso]></v:textbox></v:rect><![endif]-->"
                       "<!--[if mso]><table><tr><td background=\"%1\"><v:image src=\"javascript:alert(1)\" />"
                       "<v:image src=\"/pics/sky.png\" /></td></tr></table><![endif]--></body></html>")
            .arg(m_store.Url("/pics/sky.png"));
    m_store.SetRoute("/page.html", page);

    CMainWnd& window = StartProgram();
    Choose("", "From The Web", m_store.Url("/page.html"));
    window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
    ASSERT_NE(Open(), nullptr);
    ndb::CNdbNewsletter created;
    ASSERT_TRUE(created.Load(Document("From The Web.kvnl")));
    // Pruning unused files is run on the loaded copy to prove the pictures named only in comments
    // count as used.
    ASSERT_TRUE(PruneUnusedResources(created));

    std::map<QString, QByteArray> files;
    for (const auto& resource : created.Layout().Resources())
        files[resource->GetString(ndb::ResourcePath)] = resource->GetPayload();
    // Both references to the sky picture share one file, kept under img/ although it was served
    // from /pics/.
    EXPECT_EQ(files, (std::map<QString, QByteArray>{{QStringLiteral("img/sea.png"), sea},
                                                    {QStringLiteral("img/sky.png"), sky}}));
    const QString saved = created.Layout().GetString(ndb::LayoutHtml);
    const QList<Html5Text::Reading> readings = Html5Text::Read({saved});
    ASSERT_EQ(readings.size(), 1);
    QStringList named;
    static const QRegularExpression address(QStringLiteral("\\b(?:src|background)=\"([^\"]*)\""));
    for (const QString& comment : readings.front().comments)
    {
        for (const QRegularExpressionMatch& match : address.globalMatch(comment))
            named << match.captured(1);
    }
    // Three names in document order: the fill, the cell background and the second VML image. The
    // javascript address is gone, and none names the page's server.
    EXPECT_EQ(named, QStringList({QStringLiteral("img/sea.png"), QStringLiteral("img/sky.png"),
                                  QStringLiteral("img/sky.png")}))
        << saved.toStdString();
    // The words come from outside the comments, so "Over the sea" sits between the two conditional
    // blocks.
    EXPECT_EQ(readings.front().words.join(u' '), QStringLiteral("Harbour news Over the sea"));
}

// A picture server that takes the connection and never answers: the window keeps answering while
// the import waits, and Abort gives the creation up at once, leaving no newsletter behind.
TEST_F(NewsletterCreationTest, SilentPictureServerLeavesTheWindowAnsweringAndAbortGivesUp)
{
    const SilentPeer silent;
    ScriptedHttpServer::Route page;
    page.type = QStringLiteral("text/html; charset=utf-8");
    // The page itself comes from the scripted server, while its only picture is asked of the
    // silent peer.
    page.body = QStringLiteral("<html><body><p>Harbour news</p><div style=\"display:none\">"
                               "<div style=\"background-image:url(http://127.0.0.1:%1/slow.png)\">x</div>"
                               "</div></body></html>")
                    .arg(silent.Port());
    m_store.SetRoute("/page.html", page);
    // The page itself loads under a wait window of its own first.
    CreateFromThePageAndAbortTheWait(silent, m_store.Url("/page.html"),
                                     QStringLiteral("Downloading the page's style sheets and pictures..."));
    // Abort ends the download too: nothing keeps waiting on the picture behind the window.
    EXPECT_TRUE(WaitFor(
        [&]
        {
            // Only the last connection is checked: the picture's connection must have been closed
            // after Abort.
            const std::vector<SilentPeer::Connection> connections = silent.Connections();
            return !connections.empty() && !connections.back().open;
        }))
        << "the picture's connection is let go";
}

// A page server that takes the connection and never answers: the page loads under a wait window.
TEST_F(NewsletterCreationTest, SilentPageServerLeavesTheWindowAnsweringAndAbortGivesUp)
{
    const SilentPeer silent;
    // The page's own address is on the silent peer, so the wait window shows while the page loads.
    CreateFromThePageAndAbortTheWait(silent,
                                     QStringLiteral("http://127.0.0.1:%1/page.html").arg(silent.Port()),
                                     QStringLiteral("Loading the page..."));
}
